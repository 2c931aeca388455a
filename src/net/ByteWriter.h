#pragma once
// Appends values in the compact wire encoding: little-endian integers and
// floats, strings as u16 byte count + UTF-8, arrays as u16 count + elements.
#include <cstdint>
#include <string>
#include <vector>

namespace net {

class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}

    void U8(uint8_t v) { out_.push_back(v); }
    void Bool(bool v) { out_.push_back(v ? 1 : 0); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void I64(int64_t v);
    void F32(float v);
    // Strings longer than MaxStringBytes are cut at a character boundary.
    void String(const std::string& v);
    // Arrays longer than MaxArrayCount are cut.
    void IntArray(const std::vector<int>& v);
    void StringArray(const std::vector<std::string>& v);

private:
    std::vector<uint8_t>& out_;
};

}  // namespace net
