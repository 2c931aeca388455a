#include "backend/BackendConfig.h"

#include <cstdlib>

#include "engine/Settings.h"

namespace backend {

namespace {

const char* kDefaultPrices = "0,100,200,300,400,500";

bool ReadPrices(const engine::Settings& s, const std::string& key, std::vector<int64_t>& out, std::string& error) {
    out.clear();
    for (const std::string& item : s.GetList(key)) {
        char* end = nullptr;
        long long v = std::strtoll(item.c_str(), &end, 10);
        if (end == item.c_str() || *end != '\0' || v < 0) {
            error = "setting '" + key + "': '" + item + "' is not a price";
            return false;
        }
        out.push_back(v);
    }
    if (out.empty()) {
        error = "setting '" + key + "' lists no items";
        return false;
    }
    return true;
}

}  // namespace

void BackendConfig::Define(engine::Settings& s) {
    BackendConfig d;
    s.DefineString("http.address", d.address, "address the service listens on");
    s.DefineInt("http.port", d.port, "port (0 picks a free one)");
    s.DefineString("http.base_path", d.basePath, "path prefix of the endpoints");
    s.DefineInt("http.threads", d.threads, "worker threads (each serves one connection at a time)");
    s.DefineInt("http.keep_alive_seconds", d.keepAliveSeconds, "how long an idle connection keeps its worker");
    s.DefineString("http.tls_cert", "", "PEM certificate; with tls_key the service speaks HTTPS");
    s.DefineString("http.tls_key", "", "PEM private key of the certificate", true);
    s.DefineString("http.port_file", "", "file that receives the bound port once listening");
    s.DefineString("store.kind", d.storeKind, "sqlite or postgres");
    s.DefineString("store.data_dir", d.dataDir, "folder of the SQLite database");
    s.DefineString("store.pg_dsn", "", "libpq connection string of the PostgreSQL store", true);
    s.DefineInt("store.pool_size", d.poolSize, "most open database connections");
    s.DefineString("store.sqlite_synchronous", d.sqliteSynchronous,
                   "normal (survives a killed process) or full (also a power loss)");
    s.DefineString("keys.api_key", "", "key every client request carries", true);
    s.DefineString("keys.match_api_key", "", "key of the game server's match scripts", true);
    s.DefineInt("accounts.start_coins", d.startCoins, "coins of a new account");
    s.DefineInt("accounts.start_gems", d.startGems, "gems of a new account");
    s.DefineString("accounts.guest_name_prefix", d.guestNamePrefix, "guest names are this and the account id");
    s.DefineInt("accounts.username_change_limit", d.usernameChangeLimit, "user name changes allowed");
    s.DefineInt("accounts.username_change_gems", d.usernameChangeGems, "gem price of every change after the first");
    s.DefineInt("accounts.login_max_failures", d.loginMaxFailures, "failed logins before the account is locked");
    s.DefineInt("accounts.login_lock_seconds", d.loginLockSeconds, "how long a locked account refuses logins");
    s.DefineBool("economy.allow_client_grants", d.allowClientGrants,
                 "accept add_coins, add_gems, add_hp and unlock_* from clients");
    s.DefineInt("economy.max_amount", d.maxAmount, "largest amount one action may name");
    s.DefineInt("economy.max_entry_fee", d.maxEntryFee, "largest entry fee the match script accepts");
    s.DefineInt("economy.win_coins", d.winCoins, "coins per winner");
    s.DefineInt("economy.win_trophies", d.winTrophies, "trophies per winner");
    s.DefineInt("economy.win_hp", d.winHp, "level progress per winner");
    s.DefineInt("economy.lose_coins", d.loseCoins, "coins per loser");
    s.DefineInt("economy.lose_trophies", d.loseTrophies, "trophies taken from each loser");
    s.DefineInt("economy.lose_hp", d.loseHp, "level progress per loser");
    s.DefineInt("economy.level_hp_base", d.levelHpBase, "progress needed for level 2");
    s.DefineInt("economy.level_hp_step", d.levelHpStep, "extra progress needed per further level");
    s.DefineInt("economy.max_selected_emotes", d.maxSelectedEmotes, "most emotes selected at once");
    s.DefineInt("season.number", d.seasonNumber, "current season");
    s.DefineInt("season.leaderboard_size", d.leaderboardSize, "places in the season leaderboard");
    s.DefineString("catalogue.tables", kDefaultPrices, "gem prices of tables 1, 2, ...");
    s.DefineString("catalogue.characters", kDefaultPrices, "gem prices of characters 1, 2, ...");
    s.DefineString("catalogue.cards", kDefaultPrices, "gem prices of card designs 1, 2, ...");
    s.DefineString("catalogue.emotes", kDefaultPrices, "gem prices of emotes 1, 2, ...");
    s.Alias("http.port", "port");
    s.Alias("store.data_dir", "data-dir");
    s.Alias("keys.api_key", "api-key");
    s.Alias("store.kind", "store");
    s.Alias("store.pg_dsn", "pg");
}

bool BackendConfig::Read(const engine::Settings& s, std::string& error) {
    address = s.GetString("http.address");
    port = static_cast<int>(s.GetInt("http.port"));
    basePath = s.GetString("http.base_path");
    while (basePath.size() > 1 && basePath.back() == '/') basePath.pop_back();
    threads = static_cast<int>(s.GetInt("http.threads"));
    keepAliveSeconds = static_cast<int>(s.GetInt("http.keep_alive_seconds"));
    tlsCert = s.GetString("http.tls_cert");
    tlsKey = s.GetString("http.tls_key");
    portFile = s.GetString("http.port_file");
    storeKind = s.GetString("store.kind");
    dataDir = s.GetString("store.data_dir");
    pgDsn = s.GetString("store.pg_dsn");
    poolSize = static_cast<int>(s.GetInt("store.pool_size"));
    sqliteSynchronous = s.GetString("store.sqlite_synchronous");
    apiKey = s.GetString("keys.api_key");
    matchApiKey = s.GetString("keys.match_api_key");
    startCoins = s.GetInt("accounts.start_coins");
    startGems = s.GetInt("accounts.start_gems");
    guestNamePrefix = s.GetString("accounts.guest_name_prefix");
    usernameChangeLimit = static_cast<int>(s.GetInt("accounts.username_change_limit"));
    usernameChangeGems = s.GetInt("accounts.username_change_gems");
    loginMaxFailures = static_cast<int>(s.GetInt("accounts.login_max_failures"));
    loginLockSeconds = s.GetInt("accounts.login_lock_seconds");
    allowClientGrants = s.GetBool("economy.allow_client_grants");
    maxAmount = s.GetInt("economy.max_amount");
    maxEntryFee = s.GetInt("economy.max_entry_fee");
    winCoins = s.GetInt("economy.win_coins");
    winTrophies = s.GetInt("economy.win_trophies");
    winHp = s.GetInt("economy.win_hp");
    loseCoins = s.GetInt("economy.lose_coins");
    loseTrophies = s.GetInt("economy.lose_trophies");
    loseHp = s.GetInt("economy.lose_hp");
    levelHpBase = s.GetInt("economy.level_hp_base");
    levelHpStep = s.GetInt("economy.level_hp_step");
    maxSelectedEmotes = static_cast<int>(s.GetInt("economy.max_selected_emotes"));
    seasonNumber = static_cast<int>(s.GetInt("season.number"));
    leaderboardSize = static_cast<int>(s.GetInt("season.leaderboard_size"));
    if (!ReadPrices(s, "catalogue.tables", tablePrices, error) ||
        !ReadPrices(s, "catalogue.characters", characterPrices, error) ||
        !ReadPrices(s, "catalogue.cards", cardPrices, error) ||
        !ReadPrices(s, "catalogue.emotes", emotePrices, error))
        return false;
    if (storeKind != "sqlite" && storeKind != "postgres") {
        error = "store.kind must be sqlite or postgres, got '" + storeKind + "'";
        return false;
    }
    if (sqliteSynchronous != "normal" && sqliteSynchronous != "full") {
        error = "store.sqlite_synchronous must be normal or full";
        return false;
    }
    if (port < 0 || port > 65535 || threads < 1 || threads > 1024 || poolSize < 1 || keepAliveSeconds < 0 ||
        keepAliveSeconds > 300) {
        error = "http.port, http.threads, http.keep_alive_seconds or store.pool_size out of range";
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
    return true;
}

}  // namespace backend
