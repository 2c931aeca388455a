#pragma once
// Lays the children of a hand parent out as a fan: an arch of slightly turned
// cards, centred on the parent, in child order. Every frame each card glides
// a share of the way to its place (an exponential approach), so adding,
// removing or reordering cards needs no call and a change mid-glide simply
// redirects the cards. A card's HandCardMotion, when it has one, lifts it
// above its place and shakes it sideways. Main loop only.
#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace client::match {

class CardHandCurve : public engine::CopyableComponent<CardHandCurve> {
public:
    float spacing = 120;          // horizontal distance between neighbouring cards
    float curveStrength = 0.002f; // how fast the arch drops away from the centre
    float rotationStrength = 5;   // how much cards tilt with their distance from the centre
    float moveSpeed = 10;         // share of the way covered per second

    int lastChildCount = -1;

    struct Target {
        engine::ui::Vector2 position;
        float rotation = 0;  // degrees, counter-clockwise
    };
    // The place of child i of n.
    Target TargetOf(int index, int count) const;
    // Puts every card at its place at once (after settings were edited).
    void SnapToTargets();
    // One step of the glide with the given frame duration.
    void Step(float deltaTime);

    void OnFirstFrame() override;
    void OnFrame() override;
};

// Turns `from` toward `to` (degrees) by the share t along the shorter way, as
// a normalized interpolation of the two rotations.
float InterpolateRotation(float from, float to, float t);

}  // namespace client::match
