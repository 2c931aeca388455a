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
    // The reply to a step that was not done: a refusal answers its code, a
    // failure is logged (under `where`) and answered as "server_error".
    static engine::Json NotDone(const std::string& where, const Status& step);

    // Finds the live session of a signed-in player's request; the value is
    // the player's id. Refusals: "no_token", "invalid_token" (unknown, or
    // rotated on this device), "concurrent_login" (signed in on another
    // device since) and "user_not_active"; a failure is the session lookup's.
    Outcome<int64_t> Authenticate(SqlConnection& c, const std::string& token) const;
};

}  // namespace backend
