#pragma once
// Every setting of the backend, read once from engine::Settings into plain
// fields. The web service and the CGI program define the same settings, so
// one configuration file serves both. Fields() lists each setting once (key,
// field, help); defining and reading both walk that list.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Settings;
}  // namespace engine

namespace backend {

struct BackendConfig {
    // HTTP(S) service.
    std::string address = "127.0.0.1";
    int port = 8080;
    std::string basePath = "/pelorin/api";
    int threads = 16;           // threads running the sockets and the requests' database work
    int keepAliveSeconds = 30;  // an idle kept-alive connection is closed after this
    int requestSeconds = 10;    // a whole request (headers and body) must arrive within this
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 64;
    int passwordChecks = 2;     // password hashes computed at once
    int passwordQueue = 64;     // logins waiting for one; more are refused at once
    std::string tlsCert;
    std::string tlsKey;
    std::string portFile;  // when set, the bound port is written here after start
    // The match scripts over HTTP too (for a game server with
    // economy.transport = "http"), under the match key like the CGI program.
    bool matchScriptsOverHttp = false;

    // Store.
    std::string storeKind = "sqlite";
    std::string dataDir = "hokm-backend-data";
    std::string pgDsn;
    int poolSize = 16;
    std::string sqliteSynchronous = "normal";
    int64_t walLimitBytes = 16 * 1024 * 1024;  // the SQLite log is truncated when it passes this

    // Keys: one for clients, one for the game server's match scripts.
    std::string apiKey;
    std::string matchApiKey;

    // Accounts.
    int64_t startCoins = 1000;
    int64_t startGems = 100;
    std::string guestNamePrefix = "Guest";
    int usernameChangeLimit = 2;
    int64_t usernameChangeGems = 50;
    int64_t sessionGraceSeconds = 300;  // a replaced start-up token stays usable until the new one is used
    int loginMaxFailures = 5;           // failed logins per number before delays begin
    int64_t loginDelaySeconds = 2;      // first delay; each further failure doubles it
    int64_t loginLockSeconds = 300;     // longest delay
    int addressMaxFailures = 20;        // failed logins per client address before delays begin
    int64_t loginForgetSeconds = 3600;  // failures are forgotten after this long without one
    int guestsPerAddress = 30;          // guest accounts per client address per window
    int guestsPerDevice = 3;            // guest accounts per device id per window
    int64_t guestWindowSeconds = 3600;

    // Economy.
    bool allowClientGrants = false;
    int64_t maxAmount = 1000000;
    int64_t maxEntryFee = 100000;
    int64_t winCoins = 100;
    int64_t winTrophies = 10;
    int64_t winHp = 40;
    int64_t loseCoins = 10;
    int64_t loseTrophies = 3;  // taken from losers, never below zero
    int64_t loseHp = 15;
    int64_t levelHpBase = 100;
    int64_t levelHpStep = 50;
    int maxSelectedEmotes = 8;
    // A charge neither rewarded nor refunded this long after it was taken is
    // refunded by the web service: longer than the longest match (five rounds
    // of 52 six-second turns, about 35 minutes) with time for the game
    // server's retries.
    int64_t settleDeadlineSeconds = 7200;
    int64_t settleSweepSeconds = 60;  // how often the web service looks for such charges

    // Season.
    int seasonNumber = 1;
    int leaderboardSize = 50;

    // Catalogue: gem price of item k at position k - 1, per kind.
    std::vector<int64_t> tablePrices{0, 100, 200, 300, 400, 500};
    std::vector<int64_t> characterPrices{0, 100, 200, 300, 400, 500};
    std::vector<int64_t> cardPrices{0, 100, 200, 300, 400, 500};
    std::vector<int64_t> emotePrices{0, 100, 200, 300, 400, 500};

    // Marks a setting whose value is never printed.
    enum Visibility { Shown, Secret };

    // Calls field(key, member, help[, Secret]) for every setting.
    template <class F>
    void Fields(F&& field) {
        field("http.address", address, "address the service listens on");
        field("http.port", port, "port (0 picks a free one)");
        field("http.base_path", basePath, "path prefix of the endpoints");
        field("http.threads", threads, "threads serving requests; idle or slow connections hold none");
        field("http.keep_alive_seconds", keepAliveSeconds, "an idle kept-alive connection is closed after this");
        field("http.request_seconds", requestSeconds, "deadline for a whole request, headers and body");
        field("http.max_connections", maxConnections, "most open connections in total");
        field("http.max_connections_per_address", maxConnectionsPerAddress, "most open connections per client address");
        field("http.password_checks", passwordChecks, "password checks computed at once");
        field("http.password_queue", passwordQueue, "logins waiting for a password check; more are refused");
        field("http.tls_cert", tlsCert, "PEM certificate; with tls_key the service speaks HTTPS");
        field("http.tls_key", tlsKey, "PEM private key of the certificate", Secret);
        field("http.port_file", portFile, "file that receives the bound port once listening");
        field("http.match_scripts", matchScriptsOverHttp,
              "also serve the match scripts (entry fee, rewards, refund) over HTTP, for game servers that call them so");
        field("store.kind", storeKind, "sqlite or postgres");
        field("store.data_dir", dataDir, "folder of the SQLite database");
        field("store.pg_dsn", pgDsn, "libpq connection string of the PostgreSQL store", Secret);
        field("store.pool_size", poolSize, "most open database connections");
        field("store.sqlite_synchronous", sqliteSynchronous,
              "normal (survives a killed process) or full (also a power loss)");
        field("store.wal_limit_bytes", walLimitBytes, "the SQLite write-ahead log is truncated past this size");
        field("keys.api_key", apiKey, "key every client request carries", Secret);
        field("keys.match_api_key", matchApiKey, "key of the game server's match scripts", Secret);
        field("accounts.start_coins", startCoins, "coins of a new account");
        field("accounts.start_gems", startGems, "gems of a new account");
        field("accounts.guest_name_prefix", guestNamePrefix, "guest names are this and the account id");
        field("accounts.username_change_limit", usernameChangeLimit, "user name changes allowed");
        field("accounts.username_change_gems", usernameChangeGems, "gem price of every change after the first");
        field("accounts.session_grace_seconds", sessionGraceSeconds,
              "a start-up's previous token stays valid this long, or until the new one is used");
        field("accounts.login_max_failures", loginMaxFailures, "failed logins per number before delays begin");
        field("accounts.login_delay_seconds", loginDelaySeconds, "first delay; it doubles with every failure");
        field("accounts.login_lock_seconds", loginLockSeconds, "longest delay between failed logins");
        field("accounts.address_max_failures", addressMaxFailures,
              "failed logins per client address before delays begin");
        field("accounts.login_forget_seconds", loginForgetSeconds,
              "failed logins are forgotten after this long without another");
        field("accounts.guests_per_address", guestsPerAddress, "guest accounts per client address per window");
        field("accounts.guests_per_device", guestsPerDevice, "guest accounts per device id per window");
        field("accounts.guest_window_seconds", guestWindowSeconds, "window of the guest limits");
        field("economy.allow_client_grants", allowClientGrants,
              "accept add_coins, add_gems, add_hp and unlock_* from clients");
        field("economy.max_amount", maxAmount, "largest amount one action may name");
        field("economy.max_entry_fee", maxEntryFee, "largest entry fee the match script accepts");
        field("economy.win_coins", winCoins, "coins per winner");
        field("economy.win_trophies", winTrophies, "trophies per winner");
        field("economy.win_hp", winHp, "level progress per winner");
        field("economy.lose_coins", loseCoins, "coins per loser");
        field("economy.lose_trophies", loseTrophies, "trophies taken from each loser");
        field("economy.lose_hp", loseHp, "level progress per loser");
        field("economy.level_hp_base", levelHpBase, "progress needed for level 2");
        field("economy.level_hp_step", levelHpStep, "extra progress needed per further level");
        field("economy.max_selected_emotes", maxSelectedEmotes, "most emotes selected at once");
        field("economy.settle_deadline_seconds", settleDeadlineSeconds,
              "a charged match neither rewarded nor refunded this long is refunded (last resort for a lost game server)");
        field("economy.settle_sweep_seconds", settleSweepSeconds,
              "seconds between the web service's looks for such charges (0 = never)");
        field("season.number", seasonNumber, "current season");
        field("season.leaderboard_size", leaderboardSize, "places in the season leaderboard");
        field("catalogue.tables", tablePrices, "gem prices of tables 1, 2, ...");
        field("catalogue.characters", characterPrices, "gem prices of characters 1, 2, ...");
        field("catalogue.cards", cardPrices, "gem prices of card designs 1, 2, ...");
        field("catalogue.emotes", emotePrices, "gem prices of emotes 1, 2, ...");
    }

    static void Define(engine::Settings& settings);
    // Reads the fields; false with a line for the user when a value is unusable.
    bool Read(const engine::Settings& settings, std::string& error);

private:
    bool Check(std::string& error) const;
};

}  // namespace backend
