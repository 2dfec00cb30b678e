/*
 * Checks how text frames break lines, against widths worked out by hand. Each parameterised suite
 * pairs a table of cases with one test body. Wrapping runs a LineWrapper from a story's start, and
 * WrapperStarts begins one at a given TextPosition. Positions reads position() after some lines
 * and checks that a second wrapper started there gives the same remaining lines. LineCapacity
 * checks text_line_capacity on its own.
 */
#include "pdf/text_wrap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pdf/pdf_test_support.h"

namespace tw {
namespace {

// Widths in thousandths of the font size: W 944, i 222, space 278, e-acute 556. Three W take 2832.
constexpr double kThreeW = 2832;

// One story wrapped at one width. The width is in thousandths of the font size, as LineWrapper
// takes it, and lines is every expected line in order.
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
        // A wrapper that never returns false would loop forever; this turns that into a failure at
        // the thousandth line.
        ASSERT_LT(lines.size(), 1000u) << "runaway wrapping";
    }
    EXPECT_EQ(lines, GetParam().lines);
}

// Take "W W W W" at 2832: W, space and W sum to 2166, the next space to 2444, and the next W to
// 3388. So index 4 is the first code that does not fit. It is not a space, so the line breaks at
// the space at index 3 and gives "W W". At width 0 even one letter overflows and no space comes
// before it, so each line takes exactly one character.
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

// Every line a wrapper still gives.
std::vector<std::string> remaining_lines(LineWrapper& wrapper) {
    // Stops quietly at 1000 lines, so a runaway wrapper shows up as a mismatch rather than a hang.
    std::vector<std::string> lines;
    std::string_view line;
    while (wrapper.next(line) && lines.size() < 1000) lines.emplace_back(line);
    return lines;
}

struct StartCase {
    std::string name;
    TextPosition start;
    std::vector<std::string> lines;
};

class WrapperStarts : public testing::TestWithParam<StartCase> {};

// Wide enough that nothing wraps: the lines show where each start lands.
TEST_P(WrapperStarts, LinesBeginAtTheStart) {
    // The first paragraph is nine bytes with two leading spaces. An offset at or past a
    // paragraph's size moves on to the next paragraph, so {0, 9} and {0, 50} both begin with the
    // empty one.
    const std::vector<std::string> paragraphs = {"  lead WW", "", "tail"};
    LineWrapper wrapper(paragraphs, 100000, GetParam().start);
    EXPECT_EQ(remaining_lines(wrapper), GetParam().lines);
}

// Offset 0 opens a paragraph afresh and keeps its leading spaces, while {0, 2} resumes inside it
// at the l. {1, 1} is a nonzero offset into an empty paragraph, so it skips on to "tail".
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapperStarts,
    testing::Values(StartCase{"StoryStart", {0, 0}, {"  lead WW", "", "tail"}},
                    StartCase{"InsideAParagraph", {0, 2}, {"lead WW", "", "tail"}},
                    StartCase{"InsideAWord", {0, 4}, {"ad WW", "", "tail"}},
                    StartCase{"AtAParagraphsLastCharacter", {0, 8}, {"W", "", "tail"}},
                    StartCase{"AtAParagraphsEndGoesOnWithTheNext", {0, 9}, {"", "tail"}},
                    StartCase{"PastAParagraphsEndGoesOnWithTheNext", {0, 50}, {"", "tail"}},
                    StartCase{"EmptyParagraphOpenedIsOneEmptyLine", {1, 0}, {"", "tail"}},
                    StartCase{"PastAnEmptyParagraph", {1, 1}, {"tail"}},
                    StartCase{"LaterParagraphOpenedAfresh", {2, 0}, {"tail"}},
                    StartCase{"AtTheStorysEnd", {2, 4}, {}},
                    StartCase{"AfterTheLastParagraph", {3, 0}, {}},
                    StartCase{"FarPastTheStory", {9, 3}, {}}),
    [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });

struct PositionCase {
    std::string name;
    std::vector<std::string> paragraphs;
    TextPosition start;
    std::size_t take;                 // lines asked for before the position is read
    std::vector<std::string> taken;  // WinAnsi bytes
    TextPosition position;
};

class Positions : public testing::TestWithParam<PositionCase> {};

// The position is a byte offset into the UTF-8 paragraph, past the spaces of the break, and a wrapper started there
// gives the same lines as the first one going on.
TEST_P(Positions, PositionIsWhereTheNextLineBegins) {
    const PositionCase& c = GetParam();
    LineWrapper wrapper(c.paragraphs, kThreeW, c.start);
    std::vector<std::string> taken;
    std::string_view line;
    while (taken.size() < c.take && wrapper.next(line)) taken.emplace_back(line);
    EXPECT_EQ(taken, c.taken);
    const TextPosition position = wrapper.position();
    EXPECT_EQ(position, c.position);

    // A fresh wrapper started at the reported position must match the original as it goes on, so a
    // chained frame neither loses nor repeats text.
    LineWrapper resumed(c.paragraphs, kThreeW, position);
    EXPECT_EQ(remaining_lines(resumed), remaining_lines(wrapper));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Positions,
    testing::Values(
        PositionCase{"NothingTakenIsTheStart", {"WW WW"}, {0, 0}, 0, {}, {0, 0}},
        PositionCase{"AfterTheBreakSpace", {"WW WW"}, {0, 0}, 1, {"WW"}, {0, 3}},
        PositionCase{"AfterSeveralBreakSpaces", {"WW    WW"}, {0, 0}, 1, {"WW"}, {0, 6}},
        PositionCase{"TwoByteLetterBeforeTheBreak", {"WW\u00E9 WW"}, {0, 0}, 1, {"WW\xE9"}, {0, 5}},
        PositionCase{"ThreeByteEuroBeforeTheBreak", {"WW\u20AC WW"}, {0, 0}, 1, {"WW\x80"}, {0, 6}},
        PositionCase{"UnshownCharacterIsTheBreak", {"WW\u65E5WW"}, {0, 0}, 1, {"WW"}, {0, 5}},
        PositionCase{"FourByteEmojisAroundABreak", {"WW\U0001F600 \U0001F600WW"}, {0, 0}, 1, {"WW"}, {0, 11}},
        PositionCase{"InsideALongWord", {"WWWW\u00E9"}, {0, 0}, 1, {"WWW"}, {0, 3}},
        PositionCase{"InsideALongWordOfTwoByteLetters",
                     {"\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9"},
                     {0, 0},
                     1,
                     {"\xE9\xE9\xE9\xE9\xE9"},
                     {0, 10}},
        PositionCase{"AfterTwoLines", {"i\u00E9 i\u00E9 i\u00E9 i\u00E9 i\u00E9"}, {0, 0}, 2,
                     {"i\xE9 i\xE9", "i\xE9 i\xE9"}, {0, 16}},
        PositionCase{"ParagraphEndIsTheNextParagraph", {"WW", "i"}, {0, 0}, 1, {"WW"}, {1, 0}},
        PositionCase{"TrailingSpacesPastTheWidthEndTheParagraph", {"WWW   ", "i"}, {0, 0}, 1, {"WWW"}, {1, 0}},
        PositionCase{"TrailingUnshownCharactersEndTheParagraph", {"WWW\u65E5\U0001F600", "i"}, {0, 0}, 1, {"WWW"},
                     {1, 0}},
        PositionCase{"BeforeAnEmptyParagraph", {"WW", "", "i"}, {0, 0}, 1, {"WW"}, {1, 0}},
        PositionCase{"AfterAnEmptyParagraph", {"WW", "", "i"}, {0, 0}, 2, {"WW", ""}, {2, 0}},
        PositionCase{"StoryEnd", {"WW", "i"}, {0, 0}, 5, {"WW", "i"}, {2, 0}},
        PositionCase{"ResumedNothingTakenSkipsTheBreakSpaces", {"WW   WW"}, {0, 2}, 0, {}, {0, 5}},
        PositionCase{"ResumedAndTakenOn", {"i WW\u00E9 W"}, {0, 2}, 1, {"WW\xE9"}, {0, 7}},
        PositionCase{"ResumedPastTheEndIsTheNextParagraph", {"WW", "i"}, {0, 2}, 0, {}, {1, 0}}),
    [](const testing::TestParamInfo<PositionCase>& info) { return info.param.name; });

struct CapacityCase {
    std::string name;
    double height;
    std::uint64_t lines;
};

class LineCapacity : public testing::TestWithParam<CapacityCase> {};

TEST_P(LineCapacity, LastBaselineOnOrAboveTheBottom) {
    EXPECT_EQ(text_line_capacity(GetParam().height), GetParam().lines);
}

// The expected count is the number of 12-point baselines that fit. 36 holds three, but one step
// below 36 holds two, which the comparison after the floor division settles. 12000.5 gives 1000,
// and NaN, zero and negatives give 0 because the first check fails for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineCapacity,
    testing::Values(CapacityCase{"ThreeBaselinesExactly", 36, 3}, CapacityCase{"JustShortOfThree", 35.99, 2},
                    CapacityCase{"OneUlpShortOfThree", std::nextafter(36.0, 0.0), 2},
                    CapacityCase{"JustOverThree", 47.99, 3}, CapacityCase{"OneLineExactly", 12, 1},
                    CapacityCase{"UnderOneLine", 11.99, 0}, CapacityCase{"Zero", 0, 0},
                    CapacityCase{"Negative", -24, 0},
                    CapacityCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), 0},
                    CapacityCase{"TallFrame", 12000.5, 1000}),
    [](const testing::TestParamInfo<CapacityCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tw
