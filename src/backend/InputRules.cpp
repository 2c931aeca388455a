/*
 * Checks and normalizes text fields without touching any state, reporting a bad field by returning
 * false. The list parsers build on each other: ParseIdList splits with SplitList, which trims each
 * piece, and then runs each one through ParseInt. Output arguments may hold partial results after
 * a failure, so callers use them only on true.
 */
#include "backend/InputRules.h"

#include <algorithm>

namespace backend {

namespace {

// Length in code points of strict UTF-8 without control characters; -1
// otherwise. Strict: shortest forms only, no surrogates (U+D800..U+DFFF),
// nothing above U+10FFFF.
long Utf8Length(const std::string& s) {
    long count = 0;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the sequence length; a stray continuation byte gives 0.
        // For C3 A9, C3 >> 5 is 6, so n is 2, and the payload bits 3 and 0x29 combine to U+00E9.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return -1;
        if (n == 1 && (c < 0x20 || c == 0x7f)) return -1;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
        for (size_t k = 1; k < n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d >> 6) != 2) return -1;
            cp = (cp << 6) | (d & 0x3f);
        }
        // Smallest code point that needs n bytes. C0 80 decodes to 0, below 0x80, and is refused
        // as an overlong form.
        static const uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kShortest[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return -1;
        if (cp >= 0x80 && cp < 0xa0) return -1;  // C1 controls
        i += n;
        ++count;
    }
    return count;
}

}  // namespace

std::string InputRules::Trim(const std::string& text) {
    const char* ws = " \t\r\n\f\v";
    size_t b = text.find_first_not_of(ws);
    if (b == std::string::npos) return "";
    size_t e = text.find_last_not_of(ws);
    return text.substr(b, e - b + 1);
}

bool InputRules::ParseInt(const std::string& text, int64_t min, int64_t max, int64_t& out) {
    // Eighteen digits stay below 2^63, so the loop cannot overflow. The sign counts towards the
    // 18, and longer text is refused even if leading zeros make it small.
    if (text.empty() || text.size() > 18) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-') {
        negative = true;
        i = 1;
        if (text.size() == 1) return false;
    }
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (negative) v = -v;
    if (v < min || v > max) return false;
    out = v;
    return true;
}

bool InputRules::NormalizePhone(const std::string& text, std::string& out) {
    out.clear();
    std::string t = Trim(text);
    for (size_t i = 0; i < t.size();) {
        unsigned char c = static_cast<unsigned char>(t[i]);
        if (c >= '0' && c <= '9') {
            out += static_cast<char>(c);
            i += 1;
            continue;
        }
        // U+06F0..U+06F9 (Persian) are DB B0..B9; U+0660..U+0669 (Arabic-Indic) are D9 A0..A9.
        if (i + 1 < t.size()) {
            unsigned char d = static_cast<unsigned char>(t[i + 1]);
            if (c == 0xDB && d >= 0xB0 && d <= 0xB9) {
                out += static_cast<char>('0' + (d - 0xB0));
                i += 2;
                continue;
            }
            if (c == 0xD9 && d >= 0xA0 && d <= 0xA9) {
                out += static_cast<char>('0' + (d - 0xA0));
                i += 2;
                continue;
            }
        }
        return false;
    }
    // Counts digits after conversion, not input bytes: eleven Persian digits arrive as 22 bytes
    // and pass.
    return out.size() == 11;
}

bool InputRules::ValidUsername(const std::string& text) {
    long n = Utf8Length(text);
    return n >= 1 && n <= static_cast<long>(kMaxUsernameChars);
}

bool InputRules::ValidDeviceId(const std::string& text) {
    if (text.empty() || text.size() > kMaxDeviceId) return false;
    // Space is excluded as well. Bytes from 0x80 up fail whether char is signed or not.
    return std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool InputRules::SplitList(const std::string& text, size_t maxCount, std::vector<std::string>& out) {
    out.clear();
    size_t start = 0;
    // The <= lets the last piece be read when text ends in a comma; start then passes the size and
    // the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = Trim(text.substr(start, end - start));
        if (!piece.empty()) {
            // Only non-empty pieces count: with maxCount 2, "a,,b," passes and "a,b,c" fails.
            if (out.size() == maxCount) return false;
            out.push_back(piece);
        }
        start = end + 1;
    }
    return true;
}

bool InputRules::ParseIdList(const std::string& text, size_t maxCount, std::vector<int64_t>& out) {
    out.clear();
    std::vector<std::string> pieces;
    if (!SplitList(text, maxCount, pieces)) return false;
    for (const std::string& p : pieces) {
        int64_t v;
        if (!ParseInt(p, 1, 1000000, v)) return false;
        // Repeats are dropped in first-seen order, "3,1,3" giving 3, 1, but they still count
        // towards maxCount.
        if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
    }
    return true;
}

}  // namespace backend
