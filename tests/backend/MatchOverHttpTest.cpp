// The match scripts over HTTP: not there unless http.match_scripts is on,
// and then under the match key, answering as the CGI program does.
#include "BackendTestBase.h"

namespace backendtest {
namespace {

class MatchOverHttpTest : public BackendTest {};

TEST_P(MatchOverHttpTest, ServedOnlyWhenSwitchedOnAndUnderTheMatchKey) {
    std::string a = backend->NewGuest("http-match-a");
    int64_t start = backend->Profile(a)["coins"].get<int64_t>();
    struct Case {
        bool served;
        const char* key;  // "match" or "client"
        const char* message;
        int64_t coinsAfter;  // relative to the start
    };
    const Case cases[] = {
        {false, "match", "not_found", 0},
        {true, "client", "unauthorized", 0},
        {true, "match", "entry_fee_charged", -10},
    };
    for (const Case& c : cases) {
        backend::BackendConfig config = backend->config;
        config.matchScriptsOverHttp = c.served;
        Restart(config);
        std::string key = std::string(c.key) == "match" ? backend->config.matchApiKey : backend->config.apiKey;
        engine::Json reply = backend->Post("match_charge_entry.php",
                                           {{"api_key", key}, {"entry_fee", "10"}, {"tokens", a}, {"match_id", c.key}});
        EXPECT_EQ(Message(reply), c.message) << c.served << " " << c.key;
        EXPECT_EQ(backend->Profile(a)["coins"].get<int64_t>(), start + c.coinsAfter) << c.served << " " << c.key;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, MatchOverHttpTest, ::testing::ValuesIn(Stores()), StoreName);

}  // namespace
}  // namespace backendtest
