/*
 * Turns drawing code into sprites, using the texture store as a cache keyed by name. A picture is
 * painted only when its name is not found there. Whatever varies the pixels, such as a panel's
 * size or a card's design, must therefore be part of the name, or two different pictures would
 * share one texture.
 */
#include "menus/MenuArt.h"

#include "art/CardArt.h"
#include "art/Bitmap.h"
#include "art/Painter.h"
#include "art/SuitIconArt.h"

namespace menus {

namespace {

// Looks the name up before adding, so an existing texture is reused; handle 0 means not found. The
// sprite's size comes from the bitmap.
engine::ui::Sprite Stored(engine::ui::TextureStore& store, const std::string& name, const art::Bitmap& image) {
    engine::ui::Sprite s;
    s.texture = store.Find(name);
    if (s.texture == 0) s.texture = store.Add(name, image.Width(), image.Height(), image.Bytes());
    s.pixelWidth = image.Width();
    s.pixelHeight = image.Height();
    return s;
}

// On a hit, neither the bitmap nor the draw call is needed. The size then comes from the
// arguments, not the store, so a name must keep the same w and h in every call.
template <class Draw>
engine::ui::Sprite Cached(engine::ui::TextureStore& store, const std::string& name, int w, int h, Draw draw) {
    engine::ui::Sprite s;
    s.texture = store.Find(name);
    if (s.texture != 0) {
        s.pixelWidth = w;
        s.pixelHeight = h;
        return s;
    }
    art::Bitmap image(w, h);
    art::Painter p(image);
    draw(p);
    return Stored(store, name, image);
}

}  // namespace

engine::ui::Sprite MenuArt::Gem() {
    return Cached(store_, "menu/gem", 96, 96, [](art::Painter& p) {
        // A cut stone seen from the front: table, crown facets and the pavilion point.
        p.FillPolygon({{20, 30}, {76, 30}, {92, 44}, {48, 90}, {4, 44}}, {40, 170, 255, 255});
        // Later polygons cover earlier ones, so the facets must follow the full outline.
        p.FillPolygon({{20, 30}, {76, 30}, {64, 44}, {32, 44}}, {150, 225, 255, 255});
        p.FillPolygon({{32, 44}, {64, 44}, {48, 90}}, {80, 200, 255, 255});
        p.FillPolygon({{4, 44}, {32, 44}, {48, 90}}, {20, 120, 220, 255});
        p.FillPolygon({{24, 32}, {36, 32}, {30, 40}}, {255, 255, 255, 230});
    });
}

engine::ui::Sprite MenuArt::Coin() {
    return Cached(store_, "menu/coin", 96, 96, [](art::Painter& p) {
        // The darker disc sits 4 pixels lower than the bright one, leaving a crescent below that
        // reads as the coin's edge.
        p.FillCircle(48, 50, 42, {190, 120, 20, 255});
        p.FillCircle(48, 46, 42, {255, 196, 40, 255});
        p.FillRing(48, 46, 32, 26, {230, 150, 20, 255});
        p.FillPolygon({{48, 26}, {60, 46}, {48, 66}, {36, 46}}, {255, 235, 140, 255});
    });
}

engine::ui::Sprite MenuArt::Trophy() {
    return Cached(store_, "menu/trophy", 96, 96, [](art::Painter& p) {
        art::Rgba gold{255, 200, 50, 255}, dark{200, 140, 20, 255};
        // The handles come first so that the bowl covers their inner parts.
        p.FillRing(20, 34, 16, 10, dark);
        p.FillRing(76, 34, 16, 10, dark);
        p.FillPolygon({{18, 14}, {78, 14}, {72, 46}, {56, 60}, {40, 60}, {24, 46}}, gold);
        p.FillRect(42, 58, 12, 16, dark);
        p.FillRoundedRect(26, 72, 44, 14, 4, gold);
        p.FillPolygon({{30, 18}, {40, 18}, {36, 44}, {30, 40}}, {255, 240, 170, 255});
    });
}

engine::ui::Sprite MenuArt::Panel(int width, int height, int radius) {
    // Halves the size but keeps at least one pixel. The name uses the halved size with the full
    // radius: 301 x 80 with radius 24 becomes "menu/panel/150x40r24", drawn with corners of 12,
    // and a width of 300 shares that texture.
    int w = width / 2 > 1 ? width / 2 : 1, h = height / 2 > 1 ? height / 2 : 1;
    std::string name = "menu/panel/" + std::to_string(w) + "x" + std::to_string(h) + "r" + std::to_string(radius);
    return Cached(store_, name, w, h, [w, h, radius](art::Painter& p) {
        p.FillRoundedRect(0, 0, float(w), float(h), radius / 2.0f, {255, 255, 255, 255});
    });
}

// Does not go through Cached, because the face's size is known only once it is made; on a hit the
// store supplies the whole sprite.
engine::ui::Sprite MenuArt::CardFace(int design, int cardId) {
    std::string name = "menu/card/" + std::to_string(design) + "/" + std::to_string(cardId);
    engine::ui::Sprite s;
    s.texture = store_.Find(name);
    if (s.texture != 0) return store_.WholeSprite(name);
    art::Bitmap face = art::CardArt::Face(design, cardId);
    // An empty face gives an empty sprite and stores nothing, so the next call tries again.
    if (face.Empty()) return {};
    return Stored(store_, name, face);
}

engine::ui::Sprite MenuArt::Background() {
    return Cached(store_, "menu/background", 540, 960, [](art::Painter& p) {
        p.VerticalGradient({26, 51, 107, 255}, {8, 13, 33, 255});
        // The suits in 45-pixel cells, four to a strip, a twentieth strong.
        const int cell = 45;
        art::Bitmap strip = art::SuitIconArt::Strip(cell, {255, 255, 255, 255});
        art::Bitmap& target = p.Target();
        for (int y = 0; y < target.Height(); ++y) {
            for (int x = 0; x < target.Width(); ++x) {
                // The remainders repeat the strip in both directions. With four cells it is 180 x
                // 45, so target pixel (200, 50) reads strip pixel (20, 5), and the bottom row of
                // cells is cut off at 960.
                art::Rgba ink = strip.At(x % strip.Width(), y % strip.Height());
                if (ink.a > 0) target.Blend(x, y, ink, 0.05f);
            }
        }
    });
}

engine::ui::Sprite MenuArt::Disc() {
    // Radius 63 around the centre of a 128-pixel square leaves a one-pixel margin, so the rim is
    // not clipped.
    return Cached(store_, "menu/disc", 128, 128, [](art::Painter& p) { p.FillCircle(64, 64, 63, {255, 255, 255, 255}); });
}

}  // namespace menus
