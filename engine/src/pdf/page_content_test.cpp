#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <sstream>
#include <tuple>

#include "pdf/pdf_parts.h"
#include "pdf/pdf_test_support.h"
#include "pdf/text_wrap.h"
#include "pdf/win_ansi.h"

namespace tw {
namespace {

using namespace pdf_test;

constexpr std::string_view kPageStart = "0.6 0.6 0.6 RG\n0.5 w\n";

std::string content_of(const LayoutPage& page, std::size_t images = 1) {
    TextBudget budget;
    return page_content(page, images, budget);
}

struct ItemCase {
    std::string name;
    LayoutItem item;
    std::string drawn;  // after the page's opening lines
};

class PageItems : public testing::TestWithParam<ItemCase> {};

// On a page 200 points tall, a frame at y 20 that is 30 tall has its lower edge at PDF y 150.
TEST_P(PageItems, EachKindIsDrawnInItsFrame) {
    EXPECT_EQ(content_of(page({GetParam().item}, 300, 200)), std::string(kPageStart) + GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageItems,
    testing::Values(
        ItemCase{"PictureFillsTheFrame", item(layout::Picture{0}, 10, 20, 40.5, 30),
                 "q\n40.50 0 0 30.00 10.00 150.00 cm\n/Im0 Do\nQ\n"},
        // A frame 40 x 30 whose lower edge is at 150: the whole picture is drawn larger by the cut, moved left by
        // the cut on its left and down by the cut at its bottom, and clipped to the frame.
        ItemCase{"PictureCroppedOnTheLeft", item(layout::Picture{0, layout::Crop{0.2, 0, 0, 0}}, 10, 20, 40, 30),
                 "q\n10.00 150.00 40.00 30.00 re W n\n50.00 0 0 30.00 0.00 150.00 cm\n/Im0 Do\nQ\n"},
        ItemCase{"PictureCroppedOnTheRight", item(layout::Picture{0, layout::Crop{0, 0, 0.2, 0}}, 10, 20, 40, 30),
                 "q\n10.00 150.00 40.00 30.00 re W n\n50.00 0 0 30.00 10.00 150.00 cm\n/Im0 Do\nQ\n"},
        ItemCase{"PictureCroppedAtTheTop", item(layout::Picture{0, layout::Crop{0, 0.25, 0, 0}}, 10, 20, 40, 30),
                 "q\n10.00 150.00 40.00 30.00 re W n\n40.00 0 0 40.00 10.00 150.00 cm\n/Im0 Do\nQ\n"},
        ItemCase{"PictureCroppedAtTheBottom", item(layout::Picture{0, layout::Crop{0, 0, 0, 0.25}}, 10, 20, 40, 30),
                 "q\n10.00 150.00 40.00 30.00 re W n\n40.00 0 0 40.00 10.00 140.00 cm\n/Im0 Do\nQ\n"},
        ItemCase{"PictureCroppedOnEverySide",
                 item(layout::Picture{0, layout::Crop{0.2, 0.1, 0.3, 0.4}}, 10, 20, 40, 30),
                 "q\n10.00 150.00 40.00 30.00 re W n\n80.00 0 0 60.00 -6.00 126.00 cm\n/Im0 Do\nQ\n"},
        ItemCase{"NegativeLeftCropLeavesRoomOnTheLeft",
                 item(layout::Picture{0, layout::Crop{-0.25, 0, 0, 0}}, 10, 20, 40, 30),
                 "q\n10.00 150.00 40.00 30.00 re W n\n32.00 0 0 30.00 18.00 150.00 cm\n/Im0 Do\nQ\n"},
        ItemCase{"NegativeBottomCropLeavesRoomBelow",
                 item(layout::Picture{0, layout::Crop{0, 0, 0, -0.5}}, 10, 20, 40, 30),
                 "q\n10.00 150.00 40.00 30.00 re W n\n40.00 0 0 20.00 10.00 160.00 cm\n/Im0 Do\nQ\n"},
        ItemCase{"CroppedPictureWithoutImageIsAnOutline",
                 item(layout::Picture{std::nullopt, layout::Crop{0.2, 0, 0, 0}}, 10, 20, 40, 30),
                 "10.00 150.00 40.00 30.00 re S\n"},
        ItemCase{"PictureWithoutImageIsAnOutline", item(layout::Picture{}, 10, 20, 40, 30),
                 "10.00 150.00 40.00 30.00 re S\n"},
        ItemCase{"PictureBeyondTheImagesIsAnOutline", item(layout::Picture{1}, 10, 20, 40, 30),
                 "10.00 150.00 40.00 30.00 re S\n"},
        ItemCase{"TableRegionCaptioned", item(layout::TableRegion{}, 10, 20, 40, 30),
                 "10.00 150.00 40.00 30.00 re S\n0.3 0.3 0.3 rg\nBT\n/F1 9 Tf\n"
                 "1 0 0 1 12.00 165.00 Tm (table region - structure not reconstructed) Tj\nET\n"},
        ItemCase{"UndecodedCaptioned", item(layout::Undecoded{"frame (a) \\ b"}, 10, 20, 40, 30),
                 "10.00 150.00 40.00 30.00 re S\n0.3 0.3 0.3 rg\nBT\n/F1 9 Tf\n"
                 "1 0 0 1 12.00 165.00 Tm (frame \\(a\\) \\\\ b) Tj\nET\n"},
        ItemCase{"TextFrame", item(text_frame({"Caf\u00E9", ""}), 10, 20, 100, 30),
                 "10.00 150.00 100.00 30.00 re S\n0 0 0 rg\nBT\n/F1 10 Tf\n"
                 "1 0 0 1 12.00 168.00 Tm (Caf\\351) Tj\n1 0 0 1 12.00 156.00 Tm () Tj\nET\n"},
        ItemCase{"TextFrameWithoutStory", item(layout::TextFrame{}, 10, 20, 100, 30),
                 "10.00 150.00 100.00 30.00 re S\n0 0 0 rg\nBT\n/F1 10 Tf\nET\n"},
        ItemCase{"NegativeAndOffPageCoordinatesAsTheyCome", item(layout::TableRegion{}, -5, 190, 400, 30),
                 "-5.00 -20.00 400.00 30.00 re S\n0.3 0.3 0.3 rg\nBT\n/F1 9 Tf\n"
                 "1 0 0 1 -3.00 -5.00 Tm (table region - structure not reconstructed) Tj\nET\n"}),
    [](const testing::TestParamInfo<ItemCase>& info) { return info.param.name; });

// The baselines a text frame's lines are drawn at, in drawing order.
std::vector<std::string> baselines(const std::string& content) {
    std::vector<std::string> ys;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("1 0 0 1 ") || line.find(" Tm (") == std::string::npos) continue;
        std::istringstream fields(line.substr(8));
        std::string x;
        std::string y;
        fields >> x >> y;
        ys.push_back(y);
    }
    return ys;
}

struct StopCase {
    std::string name;
    double height;
    std::vector<std::string> baselines;
};

class LineStops : public testing::TestWithParam<StopCase> {};

// A frame at the top of a page 100 points tall, five short paragraphs in it.
TEST_P(LineStops, LinesStopAtTheFrameBottom) {
    const LayoutPage one = page({item(text_frame({"1", "2", "3", "4", "5"}), 0, 0, 50, GetParam().height)}, 50, 100);
    const std::string content = content_of(one);
    EXPECT_EQ(baselines(content), GetParam().baselines) << content;
    EXPECT_NE(content.find("BT\n/F1 10 Tf\n"), std::string::npos);
    EXPECT_TRUE(content.ends_with("ET\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineStops,
    testing::Values(StopCase{"UnderTwelvePointsDrawsNoLine", 11.99, {}},
                    StopCase{"TwelvePointsDrawsOne", 12, {"88.00"}},
                    StopCase{"ThirdBaselineOnTheBottomEdge", 36, {"88.00", "76.00", "64.00"}},
                    StopCase{"JustShortOfTheThird", 35.99, {"88.00", "76.00"}},
                    StopCase{"RoomForAllFive", 100, {"88.00", "76.00", "64.00", "52.00", "40.00"}}),
    [](const testing::TestParamInfo<StopCase>& info) { return info.param.name; });

// The text lines of a frame, as written between the string delimiters.
std::vector<std::string> shown_lines(const std::string& content) {
    std::vector<std::string> shown;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find(" Tm (");
        if (open != std::string::npos) shown.push_back(line.substr(open + 5, line.size() - open - 5 - 4));
    }
    return shown;
}

// W is 944 thousandths of an em wide, so at 10 points three of them take 28.32 points: a frame of 32.32 points
// (28.32 inside its insets) holds three.
TEST(PageContent, TextWrapsToTheFrameWidthLessItsInsets) {
    const LayoutPage fits = page({item(text_frame({"WWW WWW", "WWWWWWW"}), 0, 0, 32.32, 100)}, 100, 100);
    EXPECT_EQ(shown_lines(content_of(fits)), (std::vector<std::string>{"WWW", "WWW", "WWW", "WWW", "W"}));
    const LayoutPage narrower = page({item(text_frame({"WWW"}), 0, 0, 32.31, 100)}, 100, 100);
    EXPECT_EQ(shown_lines(content_of(narrower)), (std::vector<std::string>{"WW", "W"}));
}

TEST(PageContent, FootNoteLinesGoUpFromTheLast) {
    const std::string content = content_of(page({}, 100, 100, "first\r\nsecond\n"));
    EXPECT_EQ(content, std::string(kPageStart) +
                           "0.35 0.35 0.35 rg\nBT\n/F1 8 Tf\n1 0 0 1 18.00 22.00 Tm (second) Tj\n"
                           "1 0 0 1 18.00 32.00 Tm (first) Tj\nET\n");
    EXPECT_EQ(shown_lines(content_of(page({}, 100, 100, "a\n\nb"))), (std::vector<std::string>{"b", "", "a"}));
}

TEST(PageContent, ItemsAreDrawnInListOrderThenTheFootNote) {
    const std::string content = content_of(
        page({item(layout::Undecoded{"one"}, 0, 0, 10, 10), item(layout::Undecoded{"two"}, 0, 0, 10, 10)}, 100, 100,
             "three"));
    EXPECT_EQ(shown_lines(content), (std::vector<std::string>{"one", "two", "three"}));
}

// Once the document's text budget is spent, a text frame keeps its outline and says why its text is missing;
// frames without lines and every other kind of item are drawn as before.
TEST(PageContent, SpentTextBudgetCaptionsTextFrames) {
    const LayoutPage one = page(
        {
            item(text_frame({"first frame"}), 0, 0, 100, 20),
            item(text_frame({"second frame"}), 0, 30, 100, 20),
            item(text_frame({}), 0, 60, 100, 20),
            item(layout::TableRegion{}, 0, 80, 100, 20),
        },
        200, 200);
    const std::string full = content_of(one);
    const std::size_t first_line = std::string("1 0 0 1 2.00 188.00 Tm (first frame) Tj\n").size();
    ASSERT_NE(full.find("(first frame)"), std::string::npos);

    TextBudget budget(first_line);
    const std::string limited = page_content(one, 0, budget);
    EXPECT_EQ(budget.remaining(), 0u);
    EXPECT_EQ(shown_lines(limited),
              (std::vector<std::string>{"first frame",
                                        "text frame - not drawn: this PDF's limit for text was reached \\(the RTF "
                                        "and DOCX hold the text\\)",
                                        "table region - structure not reconstructed"}));
    EXPECT_NE(limited.find("0.00 150.00 100.00 20.00 re S\n0.3 0.3 0.3 rg\nBT\n/F1 9 Tf\n1 0 0 1 2.00 160.00 Tm"),
              std::string::npos)
        << limited;
    EXPECT_NE(limited.find("0.00 120.00 100.00 20.00 re S\n0 0 0 rg\nBT\n/F1 10 Tf\nET\n"), std::string::npos);

    TextBudget short_by_one(first_line - 1);
    EXPECT_EQ(shown_lines(page_content(one, 0, short_by_one)).front().substr(0, 12), "text frame -");
}

// Linked frames: each frame of a chain starts where text_frame_end says the one before stopped. Whatever the frames'
// sizes, the story must come out whole and once, in order, and each frame must draw exactly the lines the wrapper
// gives from its start for as many lines as the frame holds.
struct Story {
    std::string name;
    std::vector<std::string> paragraphs;
};

struct FrameSizes {
    std::string name;
    std::vector<std::pair<double, double>> sizes;  // width and height of each frame, used in turn
};

const Story kStories[] = {
    {"Plain",
     {"The quick brown fox jumps over the lazy dog near the river at dawn.", "",
      "Two  spaces  between (some) words, a back\\slash and a trailing space ", "   Indented after three spaces.", "",
      "", "End."}},
    {"NonAscii",
     {"Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e costs \u20AC5 \u2014 na\u00EFve fa\u00E7ade.",
      "\u65E5\u672C text with \u65E5 and an emoji \U0001F600 between\U0001F600words \U0001F600\U0001F600 here.",
      "\u00DCn\u00EFc\u00F6d\u00E9 \u20AC\u20AC\u20AC \u00BD \u00BC \u00BE \u00C0\u00C9\u00CE\u00D5\u00E9\u00E9"}},
    {"LongWords",
     {"Supercalifragilisticexpialidocious antidisestablishmentarianism", "WWWWWWWWWWWWWWWWWWWWWWWW",
      "a b c d e f g h"}},
    // Each ill-formed sequence is one character the font cannot show, so its bytes count as one space.
    {"IllFormedUtf8",
     {"ill\xE6\x97 formed \xFF"
      " bytes, a cut emoji \xF0\x9F\x98 and more words after them",
      "ends on a lone lead byte \xC3"}},
};

const FrameSizes kFrameSizes[] = {
    {"OneWidthThreeLines", {{90, 36}}},
    {"OneWidthOneLine", {{140, 12}}},
    {"VaryingWidths", {{60, 24}, {150, 36}, {45, 12}, {200, 48}}},
    {"SomeTooShortForALine", {{90, 30}, {120, 11.99}, {70, 24}, {100, 0}}},
    {"Narrow", {{20, 60}, {33, 24}}},
    {"NoRoomBeyondOneCharacter", {{4, 24}}},
};

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + " ";
    return text;
}

std::string without_spaces(std::string text) {
    std::erase(text, ' ');
    return text;
}

class LinkedFrames : public testing::TestWithParam<std::tuple<Story, FrameSizes>> {};

TEST_P(LinkedFrames, StoryShownOnceInOrderAcrossTheChain) {
    const auto& [story, frames] = GetParam();
    const auto paragraphs = std::make_shared<const std::vector<std::string>>(story.paragraphs);
    std::vector<std::string> shown;  // WinAnsi bytes of every line drawn, frame after frame
    double narrowest = std::numeric_limits<double>::infinity();
    bool one_width = true;
    TextPosition at;
    for (std::size_t n = 0; at.paragraph < paragraphs->size(); ++n) {
        ASSERT_LT(n, 2000u) << "the chain does not move on";
        const auto [width, height] = frames.sizes[n % frames.sizes.size()];
        narrowest = std::min(narrowest, width);
        one_width = one_width && width == frames.sizes.front().first;

        LineWrapper wrapper(*paragraphs, text_line_width(width), at);
        std::vector<std::string> lines;
        std::vector<std::string> escaped;
        for (std::string_view line; lines.size() < text_line_capacity(height) && wrapper.next(line);) {
            lines.emplace_back(line);
            append_pdf_literal(escaped.emplace_back(), line);
        }
        const std::string content =
            content_of(page({item(layout::TextFrame{paragraphs, at}, 0, 0, width, height)}, 300, 100));
        ASSERT_EQ(shown_lines(content), escaped) << "frame " << n << " from " << testing::PrintToString(at);

        const TextPosition end = text_frame_end(*paragraphs, at, width, height);
        if (!lines.empty()) {
            ASSERT_GT(end, at) << "frame " << n;
        }
        shown.insert(shown.end(), lines.begin(), lines.end());
        at = end;
    }
    EXPECT_EQ(at, (TextPosition{paragraphs->size(), 0}));

    // Break spaces are not drawn, so what is compared is what is left without them.
    const std::string story_codes = win_ansi_codes(joined(story.paragraphs), Unshown::Space);
    EXPECT_EQ(without_spaces(joined(shown)), without_spaces(story_codes));
    // Where no word is broken inside, the words come out one for one.
    std::uint64_t widest_word = 0;
    for (const std::string& word : words_of(story_codes)) {
        std::uint64_t word_width = 0;
        for (const char c : word) word_width += helvetica_width(static_cast<std::uint8_t>(c));
        widest_word = std::max(widest_word, word_width);
    }
    if (static_cast<double>(widest_word) <= text_line_width(narrowest)) {
        EXPECT_EQ(words_of(joined(shown)), words_of(story_codes));
    }
    // Frames of one width wrap the story as one tall frame would: the chain's ends change no line, and an empty
    // paragraph at a frame's top is still its empty line.
    if (one_width) {
        LineWrapper whole(*paragraphs, text_line_width(narrowest));
        std::vector<std::string> lines;
        for (std::string_view line; whole.next(line);) lines.emplace_back(line);
        EXPECT_EQ(shown, lines);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LinkedFrames,
                         testing::Combine(testing::ValuesIn(kStories), testing::ValuesIn(kFrameSizes)),
                         [](const testing::TestParamInfo<LinkedFrames::ParamType>& info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace tw
