#pragma once
// The device's unique identifier: a random UUID made on first use and kept in
// the data folder ("device_id"), so it stays the same for this installation.
// It is not derived from the machine's hardware or system ids, which other
// programs could match.
#include <string>

#include "engine/DataFolder.h"

namespace engine {

class DeviceId {
public:
    static constexpr const char* FileName = "device_id";
    // The id of this data folder; made and saved when missing or unreadable.
    // Never empty (an unwritable folder gives an id for this run only).
    static std::string Get(const DataFolder& folder);
};

}  // namespace engine
