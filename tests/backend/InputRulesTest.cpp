// Edge checks of client input and form bodies, where one wrong byte decides
// between an account and a refusal.
#include <gtest/gtest.h>

#include "backend/Form.h"
#include "backend/InputRules.h"
#include "backend/LevelRules.h"

namespace backend {
namespace {

// These tests call the input, form and level rules directly, with no service or store. Tables of
// accepted and refused text fix the limits, and outputs are compared after successful calls, since
// a refusal promises nothing about them here.
TEST(InputRules, PhoneNumbers) {
    struct Case {
        const char* in;
        bool ok;
        const char* out;
    } cases[] = {
        {"09121234567", true, "09121234567"},
        {" 09121234567 ", true, "09121234567"},
        {"۰۹۱۲۱۲۳۴۵۶۷", true, "09121234567"},   // Persian digits
        {"٠٩١٢١٢٣٤٥٦٧", true, "09121234567"},   // Arabic-Indic digits
        {"0912123456", false, ""},
        {"091212345678", false, ""},
        {"0912-123456", false, ""},
        {"+9891212345", false, ""},
    };
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(InputRules::NormalizePhone(c.in, out), c.ok) << c.in;
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
}

// Numbers must match as a whole and lie within the given bounds, while lists forgive spaces and
// empty parts.
TEST(InputRules, IntegersAndLists) {
    int64_t v = 0;
    EXPECT_TRUE(InputRules::ParseInt("42", 1, 100, v));
    EXPECT_EQ(v, 42);
    // 101 and 0 lie just outside 1 to 100; the 21-digit number doesn't fit 64 bits and must fail,
    // not wrap.
    for (const char* bad : {"", "-", "4x", " 4", "101", "0", "999999999999999999999", "1e3"})
        EXPECT_FALSE(InputRules::ParseInt(bad, 1, 100, v)) << bad;
    std::vector<int64_t> ids;
    // Spaces are trimmed, the second 3 is dropped and the empty part after the last comma is
    // skipped, which leaves 3 and 5.
    EXPECT_TRUE(InputRules::ParseIdList(" 3, 5 ,3,", 8, ids));
    EXPECT_EQ(ids, (std::vector<int64_t>{3, 5}));
    EXPECT_FALSE(InputRules::ParseIdList("3;5", 8, ids));
    EXPECT_FALSE(InputRules::ParseIdList("1,2,3", 2, ids));
    EXPECT_TRUE(InputRules::ValidUsername("نیما"));
    EXPECT_FALSE(InputRules::ValidUsername("bad\x01name"));
    EXPECT_FALSE(InputRules::ValidUsername("\xff\xfe"));
}

TEST(Form, DecodesAndBoundsBodies) {
    Form f;
    ASSERT_TRUE(f.Parse("a=x%2Cy&b=&c=1+2&a=second"));
    EXPECT_EQ(f.Get("a"), "x,y");  // the first of a repeated field
    EXPECT_EQ(f.Get("b"), "");
    EXPECT_EQ(f.Get("c"), "1 2");
    EXPECT_EQ(Form::Encode({{"a", "x,y"}, {"b", ""}}), "a=x%2Cy&b=");
    EXPECT_FALSE(f.Parse("a=%4"));
    EXPECT_FALSE(f.Parse("a=%G1"));
    std::string many;
    // The <= builds kMaxFields + 1 fields, one more than allowed.
    for (size_t i = 0; i <= Form::kMaxFields; ++i) many += "f" + std::to_string(i) + "=1&";
    EXPECT_FALSE(f.Parse(many));
    EXPECT_FALSE(f.Parse(std::string(Form::kMaxBody + 1, 'a')));
}

// Level n needs 100 + 50 x (n - 1), and the result lists each level reached.
TEST(LevelRules, ProgressCarriesOverLevels) {
    LevelRules rules(100, 50);
    int64_t level = 1, hp = 90;
    EXPECT_EQ(rules.AddProgress(level, hp, 10), (std::vector<int64_t>{2}));
    EXPECT_EQ(hp, 0);
    EXPECT_EQ(rules.AddProgress(level, hp, 149), (std::vector<int64_t>{}));
    // From 149 at level 2: 1 fills the 150, 200 passes level 3 and 250 passes level 4, ending at
    // level 5 with 0.
    EXPECT_EQ(rules.AddProgress(level, hp, 1 + 200 + 250), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(level, 5);
    EXPECT_EQ(hp, 0);
    EXPECT_EQ(rules.HpText(5, 7), "7/300");
}

}  // namespace
}  // namespace backend
