#pragma once
// Shows a match replay (MatchReplay) on the local table view's layout: all
// four hands face up at the view's hand anchors, the trick at its trick
// anchors, each seat's name, the round, hakem and trump, the trick and round
// scores and what just happened. Play runs one step every stepSeconds; pause,
// step forward and step back from the on-screen buttons or the keys (space or
// Enter: play/pause, Right: next step, Left: previous step).
//
// Scene data: the replay (must outlive the scene), the anchors, the card
// template and the 52 faces in the local table view's order (Spades, Clubs,
// Hearts, Diamonds, Two to Ace), the texts. Main loop only.
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"
#include "replay/MatchReplay.h"

namespace engine::ui {
class Text;
}  // namespace engine::ui

namespace replay {

class MatchReplayView : public engine::CopyableComponent<MatchReplayView> {
public:
    const MatchReplay* replay = nullptr;
    std::vector<engine::SceneObject*> handAnchors = std::vector<engine::SceneObject*>(4, nullptr);
    std::vector<engine::SceneObject*> trickAnchors = std::vector<engine::SceneObject*>(4, nullptr);
    engine::SceneObject* cardPrefab = nullptr;
    std::vector<engine::ui::Sprite> cardSprites52;
    float cardSpacingX = 50;
    double stepSeconds = 0.8;
    int firstStep = 0;  // shown first (screenshots of a given moment)
    engine::ui::Text* captionText = nullptr;
    engine::ui::Text* roundText = nullptr;
    engine::ui::Text* scoreText = nullptr;
    engine::ui::Text* playButtonText = nullptr;  // "پخش" or "توقف"
    std::vector<engine::ui::Text*> seatNameTexts = std::vector<engine::ui::Text*>(4, nullptr);

    int Step() const { return step_; }
    bool Playing() const { return playing_; }
    void Show(int step);
    void StepForward();
    void StepBack();
    void TogglePlay();

    void OnFirstFrame() override;
    void OnFrame() override;
    void RemapReferences(const engine::ObjectMap& map) override;

    // Builds the texts and buttons on `canvas` (a 1080x1920 canvas: they sit
    // in the free band at the top) and adds the view to it.
    static MatchReplayView* AddTo(engine::SceneObject* canvas, const MatchReplay& replay,
                                  const std::vector<engine::SceneObject*>& handAnchors,
                                  const std::vector<engine::SceneObject*>& trickAnchors, engine::SceneObject* cardPrefab,
                                  std::vector<engine::ui::Sprite> cardSprites52);

private:
    // face: index among cardSprites52, -1 for none.
    void Spawn(engine::SceneObject* parent, int face, engine::ui::Vector2 offset, bool lit);
    void UpdateTexts(const ReplayStep& s);

    int step_ = 0;
    bool playing_ = false;
    double sinceStep_ = 0;
    std::vector<engine::SceneObject*> shown_;
};

}  // namespace replay
