#pragma once
// Stretches its own UI element's width to the whole screen width, keeping its
// height (full-width bars).
#include "engine/Component.h"

namespace ui {

class eleman_sizefiller : public engine::CopyableComponent<eleman_sizefiller> {
public:
    void OnCreated() override { Fit(); }
    void OnFrame() override { Fit(); }
    void Fit();
};

}  // namespace ui
