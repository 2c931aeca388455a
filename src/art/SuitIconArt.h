#pragma once
// Square suit icons (trump marker, shop tiles): the suit symbol in its colour
// on a transparent ground. Suits as card ids number them (Clubs 0 .. Spades 3).
#include "art/Bitmap.h"

namespace art {

class SuitIconArt {
public:
    static Bitmap Icon(int suit, int size = 64);
    // The four suits side by side in one ink, each in a cell of size x size
    // pixels: a tile for repeating, scrolling backgrounds.
    static Bitmap Strip(int size, Rgba ink);
    // A square tile of the four suits, two by two, size pixels a cell, upright.
    static Bitmap Tile(int size, Rgba ink);
};

}  // namespace art
