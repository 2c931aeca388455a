#pragma once
// The codes of private tables: six characters from an alphabet without
// look-alikes (no 0/O, 1/I/L), drawn from the operating system's random
// source so that a code cannot be predicted from earlier ones. 31^6 is
// about 8.9e8 codes; with guessing rate-limited (AttemptLimiter) a live
// table is not found by trying.
#include <string>

namespace server {

struct PrivateCode {
    static constexpr const char* kAlphabet = "23456789ABCDEFGHJKMNPQRSTUVWXYZ";
    static constexpr size_t kLength = 6;

    // A new random code. Never fails: without the system source (no
    // getrandom) it falls back to std::random_device, also the system's.
    static std::string New();
    // A code as a player typed it, in the form codes are issued: upper case,
    // spaces and dashes dropped. Empty when it cannot be a code (wrong
    // length or a character outside the alphabet), so it is never looked up.
    static std::string Normalize(const std::string& typed);
};

}  // namespace server
