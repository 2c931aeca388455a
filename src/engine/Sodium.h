#pragma once
// The engine's one thin file over libsodium: secure random bytes, SHA-256,
// the ChaCha20 key stream, signatures, sealed secrets and hexadecimal and
// base64 text. Used where a value must be unpredictable (deal seeds),
// checkable by anyone (deal commitments) or unreadable without a key
// (session tokens kept on disk).
// Thread-safe; libsodium is initialised on first use.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

using Bytes32 = std::array<uint8_t, 32>;

// Fills out with bytes from the operating system's secure source.
void SecureRandomBytes(uint8_t* out, size_t size);
Bytes32 SecureRandom32();

Bytes32 Sha256(const uint8_t* data, size_t size);

// ChaCha20 (RFC 8439) key stream for a 32-byte key and an all-zero 12-byte
// nonce, starting at 64-byte block number firstBlock; fills size bytes.
void ChaCha20Stream(const Bytes32& key, uint32_t firstBlock, uint8_t* out, size_t size);

// Ed25519 signatures (RFC 8032). A key pair is made from a 32-byte seed; the
// public key is 32 bytes, a signature 64.
using Signature64 = std::array<uint8_t, 64>;
Bytes32 Ed25519PublicKey(const Bytes32& seed);
Signature64 Ed25519Sign(const Bytes32& seed, const std::string& message);
bool Ed25519Verify(const Bytes32& publicKey, const std::string& message, const Signature64& signature);

// A 32-byte key for one purpose from a secret of any length: the secret's
// BLAKE2b digest is the master key of libsodium's key derivation, context
// (exactly 8 characters) names the purpose and subkeyId tells apart keys of
// one purpose. The same secret, context and id always give the same key.
Bytes32 DeriveKey(const std::string& secret, const char (&context)[9], uint64_t subkeyId);

// Authenticated encryption (XChaCha20-Poly1305 with a fresh random 24-byte
// nonce per call): Seal returns nonce, cipher text and tag (40 bytes more
// than plain). Open gives plain back only when key and associated data are
// those it was sealed with and no byte was changed; false otherwise.
std::string AeadSeal(const Bytes32& key, const std::string& plain, const std::string& associated);
bool AeadOpen(const Bytes32& key, const std::string& sealed, const std::string& associated, std::string& plain);

// Overwrites memory that held a secret (the compiler may not skip it).
void WipeSecret(void* data, size_t size);

// URL-safe base64 without padding, and back (false for text that is not).
std::string Base64Of(const std::string& bytes);
bool BytesFromBase64(const std::string& text, std::string& bytes);

// Lower-case hexadecimal, two digits a byte.
std::string HexOf(const uint8_t* data, size_t size);
inline std::string HexOf(const Bytes32& value) { return HexOf(value.data(), value.size()); }
// Exactly 2 * size hexadecimal digits (either case) into size bytes; false otherwise.
bool BytesFromHex(const std::string& text, uint8_t* out, size_t size);
inline bool Bytes32FromHex(const std::string& text, Bytes32& out) { return BytesFromHex(text, out.data(), out.size()); }

}  // namespace engine
