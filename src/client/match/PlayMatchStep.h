#pragma once
// The scripted player's `play-match [SECONDS]` step: in the match scene it
// plays as a person would, through the finger path: taps the trump panel's
// first offered suit when this client is hakem and a clickable card of the
// own hand on each own turn, until the win or lose panel shows. It fails
// when the scene is left first or the time (600 s by default) runs out.
namespace engine {
class SceneObject;
}  // namespace engine

namespace client::match {

// What a person would tap in the match scene now: the trump panel's suit of
// the first own card when the panel is offered, else the first card of the
// own hand that can be played; nullptr when there is nothing to tap.
engine::SceneObject* NextMatchTapTarget();

// Registers the step for the whole process (replacing the stand-in).
void RegisterPlayMatchStep();

}  // namespace client::match
