/*
 * Builds an element's mesh by letting the subclass fill an emptied vertex list, then running the
 * object's mesh effects over it.
 */
#include "engine/ui/Graphic.h"

#include "engine/SceneObject.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

RectTransform* Graphic::GetRectTransform() const { return RectTransform::Of(Object()); }

void Graphic::BuildMesh(std::vector<UIVertex>& out) const {
    out.clear();
    PopulateMesh(out);
    if (!Object()) return;
    // Effects run in component order, each changing the previous one's result.
    for (size_t i = 0; i < Object()->ComponentCount(); ++i) {
        if (auto* effect = dynamic_cast<MeshEffect*>(Object()->ComponentAt(i))) effect->ModifyMesh(out);
    }
}

}  // namespace engine::ui
