#pragma once
// The menu's own small pictures, drawn once on first use and kept in the
// texture store under "menu/..." names: the gem, coin and trophy icons of the
// header and the prices, and white rounded panels (tinted by the images that
// show them) at the exact size they are shown, so corners stay round.
// Main loop only.
#include <string>

#include "engine/ui/TextureStore.h"
#include "engine/ui/UiTypes.h"

namespace menus {

class MenuArt {
public:
    explicit MenuArt(engine::ui::TextureStore& store = engine::ui::TextureStore::Global()) : store_(store) {}

    engine::ui::Sprite Gem();
    engine::ui::Sprite Coin();
    engine::ui::Sprite Trophy();
    // A white rounded rectangle of the given size and corner radius (UI units,
    // drawn at half resolution).
    engine::ui::Sprite Panel(int width, int height, int radius);
    // One card face of a design, made alone (the shop and the home page show
    // a few faces of every design, not whole decks).
    engine::ui::Sprite CardFace(int design, int cardId);
    // The menu's whole-screen background: a deep blue gradient under a faint
    // pattern of the four suits, one texture at half the 1080 x 1920 size (one
    // full-screen quad to draw instead of two blended layers).
    engine::ui::Sprite Background();
    // A white disc.
    engine::ui::Sprite Disc();

private:
    engine::ui::TextureStore& store_;
};

}  // namespace menus
