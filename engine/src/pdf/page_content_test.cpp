#include <gtest/gtest.h>

#include <sstream>

#include "pdf/pdf_parts.h"
#include "pdf/pdf_test_support.h"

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

}  // namespace
}  // namespace tw
