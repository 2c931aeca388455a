/*
 * Decides the paragraph direction of label text and shortens text to a character count. Both walk
 * the UTF-8 string through one decoder that moves an index forward, so lengths and cuts fall
 * between code points and not inside one. An explicit direction on the label wins; the scan runs
 * only for Auto.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

namespace {

// Decodes one UTF-8 code point at i and moves i past it; invalid bytes give U+FFFD.
char32_t NextCodePoint(const std::string& s, size_t& i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte gives the number of continuation bytes, or -1 when it cannot start a sequence.
    // E2 80 A6 has two: 0x02, then 0x80, then 0x2026.
    int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
    if (extra < 0 || i + extra >= s.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc >> 6) != 0x2) {
            // Skips just the lead byte, so decoding resumes at the byte that broke the sequence.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

bool IsRightToLeft(char32_t cp) {
    return (cp >= 0x0590 && cp <= 0x08FF) || (cp >= 0xFB1D && cp <= 0xFDFF) || (cp >= 0xFE70 && cp <= 0xFEFF);
}

bool IsLeftToRightLetter(char32_t cp) {
    return (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || (cp >= 0x00C0 && cp <= 0x024F) ||
           (cp >= 0x0370 && cp <= 0x052F);
}

}  // namespace

bool StartsRightToLeft(const std::string& utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = NextCodePoint(utf8, i);
        // Arabic-Indic and Persian digits are weak, like ASCII digits.
        bool digit = (cp >= 0x0660 && cp <= 0x0669) || (cp >= 0x06F0 && cp <= 0x06F9);
        if (IsRightToLeft(cp) && !digit) return true;
        if (IsLeftToRightLetter(cp)) return false;
    }
    return false;
}

bool Text::RightToLeft() const {
    if (direction == TextDirection::RightToLeft) return true;
    if (direction == TextDirection::LeftToRight) return false;
    return StartsRightToLeft(text);
}

std::string Ellipsize(const std::string& utf8, size_t maxChars) {
    if (maxChars == 0) return utf8;
    size_t count = 0, i = 0, cut = 0;
    while (i < utf8.size()) {
        // Remembers where the last allowed character starts, leaving room for the ellipsis:
        // "abcdef" with 3 cuts at 2 and gives "ab…".
        if (count == maxChars - 1) cut = i;
        NextCodePoint(utf8, i);
        if (++count > maxChars) break;
    }
    if (count <= maxChars) return utf8;
    std::string shown = utf8.substr(0, cut);
    while (!shown.empty() && shown.back() == ' ') shown.pop_back();
    return shown + "\u2026";
}

}  // namespace engine::ui
