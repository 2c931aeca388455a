// The exact bytes of every command and targeted call on the wire, and every
// targeted call heard by a listener with its arguments. The bytes were
// recorded from the protocol as first shipped: both ends of a released game
// must keep agreeing on them.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "PlayerLinkTest.h"

namespace {

using protocol::HokmPlayer;

// Every hook as one line of text, in arrival order.
struct EveryHook : protocol::HokmPlayerListener {
    std::vector<std::string> heard;
    // Writes a list as [1,2,3]. The comma is added only when the text already holds something, so
    // the first number gets none and an empty list gives [].
    static std::string Ints(const std::vector<int>& v) {
        std::string s;
        for (int x : v) s += (s.empty() ? "" : ",") + std::to_string(x);
        return "[" + s + "]";
    }
    // An empty name leaves nothing between its slashes, so the names A, Bé, empty and D read
    // A/Bé//D and a lost or shifted name is visible.
    static std::string Names(const std::array<std::string, 4>& v) { return v[0] + "/" + v[1] + "/" + v[2] + "/" + v[3]; }
    static std::string Four(const std::array<int, 4>& v) { return Ints({v.begin(), v.end()}); }
    // Two decimals are enough because the durations used below, 6.5, 2.25 and 6.0, are represented
    // exactly as floats and print without rounding.
    static std::string F(float f) {
        char b[32];
        std::snprintf(b, sizeof b, "%.2f", f);
        return b;
    }
    void Add(std::string s) { heard.push_back(std::move(s)); }
    using protocol::HokmPlayerListener::On;
    // The overrides write out the call's fields in a fixed order, so a swapped or lost argument
    // changes the line of text even when the call itself arrives.
    void On(const protocol::TargetMatchFound& c) override {
        Add("MatchFound " + c.assignedMatchId + " " + std::to_string(c.assignedPlayerIndex) + " " +
            std::to_string(c.assignedTeamIndex) + " " + Names(c.usernames) + " " + Four(c.selectedCharacters));
    }
    void On(const protocol::TargetMatchmakingStatus& c) override {
        Add("MatchmakingStatus " + std::to_string(c.playersInRoom) + " " + Names(c.usernames) + " " +
            Four(c.selectedCharacters));
    }
    void On(const protocol::TargetGameplayLoadCountdown& c) override { Add("Countdown " + std::to_string(c.value)); }
    void On(const protocol::TargetGameStarted&) override { Add("GameStarted"); }
    void On(const protocol::TargetHakemSelectionCard& c) override {
        Add("HakemCard " + Ints({c.targetPlayerIndex, c.cardId, c.suit, c.rank}));
    }
    void On(const protocol::TargetHakemSelected& c) override { Add("HakemSelected " + std::to_string(c.hakemIndex)); }
    void On(const protocol::TargetHideHakemSelectionUI&) override { Add("HideHakem"); }
    void On(const protocol::TargetHokmSelectionStarted& c) override {
        Add("HokmSelectionStarted " + Ints({c.hakemIndex, c.timeLimit}));
    }
    void On(const protocol::TargetHokmSelected& c) override { Add("HokmSelected " + std::to_string(c.suit)); }
    // The flag is written as 1 or 0 to fit into the same list: owner 0, card 17 and true give
    // [0,17,1].
    void On(const protocol::TargetCardDealt& c) override {
        Add("CardDealt " + Ints({c.ownerPlayerIndex, c.visibleCardId, c.isOwnerCard ? 1 : 0}));
    }
    // Lists the legal cards themselves, so a wrong id or a changed order shows up and not just a
    // wrong count.
    void On(const protocol::TargetTurnStarted& c) override {
        Add("TurnStarted " + std::to_string(c.turnPlayerIndex) + " " + F(c.duration) + " " + Ints(c.legalCards));
    }
    void On(const protocol::TargetTurnTimer& c) override {
        Add("TurnTimer " + std::to_string(c.turnPlayerIndex) + " " + F(c.remaining) + " " + F(c.max));
    }
    void On(const protocol::TargetCardPlayed& c) override { Add("CardPlayed " + Ints({c.playedByPlayerIndex, c.cardId})); }
    void On(const protocol::TargetTrickFinished& c) override {
        Add("TrickFinished " + Ints({c.winnerPlayerIndex, c.winnerTeamIndex, c.team0Score, c.team1Score}));
    }
    void On(const protocol::TargetRoundScoresUpdated& c) override { Add("RoundScores " + Ints({c.team0Score, c.team1Score})); }
    void On(const protocol::TargetRoundFinished& c) override {
        Add("RoundFinished " + Ints({c.winnerTeamIndex, c.team0Rounds, c.team1Rounds}));
    }
    // The snapshot mixes single numbers with two lists. The groups keep their own brackets, so a
    // number that slips from one list into its neighbour changes the text.
    void On(const protocol::TargetSyncCurrentGameState& c) override {
        Add("Sync " + Ints({c.hakemIndex, c.currentHokmSuit, c.phase}) + " " + Ints(c.ownHandCards) + " " +
            Four(c.handCounts) + " " + Ints({c.team0TrickScore, c.team1TrickScore, c.currentTurnPlayerIndex}));
    }
    void On(const protocol::TargetNewRoundStarted& c) override { Add("NewRound " + std::to_string(c.hakemIndex)); }
    void On(const protocol::TargetMatchFinished& c) override {
        Add("MatchFinished " + Ints({c.winnerTeamIndex, c.team0MatchScore, c.team1MatchScore}));
    }
    void On(const protocol::TargetMatchScoreUpdated& c) override {
        Add("MatchScore " + Ints({c.team0MatchScore, c.team1MatchScore}));
    }
    void On(const protocol::TargetDealCommitment& c) override {
        Add("DealCommitment " + std::to_string(c.round) + " " + c.commitment);
    }
    // Rounds and seeds are written separately, without pairing them, so a call with unequal
    // numbers of each would still show both as they came.
    void On(const protocol::TargetDealSeedsRevealed& c) override {
        std::string text = "DealSeeds " + Ints(c.rounds);
        for (const std::string& seed : c.seeds) text += " " + seed;
        Add(text);
    }
};

// Two lowercase digits per byte, high half first, with no separators; the byte 10 becomes 0a. The
// expected strings below are written the same way, so a plain text comparison covers both length
// and content.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

class WireBytesTest : public protocoltest::PlayerLinkTest {
protected:
    // The base fixture stops pumping as soon as both player objects exist. The extra frames let
    // the rest of the connection's opening traffic arrive, so that it does not land in the first
    // step's capture.
    void SetUp() override {
        PlayerLinkTest::SetUp();
        Pump();
    }
};

// One call of each kind with distinct values, sent in one frame each so that
// every frame's bytes are this call's alone.
TEST_F(WireBytesTest, EveryTargetedCallKeepsItsBytesAndReachesItsHook) {
    // Stays registered across the steps, so heard keeps growing and each step compares only its
    // newest entry.
    EveryHook hook;
    client.Player()->AddListener(&hook);
    HokmPlayer* p = server.last;
    // send performs one call, heard is the line EveryHook must produce for it, and hex is the
    // complete captured input for that step. The lambdas hold references to the test's locals, so
    // they may only run inside this test.
    struct Step {
        std::function<void()> send;
        const char* heard;
        const char* hex;
    };
    // The argument values within a call mostly differ from one another, so an exchange of two
    // fields alters the bytes or the heard text. Empty names, a name with a non-ASCII letter and
    // lists of different lengths are among them. An expected string here changes only if the wire
    // format does.
    const std::vector<Step> steps = {
        {[&] { p->Send(protocol::TargetMatchFound{"m-7", 2, 0, {"A", "Bé", "", "D"}, {1, 2, 3, 4}}); },
         "MatchFound m-7 2 0 A/Bé//D [1,2,3,4]",
         "350000000501000000640003006d2d3702000000000000000400010041030042c3a90000010044040001000000020000000300000004000000"},
        {[&] { p->Send(protocol::TargetMatchmakingStatus{3, {"x", "y", "z", ""}, {5, 6, 7, 0}}); },
         "MatchmakingStatus 3 x/y/z/ [5,6,7,0]", "2a0000000501000000650003000000040001007801007901007a0000040005000000060000000700000000000000"},
        {[&] { p->Send(protocol::TargetGameplayLoadCountdown{4}); }, "Countdown 4", "0b0000000501000000660004000000"},
        {[&] { p->Send(protocol::TargetGameStarted{}); }, "GameStarted", "0700000005010000006700"},
        {[&] { p->Send(protocol::TargetHakemSelectionCard{1, 51, 3, 14}); }, "HakemCard [1,51,3,14]", "17000000050100000068000100000033000000030000000e000000"},
        {[&] { p->Send(protocol::TargetHakemSelected{3}); }, "HakemSelected 3", "0b0000000501000000690003000000"},
        {[&] { p->Send(protocol::TargetHideHakemSelectionUI{}); }, "HideHakem", "0700000005010000006a00"},
        {[&] { p->Send(protocol::TargetHokmSelectionStarted{2, 6}); }, "HokmSelectionStarted [2,6]", "0f00000005010000006b000200000006000000"},
        {[&] { p->Send(protocol::TargetHokmSelected{1}); }, "HokmSelected 1", "0b00000005010000006c0001000000"},
        {[&] { p->Send(protocol::TargetCardDealt{0, 17, true}); }, "CardDealt [0,17,1]", "1000000005010000006d00000000001100000001"},
        {[&] { p->Send(protocol::TargetTurnStarted{1, 6.5f, {3, 9, 40}}); }, "TurnStarted 1 6.50 [3,9,40]", "1d00000005010000006e00010000000000d0400300030000000900000028000000"},
        {[&] { p->Send(protocol::TargetTurnTimer{1, 2.25f, 6.0f}); }, "TurnTimer 1 2.25 6.00", "1300000005010000006f0001000000000010400000c040"},
        {[&] { p->Send(protocol::TargetCardPlayed{2, 33}); }, "CardPlayed [2,33]", "0f000000050100000070000200000021000000"},
        {[&] { p->Send(protocol::TargetTrickFinished{3, 1, 4, 5}); }, "TrickFinished [3,1,4,5]", "170000000501000000710003000000010000000400000005000000"},
        {[&] { p->Send(protocol::TargetRoundScoresUpdated{6, 2}); }, "RoundScores [6,2]", "0f000000050100000072000600000002000000"},
        {[&] { p->Send(protocol::TargetRoundFinished{0, 2, 1}); }, "RoundFinished [0,2,1]", "1300000005010000007300000000000200000001000000"},
        {[&] { p->Send(protocol::TargetSyncCurrentGameState{1, 2, 5, {7, 8}, {2, 3, 3, 3}, 1, 2, 3}); },
         "Sync [1,2,5] [7,8] [2,3,3,3] [1,2,3]", "3b0000000501000000740001000000020000000500000002000700000008000000040002000000030000000300000003000000010000000200000003000000"},
        {[&] { p->Send(protocol::TargetNewRoundStarted{2}); }, "NewRound 2", "0b0000000501000000750002000000"},
        {[&] { p->Send(protocol::TargetMatchFinished{1, 1, 3}); }, "MatchFinished [1,1,3]", "1300000005010000007600010000000100000003000000"},
        {[&] { p->Send(protocol::TargetMatchScoreUpdated{2, 1}); }, "MatchScore [2,1]", "0f000000050100000077000200000001000000"},
        {[&] { p->Send(protocol::TargetDealCommitment{2, "ab"}); }, "DealCommitment 2 ab", "0f000000050100000096000200000002006162"},
        {[&] { p->Send(protocol::TargetDealSeedsRevealed{{0, 1}, {"c", "d"}}); }, "DealSeeds [0,1] c d",
         "1900000005010000009700020000000000010000000200010063010064"},
    };
    for (const Step& step : steps) {
        // Emptied before the call goes out, so that the capture holds nothing from the step
        // before.
        traffic.clear();
        size_t before = hook.heard.size();
        step.send();
        // Waits for exactly one more line than before. A failure stops the test here, since the
        // comparisons below would otherwise look at an older call.
        ASSERT_TRUE(PumpUntil([&] { return hook.heard.size() == before + 1; })) << step.heard;
        EXPECT_EQ(hook.heard.back(), step.heard);
        // Compares all input captured during the step, so any additional bytes from the server
        // fail it just as changed ones do.
        EXPECT_EQ(Hex(traffic), step.hex) << step.heard;
    }
    // The hook is a local object, so the client must let go of it before the test body ends.
    client.Player()->RemoveListener(&hook);
}

// The same check in the other direction: the client sends and the bytes are captured as the server
// receives them.
TEST_F(WireBytesTest, EveryCommandKeepsItsBytes) {
    // The fixture attached the capture to the client's connection. It is detached first, because
    // otherwise both directions would write into the one traffic buffer.
    client.ServerConnection()->captureInput = nullptr;
    server.last->OwnerConnection()->captureInput = &traffic;
    HokmPlayer* me = client.Player();
    struct Step {
        // Returns the request's own result, so a command that the client refuses to send fails at
        // once instead of after the full wait.
        std::function<bool()> send;
        const char* hex;
    };
    // Join, the hokm choice and the card carry arguments, while cancel and loaded carry none, so
    // both forms of command are covered.
    const std::vector<Step> steps = {
        {[&] { return me->RequestJoinMatchmaking("Neda", 4, 77, "tok"); }, "1a0000000401000000010004004e656461040000004d0000000300746f6b"},
        {[&] { return me->RequestCancelMatchmaking(); }, "0700000004010000000200"},
        {[&] { return me->RequestGameplayLoaded(); }, "0700000004010000000300"},
        {[&] { return me->RequestSelectHokm(3); }, "0b0000000401000000040003000000"},
        {[&] { return me->RequestPlayCard(51); }, "0b0000000401000000050033000000"},
    };
    for (const Step& step : steps) {
        traffic.clear();
        // Commands have no client hook to listen to; the server's record in ops.calls marks their
        // arrival. Its growth by one shows that the command was also decoded and passed on, not
        // merely received as bytes.
        size_t before = ops.calls.size();
        ASSERT_TRUE(step.send());
        ASSERT_TRUE(PumpUntil([&] { return ops.calls.size() == before + 1; }));
        EXPECT_EQ(Hex(traffic), step.hex);
    }
}

}  // namespace
