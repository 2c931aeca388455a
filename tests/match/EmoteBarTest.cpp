// Emotes in the match scene, fed TargetEmote over loopback on the manual
// clock: a bubble by the sender's portrait for two seconds with its sound,
// the others' emotes muted on request (the own ones still shown), unknown
// ids and seats ignored, the panel offering the selected emotes in order,
// a tap sending CmdSendEmote, and no emote taken while another seat chooses
// trump.
#include "TableFixture.h"
#include "client/match/EmoteBar.h"
#include "protocol/EmoteCatalogue.h"

namespace matchtest {
namespace {

using client::match::EmoteBar;

class EmoteBarTest : public TableFixture {
protected:
    // Searches the whole scene on each call, so no pointer is kept from one match to the next.
    EmoteBar& Bar() {
        EmoteBar* bar = nullptr;
        scenes.ActiveScene().Walk([&bar](engine::SceneObject& o) {
            if (auto* b = o.GetComponent<EmoteBar>()) bar = b;
        });
        EXPECT_NE(bar, nullptr);
        return *bar;
    }
    // Child 0 of a bubble holds the symbol and child 1 the caption. A child without a Text gives
    // an empty string, so the comparison fails instead of the test crashing.
    std::string BubbleText(int localSeat, size_t child) {
        engine::SceneObject* bubble = Bar().bubbles[localSeat];
        auto* text = bubble->Child(child)->GetComponent<engine::ui::Text>();
        return text ? text->text : "";
    }
    // Counts over all sounds recorded so far, which is why the tests compare the count before and
    // after a step.
    int EmoteSounds() {
        std::vector<std::string> sounds = Sounds();
        return static_cast<int>(std::count(sounds.begin(), sounds.end(), "emote"));
    }
};

TEST_F(EmoteBarTest, EachSeatsEmoteShowsByItsPortraitForTwoSeconds) {
    StartMatch(1);  // own seat 1: server seat 2 is local 1, seat 0 is local 3
    struct Case {
        // The local seat is (server seat - own seat + 4) % 4: with own seat 1, server seat 0 gives
        // (0 - 1 + 4) % 4 = 3, and the own seat is local 0.
        int serverSeat, emoteId, localSeat;
    } cases[] = {{1, 1, 0}, {2, 3, 1}, {3, 6, 2}, {0, 2, 3}};
    for (const Case& c : cases) {
        int soundsBefore = EmoteSounds();
        Send(protocol::TargetEmote{c.serverSeat, c.emoteId});
        EXPECT_EQ(Bar().BubbleEmote(c.localSeat), c.emoteId) << "server seat " << c.serverSeat;
        EXPECT_TRUE(Bar().bubbles[c.localSeat]->ActiveSelf());
        EXPECT_EQ(BubbleText(c.localSeat, 0), protocol::EmoteLookOf(c.emoteId)->symbol);
        EXPECT_EQ(BubbleText(c.localSeat, 1), protocol::EmoteLookOf(c.emoteId)->caption);
        EXPECT_EQ(EmoteSounds(), soundsBefore + 1) << "a short sound with each bubble";
    }
    Frames(110);  // 1.83 s
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(Bar().bubbles[k]->ActiveSelf()) << "local seat " << k;
    // Together 122 frames of 1/60 s, about 2.03 s.
    Frames(12);  // past 2 s
    for (int k = 0; k < 4; ++k) {
        EXPECT_FALSE(Bar().bubbles[k]->ActiveSelf()) << "local seat " << k;
        // An emote id of 0 means that the seat shows none; real ids start at 1.
        EXPECT_EQ(Bar().BubbleEmote(k), 0);
    }
}

TEST_F(EmoteBarTest, MutedEmotesOfTheOthersAreNotShownButTheOwnAre) {
    // From seat 0 the local seats equal the server seats, so the numbers below need no conversion.
    StartMatch(0);
    Send(protocol::TargetEmote{2, 4});
    ASSERT_TRUE(Bar().bubbles[2]->ActiveSelf());
    // Muting acts at once on the bubble already up, not just on emotes still to come.
    Bar().ToggleMute();
    EXPECT_TRUE(Bar().Muted());
    EXPECT_FALSE(Bar().bubbles[2]->ActiveSelf()) << "muting clears the others' bubbles";
    int sounds = EmoteSounds();
    Send(protocol::TargetEmote{1, 2});
    Send(protocol::TargetEmote{3, 5});
    for (int k : {1, 3}) EXPECT_EQ(Bar().BubbleEmote(k), 0) << "local seat " << k;
    EXPECT_EQ(EmoteSounds(), sounds) << "a muted emote makes no sound";
    // Seat 0 is the own one, so this emote passes although the mute is still on.
    Send(protocol::TargetEmote{0, 3});
    EXPECT_EQ(Bar().BubbleEmote(0), 3) << "the own emote still shows";
    Bar().ToggleMute();
    // The same emote that was dropped above, sent again: after unmuting, new ones show as before.
    Send(protocol::TargetEmote{1, 2});
    EXPECT_EQ(Bar().BubbleEmote(1), 2) << "unmuted again";
}

TEST_F(EmoteBarTest, UnknownEmotesAndSeatsAreIgnored) {
    StartMatch(0);
    // Three bad ids from a valid seat, just below, just above and negative, then two seats on
    // either side of 0..3 with a valid id, so each check is tried alone.
    const std::pair<int, int> cases[] = {{1, 0}, {1, protocol::kEmoteCount + 1}, {1, -1}, {4, 1}, {-1, 2}};
    for (auto [seat, id] : cases) Send(protocol::TargetEmote{seat, id});
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Bar().BubbleEmote(k), 0) << "local seat " << k;
    EXPECT_EQ(EmoteSounds(), 0);
}

TEST_F(EmoteBarTest, ThePanelOffersTheSelectedEmotesAndATapSendsOne) {
    StartMatch(0);
    // The blank before 1 is skipped; x, the empty entry and the unknown 99 are dropped, and the
    // second 3 is a repeat. What is left is 3, 1 in the order written.
    Bar().selectedEmotes = [] { return std::string("3, 1,x,,99,3"); };
    EXPECT_EQ(Bar().OfferedEmotes(), (std::vector<int>{3, 1}));
    ASSERT_TRUE(Tap(Bar().emoteButton->Child(1)));
    ASSERT_TRUE(Bar().picker->ActiveSelf());
    // Every emote has its own button, at index id - 1; the ones not selected are hidden rather
    // than removed.
    for (int id = 1; id <= protocol::kEmoteCount; ++id)
        EXPECT_EQ(Bar().emoteButtons[id - 1]->ActiveSelf(), id == 3 || id == 1) << "emote " << id;
    auto at = [&](int id) { return Bar().emoteButtons[id - 1]->GetComponent<engine::ui::RectTransform>()->anchoredPosition; };
    // Emote 3 takes slot 0 and emote 1 slot 1, so a button's place follows the selection and not
    // its id.
    EXPECT_EQ(at(3).x, Bar().slotPositions[0].x) << "in the order of the selection";
    EXPECT_EQ(at(1).x, Bar().slotPositions[1].x);
    ASSERT_TRUE(Tap(Bar().emoteButtons[2]->Child(1)));
    // The tap only sends the command; it has to cross the loopback before ops.calls shows it.
    Settle();
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"emote 3"}));
    EXPECT_FALSE(Bar().picker->ActiveSelf()) << "the panel closes after a tap";
}

TEST_F(EmoteBarTest, TheEmotesTakeNoTapWhileAnotherSeatChoosesTrump) {
    StartMatch(0);
    // Takes the first Button under the holder, since the holder itself need not carry one.
    auto interactable = [](engine::SceneObject* holder) {
        return holder->GetComponentsInChildren<engine::ui::Button>(true).front()->IsInteractable();
    };
    // Opened before the trump choice begins, so that the test can see what happens to a panel
    // already open.
    Bar().TogglePicker();
    ASSERT_TRUE(Bar().picker->ActiveSelf());
    Send(protocol::TargetHokmSelectionStarted{2, 10});
    EXPECT_FALSE(Bar().SendingAllowed());
    EXPECT_FALSE(interactable(Bar().emoteButton));
    EXPECT_FALSE(interactable(Bar().emoteButtons[0]));
    Tap(Bar().emoteButtons[0]->Child(1));  // refused: the button takes no tap
    EXPECT_TRUE(Bar().picker->ActiveSelf()) << "the panel stays, greyed";
    // Calls Send directly, past the greyed button, to show that the bar itself refuses and does
    // not rely on the button alone.
    Bar().Send(1);
    Settle();
    EXPECT_TRUE(ops.calls.empty()) << "nothing sent during another seat's trump choice";
    // The choice is over, and the button takes taps again without the scene being restarted.
    Send(protocol::TargetHokmSelected{1});
    EXPECT_TRUE(interactable(Bar().emoteButton));
    // The own trump choice keeps the emotes.
    Send(protocol::TargetHokmSelectionStarted{0, 10});
    EXPECT_TRUE(Bar().SendingAllowed());
    ASSERT_TRUE(Tap(Bar().emoteButton->Child(1)));
    ASSERT_TRUE(interactable(Bar().emoteButtons[0]));
    ASSERT_TRUE(Tap(Bar().emoteButtons[0]->Child(1)));
    Settle();
    // Just this one call: the emote refused earlier was dropped, not held back and sent once the
    // choice ended.
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"emote 1"}));
}

}  // namespace
}  // namespace matchtest
