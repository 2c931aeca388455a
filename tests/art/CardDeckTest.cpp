// The five card designs as Debian's SVG decks: every deck has its 52 faces
// and its own back, faces keep the deck's shape at any size, drawings are
// kept per size, and a missing or broken deck gives one warning and the
// generated faces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "art/ArtLibrary.h"
#include "art/CardArt.h"
#include "art/CardDeck.h"
#include "engine/Log.h"
#include "engine/Settings.h"
#include "engine/ui/TextureStore.h"

namespace {

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Opaque columns and rows of a drawing: the card's extent in pixels.
void OpaqueExtent(const std::vector<uint8_t>& rgba, int w, int h, int& columns, int& rows) {
    // The bounds start inverted, so the first opaque pixel sets all four. If nothing is opaque
    // they stay that way and the result is negative: with w = 120, columns becomes -1 - 120 + 1 =
    // -120.
    int x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (rgba[(size_t(y) * w + x) * 4 + 3] > 128) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
    // Both bounds are inclusive, hence the plus 1: columns 10 to 19 make 10.
    columns = x1 - x0 + 1;
    rows = y1 - y0 + 1;
}

TEST(CardDeck, EveryDefaultDeckHasItsFacesAndItsOwnBack) {
    std::set<std::string> backs;
    for (const std::string& file : art::ArtLibrary::DefaultDeckFiles()) {
        art::CardDeck deck;
        std::string error;
        ASSERT_TRUE(deck.Open(file, error)) << file << ": " << error;
        // The aspect is width divided by height. The 60 x 84 box used below has 0.71, near the
        // middle of the accepted range.
        EXPECT_GT(deck.Aspect(), 0.55) << file;
        EXPECT_LT(deck.Aspect(), 0.85) << file;
        std::vector<uint8_t> back, king, queen;
        ASSERT_TRUE(deck.Draw(art::CardDeck::kBack, 60, 84, back)) << file;
        // Within a suit the Two is 0, the queen 10, the king 11 and the ace 12. So 11 lies in the
        // first suit, and 49 is 39 + 10 in the last.
        ASSERT_TRUE(deck.Draw(11, 60, 84, king)) << file;   // king of clubs
        ASSERT_TRUE(deck.Draw(49, 60, 84, queen)) << file;  // queen of spades
        EXPECT_NE(Bytes(king), Bytes(queen)) << file;
        EXPECT_NE(Bytes(king), Bytes(back)) << file;
        // The set lives across the whole loop, and insert reports false when an earlier deck
        // already gave the same back.
        EXPECT_TRUE(backs.insert(Bytes(back)).second) << file << " shares its back with another design";
    }
}

TEST(CardDeck, IdsFollowEachPackagesNaming) {
    // The two packages put rank and suit in opposite order, and both call the ace 1 although it
    // has the highest id of its suit. Card 23 is 13 + 10, the queen of diamonds; card 37 is 26 +
    // 11, the king of hearts.
    struct Case {
        int card;
        const char* kde;        // kdegames-card-data-kf5
        const char* aisleriot;  // gnome-cards-data
    } cases[] = {{0, "2_club", "club_2"},          {12, "1_club", "club_1"},       {23, "queen_diamond", "diamond_queen"},
                 {37, "king_heart", "heart_king"}, {51, "1_spade", "spade_1"},     {art::CardDeck::kBack, "back", "back"}};
    art::CardDeck kde, aisleriot;
    std::string error;
    // These decks are read from their installed paths, so the test fails on a machine without the
    // packages.
    ASSERT_TRUE(kde.Open("/usr/share/carddecks/svg-nicu-white/white.svgz", error)) << error;
    ASSERT_TRUE(aisleriot.Open("/usr/share/aisleriot/cards/anglo_poker.svgz", error)) << error;
    for (const Case& c : cases) {
        EXPECT_EQ(kde.ElementId(c.card), c.kde);
        EXPECT_EQ(aisleriot.ElementId(c.card), c.aisleriot);
    }
    EXPECT_EQ(kde.ElementId(52), "");
}

TEST(CardDeck, ACardKeepsItsShapeInsideAnyBox) {
    art::CardDeck deck;
    std::string error;
    ASSERT_TRUE(deck.Open("/usr/share/aisleriot/cards/simplistic.svgz", error)) << error;
    struct Case {
        int w, h;
    } boxes[] = {{240, 336}, {120, 168}, {300, 300}, {90, 200}};
    // The first two boxes have the usual 5 to 7 shape. The square one leaves space beside the card
    // and the 90 x 200 one leaves space above or below, so stretching to fill the box would be
    // noticed.
    for (const Case& b : boxes) {
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(deck.Draw(38, b.w, b.h, rgba));
        // The buffer covers the whole box at four bytes per pixel, not just the part the card
        // takes up.
        ASSERT_EQ(rgba.size(), size_t(b.w) * b.h * 4);
        int columns = 0, rows = 0;
        OpaqueExtent(rgba, b.w, b.h, columns, rows);
        // The extent is in whole pixels, so the ratio is slightly off: one column more or less
        // over 168 rows shifts it by about 0.006.
        EXPECT_NEAR(double(columns) / rows, deck.Aspect(), 0.03) << b.w << "x" << b.h;
        // One direction has to reach the box. The two pixels of slack allow for soft edges that
        // fall under the opacity limit in OpaqueExtent.
        EXPECT_TRUE(columns >= b.w - 2 || rows >= b.h - 2) << "as large as fits: " << columns << "x" << rows;
    }
}

TEST(CardDeck, BadFilesAreRefusedWithAReason) {
    // The process id in the name keeps test runs at the same time out of each other's directory.
    std::string dir = std::filesystem::temp_directory_path() / ("hokm-deck-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The stream is a temporary that closes at the end of the statement, so the content is on disk
    // before Open reads it.
    std::ofstream(dir + "/garbage.svg") << "this is not an svg";
    std::ofstream(dir + "/nocards.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                                           "<rect id='back' width='10' height='10'/></svg>";
    // The single card is enough to recognise the naming scheme, so the refusal must come from the
    // next card in order, the three of clubs.
    std::ofstream(dir + "/halfdeck.svg") << "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                                            "<rect id='2_club' width='5' height='7'/></svg>";
    struct Case {
        std::string file, reason;
    } cases[] = {{dir + "/missing.svgz", ""},
                 {dir + "/garbage.svg", ""},
                 {dir + "/nocards.svg", "no card faces named like"},
                 {dir + "/halfdeck.svg", "no card \"3_club\""}};
    for (const Case& c : cases) {
        art::CardDeck deck;
        std::string error;
        EXPECT_FALSE(deck.Open(c.file, error)) << c.file;
        EXPECT_FALSE(error.empty()) << c.file;
        // The reason is searched for inside the message, which may therefore hold more text around
        // it.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        std::vector<uint8_t> rgba;
        // A deck whose Open failed must refuse to draw and return false.
        EXPECT_FALSE(deck.Draw(0, 10, 14, rgba));
    }
    std::filesystem::remove_all(dir);
}

TEST(ArtLibraryDecks, FacesAreDrawnOnlyWhenShownAndOncePerSize) {
    engine::ui::TextureStore store;
    art::ArtLibrary library(store);
    engine::ui::Sprite king = library.CardFace(1, 37);
    ASSERT_TRUE(king.Valid());
    EXPECT_TRUE(store.IsScalable(king.texture));
    // This is the nominal size for layout. The real pixel size is chosen later, in AtSize.
    EXPECT_EQ(king.pixelWidth, art::ArtLibrary::kCardWidth);
    EXPECT_EQ(king.pixelHeight, art::ArtLibrary::kCardHeight);
    EXPECT_EQ(store.Drawings(), 0u) << "nothing drawn before it is shown";
    const engine::ui::TextureData* big = store.AtSize(king.texture, 300, 420);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 300);
    EXPECT_EQ(big->height, 420);
    const engine::ui::TextureData* again = store.AtSize(king.texture, 300, 420);
    // The same pointer together with a count of 1 shows that the second request reused the first
    // drawing.
    EXPECT_EQ(again, big);
    EXPECT_EQ(store.Drawings(), 1u);
    // The drawing is the deck's own at that size.
    art::CardDeck deck;
    std::string error;
    // Designs count from 1 and the file list from 0, so design 1 is entry 0.
    ASSERT_TRUE(deck.Open(art::ArtLibrary::DefaultDeckFiles()[0], error));
    std::vector<uint8_t> own;
    ASSERT_TRUE(deck.Draw(37, 300, 420, own));
    EXPECT_EQ(Bytes(big->rgba), Bytes(own));
}

TEST(ArtLibraryDecks, EachDesignHasItsOwnBack) {
    engine::ui::TextureStore store;
    art::ArtLibrary library(store);
    std::set<std::string> backs;
    for (int design = 1; design <= art::ArtLibrary::kDesignCount; ++design) {
        engine::ui::Sprite back = library.CardBack(design);
        ASSERT_TRUE(back.Valid());
        EXPECT_TRUE(library.DesignHasDeck(design));
        EXPECT_TRUE(backs.insert(Bytes(store.AtSize(back.texture, 60, 84)->rgba)).second) << design;
    }
    // Without an argument the back is that of design 1.
    EXPECT_EQ(library.CardBack().texture, library.CardBack(1).texture);
}

TEST(ArtLibraryDecks, MissingOrBrokenDecksGiveOneWarningAndGeneratedFaces) {
    std::string broken = std::filesystem::temp_directory_path() / ("hokm-broken-" + std::to_string(getpid()) + ".svg");
    // This file exists but stops in the middle of a tag, so it takes the path for unusable decks
    // and not the one for missing files.
    std::ofstream(broken) << "<svg";
    // The capture is set up before the library, so a warning given at any point of the library's
    // life is counted.
    engine::LogCapture log;
    engine::ui::TextureStore store;
    art::ArtLibrary library(store);
    std::vector<std::string> files = art::ArtLibrary::DefaultDeckFiles();
    // Entries 1, 2 and 3 belong to designs 2, 3 and 4. Designs 1 and 5 keep their default decks.
    files[1] = "/nonexistent/deck.svgz";
    files[2] = "/nonexistent/other.svgz";
    files[3] = broken;
    library.SetDeckFiles(files);
    for (int design = 1; design <= art::ArtLibrary::kDesignCount; ++design) {
        // Several faces and the back of every design are requested, so a warning given per card or
        // per request would push the counts below past 1.
        for (int card : {0, 51}) ASSERT_TRUE(library.CardFace(design, card).Valid());
        ASSERT_TRUE(library.CardBack(design).Valid());
    }
    // Missing files are gathered into a single line that lists each design with its path.
    EXPECT_EQ(log.Count("no card deck for design 2 (/nonexistent/deck.svgz), 3 (/nonexistent/other.svgz)"), 1)
        << "one warning for the missing files";
    EXPECT_EQ(log.Count("cannot be used"), 1) << "one for the broken one";
    // The two warnings above are all that the art code may log here.
    EXPECT_EQ(log.Count("[Art]"), 2);
    EXPECT_TRUE(library.DesignHasDeck(1));
    EXPECT_FALSE(library.DesignHasDeck(2));
    EXPECT_FALSE(library.DesignHasDeck(4));
    // The fallback is the generated design, pixel for pixel.
    const engine::ui::TextureData* face = store.Get(library.CardFace(2, 51).texture);
    EXPECT_EQ(Bytes(face->rgba), Bytes(art::CardArt::Face(2, 51).Bytes()));
    // The generated back is one texture shared by the designs that lack a deck, so its name has no
    // design number.
    EXPECT_EQ(library.CardBack(3).texture, store.Find("card/back"));
    std::filesystem::remove(broken);
}

TEST(ArtLibraryDecks, TheDeckSettingChoosesTheFiles) {
    engine::Settings settings;
    art::ArtLibrary::DefineSettings(settings);
    std::string error;
    // The list is split at commas and aligned with the designs. Here design 1 gets a file, entries
    // 2 and 3 are blank, and 4 and 5 are not listed at all; blank and absent entries both mean no
    // deck.
    ASSERT_TRUE(settings.Set("cards.decks", "/usr/share/aisleriot/cards/orell.svgz, ,", error)) << error;
    engine::LogCapture log;
    engine::ui::TextureStore store;
    art::ArtLibrary library(store);
    library.Configure(settings);
    EXPECT_TRUE(library.DesignHasDeck(1));
    EXPECT_FALSE(library.DesignHasDeck(2));
    // Designs without a configured file appear by number alone, with no path in brackets, again in
    // one warning.
    EXPECT_EQ(log.Count("no card deck for design 2, 3, 4, 5"), 1);
}

}  // namespace
