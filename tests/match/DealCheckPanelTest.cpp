// The end panel's line about the deals: the scene hears the commitments, its
// own dealt cards and the cards played, and at the end the seeds; a genuine
// match shows "deal_verified", a forged seed or a changed card the warning.
#include <functional>

#include "TableFixture.h"
#include "client/match/GameplayCallRouter.h"
#include "rules/DealGenerator.h"
#include "rules/DealLedger.h"

namespace matchtest {
namespace {

using DealCheckPanel = TableFixture;

// What the server would tell the scene. Commitments and seeds are hex, indexed by round; a case
// changes one value here before anything is sent.
struct Story {
    std::vector<std::string> commitments, seeds;
    std::vector<int> deck;  // round 1
    int playedBySeat1 = -1;
};

// A real ledger makes the commitments, seeds and deck, so they agree with each other until a case
// changes one of them.
Story MakeStory() {
    rules::DealLedger ledger;
    ledger.matchId = "room-1";  // the match id TableFixture's match-found call carries
    Story s;
    for (int r = 0; r < 2; ++r) {
        const rules::CommittedDeal& d = ledger.Open();
        s.commitments.push_back(engine::HexOf(d.commitment));
        s.seeds.push_back(engine::HexOf(d.seed));
    }
    s.deck = rules::DealGenerator::Deck(ledger.Rounds()[1].seed);
    // deck[5] is the sixth card, the first of seat 1's five, so a genuine seat 1 can play it.
    s.playedBySeat1 = s.deck[5];  // hakem 0: cards 6-10 go to seat 1
    return s;
}

TEST_F(DealCheckPanel, AGenuineMatchSaysSoAndAForgedSeedOrChangedCardWarns) {
    struct Case {
        const char* name;
        std::function<void(Story&)> change;
        bool verified;
    };
    // Each change breaks one link to the commitments. The forged seed gets another first digit
    // whatever it was; deck[40] is not among the first five cards the own seat is dealt; deck[0]
    // belongs to the own seat, so seat 1 cannot have played it.
    const Case cases[] = {
        {"genuine", [](Story&) {}, true},
        {"forged seed", [](Story& s) { s.seeds[1][0] = s.seeds[1][0] == 'f' ? 'e' : 'f'; }, false},
        {"changed own card", [](Story& s) { s.deck[2] = s.deck[40]; }, false},
        {"changed played card", [](Story& s) { s.playedBySeat1 = s.deck[0]; }, false},
    };
    for (const Case& c : cases) {
        StartMatch(0);
        Story story = MakeStory();
        c.change(story);
        Send(protocol::TargetGameStarted{});
        Send(protocol::TargetDealCommitment{0, story.commitments[0]});
        Send(protocol::TargetNewRoundStarted{0});
        Send(protocol::TargetDealCommitment{1, story.commitments[1]});
        DealOwn({story.deck[0], story.deck[1], story.deck[2], story.deck[3], story.deck[4]});
        // Seat 1's cards arrive as -1, without their faces. What seat 1 was dealt can therefore be
        // checked only through the card it plays.
        for (int k = 0; k < 5; ++k) Send(protocol::TargetCardDealt{1, -1, false});
        Send(protocol::TargetHokmSelected{0});
        Send(protocol::TargetCardPlayed{1, story.playedBySeat1});
        // Rounds and seeds are matched by position: seeds[1] opens round 1's commitment.
        Send(protocol::TargetDealSeedsRevealed{{0, 1}, story.seeds});
        Send(protocol::TargetMatchFinished{0, 3, 0});

        engine::SceneObject* card = Manager().winObject->Find("Card");
        ASSERT_TRUE(card) << c.name;
        engine::SceneObject* verified = card->Find("deal_verified");
        engine::SceneObject* warning = card->Find("deal_warning");
        // Both lines exist in the panel from the start and are only switched on or off, so a
        // missing one is an error in the panel and not a verdict.
        ASSERT_TRUE(verified && warning) << c.name;
        EXPECT_EQ(verified->ActiveSelf(), c.verified) << c.name;
        EXPECT_EQ(warning->ActiveSelf(), !c.verified) << c.name;
        EXPECT_EQ(Manager().router->deals.problems.empty(), c.verified) << c.name;
        // The first problem is read only if there is one; rfind from position 0 returns 0 exactly
        // when the text starts with "round ".
        if (!c.verified && !Manager().router->deals.problems.empty()) {
            EXPECT_EQ(Manager().router->deals.problems[0].rfind("round ", 0), 0u) << Manager().router->deals.problems[0];
        }
    }
}

TEST_F(DealCheckPanel, NoLineBeforeTheEndAndAWarningWhenNoSeedCame) {
    StartMatch(1);
    Story story = MakeStory();
    // A commitment arrives but its seed never does. Until the match finishes that is normal, so
    // neither line may show yet.
    Send(protocol::TargetDealCommitment{0, story.commitments[0]});
    engine::SceneObject* card = Manager().loseObject->Find("Card");
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->Find("deal_verified")->ActiveSelf());
    EXPECT_FALSE(card->Find("deal_warning")->ActiveSelf());
    Send(protocol::TargetMatchFinished{0, 3, 1});
    EXPECT_TRUE(Manager().loseObject->ActiveSelf());
    EXPECT_FALSE(card->Find("deal_verified")->ActiveSelf());
    // At the end a deal that was never opened counts as not verified: silence from the server
    // brings the warning.
    EXPECT_TRUE(card->Find("deal_warning")->ActiveSelf());
}

}  // namespace
}  // namespace matchtest
