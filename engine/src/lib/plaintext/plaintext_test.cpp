/*
 * Checks extract_text_flow by building ParsedPublication and LayoutDocument values directly and
 * comparing the whole output string. The helpers set up the census: masters, shape-carrying and
 * empty structures, with a chunk total given separately so the groups can be made to disagree with
 * it. The cases cover the full document, the parts that are left out, the balance notes,
 * structures kept beside the pages, millimetre formatting and hex story ids.
 */
#include "lib/plaintext/plaintext.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {
namespace {

// UTF-8 bytes of the em and en dash as macros, so they join adjacent string literals at compile
// time.
#define EM "\xE2\x80\x94"
#define EN "\xE2\x80\x93"

// Positional aggregate initialisation: the shape ids, an empty optional and the master flag. Any
// later members, such as beside_pages, keep their defaults.
PageStructure page(std::vector<std::uint32_t> shapes, bool master = false) {
    return PageStructure{std::move(shapes), std::nullopt, master};
}

// Masters get a shape, so a master with shapes is still counted only as a master. Empty structures
// have no shapes and count toward u only through subtraction. chunks is independent of the
// structure counts.
ParsedPublication census(std::uint64_t chunks, int masters, int carrying, int empty) {
    ParsedPublication p;
    p.is_2002_or_later = true;
    p.page_chunk_count = chunks;
    for (int i = 0; i < masters; ++i) p.page_structures.push_back(page({7}, true));
    for (int i = 0; i < carrying; ++i) p.page_structures.push_back(page({1, 2}));
    for (int i = 0; i < empty; ++i) p.page_structures.push_back(page({}));
    return p;
}

// Only the number of pages matters to the census, so the pages stay default-constructed.
std::optional<LayoutDocument> layout_of(std::uint64_t pages, std::uint64_t undrawable) {
    LayoutDocument layout;
    layout.pages.resize(pages);
    layout.undrawable_page_structures = undrawable;
    return layout;
}

const std::string kTitle2002 = "Tarnwick text extraction " EM " Microsoft Publisher 2002" EN "2019\n";
const std::string kNoStories = "(no recoverable text stories in this document)\n";

// u = 5 − 1 − 2 = 2, since the one empty structure is not what sets it. One page plus one
// undrawable structure balances the two shape-carrying structures, so no note is written. 7560000
// and 10692000 EMU give 210 × 297 mm. Story 2 counts 16 code points: the \x0B becomes a line
// break, the \x01 is dropped, and the tab is kept. Ids 255 and 26 print as FF and 1A.
TEST(TextFlow, WholeDocumentLineByLine) {
    ParsedPublication p = census(5, 1, 2, 1);
    p.page_width_emu = 7560000;
    p.page_height_emu = 10692000;
    p.fonts = {"Arial", "Times New Roman"};
    p.stories = {
        Story{"First line\r\nSecond\r\rFourth\r", {}, 255},
        Story{"\xF0\x9F\x98\x80 caf\xC3\xA9\x0B" "tab\there\x01", {}, std::nullopt},
        Story{"", {}, 26},
    };
    const std::string expected =
        kTitle2002 +
        "page chunks in layout directory: 5 (internal structures, not a page count) " EM " 1 master/background, 2 "
        "carrying shapes, 2 unused/empty template page structure(s)\n"
        "pages reconstructed: 1 (the same number of layout pages is in the PDF)\n"
        "page size: 210 x 297 mm\n"
        "fonts referenced: Arial, Times New Roman\n"
        "--- story 1 of 3, id 0xFF (27 characters) ---\n"
        "First line\nSecond\n\nFourth\n"
        "--- story 2 of 3 (16 characters) ---\n"
        "\xF0\x9F\x98\x80 caf\xC3\xA9\ntab\there\n"
        "--- story 3 of 3, id 0x1A (0 characters) ---\n";
    EXPECT_EQ(extract_text_flow(p, layout_of(1, 1)), expected);
}

TEST(TextFlow, WithoutChunkCountOrPageSizeOrFontsOrStories) {
    ParsedPublication p;  // Publisher 2000, nothing located
    p.page_width_emu = 7560000;  // a width alone gives no page size line
    const std::string expected = "Tarnwick text extraction " EM " Microsoft Publisher 2000\n" + kNoStories;
    EXPECT_EQ(extract_text_flow(p, std::nullopt), expected);
    EXPECT_EQ(extract_text_flow(p, layout_of(3, 1)), expected) << "a layout alone brings no census lines";
}

// First case: 1 + 4 + 0 ≠ 3, so the group note appears, and with no layout all 4 shape-carrying
// structures are unaccounted. Fourth case: 2 pages plus 1 undrawable exceed the single
// shape-carrying structure by 2. All zeros balance and leave only the "none" line.
TEST(TextFlow, CensusAndBalanceNotes) {
    struct Case {
        const char* name;
        std::uint64_t d;
        int f, s, u;
        std::optional<LayoutDocument> layout;
        std::string lines;  // everything between the title line and the story part
    };
    const std::string groups =
        "note: the groups above do not sum to the chunk total " EM " this file's layout directory is structured "
        "unusually; the per-group figures are each measured, the set may be incomplete\n";
    const std::string none = "pages reconstructed: none; page count not determined\n";
    auto census_line = [](int d, int f, int s, int u) {
        return "page chunks in layout directory: " + std::to_string(d) + " (internal structures, not a page count) " EM
               " " + std::to_string(f) + " master/background, " + std::to_string(s) + " carrying shapes, " +
               std::to_string(u) + " unused/empty template page structure(s)\n";
    };
    const Case cases[] = {
        {"groups that overrun the total", 3, 1, 4, 0, std::nullopt,
         census_line(3, 1, 4, 0) + groups + none +
             "note: 4 shape-carrying structure(s) produced no page and were not reported as having nothing drawable\n"},
        {"no page: every carrying structure is unaccounted", 6, 1, 3, 2, std::nullopt,
         census_line(6, 1, 3, 2) + none +
             "note: 3 shape-carrying structure(s) produced no page and were not reported as having nothing drawable\n"},
        {"pages and undrawable structures balance", 4, 1, 3, 0, layout_of(2, 1),
         census_line(4, 1, 3, 0) + "pages reconstructed: 2 (the same number of layout pages is in the PDF)\n"},
        {"more pages than carrying structures", 4, 1, 1, 2, layout_of(2, 1),
         census_line(4, 1, 1, 2) + "pages reconstructed: 2 (the same number of layout pages is in the PDF)\n" +
             "note: 2 more page(s) were reconstructed than there are shape-carrying structures\n"},
        {"nothing at all balances", 0, 0, 0, 0, std::nullopt, census_line(0, 0, 0, 0) + none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ParsedPublication p = census(c.d, c.f, c.s, c.u);
        EXPECT_EQ(extract_text_flow(p, c.layout), kTitle2002 + c.lines + kNoStories);
    }
}

// The scratch area and the holders carry shapes but are no pages: they are counted among the structures that carry
// shapes, and are not taken for pages that went missing.
TEST(TextFlow, StructuresBesideThePagesAreNotMissingPages) {
    // With the scratch structure, s becomes 3, but only 2 are pages, which the 2 rebuilt pages
    // balance. u = 4 − 1 − 3 = 0.
    ParsedPublication p = census(4, 1, 2, 0);
    PageStructure scratch = page({9});
    scratch.beside_pages = true;
    p.page_structures.push_back(scratch);
    const std::string expected =
        kTitle2002 +
        "page chunks in layout directory: 4 (internal structures, not a page count) " EM " 1 master/background, 3 "
        "carrying shapes, 0 unused/empty template page structure(s)\n"
        "pages reconstructed: 2 (the same number of layout pages is in the PDF)\n" +
        kNoStories;
    EXPECT_EQ(extract_text_flow(p, layout_of(2, 0)), expected);
}

// 7562000 / 36000 = 210.0555…, which shows as 210.056. The largest 32-bit value gives 119304.647.
// Whole numbers show no decimals, and a zero width still prints.
TEST(TextFlow, PageSizeInMillimetres) {
    struct Case {
        std::uint32_t width;
        std::uint32_t height;
        const char* line;
    };
    const Case cases[] = {
        {7560000, 10692000, "page size: 210 x 297 mm\n"},
        {7562000, 36000, "page size: 210.056 x 1 mm\n"},
        {0, 4294967295u, "page size: 0 x 119304.647 mm\n"},
    };
    for (const Case& c : cases) {
        ParsedPublication p;
        p.is_2002_or_later = true;
        p.page_width_emu = c.width;
        p.page_height_emu = c.height;
        EXPECT_EQ(extract_text_flow(p, std::nullopt), kTitle2002 + c.line + kNoStories);
    }
}

// Zero prints as "0x0", and the largest 32-bit id prints in full, with no padding to a fixed width
// in either case.
TEST(TextFlow, StoryIdsInUpperCaseHexWithoutPadding) {
    ParsedPublication p;
    p.is_2002_or_later = true;
    p.stories = {Story{"a", {}, 0}, Story{"b", {}, 4294967295u}, Story{"c", {}, 0xABC}};
    EXPECT_EQ(extract_text_flow(p, std::nullopt),
              kTitle2002 + "--- story 1 of 3, id 0x0 (1 characters) ---\na\n"
                           "--- story 2 of 3, id 0xFFFFFFFF (1 characters) ---\nb\n"
                           "--- story 3 of 3, id 0xABC (1 characters) ---\nc\n");
}

}  // namespace
}  // namespace tw
