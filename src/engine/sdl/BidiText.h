#pragma once
// Splits one line of text into directional runs with FriBidi and orders them
// for display. Persian text mixed with digits or Latin words holds runs of
// both directions; each run is then shaped on its own in its own direction,
// and the runs are laid out left to right in the order given here.
#include <string>
#include <vector>

namespace engine::sdl {

struct BidiRun {
    std::string text;         // UTF-8, in logical order within the run
    bool rightToLeft = false;
    int level = 0;            // the bidi embedding level
};

class BidiText {
public:
    // The runs of one line (no line breaks inside) in visual order, left to
    // right. rightToLeftBase is the paragraph direction.
    static std::vector<BidiRun> VisualRuns(const std::string& utf8, bool rightToLeftBase);
    // Whether the first strong character of the text is right-to-left
    // (Persian, Arabic, Hebrew); false when there is none.
    static bool StartsRightToLeft(const std::string& utf8);
    // UTF-8 to code points; invalid bytes become U+FFFD.
    static std::vector<char32_t> Decode(const std::string& utf8);
    static std::string Encode(const std::vector<char32_t>& codepoints, size_t begin, size_t end);
};

}  // namespace engine::sdl
