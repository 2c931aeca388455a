// The texture store's pictures kept in a file between starts: what a store
// made comes back into a new store by name, a scalable texture's drawing is
// kept for it without drawing it again, and a file of another build, a cut
// or a bound it breaks is not used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/Random.h"
#include "engine/ui/TextureDiskCache.h"
#include "engine/ui/TextureStore.h"

namespace {

using engine::ui::TextureDiskCache;
using engine::ui::TextureStore;

std::vector<uint8_t> Pixels(int w, int h, uint8_t seed) {
    std::vector<uint8_t> rgba(size_t(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 13 + seed);
    return rgba;
}

class TextureDiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("hokm-texture-cache-" + engine::NewUuid4());
        std::filesystem::create_directories(dir);
        path = (dir / "textures.cache").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A store as a run leaves it: a plain picture and a scalable one drawn at one size.
    void Fill(TextureStore& store) {
        store.Add("menu/panel", 6, 4, Pixels(6, 4, 1));
        store.AddScalable("table/1", 8, 8, [this](int w, int h, std::vector<uint8_t>& rgba) {
            ++sourceCalls;
            rgba = Pixels(w, h, 7);
            return true;
        });
        ASSERT_NE(store.AtSize(store.Find("table/1"), 5, 3), nullptr);
    }
    // The file as a run with that store leaves it.
    void SaveFilled(const std::string& key) {
        TextureStore store;
        Fill(store);
        TextureDiskCache cache(path, key);
        while (!cache.Install(store)) {
        }
        std::string error;
        ASSERT_TRUE(cache.Save(store, error)) << error;
    }
    // A new store (a new start) with what the file gives it.
    bool Reload(TextureStore& store, const std::string& key) {
        TextureDiskCache cache(path, key);
        cache.StartLoad();
        while (!cache.Install(store)) {
        }
        return cache.Installed() > 0;
    }

    std::filesystem::path dir;
    std::string path;
    int sourceCalls = 0;
};

TEST_F(TextureDiskCacheTest, PicturesComeBackByNameAndDrawingsAreNotDrawnAgain) {
    SaveFilled("build 1");
    ASSERT_TRUE(std::filesystem::exists(path));
    TextureStore store;
    ASSERT_TRUE(Reload(store, "build 1"));
    const engine::ui::TextureData* panel = store.Get(store.Find("menu/panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->rgba, Pixels(6, 4, 1));
    // The scalable texture is made later (as the art code makes it on first
    // use): the kept drawing is its drawing at that size.
    int callsBefore = sourceCalls;
    engine::ui::TextureId table = store.AddScalable("table/1", 8, 8, [this](int w, int h, std::vector<uint8_t>& rgba) {
        ++sourceCalls;
        rgba = Pixels(w, h, 7);
        return true;
    });
    EXPECT_TRUE(store.HasSize(table, 5, 3));
    EXPECT_EQ(store.AtSize(table, 5, 3)->rgba, Pixels(5, 3, 7));
    EXPECT_EQ(sourceCalls, callsBefore) << "drawn again";
    // A picture the store already has keeps the store's own pixels.
    TextureStore other;
    other.Add("menu/panel", 6, 4, Pixels(6, 4, 99));
    Reload(other, "build 1");
    EXPECT_EQ(other.Get(other.Find("menu/panel"))->rgba, Pixels(6, 4, 99));
}

TEST_F(TextureDiskCacheTest, FilesThatDoNotFitAreNotUsed) {
    SaveFilled("build 1");
    auto size = std::filesystem::file_size(path);
    struct Case {
        const char* what;
        std::string key;
        uintmax_t cutTo;  // 0: whole file
        size_t maxBytes;
        bool used;
    } cases[] = {
        {"the same build", "build 1", 0, 1 << 20, true},
        {"another build", "build 2", 0, 1 << 20, false},
        {"cut in the last picture", "build 1", size - 5, 1 << 20, false},
        {"cut in the head", "build 1", 10, 1 << 20, false},
        {"more bytes than the bound", "build 1", 0, 100, false},
    };
    std::string whole;
    {
        std::ifstream in(path, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << (c.cutTo ? whole.substr(0, c.cutTo) : whole);
        std::string error;
        auto pictures = TextureDiskCache::Read(path, c.key, c.maxBytes, error);
        EXPECT_EQ(!pictures.empty(), c.used) << c.what << ": " << error;
    }
}

TEST_F(TextureDiskCacheTest, SavesOnlyWhenTheStoreHoldsMoreThanTheFile) {
    SaveFilled("k");
    auto written = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, written - std::chrono::hours(1));
    TextureStore again;
    TextureDiskCache cache(path, "k");
    while (!cache.Install(again)) {
    }
    std::string error;
    ASSERT_TRUE(cache.Save(again, error));
    EXPECT_EQ(std::filesystem::last_write_time(path), written - std::chrono::hours(1)) << "nothing new: not written";
    again.Add("menu/new", 2, 2, Pixels(2, 2, 3));
    again.AddScalable("table/1", 8, 8, [](int w, int h, std::vector<uint8_t>& rgba) {
        rgba = Pixels(w, h, 7);
        return true;
    });
    ASSERT_TRUE(cache.Save(again, error));
    std::vector<TextureDiskCache::Picture> pictures = TextureDiskCache::Read(path, "k", 1 << 20, error);
    EXPECT_EQ(pictures.size(), 3u) << "panel, the table's drawing and the new picture";
}

}  // namespace
