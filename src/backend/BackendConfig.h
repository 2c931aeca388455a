#pragma once
// Every setting of the backend, read once from engine::Settings into plain
// fields. The web service and the CGI program define the same settings, so
// one configuration file serves both.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Settings;
}

namespace backend {

struct BackendConfig {
    // HTTP(S) service.
    std::string address = "127.0.0.1";
    int port = 8080;
    std::string basePath = "/pelorin/api";
    // httplib gives each connection a worker for as long as it is kept alive,
    // so idle keep-alive connections must not hold workers for long.
    int threads = 32;
    int keepAliveSeconds = 2;
    std::string tlsCert;
    std::string tlsKey;
    std::string portFile;  // when set, the bound port is written here after start

    // Store.
    std::string storeKind = "sqlite";
    std::string dataDir = "hokm-backend-data";
    std::string pgDsn;
    int poolSize = 16;
    std::string sqliteSynchronous = "normal";

    // Keys: one for clients, one for the game server's match scripts.
    std::string apiKey;
    std::string matchApiKey;

    // Accounts.
    int64_t startCoins = 1000;
    int64_t startGems = 100;
    std::string guestNamePrefix = "Guest";
    int usernameChangeLimit = 2;
    int64_t usernameChangeGems = 50;
    int loginMaxFailures = 5;
    int64_t loginLockSeconds = 300;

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

    // Season.
    int seasonNumber = 1;
    int leaderboardSize = 50;

    // Catalogue: gem price of item k at position k - 1, per kind.
    std::vector<int64_t> tablePrices;
    std::vector<int64_t> characterPrices;
    std::vector<int64_t> cardPrices;
    std::vector<int64_t> emotePrices;

    static void Define(engine::Settings& settings);
    // Reads the fields; false with a line for the user when a value is unusable.
    bool Read(const engine::Settings& settings, std::string& error);
};

}  // namespace backend
