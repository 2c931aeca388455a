/*
 * Makes random table codes by turning system random bytes into alphabet characters, and brings
 * typed codes into the same form so that the two can be compared directly.
 */
#include "server/PrivateCode.h"

#include <sys/random.h>

#include <cstring>
#include <random>

namespace server {

namespace {

constexpr size_t kAlphabetSize = 31;
static_assert(std::char_traits<char>::length(PrivateCode::kAlphabet) == kAlphabetSize);

void SystemRandomBytes(unsigned char* out, size_t count) {
    size_t filled = 0;
    while (filled < count) {
        ssize_t n = getrandom(out + filled, count - filled, 0);
        if (n <= 0) break;
        filled += static_cast<size_t>(n);
    }
    // A failed getrandom leaves the rest to random_device, so the buffer is full on return either
    // way.
    if (filled == count) return;
    std::random_device device;  // /dev/urandom on Linux
    for (; filled < count; ++filled) out[filled] = static_cast<unsigned char>(device() & 0xff);
}

}  // namespace

std::string PrivateCode::New() {
    std::string code;
    // Bytes of 248 and above are dropped so that every character is equally
    // likely (248 = 8 x 31).
    constexpr unsigned kLimit = 256 - 256 % kAlphabetSize;
    while (code.size() < kLength) {
        unsigned char bytes[16];
        SystemRandomBytes(bytes, sizeof bytes);
        for (unsigned char b : bytes) {
            if (b >= kLimit || code.size() == kLength) continue;
            // Byte 33 gives 33 % 31 = 2, which is the character '4'.
            code.push_back(kAlphabet[b % kAlphabetSize]);
        }
    }
    return code;
}

// For example, "ab-2c3d" becomes "AB2C3D".
std::string PrivateCode::Normalize(const std::string& typed) {
    std::string code;
    if (typed.size() > 32) return {};
    for (char c : typed) {
        if (c == ' ' || c == '-') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // strchr also finds the terminating zero, so a zero character has to be refused
        // separately.
        if (c == '\0' || !std::strchr(kAlphabet, c)) return {};
        code.push_back(c);
    }
    return code.size() == kLength ? code : std::string();
}

}  // namespace server
