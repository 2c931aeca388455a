#pragma once
// Fires the animation trigger "mode" on one animation controller when setin
// is called (bound in the scene data).
#include "engine/Component.h"

namespace engine::ui {
class Animator;
}  // namespace engine::ui

namespace ui {

class test : public engine::CopyableComponent<test> {
public:
    engine::ui::Animator* animator = nullptr;

    void setin();
    void RemapReferences(const engine::ObjectMap& map) override;
};

}  // namespace ui
