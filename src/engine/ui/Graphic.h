#pragma once
// A visible UI element: something the renderer draws and hit tests can find.
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {

class RectTransform;

class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    // Set by buttons and the like for their state; multiplied with color.
    Color tint{1, 1, 1, 1};
    // False: hit tests pass through this element.
    bool raycastTarget = true;

    RectTransform* GetRectTransform() const;
    // The element's mesh in local space, with the object's mesh effects applied.
    void BuildMesh(std::vector<UIVertex>& out) const;
    // The texture the mesh samples (0 = plain colour).
    virtual TextureId Texture() const { return 0; }
    // Non-null for a text label, which is drawn as text rather than as a mesh.
    virtual const class Text* AsText() const { return nullptr; }

protected:
    virtual void PopulateMesh(std::vector<UIVertex>& out) const = 0;
};

}  // namespace engine::ui
