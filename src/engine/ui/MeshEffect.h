#pragma once
// A component that changes a graphic's mesh after it is built (gradients and
// similar effects). Effects on the same object run in component order each
// time the mesh is rebuilt; each decides itself whether it is active.
#include <vector>

#include "engine/ui/UiTypes.h"

namespace engine::ui {

class MeshEffect {
public:
    virtual ~MeshEffect() = default;
    // Receives the triangle list (3 vertices per triangle, local space) and
    // replaces it.
    virtual void ModifyMesh(std::vector<UIVertex>& vertices) = 0;
};

}  // namespace engine::ui
