// The layout assembly on publications built field by field, so each case shows the one thing it is about.
#include "lib/layout/layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mspub/publication/publication.h"
#include "testsupport/pub_writer/pub_writer.h"

namespace tw {
namespace {

// Tests for assemble_layout, which turns a ParsedPublication into a LayoutDocument or into no
// document at all. A LayoutDocument holds sized pages, positioned items, prepared images,
// explanatory notes and counters. Small builders set only the fields a case needs: geometry is
// written in points and turned into whole EMU by pt and box, frames come from frame and its
// picture, text and linked variants, and letter supplies a 612 by 792 point page with ordinary
// page structures. Each test builds its own publication, so no state is shared between cases.
// kVersion is passed in as the version text and comes back as the document title, and assemble
// records a test failure when no document is returned.
constexpr std::string_view kVersion = "Microsoft Publisher 2002\xE2\x80\x93" "2019";
// Multiplying by this turns points into EMU, so pt(72) is 914400.
constexpr double kEmuPerPoint = 12700.0;  // 914400 / 72
// The fallback page size in points, which the page-size test expects whenever the stored size is
// missing, zero or negative.
constexpr double kA4Width = 595.28;
constexpr double kA4Height = 841.89;

// The foot note expected on every page; the page-size test compares it exactly in each case.
const std::string kFootNote =
    "This page is a layout map, not a picture of your document. Each rectangle is where a\n"
    "frame sat on the page. Recovered photographs are drawn in their own frames and are\n"
    "also saved as separate image files. Fonts, sizes, bold/italic and colours are\n"
    "not reproduced. Anything we could not rebuild is listed on the notes page at the end.";
// Reason text for a picture whose kind the PDF cannot hold; the expected notes append it after the
// picture number and kind label.
const std::string kNotPdfFormat =
    "this picture is stored in a format the PDF cannot show directly; it is exported beside the PDF as its own file";

// Points as whole EMU (12,700 to the point), so the expected positions below are exact.
std::int32_t pt(double points) { return static_cast<std::int32_t>(points * kEmuPerPoint); }

// Builds a frame of the given kind, page slot and rectangle, with every other field left at its
// default; an empty page or rectangle is how these tests model a frame with no slot or no
// decodable position.
PlacedFrame frame(FrameKind kind, std::optional<std::uint64_t> page, std::optional<EmuRect> rect) {
    PlacedFrame f;
    f.kind = kind;
    f.page = page;
    f.rect = rect;
    return f;
}

// Turns a top-left corner and a size into corner coordinates (left, top, right, bottom) in EMU.
// Right and bottom are summed in points before conversion, so box(72, 36, 144, 18) gives {914400,
// 457200, 2743200, 685800}.
EmuRect box(double x, double y, double width, double height) {
    return EmuRect{pt(x), pt(y), pt(x + width), pt(y + height)};
}

// A picture frame naming a stored picture by its record number, which the expectations match
// against each EmbeddedPicture's record, not its list position.
PlacedFrame picture_frame(std::uint64_t picture, std::optional<std::uint64_t> page, std::optional<EmuRect> rect) {
    PlacedFrame f = frame(FrameKind::Picture, page, rect);
    f.picture = picture;
    return f;
}

// A text frame always on slot 0, linked to a story by id; an empty id models a frame with no story
// link.
PlacedFrame text_frame(std::optional<std::uint32_t> story, std::optional<EmuRect> rect) {
    PlacedFrame f = frame(FrameKind::TextFrame, 0, rect);
    f.textbox = story;
    return f;
}

// PNG and JPEG pictures use the test writer's sample bytes, and the tests expect them to become
// FlatePng and Dct images.
EmbeddedPicture png(std::uint64_t record) { return EmbeddedPicture{testsupport::sample_png(), record, PictureKind::Png}; }
EmbeddedPicture jpeg(std::uint64_t record) {
    return EmbeddedPicture{testsupport::sample_jpeg(), record, PictureKind::Jpeg};
}
// The WMF bytes are a 64-byte fill; the tests expect such pictures to be refused for the PDF and
// noted with kNotPdfFormat.
EmbeddedPicture wmf(std::uint64_t record) {
    return EmbeddedPicture{std::vector<std::uint8_t>(64, 0x11), record, PictureKind::Wmf};
}

// A US Letter page (612 x 792 points) and the given number of ordinary page structures.
ParsedPublication letter(std::size_t pages = 1) {
    ParsedPublication p;
    p.is_2002_or_later = true;
    // The size is stored in EMU: 612 * 12700 is 7772400 and 792 * 12700 is 10058400.
    p.page_width_emu = 612 * 12700;
    p.page_height_emu = 792 * 12700;
    // The third field is false for an ordinary page and true for the master pages the slot test
    // excludes; letter(0) leaves the list empty for tests that set their own structures.
    for (std::size_t i = 0; i < pages; ++i) p.page_structures.push_back(PageStructure{{1}, std::nullopt, false});
    return p;
}

// Unwraps assemble_layout for tests that expect a document. ADD_FAILURE lets the test carry on,
// and the empty LayoutDocument returned has no pages, so a following ASSERT on pages.size() stops
// the test before anything is indexed.
LayoutDocument assemble(const ParsedPublication& p) {
    std::optional<LayoutDocument> doc = assemble_layout(p, kVersion);
    if (!doc) {
        ADD_FAILURE() << "no layout document";
        return {};
    }
    return std::move(*doc);
}

// The picture-number notes and every counter, on one publication that reaches each reason. The picture list is
// not in record order, so the export-name insert must use the list position, not the record.
TEST(AssembleLayout, PictureNotesAndCountersFollowEachReasonInOrder) {
    // Two pages, so frames on slots 0 and 1 are drawn and slot 7 lies beyond them.
    ParsedPublication p = letter(2);
    // List positions 0 to 8 hold records 8, 1, 2, 3, 4, 5, 6, 7, 1. Export names take the list
    // position plus one, so picture 8 becomes -img01 and picture 4 becomes -img05.
    p.pictures = {png(8), png(1), jpeg(2), wmf(3), png(4), png(5), jpeg(6), png(7), png(1)};
    // Failures for pictures 9 and 10 are noted with their reasons; the failure for picture 1 is
    // not, because a picture 1 was read.
    p.picture_failures = {PictureFailure{"Picture 9 (EMF)", "its compressed data ends early", 9},
                          PictureFailure{"Picture 10 (PICT)", "its header is damaged", 10},
                          PictureFailure{"Picture 1 (PNG)", "never read: picture 1 exists", 1}};
    // Picture 4 gets the fill note, which outranks its frame having no page and no rectangle. 12
    // names no picture and adds nothing, so pattern_fill_pictures is 1.
    p.fill_picture_ids = {4, 12};
    p.frames = {
        picture_frame(1, 0, box(10, 10, 100, 50)),
        picture_frame(2, 0, box(10, 100, 100, 50)),
        picture_frame(2, 1, box(10, 100, 100, 50)),  // the same picture twice: one image, one tally count
        picture_frame(3, 0, box(200, 10, 50, 50)),   // refused by the PDF preparation
        picture_frame(4, std::nullopt, std::nullopt),
        picture_frame(5, 0, box(-300, 10, 100, 100)),  // off the page to the left
        picture_frame(6, 7, box(10, 10, 10, 10)),      // registered beyond the two pages
        picture_frame(7, 0, std::nullopt),
        picture_frame(9, 1, box(300, 300, 20, 20)),  // a failed picture
        picture_frame(11, 1, box(300, 400, 20, 20)),  // a number that leads nowhere
        frame(FrameKind::Shape, 1, box(0, 0, 5, 5)),
        frame(FrameKind::Shape, 0, box(5, 5, 5, 5)),
    };
    const LayoutDocument doc = assemble(p);

    // Two groups: first the picture frames drawn as empty outlines (3 refused, 9 failed, 11
    // missing), then the pictures shown nowhere, in ascending number. Pictures that were read
    // carry their export name; 10 failed and so has none.
    const std::vector<std::string> expected_notes = {
        "picture 3 (WMF (decompressed metafile)): " + kNotPdfFormat,
        "picture 9: its compressed data ends early",
        "picture 11: the stored picture this frame points to could not be read out of the file",
        "picture 4 (exported beside this PDF as -img05.png): it is used as a shape's pattern/texture fill, not as a "
        "picture in a frame of its own; shape fills and patterns are not reconstructed",
        "picture 5 (exported beside this PDF as -img06.png): the only frame displaying it sat outside the page area "
        "(Publisher's off-page workspace), so drawing it would have put it past the page edge where you could never "
        "see it",
        "picture 6 (exported beside this PDF as -img07.jpg): the only frame displaying it was registered to a page "
        "structure beyond the pages this document has",
        "picture 7 (exported beside this PDF as -img08.png): the only frame displaying it had no decodable position, "
        "so there is nowhere on the page it could honestly be drawn",
        "picture 8 (exported beside this PDF as -img01.png): no frame in this document displays it: it is stored "
        "inside the file but unused by the layout",
        "picture 10: no frame in this document displays it: it is stored inside the file but unused by the layout",
    };
    EXPECT_EQ(doc.undrawn_picture_notes, expected_notes);
    // Three outlined frames from the first group, six pictures in the second, one fill, one
    // off-page frame (picture 5), and the two shapes counted as undecoded.
    EXPECT_EQ(doc.undrawn_picture_frames, 3u);
    EXPECT_EQ(doc.unshown_pictures, 6u);
    EXPECT_EQ(doc.pattern_fill_pictures, 1u);
    EXPECT_EQ(doc.off_page_frames, 1u);
    EXPECT_EQ(doc.undrawable_page_structures, 0u);
    EXPECT_EQ(doc.undecoded_frames, 2u);
    // Picture 2 is tallied once for its two frames; picture 3 is refused and so not tallied.
    EXPECT_EQ(doc.drawn_picture_tally, (std::vector<PictureTally>{{"PNG", 1}, {"JPEG", 1}}));
    EXPECT_EQ(doc.title, kVersion);

    // Pictures 1 and 2, prepared once each in ascending number; both frames of picture 2 draw image 1.
    ASSERT_EQ(doc.images.size(), 2u);
    EXPECT_EQ(doc.images[0].filter, PdfImageFilter::FlatePng);
    EXPECT_EQ(doc.images[1].filter, PdfImageFilter::Dct);
    ASSERT_EQ(doc.pages.size(), 2u);
    // Reads a picture item's image index; std::get throws on any other content, which fails the
    // test.
    const auto image_of = [](const LayoutItem& item) { return std::get<layout::Picture>(item.content).image; };
    // Page 0 holds pictures 1, 2 and 3, then the shape; page 1 holds pictures 2, 9 and 11, then
    // the shape. Pictures 4 and 7 have no rectangle, 5 is off the page and 6 is beyond the pages,
    // so none of these becomes an item.
    EXPECT_EQ(image_of(doc.pages[0].items[0]), 0u);
    EXPECT_EQ(image_of(doc.pages[0].items[1]), 1u);
    EXPECT_EQ(image_of(doc.pages[1].items[0]), 1u);
    EXPECT_EQ(image_of(doc.pages[0].items[2]), std::nullopt);  // refused: outline only
    EXPECT_EQ(image_of(doc.pages[1].items[1]), std::nullopt);  // failed
    EXPECT_EQ(image_of(doc.pages[1].items[2]), std::nullopt);  // missing

    // These notes are not in frame order: off-page picture 5 comes ahead of pictures 4 and 7,
    // which lack positions. Picture 6, beyond the pages, gets no entry.
    EXPECT_EQ(doc.unplaced_notes,
              (std::vector<std::string>{"picture that sat outside the page area (Publisher's off-page workspace)",
                                        "picture whose position could not be decoded on this file",
                                        "picture whose position could not be decoded on this file"}));
}

// The tally lists each kind in the order it is first drawn, not by count or name.
TEST(AssembleLayout, TallyCountsKindsInOrderOfFirstAppearance) {
    ParsedPublication p = letter();
    p.pictures = {jpeg(1), png(2), jpeg(3), png(4), jpeg(5)};
    // Frames run from picture 5 down to 1, so JPEG picture 5 is drawn first and the tally reads
    // JPEG 3, PNG 2. n is unsigned, and the loop ends once --n takes 1 to 0.
    for (std::uint64_t n = 5; n >= 1; --n) p.frames.push_back(picture_frame(n, 0, box(10, 10.0 * n, 10, 5)));
    const LayoutDocument doc = assemble(p);
    EXPECT_EQ(doc.drawn_picture_tally, (std::vector<PictureTally>{{"JPEG", 3}, {"PNG", 2}}));
    EXPECT_EQ(doc.images.size(), 5u);
    EXPECT_TRUE(doc.undrawn_picture_notes.empty());
    EXPECT_EQ(doc.unshown_pictures, 0u);
}

// Where one frame of a given rectangle lands on a 612 x 792 page.
struct GeometryCase {
    const char* name;
    EmuRect rect;
    // Whether the frame should become an item; the position fields are checked only when it does.
    bool placed = false;
    double x = 0, y = 0, width = 0, height = 0;  // the item, when placed
};

TEST(AssembleLayout, FramesAtThePageEdgesAndDegenerateSizes) {
    // An edge lying exactly on the page border counts as off the page, while a frame overlapping
    // the border keeps its own coordinates. A zero or negative size is widened to one point from
    // the left or top edge. The zero-width frame at -1, widened, spans -1 to 0 and only touches
    // the page. In the last case right minus left wraps, and the frame is dropped as off the page.
    const GeometryCase cases[] = {
        {"inside", box(72, 36, 144, 18), true, 72, 36, 144, 18},
        {"left edge exactly at the page width", box(612, 10, 50, 50), false},
        {"top edge exactly at the page height", box(10, 792, 50, 50), false},
        {"right edge exactly at 0", box(-50, 10, 50, 50), false},
        {"bottom edge exactly at 0", box(10, -50, 50, 50), false},
        {"overlapping the left edge by one point", box(-99, 10, 100, 50), true, -99, 10, 100, 50},
        {"overlapping the bottom edge", box(10, 791, 100, 50), true, 10, 791, 100, 50},
        {"zero width becomes one point at its left edge", EmuRect{pt(20), pt(30), pt(20), pt(60)}, true, 20, 30, 1, 30},
        {"negative size becomes one point each way", EmuRect{pt(20), pt(30), pt(10), pt(0)}, true, 20, 30, 1, 1},
        {"a zero-width frame one point left of the page only touches its edge", EmuRect{pt(-1), pt(30), pt(-1), pt(60)}, false},
        {"a damaged rectangle whose width wraps", EmuRect{INT32_MAX, 0, INT32_MIN, 100}, false},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedPublication p = letter();
        // The second small frame keeps the slot non-empty, so a document exists even when the
        // tested frame is dropped; it is always the last item.
        p.frames = {frame(FrameKind::Table, 0, c.rect), frame(FrameKind::Table, 0, box(1, 1, 1, 1))};
        const LayoutDocument doc = assemble(p);
        ASSERT_EQ(doc.pages.size(), 1u);
        const auto& items = doc.pages[0].items;
        EXPECT_EQ(doc.off_page_frames, c.placed ? 0u : 1u);
        ASSERT_EQ(items.size(), c.placed ? 2u : 1u);
        if (!c.placed) {
            EXPECT_EQ(doc.unplaced_notes,
                      std::vector<std::string>{"table that sat outside the page area (Publisher's off-page workspace)"});
            continue;
        }
        EXPECT_DOUBLE_EQ(items[0].x, c.x);
        EXPECT_DOUBLE_EQ(items[0].y, c.y);
        EXPECT_DOUBLE_EQ(items[0].width, c.width);
        EXPECT_DOUBLE_EQ(items[0].height, c.height);
        // A Table frame becomes an empty TableRegion at the frame's rectangle.
        EXPECT_EQ(items[0].content, LayoutContent(layout::TableRegion{}));
    }
}

// The page size, including the damaged sizes that a page cannot have.
TEST(AssembleLayout, PageSizeFromTheDocumentOrA4) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> width, height;
        // Stored sizes are raw unsigned EMU; the cases with the top bit set are the negative ones.
        // 7560000 EMU is about 595.2756 points. A missing or non-positive side sends both sides to
        // A4, as the width-only case shows, while 0x7FFFFFFF is still accepted.
        double expected_width, expected_height;
    } cases[] = {
        {"stored size", 7560000, 10692000, 7560000 / 914400.0 * 72.0, 10692000 / 914400.0 * 72.0},
        {"no size", std::nullopt, std::nullopt, kA4Width, kA4Height},
        {"width only", 7560000, std::nullopt, kA4Width, kA4Height},
        {"zero width", 0, 10692000, kA4Width, kA4Height},
        {"zero height", 7560000, 0, kA4Width, kA4Height},
        {"negative width", 0xFFFFFF00u, 10692000, kA4Width, kA4Height},
        {"negative height", 7560000, 0x80000000u, kA4Width, kA4Height},
        {"largest positive size", 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFF / 914400.0 * 72.0, 0x7FFFFFFF / 914400.0 * 72.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedPublication p = letter();
        p.page_width_emu = c.width;
        p.page_height_emu = c.height;
        p.frames = {frame(FrameKind::Table, 0, box(10, 10, 10, 10))};
        const LayoutDocument doc = assemble(p);
        ASSERT_EQ(doc.pages.size(), 1u);
        // EXPECT_EQ compares the doubles exactly, with no tolerance, so the expectations use the
        // same division by 914400 and multiplication by 72.
        EXPECT_EQ(doc.pages[0].width, c.expected_width);
        EXPECT_EQ(doc.pages[0].height, c.expected_height);
        // In every case, including the damaged ones, the page ends up with a positive size.
        EXPECT_GT(doc.pages[0].width, 0.0);
        EXPECT_GT(doc.pages[0].height, 0.0);
        EXPECT_EQ(doc.pages[0].foot_note, kFootNote);
    }
}

// Which slot each frame goes to, and which slots become pages.
TEST(AssembleLayout, PageSlotsAndUndrawableStructures) {
    const struct {
        const char* name;
        std::vector<PageStructure> structures;
        std::vector<PlacedFrame> frames;
        std::vector<std::size_t> items_per_page;
        // Slots whose frames were all off the page. In the third case slot 0 has two off-page
        // frames and counts once, slot 1 is empty and counts nothing, and slot 2 becomes the only
        // page, with two items.
        std::uint64_t undrawable;
    } cases[] = {
        {"no page structures give one slot; an absent page is slot 0", {},
         {frame(FrameKind::Table, std::nullopt, box(1, 1, 5, 5)), frame(FrameKind::Table, 1, box(1, 1, 5, 5))},
         {1}, 0},
        {"master pages are not slots",
         {PageStructure{{}, std::nullopt, true}, PageStructure{{1}, std::nullopt, false}},
         {frame(FrameKind::Table, 0, box(1, 1, 5, 5)), frame(FrameKind::Table, 1, box(1, 1, 5, 5))}, {1}, 0},
        {"a slot of only off-page frames counts once; an empty slot counts nothing",
         {PageStructure{}, PageStructure{}, PageStructure{}},
         {frame(FrameKind::Table, 0, box(-90, 1, 5, 5)), frame(FrameKind::Table, 0, box(1, -90, 5, 5)),
          frame(FrameKind::Table, 2, box(1, 1, 5, 5)), frame(FrameKind::Table, 2, box(9, 9, 5, 5))},
         {2}, 1},
        {"items keep frame order within a page",
         {PageStructure{}, PageStructure{}},
         {frame(FrameKind::Table, 1, box(1, 1, 5, 5)), frame(FrameKind::Table, 0, box(1, 1, 5, 5)),
          frame(FrameKind::Table, 1, box(2, 2, 5, 5))},
         {1, 2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // letter(0) keeps the page size but adds no structures, and each case then sets its own.
        ParsedPublication p = letter(0);
        p.page_structures = c.structures;
        p.frames = c.frames;
        const LayoutDocument doc = assemble(p);
        std::vector<std::size_t> items;
        for (const LayoutPage& page : doc.pages) items.push_back(page.items.size());
        EXPECT_EQ(items, c.items_per_page);
        EXPECT_EQ(doc.undrawable_page_structures, c.undrawable);
    }
}

// Slots stop at 4096: a frame on slot 4095 is drawn, while one on 4096 is treated like a frame
// beyond the pages.
TEST(AssembleLayout, SlotsAreCappedAndFramesBeyondThemAreOnlyCounted) {
    // Of 5000 structures only the one holding a frame becomes a page, because empty slots make no
    // page.
    ParsedPublication p = letter(5000);
    p.pictures = {png(1), png(2)};
    p.frames = {picture_frame(1, 4095, box(1, 1, 5, 5)), picture_frame(2, 4096, box(1, 1, 5, 5))};
    const LayoutDocument doc = assemble(p);
    ASSERT_EQ(doc.pages.size(), 1u);
    // Only picture 1 is prepared; picture 2, at list position 1, is noted with the export name
    // -img02.
    EXPECT_EQ(doc.images.size(), 1u);
    EXPECT_TRUE(doc.unplaced_notes.empty());  // a frame beyond the pages gets no note of its own
    ASSERT_EQ(doc.undrawn_picture_notes.size(), 1u);
    EXPECT_EQ(doc.undrawn_picture_notes[0],
              "picture 2 (exported beside this PDF as -img02.png): the only frame displaying it was registered to a "
              "page structure beyond the pages this document has");
}

// Without a drawable frame there is no document at all, rather than a document of empty pages.
TEST(AssembleLayout, NoPlacedFrameGivesNoDocument) {
    const struct {
        const char* name;
        std::vector<PlacedFrame> frames;
    } cases[] = {
        {"no frame", {}},
        {"frames without rectangles", {frame(FrameKind::Table, 0, std::nullopt)}},
        {"only off-page frames", {frame(FrameKind::Table, 0, box(700, 10, 10, 10))}},
        {"only frames beyond the pages", {picture_frame(1, 3, box(10, 10, 10, 10))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedPublication p = letter();
        p.pictures = {png(1)};
        p.frames = c.frames;
        EXPECT_EQ(assemble_layout(p, kVersion), std::nullopt);
    }
    // A default publication has no frames and no page size, and it also yields no document.
    ParsedPublication no_size;
    no_size.pictures = {png(1)};
    EXPECT_EQ(assemble_layout(no_size, kVersion), std::nullopt);
}

TEST(AssembleLayout, FrameKindsBecomeTheirContent) {
    ParsedPublication p = letter();
    // Stories split into lines at carriage returns. A trailing one adds no empty line, and two in
    // a row give an empty line. Two stories share id 5, and the first one is used.
    p.stories = {Story{"one\rtwo\r\rfour\r", {}, 5}, Story{"", {}, 6}, Story{"shadowed", {}, 5}};
    p.frames = {text_frame(5, box(1, 1, 50, 50)),       text_frame(6, box(1, 60, 50, 50)),
                text_frame(99, box(1, 120, 50, 50)),    text_frame(std::nullopt, box(1, 180, 50, 50)),
                frame(FrameKind::Table, 0, box(60, 1, 50, 50)), frame(FrameKind::Shape, 0, box(60, 60, 50, 50)),
                frame(FrameKind::Picture, 0, box(60, 120, 50, 50))};
    const LayoutDocument doc = assemble(p);
    ASSERT_EQ(doc.pages.size(), 1u);
    const auto& items = doc.pages[0].items;
    ASSERT_EQ(items.size(), 7u);
    // lines may be null; the helper treats null as no lines, so the three empty cases pass whether
    // they hold null or an empty list.
    const auto lines_of = [](const LayoutItem& item) {
        const auto& lines = std::get<layout::TextFrame>(item.content).lines;
        return lines ? *lines : std::vector<std::string>{};
    };
    EXPECT_EQ(lines_of(items[0]), (std::vector<std::string>{"one", "two", "", "four"}));  // the first story with id 5
    EXPECT_TRUE(lines_of(items[1]).empty());  // an empty story: an outlined frame with no lines
    EXPECT_TRUE(lines_of(items[2]).empty());  // no story with that id
    EXPECT_TRUE(lines_of(items[3]).empty());  // no story link
    EXPECT_EQ(items[4].content, LayoutContent(layout::TableRegion{}));
    // A shape becomes an Undecoded item with this label and counts toward undecoded_frames.
    EXPECT_EQ(items[5].content, LayoutContent(layout::Undecoded{"frame - contents not decoded"}));
    EXPECT_EQ(items[6].content, LayoutContent(layout::Picture{}));
    EXPECT_EQ(doc.undecoded_frames, 1u);
    EXPECT_TRUE(doc.undrawn_picture_notes.empty());  // a picture frame without a picture number has no note
}

// A story shown by many frames is split once: every frame holds the same list.
TEST(AssembleLayout, FramesOfOneStoryShareItsLines) {
    ParsedPublication p = letter();
    p.stories = {Story{"a\rb", {}, 1}};
    // Three frames of story 1, set 20 points apart.
    for (int i = 0; i < 3; ++i) p.frames.push_back(text_frame(1, box(1, 20.0 * i, 10, 10)));
    const LayoutDocument doc = assemble(p);
    const auto& items = doc.pages.at(0).items;
    ASSERT_EQ(items.size(), 3u);
    const auto& first = std::get<layout::TextFrame>(items[0].content).lines;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first, (std::vector<std::string>{"a", "b"}));
    // Comparing raw pointers shows the three frames hold one shared list, not equal copies.
    EXPECT_EQ(std::get<layout::TextFrame>(items[1].content).lines.get(), first.get());
    EXPECT_EQ(std::get<layout::TextFrame>(items[2].content).lines.get(), first.get());
}

// A picture the PDF cannot show, on a page, is noted in the first group only, and its frame is outlined empty.
TEST(AssembleLayout, RefusedPictureIsNotedOnceInTheFirstGroup) {
    ParsedPublication p = letter();
    p.pictures = {wmf(1)};
    // Two frames of one refused picture give one note and an undrawn_picture_frames of 1. In these
    // tests that counter matches the number of first-group notes, not the number of frames.
    p.frames = {picture_frame(1, 0, box(1, 1, 50, 50)), picture_frame(1, 0, box(100, 1, 50, 50))};
    const LayoutDocument doc = assemble(p);
    EXPECT_EQ(doc.undrawn_picture_notes,
              std::vector<std::string>{"picture 1 (WMF (decompressed metafile)): " + kNotPdfFormat});
    EXPECT_EQ(doc.undrawn_picture_frames, 1u);
    // The refused picture has frames on the page, so it is not also counted as unshown.
    EXPECT_EQ(doc.unshown_pictures, 0u);
    EXPECT_TRUE(doc.images.empty());
    EXPECT_TRUE(doc.drawn_picture_tally.empty());
}

// The whole sample publication from the test writer, parsed and laid out.
TEST(AssembleLayout, TheWrittenSamplePublication) {
    // Builds a whole file with the test writer and runs it through the parser, so layout is
    // checked on parser output rather than on hand-set fields.
    const std::vector<std::uint8_t> file = testsupport::build_sample_pub();
    auto parsed = parse_publisher_file(Bytes(file));
    ASSERT_TRUE(parsed.has_value());
    const LayoutDocument doc = assemble(*parsed);
    ASSERT_EQ(doc.pages.size(), 1u);
    // The sample stores a page width of 7560000 EMU, about 595.28 points.
    EXPECT_DOUBLE_EQ(doc.pages[0].width, 7560000 / 914400.0 * 72.0);
    // Four items and two prepared images, which the tally shows to be one PNG and one JPEG.
    ASSERT_EQ(doc.pages[0].items.size(), 4u);
    EXPECT_EQ(doc.images.size(), 2u);
    EXPECT_EQ(doc.drawn_picture_tally, (std::vector<PictureTally>{{"PNG", 1}, {"JPEG", 1}}));
    const auto& heading = std::get<layout::TextFrame>(doc.pages[0].items[0].content).lines;
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(*heading, std::vector<std::string>{"Tarnwick sample"});
    EXPECT_TRUE(doc.unplaced_notes.empty());
    EXPECT_TRUE(doc.undrawn_picture_notes.empty());
}

// ---- Real documents: structures beside the pages, pictures through the store, crops, linked frames ---------------

TEST(AssembleLayout, OnlyTheDocumentsPagesAreSlots) {
    ParsedPublication p = letter(2);
    // beside_pages marks a structure outside the document's pages. It and the master page after it
    // are not slots, so slot 2 names no page.
    PageStructure scratch{{1}, std::nullopt, false};
    scratch.beside_pages = true;
    p.page_structures.push_back(scratch);
    p.page_structures.push_back(PageStructure{{1}, std::nullopt, true});
    // The frame on slot 2 is dropped without its structure being counted as undrawable.
    p.frames = {frame(FrameKind::Shape, 1, box(1, 1, 5, 5)), frame(FrameKind::Shape, 2, box(1, 1, 5, 5))};
    const LayoutDocument doc = assemble(p);
    ASSERT_EQ(doc.pages.size(), 1u);  // page 2 only: index 2 names no page of the document
    EXPECT_EQ(doc.undrawable_page_structures, 0u);
}

TEST(AssembleLayout, FramesBesideThePagesAreListedAsOffThePage) {
    ParsedPublication p = letter(1);
    p.pictures = {png(1)};
    PlacedFrame scratch_text = text_frame(3, box(10, 10, 100, 100));  // inside the page area, yet on no page
    // text_frame sets page 0, so the page is cleared to model a frame on no page; beside_pages
    // alone sends it off the page, although its rectangle lies inside.
    scratch_text.page.reset();
    scratch_text.beside_pages = true;
    PlacedFrame scratch_picture = picture_frame(1, std::nullopt, box(10, 10, 100, 100));
    scratch_picture.beside_pages = true;
    // The shape keeps slot 0 non-empty so that a document is produced.
    p.frames = {scratch_text, scratch_picture, frame(FrameKind::Shape, 0, box(1, 1, 5, 5))};
    const LayoutDocument doc = assemble(p);
    ASSERT_EQ(doc.pages.size(), 1u);
    EXPECT_EQ(doc.pages[0].items.size(), 1u);
    EXPECT_EQ(doc.off_page_frames, 2u);
    // Here the notes follow frame order, text frame first.
    EXPECT_EQ(doc.unplaced_notes,
              (std::vector<std::string>{"text frame that sat outside the page area (Publisher's off-page workspace)",
                                        "picture that sat outside the page area (Publisher's off-page workspace)"}));
    // Picture 1's only frame lay beside the pages, so it is listed among the unshown pictures with
    // the off-page reason.
    ASSERT_EQ(doc.undrawn_picture_notes.size(), 1u);
    EXPECT_NE(doc.undrawn_picture_notes[0].find("the only frame displaying it sat outside the page area"),
              std::string::npos);
}

TEST(AssembleLayout, PictureFramesWhoseStoreEntryLeadsNowhereAreNotedOnce) {
    ParsedPublication p = letter(1);
    p.pictures = {png(1)};
    // A 20-point picture frame at x whose picture-store entry could not be resolved to a picture,
    // together with the reason why.
    auto unresolved = [](std::uint64_t entry, PictureGap gap, double x) {
        PlacedFrame f = frame(FrameKind::Picture, 0, box(x, 10, 20, 20));
        f.unresolved_picture = UnresolvedPicture{entry, gap};
        return f;
    };
    // This frame is off the page, and no note for entry 9 is expected.
    PlacedFrame off_page = unresolved(9, PictureGap::DeletedEntry, -500);
    // Notes come in ascending entry number (2, 4, 7) whatever the frame order, and entry 2 is
    // noted once for its two frames, so undrawn_picture_frames is 3 across four on-page frames.
    p.frames = {unresolved(4, PictureGap::NoRecordAtOffset, 10), unresolved(2, PictureGap::DeletedEntry, 40),
                unresolved(2, PictureGap::DeletedEntry, 70),    unresolved(7, PictureGap::NoSuchEntry, 100),
                picture_frame(1, 0, box(130, 10, 20, 20)),       off_page};
    const LayoutDocument doc = assemble(p);
    EXPECT_EQ(doc.undrawn_picture_notes,
              (std::vector<std::string>{
                  "picture frame naming picture-store entry 2: that entry is empty because its picture was deleted "
                  "from the document, so there is no picture to draw",
                  "picture frame naming picture-store entry 4: the entry points to a place in the picture stream "
                  "where no picture starts, so which picture it meant cannot be proven",
                  "picture frame naming picture-store entry 7: the document's picture store has no such entry"}));
    EXPECT_EQ(doc.undrawn_picture_frames, 3u);
    EXPECT_EQ(doc.unshown_pictures, 0u);
    // Each frame is still outlined where it sat, with nothing in it.
    ASSERT_EQ(doc.pages[0].items.size(), 5u);
    EXPECT_EQ(std::get<layout::Picture>(doc.pages[0].items[0].content), layout::Picture{});
    // Only the frame of picture 1 carries an image.
    EXPECT_TRUE(std::get<layout::Picture>(doc.pages[0].items[4].content).image);
}

TEST(AssembleLayout, CropsBecomeFractionsUnlessASidePairLeavesNothing) {
    struct Case {
        const char* name;
        PictureCrop crop;
        std::optional<layout::Crop> expected;
    };
    // Crop values are fractions of 65536: 16384 is 0.25 and 32768 is 0.5.
    constexpr std::int32_t kHalf = 32768;
    constexpr std::int32_t kQuarter = 16384;
    // layout::Crop holds left, top, right and bottom, as the single-side cases show. When opposite
    // sides add up to 1 or more, as top 0.5 plus bottom 0.5 do, the whole crop is dropped, left
    // quarter included; an all-zero crop is also no crop.
    const std::vector<Case> cases = {
        {"top", {.top = kQuarter}, layout::Crop{0, 0.25, 0, 0}},
        {"bottom", {.bottom = kHalf}, layout::Crop{0, 0, 0, 0.5}},
        {"left", {.left = kQuarter}, layout::Crop{0.25, 0, 0, 0}},
        {"right", {.right = kHalf}, layout::Crop{0, 0, 0.5, 0}},
        {"negative adds room", {.left = -kQuarter, .right = kQuarter}, layout::Crop{-0.25, 0, 0.25, 0}},
        {"a side pair of 1 or more", {.top = kHalf, .bottom = kHalf, .left = kQuarter}, std::nullopt},
        {"all zero", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        ParsedPublication p = letter(1);
        p.pictures = {png(1)};
        PlacedFrame f = picture_frame(1, 0, box(10, 10, 50, 50));
        f.crop = c.crop;
        p.frames = {f};
        const LayoutDocument doc = assemble(p);
        ASSERT_EQ(doc.pages.size(), 1u) << c.name;
        const auto& picture = std::get<layout::Picture>(doc.pages[0].items[0].content);
        EXPECT_EQ(picture.crop, c.expected) << c.name;
        // A crop never stops the picture from drawing: image 0 is expected in every case.
        EXPECT_EQ(picture.image, 0u) << c.name;
    }
}

// Helvetica at 10 points: each of these words is 22.24 points wide and a blank 2.78, so a frame 30 points wide
// holds one word a line and one 60 points wide two; 24 points of height hold two lines.
const std::string kChainStory = "aaaa bbbb cccc dddd eeee ffff gggg";

// A frame of story 5 at the given place in the story's chain of linked frames; an empty place
// models a frame with no chain position.
PlacedFrame linked(std::optional<std::uint32_t> position, std::optional<EmuRect> rect) {
    PlacedFrame f = text_frame(5, rect);
    f.chain_position = position;
    return f;
}

// Collects each item's text start in page order, then item order. std::get throws on an item that
// is not a text frame, and no document gives an empty list. The second member of each TextPosition
// is a byte offset into the story, as the chain tests show.
std::vector<TextPosition> starts_of(const ParsedPublication& p) {
    std::optional<LayoutDocument> doc = assemble_layout(p, kVersion);
    std::vector<TextPosition> starts;
    if (!doc) return starts;
    for (const LayoutPage& page : doc->pages) {
        for (const LayoutItem& item : page.items) starts.push_back(std::get<layout::TextFrame>(item.content).start);
    }
    return starts;
}

// One page holding only story 5, the seven-word chain story.
ParsedPublication chain_publication(std::vector<PlacedFrame> frames) {
    ParsedPublication p = letter(1);
    p.stories = {Story{kChainStory, {}, 5}};
    p.frames = std::move(frames);
    return p;
}

TEST(AssembleLayout, StoryFlowsThroughItsLinkedFramesInChainOrder) {
    // Listed out of chain order, and of different widths: the third frame begins at "gggg" (byte 30), the second
    // at "cccc" (byte 10).
    const ParsedPublication p = chain_publication({linked(2, box(10, 300, 30, 36)), linked(0, box(10, 10, 30, 24)),
                                                   linked(1, box(100, 10, 60, 24))});
    // Frame 0 is 30 by 24 and holds aaaa and bbbb, so frame 1 starts at cccc, byte 10. Frame 1 is
    // 60 wide, two words a line over two lines (cccc dddd, then eeee ffff), so frame 2 starts at
    // gggg, byte 30. Starts are read in listed order: 30, 0, 10.
    EXPECT_EQ(starts_of(p), (std::vector<TextPosition>{{0, 30}, {0, 0}, {0, 10}}));
}

TEST(AssembleLayout, LinkedFramesOffThePageOrWithoutAPositionKeepTheirPlace) {
    // The second frame sits off the page: it still takes "cccc" and "dddd". The third has no position: nothing can
    // be measured, so the fourth continues where the second stopped.
    const ParsedPublication p =
        chain_publication({linked(0, box(10, 10, 30, 24)), linked(1, box(-500, 10, 30, 24)),
                           linked(2, std::nullopt), linked(3, box(10, 100, 30, 24))});
    // Only the two on-page frames become items: frame 0 at byte 0, and frame 3 at eeee, byte 20,
    // after the off-page frame took cccc and dddd.
    EXPECT_EQ(starts_of(p), (std::vector<TextPosition>{{0, 0}, {0, 20}}));
}

TEST(AssembleLayout, ChainsThatCannotBeTrustedShowTheStoryFromItsStart) {
    // Each of these chains makes every frame start at the beginning of the story.
    const std::vector<std::pair<const char*, std::vector<std::optional<std::uint32_t>>>> cases = {
        {"a place repeated", {0, 1, 1}},
        {"a place missing", {0, std::nullopt, 1}},
        {"not 0 to n - 1", {0, 1, 3}},
    };
    for (const auto& [name, positions] : cases) {
        std::vector<PlacedFrame> frames;
        for (std::size_t i = 0; i < positions.size(); ++i) {
            // The frames sit 100 points apart, so each one is a separate on-page item.
            frames.push_back(linked(positions[i], box(10 + 100 * static_cast<double>(i), 10, 30, 24)));
        }
        EXPECT_EQ(starts_of(chain_publication(frames)), (std::vector<TextPosition>(3, TextPosition{0, 0}))) << name;
    }
}

}  // namespace
}  // namespace tw
