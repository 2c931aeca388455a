/*
 * Returns the id stored in the data folder, or makes and saves a new one when the stored text is
 * missing or fails the check.
 */
#include "engine/DeviceId.h"

#include <cctype>

#include "engine/Log.h"
#include "engine/Random.h"

namespace engine {

namespace {
bool LooksLikeId(const std::string& s) {
    if (s.size() < 8 || s.size() > 64) return false;
    for (char c : s) {
        // Only length and characters are checked, not the UUID's layout.
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    return true;
}
}  // namespace

std::string DeviceId::Get(const DataFolder& folder) {
    std::string text, error;
    if (folder.ReadText(FileName, text, error, 1024)) {
        while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
        if (LooksLikeId(text)) return text;
    }
    std::string id = NewUuid4();
    folder.Ensure();
    if (!folder.WriteText(FileName, id + "\n", error)) Log::Warning("[DeviceId] " + error + "; the id lasts this run only");
    return id;
}

}  // namespace engine
