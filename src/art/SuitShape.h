#pragma once
// The four suit symbols as inside tests, drawn from simple circles and
// triangles. Suits are numbered as card ids number them: Clubs 0, Diamonds 1,
// Hearts 2, Spades 3.
#include "art/Painter.h"

namespace art {

class SuitShape {
public:
    // Whether the point (u, v) of the unit box [-1, 1] x [-1, 1] (v downwards)
    // lies in the symbol of the suit. Unknown suits have no shape.
    static bool Inside(int suit, float u, float v);
    // Draws the symbol centred at (cx, cy), size pixels tall; upsideDown turns
    // it over, as on the lower half of a card.
    static void Draw(Painter& painter, int suit, float cx, float cy, float size, Rgba colour,
                     bool upsideDown = false);
    static bool IsRed(int suit) { return suit == 1 || suit == 2; }
};

}  // namespace art
