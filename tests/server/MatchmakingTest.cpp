// Matchmaking and the room directory over real loopback connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine/Log.h"
#include "engine/PlatformBridge.h"
#include "ServerFixture.h"

namespace servertest {
namespace {

using server::MatchRoomState;

class MatchmakingTest : public ServerFixture {};

TEST_F(MatchmakingTest, JoinersFillRoomsInOrderAndEachJoinIsAnnouncedToTheSeated) {
    TestClient& a = Join("Ali");
    TestClient& b = Join("Bita");
    TestClient& c = Join("Cyrus");
    ASSERT_EQ(manager->waitingRooms.size(), 1u);
    EXPECT_EQ(a.Player()->PlayerIndex(), 0);
    EXPECT_EQ(b.Player()->PlayerIndex(), 1);
    // Cyrus has seat 2, and the even seats belong to team 0.
    EXPECT_EQ(c.Player()->TeamIndex(), 0);
    EXPECT_TRUE(c.Player()->IsInMatchmaking());
    EXPECT_EQ(c.Player()->MatchId(), manager->waitingRooms[0]->matchId);

    // The first seat heard the count grow 1, 2, 3, with free seats empty and character 0.
    ASSERT_EQ(a.recorder.statuses.size(), 3u);
    EXPECT_EQ(a.recorder.statuses[0].count, 1);
    EXPECT_EQ(a.recorder.statuses[2].count, 3);
    const auto& last = a.recorder.statuses[2];
    EXPECT_EQ(last.names, (std::array<std::string, 4>{"Ali", "Bita", "Cyrus", ""}));
    EXPECT_EQ(last.characters, (std::array<int, 4>{3, 3, 3, 0}));
    // A joiner gets the state from its own join onwards, not the earlier ones, so Cyrus has one
    // message where the first seat has three.
    EXPECT_EQ(c.recorder.statuses.size(), 1u);

    TestClient& d = Join("Dara");
    // The fourth join takes the room out of waitingRooms and into activeRooms, so the next joiner
    // cannot land in it and opens a new room at seat 0.
    EXPECT_TRUE(manager->waitingRooms.empty());
    EXPECT_EQ(manager->activeRooms.size(), 1u);
    // No economy service: the match starts right after the fourth join.
    EXPECT_EQ(d.recorder.matchFoundSeat, 3);
    EXPECT_TRUE(d.Player()->IsInMatch());
    EXPECT_FALSE(d.Player()->IsInMatchmaking());

    TestClient& e = Join("Elham");
    EXPECT_EQ(manager->waitingRooms.size(), 1u);
    EXPECT_EQ(e.Player()->PlayerIndex(), 0);
    EXPECT_NE(e.Player()->MatchId(), d.Player()->MatchId());
}

TEST_F(MatchmakingTest, JoinValuesAreSanitized) {
    // Names are trimmed, a blank one becomes Guest, and a long one is cut to 20 characters, here a
    // to t. Characters from 0 to 100 are kept: 100 stays, while 101 and -3 both become 0.
    struct Case {
        std::string name;
        int character;
        std::string storedName;
        int storedCharacter;
    } cases[] = {
        {"   ", 5, "Guest", 5},
        {"", 0, "Guest", 0},
        {"  Sara  ", 100, "Sara", 100},
        {"abcdefghijklmnopqrstuvwxyz1234", -3, "abcdefghijklmnopqrst", 0},
        {"\xD8\xB9\xD9\x84\xDB\x8C", 101, "\xD8\xB9\xD9\x84\xDB\x8C", 0},  // Persian name kept whole
    };
    for (const Case& c : cases) {
        TestClient& t = Join(c.name, "", c.character);
        EXPECT_EQ(t.Player()->Username(), c.storedName) << "name '" << c.name << "'";
        EXPECT_EQ(t.Player()->SelectedCharacter(), c.storedCharacter) << "character " << c.character;
        // Leaving after each case empties the room again. Otherwise the fourth case would fill it
        // and start a match.
        t.Player()->RequestCancelMatchmaking();
        Settle();
    }
}

TEST_F(MatchmakingTest, ControlCharactersInANameNeverReachTheOtherSeats) {
    TestClient& first = Join("Sara");
    // A right-to-left override, NUL, an escape sequence and a line break.
    Join(std::string("Ali\xE2\x80\xAE" "exe.\0\x1B[2J\r\nRoot", 21));
    ASSERT_FALSE(first.recorder.statuses.empty());
    const auto& seen = first.recorder.statuses.back().names;
    // Of the 21 bytes sent, seven go: three of the override, the NUL, the escape byte, CR and LF.
    // The 14 printable ones stay, including "[2J", which is harmless text without its escape byte.
    EXPECT_EQ(seen[1], "Aliexe.[2JRoot");
    for (const std::string& name : seen)
        for (unsigned char ch : name) EXPECT_TRUE(ch >= 0x20 && ch != 0x7F) << "control byte in '" << name << "'";
    // Needs its own check, because the override's three bytes are all above 0x7F and so pass the
    // loop over control bytes.
    EXPECT_EQ(seen[1].find("\xE2\x80\xAE"), std::string::npos);
}

TEST_F(MatchmakingTest, LeavingFreesTheSeatForTheNextJoinerAtTheLowestFreeSeat) {
    Join("A");
    TestClient& b = Join("B");
    Join("C");
    b.client->StopClient();
    Settle();
    ASSERT_EQ(manager->waitingRooms.size(), 1u);
    EXPECT_EQ(manager->waitingRooms[0]->PlayerCount(), 2);
    TestClient& d = Join("D");
    // Seats 0 and 2 are still taken, so the lowest free one is 1. A and C keep their seats; nobody
    // moves up when someone leaves.
    EXPECT_EQ(d.Player()->PlayerIndex(), 1);
    EXPECT_EQ(d.recorder.statuses.back().names, (std::array<std::string, 4>{"A", "D", "C", ""}));
}

TEST_F(MatchmakingTest, CancelAloneDropsTheRoomButBotsKeepItWaiting) {
    TestClient& a = Join("A");
    a.Player()->RequestCancelMatchmaking();
    Settle();
    EXPECT_TRUE(manager->waitingRooms.empty());
    // Leaving clears both sides: the manager's entry for the player, and the player's own seat,
    // match id and matchmaking mark, which go back to -1, empty and false.
    EXPECT_TRUE(manager->playerRooms.empty());
    EXPECT_FALSE(a.Player()->IsInMatchmaking());
    EXPECT_EQ(a.Player()->PlayerIndex(), -1);
    EXPECT_EQ(a.Player()->MatchId(), "");

    // The bot is seated when the room is made, so it has seat 0 and B gets seat 1. After B
    // cancels, the bot alone keeps the room in waitingRooms with a count of 1.
    EnableBots(1);
    TestClient& b = Join("B");
    EXPECT_EQ(b.Player()->PlayerIndex(), 1);
    b.Player()->RequestCancelMatchmaking();
    Settle();
    ASSERT_EQ(manager->waitingRooms.size(), 1u);
    EXPECT_EQ(manager->waitingRooms[0]->PlayerCount(), 1);
    // Cancelling twice, or without a room, changes nothing.
    b.Player()->RequestCancelMatchmaking();
    Settle();
    EXPECT_EQ(manager->waitingRooms.size(), 1u);
}

TEST_F(MatchmakingTest, SecondJoinWhileWaitingIsIgnored) {
    TestClient& a = Join("A");
    // The different name and character would show up in a new status message if the request were
    // taken, so a count still at 1 means it was dropped whole.
    a.Player()->RequestJoinMatchmaking("A again", 1, 1, "");
    Settle();
    ASSERT_EQ(manager->waitingRooms.size(), 1u);
    EXPECT_EQ(manager->waitingRooms[0]->PlayerCount(), 1);
    EXPECT_EQ(a.recorder.statuses.size(), 1u);
}

TEST_F(MatchmakingTest, TwoBotsTakeTheFirstSeatsAndTwoHumansStartTheMatch) {
    EnableBots(2);
    // The spaces around the first name must be trimmed. Names are drawn at random, so either seat
    // may get either name and the check accepts both.
    manager->randomBotUsernames = {" Bot Ali ", "Bot Sara"};
    TestClient& a = Join("A");
    server::MatchRoom* room = manager->waitingRooms.at(0);
    EXPECT_TRUE(room->isBot[0] && room->isBot[1]);
    for (int seat : {0, 1}) {
        EXPECT_TRUE(room->usernames[seat] == "Bot Ali" || room->usernames[seat] == "Bot Sara") << room->usernames[seat];
        EXPECT_GE(room->selectedCharacters[seat], 1);
        EXPECT_LE(room->selectedCharacters[seat], 6);
        // Bots count as loaded from the moment they are seated, so the start of the game waits
        // only for the humans.
        EXPECT_TRUE(room->gameplayLoaded[seat]);
    }
    EXPECT_EQ(a.Player()->PlayerIndex(), 2);
    EXPECT_EQ(a.recorder.statuses.back().count, 3);
    TestClient& b = Join("B");
    EXPECT_EQ(b.Player()->PlayerIndex(), 3);
    EXPECT_EQ(room->state, MatchRoomState::Playing);
    EXPECT_EQ(a.recorder.matchNames[2], "A");
}

TEST_F(MatchmakingTest, BotNameAndCharacterRules) {
    EnableBots(1);
    // Entries that are blank after trimming are skipped. With none left the fixed name is used,
    // just as with the empty list at the end of the test.
    manager->randomBotUsernames = {"", "   ", "\t"};
    manager->minRandomBotCharacter = -5;
    manager->maxRandomBotCharacter = -9;  // hi becomes lo = 1
    Join("A");
    server::MatchRoom* room = manager->waitingRooms.at(0);
    EXPECT_EQ(room->usernames[0], "Test Bot");
    EXPECT_EQ(room->selectedCharacters[0], 1);
    manager->randomBotUsernames.clear();
    EXPECT_EQ(manager->GetRandomBotUsername(), "Test Bot");
}

// Bots of one room draw names and characters without repeats while the lists
// have enough of them; after that a value comes back at most once more.
TEST_F(MatchmakingTest, BotsOfARoomShareNoNameOrCharacterWhileTheListsAllow) {
    // mostRepeats is how often one name or character may occur in a room. With two names for four
    // bots it is 2, which forces exactly two bots per name; with three usable names for three bots
    // it is 1, so all differ.
    struct Case {
        std::vector<std::string> names;
        int lo, hi, bots, mostRepeats;
    } cases[] = {
        {{"Bot Ali", "Bot Reza", "Bot Sara", "Bot Mina"}, 1, 6, 4, 1},
        {{"Bot Ali", " Bot Reza ", "", "Bot Sara"}, 3, 5, 3, 1},
        {{"Bot Ali", "Bot Reza"}, 1, 2, 4, 2},
    };
    for (const Case& c : cases) {
        EnableBots(c.bots);
        manager->randomBotUsernames = c.names;
        manager->minRandomBotCharacter = c.lo;
        manager->maxRandomBotCharacter = c.hi;
        // The draw is random, so a single room proves little. 500 rooms per case make an unwanted
        // repeat very likely to show.
        for (int r = 0; r < 500; ++r) {
            // Built directly and not registered with the manager, so the bots can be seated and
            // inspected even when four of them fill the room.
            server::MatchRoom room(loop, nullptr);
            manager->AddTestBotsToRoom(room);
            ASSERT_EQ(room.PlayerCount(), c.bots);
            std::map<std::string, int> names;
            std::map<int, int> characters;
            for (int seat = 0; seat < c.bots; ++seat) {
                ++names[room.usernames[seat]];
                ++characters[room.selectedCharacters[seat]];
                ASSERT_GE(room.selectedCharacters[seat], c.lo);
                ASSERT_LE(room.selectedCharacters[seat], c.hi);
            }
            for (const auto& [name, n] : names) ASSERT_LE(n, c.mostRepeats) << name << " in room " << r;
            for (const auto& [id, n] : characters) ASSERT_LE(n, c.mostRepeats) << "character " << id << " in room " << r;
        }
    }
}

// With a join delay the searching player sees the room fill one bot at a
// time; the last bot starts the match.
TEST_F(MatchmakingTest, DelayedBotsTakeTheirSeatsOneAfterAnother) {
    EnableBots(3);
    // With a delay the human is seated first and gets seat 0, whereas bots without a delay take
    // the first seats. The three bots come after 0.5, 1.0 and 1.5 seconds.
    manager->botJoinSeconds = 0.5;
    TestClient& a = Join("A");
    ASSERT_EQ(manager->waitingRooms.size(), 1u);
    server::MatchRoom* room = manager->waitingRooms[0];
    EXPECT_EQ(a.Player()->PlayerIndex(), 0);
    EXPECT_EQ(room->PlayerCount(), 1);
    for (int seated = 2; seated <= 3; ++seated) {
        Advance(0.5);
        EXPECT_EQ(room->PlayerCount(), seated);
        EXPECT_EQ(a.recorder.statuses.back().count, seated);
        EXPECT_EQ(room->state, MatchRoomState::Waiting);
    }
    Advance(0.5);
    EXPECT_EQ(room->state, MatchRoomState::Playing);
    EXPECT_EQ(a.recorder.matchFoundSeat, 0);

    // A player who cancels before the bots came leaves no room behind for them.
    TestClient& b = Join("B");
    b.Player()->RequestCancelMatchmaking();
    Settle();
    // Longer than the 1.5 seconds three bots need, so a bot still on its way to the cancelled room
    // would have arrived by now.
    Advance(2);
    EXPECT_TRUE(manager->waitingRooms.empty());
}

TEST_F(MatchmakingTest, FourBotsFillEveryRoomSoNoHumanIsSeated) {
    EnableBots(4);
    TestClient& a = Join("A");
    TestClient& b = Join("B");
    // A fresh room is already full of bots when the human is to be seated. The player stays
    // unseated at -1, hears no status and gets no entry in playerRooms.
    EXPECT_EQ(a.Player()->PlayerIndex(), -1);
    EXPECT_FALSE(b.Player()->IsInMatchmaking());
    EXPECT_TRUE(a.recorder.statuses.empty());
    EXPECT_TRUE(manager->playerRooms.empty());
    // The bot-filled rooms are not kept around.
    Advance(0.2);
    EXPECT_TRUE(manager->waitingRooms.empty());
    EXPECT_EQ(manager->RoomCount(), 0u);
}

TEST_F(MatchmakingTest, CancelAfterTheMatchStartedDoesNothing) {
    std::array<TestClient*, 4> t{};
    for (int i = 0; i < 4; ++i) t[i] = &Join("P" + std::to_string(i));
    t[0]->Player()->RequestCancelMatchmaking();
    Settle();
    EXPECT_EQ(t[0]->Player()->PlayerIndex(), 0);
    EXPECT_TRUE(t[0]->Player()->IsInMatch());
    // All four entries are still there, so a cancel after the start neither frees the seat nor
    // hands it to the server.
    EXPECT_EQ(manager->playerRooms.size(), 4u);
}

TEST_F(MatchmakingTest, GetRoomByMatchIdLooksInActiveThenWaitingRooms) {
    // Five joins give one room of each kind: the first four players fill the active one and the
    // fifth opens the waiting one.
    for (int i = 0; i < 5; ++i) Join("P" + std::to_string(i));
    server::MatchRoom* waiting = manager->waitingRooms.at(0);
    server::MatchRoom* active = manager->activeRooms.begin()->second;
    EXPECT_EQ(manager->GetRoomByMatchId(waiting->matchId), waiting);
    EXPECT_EQ(manager->GetRoomByMatchId(active->matchId), active);
    EXPECT_EQ(manager->GetRoomByMatchId("no-such-room"), nullptr);
}

// A fake economy: records the tokens it is asked to charge and pay, and
// answers after one second of game time.
class FakeEconomy : public server::MatchEconomy {
public:
    bool chargeOk = true;
    std::string chargeMessage = "ok";
    std::vector<std::vector<std::string>> charged;
    std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> rewarded;

    std::vector<std::string> chargedMatchIds;
    // The strings and vector are taken by value, so the coroutine keeps its own copies across the
    // wait and does not depend on the caller's objects.
    engine::Routine ChargeEntryFee(std::string matchId, std::vector<std::string> tokens,
                                   ChargeCallback callback) override {
        chargedMatchIds.push_back(matchId);
        charged.push_back(tokens);
        // chargeOk and chargeMessage are read only after this wait, so what counts is their value
        // when the answer is given, not when the charge was asked for.
        co_await engine::Wait(1.0);
        callback(chargeOk, chargeMessage);
    }
    engine::Routine SendMatchRewards(std::string, std::vector<std::string> winners,
                                     std::vector<std::string> losers) override {
        rewarded.push_back({winners, losers});
        co_return;
    }
};

TEST_F(MatchmakingTest, FullRoomWaitsForTheEntryFeeAndStartsOnlyWhenPaid) {
    FakeEconomy economy;
    manager->economy = &economy;
    EnableBots(1);
    std::array<TestClient*, 3> t{};
    t[0] = &Join("A", "tok-a");
    t[1] = &Join("B", "");  // no token: left out of the fee
    t[2] = &Join("C", "tok-c");
    ASSERT_EQ(economy.charged.size(), 1u);
    EXPECT_EQ(economy.charged[0], (std::vector<std::string>{"tok-a", "tok-c"}));
    // While the fee is pending the room is already in activeRooms though its state is still
    // Waiting. That keeps a fifth player from being seated in a room whose charge is under way.
    server::MatchRoom* room = manager->activeRooms.begin()->second;
    EXPECT_EQ(economy.chargedMatchIds, std::vector<std::string>{room->matchId});  // the charge names its match
    EXPECT_EQ(room->state, MatchRoomState::Waiting);
    EXPECT_TRUE(manager->waitingRooms.empty());
    Advance(1.1);
    EXPECT_EQ(room->state, MatchRoomState::Playing);
    // The bot holds seat 0, so the first human has seat 1.
    EXPECT_EQ(t[0]->recorder.matchFoundSeat, 1);

    economy.chargeOk = false;
    economy.chargeMessage = "not enough coins";
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) Join("F" + std::to_string(i), "tok-f" + std::to_string(i));
    // Counted while the second charge is pending, so it covers both the running match and the room
    // about to fail. One fewer is expected afterwards.
    size_t roomsBefore = manager->RoomCount();
    // playerRooms is keyed by the server's player objects. The client's own Player() is a
    // different object and would not be found there.
    std::vector<protocol::HokmPlayer*> failedPlayers;
    for (int i = 0; i < 3; ++i) failedPlayers.push_back(ServerPlayerOf("F" + std::to_string(i)));
    for (auto* p : failedPlayers) ASSERT_NE(p, nullptr);
    Advance(1.1);
    EXPECT_EQ(log.Count("Entry fee failed: not enough coins"), 1);
    // Nobody paid: the players leave matchmaking at once instead of waiting
    // for a match that never starts, and the room leaves the directory.
    for (auto* p : failedPlayers) {
        EXPECT_EQ(manager->playerRooms.count(p), 0u);
        EXPECT_FALSE(p->IsInMatchmaking());
        EXPECT_EQ(p->PlayerIndex(), -1);
    }
    EXPECT_EQ(manager->activeRooms.size(), 1u);
    EXPECT_FALSE(clients.back()->Player()->IsInMatchmaking());
    // The directory entry is gone at once, but the room itself is dropped only in a later step, so
    // time has to move before RoomCount falls.
    Advance(0.2);
    EXPECT_EQ(manager->RoomCount(), roomsBefore - 1) << "the unstarted room was dropped";
    // They may search again.
    economy.chargeOk = true;
    clients.back()->Player()->RequestJoinMatchmaking("F2", 1, 0, "tok-f2");
    Advance(0.2);
    EXPECT_EQ(manager->playerRooms.count(ServerPlayerOf("F2")), 1u);
}

TEST_F(MatchmakingTest, PlayerLeavingWhileTheFeeIsChargedHasTheSeatPlayedByTheServer) {
    FakeEconomy economy;
    manager->economy = &economy;
    std::array<TestClient*, 4> t{};
    for (int i = 0; i < 4; ++i) t[i] = &Join("P" + std::to_string(i), "tok" + std::to_string(i));
    server::MatchRoom* room = manager->activeRooms.begin()->second;
    t[2]->Player()->RequestCancelMatchmaking();
    Advance(0.5);
    EXPECT_EQ(room->state, MatchRoomState::Waiting);
    Advance(1.0);
    // The fee was taken from all four, so the match goes on with seat 2
    // played by the server and its account settled at the end.
    EXPECT_EQ(room->state, MatchRoomState::Playing);
    EXPECT_EQ(t[0]->recorder.matchFoundSeat, 0);
    EXPECT_TRUE(room->IsSeatBotOrAuto(2));
    // Team 0 is seats 0 and 2. The token of the player who left is still listed, and that is what
    // lets the account be settled.
    EXPECT_EQ(room->GetTeamTokens(0), (std::vector<std::string>{"tok0", "tok2"}));
}

TEST_F(MatchmakingTest, EveryoneLeavingDuringAPaidChargeStillGetsTheMatchPlayedAndSettled) {
    FakeEconomy economy;
    manager->economy = &economy;
    // Two bots take seats 0 and 1, so the humans sit in 2 and 3 on opposite teams. One of them is
    // sure to win and the other to lose.
    EnableBots(2);
    TestClient& a = Join("A", "tok-a");
    TestClient& b = Join("B", "tok-b");
    ASSERT_EQ(economy.charged.size(), 1u);
    a.Player()->RequestCancelMatchmaking();
    b.Player()->RequestCancelMatchmaking();
    Advance(0.5);
    EXPECT_EQ(manager->RoomCount(), 1u) << "kept while its fee is being charged";
    // Paid: the server plays the two empty seats to the end and pays both accounts.
    Advance(600);
    ASSERT_EQ(economy.rewarded.size(), 1u);
    // Which of the two wins depends on the cards, so both lists are joined and sorted before
    // comparing. Each token must appear exactly once.
    std::vector<std::string> settled = economy.rewarded[0].first;
    settled.insert(settled.end(), economy.rewarded[0].second.begin(), economy.rewarded[0].second.end());
    std::sort(settled.begin(), settled.end());
    EXPECT_EQ(settled, (std::vector<std::string>{"tok-a", "tok-b"}));
    EXPECT_EQ(manager->RoomCount(), 0u) << "the finished room is dropped";
    EXPECT_EQ(manager->FinishedMatches(), 1u);
}

TEST_F(MatchmakingTest, OperationsOfAStoppedServerWarnAndDoNothing) {
    TestClient& a = Join("A");
    protocol::HokmPlayer* p = ServerPlayerOf("A");
    ASSERT_NE(p, nullptr);
    manager->StopServer();
    // Started after StopServer so that only messages from the cancel are counted.
    engine::LogCapture log;
    manager->CancelMatchmaking(p);
    EXPECT_EQ(log.Count("CancelMatchmaking: the server is not active"), 1);
    // The entry is still there, which shows that the call returned before touching the directory
    // and did not merely log.
    EXPECT_EQ(manager->playerRooms.count(p), 1u);
    (void)a;
}

}  // namespace
}  // namespace servertest
