/*
 * Checks three engine services from their public side: command-line and file settings, JSON record
 * reading and writing, and log capture. The settings tests build a fresh table, push arguments
 * through the parser and then look at values, descriptions or error text. The JSON tests describe
 * plain structs through a templated visitor, so the same field list serves reading and writing.
 * The log test relies on object lifetime, since a capture collects lines only between its
 * construction and destruction.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Settings.h"

using namespace engine;

namespace {

// Returns a new table by value, so what one parse stores cannot leak into another case. The alias
// is what lets the tests write --port for server.port.
Settings MakeSettings() {
    Settings s;
    s.DefineInt("server.port", 7777, "port");
    s.Alias("server.port", "port");
    s.DefineString("api_key", "k", "key", true);
    s.DefineDouble("frame_rate", 30, "fps");
    s.DefineBool("test_bots", false, "bots");
    // The stray space and the empty entry are deliberate: GetList() has to trim " B" and drop the
    // gap between the commas, leaving A, B and C.
    s.DefineString("bot_names", "A, B,,C", "names");
    return s;
}

// Takes args by value because it inserts a program name in front, as argv[0] would be. The vector
// holds bare pointers, so strings behind them must outlive the call.
bool ParseArgs(Settings& s, std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "prog");
    return s.Parse(static_cast<int>(args.size()), args.data(), error);
}

}  // namespace

TEST(Settings, DefaultsFileAndFlagsWithFlagsWinning) {
    std::string path = ::testing::TempDir() + "settings_test.toml";
    {
        // The inner scope closes the stream, which flushes the text to disk before Parse() opens
        // the same path.
        std::ofstream f(path);
        f << "api_key = \"secret\"\nframe_rate = 60\n[server]\nport = 9000\n";
    }
    Settings s = MakeSettings();
    std::string error;
    // --port comes before --config here, so 9100 beating the file's 9000 shows that flags win by
    // rank and not by being read last. --test-bots stands alone, as a bool flag needs no value.
    ASSERT_TRUE(ParseArgs(s, {"--port", "9100", "--config", path.c_str(), "--test-bots"}, error)) << error;
    EXPECT_EQ(s.GetInt("server.port"), 9100);
    EXPECT_EQ(s.GetString("api_key"), "secret");
    EXPECT_DOUBLE_EQ(s.GetDouble("frame_rate"), 60);
    EXPECT_TRUE(s.GetBool("test_bots"));
    EXPECT_EQ(s.GetList("bot_names"), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(s.Describe().find("secret"), std::string::npos);
    EXPECT_EQ(s.Help("prog").find("secret"), std::string::npos);
    std::remove(path.c_str());
}

TEST(Settings, BadInputIsAClearError) {
    struct Case {
        std::vector<const char*> args;
        std::string fragment;
    } cases[] = {
        {{"--port", "abc"}, "must be a whole number"},
        {{"--nope", "1"}, "unknown option --nope"},
        {{"--port"}, "needs a value"},
        {{"--config", "/nonexistent/x.toml"}, "cannot read config"},
    };
    for (const Case& c : cases) {
        // Each case gets its own table and error string, so a failed parse cannot colour the next
        // one.
        Settings s = MakeSettings();
        std::string error;
        EXPECT_FALSE(ParseArgs(s, c.args, error));
        EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    }
}

namespace {
struct Item {
    int id = 0;
    std::string name;
    // Pairs each key with a reference to its member. A new member stays out of the JSON until it
    // is listed here.
    template <class F> void Fields(F&& f) { f("id", id); f("name", name); }
};
struct Reply {
    bool success = false;
    std::string message;
    int coins = 0;
    double ratio = 0;
    std::vector<int> ids;
    std::vector<Item> items;
    template <class F> void Fields(F&& f) {
        f("success", success);
        f("message", message);
        f("coins", coins);
        f("ratio", ratio);
        f("ids", ids);
        f("items", items);
    }
};
}  // namespace

TEST(JsonRecord, MissingKeysReadAsEmptyAndTextNumbersAsNumbers) {
    Reply r;
    // The old value must be overwritten: the key holds the text "12", which has to arrive as the
    // number 12 and not leave 99 behind.
    r.coins = 99;
    std::string error;
    // message, ratio and ids are absent from the body on purpose; the read still succeeds and they
    // come out empty or zero.
    ASSERT_TRUE(ReadJsonRecord(std::string(R"({"success":true,"coins":"12","items":[{"id":3,"name":"x"}]})"), r, error));
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.coins, 12);
    EXPECT_EQ(r.ratio, 0);
    EXPECT_TRUE(r.ids.empty());
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].id, 3);
    EXPECT_EQ(r.items[0].name, "x");

    Json round = WriteJsonRecord(r);
    Reply back;
    // Goes through dumped text and not the Json object, so the writer's output is proven readable
    // by the parser.
    ASSERT_TRUE(ReadJsonRecord(round.dump(), back, error));
    EXPECT_EQ(back.coins, 12);
    EXPECT_EQ(back.items[0].name, "x");
}

TEST(JsonRecord, ABodyThatIsNotJsonIsAParseErrorWithTheParsersMessage) {
    Reply r;
    std::string error;
    EXPECT_FALSE(ReadJsonRecord(std::string("<html>oops</html>"), r, error));
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
}

TEST(LogCapture, CollectsLinesWhileAliveAndRestoresTheSink) {
    {
        LogCapture capture;
        Log::Info("[Test] one");
        Log::Warning("[Test] two");
        EXPECT_EQ(capture.Count("[Test]"), 2);
        EXPECT_EQ(capture.Lines()[1].level, LogLevel::Warning);
    }
    // The first capture is already destroyed here, so a new one has to start from zero lines.
    LogCapture again;
    EXPECT_EQ(again.Count("[Test]"), 0);
}
