#pragma once
// The service's secrets: argon2id password hashes, random session tokens
// (stored only as SHA-256 hashes) and constant-time key comparison.
// All from libsodium.
#include <cstdint>
#include <string>

#include "backend/Outcome.h"

namespace backend {

class Crypto {
public:
    // Initialises libsodium once; false if the library cannot start.
    static bool Init();
    // argon2id at OWASP's minimum: 19 MiB of memory, 2 passes. Fails when
    // the memory cannot be had.
    static Outcome<std::string> HashPassword(const std::string& password);
    static bool VerifyPassword(const std::string& hash, const std::string& password);
    // 256 random bits as 64 lower-case hexadecimal digits.
    static std::string NewToken();
    // What the store keeps of a token: its SHA-256, hexadecimal.
    static std::string TokenHash(const std::string& token);
    // The token a start-up rotates this one to. Derived, not random, so a
    // repeated start with a token whose reply was lost answers the same
    // successor without the store keeping any token in the clear.
    static std::string SuccessorToken(const std::string& token);
    // Equal length and content, in time independent of where they differ.
    static bool SameSecret(const std::string& a, const std::string& b);

    // Password hashes computed so far in this process, and the most at once
    // (what the service's bounds let through; read by tests and logs).
    static int64_t PasswordWork();
    static int PasswordWorkAtOnce();
    static void ResetPasswordWorkAtOnce();
};

}  // namespace backend
