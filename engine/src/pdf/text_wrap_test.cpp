#include "pdf/text_wrap.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Widths in thousandths of the font size: W 944, i 222, space 278, e-acute 556. Three W take 2832.
constexpr double kThreeW = 2832;

struct WrapCase {
    std::string name;
    std::vector<std::string> paragraphs;
    double width;
    std::vector<std::string> lines;  // WinAnsi bytes
};

class Wrapping : public testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, LinesFitTheWidth) {
    LineWrapper wrapper(GetParam().paragraphs, GetParam().width);
    std::vector<std::string> lines;
    std::string_view line;
    while (wrapper.next(line)) {
        lines.emplace_back(line);
        ASSERT_LT(lines.size(), 1000u) << "runaway wrapping";
    }
    EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Wrapping,
    testing::Values(
        WrapCase{"Fits", {"WWW"}, kThreeW, {"WWW"}},
        WrapCase{"FitsWithTrailingSpacesKept", {"WW  "}, kThreeW, {"WW  "}},
        WrapCase{"BreaksAtASpace", {"WW WW"}, kThreeW, {"WW", "WW"}},
        WrapCase{"BreaksAtTheLastSpaceThatFits", {"W W W W"}, kThreeW, {"W W", "W W"}},
        WrapCase{"SpacesAtTheBreakDropped", {"WW    WW"}, kThreeW, {"WW", "WW"}},
        WrapCase{"SpaceJustPastTheWidth", {"WWW W"}, kThreeW, {"WWW", "W"}},
        WrapCase{"LongWordBroken", {"WWWWWWW"}, kThreeW, {"WWW", "WWW", "W"}},
        WrapCase{"LongWordAfterAShortOne", {"i WWWWW"}, kThreeW, {"i", "WWW", "WW"}},
        WrapCase{"LeadingSpacesKept", {"  WW"}, kThreeW, {"  WW"}},
        WrapCase{"IndentedLongWordBrokenInside", {" WWWW"}, kThreeW, {" WW", "WW"}},
        WrapCase{"SeveralParagraphs", {"WW", "", "W W W W", "i"}, kThreeW, {"WW", "", "W W", "W W", "i"}},
        WrapCase{"EmptyParagraphIsOneEmptyLine", {""}, kThreeW, {""}},
        WrapCase{"NoParagraphsNoLines", {}, kThreeW, {}},
        WrapCase{"MeasuredInWinAnsiWidths", {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"}, kThreeW,
                 {"\xE9\xE9\xE9\xE9\xE9", "\xE9"}},
        WrapCase{"UnshownCharactersAreSpaces", {"WW\tW\u65E5W"}, kThreeW, {"WW", "W W"}},
        WrapCase{"NoRoomStillOneCharacterALine", {"ab c"}, 0, {"a", "b", "c"}},
        WrapCase{"NegativeWidth", {"ab"}, -50, {"a", "b"}},
        WrapCase{"OnlySpacesWiderThanTheLine", {"   "}, 100, {""}}),
    [](const testing::TestParamInfo<WrapCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tw
