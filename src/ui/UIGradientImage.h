#pragma once
// Recolours a UI element's vertices with a two-colour (horizontal or vertical)
// or four-corner gradient, multiplied into the vertices' own colours. With all
// colours white the element is unchanged.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/UiTypes.h"

namespace ui {

enum class GradientMode { Horizontal = 0, Vertical = 1, FourCorners = 2 };

class UIGradientImage : public engine::CopyableComponent<UIGradientImage>, public engine::ui::MeshEffect {
public:
    GradientMode mode = GradientMode::Vertical;
    engine::ui::Color colorA{1, 1, 1, 1};  // left or bottom
    engine::ui::Color colorB{1, 1, 1, 1};  // right or top
    engine::ui::Color topLeft{1, 1, 1, 1};
    engine::ui::Color topRight{1, 1, 1, 1};
    engine::ui::Color bottomLeft{1, 1, 1, 1};
    engine::ui::Color bottomRight{1, 1, 1, 1};

    void ModifyMesh(std::vector<engine::ui::UIVertex>& vertices) override;

    // The gradient colour at (u, v), each 0..1.
    engine::ui::Color ColourAt(float u, float v) const;
};

}  // namespace ui
