// The drawing streams of the real Publisher files: drawings and shapes are found, and placement against the
// file's own layout trailer gives frames that lie on or near the page.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "cfb/cfb.h"
#include "mspub/escher/escher.h"
#include "mspub/frames/frames.h"
#include "mspub/layout/layout.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file gives an empty vector, which the test then rejects.
std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct FileCase {
    const char* path;
    // A lower bound on the shape count summed over every drawing the stream scan finds.
    std::uint64_t min_shapes;  // in all drawings together
    // Whether place_drawing_stream is expected to return more than 0.
    bool placed;               // some frame gets a rectangle (the empty documents anchor nothing)
};

// The files of the supported versions that carry a drawing stream (empty in the two written in older formats).
const std::vector<FileCase>& cases() {
    // Built once on first call. Entries with min_shapes 0 and placed false accept a stream with no
    // shapes.
    static const std::vector<FileCase> all{
        {"aspose/christmas.pub", 1, true},
        {"aspose/computer-classes-flyer.pub", 1, true},
        {"aspose/easter-egg-hunt-flyer.pub", 1, true},
        {"aspose/florist-flyer.pub", 1, true},
        {"aspose/halloween-flyer.pub", 1, true},
        {"dlp-testset/10.0_metadata.pub", 1, false},
        {"dlp-testset/10.0_tables.pub", 1, true},
        {"dlp-testset/11.0_metadata.pub", 1, false},
        {"dlp-testset/11.0_table-merged.pub", 1, true},
        {"dlp-testset/11.0_tables.pub", 1, true},
        {"dlp-testset/12.0_REG-TST2-pub97-to-pub2007-with-pub2007.pub", 1, true},
        {"dlp-testset/12.0_REG-TXT1-pub97-to-pub2007-with-pub2007.pub", 1, true},
        {"dlp-testset/12.0_fonts.pub", 1, true},
        {"dlp-testset/14.0_REG-TST2-pub2010.pub", 1, true},
        {"dlp-testset/14.0_REG-TXT1-pub2010.pub", 1, true},
        {"dlp-testset/14.0_metadata.pub", 1, false},
        {"poi/51318.pub", 1, true},
        {"poi/60685.pub", 1, true},
        {"poi/LinkAt0And10.pub", 1, true},
        {"poi/LinkAt10.pub", 1, true},
        {"poi/LinkAt10And20And30.pub", 1, true},
        {"poi/LinkAt10And20And30And40.pub", 1, true},
        {"poi/LinkAt10Longer.pub", 1, true},
        {"poi/LinkAt20.pub", 1, true},
        {"poi/Sample.pub", 1, true},
        {"poi/Sample2.pub", 1, true},
        {"poi/Sample2000.pub", 0, false},
        {"poi/Sample2_2010.pub", 1, true},
        {"poi/Sample3.pub", 1, true},
        {"poi/Sample3_2010.pub", 1, true},
        {"poi/Sample4.pub", 1, true},
        {"poi/Sample4_2010.pub", 1, true},
        {"poi/Sample98.pub", 0, false},
        {"poi/SampleBrochure.pub", 1, true},
        {"poi/SampleNewsletter.pub", 1, true},
        {"poi/Sample_2010.pub", 1, true},
        {"poi/Simple.pub", 1, true},
    };
    return all;
}

// Each file goes through both placement paths. The test checks that they agree and that placed
// frames are well formed and near their page, then prints a row per file.
TEST(FramesCorpus, DrawingsShapesAndFramesArePlausible) {
    const fs::path root(TW_CORPUS_DIR);
    // Without the corpus directory the test is skipped, so the suite still runs where the files
    // are absent.
    if (!fs::is_directory(root)) GTEST_SKIP() << "no corpus at " << root;
    for (const FileCase& c : cases()) {
        SCOPED_TRACE(c.path);
        const std::vector<std::uint8_t> file = read_file(root / c.path);
        ASSERT_FALSE(file.empty());
        const auto container = open_cfb(file);
        ASSERT_TRUE(container.has_value()) << container.error();
        const auto contents = read_cfb_stream(*container, {"Contents"});
        const auto escher = read_cfb_stream(*container, {"Escher", "EscherStm"});
        // Contents must hold at least 4 bytes before byte index 2 is read below.
        ASSERT_TRUE(contents && contents->size() >= 4);
        ASSERT_TRUE(escher.has_value());

        const auto drawings = scan_drawing_stream(*escher);
        std::uint64_t shapes = 0;
        for (const auto& d : drawings) shapes += d.size();
        EXPECT_GE(shapes, c.min_shapes);

        ParsedPublication pub;
        // The flag is set when the third byte of Contents equals 0x2C, then handed to
        // parse_layout_trailer. That call fills the page size, census and page structures that
        // placement reads.
        pub.is_2002_or_later = (*contents)[2] == 0x2C;
        std::vector<std::string> warnings;
        parse_layout_trailer(pub, *contents, pub.is_2002_or_later, warnings);
        // Copies taken before placement let the list path start from exactly the state the stream
        // path saw. layout_warnings marks where placement's own warnings begin.
        ParsedPublication listed = pub;
        std::vector<std::string> listed_warnings = warnings;
        const std::size_t layout_warnings = warnings.size();
        // Passing empty LayoutLinks leaves chain positions out of the comparison.
        const std::uint64_t placed = place_drawing_stream(pub, *escher, {}, warnings);
        // The stream path keeps only its best drawing while reading. It must match placement over
        // the full list in count, frames and warnings.
        EXPECT_EQ(place_frames(listed, drawings, {}, listed_warnings), placed);
        EXPECT_EQ(listed.frames, pub.frames);
        EXPECT_EQ(listed_warnings, warnings);
        EXPECT_EQ(placed > 0, c.placed);

        std::uint64_t with_rect = 0;
        std::uint64_t with_page = 0;
        if (placed > 0) {
            // place_chosen returns 0 without a page size, so a positive count means both are
            // known.
            ASSERT_TRUE(pub.page_width_emu && pub.page_height_emu);
            // Frames may hang over the edge or sit on the work area beside the page, but not miles away.
            const std::int64_t w = *pub.page_width_emu;
            const std::int64_t h = *pub.page_height_emu;
            // Page indices count only non-master pages, as find_home assigns them.
            const std::uint64_t pages = page_shape_lists(pub.page_structures).size();
            for (const PlacedFrame& f : pub.frames) {
                if (f.page) {
                    ++with_page;
                    // With no non-master pages, the one-page fallback can still put frames on page
                    // 0, so the bound is checked only when pages exist.
                    if (pages > 0) {
                        EXPECT_LT(*f.page, pages);
                    }
                }
                if (!f.rect) continue;
                ++with_rect;
                EXPECT_LT(f.rect->left, f.rect->right);
                EXPECT_LT(f.rect->top, f.rect->bottom);
                // Each rectangle must overlap the band from -2 to 3 page sizes. For a page 7560000
                // wide, right must exceed -15120000 and left must be below 22680000.
                EXPECT_GT(f.rect->right, -2 * w);
                EXPECT_LT(f.rect->left, 3 * w);
                EXPECT_GT(f.rect->bottom, -2 * h);
                EXPECT_LT(f.rect->top, 3 * h);
            }
            // Every rectangle counted by the placement must be on a frame it wrote.
            EXPECT_EQ(with_rect, placed);
            EXPECT_GT(with_page, 0u);
            // The count written must equal the frames without a rectangle.
            EXPECT_EQ(pub.unpositioned_shape_count, pub.frames.size() - with_rect);
        }
        // One table row per file: path, drawings, shapes, frames with and without a rectangle (0
        // when nothing was placed), frames with a page, and distinct fill pictures. It is printed
        // for inspection, not checked.
        std::printf("| %s | %zu | %llu | %llu | %llu | %llu | %zu |\n", c.path, drawings.size(),
                    static_cast<unsigned long long>(shapes), static_cast<unsigned long long>(with_rect),
                    static_cast<unsigned long long>(placed > 0 ? pub.frames.size() - with_rect : 0),
                    static_cast<unsigned long long>(with_page),
                    pub.fill_picture_ids.size());
        // Only the warnings added by placement are printed; the layout trailer's come before
        // layout_warnings.
        for (std::size_t i = layout_warnings; i < warnings.size(); ++i) std::printf("|   %s\n", warnings[i].c_str());
    }
}

}  // namespace
}  // namespace tw
