/*
 * Lays out the suit symbols as a single icon, a row or a two-by-two tile, on bitmaps sized from
 * the cell.
 */
#include "art/SuitIconArt.h"

#include "art/SuitShape.h"

namespace art {

Bitmap SuitIconArt::Icon(int suit, int size) {
    if (suit < 0 || suit > 3 || size <= 0) return {};
    Bitmap image(size, size);
    Painter p(image);
    Rgba ink = SuitShape::IsRed(suit) ? Rgba{205, 25, 35, 255} : Rgba{25, 25, 25, 255};
    // At 64 pixels the symbol is 57.6 tall, leaving 3.2 on each side.
    SuitShape::Draw(p, suit, size / 2.0f, size / 2.0f, size * 0.9f, ink);
    return image;
}

Bitmap SuitIconArt::Strip(int size, Rgba ink) {
    if (size <= 0) return {};
    Bitmap image(size * 4, size);
    Painter p(image);
    for (int suit = 0; suit < 4; ++suit)
        SuitShape::Draw(p, suit, size * (suit + 0.5f), size / 2.0f, size * 0.55f, ink);
    return image;
}

Bitmap SuitIconArt::Tile(int size, Rgba ink) {
    if (size <= 0) return {};
    // Clubs and Diamonds above, Hearts and Spades below, each in a square cell.
    Bitmap image(size * 2, size * 2);
    Painter p(image);
    // The remainder picks the column and the quotient the row: suit 3 with 40-pixel cells is
    // centred at (60, 60).
    for (int suit = 0; suit < 4; ++suit)
        SuitShape::Draw(p, suit, size * (suit % 2 + 0.5f), size * (suit / 2 + 0.5f), size * 0.55f, ink);
    return image;
}

}  // namespace art
