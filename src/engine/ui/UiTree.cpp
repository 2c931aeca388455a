#include "engine/ui/UiTree.h"

#include <algorithm>

#include "engine/SceneManager.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

std::vector<Canvas*> RootCanvases(SceneManager& scenes) {
    std::vector<Canvas*> canvases;
    for (Scene* scene : {&scenes.ActiveScene(), &scenes.PersistentScene()}) {
        scene->Walk([&](SceneObject& o) {
            Canvas* canvas = o.GetComponent<Canvas>();
            if (!canvas || !canvas->IsActiveAndEnabled()) return;
            RectTransform* rt = o.GetComponent<RectTransform>();
            if (rt && rt->ParentRect()) return;  // nested canvas: part of its parent's tree
            canvases.push_back(canvas);
        });
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return canvases;
}

}  // namespace engine
