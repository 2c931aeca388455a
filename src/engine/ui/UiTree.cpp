#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine::ui {

namespace {

// Root canvases are objects with a Canvas and no RectTransform above them, so
// the search stops at the first RectTransform of every branch.
void FindRoots(SceneObject& o, std::vector<Canvas*>& out) {
    if (!o.ActiveSelf()) return;
    if (Canvas* canvas = o.GetComponent<Canvas>(); canvas && canvas->Enabled()) out.push_back(canvas);
    if (RectTransform::Of(&o)) return;
    for (size_t i = 0; i < o.ChildCount(); ++i) FindRoots(*o.Child(i), out);
}

}  // namespace

std::vector<Canvas*> RootCanvases(SceneManager& scenes) {
    std::vector<Canvas*> canvases;
    for (Scene* scene : {&scenes.ActiveScene(), &scenes.PersistentScene()}) {
        for (size_t i = 0; i < scene->RootCount(); ++i) FindRoots(*scene->Root(i), canvases);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

}  // namespace engine::ui
