// Private tables over real sockets on the manual clock: a host creates a
// table and hears its code, friends join by it in seat order, the host swaps
// seats and starts (with test bots for empty seats, or waiting for four);
// wrong, expired and used codes, a full table, guessing limits and a host who
// leaves are refused with their reason; once started it is an ordinary match
// that settles like a public one. Emotes: relayed to every loaded seat, at
// most one per interval per player, only known ids, never during another
// seat's trump choice.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ServerFixture.h"
#include "server/PrivateCode.h"

namespace servertest {
namespace {

using loadtest::HeadlessBot;
using loadtest::PrivateRole;
using protocol::PrivateTableRefusal;

// What one client hears of private tables and emotes, besides the match calls.
class TableRecorder : public Recorder {
public:
    // One seat message as this client received it. ownSeat differs from client to client; the
    // other fields should be the same for everyone at the table.
    struct Seats {
        std::string code;
        int hostSeat, ownSeat;
        std::array<std::string, 4> names;
        bool bots;
    };
    std::string code;
    std::vector<int> refusals;
    // Has the same length and order as refusals, since both are filled by the same call: the last
    // value belongs to the last refusal.
    std::vector<float> retryAfter;
    std::vector<Seats> seats;
    std::vector<std::pair<int, int>> emotes;

    using Recorder::On;
    // Overriding some On overloads would hide the others of Recorder, which is why the using line
    // above brings them back into scope.
    void On(const protocol::TargetPrivateTableCreated& c) override { code = c.code; }
    void On(const protocol::TargetPrivateTableRefused& c) override {
        refusals.push_back(c.reason);
        retryAfter.push_back(c.retryAfterSeconds);
    }
    void On(const protocol::TargetPrivateTableSeats& c) override {
        seats.push_back({c.code, c.hostSeat, c.ownSeat, c.usernames, c.botsFillEmptySeats});
    }
    void On(const protocol::TargetEmote& c) override { emotes.push_back({c.seat, c.emoteId}); }
    // Gives 0 when nothing was refused, so a test can compare it with a reason without checking
    // for an empty list first.
    int LastRefusal() const { return refusals.empty() ? 0 : refusals.back(); }
};

// The order of the members matters. The client holds a pointer to the recorder, and members are
// destroyed last to first, so the client goes before the recorder it reports to.
struct TableClient {
    TableRecorder recorder;
    std::unique_ptr<protocol::HeadlessClient> client;
    protocol::HokmPlayer* Player() const { return client->Player(); }
};

// The recorder keeps reasons as the plain integers of the message, so the enum is converted to
// compare like with like.
constexpr int R(PrivateTableRefusal r) { return static_cast<int>(r); }

class PrivateTablesTest : public ServerFixture {
protected:
    void TearDown() override {
        // These clients run on the fixture's transport, so they have to be gone before the base
        // class takes the server side down.
        tables.clear();
        ServerFixture::TearDown();
    }

    TableClient& ConnectTable() {
        auto c = std::make_unique<TableClient>();
        c->client = std::make_unique<protocol::HeadlessClient>(transport, &c->recorder);
        std::string error;
        EXPECT_TRUE(c->client->StartClient("127.0.0.1", port, error)) << error;
        // The lambda and the checks need the object while c still owns it. Its address stays the
        // same after the move into tables, which holds pointers, so references given to tests
        // survive later connections.
        TableClient* raw = c.get();
        EXPECT_TRUE(PumpUntil([raw] { return raw->Player() != nullptr; }));
        tables.push_back(std::move(c));
        Settle();
        return *tables.back();
    }
    // Opens a new connection and creates a table. After Settle the code is in recorder.code, and
    // the token is "tok-" plus the name, which money checks can rebuild.
    TableClient& Host(const std::string& name = "Host") {
        TableClient& c = ConnectTable();
        c.Player()->RequestCreatePrivateTable(name, 2, 1, "tok-" + name);
        Settle();
        return c;
    }
    // Each call is a new connection, so wrong codes sent this way never add up on one connection.
    // Whether the join worked is not returned: the caller looks at the recorder's seats or
    // refusals.
    TableClient& Guest(const std::string& code, const std::string& name) {
        TableClient& c = ConnectTable();
        c.Player()->RequestJoinPrivateTable(code, name, 4, 2, "tok-" + name);
        Settle();
        return c;
    }
    // Changes a copy of the current settings and hands the whole set back, so what the caller does
    // not touch keeps its value.
    void Configure(std::function<void(server::PrivateTableSettings&)> change) {
        server::PrivateTableSettings s = manager->Tables().Settings();
        change(s);
        manager->ConfigurePrivateTables(s);
    }
    // Plays a whole match by itself, unlike a TableClient, which does only what the test asks. The
    // code matters for a guest, and startWhen is the number of seated players at which a host
    // starts.
    HeadlessBot& PrivateBot(PrivateRole role, const std::string& name, const std::string& code = "",
                            int startWhen = 4) {
        loadtest::HeadlessBotOptions o;
        o.username = name;
        o.token = "tok-" + name;
        o.thinkSeconds = 0.2;
        o.privateRole = role;
        o.privateCode = code;
        o.startWhenSeated = startWhen;
        return AddBot(o);
    }

    std::vector<std::unique_ptr<TableClient>> tables;
};

TEST_F(PrivateTablesTest, TheHostHearsACodeAndFriendsFillTheSeatsInJoinOrder) {
    TableClient& host = Host();
    const std::string code = host.recorder.code;
    ASSERT_EQ(code.size(), server::PrivateCode::kLength);
    for (char c : code) EXPECT_NE(std::string(server::PrivateCode::kAlphabet).find(c), std::string::npos) << code;
    ASSERT_EQ(host.recorder.seats.size(), 1u);
    EXPECT_EQ(host.recorder.seats[0].names[0], "Host");
    EXPECT_TRUE(host.recorder.seats[0].bots) << "test bots fill empty seats by default";
    EXPECT_TRUE(host.Player()->IsInMatchmaking()) << "a player at a table is kept out of public matchmaking";

    // Lower case and a dash, as a friend may type it, find the same table.
    std::string typed = code.substr(0, 3) + "-" + code.substr(3);
    for (char& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    TableClient& a = Guest(typed, "A");
    TableClient& b = Guest(code, "B");
    TableClient& c = Guest(code, "C");
    std::array<std::string, 4> expected{"Host", "A", "B", "C"};
    struct Member {
        TableClient* client;
        int seat;
    } members[] = {{&host, 0}, {&a, 1}, {&b, 2}, {&c, 3}};
    // Each member's latest message must show the same names, host seat and code, with only ownSeat
    // differing. That includes the first guests, who have to hear of later joins.
    for (const Member& m : members) {
        ASSERT_FALSE(m.client->recorder.seats.empty());
        const TableRecorder::Seats& last = m.client->recorder.seats.back();
        EXPECT_EQ(last.names, expected) << "seat " << m.seat;
        EXPECT_EQ(last.ownSeat, m.seat);
        EXPECT_EQ(last.hostSeat, 0);
        EXPECT_EQ(last.code, code);
    }
    // One message for creating the table and one for each of the three joins.
    EXPECT_EQ(host.recorder.seats.size(), 4u) << "the host heard every join";

    TableClient& fifth = Guest(code, "E");
    EXPECT_EQ(fifth.recorder.LastRefusal(), R(PrivateTableRefusal::TableFull));
    EXPECT_FALSE(fifth.Player()->IsInMatchmaking());
    EXPECT_EQ(host.recorder.seats.size(), 4u) << "a refused joiner changes nothing";
}

TEST_F(PrivateTablesTest, OnlyTheHostSwapsSeatsAndTheHostMayMoveItself) {
    TableClient& host = Host();
    TableClient& a = Guest(host.recorder.code, "A");
    Guest(host.recorder.code, "B");

    // The rows run in order on one table, so each result builds on the row before. From Host, A,
    // B, empty: swapping 1 and 2 gives Host, B, A, empty; swapping 1 and 3 gives Host, empty, A,
    // B; swapping 0 and 1 gives empty, Host, A, B.
    struct Case {
        const char* what;
        TableClient* by;
        int seatA, seatB;
        std::array<std::string, 4> after;
        int hostSeat;
    } cases[] = {
        {"partners change: A sits opposite the host", &host, 1, 2, {"Host", "B", "A", ""}, 0},
        {"a guest cannot swap", &a, 0, 1, {"Host", "B", "A", ""}, 0},
        {"a seat out of range", &host, 0, 4, {"Host", "B", "A", ""}, 0},
        {"with an empty seat", &host, 1, 3, {"Host", "", "A", "B"}, 0},
        {"the host moves", &host, 0, 1, {"", "Host", "A", "B"}, 1},
    };
    for (const Case& c : cases) {
        c.by->Player()->RequestSwapPrivateSeats(c.seatA, c.seatB);
        Settle();
        // A refused swap must leave the table as it was, so for those rows the latest message
        // still shows the names of the row before.
        const TableRecorder::Seats& last = host.recorder.seats.back();
        EXPECT_EQ(last.names, c.after) << c.what;
        EXPECT_EQ(last.hostSeat, c.hostSeat) << c.what;
        EXPECT_EQ(last.ownSeat, c.hostSeat) << c.what;
    }
    // A newcomer takes the lowest free seat.
    Guest(host.recorder.code, "C");
    EXPECT_EQ(host.recorder.seats.back().names, (std::array<std::string, 4>{"C", "Host", "A", "B"}));
}

TEST_F(PrivateTablesTest, StartSeatsEveryoneWhereTheHostPutThemWithBotsForEmptySeats) {
    TableClient& host = Host();
    TableClient& a = Guest(host.recorder.code, "A");
    // Moves A from seat 1 to 2, opposite the host. Bots must then fill 1 and 3, which shows that
    // the start keeps the chosen seats and does not close the gap.
    host.Player()->RequestSwapPrivateSeats(1, 2);
    Settle();
    a.Player()->RequestStartPrivateTable();  // a guest's start does nothing
    Settle();
    // -1 means that no match was found yet.
    EXPECT_EQ(host.recorder.matchFoundSeat, -1);
    host.Player()->RequestStartPrivateTable();
    ASSERT_TRUE(AdvanceUntil([&] { return a.recorder.matchFoundSeat >= 0 && host.recorder.matchFoundSeat >= 0; }, 2));
    EXPECT_EQ(host.recorder.matchFoundSeat, 0);
    EXPECT_EQ(a.recorder.matchFoundSeat, 2) << "partner of the host, as swapped";
    EXPECT_EQ(a.recorder.matchId, host.recorder.matchId);
    server::MatchRoom* room = manager->GetRoomByMatchId(host.recorder.matchId);
    ASSERT_NE(room, nullptr);
    EXPECT_TRUE(room->isBot[1] && room->isBot[3]);
    EXPECT_FALSE(room->isBot[0] || room->isBot[2]);
    EXPECT_FALSE(room->usernames[1].empty());
    EXPECT_EQ(host.recorder.matchNames[2], "A");
    EXPECT_TRUE(host.Player()->IsInMatch());
    EXPECT_EQ(manager->waitingRooms.size(), 0u) << "a private room is never offered to public joiners";

    TableClient& late = Guest(host.recorder.code, "Late");
    EXPECT_EQ(late.recorder.LastRefusal(), R(PrivateTableRefusal::TableStarted)) << "a code serves one table";
}

TEST_F(PrivateTablesTest, WithoutBotsTheStartWaitsForFourPlayers) {
    Configure([](server::PrivateTableSettings& s) { s.bots = false; });
    TableClient& host = Host();
    EXPECT_FALSE(host.recorder.seats.back().bots);
    Guest(host.recorder.code, "A");
    Guest(host.recorder.code, "B");
    host.Player()->RequestStartPrivateTable();
    Settle();
    // Three are seated at this point. The refusal leaves the table open: C can still join with the
    // same code, and the second start then succeeds.
    EXPECT_EQ(host.recorder.LastRefusal(), R(PrivateTableRefusal::NeedFourPlayers));
    EXPECT_EQ(host.recorder.matchFoundSeat, -1);
    TableClient& c = Guest(host.recorder.code, "C");
    host.Player()->RequestStartPrivateTable();
    ASSERT_TRUE(AdvanceUntil([&] { return c.recorder.matchFoundSeat == 3; }, 2));
    server::MatchRoom* room = manager->GetRoomByMatchId(host.recorder.matchId);
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(room->isBot[i]);
}

TEST_F(PrivateTablesTest, WrongCodesAreRefused) {
    TableClient& host = Host();
    // Changes only the first letter, so the code is well formed but belongs to no table. It is
    // refused for that reason, while the cases below already fail by their form.
    std::string other = host.recorder.code;
    other[0] = other[0] == 'A' ? 'B' : 'A';
    const char* cases[] = {"", "ABC", "ABCDEFG", "0O1IL5", "AB CD?", "\xd8\xa7\xd8\xa8\xd8\xaa\xd8\xab\xd8\xac\xd8\xad"};
    for (const char* code : cases) {
        TableClient& g = Guest(code, "G");
        EXPECT_EQ(g.recorder.LastRefusal(), R(PrivateTableRefusal::WrongCode)) << "'" << code << "'";
        EXPECT_FALSE(g.Player()->IsInMatchmaking());
    }
    TableClient& g = Guest(other, "G");
    EXPECT_EQ(g.recorder.LastRefusal(), R(PrivateTableRefusal::WrongCode));
    // Still just the message from creating the table: failed tries are not announced to the host.
    EXPECT_EQ(host.recorder.seats.size(), 1u);
}

TEST_F(PrivateTablesTest, TheHostLeavingBeforeTheStartClosesTheTableAndTellsEveryone) {
    struct Case {
        const char* what;
        bool disconnect;
    } cases[] = {{"the host cancels", false}, {"the host's connection drops", true}};
    for (const Case& c : cases) {
        TableClient& host = Host();
        std::string code = host.recorder.code;
        TableClient& a = Guest(code, "A");
        TableClient& b = Guest(code, "B");
        if (c.disconnect) {
            host.client->StopClient();
        } else {
            host.Player()->RequestCancelMatchmaking();
        }
        Settle();
        for (TableClient* g : {&a, &b}) {
            EXPECT_EQ(g->recorder.LastRefusal(), R(PrivateTableRefusal::TableClosed)) << c.what;
            EXPECT_FALSE(g->Player()->IsInMatchmaking()) << c.what;
        }
        // The code is still remembered after the table closed, so a late friend is told that the
        // table is gone and not that the code is wrong.
        EXPECT_EQ(Guest(code, "Late").recorder.LastRefusal(), R(PrivateTableRefusal::TableClosed)) << c.what;
        // The guests are free again: public matchmaking takes them.
        a.Player()->RequestJoinMatchmaking("A", 1, 2, "tok-A");
        Settle();
        EXPECT_TRUE(a.Player()->IsInMatchmaking()) << c.what;
        // Takes A out of the public room again, so that the second case does not start with a
        // player left over from the first.
        a.Player()->RequestCancelMatchmaking();
        Settle();
    }
}

TEST_F(PrivateTablesTest, AGuestLeavingFreesItsSeatForTheNextJoiner) {
    TableClient& host = Host();
    Guest(host.recorder.code, "A");
    TableClient& b = Guest(host.recorder.code, "B");
    Guest(host.recorder.code, "C");
    b.Player()->RequestCancelMatchmaking();
    Settle();
    EXPECT_EQ(host.recorder.seats.back().names, (std::array<std::string, 4>{"Host", "A", "", "C"}));
    EXPECT_TRUE(b.recorder.refusals.empty()) << "leaving is not a refusal";
    // Seat 2 is the only free one, and the other guests have kept theirs.
    Guest(host.recorder.code, "D");
    EXPECT_EQ(host.recorder.seats.back().names, (std::array<std::string, 4>{"Host", "A", "D", "C"}));
}

TEST_F(PrivateTablesTest, CodesExpireWhenTheirTableHasBeenEmptyForTheIdleTime) {
    Configure([](server::PrivateTableSettings& s) { s.idleSeconds = 30; });
    // A closed table: its code says "closed" until the idle time has passed.
    TableClient& host = Host();
    std::string closed = host.recorder.code;
    host.Player()->RequestCancelMatchmaking();
    Settle();
    // One second short of the idle time, so the code must still be known.
    Advance(29.0);
    EXPECT_EQ(Guest(closed, "A").recorder.LastRefusal(), R(PrivateTableRefusal::TableClosed));
    // Now 32 seconds after closing. The refused try at 29 seconds must not have restarted the idle
    // time, or the code would still be answered with "closed".
    Advance(3.0);
    EXPECT_EQ(Guest(closed, "B").recorder.LastRefusal(), R(PrivateTableRefusal::WrongCode));

    // A started table: "started" while its match has players, forgotten after it.
    HeadlessBot& starter = PrivateBot(PrivateRole::Host, "Solo", "", 1);
    ASSERT_TRUE(AdvanceUntil([&] { return starter.stage == HeadlessBot::Stage::InMatch; }, 3));
    std::string used = starter.privateCode;
    // The game time limit is generous because a whole match has to be played out first.
    ASSERT_TRUE(AdvanceUntil([&] { return starter.stage == HeadlessBot::Stage::Finished; }, 3000));
    // The once-a-second sweep notices the finished match within a second.
    Advance(1.5);
    EXPECT_EQ(Guest(used, "C").recorder.LastRefusal(), R(PrivateTableRefusal::TableStarted)) << "a used code";
    // The idle time of a started table begins when its match is over, not when it starts. 31
    // seconds after the sweep noticed the end, the 30 have passed.
    Advance(31.0);
    EXPECT_EQ(Guest(used, "D").recorder.LastRefusal(), R(PrivateTableRefusal::WrongCode));
    EXPECT_EQ(manager->Tables().TableCount(), 0u);
}

TEST_F(PrivateTablesTest, GuessingIsLimitedPerConnectionAndPerAddress) {
    Configure([](server::PrivateTableSettings& s) {
        s.guessesPerConnection = 3;
        s.guessesPerAddress = 5;
        s.guessWindowSeconds = 60;
    });
    TableClient& host = Host();
    const std::string code = host.recorder.code;
    TableClient& guesser = ConnectTable();
    // Sends on a connection that is already open, unlike Guest, so that repeated tries count
    // against the same connection.
    auto Try = [&](TableClient& c, const std::string& what) {
        c.Player()->RequestJoinPrivateTable(what, "G", 1, 2, "");
        Settle();
        return c.recorder.LastRefusal();
    };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Try(guesser, "ZZZZZ" + std::to_string(2 + i)), R(PrivateTableRefusal::WrongCode));
    // Over the limit even the right code is refused, with the time to wait.
    EXPECT_EQ(Try(guesser, code), R(PrivateTableRefusal::TooManyTries));
    EXPECT_GT(guesser.recorder.retryAfter.back(), 59.0f);
    Advance(30.0);
    EXPECT_EQ(Try(guesser, code), R(PrivateTableRefusal::TooManyTries));
    // 30 of the 60 seconds are over and about 30 remain. A refused try therefore does not restart
    // the window, or the wait would be back at 60.
    EXPECT_NEAR(guesser.recorder.retryAfter.back(), 30.0f, 0.5f);

    // A second connection from the same address has two wrong codes left.
    TableClient& second = ConnectTable();
    EXPECT_EQ(Try(second, "ZZZZZ5"), R(PrivateTableRefusal::WrongCode));
    EXPECT_EQ(Try(second, "ZZZZZ6"), R(PrivateTableRefusal::WrongCode));
    // This connection has only two wrong codes of its own three, so it is the limit per address
    // that stops it: three from the first connection and two from here make five.
    EXPECT_EQ(Try(second, "ZZZZZ7"), R(PrivateTableRefusal::TooManyTries));
    // Has not guessed at all, and even the right code is refused. The address limit is thus
    // checked before the code is looked up.
    TableClient& third = ConnectTable();
    EXPECT_EQ(Try(third, code), R(PrivateTableRefusal::TooManyTries)) << "the address is over its limit";

    // Once the window has passed the guesses are forgiven.
    Advance(61.0);
    third.Player()->RequestJoinPrivateTable(code, "Friend", 1, 2, "");
    Settle();
    EXPECT_EQ(host.recorder.seats.back().names[1], "Friend");
}

// A fee-taking economy that records what it charged and paid, per match.
class RecordingEconomy : public server::MatchEconomy {
public:
    struct Settled {
        std::vector<std::string> charged, winners, losers;
        // The lists are overwritten by each call, so a second charge or payout would not show in
        // them. The counters make it visible.
        int charges = 0, payouts = 0;
    };
    std::map<std::string, Settled> matches;
    engine::Routine ChargeEntryFee(std::string matchId, std::vector<std::string> tokens,
                                   ChargeCallback callback) override {
        matches[matchId].charged = tokens;
        ++matches[matchId].charges;
        // The charge is noted before the wait, so it is on record even while the match has not
        // started yet.
        co_await engine::Wait(0.5);
        callback(true, "ok");
    }
    engine::Routine SendMatchRewards(std::string matchId, std::vector<std::string> winners,
                                     std::vector<std::string> losers) override {
        Settled& s = matches[matchId];
        s.winners = winners;
        s.losers = losers;
        ++s.payouts;
        co_return;
    }
};

TEST_F(PrivateTablesTest, APrivateMatchSettlesMoneyExactlyLikeAPublicOne) {
    RecordingEconomy economy;
    manager->economy = &economy;
    // The same checks run for all three kinds of match. humans is also the number of tokens that
    // must be charged, since test bots have none.
    struct Case {
        const char* what;
        bool privateTable;
        int humans;  // the rest are test bots
    } cases[] = {
        {"public room of four", false, 4},
        {"private table of four", true, 4},
        {"private table of two with bots", true, 2},
    };
    for (const Case& c : cases) {
        // Removes the players of the case before, so that the loops over bots below see only this
        // match.
        bots.clear();
        if (!c.privateTable) {
            EnableBots(4 - c.humans);
            for (int i = 0; i < c.humans; ++i) PrivateBot(PrivateRole::None, std::string(c.what).substr(0, 2) + std::to_string(i));
        } else {
            // Switches off bots for public rooms only. The table of two still has its empty seats
            // filled, by the table's own setting.
            manager->enableTestBots = false;
            HeadlessBot& host = PrivateBot(PrivateRole::Host, "H" + std::to_string(c.humans), "", c.humans);
            // The guests need the code, which the host has only after the server's answer.
            ASSERT_TRUE(AdvanceUntil([&] { return !host.privateCode.empty(); }, 2)) << c.what;
            for (int i = 1; i < c.humans; ++i)
                PrivateBot(PrivateRole::Guest, "G" + std::to_string(c.humans) + std::to_string(i), host.privateCode);
        }
        ASSERT_TRUE(AdvanceUntil(
            [&] {
                for (auto& b : bots)
                    if (b->stage != HeadlessBot::Stage::Finished) return false;
                return true;
            },
            3000))
            << c.what;
        // Leaves time for a payout that comes after the result message, and for an unwanted second
        // one to be counted.
        Advance(1.0);
        const std::string& matchId = bots[0]->matchId;
        // Checked before the lookup by index, which would quietly create an empty entry for an
        // unknown id.
        ASSERT_EQ(economy.matches.count(matchId), 1u) << c.what;
        const RecordingEconomy::Settled& s = economy.matches[matchId];
        EXPECT_EQ(s.charges, 1) << c.what;
        EXPECT_EQ(s.payouts, 1) << c.what;
        // Every human's token is charged once, in seat order, and paid as
        // winner or loser by its seat's team.
        std::vector<std::string> bySeat(4);
        for (auto& b : bots) bySeat[static_cast<size_t>(b->seat)] = "tok-" + b->Client().Player()->Username();
        std::vector<std::string> seated, winners, losers;
        int winnerTeam = bots[0]->winnerTeam;
        // With two humans in seats 0 and 1 and team 1 winning, seat 0 gives 0 % 2 = 0 and goes to
        // the losers, and seat 1 goes to the winners. The expected lists are then tok-G21 as
        // winner and tok-H2 as loser.
        for (int seat = 0; seat < 4; ++seat) {
            if (bySeat[seat].empty()) continue;
            seated.push_back(bySeat[seat]);
            (seat % 2 == winnerTeam ? winners : losers).push_back(bySeat[seat]);
        }
        EXPECT_EQ(s.charged, seated) << c.what;
        EXPECT_EQ(s.winners, winners) << c.what;
        EXPECT_EQ(s.losers, losers) << c.what;
        EXPECT_EQ(static_cast<int>(s.charged.size()), c.humans) << c.what;
        // front() is evaluated only when the check fails, and then the list has at least one
        // entry.
        for (auto& b : bots) EXPECT_TRUE(b->violations.empty()) << c.what << ": " << b->violations.front();
    }
}

class EmoteTest : public PrivateTablesTest {
protected:
    // Host and guest at a private table with two bots, both views loaded.
    void TwoPlayersInAMatch() {
        TableClient& host = Host();
        TableClient& guest = Guest(host.recorder.code, "A");
        host.Player()->RequestStartPrivateTable();
        ASSERT_TRUE(AdvanceUntil([&] { return guest.recorder.matchFoundSeat == 1; }, 2));
        // Both have to load, because emotes are sent only to seats whose view is loaded.
        Load(host);
        Load(guest);
        room = manager->GetRoomByMatchId(host.recorder.matchId);
        ASSERT_NE(room, nullptr);
        hostClient = &host;
        guestClient = &guest;
    }
    // The fixture's Load works on a TestClient, which a TableClient is not, so the same request is
    // sent from here.
    void Load(TableClient& c) {
        c.Player()->RequestGameplayLoaded();
        Settle();
    }
    size_t Heard() const { return guestClient->recorder.emotes.size(); }
    server::MatchRoom* room = nullptr;
    TableClient* hostClient = nullptr;
    TableClient* guestClient = nullptr;
};

TEST_F(EmoteTest, KnownEmotesReachEverySeatAtMostOncePerInterval) {
    TwoPlayersInAMatch();
    // Past the hakem's trump choice, so that no panel holds emotes back.
    ASSERT_TRUE(AdvanceUntil([&] { return room->hokmCore && room->hokmCore->phase() == rules::HokmGamePhase::Playing; }, 60));
    // The waits add up. After the first emote the tries come at 0.5 and 1.9 seconds and are
    // refused, and at 2.1 one passes, so a refused try does not restart the interval. The last row
    // is sent right after three unknown ids, which shows that these do not use up the interval
    // either.
    struct Case {
        const char* what;
        double waitBefore;
        int emoteId;
        bool relayed;
    } cases[] = {
        {"a known emote", 0, 3, true},
        {"again at once", 0.5, 4, false},
        {"just before the interval", 1.4, 4, false},
        {"after the interval", 0.2, 4, true},
        {"unknown id 0", 2.1, 0, false},
        {"unknown id past the catalogue", 0, 7, false},
        {"a negative id", 0, -3, false},
        {"the last known id", 0, 6, true},
    };
    for (const Case& c : cases) {
        Advance(c.waitBefore);
        size_t before = Heard();
        size_t hostBefore = hostClient->recorder.emotes.size();
        hostClient->Player()->RequestSendEmote(c.emoteId);
        Settle();
        EXPECT_EQ(Heard() - before, c.relayed ? 1u : 0u) << c.what;
        EXPECT_EQ(hostClient->recorder.emotes.size() - hostBefore, c.relayed ? 1u : 0u) << c.what << " (sender)";
        // The second condition keeps back() from reading an older emote, or an empty list, when
        // the check above has already failed.
        if (c.relayed && Heard() > before) {
            EXPECT_EQ(guestClient->recorder.emotes.back(), std::make_pair(0, c.emoteId)) << c.what;
        }
    }
    // The interval is per player: the guest is not held back by the host.
    hostClient->Player()->RequestSendEmote(1);
    // The host sent id 6 a moment ago, so its new emote is held back while the guest's goes
    // through. The latest one heard must be from seat 1 with id 2.
    guestClient->Player()->RequestSendEmote(2);
    Settle();
    EXPECT_EQ(hostClient->recorder.emotes.back(), std::make_pair(1, 2));
}

TEST_F(EmoteTest, NoEmoteDuringAnotherSeatsTrumpChoice) {
    TwoPlayersInAMatch();
    ASSERT_TRUE(AdvanceUntil(
        [&] { return room->hokmCore && room->hokmCore->phase() == rules::HokmGamePhase::WaitingForHokm; }, 60));
    int hakem = room->hokmCore->hakemPlayerIndex;
    // The hakem may also be one of the bots in seats 2 and 3; then neither client may send. With
    // hakem 1 the host's emote is dropped and the guest's is relayed.
    for (auto [client, seat] : {std::pair{hostClient, 0}, std::pair{guestClient, 1}}) {
        size_t before = client->recorder.emotes.size();
        client->Player()->RequestSendEmote(2);
        Settle();
        // Each client counts what it hears itself, which works because a relayed emote goes back
        // to its sender too.
        size_t heard = client->recorder.emotes.size() - before;
        EXPECT_EQ(heard, seat == hakem ? 1u : 0u) << "seat " << seat << ", hakem " << hakem;
    }
}

TEST_F(EmoteTest, NoEmotesOutsideAMatch) {
    TableClient& host = Host();
    TableClient& guest = Guest(host.recorder.code, "A");
    // Both sit at a table that has not been started, so there is no match to relay the emote in,
    // not even back to the sender.
    host.Player()->RequestSendEmote(1);
    Settle();
    EXPECT_TRUE(guest.recorder.emotes.empty());
    EXPECT_TRUE(host.recorder.emotes.empty());
}

}  // namespace
}  // namespace servertest

namespace servertest {
namespace {

TEST(PrivateCodeTest, TypedCodesAreNormalizedOrRejected) {
    // An empty code means that the input is rejected. Case, dashes and spaces do not matter, but
    // exactly six characters must remain, and look-alikes such as O, 1 and L are refused, not
    // replaced.
    struct Case {
        const char* typed;
        const char* code;
    } cases[] = {
        {"ABC234", "ABC234"}, {"abc234", "ABC234"}, {"ABC-234", "ABC234"}, {" abc 234 ", "ABC234"},
        {"ABC23", ""},        {"ABC2345", ""},      {"ABCO23", ""},        {"ABC1L2", ""},
        {"", ""},             {"ABC\x00" "23", ""},  {"ABCÉ23", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(server::PrivateCode::Normalize(c.typed), c.code) << c.typed;
}

TEST(PrivateCodeTest, NewCodesUseTheWholeAlphabetAndDoNotRepeat) {
    std::set<std::string> codes;
    std::set<char> seen;
    for (int i = 0; i < 2000; ++i) {
        std::string code = server::PrivateCode::New();
        // A new code must already be in its normal form, or the code shown to the host would
        // differ from the one looked up when a friend types it.
        ASSERT_EQ(server::PrivateCode::Normalize(code), code);
        codes.insert(code);
        seen.insert(code.begin(), code.end());
    }
    EXPECT_EQ(codes.size(), 2000u);
    // 2000 codes of six characters make 12000 draws, so a character that never appears would mean
    // that part of the alphabet is not being used.
    EXPECT_EQ(seen.size(), std::string(server::PrivateCode::kAlphabet).size());
}

}  // namespace
}  // namespace servertest
