// The match scene fed the server's targeted calls over loopback, on the
// manual clock; every check reads what the scene draws.
#include <algorithm>

#include "TableFixture.h"
#include "engine/ui/TextureStore.h"
#include "client/match/CardHandCurve.h"
#include "client/match/HokmGameplayAudio.h"
#include "engine/Log.h"

namespace matchtest {
namespace {

using protocol::GameplayLoadData;

// Plain enum values, so a suit serves both as a number in Card and as an index into arrays such as
// hokmSuitSprites.
enum Suit { C = 0, D = 1, H = 2, S = 3 };
// Ids run suit by suit from the lowest rank up: Card(2, C) is 0, Card(A, C) is 0 + 14 - 2 = 12,
// Card(2, D) is 13 and Card(A, S) is 39 + 14 - 2 = 51. A rank outside 2 to 14 would silently land
// in a neighbouring suit.
constexpr int Card(int rank, int suit) { return 13 * suit + rank - 2; }
// The ace counts 14, above the king, which is why it heads its suit in the sorted hand.
constexpr int A = 14, K = 13, Q = 12, J = 11;

using MatchView = TableFixture;

// ---- sorting of the own hand ----

struct SortCase {
    const char* name;
    int trump;  // -1: none chosen yet
    std::vector<int> dealt;
    // Expected child order of the hand object, which is the order OwnHandDrawn reads.
    std::vector<int> shown;
};

// The cases share one match, each in a round of its own. The no-trump case follows the hearts case
// on the same five cards, so it passes only if nothing of the former trump is left: the suits then
// stand as clubs, diamonds, hearts, spades, which no trump gives.
TEST_F(MatchView, OwnHandIsDrawnSortedBySuitOrderOfTheTrumpThenRankDown) {
    const std::vector<int> hand = {Card(A, C), Card(2, H), Card(K, S), Card(10, D), Card(5, H)};
    const SortCase cases[] = {
        {"hearts", H, hand, {Card(5, H), Card(2, H), Card(A, C), Card(10, D), Card(K, S)}},
        {"no trump", -1, hand, {Card(A, C), Card(10, D), Card(5, H), Card(2, H), Card(K, S)}},
        {"spades", S, hand, {Card(K, S), Card(10, D), Card(A, C), Card(5, H), Card(2, H)}},
        {"clubs", C, {Card(3, S), Card(Q, C), Card(4, H), Card(J, D), Card(A, S)},
         {Card(Q, C), Card(J, D), Card(A, S), Card(3, S), Card(4, H)}},
        {"diamonds", D, {Card(9, S), Card(9, H), Card(9, C), Card(9, D), Card(2, D)},
         {Card(9, D), Card(2, D), Card(9, C), Card(9, H), Card(9, S)}},
        {"one card", H, {Card(7, S)}, {Card(7, S)}},
    };
    StartMatch(1);
    for (const SortCase& c : cases) {
        SCOPED_TRACE(c.name);
        Send(protocol::TargetNewRoundStarted{1});
        Frames(1);
        DealOwn(c.dealt);
        // The trump comes after the cards, as in the game, so a hand that is already drawn has to
        // be put in order again.
        if (c.trump >= 0) Send(protocol::TargetHokmSelected{c.trump});
        Frames(1);
        EXPECT_EQ(OwnHandDrawn(), c.shown);
    }
}

// The trump stands first and red and black take turns after it, so two suits of one colour do not
// touch in the fan. With clubs as trump that gives black, red, black, red, which puts spades
// before hearts.
TEST_F(MatchView, SuitOrderUnderEachTrumpAlternatesColours) {
    using V = client::match::HokmGameplayUI;
    EXPECT_EQ(V::GetSuitOrderByHokm(C), (std::array<int, 4>{C, D, S, H}));
    EXPECT_EQ(V::GetSuitOrderByHokm(D), (std::array<int, 4>{D, C, H, S}));
    EXPECT_EQ(V::GetSuitOrderByHokm(H), (std::array<int, 4>{H, C, D, S}));
    EXPECT_EQ(V::GetSuitOrderByHokm(S), (std::array<int, 4>{S, D, C, H}));
}

// ---- seats ----

struct SeatCase {
    int mySeat;
    // Indexed by server seat, the value being the local seat, where 0 is the own one. The numbers
    // follow (server - own + 4) % 4: for own seat 1, server seat 0 becomes (0 - 1 + 4) % 4 = 3.
    std::array<int, 4> localOfServer;
};

TEST_F(MatchView, ServerSeatsMapToLocalSeatsForEveryOwnSeat) {
    const SeatCase cases[] = {{0, {0, 1, 2, 3}}, {1, {3, 0, 1, 2}}, {2, {2, 3, 0, 1}}, {3, {1, 2, 3, 0}}};
    for (const SeatCase& c : cases) {
        SCOPED_TRACE("own seat " + std::to_string(c.mySeat));
        // Characters and names differ for each server seat, so a seat drawn in the wrong place
        // shows up in the portrait and in the name.
        StartMatch(c.mySeat, {1, 2, 3, 4}, {"S0", "S1", "S2", "S3"});
        for (int s = 0; s < 4; ++s) {
            int k = c.localOfServer[s];
            EXPECT_EQ(client::match::HokmGameplayUI::ConvertServerPlayerIndexToLocalSeat(s), k);
            // The way back must be the exact inverse, since other tests use it to pick the server
            // seat for a given place on screen.
            EXPECT_EQ(Manager().ConvertLocalSeatToServerPlayerIndex(k), s);
            EXPECT_EQ(View().usernameTexts[k]->text, "S" + std::to_string(s));
            EXPECT_EQ(Manager().character_img[k]->sprite.texture, art.Character(s + 1).texture);
            // A face-down card dealt to server seat s lands in local hand k.
            if (s == c.mySeat) continue;
            int before = HandSize(k);
            Send(protocol::TargetCardDealt{s, -1, false});
            RunDeal();
            EXPECT_EQ(HandSize(k), before + 1);
        }
    }
}

// Ids below, above and far outside the known ones all fall back to sprite 1, for the table and for
// each portrait on its own.
TEST_F(MatchView, UnknownCharacterAndTableIdsShowTheFirstSprite) {
    struct Case {
        int table;
        std::array<int, 4> characters;
    };
    for (Case c : {Case{0, {0, 9, -2, 101}}, Case{9, {6, 0, 0, 0}}, Case{-1, {0, 0, 0, 0}}}) {
        selectedTable = c.table;
        StartMatch(3, c.characters);
        EXPECT_EQ(Manager().table_img->sprite.texture, art.Table(1).texture);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Manager().character_img[k]->sprite.texture, art.Character(1).texture);
    }
    // Known ids must show their own sprite; without this half, a view that drew sprite 1 for
    // everything would pass. Server seat 3 is the own one here, so its character 5 sits at local
    // seat 0.
    selectedTable = 4;
    StartMatch(3, {2, 3, 4, 5});
    EXPECT_EQ(Manager().table_img->sprite.texture, art.Table(4).texture);
    // Own seat 3: local seat 1 shows server seat 0's character, 2 seat 1's, 3 seat 2's.
    EXPECT_EQ(Manager().character_img[0]->sprite.texture, art.Character(5).texture);
    EXPECT_EQ(Manager().character_img[1]->sprite.texture, art.Character(2).texture);
    EXPECT_EQ(Manager().character_img[2]->sprite.texture, art.Character(3).texture);
    EXPECT_EQ(Manager().character_img[3]->sprite.texture, art.Character(4).texture);
}

TEST_F(MatchView, SelectedCardDesignPicksTheFaces) {
    // Pairs of the selected value and the design expected: 0 and 6 lie outside the designs and
    // fall back to 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {6, 1}, {4, 4}, {2, 2}, {5, 5}};
    for (auto [selected, design] : cases) {
        SCOPED_TRACE("selected_card " + std::to_string(selected));
        selectedCard = selected;
        StartMatch(0);
        Send(protocol::TargetNewRoundStarted{0});
        DealOwn({Card(Q, H)});
        auto* image = View().handParents[0]->Child(0)->GetComponent<engine::ui::Image>();
        EXPECT_EQ(image->sprite.texture, art.CardFace(design, Card(Q, H)).texture);
    }
    // The ids just outside 0 to 51 give an invalid sprite instead of a neighbouring face.
    EXPECT_FALSE(View().GetCardSprite(-1).Valid());
    EXPECT_FALSE(View().GetCardSprite(52).Valid());
}

// While the match starts, the selected design's faces are drawn at the sizes
// the hand and the table show them, a few a frame, and no other design's.
TEST_F(MatchView, SelectedDesignsFacesAreDrawnAtTheirSizesWhileTheMatchStarts) {
    // Set before the match starts, because the scene asks for the selected design through
    // GameplayLinks.
    selectedCard = 2;
    StartMatch(0);
    engine::ui::TextureStore& store = engine::ui::TextureStore::Global();
    engine::ui::TextureId first = art.CardFace(2, 0).texture;
    // Counts how many of a design's 52 faces the store already holds at exactly this pixel size,
    // so 52 means the whole deck is ready and 0 that none was touched.
    auto drawnAt = [&](int design, int w, int h) {
        int n = 0;
        for (int id = 0; id < 52; ++id) n += store.HasSize(art.CardFace(design, id).texture, w, h) ? 1 : 0;
        return n;
    };
    if (!store.IsScalable(first)) GTEST_SKIP() << "no card deck installed: the generated faces have one size";
    // As a window would show them (headless, nothing is drawn ahead).
    struct Shown {
        engine::ui::TextureStore& s;
        // Initialised after the reference above it, so it holds the value from before the test.
        // The store is global and outlives the test; without the destructor putting the flag back,
        // later tests would run as if in a window.
        bool was = s.shownInAWindow;
        ~Shown() { s.shownInAWindow = was; }
    } shown{store};
    Frames(30);
    EXPECT_EQ(drawnAt(2, 200, 280), 0) << "headless";
    store.shownInAWindow = true;
    // Work is spread over frames, so this waits up to 600 of them. It stops as soon as the table's
    // size is complete, and the check of the hand's size below therefore also needs those faces to
    // be done by then.
    for (int i = 0; i < 600 && drawnAt(2, 176, 246) < 52; ++i) Frames(1);
    EXPECT_EQ(drawnAt(2, 200, 280), 52) << "the hand's size";
    EXPECT_EQ(drawnAt(2, 176, 246), 52) << "the table's size";
    EXPECT_EQ(drawnAt(3, 200, 280), 0) << "a design not selected";
}

// ---- the table ----

TEST_F(MatchView, TableCardsAreDrawnInPlayOrderFromTheLeader) {
    StartMatch(2);
    for (int leadLocal = 0; leadLocal < 4; ++leadLocal) {
        SCOPED_TRACE("lead at local seat " + std::to_string(leadLocal));
        int leadServer = Manager().ConvertLocalSeatToServerPlayerIndex(leadLocal);
        // The first card on an empty table makes its seat the leader, and the sibling order is set
        // from that.
        Send(protocol::TargetCardPlayed{leadServer, Card(3, C)});
        std::vector<int> order;
        for (int k = 0; k < 4; ++k) order.push_back(View().groundObjects[k]->SiblingIndex());
        // Sibling index j belongs to the seat j places after the leader. With the lead at local
        // seat 2, seats 2, 3, 0 and 1 get the indexes 0, 1, 2 and 3, so a later card lies over an
        // earlier one.
        for (int j = 0; j < 4; ++j) EXPECT_EQ(order[(leadLocal + j) % 4], j);
        // The trick has to end and the table has to clear before the next pass, or the next card
        // would count as a follower and not as a lead.
        Send(protocol::TargetTrickFinished{leadServer, leadServer % 2, 0, 0});
        Frames(90);
        EXPECT_EQ(View().currentLeadLocalSeat, -1);
        for (int k = 0; k < 4; ++k) EXPECT_FALSE(View().groundObjects[k]->ActiveSelf());
    }
}

// Own seat 0 makes server and local seats the same here. The table follows what the server says
// was played, even when the hand on screen does not hold such a card, and a hand without it
// neither loses another card nor breaks.
TEST_F(MatchView, PlayedCardsLeaveTheirHandAndShowOnTheTable) {
    StartMatch(0);
    Send(protocol::TargetNewRoundStarted{0});
    DealOwn({Card(A, S), Card(4, D)});
    Send(protocol::TargetCardDealt{1, -1, false});
    Send(protocol::TargetCardDealt{1, -1, false});
    RunDeal();
    Send(protocol::TargetCardPlayed{0, Card(4, D)});
    Send(protocol::TargetCardPlayed{1, Card(9, D)});
    Send(protocol::TargetCardPlayed{2, Card(2, D)});  // the partner's hand on screen is already empty
    // This second card of seat 0 also replaces the 4 of diamonds on its place on the table, while
    // the ace of spades stays in the hand.
    Send(protocol::TargetCardPlayed{0, Card(K, C)});  // not in the own hand
    Frames(20);
    EXPECT_EQ(OwnHandDrawn(), (std::vector<int>{Card(A, S)}));
    EXPECT_EQ(HandSize(1), 1);
    EXPECT_EQ(HandSize(2), 0);
    EXPECT_EQ(FaceOf(View().groundImages[0]), Card(K, C));
    EXPECT_EQ(FaceOf(View().groundImages[1]), Card(9, D));
    EXPECT_EQ(FaceOf(View().groundImages[2]), Card(2, D));
    EXPECT_FALSE(View().groundObjects[3]->ActiveSelf());
}

// ---- turns, clicks and the trump panel ----

TEST_F(MatchView, OnlyTheServersLegalCardsCanBeTappedAndOneTapSendsOneCard) {
    StartMatch(0);
    Send(protocol::TargetNewRoundStarted{0});
    const std::vector<int> hand = {Card(A, S), Card(4, D), Card(9, D), Card(2, C)};
    DealOwn(hand);
    Frames(60);  // the fan settles
    Send(protocol::TargetTurnStarted{0, 6.0f, {Card(4, D), Card(9, D)}});
    // The hand is sorted for display, so the ids are sorted again here to compare them as a set.
    std::vector<int> clickable;
    for (const auto& c : Clickable()) clickable.push_back(c.cardId);
    std::sort(clickable.begin(), clickable.end());
    EXPECT_EQ(clickable, (std::vector<int>{Card(4, D), Card(9, D)}));

    // A tap on a card that may not be played sends nothing.
    auto cardObject = [&](int id) {
        for (const auto& c : View().myHandCards)
            if (c.cardId == id) return c.cardObject;
        // The cast gives both returns the same type; a bare nullptr would keep the lambda's return
        // type from being deduced.
        return static_cast<engine::SceneObject*>(nullptr);
    };
    // Tap returning true proves the finger reached the card, so the empty call list below comes
    // from a refusal and not from a missed touch.
    ASSERT_TRUE(Tap(cardObject(Card(A, S))));
    Settle();
    EXPECT_TRUE(ops.calls.empty());
    // A legal one sends it once and disables the hand; a second tap sends nothing.
    ASSERT_TRUE(Tap(cardObject(Card(9, D))));
    Settle();
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"card " + std::to_string(Card(9, D))}));
    EXPECT_TRUE(Clickable().empty());
    // This card was legal a moment ago, so only the lock set by the first tap can keep it from
    // being sent.
    ASSERT_TRUE(Tap(cardObject(Card(4, D))));
    Settle();
    EXPECT_EQ(ops.calls.size(), 1u);
    // The card stays in the hand until the server says it was played.
    EXPECT_EQ(OwnHandDrawn().size(), hand.size());

    // Another seat's turn with a legal list leaves every own card unclickable.
    Send(protocol::TargetTurnStarted{2, 6.0f, {Card(4, D)}});
    EXPECT_TRUE(Clickable().empty());
    // An id outside the legal set only sounds the invalid click.
    audio.calls.clear();
    // Calls the handler directly, past the disabled button, to show that the handler checks the
    // card itself.
    View().OnMyHandCardClicked(Card(2, C));
    Settle();
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"invalid"}));
    EXPECT_EQ(ops.calls.size(), 1u);
}

// A bar counts in seconds with the turn's length as its maximum. Once the seat has played it
// becomes 1 of 1, so full has to be read as a share of the maximum and not as a number of seconds.
TEST_F(MatchView, TurnBarsRunDownForTheSeatOnTurnAndRefillWhenItPlays) {
    StartMatch(1);
    Send(protocol::TargetTurnStarted{3, 6.0f, {}});
    engine::ui::Slider* bar = View().turnSliders[2];  // server seat 3 seen from seat 1
    EXPECT_FLOAT_EQ(bar->maxValue, 6.0f);
    EXPECT_FLOAT_EQ(bar->Value(), 6.0f);
    Send(protocol::TargetTurnTimer{3, 2.5f, 6.0f});
    EXPECT_FLOAT_EQ(bar->Value(), 2.5f);
    // The bars of the seats not on turn stay full; their maximum may differ, hence the normalized
    // value.
    for (int k : {0, 1, 3}) EXPECT_FLOAT_EQ(View().turnSliders[k]->NormalizedValue(), 1.0f);
    Send(protocol::TargetCardPlayed{3, Card(5, C)});
    EXPECT_FLOAT_EQ(bar->maxValue, 1.0f);
    EXPECT_FLOAT_EQ(bar->Value(), 1.0f);
}

struct TrumpPanelCase {
    int mySeat, hakem;
    // True when the own seat is the hakem and gets the panel; the other seats get the waiting note
    // instead.
    bool choose;
};

TEST_F(MatchView, HakemGetsTheTrumpChoiceAndTheOthersWait) {
    const TrumpPanelCase cases[] = {{2, 2, true}, {0, 2, false}, {1, 2, false}, {3, 2, false}, {0, 0, true}};
    for (const TrumpPanelCase& c : cases) {
        SCOPED_TRACE("seat " + std::to_string(c.mySeat) + " hakem " + std::to_string(c.hakem));
        StartMatch(c.mySeat);
        Send(protocol::TargetHokmSelectionStarted{c.hakem, 6});
        EXPECT_EQ(View().hakemChooseHokmRoot->ActiveSelf(), c.choose);
        EXPECT_EQ(View().waitingForHakemRoot->ActiveSelf(), !c.choose);
        if (!c.choose) continue;
        engine::SceneObject* hearts = View().hakemChooseHokmRoot->Find("Panel/SelectHokmHearts");
        ASSERT_TRUE(Tap(hearts));
        Settle();
        // The number sent is the suit's value, hearts being 2. The list is compared whole, so a
        // tap that sent its choice twice would fail.
        EXPECT_EQ(ops.calls, (std::vector<std::string>{"hokm 2"}));
        // The test has not announced a trump at this point, so the panel closes on the tap itself.
        EXPECT_FALSE(View().hakemChooseHokmRoot->ActiveSelf());
    }
}

// The note for the three who wait is read while the first five cards lie in
// the hands and the deck waits in the middle: it covers none of them.
TEST_F(MatchView, WaitingNoteIsClearOfTheDeckAndTheHands) {
    StartMatch(0);
    Send(protocol::TargetNewRoundStarted{1});
    // Twenty cards round the table give each seat five. Seat 0 gets the ids 0, 4, 8, 12 and 16
    // face up; the others get -1, a card without a face.
    for (int i = 0; i < 20; ++i) Send(protocol::TargetCardDealt{i % 4, i % 4 == 0 ? i : -1, i % 4 == 0});
    RunDeal();
    Send(protocol::TargetHokmSelectionStarted{1, 6});
    Frames(30);  // the own five cards have glided into the fan
    ASSERT_TRUE(View().waitingForHakemRoot->ActiveInHierarchy());
    engine::ui::Rect note = ScreenBounds(View().waitingForHakemRoot);
    ASSERT_TRUE(View().dealFirstChildObject->ActiveInHierarchy());
    // The bounds enclose turned cards as upright boxes, which is stricter than the cards' real
    // outlines. Rectangles that merely touch do not count as overlapping.
    EXPECT_FALSE(Overlap(note, ScreenBounds(View().dealFirstChildObject))) << "the deck";
    for (int k = 0; k < 4; ++k) {
        // Checked first, because the loop below would pass on an empty hand without comparing
        // anything.
        ASSERT_EQ(HandSize(k), 5);
        for (size_t i = 0; i < View().handParents[k]->ChildCount(); ++i)
            EXPECT_FALSE(Overlap(note, ScreenBounds(View().handParents[k]->Child(i)))) << "seat " << k << " card " << i;
    }
}

// A name may have 24 characters; its plate holds one line of about ten.
TEST_F(MatchView, LongNamesEndInAnEllipsisOnTheirOneLinePlates) {
    StartMatch(0, {1, 2, 3, 4},
               {"Bot Mina", "Shahrzad Mohammadi Pour1", "مهدی\u200cرضا محمدی\u200cپور کرمانی", "Abcdefghij"});
    // Both long names are cut after a whole word, and the zero-width non-joiner inside the Persian
    // one is kept. The name of exactly ten letters still fits and gets no ellipsis.
    const std::string shown[4] = {"Bot Mina", "Shahrzad\u2026", "مهدی\u200cرضا\u2026", "Abcdefghij"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(View().usernameTexts[k]->text, shown[k]) << k;
        EXPECT_FALSE(View().usernameTexts[k]->wrap) << k;
    }
}

// The hakem may send emotes while choosing: the emote button stays in reach,
// clear of the trump panel, and so does the own portrait.
TEST_F(MatchView, TrumpPanelLeavesTheEmoteButtonAndTheOwnPortraitClear) {
    StartMatch(2);
    Send(protocol::TargetHokmSelectionStarted{2, 6});
    ASSERT_TRUE(View().hakemChooseHokmRoot->ActiveInHierarchy());
    engine::SceneObject* panel = View().hakemChooseHokmRoot->Find("Panel");
    EXPECT_FALSE(Overlap(ScreenBounds(panel), ScreenBounds(Named("EmoteButtonHolder"))));
    EXPECT_FALSE(Overlap(ScreenBounds(panel), ScreenBounds(Named("player1Frame"))));
    engine::ui::Vector2 p;
    // Clear bounds alone do not prove a button can be used, since something else might lie over
    // it, so a point a finger can reach is asked for as well.
    EXPECT_TRUE(client::match::TapPoint(scenes, Named("EmoteButton"), p));
    EXPECT_TRUE(client::match::TapPoint(scenes, panel->Find("SelectHokmSpades"), p));
}

TEST_F(MatchView, TrumpImageShowsTheSuitOrTheNoTrumpSprite) {
    StartMatch(0);
    // Pairs of suit and sprite index. The four suits have the indexes 0 to 3, and any value tried
    // outside them, below or above, shows index 4, the sprite for no trump.
    const std::pair<int, int> cases[] = {{-1, 4}, {4, 4}, {7, 4}, {2, 2}, {0, 0}, {3, 3}};
    for (auto [suit, sprite] : cases) {
        View().UpdateHokmSuitImage(suit);
        EXPECT_EQ(View().hokmSuitImage->sprite.texture, View().hokmSuitSprites[sprite].texture) << suit;
    }
}

TEST_F(MatchView, CountdownShowsEachValueAndGoesWhenTheGameStarts) {
    StartMatch(2);
    engine::ui::Text* label = View().initialCountdownText;
    EXPECT_FALSE(label->Object()->ActiveSelf());
    for (int value = 5; value >= 1; --value) {
        Send(protocol::TargetGameplayLoadCountdown{value});
        EXPECT_TRUE(label->Object()->ActiveSelf());
        EXPECT_EQ(label->text, std::to_string(value));
    }
    // The start hides the label by its own call; the countdown never sends a zero that could do
    // it.
    Send(protocol::TargetGameStarted{});
    EXPECT_FALSE(label->Object()->ActiveSelf());
}

// ---- scores ----

TEST_F(MatchView, TrickMarkersAndMatchScoreAreTheOwnTeamsFirst) {
    struct Case {
        // The own team is the seat modulo 2, so seats 1 and 3 must see the server's two numbers
        // swapped: 3 and 5 show as 5 own and 3 enemy at seat 1.
        int seat, t0, t1, own, enemy;
    };
    for (Case c : {Case{1, 3, 5, 5, 3}, Case{0, 3, 5, 3, 5}, Case{3, 7, 0, 0, 7}, Case{2, 0, 0, 0, 0}}) {
        StartMatch(c.seat);
        EXPECT_EQ(Manager().myTeamMatchScoreText->text, "0");
        EXPECT_EQ(Manager().enemyTeamMatchScoreText->text, "0");
        Send(protocol::TargetRoundScoresUpdated{c.t0, c.t1});
        EXPECT_EQ(ActiveChildren(View().myTeamTrickScoreRoot), c.own);
        EXPECT_EQ(ActiveChildren(View().enemyTeamTrickScoreRoot), c.enemy);
        // The remainder by 3 only turns the trick numbers into small match scores: 3 and 5 become
        // 0 and 2, so seat 1 reads 2 for its own team and 0 for the enemy.
        Send(protocol::TargetMatchScoreUpdated{c.t0 % 3, c.t1 % 3});
        EXPECT_EQ(Manager().myTeamMatchScoreText->text, std::to_string(c.own % 3));
        EXPECT_EQ(Manager().enemyTeamMatchScoreText->text, std::to_string(c.enemy % 3));
        // A new round empties the trick markers of both teams, since tricks count within one
        // round.
        Send(protocol::TargetNewRoundStarted{0});
        EXPECT_EQ(ActiveChildren(View().myTeamTrickScoreRoot), 0);
        EXPECT_EQ(ActiveChildren(View().enemyTeamTrickScoreRoot), 0);
    }
}

TEST_F(MatchView, MatchEndShowsOnlyTheWinOrTheLosePanelWithItsSound) {
    struct Case {
        int seat, winner, t0, t1;
        bool won;
        const char* own;
        const char* enemy;
    };
    const Case cases[] = {{0, 0, 3, 1, true, "3", "1"},
                          {0, 1, 2, 3, false, "2", "3"},
                          {3, 1, 0, 3, true, "3", "0"},
                          {2, 1, 1, 3, false, "1", "3"}};
    for (const Case& c : cases) {
        StartMatch(c.seat);
        engine::ui::Vector2 p;
        // Reachable before the end, so that failing to reach it afterwards can only come from the
        // result panel lying over it.
        ASSERT_TRUE(client::match::TapPoint(scenes, Named("EmoteButton"), p)) << "the emotes are offered in play";
        audio.calls.clear();
        Send(protocol::TargetMatchFinished{c.winner, c.t0, c.t1});
        EXPECT_EQ(Manager().winObject->ActiveSelf(), c.won);
        EXPECT_EQ(Manager().loseObject->ActiveSelf(), !c.won);
        // The whole list is compared, so the other side's sound or any extra one would fail as
        // well.
        EXPECT_EQ(Sounds(), (std::vector<std::string>{c.won ? "final-win" : "final-lose"}));
        EXPECT_EQ(Manager().myTeamMatchScoreText->text, c.own);
        EXPECT_EQ(Manager().enemyTeamMatchScoreText->text, c.enemy);
        // Over everything: its own control takes a tap, the emote button under it does not.
        engine::SceneObject* panel = c.won ? Manager().winObject : Manager().loseObject;
        EXPECT_TRUE(client::match::TapPoint(scenes, panel->Find("Card/ReturnToMenu"), p));
        EXPECT_FALSE(client::match::TapPoint(scenes, Named("EmoteButton"), p));
    }
}

TEST_F(MatchView, EndPanelControlLeavesForTheMenuAfterAskingForAFreshProfile) {
    int leaves = 0;
    client::match::GameplayLinks::onLeaveMatch = [&leaves] { ++leaves; };
    scenes.Register("Menu", [](engine::Scene& s) { s.CreateObject("MenuRoot"); });
    for (int winner : {0, 1}) {
        StartMatch(0);
        // The winner's three rounds follow from its index: winner 0 gives 3 and 0, winner 1 gives
        // 0 and 3.
        Send(protocol::TargetMatchFinished{winner, 3 * (1 - winner), 3 * winner});
        engine::SceneObject* panel = winner == 0 ? Manager().winObject : Manager().loseObject;
        ASSERT_TRUE(Tap(panel->Find("Card/ReturnToMenu")));
        Frames(1);
        EXPECT_EQ(scenes.ActiveScene().Name(), "Menu");
        // Counted over both passes, 1 after the first and 2 after the second, so the hook runs
        // exactly once for each leave.
        EXPECT_EQ(leaves, winner + 1);
    }
}

// ---- sounds of cards on the table ----

struct SoundCase {
    const char* name;
    int trump;
    std::vector<int> cards;  // played in order; a 0 entry ends the trick
    std::vector<std::string> sounds;
};

TEST_F(MatchView, TrumpLeadsAndCutsHaveTheirOwnSounds) {
    const SoundCase cases[] = {
        {"trump lead", S, {Card(4, S)}, {"lead-with-hokm"}},
        {"cut on a hearts lead", S, {Card(4, H), Card(2, S)}, {"card", "cut-with-hokm"}},
        {"trump follows a trump lead", S, {Card(4, S), Card(A, S)}, {"lead-with-hokm", "card"}},
        {"no trump yet", -1, {Card(4, H), Card(2, S), Card(3, S)}, {"card", "card", "card"}},
        {"next trick starts with a lead", H, {Card(4, C), Card(2, H), -99, Card(5, H), Card(9, H)},
         {"card", "cut-with-hokm", "trick", "lead-with-hokm", "card"}},
    };
    StartMatch(0);
    for (const SoundCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new round forgets the trump and the cards on the table. The case without a trump
        // depends on it: with spades still trump from the case before, its 2 of spades on a hearts
        // lead would sound as a cut.
        Send(protocol::TargetNewRoundStarted{1});
        if (c.trump >= 0) Send(protocol::TargetHokmSelected{c.trump});
        // Cleared after the round and trump calls, so only the sounds of the cards and the trick
        // are compared.
        audio.calls.clear();
        int seat = 1;
        for (int id : c.cards) {
            // The value -99 lies outside the ids 0 to 51 and so can mark the end of a trick within
            // the list; 0 could not, being the 2 of clubs. The seat runs on across the mark, so
            // the next lead is told by the ended trick and not by who plays.
            if (id == -99) {
                Send(protocol::TargetTrickFinished{0, 0, 1, 0});
                continue;
            }
            Send(protocol::TargetCardPlayed{seat, id});
            seat = (seat + 1) % 4;
        }
        EXPECT_EQ(Sounds(), c.sounds);
        Frames(90);
    }
}

// ---- queues ----

TEST_F(MatchView, EightHakemCardsInOneFramePlayOneAfterAnother) {
    StartMatch(1);
    const int cards[8] = {Card(3, C), Card(9, H), Card(K, S), Card(5, D), Card(2, C), Card(7, H), Card(J, S),
                          Card(A, D)};
    audio.calls.clear();
    // Sent without settling in between, so that all eight arrive together. Settle runs frames but
    // does not advance the clock.
    for (int i = 0; i < 8; ++i) server->last->Send(protocol::TargetHakemSelectionCard{i % 4, cards[i], 0, 0});
    Settle();
    EXPECT_EQ(Sounds().size(), 8u);  // each sound when its call arrives
    EXPECT_TRUE(View().hakemSelectionRoot->ActiveSelf());
    int frames = View().animationFrames;
    for (int i = 0; i < 8; ++i) {
        int k = client::match::HokmGameplayUI::ConvertServerPlayerIndexToLocalSeat(i % 4);
        EXPECT_EQ(FaceOf(View().movingCardImage), cards[i]) << i;
        // From the fifth card on, a seat already shows one. Card 5 goes to server seat 1, which
        // must keep showing card 1 until the flight of card 5 has ended.
        if (i >= 4) {
            EXPECT_EQ(FaceOf(View().hakemCardImages[k]), cards[i - 4]) << "not before its own animation";
        }
        Frames(frames);
        EXPECT_EQ(FaceOf(View().hakemCardImages[k]), cards[i]) << i;
    }
    EXPECT_FALSE(View().isPlayingHakemAnimation);
    Send(protocol::TargetHideHakemSelectionUI{});
    EXPECT_FALSE(View().hakemSelectionRoot->ActiveSelf());
}

// A fast server (a raised time scale, a slow device) ends the selection while
// cards are still queued: the panel goes and stays gone, and each seat keeps
// the last card turned over for it.
TEST_F(MatchView, HakemSelectionEndedWhileItsCardsAreQueuedStaysHidden) {
    // Six cards for four seats: server seats 0 and 1 get a second one, which is still queued when
    // the selection is closed.
    StartMatch(1);
    const int cards[6] = {Card(3, C), Card(9, H), Card(K, S), Card(5, D), Card(2, C), Card(A, H)};
    for (int i = 0; i < 6; ++i) server->last->Send(protocol::TargetHakemSelectionCard{i % 4, cards[i], 0, 0});
    server->last->Send(protocol::TargetHakemSelected{1});
    Settle();
    Frames(View().animationFrames + 1);  // the first card has flown, five are queued
    ASSERT_TRUE(View().hakemSelectionRoot->ActiveSelf());
    Send(protocol::TargetHideHakemSelectionUI{});
    Send(protocol::TargetNewRoundStarted{1});
    // Long enough for all six flights, so a queue that went on playing would have had time to
    // bring the panel back.
    Frames(6 * View().animationFrames);
    EXPECT_FALSE(View().hakemSelectionRoot->ActiveSelf());
    EXPECT_FALSE(View().isPlayingHakemAnimation);
    for (int s = 0; s < 4; ++s) {
        // The last card for each seat: cards 4 and 5 for server seats 0 and 1, cards 2 and 3 for
        // the others. Dropping the queue must still leave these faces in place.
        int last = s < 2 ? cards[4 + s] : cards[s];
        EXPECT_EQ(FaceOf(View().hakemCardImages[client::match::HokmGameplayUI::ConvertServerPlayerIndexToLocalSeat(s)]),
                  last)
            << s;
    }
    Send(protocol::TargetMatchFinished{1, 0, 3});
    EXPECT_FALSE(View().hakemSelectionRoot->ActiveSelf()) << "nothing of the selection under the result";
}

TEST_F(MatchView, DealQueueLosesNoCardWhateverTheArrivalPattern) {
    // Calls per burst; bursts are a frame apart, so a fast server outruns the animation.
    const std::vector<std::vector<int>> patterns = {{52}, {5, 47}, {1, 1, 1, 1, 1, 20, 27}, {13, 13, 13, 13}};
    for (const auto& bursts : patterns) {
        StartMatch(1);
        Send(protocol::TargetNewRoundStarted{0});
        int dealt = 0;
        std::vector<int> own;
        for (int n : bursts) {
            for (int i = 0; i < n; ++i, ++dealt) {
                // The count runs on across bursts, so the owner goes round the table whatever the
                // pattern. Seat 1 gets the ids 1, 5, 9 up to 49, already ascending, which is why
                // only the drawn hand needs sorting below.
                int owner = dealt % 4;
                int id = dealt;  // every card id once
                bool mine = owner == 1;
                if (mine) own.push_back(id);
                server->last->Send(protocol::TargetCardDealt{owner, mine ? id : -1, mine});
            }
            Settle();
            Frames(1);
        }
        RunDeal();
        Frames(30);
        EXPECT_EQ(View().totalDealEventsReceived, 52);
        std::vector<int> drawn = OwnHandDrawn();
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, own);
        for (int k = 1; k < 4; ++k) EXPECT_EQ(HandSize(k), 13);
        EXPECT_FALSE(View().dealAnimationRoot->ActiveSelf());
    }
}

TEST_F(MatchView, DealPanelStaysShownForTheTrumpChoiceAndHidesAfterTheLastCard) {
    StartMatch(0);
    Send(protocol::TargetNewRoundStarted{0});
    for (int i = 0; i < 5; ++i) Send(protocol::TargetCardDealt{0, i, true});
    RunDeal();
    EXPECT_FALSE(View().isPlayingDealAnimation);
    // Five cards are only the first part of the deal, so panel and deck stay although no card is
    // moving.
    EXPECT_TRUE(View().dealAnimationRoot->ActiveSelf());
    EXPECT_TRUE(View().dealFirstChildObject->ActiveSelf());
    Send(protocol::TargetCardDealt{1, -1, false});  // the 6th starts a new run
    EXPECT_TRUE(View().isPlayingDealAnimation);
    // Sends 46 more cards; with the five and the sixth that makes 52, the number at which the deal
    // counts as complete.
    for (int i = 6; i < 52; ++i) Send(protocol::TargetCardDealt{i % 4, i % 4 == 0 ? i : -1, i % 4 == 0});
    // An empty queue does not mean the deal is over, as the last card is still on its way; the
    // next loop waits for it.
    for (int i = 0; i < 3000 && !View().dealAnimationQueue.empty(); ++i) Frames(1);
    // The last card is placed: the deck goes first, the panel after its animation.
    for (int i = 0; i < 600 && View().isPlayingDealAnimation; ++i) Frames(1);
    EXPECT_FALSE(View().dealFirstChildObject->ActiveSelf());
    for (int i = 0; i < 60 && View().dealAnimationRoot->ActiveSelf(); ++i) Frames(1);
    EXPECT_FALSE(View().dealAnimationRoot->ActiveSelf());
}

TEST_F(MatchView, NewRoundDuringADealDropsTheCardsStillInFlight) {
    StartMatch(0);
    Send(protocol::TargetNewRoundStarted{0});
    for (int i = 0; i < 13; ++i) Send(protocol::TargetCardDealt{0, i, true});
    // Three frames are too few to place thirteen cards, so the new round arrives with some of them
    // still waiting.
    Frames(3);
    Send(protocol::TargetNewRoundStarted{1});
    // The single card of the new round must be all that is drawn; a leftover of the old deal would
    // appear beside it.
    DealOwn({Card(A, H)});
    Frames(30);
    EXPECT_EQ(OwnHandDrawn(), (std::vector<int>{Card(A, H)}));
}

// ---- state sync ----

TEST_F(MatchView, StateSyncRebuildsBothHandsShowsTheTrumpAndAFullBarWithNothingClickable) {
    StartMatch(1);
    Send(protocol::TargetNewRoundStarted{0});
    DealOwn({Card(2, C), Card(3, C)});  // replaced by the sync
    const std::vector<int> own = {Card(7, D), Card(A, H), Card(3, S), Card(K, H), Card(4, C), Card(Q, D), Card(9, S)};
    // The counts are by server seat: the 7 is the own seat 1 and matches the seven cards listed.
    // The two dealt before are not among them and must vanish.
    Send(protocol::TargetSyncCurrentGameState{0, H, 5, own, {8, 7, 8, 8}, 2, 3, 3});
    Frames(1);
    EXPECT_EQ(HandSize(0), 7);
    EXPECT_EQ(HandSize(1), 8);
    EXPECT_EQ(HandSize(2), 8);
    EXPECT_EQ(HandSize(3), 8);
    // Hearts are trump, so the suits come as hearts, clubs, diamonds, spades, each from its
    // highest rank down.
    EXPECT_EQ(OwnHandDrawn(), (std::vector<int>{Card(A, H), Card(K, H), Card(4, C), Card(Q, D), Card(7, D),
                                                Card(9, S), Card(3, S)}));
    EXPECT_EQ(GameplayLoadData::hokmSuit, H);
    EXPECT_EQ(GameplayLoadData::hakemPlayerIndex, 0);
    EXPECT_EQ(View().hokmSuitImage->sprite.texture, View().hokmSuitSprites[H].texture);
    // Seat 1 is team 1: own tricks 3, enemy 2.
    EXPECT_EQ(ActiveChildren(View().myTeamTrickScoreRoot), 3);
    EXPECT_EQ(ActiveChildren(View().enemyTeamTrickScoreRoot), 2);
    engine::ui::Slider* bar = View().turnSliders[2];  // server seat 3
    EXPECT_FLOAT_EQ(bar->maxValue, 6.0f);
    EXPECT_FLOAT_EQ(bar->Value(), 6.0f);
    EXPECT_TRUE(Clickable().empty());
}

// ---- calls the view cannot know ----

TEST_F(MatchView, CallsNamingUnknownSeatsOrCardsAreIgnoredAndLoggedOncePerCall) {
    StartMatch(0);
    Send(protocol::TargetNewRoundStarted{0});
    DealOwn({Card(5, C)});
    // Captured after the valid calls, so only what the calls below cause is counted.
    engine::LogCapture log;
    for (int i = 0; i < 3; ++i) {
        Send(protocol::TargetCardDealt{7, 3, true});
        Send(protocol::TargetCardDealt{0, 52, true});
        Send(protocol::TargetCardPlayed{1, 60});
        Send(protocol::TargetCardPlayed{-1, 5});
        // One of the two ids is a card the hand holds. The call is refused as a whole, so not even
        // that card becomes clickable.
        Send(protocol::TargetTurnStarted{0, 6.0f, {Card(5, C), 99}});
        Send(protocol::TargetHakemSelectionCard{4, 3, 0, 0});
        // Here too a single unknown id, 70, drops the entire state: the own hand stays as it was
        // and the other hands stay empty instead of getting three cards.
        Send(protocol::TargetSyncCurrentGameState{0, 1, 5, {1, 2, 70}, {3, 3, 3, 3}, 0, 0, 0});
        Send(protocol::TargetTrickFinished{0, 5, 1, 0});
    }
    Frames(30);
    EXPECT_EQ(OwnHandDrawn(), (std::vector<int>{Card(5, C)}));
    for (int k = 1; k < 4; ++k) EXPECT_EQ(HandSize(k), 0);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(View().groundObjects[k]->ActiveSelf());
    EXPECT_TRUE(Clickable().empty());
    EXPECT_FALSE(View().hakemSelectionRoot->ActiveSelf());
    // Eight calls a pass, three passes, 24 in all, yet six lines: repeats of one kind are silent,
    // and a bad seat and a bad card in the same kind of call share a line.
    EXPECT_EQ(log.Count("does not know"), 6);  // one per kind of call: dealt, played, turn, hakem card, sync, trick
}

// ---- the hand fan ----

TEST(CardHandCurveTest, FanPlacesAndGlides) {
    engine::ManualClock clock;
    engine::MainLoop loop{clock};
    engine::SceneManager scenes{loop};
    engine::SceneObject* hand = scenes.ActiveScene().CreateObject("Hand");
    hand->AddComponent<engine::ui::RectTransform>();
    auto* fan = hand->AddComponent<client::match::CardHandCurve>();
    auto addCard = [&] {
        engine::SceneObject* c = hand->CreateChild("Card");
        c->AddComponent<engine::ui::RectTransform>();
        return engine::ui::RectTransform::Of(c);
    };
    engine::ui::RectTransform* first = addCard();
    fan->SnapToTargets();
    EXPECT_FLOAT_EQ(first->anchoredPosition.x, 0);
    EXPECT_FLOAT_EQ(first->anchoredPosition.y, 0);
    EXPECT_FLOAT_EQ(first->rotation, 0);
    engine::ui::RectTransform* second = addCard();
    fan->SnapToTargets();
    // Neighbours stand 120 apart around the centre, so two cards lie at -60 and 60. The other
    // numbers follow from that offset x: the drop is 0.002 times x squared, 0.002 x 3600 = 7.2,
    // and the turn is -0.05 times x, 3 degrees at -60.
    EXPECT_FLOAT_EQ(first->anchoredPosition.x, -60);
    EXPECT_FLOAT_EQ(second->anchoredPosition.x, 60);
    EXPECT_NEAR(first->anchoredPosition.y, -7.2f, 1e-4);
    EXPECT_NEAR(second->anchoredPosition.y, -7.2f, 1e-4);
    EXPECT_NEAR(first->rotation, 3, 1e-4);
    EXPECT_NEAR(second->rotation, -3, 1e-4);
    // The last of seven cards is three places from the middle: 3 x 120 = 360, a drop of 0.002 x
    // 129600 = 259.2 and a turn of -18 degrees.
    client::match::CardHandCurve::Target far = fan->TargetOf(6, 7);  // 360 right of the centre
    EXPECT_FLOAT_EQ(far.position.x, 360);
    EXPECT_NEAR(far.position.y, -259.2f, 1e-3);
    EXPECT_NEAR(far.rotation, -18, 1e-4);

    // A third card: each frame covers dt x moveSpeed of the way, never overshooting.
    engine::ui::RectTransform* third = addCard();
    float before = std::fabs(third->anchoredPosition.x - 120);
    fan->Step(0.05f);
    // Half the way in 0.05 s means a speed of 10 per second. A full second would then cover ten
    // times the way, so the share has to be capped at the whole of it.
    EXPECT_NEAR(std::fabs(third->anchoredPosition.x - 120), before * 0.5f, 1e-3);
    fan->Step(1.0f);  // a long frame lands exactly
    EXPECT_FLOAT_EQ(third->anchoredPosition.x, 120);
    EXPECT_FLOAT_EQ(first->anchoredPosition.x, -120);
    EXPECT_EQ(fan->lastChildCount, 3);
}

// From 170 to -170 the short way is 20 degrees through 180, so the middle is 180; averaging the
// two numbers would give 0 and swing the card right round. A share of 1 lands on the goal itself.
TEST(CardHandCurveTest, RotationTakesTheShorterWay) {
    EXPECT_NEAR(client::match::InterpolateRotation(170, -170, 0.5f), 180, 1e-3);
    EXPECT_NEAR(client::match::InterpolateRotation(-10, 10, 0.5f), 0, 1e-3);
    EXPECT_NEAR(client::match::InterpolateRotation(0, 90, 1.0f), 90, 1e-3);
}

}  // namespace
}  // namespace matchtest
