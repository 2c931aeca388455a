#include "art/TableArt.h"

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

}  // namespace

Image TableArt::Table(int id) {
    if (id < 1 || id > kCount) return {};
    const Felt& f = kFelts[id - 1];
    const float s = kSize, c = s / 2;
    Image image(kSize, kSize);
    Painter p(image);
    p.FillRoundedRect(0, 0, s, s, 40, f.rim);
    p.FillRoundedRect(10, 10, s - 20, s - 20, 32, f.trim);
    p.FillRoundedRect(14, 14, s - 28, s - 28, 28, f.felt);
    // Light falls on the middle of the felt: brighten by distance.
    const Rgba light = Mix(f.felt, {255, 255, 255, 255}, 0.22f);
    for (int ring = 0; ring < 8; ++ring) {
        float r = (s / 2 - 20) * (1 - ring / 8.0f);
        p.FillCircle(c, c, r, {light.r, light.g, light.b, 30});
    }
    p.FillRing(c, c, 54, 51, Mix(f.trim, f.felt, 0.5f));
    return image;
}

}  // namespace art
