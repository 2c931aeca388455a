// The local table view in the local-play scene, headless on the manual clock:
// what it shows, which cards can be tapped, taps reaching the recorder as
// samples, the pause between hands and the checks of its scene references.
// Taps are synthetic fingers at the cards' places on a 1080x1920 screen.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "TrainingTestSupport.h"
#include "art/ArtLibrary.h"
#include "engine/ChildProcess.h"
#include "engine/Clock.h"
#include "engine/Log.h"
#include "engine/MainLoop.h"
#include "engine/SceneManager.h"
#include "engine/sdl/WindowDebugGui.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/TouchInput.h"
#include "scenes/TrainingScene.h"
#include "training/GameUIManager.h"
#include "training/UICardView.h"

using namespace training;
using trainingtest::Cards;

namespace {

// One local-play scene on its own manual clock. Every seat is manual and
// nothing is saved unless a test says otherwise.
class LocalTable {
public:
    LocalTable() {
        engine::ui::Screen::SetSize(1080, 1920);
        input().Reset();
        loop.AddHandler(engine::FramePhase::Poll, [] { engine::ui::TouchInput::Global().BeginFrame(); });
        rec.ManualControl = {true, true, true, true};
        rec.AutoSaveOnTrickEnd = rec.AutoSaveOnHandEnd = rec.AutoSaveOnRoundEnd = false;
    }
    ~LocalTable() { input().Reset(); }
    static engine::ui::TouchInput& input() { return engine::ui::TouchInput::Global(); }

    // Builds and loads the scene; `adjust` changes the view's scene data first.
    void Load(std::function<void(GameUIManager&)> adjust = {}, float nextHandDelaySeconds = 0) {
        scenes::TrainingSceneSetup setup;
        setup.core = &core;
        setup.trainer = &rec;
        setup.art = &art;
        setup.nextHandDelaySeconds = nextHandDelaySeconds;
        scenes.Register("Table", [setup, adjust](engine::Scene& s) {
            scenes::TrainingScene::Build(s, setup);
            if (adjust) adjust(*scenes::TrainingScene::View(s));
        });
        scenes.LoadScene("Table");
        Frame();  // the switch happens at the end of this frame
        view = scenes::TrainingScene::View(scenes.ActiveScene());
    }
    void Frame(double seconds = 1.0 / 60) {
        clock.Advance(seconds);
        loop.RunFrame();
    }
    // Deals fixed hands (seat s gets hands[s]) with trump chosen and draws them.
    // The hakem (seat on turn) is whoever the engine drew.
    void Deal(Suit trump, const std::vector<std::string>& hands) {
        std::vector<std::vector<Card>> cards;
        for (const std::string& h : hands) cards.push_back(Cards(h));
        trainingtest::StartHandWith(core, trump, cards);
        Frame();
    }
    // The cards shown under a hand (or trick) anchor, in sibling order, skipping
    // those already marked for removal.
    std::vector<engine::SceneObject*> Shown(const char* group, int seat) {
        engine::SceneObject* anchor =
            scenes.ActiveScene().Find(std::string("Canvas/") + group + "/Seat" + std::to_string(seat));
        std::vector<engine::SceneObject*> out;
        if (!anchor) return out;
        for (size_t i = 0; i < anchor->ChildCount(); ++i)
            if (!anchor->Child(i)->MarkedForDestroy()) out.push_back(anchor->Child(i));
        return out;
    }
    std::vector<Card> ShownCards(const char* group, int seat) {
        std::vector<Card> out;
        for (engine::SceneObject* o : Shown(group, seat)) out.push_back(o->GetComponent<UICardView>()->card);
        return out;
    }
    engine::ui::Button* ButtonOf(engine::SceneObject* card) { return card->GetComponent<engine::ui::Button>(); }
    engine::SceneObject* ShownCard(int seat, const Card& card) {
        for (engine::SceneObject* o : Shown("Hands", seat))
            if (o->GetComponent<UICardView>()->card == card) return o;
        return nullptr;
    }
    // Deals hands given from the seat on turn (the hakem the engine drew):
    // fromLeader[k] goes to seat leader + k.
    int DealFromLeader(Suit trump, const std::vector<std::string>& fromLeader) {
        trainingtest::StartHandWith(core, trump, {{}, {}, {}, {}});
        int leader = core.CurrentTurnPlayerIndex();
        for (int k = 0; k < 4; ++k) core.Players[(leader + k) % 4].Hand = Cards(fromLeader[k]);
        Frame();
        return leader;
    }
    // A finger down and up on the part of a hand card that the next card
    // leaves uncovered, then frames for the tap to be delivered and drawn.
    void Tap(engine::SceneObject* card) {
        auto* rt = engine::ui::RectTransform::Of(card);
        engine::ui::Vector2 at = rt->LocalToScreen().Apply({-rt->Size().x / 2 + 15, 0});
        input().FeedMouseDown(at);
        input().FeedMouseUp(at);
        Frame();
        Frame();
    }

    trainingtest::TempDir dir;
    engine::Random random{9001};
    HokmGameCore core{random};
    HokmTrainingController rec{random, dir.Path()};
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    art::ArtLibrary art;
    GameUIManager* view = nullptr;
};

const std::vector<std::string> kFourHands = {
    "AS KS 2H 3H 4H 5H 6H 7H 8H 9H TH JH QH",
    "QS JS TS 9S 8S 7S 6S 5S 4S 3S 2S KH AH",
    "AC KC QC JC TC 9C 8C 7C 6C 5C 4C 3C 2C",
    "AD KD QD JD TD 9D 8D 7D 6D 5D 4D 3D 2D",
};

}  // namespace

TEST(LocalTableView, StartsTheFirstHandAndShowsFourHandsFaceUp) {
    LocalTable t;
    HokmGameCore& core = t.core;
    t.rec.ManualControl = {false, false, false, false};
    t.Load();
    ASSERT_NE(t.view, nullptr);
    EXPECT_EQ(core.Players.size(), 4u) << "the view starts the first hand when it is created";
    EXPECT_NE(t.rec.hakemTeam, -1) << "the recorder, created first, saw that hand start";
    t.Frame();  // the recorder chooses trump, the view draws
    ASSERT_TRUE(core.TrumpChosen());
    for (int seat = 0; seat < 4; ++seat) {
        std::vector<Card> shown = t.ShownCards("Hands", seat);
        std::vector<Card> held = core.Players[seat].Hand;
        EXPECT_EQ(shown.size(), held.size()) << "seat " << seat;
        EXPECT_TRUE(std::is_permutation(shown.begin(), shown.end(), held.begin(), held.end())) << "seat " << seat;
    }
}

TEST(LocalTableView, SortsEachHandBySuitThenRankHighFirst) {
    struct Case {
        const char* hand;
        const char* shown;
    } cases[] = {
        {"AH 2S KS TD", "KS 2S AH TD"},
        {"2D 3C 4H 5S 6D 7C 8H 9S TD JC QH KS AD", "KS 9S 5S JC 7C 3C QH 8H 4H AD TD 6D 2D"},
        {"2H 9H AH", "AH 9H 2H"},
    };
    LocalTable t;
    t.Load();
    for (const Case& c : cases) {
        t.Deal(Suit::Clubs, {c.hand, "2C", "3C", "4C"});
        EXPECT_EQ(t.ShownCards("Hands", 0), Cards(c.shown)) << c.hand;
    }
}

TEST(LocalTableView, LaysOutRowsOfMaxCardsPerRow) {
    struct Case {
        int maxCardsPerRow;
        int index;  // sorted position
        engine::ui::Vector2 at;
    } cases[] = {
        {5, 5, {0, -60}}, {5, 6, {40, -60}}, {5, 4, {160, 0}}, {4, 9, {40, -120}},
        {13, 12, {480, 0}}, {0, 12, {480, 0}}, {-1, 7, {280, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("maxCardsPerRow " + std::to_string(c.maxCardsPerRow) + ", card " + std::to_string(c.index));
        LocalTable t;
        t.Load([&c](GameUIManager& v) {
            v.cardSpacingX = 40;  // the view's defaults
            v.cardSpacingY = -60;
            v.maxCardsPerRow = c.maxCardsPerRow;
        });
        t.Deal(Suit::Spades, kFourHands);
        std::vector<engine::SceneObject*> shown = t.Shown("Hands", 2);
        ASSERT_EQ(shown.size(), 13u);
        engine::ui::Vector2 at = engine::ui::RectTransform::Of(shown[c.index])->anchoredPosition;
        EXPECT_FLOAT_EQ(at.x, c.at.x);
        EXPECT_FLOAT_EQ(at.y, c.at.y);
    }
}

namespace {

// From the seat on turn: the leader, a follower holding Hearts and Clubs but
// no Diamonds, and two more hands; 52 different cards.
const std::vector<std::string> kFromLeader = {
    "2H 3H 4H 2D 3D 4D 2C 3C 4C 2S 3S 4S 5S",
    "AH KH QH AC KC QC JC TC 9C 8C 7C 6C 5C",
    "5H 6H 7H 8H 9H TH JH 5D 6D 7D 8D 9D TD",
    "JD QD KD AD 6S 7S 8S 9S TS JS QS KS AS",
};

}  // namespace

TEST(LocalTableView, OnlyPlayableCardsOfTheSeatOnTurnCanBeTapped) {
    struct Case {
        const char* name;
        const char* led;       // the leader's card before the check ("" for none)
        const char* playable;  // the cards of the seat then on turn that can be tapped
        int turnFromLeader;
    } cases[] = {
        {"the leader may lead anything", "", "2H 3H 4H 2D 3D 4D 2C 3C 4C 2S 3S 4S 5S", 0},
        {"a follower holding the lead suit", "2H", "AH KH QH", 1},
        {"a follower void in the lead suit", "2D", "AH KH QH AC KC QC JC TC 9C 8C 7C 6C 5C", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LocalTable t;
        t.Load();
        int leader = t.DealFromLeader(Suit::Spades, kFromLeader);
        if (*c.led) t.Tap(t.ShownCard(leader, Cards(c.led)[0]));
        int turn = (leader + c.turnFromLeader) % 4;
        ASSERT_EQ(t.core.CurrentTurnPlayerIndex(), turn);
        std::vector<Card> playable = Cards(c.playable);
        for (int seat = 0; seat < 4; ++seat)
            for (engine::SceneObject* card : t.Shown("Hands", seat)) {
                Card shown = card->GetComponent<UICardView>()->card;
                bool expected = seat == turn && std::find(playable.begin(), playable.end(), shown) != playable.end();
                EXPECT_EQ(t.ButtonOf(card)->interactable, expected) << "seat " << seat << " " << shown.ToString();
            }

        // Taps on a card that may not be played, or of a seat not on turn, do nothing.
        size_t samples = t.rec.samplesInMemory.size();
        for (int seat = 0; seat < 4; ++seat)
            for (const Card& held : Cards(kFromLeader[(seat - leader + 4) % 4])) {
                bool mayPlay = seat == turn && std::find(playable.begin(), playable.end(), held) != playable.end();
                engine::SceneObject* card = t.ShownCard(seat, held);
                if (mayPlay || !card || seat % 2 == 1) continue;  // half of the seats is enough
                t.Tap(card);
            }
        EXPECT_EQ(t.rec.samplesInMemory.size(), samples) << "a refused tap records nothing";
        EXPECT_EQ(t.core.CurrentTurnPlayerIndex(), turn);
    }
}

TEST(LocalTableView, BeforeTrumpNoCardCanBeTapped) {
    LocalTable t;
    t.Load();
    t.Frame();
    ASSERT_TRUE(t.core.WaitingForTrumpChoice()) << "the hakem is manual: nobody chooses trump";
    int shown = 0;
    for (int seat = 0; seat < 4; ++seat)
        for (engine::SceneObject* card : t.Shown("Hands", seat)) {
            ++shown;
            EXPECT_FALSE(t.ButtonOf(card)->interactable);
        }
    EXPECT_EQ(shown, 20) << "five cards each";
    t.Tap(t.Shown("Hands", t.core.CurrentTurnPlayerIndex())[0]);
    EXPECT_TRUE(t.rec.samplesInMemory.empty());
}

// A whole trick and more played by taps: each tap is one sample whose action
// is the tapped card, taken before the play; the file then passes the same
// independent check as hokm-train's files.
TEST(LocalTableView, TappedCardsBecomeSamplesInAValidFile) {
    LocalTable t;
    t.Load();
    int leader = t.DealFromLeader(Suit::Spades, kFromLeader);
    const char* plays[] = {"2H", "AH", "5H", "AS", "KC"};  // seat leader+3 ruffs and wins; then it leads
    int seats[] = {0, 1, 2, 3, 3};
    for (int i = 0; i < 5; ++i) {
        int seat = (leader + seats[i]) % 4;
        Card card = Cards(plays[i])[0];
        size_t before = t.rec.samplesInMemory.size();
        std::vector<Card> held = t.core.Players[seat].Hand;
        engine::SceneObject* shown = t.ShownCard(seat, card);
        if (i == 4) {
            // The winner of the trick holds no Club: this tap is refused.
            EXPECT_EQ(shown, nullptr);
            break;
        }
        ASSERT_NE(shown, nullptr) << plays[i];
        t.Tap(shown);
        ASSERT_EQ(t.rec.samplesInMemory.size(), before + 1) << plays[i];
        const TrainingSample& s = t.rec.samplesInMemory.back();
        EXPECT_EQ(s.actionCard, HokmGameCore::CardToInt(card));
        EXPECT_EQ(s.actionCardHuman, CardToHuman(card));
        EXPECT_EQ(s.observation.playerIndex, seat);
        EXPECT_EQ(s.observation.handCardIds.size(), held.size()) << "the hand before the play";
        EXPECT_EQ(t.ShownCard(seat, card), nullptr) << "the card left the hand on screen";
    }
    EXPECT_EQ(t.core.TeamTricks[(leader + 3) % 2], 1);
    t.rec.SaveToFileAppend(true);
    ASSERT_TRUE(t.rec.samplesInMemory.empty()) << "saved";

    engine::ChildProcess python;
    std::string error;
    ASSERT_TRUE(python.Start({HOKM_PYTHON3, {HOKM_TRAINING_CHECK_SCRIPT, "--file", t.rec.SavePath()}}, error)) << error;
    for (int i = 0; i < 6000 && python.Running(); ++i) {  // bounded: at most about a minute
        python.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    python.Poll();
    ASSERT_TRUE(python.Exited());
    EXPECT_EQ(python.ExitCode(), 0) << python.Output() << python.ErrorOutput();
    EXPECT_NE(python.Output().find("ok: 4 samples"), std::string::npos) << python.Output();
}

TEST(LocalTableView, PlayedCardsShowInTheTrickUntilItIsComplete) {
    LocalTable t;
    t.Load();
    int leader = t.DealFromLeader(Suit::Spades, kFromLeader);
    const char* plays[] = {"2H", "AH", "5H"};
    for (int i = 0; i < 3; ++i) {
        int seat = (leader + i) % 4;
        t.rec.PlayManualCard(seat, Cards(plays[i])[0]);
        t.Frame();
        EXPECT_EQ(t.ShownCards("Trick", seat), Cards(plays[i]));
        EXPECT_EQ(t.Shown("Hands", seat).size(), 12u) << "redrawn without the played card";
    }
    EXPECT_TRUE(t.ShownCards("Trick", (leader + 3) % 4).empty());
    t.rec.PlayManualCard((leader + 3) % 4, Cards("AS")[0]);  // completes the trick
    t.Frame();
    for (int seat = 0; seat < 4; ++seat) EXPECT_TRUE(t.Shown("Trick", seat).empty()) << "seat " << seat;
}

TEST(LocalTableView, PausesBetweenHandsShowingTheUnplayedCards) {
    for (float delay : {0.0f, 2.0f}) {
        SCOPED_TRACE("delay " + std::to_string(delay));
        LocalTable t;
        t.rec.ManualControl = {false, false, false, false};
        int handsEnded = 0, tricksAtEnd = 0;
        // Subscribed before the view, so it sees the hand's end before any restart.
        t.core.OnHandEnded.Subscribe([&](int) {
            ++handsEnded;
            tricksAtEnd = t.core.TeamTricks[0] + t.core.TeamTricks[1];
        });
        t.Load({}, delay);
        // The hakem holds every trump and takes seven tricks: 6 cards stay in each hand.
        t.Frame();
        t.core.StartNewHand();
        t.core.SetTrumpSuit(Suit::Spades);
        auto hands = trainingtest::HandsWhereSeatTakesAll(t.core.CurrentHakemIndex());
        for (int s = 0; s < 4; ++s) t.core.Players[s].Hand = hands[s];
        int handsStarted = 0;
        t.core.OnHandStarted.Subscribe([&handsStarted] { ++handsStarted; });
        for (int i = 0; i < 100 && handsEnded == 0; ++i) t.Frame();
        ASSERT_EQ(handsEnded, 1);
        EXPECT_EQ(tricksAtEnd, 7);
        if (delay == 0) {
            EXPECT_EQ(handsStarted, 1) << "the next hand starts inside the hand's end";
            EXPECT_TRUE(t.core.HandInProgress());
            continue;
        }
        EXPECT_EQ(handsStarted, 0);
        t.Frame();  // the hands are drawn again from what the engine still holds
        for (int step = 0; step < 19; ++step) {  // 1.9 s in steps of 0.1 s
            for (int seat = 0; seat < 4; ++seat)
                ASSERT_EQ(t.Shown("Hands", seat).size(), 6u) << "seat " << seat << " at step " << step;
            t.Frame(0.1);
        }
        EXPECT_EQ(handsStarted, 0) << "still within the pause";
        t.Frame(0.1);
        t.Frame(0.1);
        EXPECT_EQ(handsStarted, 1);
        t.Frame();
        EXPECT_EQ(t.Shown("Hands", 0).size(), t.core.Players[0].Hand.size());
        EXPECT_NE(t.core.Players[0].Hand.size(), 6u) << "the new hand is shown";
    }
}

TEST(LocalTableView, MissingSceneReferencesDisableTheView) {
    struct Case {
        const char* name;
        std::function<void(GameUIManager&)> adjust;
        const char* error;
    } cases[] = {
        {"no engine", [](GameUIManager& v) { v.gameCore = nullptr; },
         "[GameUIManager] Reference missing (gameCore/trainer/cardPrefab)."},
        {"no recorder", [](GameUIManager& v) { v.trainer = nullptr; },
         "[GameUIManager] Reference missing (gameCore/trainer/cardPrefab)."},
        {"no card template", [](GameUIManager& v) { v.cardPrefab = nullptr; },
         "[GameUIManager] Reference missing (gameCore/trainer/cardPrefab)."},
        {"three hand anchors", [](GameUIManager& v) { v.playerHandParents.pop_back(); },
         "[GameUIManager] playerHandParents باید دقیقا 4 تا باشد."},
        {"five hand anchors", [](GameUIManager& v) { v.playerHandParents.push_back(nullptr); },
         "[GameUIManager] playerHandParents باید دقیقا 4 تا باشد."},
        {"three trick anchors", [](GameUIManager& v) { v.trickCardParents.pop_back(); },
         "[GameUIManager] trickCardParents باید دقیقا 4 تا باشد."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        LocalTable t;
        t.rec.ManualControl = {false, false, false, false};
        t.Load(c.adjust);
        for (int i = 0; i < 10; ++i) t.Frame();
        ASSERT_NE(t.view, nullptr);
        EXPECT_FALSE(t.view->Enabled());
        EXPECT_TRUE(t.core.Players.empty()) << "no hand was started";
        EXPECT_TRUE(t.rec.samplesInMemory.empty());
        bool logged = false;
        for (const auto& line : log.Lines()) logged |= line.level == engine::LogLevel::Error && line.text == c.error;
        EXPECT_TRUE(logged) << c.error;
    }
}

TEST(LocalTableView, WrongFaceCountWarnsAndPlayGoesOnFaceless) {
    engine::LogCapture log;
    LocalTable t;
    t.rec.ManualControl = {false, false, false, false};
    t.Load([](GameUIManager& v) { v.cardSprites52.pop_back(); });
    for (int i = 0; i < 6; ++i) t.Frame();
    bool warned = false;
    for (const auto& line : log.Lines())
        warned |= line.level == engine::LogLevel::Warning && line.text == "[GameUIManager] cardSprites52 باید 52 تا باشد.";
    EXPECT_TRUE(warned);
    EXPECT_TRUE(t.view->spriteMap.empty());
    int shown = 0;
    for (int seat = 0; seat < 4; ++seat)
        for (engine::SceneObject* card : t.Shown("Hands", seat)) {
            ++shown;
            EXPECT_FALSE(card->GetComponent<engine::ui::Image>()->sprite.Valid());
        }
    EXPECT_GT(shown, 0);
    EXPECT_FALSE(t.rec.samplesInMemory.empty()) << "the recorder still plays";
}

TEST(LocalTableView, EveryCardShowsTheArtFaceOfThatCard) {
    LocalTable t;
    t.Load();
    t.Deal(Suit::Spades, kFourHands);
    // The art numbers its faces 13 * suit + rank - 2 in the suit order Clubs,
    // Diamonds, Hearts, Spades.
    auto artSuit = [](Suit s) { return s == Suit::Clubs ? 0 : s == Suit::Diamonds ? 1 : s == Suit::Hearts ? 2 : 3; };
    int checked = 0;
    for (int seat = 0; seat < 4; ++seat)
        for (engine::SceneObject* card : t.Shown("Hands", seat)) {
            Card c = card->GetComponent<UICardView>()->card;
            engine::ui::Sprite expected = t.art.CardFace(1, 13 * artSuit(c.Suit) + static_cast<int>(c.Rank) - 2);
            EXPECT_EQ(card->GetComponent<engine::ui::Image>()->sprite.texture, expected.texture) << c.ToString();
            ++checked;
        }
    EXPECT_EQ(checked, 52);
}

TEST(LocalTableView, MissingTrickAnchorWarnsForEachCardOfThatSeat) {
    engine::LogCapture log;
    LocalTable t;
    t.Load([](GameUIManager& v) { v.trickCardParents[1] = nullptr; });
    t.Deal(Suit::Spades, kFourHands);
    int leader = t.core.CurrentTurnPlayerIndex();
    // Four cards: one of them is seat 1's.
    for (int k = 0; k < 4; ++k) {
        int seat = (leader + k) % 4;
        std::vector<Card> playable = t.core.GetPlayableCardsForPlayer(t.core.Players[seat]);
        t.rec.PlayManualCard(seat, playable[0]);
        t.Frame();
    }
    int warnings = 0;
    for (const auto& line : log.Lines())
        warnings += line.level == engine::LogLevel::Warning && line.text == "[GameUIManager] trickCardParents[1] is null";
    EXPECT_EQ(warnings, 1);
    EXPECT_EQ(t.rec.samplesInMemory.size(), 4u) << "play goes on";
}

// The KOOD overlay drawn in the window form of the debug GUI at 1080x1920:
// a click on its button labels the team of the seat on turn, and only that
// team's later samples carry the label.
TEST(LocalTableView, KoodButtonOfTheWindowOverlayLabelsTheTeamsSamples) {
    LocalTable t;
    t.rec.ManualControl = {false, false, false, false};
    engine::sdl::WindowDebugGui gui;
    t.loop.AddHandler(engine::FramePhase::Render, [&] {
        gui.BeginFrame();
        scenes::TrainingScene::DrawOverlays(t.rec, gui);
    });
    t.Load();
    // Play on until a seat of the hakem's team is on turn in the first trick.
    for (int i = 0; i < 10 && !(t.core.TrumpChosen() && t.core.CurrentTurnPlayerIndex() % 2 == t.rec.hakemTeam); ++i)
        t.Frame();
    int team = t.rec.hakemTeam;
    std::string label = "KOOD ON (Team " + std::to_string(team) + ")";
    const engine::ui::DrawCommand* button = nullptr;
    for (const engine::ui::DrawCommand& cmd : gui.Commands())
        if (cmd.text == label) button = &cmd;
    ASSERT_NE(button, nullptr) << "the KOOD button is drawn";
    EXPECT_FLOAT_EQ(button->fontSize, 24) << "twice the layout's size on a 1080x1920 screen";
    EXPECT_GT(button->rect.width, 400);
    engine::ui::Vector2 at{button->rect.x + button->rect.width / 2,
                       1920 - (button->rect.y + button->rect.height / 2)};  // touch points are bottom-up
    t.rec.ManualControl = {true, true, true, true};  // hold play while clicking
    size_t before = t.rec.samplesInMemory.size();
    t.input().FeedMouseDown(at);
    t.Frame();
    t.input().FeedMouseUp(at);
    t.Frame();
    ASSERT_TRUE(t.rec.koodIntent[team]);
    t.rec.ManualControl = {false, false, false, false};
    for (int i = 0; i < 8; ++i) t.Frame();
    ASSERT_GT(t.rec.samplesInMemory.size(), before + 2);
    int labelledSamples = 0;
    for (size_t i = before; i < t.rec.samplesInMemory.size(); ++i) {
        const TrainingObservation& o = t.rec.samplesInMemory[i].observation;
        // On for the team's seats until the other team takes a trick.
        int expected = o.myTeam == team && o.teamTricks[1 - team] == 0 ? 1 : 0;
        EXPECT_EQ(o.labelGoForKood, expected) << "sample " << i << " of seat " << o.playerIndex;
        labelledSamples += expected;
    }
    EXPECT_GT(labelledSamples, 0);
}
