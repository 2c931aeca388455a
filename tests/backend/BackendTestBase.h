#pragma once
// Fixture for tests that run on both stores: the parameter is the store kind;
// PostgreSQL cases are skipped with a message when no server was provided
// (and fail instead where every store is required, as in scripts/test).
#include <gtest/gtest.h>

#include <memory>

#include "TestBackend.h"
#include "backend/Form.h"

namespace backendtest {

class BackendTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        db = std::make_unique<TestDatabase>(GetParam());
        std::string why;
        if (!db->Available(why)) {
            if (EveryStoreRequired()) FAIL() << why << " (every store is required here)";
            GTEST_SKIP() << why;
        }
        Restart(Config());
    }
    virtual backend::BackendConfig Config() { return TestBackend::DefaultConfig(); }
    // A new service process on the same database (e.g. with other settings).
    void Restart(backend::BackendConfig config) {  // a copy: the old backend owns the one passed
        backend.reset();
        backend = std::make_unique<TestBackend>(*db, config);
        ASSERT_TRUE(backend->Ok()) << backend->Error();
    }
    std::string Message(const engine::Json& reply) { return reply.value("message", std::string("<none>")); }
    int64_t IdOf(const std::string& token) { return backend->Profile(token).value("id", int64_t(0)); }
    // For requests written by hand: a script's path and a form body with the api key.
    std::string Path(const std::string& script) { return backend->config.basePath + "/" + script; }
    std::string Body(Fields f) {
        if (!f.count("api_key")) f["api_key"] = backend->config.apiKey;
        return backend::Form::Encode(f);
    }

    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TestBackend> backend;
};

inline std::string StoreName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace backendtest
