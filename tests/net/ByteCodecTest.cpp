// The compact encoding: what the writer produces the reader reads back, and
// every malformed or oversized input fails the reader instead of being used.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/ByteReader.h"
#include "net/ByteWriter.h"
#include "net/WireFormat.h"

namespace {

using net::ByteReader;
using net::ByteWriter;

// The encoding carries no type tags, so the reads have to follow the writes call for call. One
// read of the wrong width would shift every later value.
TEST(ByteCodecTest, ValuesRoundTripInOrder) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    w.I32(-7);
    w.F32(5.9f);
    w.Bool(true);
    w.String("Bot Sara");
    // Three two-byte letters. The length prefix counts bytes, so it is 6 here, not 3.
    w.String("\xD8\xB9\xD9\x84\xDB\x8C");
    w.IntArray({51, 0, -1});
    // The empty element must keep its place: it is written as a zero length with no bytes after
    // it.
    w.StringArray({"a", "", "c", "d"});
    // Needs more than 32 bits, so a codec that dropped the upper half would be caught.
    w.I64(-1234567890123LL);
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.I32(), -7);
    EXPECT_FLOAT_EQ(r.F32(), 5.9f);
    EXPECT_TRUE(r.Bool());
    EXPECT_EQ(r.String(), "Bot Sara");
    EXPECT_EQ(r.String(), "\xD8\xB9\xD9\x84\xDB\x8C");
    EXPECT_EQ(r.IntArray(), (std::vector<int>{51, 0, -1}));
    EXPECT_EQ(r.StringArray(), (std::vector<std::string>{"a", "", "c", "d"}));
    EXPECT_EQ(r.I64(), -1234567890123LL);
    EXPECT_TRUE(r.Complete());
}

TEST(ByteCodecTest, IntegersAreLittleEndian) {
    std::vector<uint8_t> bytes;
    // The temporary writer appends to the vector it was given, so the bytes outlive it.
    ByteWriter(bytes).I32(0x01020304);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{4, 3, 2, 1}));
}

TEST(ByteCodecTest, WriterCutsOverlongValuesWithinTheLimits) {
    std::vector<uint8_t> bytes;
    ByteWriter w(bytes);
    // A string of two-byte characters longer than the limit is cut between characters.
    std::string persian;
    while (persian.size() <= net::MaxStringBytes) persian += "\xD8\xB9";
    // The leading one-byte x puts the two-byte characters at odd offsets. With a limit of 4, for
    // example, a plain cut would keep x, one whole character and half of the next.
    persian = "x" + persian;
    w.String(persian);
    w.IntArray(std::vector<int>(net::MaxArrayCount + 10, 1));
    ByteReader r(bytes.data(), bytes.size());
    std::string s = r.String();
    // Less is allowed because stepping back to a character boundary can leave the string short of
    // the limit.
    EXPECT_LE(s.size(), net::MaxStringBytes);
    EXPECT_TRUE(net::IsValidUtf8(reinterpret_cast<const uint8_t*>(s.data()), s.size()));
    EXPECT_EQ(r.IntArray().size(), net::MaxArrayCount);
    // Holds only if the written prefixes describe the cut values, not the original sizes.
    EXPECT_TRUE(r.Complete());
}

// Builds a length prefix by hand, low byte first: 0x0102 becomes {2, 1}. The writer cuts long
// values, so it cannot produce these prefixes itself.
std::vector<uint8_t> U16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

TEST(ByteCodecTest, MalformedInputFailsTheReader) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<uint8_t> nanBytes;
    ByteWriter(nanBytes).F32(nan);
    // The announced bytes are really there, so the limit is what has to fail the read, not a
    // shortage of input. The integer array below is built the same way, with four bytes per
    // element.
    std::vector<uint8_t> tooLongString = U16(net::MaxStringBytes + 1);
    tooLongString.resize(tooLongString.size() + net::MaxStringBytes + 1, 'a');
    std::vector<uint8_t> tooManyInts = U16(net::MaxArrayCount + 1);
    tooManyInts.resize(tooManyInts.size() + 4 * (net::MaxArrayCount + 1), 0);

    // Several rows pass one check and fail a later one. C0 AF is a two-byte spelling of 2F, the
    // slash, and ED A0 80 spells U+D800, a surrogate. In the bad string array the count 2 and the
    // first element "a" are fine, but the second element announces 9 bytes and none follow.
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::function<void(ByteReader&)> read;
    } cases[] = {
        {"int cut short", {1, 2, 3}, [](ByteReader& r) { r.I32(); }},
        {"bool other than 0 or 1", {2}, [](ByteReader& r) { r.Bool(); }},
        {"NaN float", nanBytes, [](ByteReader& r) { r.F32(); }},
        {"string longer than its bytes", {5, 0, 'a', 'b'}, [](ByteReader& r) { r.String(); }},
        {"string over the limit", tooLongString, [](ByteReader& r) { r.String(); }},
        {"invalid UTF-8", {2, 0, 0xC3, 0x28}, [](ByteReader& r) { r.String(); }},
        {"overlong UTF-8 slash", {2, 0, 0xC0, 0xAF}, [](ByteReader& r) { r.String(); }},
        {"UTF-8 surrogate", {3, 0, 0xED, 0xA0, 0x80}, [](ByteReader& r) { r.String(); }},
        {"array count past its bytes", {3, 0, 1, 0, 0, 0}, [](ByteReader& r) { r.IntArray(); }},
        {"array over the limit", tooManyInts, [](ByteReader& r) { r.IntArray(); }},
        {"huge string array count", {0xFF, 0xFF}, [](ByteReader& r) { r.StringArray(); }},
        {"string array with a bad element", {2, 0, 1, 0, 'a', 9, 0}, [](ByteReader& r) { r.StringArray(); }},
    };
    for (const Case& c : cases) {
        // A failure sticks to its reader, so each case gets a new one.
        ByteReader r(c.bytes.data(), c.bytes.size());
        c.read(r);
        EXPECT_FALSE(r.Ok()) << c.what;
        // Once failed, later reads give zero values and stay failed.
        EXPECT_EQ(r.I32(), 0) << c.what;
        EXPECT_FALSE(r.Ok()) << c.what;
    }
}

TEST(ByteCodecTest, LeftoverBytesMakeTheMessageIncomplete) {
    // The integer takes four of the five bytes and the 9 stays unread.
    std::vector<uint8_t> bytes{1, 0, 0, 0, 9};
    ByteReader r(bytes.data(), bytes.size());
    EXPECT_EQ(r.I32(), 1);
    // Ok tells that no read has failed; Complete also requires that the input is used up.
    EXPECT_TRUE(r.Ok());
    EXPECT_FALSE(r.Complete());
}

}  // namespace
