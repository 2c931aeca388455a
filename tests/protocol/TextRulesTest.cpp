#include <gtest/gtest.h>

#include "protocol/TextRules.h"

namespace {

std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

TEST(TextRulesTest, NamesAreTrimmedCutAndDefaulted) {
    const std::string ain = "\xD8\xB9";  // one Persian letter, two bytes
    struct Case {
        std::string in, fallback, out;
    } cases[] = {
        {"", "Guest", "Guest"},
        {" \t\n ", "Guest", "Guest"},
        {"\xC2\xA0\xE2\x80\x83", "Test Bot", "Test Bot"},  // no-break and em spaces only
        {"  Ali  ", "Guest", "Ali"},
        {"abcdefghijklmnopqrstuvwxy", "Test Bot", "abcdefghijklmnopqrst"},
        {Repeat(ain, 21), "Guest", Repeat(ain, 20)},  // 20 whole characters, never half of one
    };
    for (const Case& c : cases) EXPECT_EQ(protocol::SanitizeName(c.in, c.fallback), c.out) << "'" << c.in << "'";
}

TEST(TextRulesTest, CharacterOutsideZeroToHundredBecomesZero) {
    struct Case {
        int in, out;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {100, 100}, {101, 0}, {150, 0}};
    for (const Case& c : cases) EXPECT_EQ(protocol::SanitizeSelectedCharacter(c.in), c.out) << c.in;
}

}  // namespace
