#include "engine/Sodium.h"

#include <cstdlib>

#include <sodium.h>

namespace engine {

namespace {
void EnsureInit() {
    // sodium_init is safe to call from several threads and more than once.
    static const bool ready = sodium_init() >= 0;
    if (!ready) std::abort();  // no secure source: dealing must not go on
}
}  // namespace

void SecureRandomBytes(uint8_t* out, size_t size) {
    EnsureInit();
    randombytes_buf(out, size);
}

Bytes32 SecureRandom32() {
    Bytes32 out;
    SecureRandomBytes(out.data(), out.size());
    return out;
}

Bytes32 Sha256(const uint8_t* data, size_t size) {
    EnsureInit();
    Bytes32 out;
    crypto_hash_sha256(out.data(), data, size);
    return out;
}

void ChaCha20Stream(const Bytes32& key, uint32_t firstBlock, uint8_t* out, size_t size) {
    EnsureInit();
    static const uint8_t nonce[crypto_stream_chacha20_ietf_NONCEBYTES] = {};
    for (size_t i = 0; i < size; ++i) out[i] = 0;
    crypto_stream_chacha20_ietf_xor_ic(out, out, size, nonce, firstBlock, key.data());
}

std::string HexOf(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 15];
    }
    return text;
}

bool Bytes32FromHex(const std::string& text, Bytes32& out) {
    if (text.size() != 64) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < 32; ++i) {
        int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

}  // namespace engine
