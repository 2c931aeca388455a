/*
 * Wraps libsodium behind plain functions over fixed-size arrays and strings. The random, hash, key
 * stream, signature, key derivation and sealing functions pass through EnsureInit, so callers need
 * no set-up call; the wipe, base64 and hexadecimal helpers do without it. Secrets made along the
 * way, such as the expanded signing key and the master key in DeriveKey, are wiped before
 * returning. Seeds and keys that are passed in or returned stay the caller's to wipe.
 */
#include "engine/Sodium.h"

#include <cstdlib>

#include <sodium.h>

namespace engine {

namespace {
// The static is set once, on the first call, and later calls only test it. sodium_init gives 0 on
// success, 1 when already initialised and -1 on failure, hence the test for >= 0.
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

// The nonce never changes, so a key and block number always give the same bytes. Two uses of one
// key need separate block ranges: firstBlock 2 starts at byte 128 of the stream.
void ChaCha20Stream(const Bytes32& key, uint32_t firstBlock, uint8_t* out, size_t size) {
    EnsureInit();
    static const uint8_t nonce[crypto_stream_chacha20_ietf_NONCEBYTES] = {};
    // The call below XORs the stream into its input, so only a zeroed buffer comes out as the bare
    // key stream.
    for (size_t i = 0; i < size; ++i) out[i] = 0;
    crypto_stream_chacha20_ietf_xor_ic(out, out, size, nonce, firstBlock, key.data());
}

namespace {
// A key pair expanded from a seed for the length of one call; the destructor wipes the secret half
// on every way out of the scope.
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
    // No length is asked for, as a detached Ed25519 signature is always 64 bytes.
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const uint8_t*>(message.data()), message.size(),
                         key.secretKey.data());
    return signature;
}

bool Ed25519Verify(const Bytes32& publicKey, const std::string& message, const Signature64& signature) {
    EnsureInit();
    return crypto_sign_verify_detached(signature.data(), reinterpret_cast<const uint8_t*>(message.data()),
                                       message.size(), publicKey.data()) == 0;
}

// The context parameter is a reference to 9 chars, 8 and the closing zero, so a literal of another
// length does not compile.
Bytes32 DeriveKey(const std::string& secret, const char (&context)[9], uint64_t subkeyId) {
    static_assert(crypto_kdf_CONTEXTBYTES == 8 && crypto_kdf_KEYBYTES == 32);
    EnsureInit();
    uint8_t master[crypto_kdf_KEYBYTES];
    // Hashing without a key brings a secret of any length to the 32 bytes the derivation needs.
    crypto_generichash(master, sizeof master, reinterpret_cast<const uint8_t*>(secret.data()), secret.size(), nullptr,
                       0);
    Bytes32 key;
    crypto_kdf_derive_from_key(key.data(), key.size(), subkeyId, context, master);
    sodium_memzero(master, sizeof master);
    return key;
}

namespace {
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
constexpr size_t NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr size_t TagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;
}  // namespace

// The result is laid out as nonce, cipher text, tag: 100 plain bytes give 140, with the nonce in
// bytes 0 to 23, the text in 24 to 123 and the tag in 124 to 139.
std::string AeadSeal(const Bytes32& key, const std::string& plain, const std::string& associated) {
    EnsureInit();
    std::string sealed(NonceBytes + plain.size() + TagBytes, '\0');
    auto* out = reinterpret_cast<uint8_t*>(sealed.data());
    // Must come before the encryption, which reads its nonce from this place in the output.
    randombytes_buf(out, NonceBytes);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out + NonceBytes, &written, Bytes(plain), plain.size(),
                                               Bytes(associated), associated.size(), nullptr, out, key.data());
    sealed.resize(NonceBytes + written);
    return sealed;
}

// plain is emptied first and filled only after the tag has been verified, so it is empty after a
// failure. It must not be the same string as sealed or associated, which are read after the
// clearing.
bool AeadOpen(const Bytes32& key, const std::string& sealed, const std::string& associated, std::string& plain) {
    EnsureInit();
    plain.clear();
    // Keeps the unsigned subtraction below from wrapping. Exactly 40 bytes is valid: a sealed
    // empty text.
    if (sealed.size() < NonceBytes + TagBytes) return false;
    std::string out(sealed.size() - NonceBytes - TagBytes, '\0');
    unsigned long long written = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<uint8_t*>(out.data()), &written, nullptr,
                                                   Bytes(sealed) + NonceBytes, sealed.size() - NonceBytes,
                                                   Bytes(associated), associated.size(), Bytes(sealed),
                                                   key.data()) != 0)
        return false;
    out.resize(written);
    plain = std::move(out);
    return true;
}

void WipeSecret(void* data, size_t size) { sodium_memzero(data, size); }

std::string Base64Of(const std::string& bytes) {
    constexpr int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The encoded length counts a terminating zero: 4 bytes need 6 characters, so the buffer holds
    // 7 until the last is dropped.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), Bytes(bytes), bytes.size(), variant);
    text.pop_back();  // the terminating zero
    return text;
}

bool BytesFromBase64(const std::string& text, std::string& bytes) {
    bytes.assign(text.size(), '\0');  // base64 is never shorter than its bytes
    size_t size = 0;
    // With no ignore list and no end pointer, a character outside the alphabet, a space included,
    // fails the whole text instead of ending it early.
    if (sodium_base642bin(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), text.data(), text.size(), nullptr,
                          &size, nullptr, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0) {
        bytes.clear();
        return false;
    }
    bytes.resize(size);
    return true;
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

// The length check rejects odd lengths and keeps the indexes below in range. A bad digit stops the
// loop with the earlier bytes already written, so out counts only when the result is true. "7f"
// becomes 7 * 16 + 15 = 127.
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
