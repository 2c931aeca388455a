#pragma once
// Generated character portraits (the cosmetic characters), numbered from 1.
#include "art/Image.h"

namespace art {

class CharacterArt {
public:
    static constexpr int kCount = 5;
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 200;
    // The portrait of character id; an empty image for an unknown id.
    static Image Portrait(int id);
};

}  // namespace art
