/*
 * Runs tables of raw input through SanitizeName and SanitizeSelectedCharacter and compares the
 * results. A name first loses control and direction characters, then surrounding space, and is cut
 * to 20 characters, not bytes; if nothing is left, the caller's fallback is used. The order
 * matters, since removed characters must not use up the limit or hide an empty name. A character
 * number outside 0 to 100 turns into 0.
 */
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
    // The last row holds 21 letters in 42 bytes and must come out as 40 bytes. A limit counted in
    // bytes would leave 10 letters.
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

TEST(TextRulesTest, ControlAndBidiOverrideCharactersAreRemovedFromNames) {
    const std::string rlo = "\xE2\x80\xAE";  // U+202E right-to-left override
    const std::string zwnj = "\xE2\x80\x8C";  // U+200C, part of Persian spelling
    // Some literals are split after an escape because a hex escape swallows any hex digit that
    // follows, and the A of Ali is one. The name with a zero byte is given its length, or it would
    // end at that byte.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"Ali" + rlo + "gpj.exe", "Aligpj.exe"},
        {std::string("A\0li", 4), "Ali"},
        {"\x1B[31mRed\x1B[0m", "[31mRed[0m"},
        {"Ali\r\nAdmin: hi", "AliAdmin: hi"},
        {"\xC2\x85" "Ali" "\xC2\x9B", "Ali"},                                         // C1 controls
        {"\xE2\x81\xA6" "Ali" "\xE2\x81\xA9\xE2\x80\x8F", "Ali"},              // isolate, pop, RLM
        {"Ali\xE2\x80\xA8Reza", "AliReza"},                                    // line separator
        {"\xD9\x85\xDB\x8C" + zwnj + "\xD8\xB1\xD8\xB6\xD8\xA7", "\xD9\x85\xDB\x8C" + zwnj + "\xD8\xB1\xD8\xB6\xD8\xA7"},
        {rlo + " " + rlo, "Guest"},                                               // nothing left: the fallback
        {rlo + std::string(25, 'x'), std::string(20, 'x')},                       // cut after the removal
    };
    for (const Case& c : cases) EXPECT_EQ(protocol::SanitizeName(c.in, "Guest"), c.out) << "'" << c.in << "'";
}

// A number above the range is not clamped: 101 gives 0, not 100.
TEST(TextRulesTest, CharacterOutsideZeroToHundredBecomesZero) {
    struct Case {
        int in, out;
    } cases[] = {{-3, 0}, {0, 0}, {1, 1}, {100, 100}, {101, 0}, {150, 0}};
    for (const Case& c : cases) EXPECT_EQ(protocol::SanitizeSelectedCharacter(c.in), c.out) << c.in;
}

}  // namespace
