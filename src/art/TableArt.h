#pragma once
// Generated table tops (the cosmetic tables), numbered from 1: a felt with a
// soft light in the middle inside a rim, each with a pattern and a centre
// mark of its own (a suit, a star, a lattice). Drawn in units of a kSize
// square at any scale, so the app draws them at the size they are shown.
#include "art/Bitmap.h"

namespace art {

class TableArt {
public:
    static constexpr int kCount = 5;
    static constexpr int kSize = 256;
    // The table of id at kSize * scale pixels square; empty for an unknown id.
    static Bitmap Table(int id, float scale = 1.0f);
};

}  // namespace art
