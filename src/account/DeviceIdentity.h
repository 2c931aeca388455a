#pragma once
// The device id the account requests carry ("device_id" in the preferences):
// made once from the platform's device identifier, "_" and a new random UUID
// as 32 lowercase hex digits, stored and saved; reused until the store is
// wiped. The platform identifier is the data folder's own id (engine
// DeviceId), so platformFolder must be set by the app before use.
// Class-wide; main loop only.
#include <string>

namespace engine {
class PreferencesStore;
}  // namespace engine

namespace account {

class DeviceIdentity {
public:
    static constexpr const char* DeviceIdKey = "device_id";
    static inline std::string platformFolder;

    // Empty when there is no preferences store.
    static std::string GetOrCreateDeviceId(engine::PreferencesStore* prefs);
    // The UUID part: 32 lowercase hex digits.
    static std::string NewHexUuid();
};

}  // namespace account
