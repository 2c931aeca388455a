/*
 * Cuts lines of mixed Persian and Latin text into runs of one direction and compares them with the
 * expected order on the screen. A table of cases drives one parameterized test. The other tests
 * cover the empty line, the choice of base direction, and UTF-8 decoding and encoding, and none of
 * them shares state with another.
 */
#include <gtest/gtest.h>

#include "engine/sdl/BidiText.h"

namespace {

using engine::sdl::BidiRun;
using engine::sdl::BidiText;

struct RunCase {
    const char* name;
    // UTF-8 in reading order. The expected runs keep that order inside each run too; only the
    // order of the runs themselves follows the screen.
    std::string text;
    bool rightToLeftBase;
    std::vector<std::pair<std::string, bool>> visual;  // run text, right to left
};

// Printed by name: the raw bytes of the case would change with every build.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

class BidiRuns : public ::testing::TestWithParam<RunCase> {};

TEST_P(BidiRuns, SplitsAndOrdersRunsForDisplay) {
    const RunCase& c = GetParam();
    std::vector<BidiRun> runs = BidiText::VisualRuns(c.text, c.rightToLeftBase);
    // Fatal on a mismatch, because the loop below indexes the expected list by the number of runs
    // found.
    ASSERT_EQ(runs.size(), c.visual.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, c.visual[i].first) << "run " << i;
        EXPECT_EQ(runs[i].rightToLeft, c.visual[i].second) << "run " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BidiRuns,
    ::testing::Values(
        RunCase{"PersianOnly", "شروع دوباره", true, {{"شروع دوباره", true}}},
        // Read right to left: "بازی", 12, "امتیاز"; laid out left to right the
        // last word comes first and the number keeps its own digit order.
        RunCase{"PersianWithNumber", "بازی 12 امتیاز", true, {{" امتیاز", true}, {"12", false}, {"بازی ", true}}},
        RunCase{"NumberAtTheEnd", "امتیاز 12", true, {{"12", false}, {"امتیاز ", true}}},
        RunCase{"LatinInPersian", "نسخه Hokm 2", true, {{"Hokm 2", false}, {"نسخه ", true}}},
        RunCase{"PersianInLatin", "Play بازی now", false, {{"Play ", false}, {"بازی", true}, {" now", false}}},
        RunCase{"LatinOnly", "Coins: 50", false, {{"Coins: 50", false}}},
        RunCase{"TrailingSpaceStaysAtTheEnd", "12 ", true, {{" ", true}, {"12", false}}}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return info.param.name; });

TEST(BidiText, EmptyTextHasNoRuns) { EXPECT_TRUE(BidiText::VisualRuns("", true).empty()); }

TEST(BidiText, FirstStrongCharacterGivesTheDirection) {
    EXPECT_TRUE(BidiText::StartsRightToLeft("شروع"));
    // Digits are not strong characters, so the search passes over "12 " to the first Persian
    // letter; "123" has none and counts as left to right.
    EXPECT_TRUE(BidiText::StartsRightToLeft("12 شروع"));
    EXPECT_FALSE(BidiText::StartsRightToLeft("Hokm شروع"));
    EXPECT_FALSE(BidiText::StartsRightToLeft("123"));
}

TEST(BidiText, BrokenUtf8BecomesReplacementCharacters) {
    // The literal is split after \xff because the b would otherwise be read as a further hex
    // digit. \xd8 opens a two-byte sequence that the text ends without completing.
    std::vector<char32_t> cps = BidiText::Decode(std::string("a\xff" "b\xd8", 4));
    ASSERT_EQ(cps.size(), 4u);
    EXPECT_EQ(cps[0], U'a');
    EXPECT_EQ(cps[1], char32_t(0xFFFD));
    EXPECT_EQ(cps[2], U'b');
    EXPECT_EQ(cps[3], char32_t(0xFFFD));
    std::vector<char32_t> persian = BidiText::Decode("ش♠");
    ASSERT_EQ(persian.size(), 2u);
    EXPECT_EQ(persian[0], char32_t(0x0634));
    EXPECT_EQ(persian[1], char32_t(0x2660));
    EXPECT_EQ(BidiText::Encode(persian, 0, 2), "ش♠");
}

}  // namespace
