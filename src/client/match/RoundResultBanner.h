#pragma once
// The banner that marks the end of a round: "این دور را بردیم" when the own
// team won it, "این دور را باختیم" when the other team did, shown for about
// 1.5 s. It follows the match score (rounds won per team, as the own team
// sees it), starting from 0:0: a score where exactly one side gained one
// round is a round's end; any other change (a state sync's jump) only sets
// what it compares with.
//
// One per match scene, told each score by GameplayManager; main loop only.
#include <string>

#include "engine/Component.h"
#include "engine/RoutineScheduler.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace client::match {

class RoundResultBanner : public engine::CopyableComponent<RoundResultBanner> {
public:
    static constexpr const char* WonText = "این دور را بردیم";
    static constexpr const char* LostText = "این دور را باختیم";

    engine::SceneObject* banner = nullptr;  // hidden by the scene until a round ends
    engine::ui::Text* text = nullptr;
    engine::ui::Image* background = nullptr;
    engine::ui::Color wonColour{0.08f, 0.4f, 0.2f, 0.95f};
    engine::ui::Color lostColour{0.5f, 0.1f, 0.1f, 0.95f};
    float seconds = 1.5f;

    void OnMatchScore(int own, int enemy);
    void Show(bool won);

    void RemapReferences(const engine::ObjectMap& map) override;

private:
    engine::Routine HideLater();
    int own_ = 0;
    int enemy_ = 0;
    engine::RoutineHandle timer_;
};

}  // namespace client::match
