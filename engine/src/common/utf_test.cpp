#include "common/utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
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

TEST(Utf, ValidUtf8IsExactlyWhatDecodesWithoutReplacement) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9 \xE2\x80\x93 \xF0\x9F\x98\x80", true},
        {"\xEF\xBF\xBD", true},           // U+FFFD itself is a character
        {"\xC0\x80", false},               // overlong
        {"\xED\xA0\x80", false},          // a surrogate
        {"\xF4\x90\x80\x80", false},     // above U+10FFFF
        {"\xE2\x82", false},               // cut short
        {"\x80", false},                    // a lone continuation byte
        {"\xE9t\xE9", false},              // Latin-1
    };
    for (const auto& [text, valid] : cases) EXPECT_EQ(is_valid_utf8(text), valid) << text;

    // The same answer as encoding the decoded text back, on random bytes from the interesting range.
    std::uint32_t x = 7;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = round % 7; i >= 0; --i) {
            x = x * 1664525u + 1013904223u;
            const auto b = static_cast<std::uint8_t>(x >> 24);
            text.push_back(static_cast<char>(b < 0x40 ? 'a' + b % 26 : b));
        }
        std::string round_trip;
        for (char32_t cp : utf8_to_utf32(text)) append_utf8(round_trip, cp);
        ASSERT_EQ(is_valid_utf8(text), round_trip == text) << round;
    }
}

}  // namespace
}  // namespace tw
