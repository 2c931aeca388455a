/*
 * Shows players' emotes as timed bubbles and lets the local player pick and send one. The
 * component listens to the local HokmPlayer: its calls arrive in the On overloads, which fill
 * bubbles or block sending while another player chooses trump. OnFrame hides bubbles whose time is
 * up and attaches again when the player object changes. Bubble state is indexed by local seat,
 * with 0 for the player's own, while calls carry server seats.
 */
#include "client/match/EmoteBar.h"

#include <algorithm>
#include <charconv>

#include "client/match/GameplayLinks.h"
#include "engine/MainLoop.h"
#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/AudioSource.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "protocol/EmoteCatalogue.h"
#include "protocol/GameplayLoadData.h"
#include "protocol/HokmPlayer.h"

namespace client::match {

namespace {

void SetActive(engine::SceneObject* o, bool active) {
    if (o) o->SetActive(active);
}

void SetText(engine::SceneObject* o, const std::string& text) {
    if (auto* t = o ? o->GetComponent<engine::ui::Text>() : nullptr) t->text = text;
}

// Seats relative to the local player: with playerIndex 3, server seat 1 gives (1 - 3 + 8) % 4 = 2.
// Adding 8 keeps the left side of % from going negative.
int LocalSeatOf(int serverSeat) { return (serverSeat - protocol::GameplayLoadData::playerIndex + 8) % 4; }

}  // namespace

// Copies the setup only. The attached player, mute state and running bubbles stay behind, and
// object pointers still name the original's objects until RemapReferences runs.
std::unique_ptr<engine::Component> EmoteBar::Clone() const {
    auto copy = std::make_unique<EmoteBar>();
    copy->bubbles = bubbles;
    copy->picker = picker;
    copy->emoteButton = emoteButton;
    copy->emoteButtons = emoteButtons;
    copy->slotPositions = slotPositions;
    copy->muteText = muteText;
    copy->source = source;
    copy->clip = clip;
    copy->selectedEmotes = selectedEmotes;
    return copy;
}

void EmoteBar::RemapReferences(const engine::ObjectMap& map) {
    for (auto& b : bubbles) b = map.Map(b);
    for (auto& b : emoteButtons) b = map.Map(b);
    picker = map.Map(picker);
    emoteButton = map.Map(emoteButton);
    muteText = map.Map(muteText);
    source = map.Map(source);
}

// Parses a comma-separated list, keeping its order. A piece counts only if it is a number
// throughout, so "2, 2,x" yields just 2 when that emote has a look. An empty result falls back to
// emote 1.
std::vector<int> EmoteBar::OfferedEmotes() const {
    std::string list = selectedEmotes ? selectedEmotes() : "1";
    std::vector<int> ids;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = std::min(list.find(',', start), list.size());
        std::string piece = list.substr(start, comma - start);
        piece.erase(std::remove(piece.begin(), piece.end(), ' '), piece.end());
        int id = 0;
        auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
        // Ids the app has no look for are left out; so are repeats.
        if (ec == std::errc() && end == piece.data() + piece.size() && protocol::EmoteLookOf(id) &&
            std::find(ids.begin(), ids.end(), id) == ids.end())
            ids.push_back(id);
        // After the last piece comma equals list.size(), so start moves past the end and the loop
        // stops.
        start = comma + 1;
    }
    if (ids.empty()) ids.push_back(1);
    return ids;
}

void EmoteBar::OnFirstFrame() {
    for (engine::SceneObject* b : bubbles) SetActive(b, false);
    SetActive(picker, false);
    if (muteText) muteText->text = "شکلک دیگران: روشن";
    Attach();
}

void EmoteBar::Attach() {
    protocol::HokmPlayer* player = GameplayLinks::LocalPlayer();
    // Returning for the player already attached keeps the listener from being added twice.
    if (!player || player == player_) return;
    player_ = player;
    player_->AddListener(this);
}

void EmoteBar::OnFrame() {
    // A lost player object is forgotten, a new one (rejoin) taken.
    if (player_ && GameplayLinks::LocalPlayer() != player_) player_ = nullptr;
    // Tried again each frame, since the local player may not exist yet when the first frame runs.
    if (!player_) Attach();
    double now = Time().time;
    for (int k = 0; k < 4; ++k) {
        // Emote 0 marks a seat with no bubble showing.
        if (shownEmote_[k] == 0 || now < hideAt_[k]) continue;
        shownEmote_[k] = 0;
        SetActive(bubbles[k], false);
    }
}

void EmoteBar::OnRemoved() {
    // Only a player that is still the current one is touched; an older pointer may name an object
    // that is gone.
    if (player_ && GameplayLinks::LocalPlayer() == player_) player_->RemoveListener(this);
    player_ = nullptr;
}

void EmoteBar::TogglePicker() {
    if (!picker || othersChoosingTrump_) return;
    bool open = !picker->ActiveSelf();
    if (open) {
        std::vector<int> offered = OfferedEmotes();
        for (engine::SceneObject* b : emoteButtons) SetActive(b, false);
        // Offered emotes 2 and 5 take emoteButtons[1] and [4] and move to slotPositions[0] and
        // [1], so the shown buttons close up. A button beyond the last slot position keeps its
        // place.
        for (size_t slot = 0; slot < offered.size(); ++slot) {
            size_t i = static_cast<size_t>(offered[slot] - 1);
            engine::SceneObject* b = i < emoteButtons.size() ? emoteButtons[i] : nullptr;
            if (!b) continue;
            if (auto* rt = b->GetComponent<engine::ui::RectTransform>(); rt && slot < slotPositions.size())
                rt->anchoredPosition = slotPositions[slot];
            SetActive(b, true);
        }
    }
    SetActive(picker, open);
}

// Closes the picker even if the emote is then refused. No bubble is shown here; that happens when
// a TargetEmote arrives.
void EmoteBar::Send(int emoteId) {
    SetActive(picker, false);
    if (!protocol::EmoteLookOf(emoteId) || othersChoosingTrump_) return;
    if (player_) player_->RequestSendEmote(emoteId);
}

void EmoteBar::ToggleMute() {
    muted_ = !muted_;
    if (muteText) muteText->text = muted_ ? "شکلک دیگران: خاموش" : "شکلک دیگران: روشن";
    if (!muted_) return;
    // Starts at 1 because muting covers the other seats; the player's own bubble stays up.
    for (int k = 1; k < 4; ++k) {
        shownEmote_[k] = 0;
        SetActive(bubbles[k], false);
    }
}

int EmoteBar::BubbleEmote(int localSeat) const {
    return localSeat >= 0 && localSeat < 4 ? shownEmote_[localSeat] : 0;
}

void EmoteBar::On(const protocol::TargetEmote& call) {
    const protocol::EmoteLook* look = protocol::EmoteLookOf(call.emoteId);
    // ShowBubble indexes by seat and uses the look unchecked, so both must be validated before it
    // is called.
    if (!look || call.seat < 0 || call.seat > 3) return;  // the edge of the view: unknown emote or seat
    int k = LocalSeatOf(call.seat);
    if (k != 0 && muted_) return;
    ShowBubble(k, call.emoteId);
}

// Needs k in 0..3 and a known emote. A second emote from the same seat replaces the first and
// restarts its time. The sound plays even if the seat has no bubble object.
void EmoteBar::ShowBubble(int k, int emoteId) {
    const protocol::EmoteLook* look = protocol::EmoteLookOf(emoteId);
    engine::SceneObject* bubble = bubbles[k];
    shownEmote_[k] = emoteId;
    hideAt_[k] = Time().time + kBubbleSeconds;
    if (bubble) {
        SetText(bubble->Child(0), look->symbol);
        SetText(bubble->Child(1), look->caption);
        SetActive(bubble, true);
    }
    if (source && clip) source->PlayOneShot(clip, 1.0f);
}

void EmoteBar::SetEnabled(bool enabled) {
    // A copy, so adding emoteButton does not alter the member list that TogglePicker indexes by
    // emote id.
    std::vector<engine::SceneObject*> holders = emoteButtons;
    holders.push_back(emoteButton);
    for (engine::SceneObject* holder : holders) {
        if (!holder) continue;
        for (engine::ui::Button* b : holder->GetComponentsInChildren<engine::ui::Button>(true)) b->interactable = enabled;
    }
}

void EmoteBar::On(const protocol::TargetHokmSelectionStarted& call) {
    // Both are server seats, so they compare without LocalSeatOf. The flag also guards
    // TogglePicker and Send, because a picker already open is not closed here.
    othersChoosingTrump_ = call.hakemIndex != protocol::GameplayLoadData::playerIndex;
    SetEnabled(!othersChoosingTrump_);
}

void EmoteBar::On(const protocol::TargetHokmSelected&) {
    othersChoosingTrump_ = false;
    SetEnabled(true);
}

// Lifts the block as well, so one left over from the previous round cannot carry into the new one.
void EmoteBar::On(const protocol::TargetNewRoundStarted&) {
    othersChoosingTrump_ = false;
    SetEnabled(true);
}

}  // namespace client::match
