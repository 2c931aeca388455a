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

namespace {
struct SigningKey {
    Bytes32 publicKey;
    std::array<uint8_t, crypto_sign_SECRETKEYBYTES> secretKey;
    explicit SigningKey(const Bytes32& seed) {
        EnsureInit();
        crypto_sign_seed_keypair(publicKey.data(), secretKey.data(), seed.data());
    }
    ~SigningKey() { sodium_memzero(secretKey.data(), secretKey.size()); }
};
}  // namespace

Bytes32 Ed25519PublicKey(const Bytes32& seed) { return SigningKey(seed).publicKey; }

Signature64 Ed25519Sign(const Bytes32& seed, const std::string& message) {
    SigningKey key(seed);
    Signature64 signature;
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                         key.secretKey.data());
    return signature;
}

bool Ed25519Verify(const Bytes32& publicKey, const std::string& message, const Signature64& signature) {
    EnsureInit();
    return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const uint8_t*>(message.data()),
                                       message.size(), publicKey.data()) == 0;
}

std::string HexOf(const uint8_t* data, size_t size) {
    static const char digits[] = "0123456789abcdef";
    // Filled in place: the engine makes one per deck of every match.
    std::string text(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        text[2 * i] = digits[data[i] >> 4];
        text[2 * i + 1] = digits[data[i] & 15];
    }
    return text;
}

bool BytesFromHex(const std::string& text, uint8_t* out, size_t size) {
    if (text.size() != 2 * size) return false;
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    for (size_t i = 0; i < size; ++i) {
        int hi = digit(text[2 * i]), lo = digit(text[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

}  // namespace engine
