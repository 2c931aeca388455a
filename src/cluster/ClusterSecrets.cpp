/*
 * Produces lower-case hex strings from libsodium's random generator and its BLAKE2b hash; both
 * public functions share one hex helper.
 */
#include "cluster/ClusterSecrets.h"

#include <sodium.h>

namespace cluster {

namespace {
std::string Hex(const unsigned char* bytes, size_t size) {
    std::string out(size * 2 + 1, '\0');
    // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters of room, and
    // pop_back leaves 64.
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}
}  // namespace

std::string NewTicket() {
    static const int ready = sodium_init();  // idempotent and thread-safe; picks the random source
    (void)ready;
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    return Hex(bytes, sizeof bytes);
}

std::string Digest(const std::string& text) {
    unsigned char out[32];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(text.data()), text.size(), nullptr, 0);
    return Hex(out, sizeof out);
}

}  // namespace cluster
