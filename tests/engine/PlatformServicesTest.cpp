// Data folder, preferences store, device id and form encoding.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "engine/DataFolder.h"
#include "engine/DeviceId.h"
#include "engine/FormEncoding.h"
#include "engine/HttpClient.h"
#include "engine/Log.h"
#include "engine/PreferencesStore.h"
#include "engine/Random.h"
#include "engine/Settings.h"

namespace {

// Gives each test its own folder path and removes the folder afterwards. SetUp only picks the
// name, so a test that writes there without going through DataFolder or a store must create the
// folder first.
class TempFolder : public ::testing::Test {
protected:
    std::string path;
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() / ("hokm-prefs-" + engine::NewUuid4())).string();
    }
    // Runs after a failed ASSERT too, and remove_all accepts a path that was never created.
    void TearDown() override { std::filesystem::remove_all(path); }
};

using DataFolderTest = TempFolder;

TEST_F(DataFolderTest, WritesAndReadsWholeFilesInsideTheFolderOnly) {
    engine::DataFolder folder(path);
    std::string error, text;
    // Neither the folder nor "sub" exists yet, so the write has to create both.
    ASSERT_TRUE(folder.WriteText("sub/data.json", "{\"a\": 1}", error)) << error;
    ASSERT_TRUE(folder.ReadText("sub/data.json", text, error)) << error;
    EXPECT_EQ(text, "{\"a\": 1}");
    ASSERT_TRUE(folder.WriteText("sub/data.json", "new", error));
    ASSERT_TRUE(folder.ReadText("sub/data.json", text, error));
    EXPECT_EQ(text, "new");
    // No temporary files are left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path + "/sub"), {}), 1);

    // The names climb out directly, are absolute, climb out after going down, are empty, or name a
    // folder. "./x" would stay inside but is refused as well, so the rule is about the form of the
    // name and not only where it leads.
    for (const char* bad : {"../escape", "/etc/passwd", "a/../../b", "", "dir/", "./x"}) {
        EXPECT_FALSE(folder.WriteText(bad, "x", error)) << bad;
        EXPECT_FALSE(folder.ReadText(bad, text, error)) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(path).parent_path() / "escape"));
    EXPECT_FALSE(folder.ReadText("missing", text, error));
    // The file holds the three bytes of "new", so a bound of 2 makes the read fail instead of
    // returning a shortened text.
    EXPECT_FALSE(folder.ReadText("sub/data.json", text, error, 2)) << "over the size bound";
}

TEST_F(DataFolderTest, SettingChoosesThePath) {
    engine::Settings settings;
    engine::DataFolder::Define(settings);
    std::string error;
    const char* argv[] = {"prog", "--data-dir", path.c_str()};
    ASSERT_TRUE(settings.Parse(3, argv, error)) << error;
    EXPECT_EQ(engine::DataFolder::FromSettings(settings).Path(), path);
    engine::Settings empty;
    engine::DataFolder::Define(empty);
    EXPECT_EQ(engine::DataFolder::FromSettings(empty).Path(), engine::DataFolder::DefaultPath());
}

using PreferencesTest = TempFolder;

TEST_F(PreferencesTest, ValuesSurviveARestartWithTheirTypes) {
    {
        // The inner scope ends this store before the next one opens, so the values checked below
        // can come only from the file.
        engine::PreferencesStore prefs{engine::DataFolder(path)};
        prefs.SetString("auth_token", "tok-123");
        prefs.SetInt("login", 1);
        prefs.SetFloat("music_value", 0.25f);
        prefs.SetString("name", "علی");
        prefs.SetInt("gone", 5);
        prefs.DeleteKey("gone");
    }
    engine::PreferencesStore prefs{engine::DataFolder(path)};
    EXPECT_EQ(prefs.GetString("auth_token"), "tok-123");
    EXPECT_EQ(prefs.GetInt("login"), 1);
    EXPECT_FLOAT_EQ(prefs.GetFloat("music_value"), 0.25f);
    EXPECT_EQ(prefs.GetString("name"), "علی");
    EXPECT_FALSE(prefs.HasKey("gone"));
    // Another type or a missing key reads as the default.
    EXPECT_EQ(prefs.GetInt("auth_token", -1), -1);
    // "login" was stored as an int of 1. It is not converted to a float, so the default 2.5 comes
    // back.
    EXPECT_FLOAT_EQ(prefs.GetFloat("login", 2.5f), 2.5f);
    EXPECT_EQ(prefs.GetString("missing", "x"), "x");
    // The file holds a session token: owner only.
    struct stat st {};
    ASSERT_EQ(stat((path + "/" + engine::PreferencesStore::FileName).c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions to compare.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PreferencesTest, UnreadableFileIsSetAsideAndTheStoreStartsEmpty) {
    std::filesystem::create_directories(path);
    // Written past the store to plant broken JSON; ofstream creates the file but not its folder,
    // hence the call above.
    std::ofstream(path + "/" + engine::PreferencesStore::FileName) << "{ not json";
    engine::LogCapture logs;
    engine::PreferencesStore prefs{engine::DataFolder(path)};
    EXPECT_FALSE(prefs.HasKey("auth_token"));
    EXPECT_EQ(logs.Count("[Preferences]"), 1);
    EXPECT_TRUE(std::filesystem::exists(path + "/preferences.json.bad"));
    prefs.SetInt("sound_value", 1);
    // The first store is still alive here, so SetInt must have written the file at once and not on
    // destruction.
    engine::PreferencesStore again{engine::DataFolder(path)};
    EXPECT_EQ(again.GetInt("sound_value"), 1);
}

TEST_F(PreferencesTest, EntriesOfTheWrongShapeAreSkipped) {
    std::filesystem::create_directories(path);
    // "a" claims to be an int but holds a string, "b" is a bare number instead of an object, and
    // "c" is above 2147483647. "d" is well formed and must load despite its neighbours.
    std::ofstream(path + "/" + engine::PreferencesStore::FileName)
        << R"({"a": {"type": "int", "value": "7"}, "b": 3, "c": {"type": "int", "value": 99999999999},
              "d": {"type": "string", "value": "ok"}})";
    engine::PreferencesStore prefs{engine::DataFolder(path)};
    EXPECT_FALSE(prefs.HasKey("a"));
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_EQ(prefs.GetInt("c", -1), -1) << "out of int range";
    EXPECT_EQ(prefs.GetString("d"), "ok");
}

using DeviceIdTest = TempFolder;

TEST_F(DeviceIdTest, MadeOnceAndKept) {
    engine::DataFolder folder(path);
    std::string first = engine::DeviceId::Get(folder);
    // The text form of a UUID is 32 hex digits and 4 hyphens.
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(engine::DeviceId::Get(folder), first);
    std::string error;
    // Stored text that is not a valid id is replaced, and the replacement must then be kept like a
    // first id.
    ASSERT_TRUE(folder.WriteText(engine::DeviceId::FileName, "garbage!", error));
    std::string replaced = engine::DeviceId::Get(folder);
    EXPECT_NE(replaced, "garbage!");
    EXPECT_EQ(engine::DeviceId::Get(folder), replaced);
}

TEST(FormEncodingTest, KeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(engine::PercentEncode("a-Z_0.9~"), "a-Z_0.9~");
    // A space becomes %20 and not "+", so a literal plus has to be escaped as %2B.
    EXPECT_EQ(engine::PercentEncode("a b+c&d=e/f?"), "a%20b%2Bc%26d%3De%2Ff%3F");
    // Escaping works on UTF-8 bytes: three letters of two bytes each give six escapes.
    EXPECT_EQ(engine::PercentEncode("علی"), "%D8%B9%D9%84%DB%8C");
    // Pairs keep their order, and an empty value still writes its name and "=".
    EXPECT_EQ(engine::EncodeForm({{"phone", "+98 912"}, {"action", "buy_table"}, {"empty", ""}}),
              "phone=%2B98%20912&action=buy_table&empty=");
}

}  // namespace
