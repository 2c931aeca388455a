/*
 * Builds the device id on first request and afterwards returns the stored one untouched, so the
 * platform lookup and the new UUID happen only while the store has none.
 */
#include "account/DeviceIdentity.h"

#include "engine/DataFolder.h"
#include "engine/DeviceId.h"
#include "engine/PreferencesStore.h"
#include "engine/Random.h"

namespace account {

std::string DeviceIdentity::NewHexUuid() {
    std::string uuid = engine::NewUuid4();
    std::string hex;
    // Dropping the 4 hyphens of a 36-character UUID leaves 32 digits; A to F are lowered by hand.
    for (char c : uuid)
        if (c != '-') hex += char(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
    return hex;
}

std::string DeviceIdentity::GetOrCreateDeviceId(engine::PreferencesStore* prefs) {
    if (!prefs) return "";
    std::string id = prefs->GetString(DeviceIdKey);
    if (!id.empty()) return id;
    std::string platform = engine::DeviceId::Get(engine::DataFolder(platformFolder.empty() ? "." : platformFolder));
    id = platform + "_" + NewHexUuid();
    prefs->SetString(DeviceIdKey, id);
    prefs->Save();
    return id;
}

}  // namespace account
