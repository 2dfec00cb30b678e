// What independent readers make of the layout PDF: qpdf, poppler's tools and mupdf.

#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <expected>
#include <sstream>
#include <string_view>

#include "common/utf.h"
#include "pdf/pdf.h"
#include "pdf/pdf_test_support.h"
#include "pdf/win_ansi.h"
#include "testsupport/pdf_check/pdf_check.h"

namespace tw {
namespace {

using namespace pdf_test;

class Readers : public testing::Test {
protected:
    void SetUp() override {
        const std::string missing = pdf_check::tools_missing();
        if (!missing.empty()) GTEST_SKIP() << "not installed: " << missing;
    }
    std::filesystem::path write(const LayoutDocument& document) {
        return folder_.write("layout.pdf", write_layout_pdf(document));
    }
    // The first page of a one-page document 144 points square, checked well formed and rendered at one pixel a
    // point.
    std::expected<pdf_check::Raster, std::string> render_square(const LayoutDocument& document) {
        const std::filesystem::path pdf = write(document);
        EXPECT_EQ(pdf_check::structural_problems(pdf, 2), "");
        auto raster = pdf_check::render_page(pdf, 1, 72);
        if (raster && (raster->width != 144 || raster->height != 144)) {
            return std::unexpected("rendered at " + std::to_string(raster->width) + " x " +
                                   std::to_string(raster->height));
        }
        return raster;
    }
    ScratchFolder folder_;
};

TEST_F(Readers, SmallDocumentPagesTextAndImages) {
    const std::filesystem::path pdf = write(small_document());
    EXPECT_EQ(pdf_check::structural_problems(pdf, 2), "");

    const auto boxes = pdf_check::page_boxes(pdf);
    ASSERT_TRUE(boxes) << boxes.error();
    ASSERT_EQ(boxes->size(), 2u);
    EXPECT_EQ((*boxes)[0].width, 300);
    EXPECT_EQ((*boxes)[0].height, 200);
    EXPECT_EQ((*boxes)[1].width, 612);
    EXPECT_EQ((*boxes)[1].height, 792);

    const auto first = pdf_check::page_text(pdf, 1);
    ASSERT_TRUE(first) << first.error();
    for (std::string_view expected : {"Caf\u00E9 M\u00FCller\n", "A second paragraph long enough\n",
                                      "table region - structure not reconstructed", "frame - contents not decoded",
                                      "A layout map, not a picture."}) {
        EXPECT_NE(first->find(expected), std::string::npos) << expected << " in\n" << *first;
    }
    const auto notes = pdf_check::page_text(pdf, 2);
    ASSERT_TRUE(notes) << notes.error();
    for (std::string_view expected :
         {"Tarnwick - recovery notes", "Document: Microsoft Publisher 2002\u20132019",
          "- shape that sat outside the page area (Publisher's off-page workspace)",
          "- picture 3 (WMF): this picture is stored in a format the PDF cannot show", "Your original .pub file"}) {
        EXPECT_NE(notes->find(expected), std::string::npos) << expected << " in\n" << *notes;
    }

    const auto images = pdf_check::list_images(pdf);
    ASSERT_TRUE(images) << images.error();
    ASSERT_EQ(images->size(), 3u);
    EXPECT_EQ((*images)[0].type, "image");
    EXPECT_EQ((*images)[0].object, 4u);
    EXPECT_EQ((*images)[0].colour, "rgb");
    EXPECT_EQ((*images)[1].type, "image");
    EXPECT_EQ((*images)[1].object, 6u);
    EXPECT_EQ((*images)[2].type, "smask");
    EXPECT_EQ((*images)[2].object, 6u);  // the image the mask belongs to
    EXPECT_EQ((*images)[2].colour, "gray");
    for (const pdf_check::ImageRow& row : *images) {
        EXPECT_EQ(row.page, 1);
        EXPECT_EQ(row.width, 2u);
        EXPECT_EQ(row.height, 2u);
        EXPECT_EQ(row.bits, 8);
    }
}

// Each text frame's first line is found on its own page, where the frame is.
TEST_F(Readers, FirstLineOfEachTextFrameOnItsPage) {
    LayoutDocument document;
    const std::vector<std::string> firsts = {"Alpha frame on page one", "Bravo frame on page one",
                                             "Charlie frame on page two"};
    document.pages = {page({item(text_frame({firsts[0], "more"}), 36, 36, 300, 40),
                            item(text_frame({firsts[1]}), 36, 200, 300, 40)},
                           400, 300),
                      page({item(text_frame({firsts[2]}), 36, 36, 300, 40)}, 400, 300)};
    const std::filesystem::path pdf = write(document);
    EXPECT_EQ(pdf_check::structural_problems(pdf, 3), "");
    const auto one = pdf_check::page_text(pdf, 1);
    const auto two = pdf_check::page_text(pdf, 2);
    ASSERT_TRUE(one && two);
    EXPECT_NE(one->find(firsts[0]), std::string::npos) << *one;
    EXPECT_NE(one->find(firsts[1]), std::string::npos) << *one;
    EXPECT_EQ(one->find(firsts[2]), std::string::npos) << *one;
    EXPECT_NE(two->find(firsts[2]), std::string::npos) << *two;

    const auto words = pdf_check::page_words(pdf, 1);
    ASSERT_TRUE(words) << words.error();
    ASSERT_FALSE(words->empty());
    EXPECT_EQ(words->front().text, "Alpha");
    EXPECT_NEAR(words->front().x_min, 38, 0.01);  // 2 points inside the frame's left edge
}

// A wrapped paragraph reads back whole, and every word stays inside the frame's insets.
TEST_F(Readers, WrappedTextStaysInsideItsFrame) {
    const std::string paragraph =
        "Tarnwick wraps each paragraph at spaces to the width of its frame, measured with the widths of "
        "Helvetica's glyphs, so that no line runs past the right edge: Caf\u00E9 M\u00FCller, na\u00EFve "
        "fa\u00E7ade, \u00A9 2019 \u2013 Supercalifragilisticexpialidociouslyextraordinarily.";
    LayoutDocument document;
    document.pages = {page({item(text_frame({paragraph}), 50, 50, 120, 400)}, 300, 500)};
    const std::filesystem::path pdf = write(document);
    EXPECT_EQ(pdf_check::structural_problems(pdf, 2), "");
    const auto words = pdf_check::page_words(pdf, 1);
    ASSERT_TRUE(words) << words.error();
    std::string joined;
    for (const pdf_check::Word& word : *words) {
        EXPECT_GE(word.x_min, 52 - 0.01) << word.text;
        EXPECT_LE(word.x_max, 168 + 0.01) << word.text;
        if (!joined.empty()) joined.push_back(' ');
        joined += word.text;
    }
    // The long word was broken, so it comes back in pieces; everything else word for word.
    std::string expected = paragraph;
    const std::size_t long_word = expected.find("Supercal");
    std::string rest = joined.substr(std::min(joined.size(), long_word));
    std::erase(rest, ' ');
    EXPECT_EQ(joined.substr(0, long_word), expected.substr(0, long_word));
    EXPECT_EQ(rest, expected.substr(long_word));
}

// The widths the wrapping measures with are those a reader lays the glyphs out with: each WinAnsi glyph,
// repeated four times as a word of its own, is as wide as four times its width at 10 points.
TEST_F(Readers, GlyphWidthsMatchTheReadersMetrics) {
    std::string line;
    std::vector<std::uint8_t> codes;
    for (int c = 0x21; c <= 0xFF; ++c) {
        const auto code = static_cast<std::uint8_t>(c);
        if (code == 0x7F || code == 0xA0 || code == 0xAD || helvetica_width(code) == 0) continue;
        codes.push_back(code);
    }
    // One glyph a line, so the reader cannot join or split words across glyphs.
    std::vector<std::string> paragraphs;
    for (std::uint8_t code : codes) {
        std::string word;
        for (char32_t cp = 0; cp < 0x10000 && word.empty(); ++cp) {
            if (win_ansi_code(cp) == code) {
                std::string utf8;
                if (cp < 0x80) {
                    utf8.push_back(static_cast<char>(cp));
                } else if (cp < 0x800) {
                    utf8 = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
                } else {
                    utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                            static_cast<char>(0x80 | (cp & 0x3F))};
                }
                for (int i = 0; i < 4; ++i) word += utf8;
            }
        }
        paragraphs.push_back(word);
    }
    LayoutDocument document;
    document.pages = {page({item(text_frame(paragraphs), 0, 0, 200, 12.0 * static_cast<double>(codes.size()))}, 200,
                           12.0 * static_cast<double>(codes.size()) + 10)};
    const std::filesystem::path pdf = write(document);
    EXPECT_EQ(pdf_check::structural_problems(pdf, 2), "");
    const auto words = pdf_check::page_words(pdf, 1);
    ASSERT_TRUE(words) << words.error();
    ASSERT_EQ(words->size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const double expected = 4 * helvetica_width(codes[i]) / 100.0;
        EXPECT_NEAR((*words)[i].x_max - (*words)[i].x_min, expected, 0.02)
            << "code " << static_cast<int>(codes[i]) << " " << (*words)[i].text;
    }
}

// The transparent picture over white shows its colours blended by its alpha, pixel for pixel.
TEST_F(Readers, TransparentPictureIsCompositedOverWhite) {
    LayoutDocument document;
    document.images = {transparent_image()};
    document.pages = {page({item(layout::Picture{0}, 0, 0, 144, 144)}, 144, 144)};
    const auto raster = render_square(document);
    ASSERT_TRUE(raster) << raster.error();
    for (std::size_t pixel = 0; pixel < 4; ++pixel) {
        const std::uint32_t x = (pixel % 2) * 72 + 36;
        const std::uint32_t y = (pixel / 2) * 72 + 36;
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(raster->at(x, y, c), kTransparentOverWhite[pixel][c], 3) << "pixel " << pixel << " channel "
                                                                                  << c;
        }
    }
}

TEST_F(Readers, OpaquePictureShowsItsPixels) {
    LayoutDocument document;
    document.images = {opaque_image()};
    document.pages = {page({item(layout::Picture{0}, 0, 0, 144, 144)}, 144, 144)};
    const auto raster = pdf_check::render_page(write(document), 1, 72);
    ASSERT_TRUE(raster) << raster.error();
    const std::array<std::array<int, 3>, 4> expected = {{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
    for (std::size_t pixel = 0; pixel < 4; ++pixel) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(raster->at((pixel % 2) * 72 + 36, (pixel / 2) * 72 + 36, c), expected[pixel][c], 3);
        }
    }
}

TEST_F(Readers, LongNotesListsStayReadable) {
    LayoutDocument document;
    for (int i = 0; i < 60; ++i) {
        document.unplaced_notes.push_back("text frame whose position could not be decoded on this file");
        document.undrawn_picture_notes.push_back("picture " + std::to_string(i) + ": no frame displays it");
    }
    const std::filesystem::path pdf = write(document);
    EXPECT_EQ(pdf_check::structural_problems(pdf, 1), "");
    const auto words = pdf_check::page_words(pdf, 1);
    ASSERT_TRUE(words) << words.error();
    for (const pdf_check::Word& word : *words) EXPECT_LE(word.y_max, 792 - 20) << word.text;
    const auto text = pdf_check::page_text(pdf, 1);
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Your original .pub file is untouched. Full detail is in the JSON report."),
              std::string::npos);
}

// A 2 x 2 RGB picture with a different colour in each corner, red and green over blue and yellow, as plain rows
// compressed with zlib, so that every part of a cropped picture can be told from the others and from the page.
PdfImage four_colour_image() {
    const std::array<std::uint8_t, 12> rows = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
    std::vector<std::uint8_t> packed(compressBound(rows.size()));
    uLongf length = packed.size();
    if (compress(packed.data(), &length, rows.data(), rows.size()) != Z_OK) return {};
    packed.resize(length);
    PdfImage image;
    image.data = ImageBytes::owned(std::move(packed));
    image.width = 2;
    image.height = 2;
    image.filter = PdfImageFilter::Flate;
    image.bits = 8;
    return image;
}

std::array<int, 3> colour_of(char cell) {
    switch (cell) {
        case 'R': return {255, 0, 0};
        case 'G': return {0, 255, 0};
        case 'B': return {0, 0, 255};
        case 'Y': return {255, 255, 0};
        default: return {255, 255, 255};
    }
}

struct CropCase {
    std::string name;
    layout::Crop crop;
    // What the 72-point frame shows, in 12-point cells from its top row: R, G, B, Y for the picture's corners, a
    // dot for the white page.
    std::array<std::string_view, 6> cells;
};

class CropRendering : public Readers, public testing::WithParamInterface<CropCase> {};

// The frame sits 36 points in from each edge of a page 144 points square, rendered at one pixel a point. Inside it
// each cell shows its colour (a pixel kept clear of the cells' edges); outside it the page stays white, since the
// cropped picture is drawn larger than its frame and only the clip keeps the cut parts off the page.
TEST_P(CropRendering, FrameShowsTheKeptPartAndNothingBeyondIt) {
    LayoutDocument document;
    document.images = {four_colour_image()};
    document.pages = {page({item(layout::Picture{0, GetParam().crop}, 36, 36, 72, 72)}, 144, 144)};
    const auto raster = render_square(document);
    ASSERT_TRUE(raster) << raster.error();

    int wrong = 0;
    for (std::uint32_t y = 0; y < 144; ++y) {
        for (std::uint32_t x = 0; x < 144; ++x) {
            char expected = '.';
            if (x >= 35 && x < 109 && y >= 35 && y < 109) {
                if (x < 36 || x >= 108 || y < 36 || y >= 108) continue;  // the frame's edge
                const std::uint32_t in_x = (x - 36) % 12;
                const std::uint32_t in_y = (y - 36) % 12;
                if (in_x == 0 || in_x == 11 || in_y == 0 || in_y == 11) continue;  // a cell's edge
                expected = GetParam().cells[(y - 36) / 12][(x - 36) / 12];
            }
            const std::array<int, 3> colour = colour_of(expected);
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(raster->at(x, y, c) - colour[c]) <= 8;
            if (!same && ++wrong <= 5) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") should be " << expected << " but is "
                              << raster->at(x, y, 0) << " " << raster->at(x, y, 1) << " " << raster->at(x, y, 2);
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CropRendering,
    testing::Values(
        CropCase{"LeftHalfCut", {0.5, 0, 0, 0}, {"GGGGGG", "GGGGGG", "GGGGGG", "YYYYYY", "YYYYYY", "YYYYYY"}},
        CropCase{"RightHalfCut", {0, 0, 0.5, 0}, {"RRRRRR", "RRRRRR", "RRRRRR", "BBBBBB", "BBBBBB", "BBBBBB"}},
        CropCase{"TopHalfCut", {0, 0.5, 0, 0}, {"BBBYYY", "BBBYYY", "BBBYYY", "BBBYYY", "BBBYYY", "BBBYYY"}},
        CropCase{"BottomHalfCut", {0, 0, 0, 0.5}, {"RRRGGG", "RRRGGG", "RRRGGG", "RRRGGG", "RRRGGG", "RRRGGG"}},
        CropCase{"QuarterOffEverySide",
                 {0.25, 0.25, 0.25, 0.25},
                 {"RRRGGG", "RRRGGG", "RRRGGG", "BBBYYY", "BBBYYY", "BBBYYY"}},
        CropCase{"NegativeLeftLeavesAWhiteStrip",
                 {-0.5, 0, 0, 0},
                 {"..RRGG", "..RRGG", "..RRGG", "..BBYY", "..BBYY", "..BBYY"}},
        CropCase{"NegativeTopLeavesAWhiteStrip",
                 {0, -0.5, 0, 0},
                 {"......", "......", "RRRGGG", "RRRGGG", "BBBYYY", "BBBYYY"}},
        CropCase{"LeftHalfCutAndRoomBelow",
                 {0.5, 0, 0, -0.5},
                 {"GGGGGG", "GGGGGG", "YYYYYY", "YYYYYY", "......", "......"}}),
    [](const testing::TestParamInfo<CropCase>& info) { return info.param.name; });

// A story flowed through three linked frames on two pages, each starting where the one before stopped, reads back
// word for word once, in order: the frames split a paragraph in the middle and a reader decodes the accented
// letters and the euro sign; characters the font cannot show read as the spaces they were drawn as.
TEST_F(Readers, LinkedFramesReadBackAsTheStoryOnce) {
    const auto story = std::make_shared<const std::vector<std::string>>(std::vector<std::string>{
        "Linked frames carry one story: caf\u00E9 cr\u00E8me at \u20AC5, na\u00EFve fa\u00E7ade, \u65E5 an unshown "
        "character, an emoji\U0001F600between two words, and enough further words that the first frame cannot "
        "hold the whole paragraph.",
        "",
        "A second paragraph after an empty one, which the second frame or the third shows."});
    struct Frame {
        std::size_t page;
        double x, y, width, height;
    };
    const Frame frames[] = {{0, 36, 36, 120, 40}, {0, 36, 120, 200, 30}, {1, 36, 36, 150, 400}};
    LayoutDocument document;
    document.pages = {page({}, 300, 200), page({}, 300, 450)};
    TextPosition at;
    for (const Frame& frame : frames) {
        document.pages[frame.page].items.push_back(
            item(layout::TextFrame{story, at}, frame.x, frame.y, frame.width, frame.height));
        at = text_frame_end(*story, at, frame.width, frame.height);
    }
    ASSERT_EQ(at, (TextPosition{story->size(), 0})) << "the last frame is tall enough for the rest";
    ASSERT_GT(std::get<layout::TextFrame>(document.pages[0].items[1].content).start.offset, 0u)
        << "the second frame starts inside the first paragraph";

    const std::filesystem::path pdf = write(document);
    EXPECT_EQ(pdf_check::structural_problems(pdf, 3), "");
    std::vector<std::string> read;
    for (int number : {1, 2}) {
        const auto words = pdf_check::page_words(pdf, number);
        ASSERT_TRUE(words) << words.error();
        for (const pdf_check::Word& word : *words) read.push_back(word.text);
    }
    std::string shown;
    for (const std::string& paragraph : *story) {
        for (std::size_t i = 0; i < paragraph.size();) {
            const std::size_t from = i;
            shown += win_ansi_code(decode_utf8_at(paragraph, i)) ? paragraph.substr(from, i - from) : " ";
        }
        shown += " ";
    }
    std::vector<std::string> expected;
    std::istringstream in(shown);
    for (std::string word; in >> word;) expected.push_back(word);
    EXPECT_EQ(read, expected);
}

}  // namespace
}  // namespace tw
