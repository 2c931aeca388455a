/*
 * Decodes little-endian values from a byte range. Each fixed-size read first asks Take whether
 * enough bytes remain, then assembles them and moves pos_ on; strings and arrays read a 16-bit
 * count first and check it before using it. A failure clears ok_, which Take tests first, so later
 * reads stop there too.
 */
#include "net/ByteReader.h"

#include <cmath>
#include <cstring>

#include "net/WireFormat.h"

namespace net {

// Only checks; the caller advances pos_. Comparing n with size_ - pos_ cannot wrap, as pos_ never
// passes size_, whereas pos_ + n could.
bool ByteReader::Take(size_t n) {
    if (!ok_ || size_ - pos_ < n) {
        ok_ = false;
        return false;
    }
    return true;
}

uint8_t ByteReader::U8() {
    if (!Take(1)) return 0;
    return data_[pos_++];
}

bool ByteReader::Bool() {
    uint8_t v = U8();
    if (v > 1) ok_ = false;  // only 0 and 1 are booleans
    return v == 1;
}

uint16_t ByteReader::U16() {
    if (!Take(2)) return 0;
    uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
}

uint32_t ByteReader::U32() {
    if (!Take(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 4;
    return v;
}

int64_t ByteReader::I64() {
    if (!Take(8)) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += 8;
    return static_cast<int64_t>(v);
}

float ByteReader::F32() {
    uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    if (!std::isfinite(v)) {  // NaN and infinities are never sent by a sound peer
        ok_ = false;
        return 0.0f;
    }
    return v;
}

std::string ByteReader::String() {
    uint16_t n = U16();
    if (!ok_) return {};
    // The order matters: Take must confirm the n bytes exist before IsValidUtf8 looks at them.
    if (n > MaxStringBytes || !Take(n) || !IsValidUtf8(data_ + pos_, n)) {
        ok_ = false;
        return {};
    }
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
}

std::vector<int> ByteReader::IntArray() {
    uint16_t n = U16();
    // Checking all the bytes up front keeps a large count in a short message from allocating the
    // vector.
    if (!ok_ || n > MaxArrayCount || !Take(size_t(n) * 4)) {
        ok_ = false;
        return {};
    }
    std::vector<int> v(n);
    for (auto& x : v) x = I32();
    return v;
}

std::vector<std::string> ByteReader::StringArray() {
    uint16_t n = U16();
    // Each string needs at least its two count bytes, so this bounds the reserve below.
    if (!ok_ || n > MaxArrayCount || !Take(size_t(n) * 2)) {
        ok_ = false;
        return {};
    }
    std::vector<std::string> v;
    v.reserve(n);
    for (uint16_t i = 0; i < n && ok_; ++i) v.push_back(String());
    if (!ok_) return {};
    return v;
}

bool IsValidUtf8(const uint8_t* s, size_t n) {
    size_t i = 0;
    while (i < n) {
        uint8_t c = s[i];
        size_t extra;
        uint32_t cp;
        if (c < 0x80) { ++i; continue; }
        // The lead byte gives the number of continuation bytes and the top bits of the code point.
        // E2 82 AC starts with 2, becomes 0x82, then 0x20AC.
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        static const uint32_t minOf[4] = {0, 0x80, 0x800, 0x10000};
        // The minimum per length catches overlong forms: C0 80 decodes to 0, below 0x80.
        if (cp < minOf[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace net
