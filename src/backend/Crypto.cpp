/*
 * Wraps libsodium for password hashing, session tokens and secret comparison, and measures how
 * much password work runs. Init has to succeed before the rest is used, as libsodium requires.
 * Hashing and verifying each hold a PasswordWorkScope, which updates process-wide atomics that the
 * counting methods read from other threads.
 */
#include "backend/Crypto.h"

#include <sodium.h>

#include <atomic>
#include <vector>

namespace backend {

namespace {

constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024u * 1024u;

// sodium_bin2hex also writes a terminating zero, so 32 bytes need a buffer of 65 characters and
// give 64 characters of text.
std::string Hex(const unsigned char* data, size_t size) {
    std::vector<char> out(size * 2 + 1);
    sodium_bin2hex(out.data(), out.size(), data, size);
    return std::string(out.data(), size * 2);
}

std::atomic<int64_t> passwordWork{0};
std::atomic<int> passwordNow{0};
std::atomic<int> passwordMost{0};

// Counts one password hash while it runs.
class PasswordWorkScope {
public:
    PasswordWorkScope() {
        ++passwordWork;
        int n = ++passwordNow;
        int most = passwordMost.load();
        // A failed exchange reloads most, so the loop ends once this thread has stored n or
        // another has recorded at least as much. With n = 3 and most = 2, a rival storing 4 makes
        // most 4 and the loop stops.
        while (n > most && !passwordMost.compare_exchange_weak(most, n)) {
        }
    }
    ~PasswordWorkScope() { --passwordNow; }
};

}  // namespace

int64_t Crypto::PasswordWork() { return passwordWork.load(); }
int Crypto::PasswordWorkAtOnce() { return passwordMost.load(); }
// The peak restarts from the hashes running now, not from zero, so work already under way still
// counts.
void Crypto::ResetPasswordWorkAtOnce() { passwordMost = passwordNow.load(); }

bool Crypto::Init() {
    // The first call runs sodium_init and later ones return its stored result. Zero and 1 (already
    // initialised) both mean success.
    static const bool ok = sodium_init() >= 0;
    return ok;
}

Outcome<std::string> Crypto::HashPassword(const std::string& password) {
    PasswordWorkScope scope;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        return Status::Failure("password hashing failed");
    // The text carries its own salt and cost limits, so VerifyPassword needs nothing else, and
    // hashes made under earlier limits still verify if the constants change.
    return std::string(out);
}

bool Crypto::VerifyPassword(const std::string& hash, const std::string& password) {
    // Decided before the scope opens, so such a hash does not count as password work.
    if (hash.empty() || hash.size() >= crypto_pwhash_STRBYTES) return false;
    PasswordWorkScope scope;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string Crypto::NewToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string Crypto::TokenHash(const std::string& token) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(token.data()), token.size());
    return Hex(digest, sizeof digest);
}

std::string Crypto::SuccessorToken(const std::string& token) {
    // The prefix makes the successor differ from TokenHash(token). Without it, the hash kept in
    // the store would itself be the next session token.
    std::string input = "hokm-successor-token:" + token;
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(input.data()), input.size());
    return Hex(digest, sizeof digest);
}

bool Crypto::SameSecret(const std::string& a, const std::string& b) {
    // Compare hashes, so neither the length nor the content of the secret leaks.
    unsigned char ha[crypto_hash_sha256_BYTES];
    unsigned char hb[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(ha, reinterpret_cast<const unsigned char*>(a.data()), a.size());
    crypto_hash_sha256(hb, reinterpret_cast<const unsigned char*>(b.data()), b.size());
    // Two empty strings have equal digests, so the last test makes an empty secret match nothing,
    // not even another empty one.
    return sodium_memcmp(ha, hb, sizeof ha) == 0 && !a.empty();
}

}  // namespace backend
