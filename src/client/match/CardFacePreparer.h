#pragma once
// Draws the selected card design's faces at the sizes the match shows them
// while the match is starting (its countdown), a few a frame within a time
// budget, so the deal and the first tricks find every face drawn at its
// size instead of drawing decks mid-frame (a deck's face is vector art drawn
// at the pixel size it is shown; see TextureStore).
//
// The sizes are those of the given elements (the hand card template, a table
// card) as the window shows them now, turned or not. Faces come from `face` (the view's own
// choice of design). Once every face is drawn at every size it does nothing;
// a change of window size starts it again. Headless (no window shows the
// store's textures) it draws nothing. One per match scene; main loop only.
#include <functional>
#include <utility>
#include <vector>

#include "engine/Component.h"
#include "engine/ui/UiTypes.h"

namespace engine::ui {
class TextureStore;
}  // namespace engine::ui

namespace client::match {

class CardFacePreparer : public engine::CopyableComponent<CardFacePreparer> {
public:
    std::vector<engine::SceneObject*> sizeOf;         // elements whose shown size a face takes
    std::function<engine::ui::Sprite(int cardId)> face;  // card ids 0..51
    double budgetSeconds = 0.004;                     // drawing time a frame may spend
    engine::ui::TextureStore* store = nullptr;        // the process-wide store when unset

    // Faces drawn at their sizes so far, and whether every one is.
    size_t Prepared() const { return next_; }
    bool Done() const { return !work_.empty() && next_ >= work_.size(); }

    void RemapReferences(const engine::ObjectMap& map) override;

protected:
    void OnFrame() override;

private:
    struct Work {
        engine::ui::TextureId texture;
        int width, height;
    };
    // The faces and sizes to draw; empty while no size is known.
    std::vector<Work> Plan() const;

    std::vector<Work> work_;
    std::vector<std::pair<int, int>> sizes_;
    size_t next_ = 0;
};

}  // namespace client::match
