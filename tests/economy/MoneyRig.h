#pragma once
// What the money tests stand on: a fresh database on one store, the backend
// service over it (in this process, for guests and the audit), and a
// configuration file through which hokm-backend-cgi, run by the economy
// service or by a real game server, reaches the same database. Change() lets
// a test point the CGI program somewhere else for a while (a store that is
// down) and Restore() brings the real file back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "TestBackend.h"

namespace economytest {

inline std::string TomlString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

class MoneyRig {
public:
    // False (with why) when the store is not there; the caller skips or fails.
    bool Open(const std::string& kind, const std::string& name, std::string& why) {
        db = std::make_unique<backendtest::TestDatabase>(kind);
        if (!db->Available(why)) return false;
        backend = std::make_unique<backendtest::TestBackend>(*db);
        if (!backend->Ok()) {
            why = backend->Error();
            return false;
        }
        configPath = ::testing::TempDir() + "money_" + name + "_" + kind + "_" + std::to_string(::getpid()) + ".toml";
        Restore();
        return true;
    }
    ~MoneyRig() {
        if (!configPath.empty()) std::remove(configPath.c_str());
    }
    // The CGI program's file: the real store, or another DSN / folder.
    void Write(const std::string& pgDsn, const std::string& dataDir) {
        const backend::BackendConfig& c = backend->config;
        std::ofstream f(configPath);
        f << "[store]\nkind = " << TomlString(c.storeKind) << "\ndata_dir = " << TomlString(dataDir)
          << "\npg_dsn = " << TomlString(pgDsn) << "\n[keys]\napi_key = " << TomlString(c.apiKey)
          << "\nmatch_api_key = " << TomlString(c.matchApiKey) << "\n";
    }
    void Restore() { Write(backend->config.pgDsn, backend->config.dataDir); }
    std::string Kind() const { return backend->config.storeKind; }

    std::unique_ptr<backendtest::TestDatabase> db;
    std::unique_ptr<backendtest::TestBackend> backend;
    std::string configPath;
};

}  // namespace economytest
