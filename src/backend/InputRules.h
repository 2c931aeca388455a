#pragma once
// Checks of the fields clients send: bounded integers, phone numbers, user
// names, device ids and id lists. Everything from outside passes here first.
#include <cstdint>
#include <string>
#include <vector>

namespace backend {

class InputRules {
public:
    static constexpr size_t kMaxDeviceId = 128;
    static constexpr size_t kMaxUsernameChars = 24;
    static constexpr size_t kMaxPasswordBytes = 128;

    static std::string Trim(const std::string& text);
    // A decimal integer in [min, max], nothing else.
    static bool ParseInt(const std::string& text, int64_t min, int64_t max, int64_t& out);
    // Eleven digits; Persian and Arabic-Indic digits are taken as their ASCII forms.
    static bool NormalizePhone(const std::string& text, std::string& out);
    // Valid UTF-8 without control characters, 1 to kMaxUsernameChars characters.
    static bool ValidUsername(const std::string& text);
    // Printable ASCII, 1 to kMaxDeviceId bytes.
    static bool ValidDeviceId(const std::string& text);
    // Comma-separated decimal ids; false on any bad piece or more than maxCount.
    static bool ParseIdList(const std::string& text, size_t maxCount, std::vector<int64_t>& out);
    // Comma-separated pieces, empty pieces dropped; false when more than maxCount.
    static bool SplitList(const std::string& text, size_t maxCount, std::vector<std::string>& out);
};

}  // namespace backend
