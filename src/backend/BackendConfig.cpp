/*
 * Moves the backend's settings between engine::Settings and the plain fields of BackendConfig.
 * Define registers each key with its default and adds short aliases; Read copies the values back
 * and hands them to Check for the limits. Both walk BackendConfig::Fields with a function object
 * whose overload is picked by the member's type, so a member of a new type needs an overload in
 * Definer and in Reader.
 */
#include "backend/BackendConfig.h"

#include <cstdlib>

#include "engine/Settings.h"

namespace backend {

namespace {

// Price lists are registered as text, so {0, 100, 200} becomes "0,100,200"; Reader takes the list
// apart again through GetList.
std::string JoinPrices(const std::vector<int64_t>& prices) {
    std::string out;
    for (int64_t p : prices) {
        if (!out.empty()) out += ',';
        out += std::to_string(p);
    }
    return out;
}

// Defines each setting with the member's current value as its default.
struct Definer {
    engine::Settings& s;
    // The string overload is the only one with a visibility, so marking a numeric setting Secret
    // in Fields does not compile.
    void operator()(const char* key, std::string& v, const char* help,
                    BackendConfig::Visibility vis = BackendConfig::Shown) {
        s.DefineString(key, v, help, vis == BackendConfig::Secret);
    }
    void operator()(const char* key, int& v, const char* help) { s.DefineInt(key, v, help); }
    void operator()(const char* key, int64_t& v, const char* help) { s.DefineInt(key, v, help); }
    void operator()(const char* key, bool& v, const char* help) { s.DefineBool(key, v, help); }
    void operator()(const char* key, std::vector<int64_t>& v, const char* help) {
        s.DefineString(key, JoinPrices(v), help);
    }
};

// Reads each setting into its member; remembers the first unusable value.
struct Reader {
    const engine::Settings& s;
    std::string& error;
    void operator()(const char* key, std::string& v, const char*, BackendConfig::Visibility = BackendConfig::Shown) {
        v = s.GetString(key);
    }
    void operator()(const char* key, int& v, const char*) {
        int64_t n = s.GetInt(key);
        // The narrowed value is stored even after a failure, but Read then returns false before
        // Check looks at it. 3000000000, for example, exceeds INT32_MAX (2147483647) and is
        // reported.
        if (n < INT32_MIN || n > INT32_MAX) Fail(key, std::to_string(n) + " is out of range");
        v = static_cast<int>(n);
    }
    void operator()(const char* key, int64_t& v, const char*) { v = s.GetInt(key); }
    void operator()(const char* key, bool& v, const char*) { v = s.GetBool(key); }
    void operator()(const char* key, std::vector<int64_t>& out, const char*) {
        out.clear();
        for (const std::string& item : s.GetList(key)) {
            char* end = nullptr;
            long long v = std::strtoll(item.c_str(), &end, 10);
            // strtoll stops at the first character it cannot use: "100x" leaves end on the x, and
            // an empty item leaves it at the start. Zero passes as a price.
            if (end == item.c_str() || *end != '\0' || v < 0) Fail(key, "'" + item + "' is not a price");
            out.push_back(v);
        }
        if (out.empty()) Fail(key, "lists no items");
    }
    // Later failures are dropped, so the user sees the first one in the order of Fields; the walk
    // itself goes on.
    void Fail(const char* key, const std::string& why) {
        if (error.empty()) error = std::string("setting '") + key + "': " + why;
    }
};

}  // namespace

void BackendConfig::Define(engine::Settings& s) {
    // A fresh object, so the defaults are the initialisers in the struct.
    BackendConfig defaults;
    defaults.Fields(Definer{s});
    s.Alias("http.port", "port");
    s.Alias("store.data_dir", "data-dir");
    s.Alias("keys.api_key", "api-key");
    s.Alias("store.kind", "store");
    s.Alias("store.pg_dsn", "pg");
}

// An empty error means success, hence the clear at the start. Trailing slashes of the base path go
// before the check: "/api//" becomes "/api", while a lone "/" stays.
bool BackendConfig::Read(const engine::Settings& s, std::string& error) {
    error.clear();
    Fields(Reader{s, error});
    if (!error.empty()) return false;
    while (basePath.size() > 1 && basePath.back() == '/') basePath.pop_back();
    return Check(error);
}

// Stops at the first broken rule and leaves error untouched when all hold.
bool BackendConfig::Check(std::string& error) const {
    if (storeKind != "sqlite" && storeKind != "postgres") {
        error = "store.kind must be sqlite or postgres, got '" + storeKind + "'";
        return false;
    }
    if (sqliteSynchronous != "normal" && sqliteSynchronous != "full") {
        error = "store.sqlite_synchronous must be normal or full";
        return false;
    }
    // Zero is valid for the port and for the password queue; the other values here start at 1.
    if (port < 0 || port > 65535 || threads < 1 || threads > 1024 ||
        poolSize < 1 || keepAliveSeconds < 1 || keepAliveSeconds > 3600 || requestSeconds < 1 ||
        requestSeconds > 600 || maxConnections < 1 || maxConnectionsPerAddress < 1 || passwordChecks < 1 ||
        passwordChecks > 64 || passwordQueue < 0) {
        error = "an http.* setting or store.pool_size is out of range";
        return false;
    }
    if (walLimitBytes < 65536) {
        error = "store.wal_limit_bytes must be at least 65536";
        return false;
    }
    if (sessionGraceSeconds < 0 || loginMaxFailures < 1 || loginDelaySeconds < 0 || loginLockSeconds < 0 ||
        addressMaxFailures < 1 || loginForgetSeconds < 1 || guestsPerAddress < 1 || guestsPerDevice < 1 || guestWindowSeconds < 1) {
        error = "an accounts.* limit is out of range";
        return false;
    }
    if (levelHpBase < 1 || levelHpStep < 0 || leaderboardSize < 1 || leaderboardSize > 1000) {
        error = "economy.level_hp_base, economy.level_hp_step or season.leaderboard_size out of range";
        return false;
    }
    if (winCoins < 0 || loseCoins < 0 || winTrophies < 0 || loseTrophies < 0 || winHp < 0 || loseHp < 0) {
        error = "reward amounts must not be negative";
        return false;
    }
    // A sweep interval of 0 is accepted, as it switches the sweep off.
    if (settleDeadlineSeconds < 1 || settleSweepSeconds < 0) {
        error = "economy.settle_deadline_seconds must be positive and economy.settle_sweep_seconds not negative";
        return false;
    }
    return true;
}

}  // namespace backend
