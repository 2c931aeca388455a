// The match scene against the game server with three test bots, in one
// process on the manual clock over loopback: the client plays by tapping its
// cards and the trump panel through touch input and the event system, and at
// every trick the scene's hands, table markers and scores must agree with
// what the server told it; it never shows a face it was not sent.
#include <algorithm>
#include <set>

#include "MatchSceneFixture.h"
#include "client/match/GameplayCallRouter.h"
#include "client/match/PlayMatchStep.h"
#include "menus/ClientNetwork.h"
#include "protocol/HeadlessClient.h"
#include "protocol/HokmPlayer.h"
#include "server/HokmNetworkManager.h"

namespace matchtest {
namespace {

// What the server told the client, kept independently of the scene.
class ServerStory : public protocol::HokmPlayerListener {
public:
    int mySeat = -1, myTeam = -1;
    std::set<int> facesSent;  // every card id the client was told of
    std::vector<int> myHand;
    std::array<int, 4> handCounts{};
    int team0Tricks = 0, team1Tricks = 0, team0Rounds = 0, team1Rounds = 0;
    int tricks = 0, syncs = 0, winner = -1, myPlays = 0;
    bool matchFound = false;
    std::function<void()> onMatchFound;

    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetMatchFound& c) override {
        mySeat = c.assignedPlayerIndex;
        myTeam = c.assignedTeamIndex;
        matchFound = true;
        if (onMatchFound) onMatchFound();
    }
    void On(const protocol::TargetHakemSelectionCard& c) override { facesSent.insert(c.cardId); }
    void On(const protocol::TargetNewRoundStarted&) override {
        myHand.clear();
        handCounts = {};
        team0Tricks = team1Tricks = 0;
    }
    void On(const protocol::TargetCardDealt& c) override {
        ++handCounts[c.ownerPlayerIndex];
        if (!c.isOwnerCard) return;
        myHand.push_back(c.visibleCardId);
        facesSent.insert(c.visibleCardId);
    }
    void On(const protocol::TargetCardPlayed& c) override {
        facesSent.insert(c.cardId);
        --handCounts[c.playedByPlayerIndex];
        if (c.playedByPlayerIndex != mySeat) return;
        ++myPlays;
        myHand.erase(std::remove(myHand.begin(), myHand.end(), c.cardId), myHand.end());
    }
    void On(const protocol::TargetTrickFinished& c) override {
        team0Tricks = c.team0Score;
        team1Tricks = c.team1Score;
        ++tricks;
    }
    void On(const protocol::TargetMatchScoreUpdated& c) override {
        team0Rounds = c.team0MatchScore;
        team1Rounds = c.team1MatchScore;
    }
    void On(const protocol::TargetSyncCurrentGameState& c) override {
        ++syncs;
        myHand = c.ownHandCards;
        for (int id : c.ownHandCards) facesSent.insert(id);
        handCounts = c.handCounts;
        team0Tricks = c.team0TrickScore;
        team1Tricks = c.team1TrickScore;
    }
    void On(const protocol::TargetMatchFinished& c) override {
        winner = c.winnerTeamIndex;
        team0Rounds = c.team0MatchScore;
        team1Rounds = c.team1MatchScore;
    }
};

class MatchPlay : public MatchSceneFixture {
protected:
    void SetUp() override {
        MatchSceneFixture::SetUp();
        server = std::make_unique<server::HokmNetworkManager>(loop, transport);
        server->enableTestBots = true;
        server->testBots.assign(3, server::TestBotPlayerConfig{true});
        std::string error;
        ASSERT_TRUE(server->StartServer("127.0.0.1", 0, error)) << error;
        client = std::make_unique<protocol::HeadlessClient>(transport, nullptr);
        // The app's alert for a lost server (the app wires it through its ClientNetwork).
        client->onDisconnected = [] { menus::ClientNetwork::ShowLostServerAlert(); };
        ASSERT_TRUE(client->StartClient("127.0.0.1", server->ListenPort(), error)) << error;
        for (int i = 0; i < 3000 && !Player(); ++i) {
            loop.RunFrame();
            transport.WaitForTraffic(0.001);
        }
        ASSERT_TRUE(Player());
        Player()->AddListener(&story);
        client::match::GameplayLinks::localPlayer = [this] { return Player(); };
    }
    void TearDown() override {
        client::match::GameplayLinks::Reset();
        MatchSceneFixture::TearDown();
    }
    protocol::HokmPlayer* Player() { return client ? static_cast<protocol::HokmPlayer*>(client->LocalPlayer()) : nullptr; }

    // One step of play as a person would: tap the trump panel when it is
    // offered, else a card that can be played.
    void PlayAsAPerson() {
        engine::SceneObject* target = client::match::NextMatchTapTarget();
        if (!target) return;
        bool card = !View().hakemChooseHokmRoot->ActiveSelf();
        ASSERT_TRUE(Tap(target)) << "no finger reaches " << target->Name();
        ++(card ? cardTaps : trumpTaps);
    }

    // The scene against the story: hands, markers and match score.
    void ExpectSceneAgrees(const std::string& when) {
        SCOPED_TRACE(when);
        std::vector<int> drawn = OwnHandDrawn(), told = story.myHand;
        std::sort(drawn.begin(), drawn.end());
        std::sort(told.begin(), told.end());
        EXPECT_EQ(drawn, told);
        for (int s = 0; s < 4; ++s) {
            if (s == story.mySeat) continue;
            EXPECT_EQ(HandSize(client::match::HokmGameplayUI::ConvertServerPlayerIndexToLocalSeat(s)), story.handCounts[s])
                << "server seat " << s;
        }
        bool team1 = story.myTeam == 1;
        EXPECT_EQ(ActiveChildren(View().myTeamTrickScoreRoot), team1 ? story.team1Tricks : story.team0Tricks);
        EXPECT_EQ(ActiveChildren(View().enemyTeamTrickScoreRoot), team1 ? story.team0Tricks : story.team1Tricks);
        EXPECT_EQ(Manager().myTeamMatchScoreText->text, std::to_string(team1 ? story.team1Rounds : story.team0Rounds));
        EXPECT_EQ(Manager().enemyTeamMatchScoreText->text,
                  std::to_string(team1 ? story.team0Rounds : story.team1Rounds));
    }
    void ExpectOnlySentFaces() {
        for (int id : FacesShown())
            if (!story.facesSent.count(id)) {
                ADD_FAILURE() << "card " << id << " is drawn face up but was never sent";
                return;
            }
    }

    // Plays until the match ends (or `limit` seconds of game time), checking
    // the scene the frame after every trick and the faces every frame.
    void PlayToTheEnd(double limit) {
        int checkedTricks = story.tricks;
        for (double t = 0; t < limit && story.winner < 0; t += kStep) {
            Frames(1, kStep);
            PlayAsAPerson();
            ExpectOnlySentFaces();
            if (story.tricks != checkedTricks && client::match::HokmGameplayUI::Instance) {
                checkedTricks = story.tricks;
                ExpectSceneAgrees("after trick " + std::to_string(checkedTricks));
            }
            if (HasFatalFailure()) return;
        }
        Frames(5, kStep);
    }

    static constexpr double kStep = 1.0 / 30;
    std::unique_ptr<server::HokmNetworkManager> server;
    std::unique_ptr<protocol::HeadlessClient> client;
    ServerStory story;
    int cardTaps = 0, trumpTaps = 0;
};

TEST_F(MatchPlay, ClientPlaysAWholeMatchByTappingAndAgreesWithTheServerAtEveryTrick) {
    story.onMatchFound = [this] { scenes.LoadScene(scenes::GameplayScene::kName); };
    Player()->RequestJoinMatchmaking("Tester", 2, 7, "");
    PlayToTheEnd(900);
    ASSERT_GE(story.winner, 0) << "the match did not end";
    // Ended by the rules: one team won three rounds.
    EXPECT_EQ(std::max(story.team0Rounds, story.team1Rounds), 3);
    EXPECT_EQ(story.winner, story.team0Rounds == 3 ? 0 : 1);
    bool won = story.winner == story.myTeam;
    EXPECT_EQ(Manager().winObject->ActiveSelf(), won);
    EXPECT_EQ(Manager().loseObject->ActiveSelf(), !won);
    // Every card of this seat came from a tap: the server never played for it.
    EXPECT_EQ(story.myPlays, cardTaps);
    EXPECT_GT(cardTaps, 20);
    EXPECT_EQ(story.syncs, 0);
    EXPECT_EQ(Manager().router->ignoredCalls, 0);
    // The real server's deals check out: the panel says so.
    engine::SceneObject* panel = won ? Manager().winObject : Manager().loseObject;
    EXPECT_TRUE(panel->Find("Card/deal_verified")->ActiveSelf());
    EXPECT_FALSE(panel->Find("Card/deal_warning")->ActiveSelf());
}

TEST_F(MatchPlay, LateLoaderGetsTheStateAndPlaysOn) {
    Player()->RequestJoinMatchmaking("Late", 1, 8, "");
    for (int i = 0; i < 3000 && !story.matchFound; ++i) Frames(1, kStep);
    ASSERT_TRUE(story.matchFound);
    // The server plays this seat while the scene is not there; load well into the first round.
    for (int i = 0; i < 3000 && story.tricks < 2; ++i) Frames(1, kStep);
    ASSERT_EQ(story.tricks, 2);
    ASSERT_TRUE(scenes.LoadScene(scenes::GameplayScene::kName));
    for (int i = 0; i < 300 && story.syncs == 0; ++i) Frames(1, kStep);
    ASSERT_EQ(story.syncs, 1);
    Frames(1, kStep);
    ExpectSceneAgrees("after the sync");
    EXPECT_EQ(View().hokmSuitImage->sprite.texture, View().hokmSuitSprites[protocol::GameplayLoadData::hokmSuit].texture);
    int before = story.myPlays;
    PlayToTheEnd(900);
    ASSERT_GE(story.winner, 0) << "the match did not end";
    EXPECT_EQ(story.myPlays - before, cardTaps);
    EXPECT_GT(cardTaps, 10);
    EXPECT_TRUE(Manager().winObject->ActiveSelf() || Manager().loseObject->ActiveSelf());
    // Loaded late: what it saw from then on still checks out.
    EXPECT_EQ(Manager().router->deals.outcome, protocol::DealVerifier::Outcome::Verified)
        << Manager().router->deals.problems.front();
}

TEST_F(MatchPlay, ServerDroppingMidMatchShowsTheConnectionAlertAndNothingBreaks) {
    story.onMatchFound = [this] { scenes.LoadScene(scenes::GameplayScene::kName); };
    Player()->RequestJoinMatchmaking("Tester", 2, 7, "");
    for (int i = 0; i < 30000 && story.tricks < 3; ++i) {
        Frames(1, kStep);
        PlayAsAPerson();
    }
    ASSERT_EQ(story.tricks, 3);
    server->StopServer();
    Frames(60, kStep);
    ASSERT_EQ(bridge.alerts.size(), 1u);
    EXPECT_EQ(bridge.alerts[0].title, "خطای اتصال");
    EXPECT_EQ(bridge.alerts[0].button, "شروع دوباره");
    EXPECT_EQ(Player(), nullptr);
    // The scene runs on without its player object; a tap on a card sends nothing and breaks nothing.
    EXPECT_EQ(Manager().router->Attached(), nullptr);
    for (const auto& card : View().myHandCards) View().OnMyHandCardClicked(card.cardId);
    Frames(120, kStep);
    EXPECT_EQ(bridge.alerts.size(), 1u);
}

}  // namespace
}  // namespace matchtest
