// A three-page publication written the way real documents are (pages reordered, a deleted picture, a turned group,
// a cropped picture, an anchor without its zero edge, linked frames, a scratch area and a background), recovered
// into a layout PDF and read back by tools that share no code with ours: what each page shows, in words and in
// pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "lib/layout/layout.h"
#include "mspub/publication/publication.h"
#include "pdf/pdf.h"
#include "testsupport/pdf_check/pdf_check.h"
#include "testsupport/pub_writer/layout_fixture.h"

namespace tw {
namespace {

namespace fx = testsupport;
constexpr std::string_view kVersion = "Microsoft Publisher 2002\xE2\x80\x93" "2019";
constexpr int kPages = 3;

class FixturePdf : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::vector<std::uint8_t> file = fx::build_layout_fixture_pub();
        const auto parsed = parse_publisher_file(Bytes(file));
        ASSERT_TRUE(parsed.has_value());
        const std::optional<LayoutDocument> doc = assemble_layout(*parsed, kVersion);
        ASSERT_TRUE(doc.has_value());
        scratch_ = new pdf_check::ScratchFolder();
        pdf_ = scratch_->write("fixture.pdf", write_layout_pdf(*doc));
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    void SetUp() override {
        if (const std::string missing = pdf_check::tools_missing(); !missing.empty()) GTEST_SKIP() << missing;
    }

    static std::string text_of(int page) {
        const auto text = pdf_check::page_text(pdf_, page);
        EXPECT_TRUE(text) << text.error();
        return text.value_or("");
    }

    // The colour at a point of a page, in points from its top-left corner, rendered at one pixel a point.
    static std::array<int, 3> colour_at(int page, double x, double y) {
        const auto raster = pdf_check::render_page(pdf_, page, 72);
        EXPECT_TRUE(raster) << raster.error();
        if (!raster) return {};
        const auto px = static_cast<std::uint32_t>(x);
        const auto py = static_cast<std::uint32_t>(y);
        return {raster->at(px, py, 0), raster->at(px, py, 1), raster->at(px, py, 2)};
    }

    // The one word of that text on a page, where pdftotext places it.
    static std::optional<pdf_check::Word> word_on(int page, std::string_view text) {
        const auto words = pdf_check::page_words(pdf_, page);
        EXPECT_TRUE(words) << words.error();
        if (!words) return std::nullopt;
        std::optional<pdf_check::Word> found;
        for (const auto& word : *words) {
            if (word.text != text) continue;
            EXPECT_FALSE(found) << text << " shown twice";
            found = word;
        }
        return found;
    }

    static inline pdf_check::ScratchFolder* scratch_ = nullptr;
    static inline std::filesystem::path pdf_;
};

bool is_blue(const std::array<int, 3>& c) { return c[2] > 150 && c[0] < 80 && c[1] < 80; }
bool is_green(const std::array<int, 3>& c) { return c[1] > 150 && c[0] < 80 && c[2] < 80; }
bool is_white(const std::array<int, 3>& c) { return c[0] > 240 && c[1] > 240 && c[2] > 240; }

std::string show(const std::array<int, 3>& c) {
    return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]);
}

TEST_F(FixturePdf, PagesComeInTheDocumentsOrderAndTheScratchAreaIsNoPage) {
    EXPECT_EQ(pdf_check::structural_problems(pdf_, kPages + 1), "");
    for (int page = 1; page <= kPages; ++page) {
        const std::string text = text_of(page);
        for (int other = 1; other <= kPages; ++other) {
            const bool shown = text.find(fx::kPageWords[other - 1]) != std::string::npos;
            EXPECT_EQ(shown, other == page) << "page " << page << " and " << fx::kPageWords[other - 1];
        }
        EXPECT_EQ(text.find(fx::kScratchWord), std::string::npos) << "page " << page;
    }
    const std::string notes = text_of(kPages + 1);
    EXPECT_NE(notes.find("text frame that sat outside the page area"), std::string::npos) << notes;
    // The background is no frame, so it is not listed as one without a position.
    EXPECT_EQ(notes.find("could not be decoded"), std::string::npos) << notes;
}

TEST_F(FixturePdf, TheLinkedStoryShowsEachWordOnceAndInOrder) {
    std::map<int, int> page_of_word;
    for (int page = 1; page <= kPages; ++page) {
        const auto words = pdf_check::page_words(pdf_, page);
        ASSERT_TRUE(words) << words.error();
        for (const auto& word : *words) {
            if (word.text.size() != 3 || word.text[0] != 'w') continue;
            const int n = std::stoi(word.text.substr(1));
            EXPECT_FALSE(page_of_word.contains(n)) << word.text << " shown twice";
            page_of_word[n] = page;
        }
    }
    ASSERT_EQ(page_of_word.size(), static_cast<std::size_t>(fx::kChainWords));
    int page = 1;
    for (const auto& [n, on] : page_of_word) {
        EXPECT_GE(on, page) << "w" << n;
        page = on;
    }
    // Every frame of the chain shows part of the story.
    EXPECT_EQ(page_of_word.begin()->second, 1);
    EXPECT_EQ(page_of_word.rbegin()->second, 3);
}

TEST_F(FixturePdf, FramesShowThePictureTheirStoreEntryNames) {
    const fx::FixtureBox blue = fx::kBluePictureBox;
    EXPECT_TRUE(is_blue(colour_at(1, blue.x + blue.width / 2, blue.y + blue.height / 2)));
    // The frame naming the deleted picture stays empty rather than showing another.
    const fx::FixtureBox deleted = fx::kDeletedPictureBox;
    const auto inside = colour_at(1, deleted.x + deleted.width / 2, deleted.y + deleted.height / 2);
    EXPECT_TRUE(is_white(inside)) << show(inside);
    EXPECT_NE(text_of(kPages + 1).find("picture-store entry 1"), std::string::npos);
}

TEST_F(FixturePdf, TheCroppedPictureShowsOnlyWhatIsLeft) {
    // Its left half (red) is cut away: the right half (green) fills the frame from edge to edge.
    const fx::FixtureBox box = fx::kCroppedPictureBox;
    for (const double at : {0.1, 0.5, 0.9}) {
        const auto c = colour_at(2, box.x + box.width * at, box.y + box.height / 2);
        EXPECT_TRUE(is_green(c)) << at << ": " << show(c);
    }
    // Nothing is drawn past the frame.
    EXPECT_TRUE(is_white(colour_at(2, box.x - 20, box.y + box.height / 2)));
}

TEST_F(FixturePdf, TheTurnedGroupsMembersTurnWithIt) {
    // Turned a quarter clockwise, the group's left half (its text) is now its top half and its right half (the
    // blue picture) its bottom half, each as wide as the group.
    const fx::FixtureBox group = fx::kTurnedGroupBox;
    for (const double across : {0.15, 0.5, 0.85}) {
        const double x = group.x + group.width * across;
        EXPECT_TRUE(is_blue(colour_at(3, x, group.y + group.height * 0.75))) << across;
        EXPECT_TRUE(is_white(colour_at(3, x, group.y + group.height * 0.3))) << across;
    }
    const auto word = word_on(3, fx::kRotatedWord);
    ASSERT_TRUE(word);
    EXPECT_NEAR(word->x_min, group.x + 2, 1.0);
    EXPECT_LT(word->y_max, group.y + group.height / 2);
}

TEST_F(FixturePdf, AnAnchorWithoutItsZeroEdgeKeepsItsPlace) {
    const auto word = word_on(1, fx::kCentredWord);
    ASSERT_TRUE(word);
    EXPECT_NEAR(word->x_min, 595.28 / 2 + 2, 1.0);
    EXPECT_NEAR(word->y_min, fx::kCentredTop + 4, 4.0);
}

}  // namespace
}  // namespace tw
