#include "common/utf.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw {
namespace {

struct Utf16Case {
    std::vector<std::uint8_t> bytes;
    std::string expected;
};

TEST(Utf, Utf16LeConvertsPairsAndReplacesBadUnits) {
    const std::vector<Utf16Case> cases = {
        {{'A', 0, 'b', 0}, "Ab"},
        {{0x13, 0x20}, "\xE2\x80\x93"},                           // en dash
        {{0x3D, 0xD8, 0x00, 0xDE}, "\xF0\x9F\x98\x80"},           // surrogate pair
        {{0x3D, 0xD8, 'x', 0}, "\xEF\xBF\xBDx"},                  // lone high surrogate
        {{0x00, 0xDE}, "\xEF\xBF\xBD"},                           // lone low surrogate
        {{'A', 0, 'B'}, "A\xEF\xBF\xBD"},                         // odd trailing byte
    };
    for (const auto& c : cases) EXPECT_EQ(utf16le_to_utf8(Bytes(c.bytes)), c.expected);
}

TEST(Utf, Utf8DecodingReplacesEachIllFormedSubpart) {
    EXPECT_EQ(utf8_to_utf32("a\xC3\xA9"), U"a\u00E9");
    EXPECT_EQ(utf8_to_utf32("\xF0\x9F\x98\x80"), U"\U0001F600");
    EXPECT_EQ(utf8_to_utf32("\xE2\x80x"), U"\uFFFDx");
    EXPECT_EQ(utf8_to_utf32("\xED\xA0\x80"), U"\uFFFD\uFFFD\uFFFD");  // encoded surrogate
    EXPECT_EQ(utf8_to_utf32("\xC0\xAF"), U"\uFFFD\uFFFD");            // overlong
    EXPECT_EQ(utf16_length("a\xF0\x9F\x98\x80"), 3u);
    EXPECT_EQ(utf8_to_utf16("\xF0\x9F\x98\x80"), u"\U0001F600");
}

}  // namespace
}  // namespace tw
