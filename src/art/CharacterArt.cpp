/*
 * Paints characters from plain shapes, back to front, so the order of the calls decides what
 * covers what. Portrait and Figure share one drawing routine and differ only in whether the
 * backdrop goes down first. Colours and hair style come from a table, while the distinguishing
 * mark is chosen by id and painted last. Coordinates stay in portrait units throughout, and the
 * painter turns them into pixels.
 */
#include "art/CharacterArt.h"

#include <algorithm>
#include <cmath>

#include "art/Painter.h"

namespace art {

namespace {

struct Look {
    Rgba backdrop, skin, hair, clothes, accent;
    int hairStyle;  // 0 short, 1 long, 2 cap, 3 scarf, 4 bald with beard
};

// Row 0 belongs to character 1, so Draw looks up id - 1 while DrawMark switches on the id itself.
// A larger kCount needs a new row here and a mark of its own, or the new character falls into the
// default case there.
const Look kLooks[CharacterArt::kCount] = {
    {{70, 120, 180, 255}, {236, 200, 170, 255}, {50, 35, 25, 255}, {40, 60, 110, 255}, {230, 230, 240, 255}, 0},
    {{170, 70, 110, 255}, {222, 180, 150, 255}, {25, 20, 20, 255}, {120, 30, 60, 255}, {240, 200, 90, 255}, 1},
    {{60, 140, 100, 255}, {200, 150, 115, 255}, {90, 60, 30, 255}, {30, 90, 60, 255}, {250, 250, 250, 255}, 2},
    {{200, 140, 60, 255}, {240, 210, 185, 255}, {20, 60, 120, 255}, {150, 80, 20, 255}, {0, 150, 160, 255}, 3},
    {{90, 80, 150, 255}, {180, 130, 100, 255}, {120, 120, 120, 255}, {60, 50, 90, 255}, {220, 180, 60, 255}, 4},
};

// The one mark that tells each character apart at a glance.
void DrawMark(Painter& p, int id, const Look& k, float cx) {
    const Rgba dark{30, 25, 25, 255};
    switch (id) {
        case 1:  // round glasses
            // The rings sit around the eyes that Draw puts at cx - 13 and cx + 13. With an outer
            // radius of 10 their near edges are at cx - 3 and cx + 3, just where the bridge starts
            // and ends.
            p.FillRing(cx - 13, 86, 10, 7.5f, dark);
            p.FillRing(cx + 13, 86, 10, 7.5f, dark);
            p.FillLine({cx - 3, 85}, {cx + 3, 85}, 2.5f, dark);
            break;
        case 2:  // gold earrings and a necklace
            p.FillCircle(cx - 36, 100, 5, k.accent);
            p.FillCircle(cx + 36, 100, 5, k.accent);
            for (int i = -3; i <= 3; ++i) p.FillCircle(cx + 9.0f * i, 158 + 0.6f * i * i, 3.5f, k.accent);
            break;
        case 3:  // moustache
            p.FillEllipse(cx - 9, 99, 10, 4.5f, k.hair);
            p.FillEllipse(cx + 9, 99, 10, 4.5f, k.hair);
            break;
        case 4:  // dotted scarf
            for (int i = 0; i < 4; ++i) {
                // An x offset of 40 is the middle of the 8-unit scarf strips, which run from 36 to
                // 44 on both sides of cx.
                p.FillCircle(cx - 40, 66 + 12.0f * i, 2.5f, k.accent);
                p.FillCircle(cx + 40, 66 + 12.0f * i, 2.5f, k.accent);
            }
            break;
        default:  // a tie under the beard
            p.FillPolygon({{cx - 6, 150}, {cx + 6, 150}, {cx + 9, 190}, {cx, 200}, {cx - 9, 190}}, k.accent);
            break;
    }
}

}  // namespace

Bitmap CharacterArt::Portrait(int id, float scale) { return Draw(id, scale, true); }

Bitmap CharacterArt::Figure(int id, float scale) { return Draw(id, scale, false); }

Bitmap CharacterArt::Draw(int id, float scale, bool backdrop) {
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales.
    if (id < 1 || id > kCount || !(scale > 0)) return {};
    const Look& k = kLooks[id - 1];
    const float w = kWidth, h = kHeight, cx = w / 2;
    // A scale of 0.5 gives 80 x 100 pixels. The lower limit of 1 keeps a tiny scale, whose size
    // rounds to 0, from producing an image without pixels.
    Bitmap image(std::max(1, int(std::lround(kWidth * scale))), std::max(1, int(std::lround(kHeight * scale))));
    Painter p(image, scale);
    if (backdrop) {
        p.FillRoundedRect(0, 0, w, h, 18, k.backdrop);
        p.FillCircle(cx, 80, 64, Mix(k.backdrop, {255, 255, 255, 255}, 0.18f));
    }
    // Long hair and the scarf's back go down before the body, so clothes, neck and face cover
    // their middle and only the edges stay visible.
    if (k.hairStyle == 1 || k.hairStyle == 3) p.FillRoundedRect(cx - 42, 50, 84, 100, 30, k.hair);
    // Shoulders and collar.
    p.FillEllipse(cx, h + 10, 72, 62, k.clothes);
    p.FillPolygon({{cx - 14, 148}, {cx + 14, 148}, {cx, 168}}, k.accent);
    // Ends at 148, where the collar begins and where the clothes ellipse has its top (210 - 62).
    p.FillRect(cx - 12, 118, 24, 30, k.skin);  // neck
    p.FillEllipse(cx, 88, 36, 44, k.skin);       // face
    switch (k.hairStyle) {
        case 0: p.FillEllipse(cx, 58, 38, 20, k.hair); break;
        case 1: p.FillEllipse(cx, 56, 40, 22, k.hair); break;
        case 2:
            p.FillEllipse(cx, 56, 40, 18, k.accent);
            p.FillRect(cx - 40, 56, 80, 8, k.accent);
            p.FillRect(cx - 8, 40, 16, 8, k.hair);
            break;
        case 3:
            p.FillEllipse(cx, 54, 44, 24, k.hair);
            p.FillRect(cx - 44, 54, 8, 50, k.hair);
            p.FillRect(cx + 36, 54, 8, 50, k.hair);
            break;
        default:
            p.FillEllipse(cx, 112, 30, 22, k.hair);  // beard
            // Skin over the upper part of the beard leaves it visible only below the mouth area:
            // on the centre line it runs from 106 to 134.
            p.FillEllipse(cx, 96, 38, 10, k.skin);
            break;
    }
    // Eyes, brows and a smile.
    const Rgba dark{30, 25, 25, 255};
    // Eyes and brows come after the hair, whose front ellipses reach down to between 74 and 78 and
    // would otherwise cover the brows.
    p.FillCircle(cx - 13, 86, 4, dark);
    p.FillCircle(cx + 13, 86, 4, dark);
    p.FillLine({cx - 19, 76}, {cx - 7, 74}, 2.5f, dark);
    p.FillLine({cx + 7, 74}, {cx + 19, 76}, 2.5f, dark);
    // The smile is the lower part of an elliptical band. On the centre line it runs from about
    // 108.9 (100 + 12 * sqrt(0.55)) to 112, inside the box that ends at 114.
    p.FillShape(cx - 14, 100, cx + 14, 114,
                [&](float x, float y) {
                    float dx = (x - cx) / 14, dy = (y - 100) / 12;
                    float d = dx * dx + dy * dy;
                    return y >= 101 && d <= 1 && d >= 0.55f;
                },
                {170, 60, 60, 255});
    DrawMark(p, id, k, cx);
    return image;
}

}  // namespace art
