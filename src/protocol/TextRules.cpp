#include "protocol/TextRules.h"

#include <cstdint>

namespace protocol {

namespace {

// Length of the UTF-8 sequence that starts with this byte (1 for stray bytes).
size_t SequenceLength(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

uint32_t DecodeAt(const std::string& s, size_t i, size_t length) {
    auto b = [&](size_t k) { return static_cast<uint8_t>(s[i + k]); };
    if (length == 1) return b(0);
    if (i + length > s.size()) return 0xFFFD;
    uint32_t cp = b(0) & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (b(k) & 0x3F);
    return cp;
}

bool IsSpace(uint32_t cp) {
    if (cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || cp == 0x85 || cp == 0xA0 || cp == 0x1680) return true;
    if (cp >= 0x2000 && cp <= 0x200A) return true;
    return cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}

// Characters that change how the text around them is shown or break the line:
// C0 and C1 controls, DEL, the bidirectional marks, embeddings, overrides and
// isolates, and the line and paragraph separators. The joiners (U+200C, U+200D)
// stay: Persian names need them.
bool IsControl(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return true;
    if (cp == 0x061C || cp == 0x200E || cp == 0x200F || cp == 0x2028 || cp == 0x2029) return true;
    if (cp >= 0x202A && cp <= 0x202E) return true;
    return cp >= 0x2066 && cp <= 0x2069;
}

}  // namespace

std::string RemoveControlCharacters(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = SequenceLength(static_cast<uint8_t>(text[i]));
        if (i + n > text.size()) n = text.size() - i;
        if (!IsControl(DecodeAt(text, i, n))) out.append(text, i, n);
        i += n;
    }
    return out;
}

std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = 0;  // one past the last non-space character
    bool seen = false;
    for (size_t i = 0; i < text.size();) {
        size_t n = SequenceLength(static_cast<uint8_t>(text[i]));
        if (i + n > text.size()) n = text.size() - i;
        if (!IsSpace(DecodeAt(text, i, n))) {
            if (!seen) begin = i;
            seen = true;
            end = i + n;
        }
        i += n;
    }
    return seen ? text.substr(begin, end - begin) : std::string();
}

bool IsBlank(const std::string& text) { return Trim(text).empty(); }

std::string CutToCharacters(const std::string& text, size_t count) {
    size_t i = 0;
    for (size_t c = 0; c < count && i < text.size(); ++c) {
        i += SequenceLength(static_cast<uint8_t>(text[i]));
    }
    return text.substr(0, i < text.size() ? i : text.size());
}

std::string SanitizeName(const std::string& text, const std::string& fallback) {
    std::string trimmed = Trim(RemoveControlCharacters(text));
    if (trimmed.empty()) return fallback;
    return CutToCharacters(trimmed, 20);
}

int SanitizeSelectedCharacter(int value) { return value >= 0 && value <= 100 ? value : 0; }

}  // namespace protocol
