#pragma once
// Generated table tops (the cosmetic tables), numbered from 1: a felt with a
// soft light in the middle inside a rim.
#include "art/Image.h"

namespace art {

class TableArt {
public:
    static constexpr int kCount = 5;
    static constexpr int kSize = 256;
    static Image Table(int id);
};

}  // namespace art
