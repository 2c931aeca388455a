/*
 * Rewrites ASCII digits byte by byte; multibyte UTF-8 characters contain no such bytes and pass
 * intact.
 */
#include "engine/ui/Digits.h"

namespace engine::ui {

bool Digits::persian = false;

std::string Digits::Of(long long n) { return In(std::to_string(n)); }

std::string Digits::In(const std::string& text) {
    if (!persian) return text;
    std::string out;
    out.reserve(text.size() * 2);
    for (char c : text) {
        if (c < '0' || c > '9') {
            out += c;
            continue;
        }
        // U+06F0 + d in UTF-8: DB B0 .. DB B9.
        out += static_cast<char>(0xDB);
        // For '7' this is B0 + 7 = B7, giving DB B7, U+06F7.
        out += static_cast<char>(0xB0 + (c - '0'));
    }
    return out;
}

}  // namespace engine::ui
