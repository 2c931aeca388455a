#pragma once
// Square suit icons (trump marker, shop tiles): the suit symbol in its colour
// on a transparent ground. Suits as card ids number them (Clubs 0 .. Spades 3).
#include "art/Image.h"

namespace art {

class SuitIconArt {
public:
    static Image Icon(int suit, int size = 64);
};

}  // namespace art
