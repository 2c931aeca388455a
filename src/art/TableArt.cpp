#include "art/TableArt.h"

#include <algorithm>
#include <cmath>

#include "art/Painter.h"

namespace art {

namespace {

struct Felt {
    Rgba felt, rim, trim;
};

const Felt kFelts[TableArt::kCount] = {
    {{26, 110, 60, 255}, {110, 64, 30, 255}, {200, 160, 80, 255}},
    {{30, 70, 130, 255}, {60, 40, 30, 255}, {190, 190, 200, 255}},
    {{130, 30, 40, 255}, {50, 30, 20, 255}, {220, 180, 90, 255}},
    {{0, 120, 130, 255}, {240, 230, 210, 255}, {30, 60, 120, 255}},
    {{60, 40, 90, 255}, {25, 25, 30, 255}, {230, 190, 70, 255}},
};

// The felt's own pattern and centre mark, faint so cards stay readable on it.
void DrawPattern(Painter& p, int id, const Felt& f, float s, float c) {
    const Rgba faint{f.trim.r, f.trim.g, f.trim.b, 40};
    switch (id) {
        case 1:  // a club in the middle
            p.FillCircle(c, c - 12, 12, faint);
            p.FillCircle(c - 13, c + 6, 12, faint);
            p.FillCircle(c + 13, c + 6, 12, faint);
            p.FillPolygon({{c - 5, c}, {c + 5, c}, {c + 9, c + 26}, {c - 9, c + 26}}, faint);
            break;
        case 2:  // a lattice of thin diagonal lines, in short pieces (a long
                 // diagonal's bounding box would be the whole table)
            for (float t = -s; t < s; t += 32) {
                for (int k = 0; k < 8; ++k) {
                    float a = (s - 28) * k / 8, b = (s - 28) * (k + 1) / 8;
                    auto onFelt = [s](float x0, float x1) { return std::min(x0, x1) >= 20 && std::max(x0, x1) <= s - 20; };
                    if (onFelt(t + a, t + b)) p.FillLine({t + a, 14 + a}, {t + b, 14 + b}, 1.6f, faint);
                    if (onFelt(t + s - a, t + s - b)) p.FillLine({t + s - a, 14 + a}, {t + s - b, 14 + b}, 1.6f, faint);
                }
            }
            break;
        case 3:  // a diamond in a ring of dots
            p.FillPolygon({{c, c - 30}, {c + 22, c}, {c, c + 30}, {c - 22, c}}, faint);
            for (int i = 0; i < 16; ++i) {
                float a = float(i) * 3.14159265f / 8;
                p.FillCircle(c + 80 * std::cos(a), c + 80 * std::sin(a), 3, faint);
            }
            break;
        case 4:  // an eight-pointed star
            for (int i = 0; i < 8; ++i) {
                float a = float(i) * 3.14159265f / 4, b = a + 3.14159265f / 8, e = a - 3.14159265f / 8;
                p.FillPolygon({{c + 36 * std::cos(a), c + 36 * std::sin(a)}, {c + 12 * std::cos(b), c + 12 * std::sin(b)},
                               {c, c}, {c + 12 * std::cos(e), c + 12 * std::sin(e)}},
                              faint);
            }
            break;
        default:  // a heart and corner studs on the rim
            p.FillCircle(c - 11, c - 6, 13, faint);
            p.FillCircle(c + 11, c - 6, 13, faint);
            p.FillPolygon({{c - 23, c - 2}, {c + 23, c - 2}, {c, c + 26}}, faint);
            for (float x : {22.0f, s - 22}) {
                for (float y : {22.0f, s - 22}) p.FillCircle(x, y, 4, f.trim);
            }
            break;
    }
}

}  // namespace

Bitmap TableArt::Table(int id, float scale) {
    if (id < 1 || id > kCount || !(scale > 0)) return {};
    const Felt& f = kFelts[id - 1];
    const float s = kSize, c = s / 2;
    const int pixels = std::max(1, int(std::lround(kSize * scale)));
    Bitmap image(pixels, pixels);
    Painter p(image, scale);
    p.FillRoundedRect(0, 0, s, s, 40, f.rim);
    p.FillRoundedRect(10, 10, s - 20, s - 20, 32, f.trim);
    p.FillRoundedRect(14, 14, s - 28, s - 28, 28, f.felt);
    // Light falls on the middle of the felt: brighten by distance, in one
    // pass over the pixels (the same steps as eight stacked discs, drawn at
    // any size without eight passes).
    const Rgba light = Mix(f.felt, {255, 255, 255, 255}, 0.22f);
    const float radius = (s / 2 - 20) * scale, centre = c * scale;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            float d = std::hypot(x + 0.5f - centre, y + 0.5f - centre) / radius;
            if (d >= 1) continue;
            int discs = std::min(8, int((1 - d) * 8) + 1);  // discs of radius (1 - k/8) covering this pixel
            float alpha = 1 - std::pow(1 - 30.0f / 255, float(discs));
            image.Blend(x, y, {light.r, light.g, light.b, 255}, alpha);
        }
    }
    p.FillRing(c, c, 54, 51, Mix(f.trim, f.felt, 0.5f));
    DrawPattern(p, id, f, s, c);
    return image;
}

}  // namespace art
