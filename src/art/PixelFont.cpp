/*
 * Draws short texts as blocks, one filled rectangle for each marked cell of a glyph table. Layout
 * is fixed-pitch, so a position follows from the character's index alone, and Width uses the same
 * pitch that Draw steps by. Turned text is the same layout with each cell mirrored in both axes.
 */
#include "art/PixelFont.h"

#include <cstring>

namespace art {

namespace {

// Each row string needs at least kColumns characters, and there must be kRows rows, as Draw
// indexes them without further checks.
struct Glyph {
    char c;
    const char* rows[7];
};

// '#' marks a filled cell.
const Glyph kGlyphs[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
};

// The match is exact, so a lowercase letter is not found even where its capital is. Null means
// there is no glyph.
const Glyph* Find(char c) {
    for (const Glyph& g : kGlyphs) {
        if (g.c == c) return &g;
    }
    return nullptr;
}

}  // namespace

bool PixelFont::Has(char c) { return Find(c) != nullptr; }

float PixelFont::Width(const std::string& text, float cell) {
    // Without this, size() * 6 - 1 would wrap around, as size() is unsigned.
    if (text.empty()) return 0;
    // The last glyph has no gap after it: "10" with a cell of 2 is (2 * 6 - 1) * 2 = 22 wide.
    return (text.size() * (kColumns + 1) - 1) * cell;
}

void PixelFont::Draw(Painter& painter, const std::string& text, float x, float y, float cell, Rgba colour,
                     bool upsideDown) {
    float width = Width(text, cell);
    float height = kRows * cell;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = Find(text[i]);
        // The gap appears by itself, since the next position is computed from i and not from what
        // was drawn.
        if (!g) continue;
        for (int row = 0; row < kRows; ++row) {
            for (int col = 0; col < kColumns; ++col) {
                if (g->rows[row][col] != '#') continue;
                float cx = x + (i * (kColumns + 1) + col) * cell;
                float cy = y + row * cell;
                if (upsideDown) {
                    // Takes off one cell more because cx is a left edge and mirroring turns it
                    // into a right one. With x = 0, width 22 and cell 2, the first column moves
                    // from 0 to 20, the last column of the text.
                    cx = x + width - (cx - x) - cell;
                    cy = y + height - (cy - y) - cell;
                }
                painter.FillRect(cx, cy, cell, cell, colour);
            }
        }
    }
}

}  // namespace art
