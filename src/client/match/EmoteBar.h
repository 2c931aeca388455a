#pragma once
// Emotes in the match scene. The emote button opens a small panel with the
// player's selected emotes and a switch that mutes the other seats' emotes
// for this match; a tap sends one (CmdSendEmote). Every seat's emote comes
// back from the server (TargetEmote) and shows as a bubble by the sender's
// portrait for two seconds with a short sound; the own ones always show,
// the others' only while not muted. While another seat chooses trump the
// button and the panel's emotes are greyed out and take no tap (the server
// drops emotes then anyway).
//
// Bubble k (local seat k, 0 = this player) has child 0 the symbol label and
// child 1 the word label. Lives on the match scene; attaches to the local
// player object on its first frame and forgets it when it goes. Main loop only.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/AudioDevice.h"
#include "engine/ui/UiTypes.h"
#include "protocol/HokmPlayerListener.h"

namespace engine {
class SceneObject;
}  // namespace engine
namespace engine::ui {
class AudioSource;
class Button;
class Text;
}  // namespace engine::ui

namespace client::match {

class EmoteBar : public engine::Component, public protocol::HokmPlayerListener {
public:
    static constexpr double kBubbleSeconds = 2.0;

    std::array<engine::SceneObject*, 4> bubbles{};
    engine::SceneObject* picker = nullptr;      // the panel of emotes, hidden until the button opens it
    engine::SceneObject* emoteButton = nullptr;  // opens and closes the panel
    // One button per known emote id (entry i is emote i + 1), shown when
    // selected, at the panel's slots in the order of the selection.
    std::vector<engine::SceneObject*> emoteButtons;
    std::vector<engine::ui::Vector2> slotPositions;
    engine::ui::Text* muteText = nullptr;
    engine::ui::AudioSource* source = nullptr;
    engine::ui::AudioClip clip;
    // The profile's selected emotes ("1,3"); "1" when unset.
    std::function<std::string()> selectedEmotes;

    void TogglePicker();
    void Send(int emoteId);
    void ToggleMute();

    bool Muted() const { return muted_; }
    // False while another seat chooses trump.
    bool SendingAllowed() const { return !othersChoosingTrump_; }
    // The emote a local seat's bubble shows, 0 when none.
    int BubbleEmote(int localSeat) const;
    // The emote ids the panel offers, in the profile's order.
    std::vector<int> OfferedEmotes() const;

    EmoteBar() = default;
    std::unique_ptr<engine::Component> Clone() const override;
    void RemapReferences(const engine::ObjectMap& map) override;
    void OnFirstFrame() override;
    void OnFrame() override;
    void OnRemoved() override;

    // protocol::HokmPlayerListener
    using protocol::HokmPlayerListener::On;
    void On(const protocol::TargetEmote& call) override;
    void On(const protocol::TargetHokmSelectionStarted& call) override;
    void On(const protocol::TargetHokmSelected& call) override;
    void On(const protocol::TargetNewRoundStarted& call) override;

private:
    void Attach();
    void ShowBubble(int localSeat, int emoteId);
    void SetEnabled(bool enabled);

    protocol::HokmPlayer* player_ = nullptr;
    std::array<int, 4> shownEmote_{};
    std::array<double, 4> hideAt_{};
    bool muted_ = false;
    bool othersChoosingTrump_ = false;
};

}  // namespace client::match
