#pragma once
// Reads the wire encoding of ByteWriter from untrusted bytes. Every read checks
// the remaining length and the limits of WireFormat.h; the first failure makes
// the reader fail for good (Ok() false) and every later read returns zero values,
// so a decoder may read all its arguments and check Ok() once at the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace net {

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t U8();
    bool Bool();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    int64_t I64();
    float F32();
    std::string String();                 // valid UTF-8 of at most MaxStringBytes
    std::vector<int> IntArray();          // at most MaxArrayCount
    std::vector<std::string> StringArray();

    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ == size_; }
    // True when every read succeeded and nothing is left over.
    bool Complete() const { return ok_ && AtEnd(); }
    size_t Remaining() const { return size_ - pos_; }

private:
    bool Take(size_t n);
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

bool IsValidUtf8(const uint8_t* data, size_t size);

}  // namespace net
