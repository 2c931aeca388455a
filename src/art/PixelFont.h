#pragma once
// A small 5 x 7 block font for the card indices and art labels (digits, A J Q K
// and a few capitals), so the card art needs no font file.
#include <string>

#include "art/Painter.h"

namespace art {

class PixelFont {
public:
    // Whether the font has a glyph for the character.
    static bool Has(char c);
    // Draws text with its top-left corner at (x, y); each glyph cell is cell
    // pixels wide and tall, one empty cell between glyphs. Unknown characters
    // leave a gap. upsideDown turns the text over around its own centre.
    static void Draw(Painter& painter, const std::string& text, float x, float y, float cell, Rgba colour,
                     bool upsideDown = false);
    // Width of the drawn text in pixels.
    static float Width(const std::string& text, float cell);
    static constexpr int kRows = 7;
    static constexpr int kColumns = 5;
};

}  // namespace art
