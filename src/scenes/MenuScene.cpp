/*
 * Keeps a process-wide list of named builder functions and, on each load, lays out an empty frame
 * and runs the builders over it by rising order. They all receive the same parts struct, so an
 * object published in its map is found only by builders that run later.
 */
#include "scenes/MenuScene.h"

#include <algorithm>
#include <vector>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/ui/RectTransform.h"
#include "scenes/SceneKit.h"

namespace scenes {

namespace {

struct Entry {
    std::string name;
    int order = 0;
    int sequence = 0;
    MenuScene::Builder builder;
};

// The list is created on first use, so a builder may be added during static initialisation of
// another file.
std::vector<Entry>& Builders() {
    static std::vector<Entry> builders;
    return builders;
}

int nextSequence = 0;

}  // namespace

engine::SceneObject* MenuSceneParts::Named(const std::string& key) const {
    auto it = named.find(key);
    return it == named.end() ? nullptr : it->second;
}

// Replacing a builder gives it a new sequence number, so it then runs after its equals in order.
void MenuScene::AddBuilder(const std::string& name, int order, Builder builder) {
    RemoveBuilder(name);
    Builders().push_back(Entry{name, order, nextSequence++, std::move(builder)});
}

void MenuScene::RemoveBuilder(const std::string& name) {
    auto& list = Builders();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return e.name == name; }), list.end());
}

bool MenuScene::HasBuilder(const std::string& name) {
    const auto& list = Builders();
    return std::any_of(list.begin(), list.end(), [&](const Entry& e) { return e.name == name; });
}

void MenuScene::Build(engine::Scene& scene, const ClientServices& services) {
    using K = SceneKit;
    MenuSceneParts parts;
    parts.scene = &scene;
    parts.services = &services;
    parts.canvas = K::Canvas(scene, kName);
    if (services.art) K::Background(parts.canvas, *services.art, {0.06f, 0.20f, 0.30f, 1}, {0.02f, 0.05f, 0.12f, 1});

    // The bands meet without gaps: the header covers y 760 to 960, the pages -720 to 760 and the
    // bottom bar -960 to -720.
    parts.pageArea = K::Element(parts.canvas, "PageArea", {0, 20}, {K::kWidth, 1480});
    parts.strip = K::Element(parts.pageArea, "Strip", {0, 0}, {K::kWidth * int(PageCount), 1480});
    // These names must stay in the order of the Page enum, whose values index the slots.
    const char* pageNames[] = {"ShopPage", "LeaderboardPage", "HomePage", "SettingsPage", "LinksPage"};
    for (int i = 0; i < PageCount; ++i)
        parts.pages[i] = K::Element(parts.strip, pageNames[i], {(i - 2) * K::kWidth, 0}, {K::kWidth, 1480});
    parts.header = K::Element(parts.canvas, "Header", {0, 860}, {K::kWidth, 200});
    parts.bottomBar = K::Element(parts.canvas, "BottomBar", {0, -840}, {K::kWidth, 240});
    parts.overlay = K::Element(parts.canvas, "Overlay", {0, 0}, {K::kWidth, K::kHeight});
    parts.overlay->GetComponent<engine::ui::RectTransform>()->Stretch();

    // Sorting and running a copy lets a builder add or remove builders safely; the change counts
    // from the next load.
    std::vector<Entry> ordered = Builders();
    std::stable_sort(ordered.begin(), ordered.end(), [](const Entry& a, const Entry& b) {
        return a.order != b.order ? a.order < b.order : a.sequence < b.sequence;
    });
    for (Entry& e : ordered) e.builder(parts);
    // Modal panels stay above whatever the builders put on the canvas.
    parts.overlay->SetAsLastSibling();
}

}  // namespace scenes
