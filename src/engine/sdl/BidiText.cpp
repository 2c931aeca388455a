/*
 * Converts between UTF-8 and code points and turns one line of text into directional runs in
 * display order. VisualRuns decodes the line, lets FriBidi give each code point an embedding
 * level, groups equal neighbours into runs, encodes each run back to UTF-8 and then reorders the
 * runs. Text inside a run stays in logical order. The functions share no state, so calls are
 * independent of each other.
 */
#include "engine/sdl/BidiText.h"

#include <fribidi.h>

#include <algorithm>

namespace engine::sdl {

std::vector<char32_t> BidiText::Decode(const std::string& s) {
    std::vector<char32_t> out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        // The lead byte gives the number of continuation bytes: 0x41 gives 0, 0xC3 gives 1 (0xC3
        // >> 5 is 6), 0xE2 gives 2 and 0xF0 gives 3. A byte such as 0x80 cannot lead and gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For a single byte the bound is size + 1, so it never trips. For longer sequences the
        // last byte must exist: a lone 0xC3 at the end has i + 1 equal to size and is replaced.
        if (extra < 0 || i + extra >= s.size() + (extra == 0 ? 1 : 0)) {
            // A stray continuation byte or a sequence cut off by the end.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = s[i + k];
            if ((cc & 0xC0) != 0x80) {
                bad = true;
                break;
            }
            // Each continuation byte adds six low bits: C3 A9 gives 3, then (3 << 6) | 0x29 =
            // 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad || cp > 0x10FFFF) {
            out.push_back(0xFFFD);
            // Advancing by one byte, not by the whole sequence, lets a valid character after a
            // broken lead byte still be decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

std::string BidiText::Encode(const std::vector<char32_t>& cps, size_t begin, size_t end) {
    std::string out;
    for (size_t i = begin; i < end && i < cps.size(); ++i) {
        char32_t c = cps[i];
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool BidiText::StartsRightToLeft(const std::string& utf8) {
    for (char32_t c : Decode(utf8)) {
        FriBidiCharType t = fribidi_get_bidi_type(FriBidiChar(c));
        // Digits, spaces and punctuation are not strong, so "12 abc" is decided by the 'a'.
        if (FRIBIDI_IS_STRONG(t)) return FRIBIDI_IS_RTL(t);
    }
    return false;
}

std::vector<BidiRun> BidiText::VisualRuns(const std::string& utf8, bool rightToLeftBase) {
    std::vector<char32_t> cps = Decode(utf8);
    std::vector<BidiRun> runs;
    if (cps.empty()) return runs;
    const FriBidiStrIndex n = FriBidiStrIndex(cps.size());
    std::vector<FriBidiChar> chars(cps.begin(), cps.end());
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType base = rightToLeftBase ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_LTR;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) == 0) {
        // FriBidi failed (out of memory): show the text as one run in the base direction.
        return {BidiRun{utf8, rightToLeftBase, rightToLeftBase ? 1 : 0}};
    }
    // Trailing white space takes the paragraph level (rule L1), so it stays at
    // the line's end in the base direction.
    int baseLevel = rightToLeftBase ? 1 : 0;
    for (FriBidiStrIndex i = n; i-- > 0;) {
        if (types[i] != FRIBIDI_TYPE_WS) break;
        levels[i] = FriBidiLevel(baseLevel);
    }
    // Runs of equal level in logical order.
    size_t start = 0;
    for (size_t i = 1; i <= cps.size(); ++i) {
        // The pass with i equal to the size closes the last run; that test comes first, so levels
        // is not read past its end.
        if (i == cps.size() || levels[i] != levels[start]) {
            runs.push_back(BidiRun{Encode(cps, start, i), (levels[start] & 1) != 0, int(levels[start])});
            start = i;
        }
    }
    // Rule L2: from the highest level down to the lowest odd level, reverse
    // every sequence of runs at that level or above.
    int highest = 0, lowestOdd = 1000;
    for (const BidiRun& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level & 1) lowestOdd = std::min(lowestOdd, r.level);
    }
    // Right-to-left words followed by a number give levels 1, 2. Level 2 reverses the number's run
    // alone, then level 1 reverses both runs, which puts the number on the left.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        size_t i = 0;
        while (i < runs.size()) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level) ++j;
            std::reverse(runs.begin() + long(i), runs.begin() + long(j));
            i = j;
        }
    }
    return runs;
}

}  // namespace engine::sdl
