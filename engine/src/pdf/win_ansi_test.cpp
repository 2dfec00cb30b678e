/*
 * Checks the WinAnsi text path end to end: pdf_escape_text on a table of named cases, the
 * mapping's coverage and uniqueness, dropping or spacing unshown characters, and that literal
 * strings stay printable ASCII.
 */
#include "pdf/win_ansi.h"

#include <gtest/gtest.h>

#include <array>

#include "pdf/pdf.h"

namespace tw {
namespace {

struct EscapeCase {
    std::string name;
    std::string text;
    std::string escaped;
};

class Escaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, TextBecomesALiteralStringInWinAnsi) { EXPECT_EQ(pdf_escape_text(GetParam().text), GetParam().escaped); }

// Each case's name becomes its test name; the expected strings show unshown characters, controls,
// NUL and each ill-formed UTF-8 sequence all turning into one space.
INSTANTIATE_TEST_SUITE_P(
    Cases, Escaping,
    testing::Values(
        EscapeCase{"PlainAscii", "Hello, world! ~{}[]", "Hello, world! ~{}[]"},
        EscapeCase{"DelimitersAndBackslash", "(a)\\b", "\\(a\\)\\\\b"},
        EscapeCase{"Latin1AsOctal", "Caf\u00E9 M\u00FCller", "Caf\\351 M\\374ller"},
        EscapeCase{"NoBreakSpaceAndSoftHyphen", "a\u00A0b\u00ADc", "a\\240b\\255c"},
        EscapeCase{"TypographicPunctuation", "\u2018q\u2019 \u201Cq\u201D \u2013 \u2014 \u2026 \u2022",
                   "\\221q\\222 \\223q\\224 \\226 \\227 \\205 \\225"},
        EscapeCase{"EuroTrademarkLigatures", "\u20AC\u2122\u0152\u0153\u0160\u017D\u0178\u0192",
                   "\\200\\231\\214\\234\\212\\216\\237\\203"},
        EscapeCase{"CharactersOutsideTheEncodingAreSpaces", "x\u65E5\u0101\U0001F600\u2028y", "x    y"},
        EscapeCase{"ControlsAreSpaces", "a\tb\nc\rd\x7F" "e\x01" "f", "a b c d e f"},
        EscapeCase{"C1ControlsAreSpacesNotTheirWinAnsiNamesakes", "\u0080\u0096\u009F", "   "},
        EscapeCase{"NulIsASpace", std::string("a\0b", 3), "a b"},
        EscapeCase{"IllFormedUtf8IsASpaceEach", "a\xFF" "b\xC3", "a b "},
        EscapeCase{"Empty", "", ""}),
    [](const testing::TestParamInfo<EscapeCase>& info) { return info.param.name; });

TEST(WinAnsi, EveryAssignedCodeRoundTrips) {
    // Each code the encoding assigns is reached from exactly one character, and every such character's glyph
    // has a width.
    std::array<int, 256> reached{};
    // Every character kWinAnsiHigh maps lies below 0x10000, so scanning the Basic Multilingual
    // Plane reaches every assigned code.
    for (char32_t cp = 0; cp < 0x10000; ++cp) {
        const std::optional<std::uint8_t> code = win_ansi_code(cp);
        if (!code) continue;
        ++reached[*code];
        EXPECT_GT(helvetica_width(*code), 0) << std::hex << static_cast<std::uint32_t>(cp);
    }
    int assigned = 0;
    for (int count : reached) {
        EXPECT_LE(count, 1);
        assigned += count;
    }
    // 95 codes from 0x20 to 0x7E, the 27 of the 32 codes 0x80 to 0x9F that have a character, and
    // 96 from 0xA0 to 0xFF.
    EXPECT_EQ(assigned, 95 + 27 + 96);
}

TEST(WinAnsi, DropOrSpaceForUnshownCharacters) {
    EXPECT_EQ(win_ansi_codes("a\u65E5b\n", Unshown::Drop), "ab");
    EXPECT_EQ(win_ansi_codes("a\u65E5b\n", Unshown::Space), "a b ");
}

TEST(WinAnsi, LiteralStaysAscii) {
    std::string codes;
    // All bytes 0x20 to 0xFF go through, DEL and unassigned codes included; 0xFF must come out as
    // \377 (3·64 + 7·8 + 7) and 0x80 as \200.
    for (int c = 0x20; c <= 0xFF; ++c) codes.push_back(static_cast<char>(c));
    std::string out;
    append_pdf_literal(out, codes);
    for (char c : out) EXPECT_TRUE(c >= 0x20 && c <= 0x7E) << static_cast<int>(static_cast<unsigned char>(c));
    EXPECT_NE(out.find("\\377"), std::string::npos);
    EXPECT_NE(out.find("\\200"), std::string::npos);
}

}  // namespace
}  // namespace tw
