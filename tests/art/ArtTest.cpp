/*
 * Checks the generated pictures and sounds by their pixels and samples, then the library that
 * hands them out as textures and clips. No stored reference images are used; the tests state rules
 * instead, such as distinct faces, the right ink in a corner or a silent last sample. Distinctness
 * is tested by putting the raw bytes of the images in a set, where a repeated drawing makes the
 * set smaller than the number of ids. The tests share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "art/CardArt.h"
#include "art/CharacterArt.h"
#include "art/SoundArt.h"
#include "art/SuitIconArt.h"
#include "art/TableArt.h"

namespace {

// Compares each colour channel on its own and ignores alpha, so callers that care about
// transparency must check it themselves. Tolerance 0 demands equal colours.
bool Near(art::Rgba a, art::Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Pixels of the image close to the colour inside the box.
int CountInk(const art::Bitmap& image, art::Rgba ink, int x0, int y0, int x1, int y1) {
    // The box includes x0 and y0 but not x1 and y1, and it is not clipped, so it must lie within
    // the image. Smoothed edge pixels mostly fall outside the tolerance of 8, so the count follows
    // the solid ink.
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (image.At(x, y).a > 200 && Near(image.At(x, y), ink, 8)) ++n;
    return n;
}

// Holds the pixels only and not the dimensions, so two images of different shape could match;
// where size matters it is checked separately.
std::string Bytes(const art::Bitmap& image) {
    return std::string(image.Bytes().begin(), image.Bytes().end());
}

TEST(CardArt, EveryDesignHas52DistinctFacesOfTheCardSize) {
    for (int design = 1; design <= art::CardArt::kDesignCount; ++design) {
        std::vector<art::Bitmap> faces = art::CardArt::Faces(design);
        ASSERT_EQ(faces.size(), 52u) << "design " << design;
        // The set is new for each design: faces must differ within a design, while
        // DesignsDifferFromEachOther compares the designs.
        std::set<std::string> seen;
        for (const art::Bitmap& face : faces) {
            EXPECT_EQ(face.Width(), art::CardArt::kWidth);
            EXPECT_EQ(face.Height(), art::CardArt::kHeight);
            seen.insert(Bytes(face));
        }
        EXPECT_EQ(seen.size(), 52u) << "design " << design << " repeats a face";
    }
}

TEST(CardArt, DesignsDifferFromEachOther) {
    std::set<std::string> seen;
    // Card 0 stands for its whole design here; other cards are not compared across designs.
    for (int design = 1; design <= art::CardArt::kDesignCount; ++design)
        seen.insert(Bytes(art::CardArt::Face(design, 0)));
    EXPECT_EQ(seen.size(), size_t(art::CardArt::kDesignCount));
}

// The four-colour design gives each suit its own ink, so the corner symbol's
// colour tells which suit a face shows: faces must follow card id order.
TEST(CardArt, FacesFollowCardIdSuitOrder) {
    const int design = 2;
    for (int id = 0; id < 52; ++id) {
        art::Bitmap face = art::CardArt::Face(design, id);
        // Ids run suit by suit in blocks of 13: 0 to 12 are suit 0, 25 is still suit 1 and 51 is
        // suit 3.
        int suit = id / 13;
        for (int other = 0; other < 4; ++other) {
            // The box is 21 by 15 pixels, 315 in all. The card's own ink must cover more than 40
            // of them and the other three inks none, which works only while the inks of this
            // design differ by more than the tolerance.
            int ink = CountInk(face, art::CardArt::SuitInk(design, other), 5, 28, 26, 43);
            if (other == suit)
                EXPECT_GT(ink, 40) << "card " << id << " lacks its suit's ink";
            else
                EXPECT_EQ(ink, 0) << "card " << id << " shows the ink of suit " << other;
        }
    }
}

// Ranks Two..Ten show one pip per rank: the ink in the pip area grows with the rank.
TEST(CardArt, PipCountGrowsWithRank) {
    for (int suit = 0; suit < 4; ++suit) {
        int previous = 0;
        for (int rank = 2; rank <= 10; ++rank) {
            // Rank 2 is the first card of a suit, hence the minus 2: suit 1 with rank 10 gives 13
            // + 10 - 2 = 21.
            art::Bitmap face = art::CardArt::Face(1, 13 * suit + rank - 2);
            // The inset of 26 at the sides begins where the corner box of the suit test ends,
            // which keeps the corner symbol out of the pip count.
            int ink = CountInk(face, art::CardArt::SuitInk(1, suit), 26, 18, art::CardArt::kWidth - 26,
                               art::CardArt::kHeight - 18);
            // The count starts at 0 for each suit, so rank 2 must show some ink and every later
            // rank strictly more.
            EXPECT_GT(ink, previous) << "suit " << suit << " rank " << rank;
            previous = ink;
        }
    }
}

TEST(CardArt, UnknownDesignsAndIdsGiveNothing) {
    EXPECT_TRUE(art::CardArt::Face(0, 5).Empty());
    // Valid designs start at 1 and valid ids are 0 to 51. The 6 is written out, so it has to
    // change if a sixth design is added.
    EXPECT_TRUE(art::CardArt::Face(6, 5).Empty());
    EXPECT_TRUE(art::CardArt::Face(1, -1).Empty());
    EXPECT_TRUE(art::CardArt::Face(1, 52).Empty());
    EXPECT_TRUE(art::CardArt::Faces(9).empty());
}

TEST(CardArt, BackIsOpaqueInsideAndUnlikeAnyFace) {
    art::Bitmap back = art::CardArt::Back();
    ASSERT_EQ(back.Width(), art::CardArt::kWidth);
    EXPECT_EQ(back.At(art::CardArt::kWidth / 2, art::CardArt::kHeight / 2).a, 255);
    EXPECT_EQ(back.At(0, 0).a, 0) << "rounded corner should be transparent";
    // Only the first, a middle and the last card of design 1 are compared with the back.
    for (int id : {0, 25, 51}) EXPECT_NE(Bytes(back), Bytes(art::CardArt::Face(1, id)));
}

TEST(OtherArt, CharactersTablesAndIconsAreDistinctAndNumberedFromOne) {
    std::set<std::string> characters, tables, icons;
    for (int id = 1; id <= art::CharacterArt::kCount; ++id) characters.insert(Bytes(art::CharacterArt::Portrait(id)));
    for (int id = 1; id <= art::TableArt::kCount; ++id) tables.insert(Bytes(art::TableArt::Table(id)));
    for (int suit = 0; suit < 4; ++suit) icons.insert(Bytes(art::SuitIconArt::Icon(suit)));
    EXPECT_EQ(characters.size(), size_t(art::CharacterArt::kCount));
    EXPECT_EQ(tables.size(), size_t(art::TableArt::kCount));
    EXPECT_EQ(icons.size(), 4u);
    EXPECT_TRUE(art::CharacterArt::Portrait(0).Empty());
    // A figure is its portrait without the ground: the side edges are clear,
    // the face (at the portrait's centre, near half-way down) is the same.
    for (int id = 1; id <= art::CharacterArt::kCount; ++id) {
        art::Bitmap portrait = art::CharacterArt::Portrait(id), figure = art::CharacterArt::Figure(id);
        ASSERT_EQ(figure.Width(), portrait.Width());
        int edgeY = portrait.Height() / 2;
        EXPECT_EQ(figure.At(2, edgeY).a, 0) << "character " << id;
        EXPECT_EQ(portrait.At(2, edgeY).a, 255) << "character " << id;
        // The face is looked up at 44% of the height: in a portrait 200 high that is row 88.
        // Multiplying before dividing keeps the whole-number result exact.
        int cx = portrait.Width() / 2, cy = portrait.Height() * 88 / 200;
        EXPECT_TRUE(Near(figure.At(cx, cy), portrait.At(cx, cy), 0)) << "character " << id;
    }
    EXPECT_TRUE(art::TableArt::Table(art::TableArt::kCount + 1).Empty());
    EXPECT_TRUE(art::SuitIconArt::Icon(4).Empty());
}

// A portrait or table drawn at twice the size is the same drawing: each pixel
// of the nominal one matches the average of its 2 x 2 block in the larger.
TEST(OtherArt, CharactersAndTablesAreTheSameDrawingAtAnyScale) {
    // Returns the share of pixels that agree, from 0 to 1. The large image must be twice the small
    // one in both directions, since its pixels are read without a check. An empty small image
    // would give 0/0, which is not a number and fails the comparison with 0.97.
    auto agreeing = [](const art::Bitmap& small, const art::Bitmap& large) {
        int close = 0, all = 0;
        for (int y = 0; y < small.Height(); ++y) {
            for (int x = 0; x < small.Width(); ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        // Pixel (3, 5) of the small image covers columns 6 and 7 and rows 10 and
                        // 11 of the large one.
                        art::Rgba c = large.At(2 * x + dx, 2 * y + dy);
                        sum[0] += c.r, sum[1] += c.g, sum[2] += c.b, sum[3] += c.a;
                    }
                // Four bytes add up to at most 1020, so the average fits a byte again; fractions
                // are cut off.
                art::Rgba avg{uint8_t(sum[0] / 4), uint8_t(sum[1] / 4), uint8_t(sum[2] / 4), uint8_t(sum[3] / 4)};
                // Edges are smoothed differently at the two sizes, so a difference of 40 per
                // channel is accepted, and the callers let up to 3% of the pixels differ by more.
                close += Near(small.At(x, y), avg, 40) ? 1 : 0;
                ++all;
            }
        }
        return double(close) / all;
    };
    for (int id = 1; id <= art::CharacterArt::kCount; ++id) {
        art::Bitmap small = art::CharacterArt::Portrait(id), large = art::CharacterArt::Portrait(id, 2.0f);
        ASSERT_EQ(large.Width(), 2 * small.Width());
        ASSERT_EQ(large.Height(), 2 * small.Height());
        EXPECT_GT(agreeing(small, large), 0.97) << "character " << id;
    }
    for (int id = 1; id <= art::TableArt::kCount; ++id) {
        art::Bitmap small = art::TableArt::Table(id), large = art::TableArt::Table(id, 2.0f);
        ASSERT_EQ(large.Width(), 2 * small.Width());
        EXPECT_GT(agreeing(small, large), 0.97) << "table " << id;
    }
    // A scale of zero gives an empty image, just as an unknown id does.
    EXPECT_TRUE(art::TableArt::Table(1, 0.0f).Empty());
}

TEST(SoundArt, IntroMusicLastsExactlyTheAskedTimeAndEndsSilent) {
    art::Sound music = art::SoundArt::IntroMusic(5.0);
    EXPECT_EQ(music.samples.size(), size_t(5 * art::SoundArt::kSampleRate));
    EXPECT_DOUBLE_EQ(music.Seconds(), 5.0);
    // A sound that stops on a sample other than zero can be heard as a click.
    EXPECT_EQ(music.samples.back(), 0);
}

TEST(SoundArt, NamedSoundsAreAudibleAndRepeatable) {
    for (const char* name : {"click", "card", "trick", "invalid", "tick", "emote", "intro"}) {
        art::Sound a = art::SoundArt::ByName(name);
        ASSERT_FALSE(a.samples.empty()) << name;
        int peak = 0;
        for (int16_t s : a.samples) peak = std::max(peak, std::abs(int(s)));
        // 3000 is about 9% of the largest 16-bit sample, 32767.
        EXPECT_GT(peak, 3000) << name << " is too quiet";
        // The sound is generated a second time and compared sample by sample, so any noise in it
        // must come from a fixed seed.
        EXPECT_EQ(a.samples, art::SoundArt::ByName(name).samples) << name << " differs between runs";
    }
    EXPECT_TRUE(art::SoundArt::ByName("nope").samples.empty());
}

}  // namespace

#include "art/ArtLibrary.h"

namespace {

TEST(ArtLibrary, CardFacesAreNamedByDesignAndIdAndMadeOncePerDesign) {
    engine::ui::TextureStore store;
    // The store is declared first and so outlives the library that was given it.
    art::ArtLibrary library(store);
    library.SetDeckFiles({});  // no decks: the generated faces
    // Asking for the last card of the design has to create all 52 of its textures.
    engine::ui::Sprite ace = library.CardFace(3, 51);
    ASSERT_TRUE(ace.Valid());
    EXPECT_EQ(store.Count(), 52u) << "the whole design is made at once, nothing else";
    EXPECT_EQ(ace.pixelWidth, art::CardArt::kWidth);
    const engine::ui::TextureData* data = store.Get(ace.texture);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->name, "card/3/51");
    EXPECT_EQ(data->rgba, art::CardArt::Face(3, 51).Bytes());
    // Card 0 was not requested before, yet its texture is already in the store under its own name,
    // and the count stays at 52.
    EXPECT_EQ(library.CardFace(3, 0).texture, store.Find("card/3/0"));
    EXPECT_EQ(store.Count(), 52u);
    EXPECT_FALSE(library.CardFace(6, 0).Valid());
    EXPECT_FALSE(library.CardFace(1, 52).Valid());
    // Refused designs and ids must leave no entry behind in the store.
    EXPECT_EQ(store.Count(), 52u);
    // The back and the tables come after the last count, so textures they add cannot disturb it.
    EXPECT_TRUE(library.CardBack().Valid());
    EXPECT_TRUE(library.Table(5).Valid());
    EXPECT_FALSE(library.Table(6).Valid());
}

TEST(ArtLibrary, SoundsAreSharedClips) {
    art::ArtLibrary library;
    engine::ui::AudioClip click = library.Sound("click");
    ASSERT_NE(click, nullptr);
    // Compares the clips themselves and not their samples: the second request must return the same
    // clip, not an equal copy.
    EXPECT_EQ(click, library.Sound("click"));
    // An unknown name gives a null clip here, whereas SoundArt::ByName gives a sound without
    // samples.
    EXPECT_EQ(library.Sound("nothing"), nullptr);
    engine::ui::AudioClip intro = library.IntroMusic(5.0);
    ASSERT_NE(intro, nullptr);
    EXPECT_DOUBLE_EQ(intro->Length(), 5.0);
}

}  // namespace
