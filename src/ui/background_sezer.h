#pragma once
// Stretches its own UI element to the whole screen (backgrounds).
#include "engine/Component.h"

namespace ui {

class background_sezer : public engine::CopyableComponent<background_sezer> {
public:
    void OnCreated() override { Fit(); }
    void OnFrame() override { Fit(); }
    void Fit();
};

}  // namespace ui
