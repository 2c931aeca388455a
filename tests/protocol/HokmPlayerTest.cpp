// The networked player object between a server-side object and its client
// mirror over loopback: commands with their values, the synchronized fields
// (never the token), the client's record writes and log lines.
#include <gtest/gtest.h>

#include <algorithm>

#include "PlayerLinkTest.h"
#include "engine/Log.h"

namespace {

using protocol::GameplayLoadData;
using protocol::HokmPlayer;

class HokmPlayerTest : public protocoltest::PlayerLinkTest {
protected:
    // Searches the raw bytes the client has received since it connected, so it also finds text
    // that the client's player object would not expose.
    bool TrafficHolds(const std::string& text) const {
        return std::search(traffic.begin(), traffic.end(), text.begin(), text.end()) != traffic.end();
    }
};

// The name is sent with blanks around it and reaches the server as "Neda". The recorded join line
// shows only the name, so the user id and token are read back from the server's player object.
TEST_F(HokmPlayerTest, CommandsReachTheServerWithTheirValues) {
    HokmPlayer* me = client.Player();
    EXPECT_TRUE(me->IsLocalPlayer());
    EXPECT_TRUE(me->RequestJoinMatchmaking("  Neda ", 4, 77, "tok-neda"));
    EXPECT_TRUE(me->RequestCancelMatchmaking());
    EXPECT_TRUE(me->RequestGameplayLoaded());
    EXPECT_TRUE(me->RequestSelectHokm(3));
    EXPECT_TRUE(me->RequestPlayCard(51));
    // A true result from a request does not mean the server has handled it yet; the commands
    // arrive during later frames, so the test waits for all five.
    ASSERT_TRUE(PumpUntil([&] { return ops.calls.size() == 5; }));
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"join Neda", "cancel", "loaded", "hokm 3", "card 51"}));
    EXPECT_EQ(server.last->UserId(), 77);
    EXPECT_EQ(server.last->SessionToken(), "tok-neda");
}

TEST_F(HokmPlayerTest, FieldsReachTheClientButTheTokenNever) {
    client.Player()->RequestJoinMatchmaking("Neda", 4, 77, "tok-neda-secret");
    // The join has to arrive first, because it gives the server's object the name, character, user
    // id and token that the checks below rely on.
    ASSERT_TRUE(PumpUntil([&] { return !ops.calls.empty(); }));
    server.last->SetMatchId("room-1");
    server.last->SetPlayerIndex(2);
    server.last->SetTeamIndex(0);
    server.last->SetInMatchmaking(true);
    // All four setters run between two frames. The wait watches only the player index, and the
    // checks below count on the other fields having arrived with it.
    ASSERT_TRUE(PumpUntil([&] { return client.Player()->PlayerIndex() == 2; }));
    HokmPlayer* me = client.Player();
    EXPECT_EQ(me->MatchId(), "room-1");
    EXPECT_EQ(me->TeamIndex(), 0);
    EXPECT_TRUE(me->IsInMatchmaking());
    EXPECT_FALSE(me->IsInMatch());
    EXPECT_EQ(me->Username(), "Neda");
    EXPECT_EQ(me->SelectedCharacter(), 4);
    EXPECT_EQ(me->UserId(), 77);
    // Empty although this same client supplied the token: the mirror does not keep what it sent,
    // and the server does not send it back.
    EXPECT_EQ(me->SessionToken(), "");
    EXPECT_TRUE(TrafficHolds("room-1"));  // the check sees what does arrive ...
    EXPECT_FALSE(TrafficHolds("tok-neda-secret"));  // ... and the token does not
}

// Covers two kinds of object that are not the local player: one built on its own and the server's
// copy of a connected player. Both must refuse by returning false.
TEST_F(HokmPlayerTest, RequestsSendNothingFromAnObjectThatIsNotTheLocalPlayer) {
    HokmPlayer detached;
    EXPECT_FALSE(detached.RequestPlayCard(5));
    EXPECT_FALSE(detached.RequestJoinMatchmaking("x", 1, 1, ""));
    EXPECT_FALSE(server.last->RequestPlayCard(5));  // the server's own copy
    // There is no event to wait for when nothing should happen, so a fixed run of frames gives a
    // wrongly sent command time to show up.
    Pump();
    EXPECT_TRUE(ops.calls.empty());
}

// Adds no listener, so the values in GameplayLoadData and the log lines must come from the player
// object itself.
TEST_F(HokmPlayerTest, ClientRecordIsWrittenWithoutAnyViewAndLinesAreLogged) {
    engine::LogCapture log;
    HokmPlayer* p = server.last;
    p->Send(protocol::TargetMatchmakingStatus{2, {"A", "B", "", ""}, {1, 2, 0, 0}});
    p->Send(protocol::TargetMatchFound{"m-1", 3, 1, {"A", "B", "C", "D"}, {1, 2, 3, 4}});
    p->Send(protocol::TargetHakemSelected{2});
    p->Send(protocol::TargetHokmSelected{1});
    // The suit is set by the last of the four calls, so once it reads 1 the earlier calls have
    // been handled too and their values can be checked.
    ASSERT_TRUE(PumpUntil([] { return GameplayLoadData::hokmSuit == 1; }));
    EXPECT_EQ(GameplayLoadData::matchId, "m-1");
    EXPECT_EQ(GameplayLoadData::playerIndex, 3);
    EXPECT_EQ(GameplayLoadData::teamIndex, 1);
    EXPECT_EQ(GameplayLoadData::usernames, (std::array<std::string, 4>{"A", "B", "C", "D"}));
    EXPECT_EQ(GameplayLoadData::selectedCharacters, (std::array<int, 4>{1, 2, 3, 4}));
    EXPECT_EQ(GameplayLoadData::hakemPlayerIndex, 2);
    EXPECT_EQ(log.Count("Players in waiting room: 2/4"), 1);

    p->Send(protocol::TargetNewRoundStarted{3});
    ASSERT_TRUE(PumpUntil([] { return GameplayLoadData::hakemPlayerIndex == 3; }));
    // A new round clears the suit chosen before, here from 1 back to -1, until another is selected
    // or a snapshot supplies one.
    EXPECT_EQ(GameplayLoadData::hokmSuit, -1);
    // The first two values are the hakem index and the hokm suit, so the record must move from
    // hakem 3 and suit -1 to hakem 0 and suit 2.
    p->Send(protocol::TargetSyncCurrentGameState{0, 2, 5, {1, 2, 3}, {3, 3, 3, 3}, 4, 5, 1});
    ASSERT_TRUE(PumpUntil([] { return GameplayLoadData::hokmSuit == 2; }));
    EXPECT_EQ(GameplayLoadData::hakemPlayerIndex, 0);
    p->Send(protocol::TargetRoundFinished{1, 0, 1});
    // The log line is the sign of arrival here, as the test reads no record field for a finished
    // round.
    ASSERT_TRUE(PumpUntil([&] { return log.Contains("Round finished. Winner team: 1"); }));
}

TEST_F(HokmPlayerTest, ListenersHearEveryCallWithItsArguments) {
    struct Listener : protocol::HokmPlayerListener {
        std::vector<std::string> heard;
        using protocol::HokmPlayerListener::On;
        void On(const protocol::TargetTurnStarted& c) override {
            // std::to_string prints a float with six decimals, so 6.0f is heard as 6.000000. Only
            // the number of legal cards is noted, not their ids.
            heard.push_back("turn " + std::to_string(c.turnPlayerIndex) + " " + std::to_string(c.duration) + " " +
                            std::to_string(c.legalCards.size()));
        }
        void On(const protocol::TargetTurnTimer& c) override {
            heard.push_back("timer " + std::to_string(c.turnPlayerIndex) + " " + std::to_string(c.remaining) + " " +
                            std::to_string(c.max));
        }
        void On(const protocol::TargetCardDealt& c) override {
            heard.push_back("dealt " + std::to_string(c.ownerPlayerIndex) + " " + std::to_string(c.visibleCardId) +
                            " " + (c.isOwnerCard ? "1" : "0"));
        }
        void On(const protocol::TargetMatchFinished& c) override {
            heard.push_back("finished " + std::to_string(c.winnerTeamIndex) + " " + std::to_string(c.team0MatchScore) +
                            " " + std::to_string(c.team1MatchScore));
        }
    } listener;
    client.Player()->AddListener(&listener);
    HokmPlayer* p = server.last;
    p->Send(protocol::TargetCardDealt{1, -1, false});
    p->Send(protocol::TargetTurnStarted{2, 6.0f, {4, 5}});
    p->Send(protocol::TargetTurnTimer{2, 5.9f, 6.0f});
    p->Send(protocol::TargetMatchFinished{1, 1, 3});
    ASSERT_TRUE(PumpUntil([&] { return listener.heard.size() == 4; }));
    EXPECT_EQ(listener.heard, (std::vector<std::string>{"dealt 1 -1 0", "turn 2 6.000000 2", "timer 2 5.900000 6.000000",
                                                        "finished 1 1 3"}));
    // The listener is a local object while the client belongs to the fixture and outlives it, so
    // it is taken off before the test body ends.
    client.Player()->RemoveListener(&listener);
}

// Every call of the list, also those whose handler logs or writes
// GameplayLoadData first, reaches its own hook exactly once, in order.
TEST_F(HokmPlayerTest, EveryTargetedCallReachesItsOwnHookOnce) {
    struct Names : protocol::HokmPlayerListener {
        std::vector<std::string> heard;
#define HEAR(Call) \
    void On(const protocol::Call& c) override { heard.push_back(c.kName); }
        // Expands to one override per call in the list, so a call added to the list is covered
        // here without an edit. SEND below walks the same list, which makes the order of sent the
        // expected order.
        HOKM_TARGET_CALLS(HEAR)
#undef HEAR
    } listener;
    client.Player()->AddListener(&listener);
    HokmPlayer* p = server.last;
    std::vector<std::string> sent;
#define SEND(Call)               \
    p->Send(protocol::Call{}); \
    sent.push_back(protocol::Call::kName);
    HOKM_TARGET_CALLS(SEND)
#undef SEND
    ASSERT_TRUE(PumpUntil([&] { return listener.heard.size() >= sent.size(); }));
    // The wait above ends as soon as enough calls were heard. These extra frames let a duplicate
    // arrive, which would make the two lists differ.
    Pump();
    EXPECT_EQ(listener.heard, sent);
    client.Player()->RemoveListener(&listener);
}

TEST(HokmPlayerWithoutServerTest, CommandWithoutAMatchServerIsDroppedWithAnError) {
    // Built with a null pointer for the server side, so a command has nowhere to go.
    HokmPlayer lonely(nullptr);
    std::vector<uint8_t> args{5, 0, 0, 0};
    net::ByteReader r(args.data(), args.size());
    engine::LogCapture log;
    // The command is handed over directly with its argument bytes, with no connection involved.
    // The result is still true although the command is dropped; the one error line is the only
    // trace of it.
    EXPECT_TRUE(lonely.HandleCommand(protocol::CmdPlayCard::kId, r));
    EXPECT_EQ(log.Count("CmdPlayCard arrived where no match server runs"), 1);
}

}  // namespace
