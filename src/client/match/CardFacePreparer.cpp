#include "client/match/CardFacePreparer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "engine/ObjectMap.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextureStore.h"

namespace client::match {

std::vector<CardFacePreparer::Work> CardFacePreparer::Plan() const {
    std::vector<Work> plan;
    if (!face) return plan;
    engine::ui::TextureStore& textures = store ? *store : engine::ui::TextureStore::Global();
    for (const auto& [w, h] : sizes_) {
        for (int id = 0; id < 52; ++id) {
            engine::ui::Sprite s = face(id);
            if (s.texture != 0 && textures.IsScalable(s.texture)) plan.push_back(Work{s.texture, w, h});
        }
    }
    return plan;
}

void CardFacePreparer::OnFrame() {
    engine::ui::TextureStore& textures = store ? *store : engine::ui::TextureStore::Global();
    if (!textures.shownInAWindow) return;  // headless: nothing is ever drawn
    // The sizes as shown now: a new window size plans again.
    std::vector<std::pair<int, int>> sizes;
    for (engine::SceneObject* o : sizeOf) {
        auto* rt = o ? engine::ui::RectTransform::Of(o) : nullptr;
        if (!rt) continue;
        // Edge lengths, not bounds: a turned card is drawn at its own size.
        std::array<engine::ui::Vector2, 4> c = rt->ScreenCorners();  // bottom-left, top-left, top-right, bottom-right
        float w = std::hypot(c[3].x - c[0].x, c[3].y - c[0].y), h = std::hypot(c[1].x - c[0].x, c[1].y - c[0].y);
        std::pair<int, int> size{int(std::lround(w)), int(std::lround(h))};
        if (size.first > 0 && size.second > 0 && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    }
    if (sizes != sizes_) {
        sizes_ = sizes;
        work_ = Plan();
        next_ = 0;
    }
    if (next_ >= work_.size()) return;
    auto start = std::chrono::steady_clock::now();
    // At least one a frame, then as many as the budget holds.
    do {
        const Work& w = work_[next_++];
        if (!textures.HasSize(w.texture, w.width, w.height)) textures.AtSize(w.texture, w.width, w.height);
    } while (next_ < work_.size() &&
             std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budgetSeconds);
}

void CardFacePreparer::RemapReferences(const engine::ObjectMap& map) {
    for (engine::SceneObject*& o : sizeOf) o = map.Map(o);
}

}  // namespace client::match
