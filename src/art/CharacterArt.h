#pragma once
// Generated character portraits (the cosmetic characters), numbered from 1,
// each with a look of its own (hair, clothes, and one mark: glasses,
// earrings, a moustache, a scarf's pattern or a beard). Drawn in units of a
// kWidth x kHeight portrait at any scale, so the app draws them at the size
// they are shown.
#include "art/Bitmap.h"

namespace art {

class CharacterArt {
public:
    static constexpr int kCount = 5;
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 200;
    // The portrait of character id at kWidth * scale x kHeight * scale
    // pixels; an empty image for an unknown id.
    static Bitmap Portrait(int id, float scale = 1.0f);
    // The same character without its backdrop and halo, on a transparent
    // ground: tinted black it is the character's silhouette.
    static Bitmap Figure(int id, float scale = 1.0f);

private:
    static Bitmap Draw(int id, float scale, bool backdrop);
};

}  // namespace art
