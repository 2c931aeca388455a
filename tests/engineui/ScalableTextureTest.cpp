// Scalable textures: drawn only when asked, once per size, a few sizes kept
// per texture and a bounded number of bytes in all.
#include <gtest/gtest.h>

#include <vector>

#include "engine/ui/TextureStore.h"

namespace {

// A source that fills every pixel with its size, and counts its calls.
struct CountingSource {
    // The tests hand the source over as a temporary, so the count has to live outside it for a
    // test to read it later.
    int* calls;
    bool fail = false;
    bool operator()(int w, int h, std::vector<uint8_t>& rgba) const {
        // Counted before the failure check, so failed attempts show up too.
        ++*calls;
        if (fail) return false;
        // The width is stored in a byte and would wrap at 256; the sizes drawn here stay at 100 or
        // below. Widening to size_t first keeps the product out of int arithmetic.
        rgba.assign(size_t(w) * h * 4, uint8_t(w));
        return true;
    }
};

TEST(ScalableTexture, NothingIsDrawnUntilAskedAndEachSizeOnce) {
    engine::ui::TextureStore store;
    int calls = 0;
    engine::ui::TextureId id = store.AddScalable("card", 24, 34, CountingSource{&calls});
    ASSERT_NE(id, 0u);
    engine::ui::Sprite sprite = store.WholeSprite("card");
    EXPECT_EQ(sprite.pixelWidth, 24);
    EXPECT_EQ(sprite.pixelHeight, 34);
    // Registering and taking the sprite need only the nominal size, so no pixels exist yet.
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(store.HasAnyDrawing(id));

    struct Step {
        int w, h;
        // The running total, not the calls of this step. Repeating 50x70 adds none, the nominal
        // 24x34 costs a drawing like other sizes, and the last 50x70 is still kept, so the total
        // stays at 3.
        int callsAfter;
    } steps[] = {{50, 70, 1}, {50, 70, 1}, {24, 34, 2}, {24, 34, 2}, {100, 140, 3}, {50, 70, 3}};
    for (const Step& s : steps) {
        const engine::ui::TextureData* d = store.AtSize(id, s.w, s.h);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->width, s.w);
        EXPECT_EQ(d->height, s.h);
        EXPECT_EQ(d->rgba.size(), size_t(s.w) * s.h * 4);
        EXPECT_EQ(d->rgba[0], uint8_t(s.w));
        EXPECT_EQ(calls, s.callsAfter) << s.w << "x" << s.h;
        EXPECT_TRUE(store.HasSize(id, s.w, s.h));
    }
    EXPECT_EQ(store.Get(id)->width, 24) << "Get is the nominal size";
    EXPECT_EQ(calls, 3);
}

TEST(ScalableTexture, TheLeastRecentlyUsedSizeGoesFirst) {
    engine::ui::TextureStore store;
    store.maxSizesPerTexture = 2;
    int calls = 0;
    engine::ui::TextureId id = store.AddScalable("card", 10, 14, CountingSource{&calls});
    store.AtSize(id, 20, 28);
    store.AtSize(id, 30, 42);
    store.AtSize(id, 20, 28);  // used again: 30x42 is now the oldest
    // A third size exceeds the limit of two, so one must go. By age of drawing it would be 20x28,
    // but that was just used, so 30x42 is dropped.
    store.AtSize(id, 40, 56);
    EXPECT_TRUE(store.HasSize(id, 20, 28));
    EXPECT_FALSE(store.HasSize(id, 30, 42));
    EXPECT_TRUE(store.HasSize(id, 40, 56));
    EXPECT_EQ(calls, 3);
    // An evicted size gives its bytes back: (560 + 2240) * 4 = 11200.
    EXPECT_EQ(store.ScaledBytes(), size_t(20 * 28 + 40 * 56) * 4);
}

TEST(ScalableTexture, AllDrawingsStayWithinTheByteBudget) {
    engine::ui::TextureStore store;
    // Room for exactly two 100x100 drawings of 40,000 bytes each. The limit spans textures, so
    // from the third one on, drawing for one texture evicts that of another.
    store.maxScaledBytes = 100 * 100 * 4 * 2;
    int calls = 0;
    std::vector<engine::ui::TextureId> ids;
    for (int i = 0; i < 6; ++i) ids.push_back(store.AddScalable("t" + std::to_string(i), 8, 8, CountingSource{&calls}));
    for (engine::ui::TextureId id : ids) {
        store.AtSize(id, 100, 100);
        EXPECT_LE(store.ScaledBytes(), store.maxScaledBytes);
        EXPECT_TRUE(store.HasSize(id, 100, 100)) << "the newest drawing is kept";
    }
    EXPECT_FALSE(store.HasSize(ids[0], 100, 100)) << "the oldest went";
    // Replacing a texture with plain pixels drops its drawings.
    store.Add("t5", 1, 1, std::vector<uint8_t>(4, 9));
    // The old id still refers to "t5" after the replacement, but it now names a plain texture.
    EXPECT_FALSE(store.IsScalable(ids[5]));
    // Without a source the requested size is ignored and the 1x1 pixels come back.
    EXPECT_EQ(store.AtSize(ids[5], 100, 100)->width, 1);
    // Only the drawing of ids[4] is left, since that of ids[5] went with the replacement.
    EXPECT_EQ(store.ScaledBytes(), size_t(100 * 100 * 4));
}

TEST(ScalableTexture, AFailingSourceShowsTheNominalPixelsAndNearestNeverDraws) {
    engine::ui::TextureStore store;
    int calls = 0;
    CountingSource failing{&calls};
    failing.fail = true;
    engine::ui::TextureId bad = store.AddScalable("bad", 6, 8, failing);
    const engine::ui::TextureData* d = store.AtSize(bad, 60, 80);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->width, 6) << "the nominal size, drawn transparent";
    // The caller gets a usable buffer of 6 * 8 * 4 = 192 zero bytes rather than null.
    EXPECT_EQ(d->rgba, std::vector<uint8_t>(6 * 8 * 4, 0));

    calls = 0;
    engine::ui::TextureId id = store.AddScalable("good", 10, 10, CountingSource{&calls});
    store.AtSize(id, 40, 40);
    store.AtSize(id, 100, 100);
    int before = calls;
    // Picks among sizes already drawn: 90x95 is closest to 100x100, and 45x38 to 40x40. The call
    // count must not move.
    EXPECT_EQ(store.NearestSize(id, 90, 95)->width, 100);
    EXPECT_EQ(store.NearestSize(id, 45, 38)->width, 40);
    EXPECT_EQ(calls, before);
    // Id 0 stands for no texture, so this is the case where a caller must expect null.
    EXPECT_EQ(store.AtSize(0, 10, 10), nullptr);
}

}  // namespace
