/*
 * Encodes values by appending their bytes, lowest first, to the caller's vector. The multi-byte
 * integers are split by shifting, so the result does not depend on the machine's byte order, and
 * strings and arrays are built from the same integer calls.
 */
#include "net/ByteWriter.h"

#include <algorithm>
#include <cstring>

#include "net/WireFormat.h"

namespace net {

// 0x1234 is appended as 34 12.
void ByteWriter::U16(uint16_t v) {
    out_.push_back(static_cast<uint8_t>(v));
    out_.push_back(static_cast<uint8_t>(v >> 8));
}

void ByteWriter::U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void ByteWriter::I64(int64_t v) {
    auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Copies the bit pattern unchanged, so a NaN is written too, but ByteReader::F32 refuses it.
void ByteWriter::F32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ByteWriter::String(const std::string& v) {
    size_t n = std::min(v.size(), MaxStringBytes);
    // Never cut inside a multi-byte character: back up over continuation bytes.
    if (n < v.size()) {
        while (n > 0 && (static_cast<uint8_t>(v[n]) & 0xC0) == 0x80) --n;
    }
    // The count is written after the cut, so it matches the bytes that follow.
    U16(static_cast<uint16_t>(n));
    out_.insert(out_.end(), v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n));
}

void ByteWriter::IntArray(const std::vector<int>& v) {
    size_t n = std::min(v.size(), MaxArrayCount);
    U16(static_cast<uint16_t>(n));
    for (size_t i = 0; i < n; ++i) I32(v[i]);
}

void ByteWriter::StringArray(const std::vector<std::string>& v) {
    size_t n = std::min(v.size(), MaxArrayCount);
    U16(static_cast<uint16_t>(n));
    // Each element is also cut on its own by String.
    for (size_t i = 0; i < n; ++i) String(v[i]);
}

}  // namespace net
