#pragma once
// What every endpoint handler works with: the settings, the store, the
// account data operations and the wall clock (seconds; tests set their own).
#include <cstdint>
#include <functional>
#include <string>

#include "backend/BackendConfig.h"
#include "backend/Catalogue.h"
#include "backend/LevelRules.h"
#include "backend/PlayerRecords.h"
#include "backend/Store.h"
#include "engine/Json.h"

namespace backend {

struct ServiceContext {
    const BackendConfig& config;
    Store& store;
    Catalogue catalogue;
    LevelRules levels;
    PlayerRecords records;
    std::function<int64_t()> now;

    ServiceContext(const BackendConfig& c, Store& s)
        : config(c),
          store(s),
          catalogue(c),
          levels(c.levelHpBase, c.levelHpStep),
          records(c, catalogue, levels) {}

    // The reply envelope every request gets.
    static engine::Json Reply(bool success, const std::string& message) {
        engine::Json j = engine::Json::object();
        j["success"] = success;
        j["message"] = message;
        return j;
    }
    // A database failure: logged once here, answered as "server_error".
    static engine::Json ServerError(const std::string& where, const std::string& error);

    // Finds the live session of a signed-in player's request. On refusal sets
    // the reply: "no_token", "invalid_token" (unknown, or rotated on this
    // device), "concurrent_login" (signed in on another device since),
    // "user_not_active" or "server_error".
    bool Authenticate(SqlConnection& c, const std::string& token, int64_t& playerId, engine::Json& refusal) const;
};

}  // namespace backend
