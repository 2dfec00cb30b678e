/*
 * Checks frame placement: the choice among drawings, both from a list and one at a time; the
 * page-list and fill helpers; page-relative rectangles, pages, kinds and warnings; group members'
 * homes; text chains and crops; and resolve_pictures through a picture store. Small builders make
 * shapes, pages and frames. publication() seeds a layout-trailer frame, an unpositioned count of 1
 * and fill 99, so each test can tell whether placement replaced them. The stream tests compare
 * place_drawing_stream with place_frames over scan_drawing_stream's output.
 */
#include "mspub/frames/frames.h"

#include <gtest/gtest.h>

#include <limits>

#include "testsupport/escher_writer/escher_writer.h"

namespace tw {
namespace {

// Copies of the warnings in frames.cpp; the tests compare warnings by their full text.
constexpr std::string_view kPageSize =
    "Shape frame rectangles were decoded, but the document's page size was not, so they could not be converted to "
    "page positions; shapes are listed rather than placed.";
constexpr std::string_view kOnePage =
    "This file's page structures list no shapes we could match, so every recovered frame is shown on one page "
    "rather than split across pages.";
// `n` is the number of drawings besides the chosen one.
std::string further(std::uint64_t n) {
    return std::to_string(n) +
           " further drawing(s) (master pages and the off-page work area) were found and counted; their artwork is "
           "not redrawn in the PDF.";
}

// Shape builders: an anchored shape, an unanchored one, a group shape.
DrawingShape at(EmuRect r, std::optional<std::uint32_t> client = std::nullopt) {
    DrawingShape s;
    s.anchor = r;
    s.client_id = client;
    return s;
}
// Having no anchor, such a shape never counts as anchored, and it becomes a frame without a
// rectangle.
DrawingShape loose(std::optional<std::uint32_t> client = std::nullopt) {
    DrawingShape s;
    s.client_id = client;
    return s;
}
// A group carries an anchor by default, yet score and place_chosen skip it because of is_group.
DrawingShape group(std::optional<EmuRect> r = EmuRect{0, 0, 1, 1}) {
    DrawingShape s;
    s.anchor = r;
    s.is_group = true;
    return s;
}
// On the default page, kR lands at (3780000, 5346000)-(3780010, 5346010), the kP used further
// down.
constexpr EmuRect kR{0, 0, 10, 10};

// A master page is one that page_shape_lists skips.
PageStructure page(std::vector<std::uint32_t> ids, bool master = false) {
    PageStructure p;
    p.shape_ids = std::move(ids);
    p.is_master = master;
    return p;
}

PlacedFrame frame(std::optional<EmuRect> rect, std::optional<std::uint64_t> page_index,
                  FrameKind kind = FrameKind::Shape) {
    PlacedFrame f;
    f.rect = rect;
    f.page = page_index;
    f.kind = kind;
    return f;
}

}  // namespace

// Declared in tw, beside PlacedFrame, so googletest finds it by argument-dependent lookup and
// prints frames readably when a comparison fails.
void PrintTo(const PlacedFrame& f, std::ostream* os) {
    *os << "{page " << (f.page ? std::to_string(*f.page) : "-") << ", picture "
        << (f.picture ? std::to_string(*f.picture) : "-") << ", textbox "
        << (f.textbox ? std::to_string(*f.textbox) : "-") << ", rect ";
    if (f.rect) {
        *os << "(" << f.rect->left << ", " << f.rect->top << ", " << f.rect->right << ", " << f.rect->bottom << ")";
    } else {
        *os << "-";
    }
    *os << ", " << frame_kind_label(f.kind) << "}";
}

namespace {

// ---- Choosing the drawing -----------------------------------------------------------------------------------

TEST(ChooseDrawing, MostAnchoredThenCensusThenLater) {
    // `census` is the shape-item count passed to the chooser. `chosen` is the expected index, or
    // nothing.
    struct Case {
        const char* name;
        std::vector<Drawing> drawings;
        std::uint64_t census;
        std::optional<std::size_t> chosen;
    };
    const Drawing three{at(kR), at(kR), at(kR)};
    const Drawing three_plus_loose{at(kR), at(kR), at(kR), loose()};
    const Drawing four{at(kR), at(kR), at(kR), at(kR)};
    // In "census match beats an earlier equal", both drawings have 3 anchored shapes, but only
    // three_plus_loose has 4 non-group shapes, equal to census 4, so index 1 wins. With census 0
    // no drawing matches, so the tie of 0 anchored goes to the later one.
    const std::vector<Case> cases{
        {"no drawings", {}, 0, std::nullopt},
        {"equal anchored: the later", {three, three}, 0, 1},
        {"more anchored beats a census match", {four, three_plus_loose}, 4, 0},
        {"more anchored beats a census match, later", {three_plus_loose, four}, 4, 1},
        {"census match beats an earlier equal", {three, three_plus_loose}, 4, 1},
        {"census match beats a later equal", {three_plus_loose, three}, 4, 0},
        {"census 0 matches nothing", {Drawing{group()}, Drawing{group(), group()}}, 0, 1},
        {"group shapes are not counted", {Drawing{at(kR)}, Drawing{group(), group(), loose()}}, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(choose_drawing(c.drawings, c.census), c.chosen) << c.name;
        // Offered one at a time, the chooser keeps the same drawing.
        DrawingChooser chooser(c.census);
        // Each drawing is copied, since offer takes an rvalue and the case list is const.
        for (Drawing d : c.drawings) chooser.offer(std::move(d));
        EXPECT_EQ(chooser.offered(), c.drawings.size()) << c.name;
        if (c.chosen) {
            ASSERT_NE(chooser.best(), nullptr) << c.name;
            EXPECT_EQ(*chooser.best(), c.drawings[*c.chosen]) << c.name;
        } else {
            EXPECT_EQ(chooser.best(), nullptr) << c.name;
        }
    }
}

TEST(PageShapeLists, SkipMasterPages) {
    // Master pages sit at positions 0 and 2, so only {2, 3} and {4} remain, as page indices 0 and
    // 1.
    const std::vector<PageStructure> pages{page({1}, true), page({2, 3}), page({}, true), page({4})};
    const auto lists = page_shape_lists(pages);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(std::vector<std::uint32_t>(lists[0].begin(), lists[0].end()), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_EQ(std::vector<std::uint32_t>(lists[1].begin(), lists[1].end()), (std::vector<std::uint32_t>{4}));
}

TEST(CollectFillPictureIds, NonGroupShapesInOrderWithDuplicates) {
    DrawingShape a;
    a.fill_picture_id = 5;
    DrawingShape g = group();
    g.fill_picture_id = 9;
    DrawingShape b;
    b.fill_picture_id = 2;
    // The group's 9 is dropped, the unanchored shape has none, and the repeated 5 is kept twice.
    EXPECT_EQ(collect_fill_picture_ids(Drawing{a, g, loose(), b, a}), (std::vector<std::uint64_t>{5, 2, 5}));
}

// ---- Placing ------------------------------------------------------------------------------------------------------

struct Layout {
    // The default page halves to 3780000 by 5346000, the shift every anchor gets.
    std::optional<std::uint32_t> width = 7560000;
    std::optional<std::uint32_t> height = 10692000;
    std::uint64_t census = 0;
    std::vector<PageStructure> pages;
};

ParsedPublication publication(const Layout& l) {
    ParsedPublication pub;
    pub.page_width_emu = l.width;
    pub.page_height_emu = l.height;
    pub.shape_item_count = l.census;
    pub.page_structures = l.pages;
    // What the layout trailer left: one frame without a rectangle.
    pub.frames = {frame(std::nullopt, 3, FrameKind::Table)};
    pub.unpositioned_shape_count = 1;
    pub.fill_picture_ids = {99};
    return pub;
}

struct Expected {
    std::uint64_t placed;
    std::vector<PlacedFrame> frames;  // empty: the layout's frame stays
    std::vector<std::string> warnings;
};

// Warnings start with "earlier" to show that placement appends instead of replacing. An empty
// e.frames means the seeded frame and count of 1 must still be there.
void expect_placement(const char* name, const Layout& layout, const std::vector<Drawing>& drawings,
                      const Expected& e) {
    ParsedPublication pub = publication(layout);
    std::vector<std::string> warnings{"earlier"};
    EXPECT_EQ(place_frames(pub, drawings, {}, warnings), e.placed) << name;
    std::vector<std::string> all{"earlier"};
    all.insert(all.end(), e.warnings.begin(), e.warnings.end());
    EXPECT_EQ(warnings, all) << name;
    if (e.frames.empty()) {
        EXPECT_EQ(pub.frames, publication(layout).frames) << name;
        EXPECT_EQ(pub.unpositioned_shape_count, 1u) << name;
    } else {
        EXPECT_EQ(pub.frames, e.frames) << name;
        std::uint64_t without = 0;
        for (const auto& f : e.frames) without += f.rect ? 0 : 1;
        EXPECT_EQ(pub.unpositioned_shape_count, without) << name;
    }
}

TEST(PlaceFrames, RectanglesArePageRelative) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* name;
        std::optional<std::uint32_t> width, height;
        EmuRect anchor;
        EmuRect placed;
    };
    // Worked shifts: -3780000 + 3780000 = 0. 2147000000 + 1000000 saturates at kMax. Sizes 3 and 5
    // halve to 1 and 2, so (0,0,1,1) becomes (1,2,2,3). A page of 0 by 0 shifts nothing, so the
    // lowest value stays as it is.
    const std::vector<Case> cases{
        {"centre origin to corner", 7560000, 10692000, {-3780000, -5346000, 0, 0}, {0, 0, 3780000, 5346000}},
        {"right edge saturates", 2000000, 2000000, {0, 0, 2147000000, 10}, {1000000, 1000000, kMax, 1000010}},
        {"odd sizes round down", 3, 5, {0, 0, 1, 1}, {1, 2, 2, 3}},
        {"lowest values stay in range", 0, 0, {std::numeric_limits<std::int32_t>::min(), -1, 0, 0},
         {std::numeric_limits<std::int32_t>::min(), -1, 0, 0}},
    };
    for (const auto& c : cases) {
        Layout l;
        l.width = c.width;
        l.height = c.height;
        // The layout has no pages, so client 1 finds no home and the one-page warning follows.
        expect_placement(c.name, l, {Drawing{at(c.anchor, 1)}},
                         {1, {frame(c.placed, 0)}, {std::string(kOnePage)}});
    }
}

TEST(PlaceFrames, PagesKindsAndWarnings) {
    // kR on the default page, whose centre is the origin of the drawing.
    constexpr EmuRect kP{3780000, 5346000, 3780010, 5346010};
    Layout paged;
    // Page indices count only non-master pages: {1} is 0, {2, 5} is 1 and {5} is 2, so id 5 goes
    // to 1. Id 7 is only on the master page.
    paged.pages = {page({7}, true), page({1}), page({2, 5}), page({5})};
    DrawingShape text = at(kR, 2);
    text.textbox_id = 40;
    text.picture_id = 3;
    DrawingShape picture = loose(5);
    picture.picture_id = 3;
    PlacedFrame text_frame = frame(kP, 1, FrameKind::TextFrame);
    text_frame.textbox = 40;
    text_frame.picture = 3;
    PlacedFrame picture_frame = frame(std::nullopt, 1, FrameKind::Picture);
    picture_frame.picture = 3;
    Layout unknown_size;
    unknown_size.width = std::nullopt;
    Layout no_pages;

    expect_placement("no drawings change nothing", paged, {}, {0, {}, {}});
    // The group is skipped, leaving four frames. The text shape has a text box and a picture, so
    // it is a TextFrame carrying both. The picture shape has no anchor, so it has no rectangle.
    // Client 7 finds no page. The count is the 3 anchored frames, and no one-page warning is given
    // because some frame has a page.
    expect_placement("kinds and the first listing page", paged,
                     {Drawing{group(), text, picture, at(kR, 7), at(kR, 1)}},
                     {3, {text_frame, picture_frame, frame(kP, std::nullopt), frame(kP, 0)}, {}});
    expect_placement("master pages are not matched", paged, {Drawing{at(kR, 7)}},
                     {1, {frame(kP, 0)}, {std::string(kOnePage)}});
    expect_placement("no non-master page: one page", no_pages, {Drawing{at(kR, 1), loose()}},
                     {1, {frame(kP, 0), frame(std::nullopt, 0)}, {std::string(kOnePage)}});
    // The page size check returns early, so only its warning appears: no further-drawings warning,
    // and the seeded frame stays.
    expect_placement("page size unknown", unknown_size, {Drawing{at(kR, 1)}, Drawing{at(kR)}},
                     {0, {}, {std::string(kPageSize)}});
    // No anchored shape means no rectangle, so nothing is replaced and no warning is added, even
    // though ids 1 and 2 are on pages.
    expect_placement("no anchored shape keeps the layout's frames", paged, {Drawing{loose(1)}, Drawing{loose(2)}},
                     {0, {}, {}});
    expect_placement("only groups keep the layout's frames", paged, {Drawing{group(), group()}}, {0, {}, {}});
    // The third drawing has the most anchored shapes (2). There are three drawings, so "2 further"
    // follows the one-page warning.
    expect_placement("further drawings after the one-page warning", no_pages,
                     {Drawing{at(kR)}, Drawing{loose()}, Drawing{at(kR), at(kR)}},
                     {2, {frame(kP, 0), frame(kP, 0)}, {std::string(kOnePage), further(2)}});
    expect_placement("further drawings alone", paged, {Drawing{at(kR, 1)}, Drawing{loose()}},
                     {1, {frame(kP, 0)}, {further(1)}});
}

TEST(PlaceFrames, FillPicturesOfTheChosenDrawingSortedOnce) {
    DrawingShape a = at(kR);
    a.fill_picture_id = 8;
    DrawingShape b = loose();
    b.fill_picture_id = 2;
    DrawingShape g = group();
    g.fill_picture_id = 1;
    DrawingShape other = at(kR);
    other.fill_picture_id = 50;
    // Fills are written whether or not frames are placed, because they are collected before the
    // page-size check. The second drawing (3 anchored) beats `other` (1), so 50 is absent. Its
    // fills 8, 2, 8, with the group's 1 skipped, become {2, 8}.
    for (const auto& [name, width] : {std::pair<const char*, std::optional<std::uint32_t>>{"placed", 100},
                                      {"page size unknown", std::nullopt}}) {
        Layout l;
        l.width = width;
        ParsedPublication pub = publication(l);
        std::vector<std::string> warnings;
        place_frames(pub, {Drawing{other}, Drawing{g, a, b, a, at(kR)}}, {}, warnings);
        EXPECT_EQ(pub.fill_picture_ids, (std::vector<std::uint64_t>{2, 8})) << name;
    }
    // A chosen drawing without fills empties the list.
    ParsedPublication pub = publication(Layout{});
    std::vector<std::string> warnings;
    place_frames(pub, {Drawing{at(kR)}}, {}, warnings);
    EXPECT_TRUE(pub.fill_picture_ids.empty());
}

// ---- The stream path -----------------------------------------------------------------------------------------

using testsupport::ShapeSpec;
using testsupport::WriterRect;

ShapeSpec spec(std::optional<WriterRect> anchor, std::optional<std::uint32_t> client) {
    ShapeSpec s;
    s.anchor = anchor;
    s.client_id = client;
    return s;
}

// Both paths start from identical publications; every field that placement writes must match.
void expect_stream_matches_list(const char* name, const std::vector<std::uint8_t>& stream, const Layout& l) {
    ParsedPublication from_stream = publication(l);
    ParsedPublication from_list = publication(l);
    std::vector<std::string> stream_warnings;
    std::vector<std::string> list_warnings;
    const std::uint64_t a = place_drawing_stream(from_stream, stream, {}, stream_warnings);
    const std::uint64_t b = place_frames(from_list, scan_drawing_stream(stream), {}, list_warnings);
    EXPECT_EQ(a, b) << name;
    EXPECT_EQ(stream_warnings, list_warnings) << name;
    EXPECT_EQ(from_stream.frames, from_list.frames) << name;
    EXPECT_EQ(from_stream.fill_picture_ids, from_list.fill_picture_ids) << name;
    EXPECT_EQ(from_stream.unpositioned_shape_count, from_list.unpositioned_shape_count) << name;
}

TEST(PlaceDrawingStream, PlacesWhatTheListedDrawingsWouldPlace) {
    Layout l;
    l.census = 2;
    l.pages = {page({1}), page({2})};
    const WriterRect r{-10, -10, 10, 10};
    expect_stream_matches_list("empty stream", {}, l);
    expect_stream_matches_list("junk", std::vector<std::uint8_t>(300, 0xF0), l);
    // The drawings have 1, 1 and 2 anchored shapes (a spec without an anchor is not anchored), so
    // the third is placed by both paths.
    expect_stream_matches_list("three drawings, census decides",
                               testsupport::drawing_stream({{spec(r, 1), spec(std::nullopt, 2)},
                                                            {spec(r, 2)},
                                                            {spec(r, 1), spec(r, 2), spec(std::nullopt, 3)}}),
                               l);
    ParsedPublication pub = publication(l);
    std::vector<std::string> warnings;
    // The second drawing has two anchored shapes and wins. Its shape with client 2 is on page
    // index 1, and r's corners shift by the default page halves, from -10 to 3779990 and from 10
    // to 3780010.
    EXPECT_EQ(place_drawing_stream(pub, testsupport::drawing_stream({{spec(r, 2)}, {spec(r, 1), spec(r, 2)}}), {},
                                   warnings),
              2u);
    ASSERT_EQ(pub.frames.size(), 2u);
    EXPECT_EQ(pub.frames[1].page, 1u);
    EXPECT_EQ(pub.frames[1].rect, (EmuRect{3779990, 5345990, 3780010, 5346010}));
    EXPECT_EQ(warnings, (std::vector<std::string>{further(1)}));
}

TEST(PlaceDrawingStream, ManySmallDrawingsPlaceAsTheListWould) {
    // Thousands of drawings of tiny shapes: the best is kept while reading, and the result is the same as
    // choosing among them all; the last of the equally good drawings wins.
    std::vector<std::vector<ShapeSpec>> drawings;
    // Each drawing holds one anchored shape with client id i. All score alike, so the last one,
    // client 2999, wins. It is on the only page, giving page 0 and "2999 further".
    for (std::uint32_t i = 0; i < 3000; ++i) drawings.push_back({spec(WriterRect{0, 0, 1, 1}, i)});
    const auto stream = testsupport::drawing_stream(drawings);
    Layout l;
    l.pages = {page({2999})};
    expect_stream_matches_list("many drawings", stream, l);
    ParsedPublication pub = publication(l);
    std::vector<std::string> warnings;
    EXPECT_EQ(place_drawing_stream(pub, stream, {}, warnings), 1u);
    EXPECT_EQ(pub.frames, (std::vector<PlacedFrame>{frame(EmuRect{3780000, 5346000, 3780001, 5346001}, 0)}));
    EXPECT_EQ(warnings, (std::vector<std::string>{further(2999)}));
}

// ---- Where real files put shapes -------------------------------------------------------------------------------

// A member of a group: its own client id is on no page, its group's is.
DrawingShape member(std::size_t group_index, std::optional<std::uint32_t> client = std::nullopt) {
    DrawingShape s = at(kR, client);
    s.group = group_index;
    return s;
}

TEST(Homes, GroupMembersTakeThePageOfTheirNearestListedGroup) {
    Layout l;
    l.pages = {page({10}), page({20}), page({30, 31})};
    ParsedPublication pub = publication(l);
    DrawingShape patriarch = group();
    DrawingShape outer = group();  // index 1, on page 3
    outer.client_id = 30;
    outer.group = 0;
    DrawingShape inner = group();  // index 3, unlisted: its members climb on to the outer group
    inner.client_id = 99;
    inner.group = 1;
    // By index: 0 patriarch, 1 outer (30), 2 member 31, 3 inner (99), 4 member 98 in inner, 5
    // member without id in inner, 6 shape 10, 7 member 97 in the patriarch. The four groups are
    // skipped, leaving five frames. Shape 31 is on page 2 itself. Shapes 98 and the one without an
    // id climb through inner to outer's 30, also page 2. Shape 10 is on page 0. Shape 97 climbs to
    // the patriarch, which has neither an id nor a group, so it gets no page.
    const Drawing drawing{patriarch,   outer,         member(1, 31) /* listed itself */, inner, member(3, 98),
                          member(3),   at(kR, 10) /* directly on page 1 */, member(0, 97) /* patriarch: none */};
    std::vector<std::string> warnings;
    place_frames(pub, {drawing}, {}, warnings);
    ASSERT_EQ(pub.frames.size(), 5u);
    EXPECT_EQ(pub.frames[0].page, 2u);
    EXPECT_EQ(pub.frames[1].page, 2u);
    EXPECT_EQ(pub.frames[2].page, 2u);
    EXPECT_EQ(pub.frames[3].page, 0u);
    EXPECT_FALSE(pub.frames[4].page);
}

TEST(Homes, ShapesListedBesideThePagesAreOnNoPage) {
    Layout l;
    PageStructure scratch = page({40});
    scratch.beside_pages = true;
    l.pages = {page({10}), scratch};
    ParsedPublication pub = publication(l);
    DrawingShape in_group = member(1);
    DrawingShape scratch_group = group();
    scratch_group.client_id = 40;
    std::vector<std::string> warnings;
    // The member at index 2 climbs to scratch_group (40), which is beside the pages, as is the
    // shape with id 40 itself. Shape 10 is on page 0. With some frame having a home there is no
    // fallback and no warning.
    place_frames(pub, {Drawing{group(), scratch_group, in_group, at(kR, 40), at(kR, 10)}}, {}, warnings);
    ASSERT_EQ(pub.frames.size(), 3u);
    EXPECT_TRUE(pub.frames[0].beside_pages);
    EXPECT_TRUE(pub.frames[1].beside_pages);
    EXPECT_FALSE(pub.frames[1].page);
    EXPECT_FALSE(pub.frames[2].beside_pages);
    EXPECT_EQ(pub.frames[2].page, 0u);
    EXPECT_TRUE(warnings.empty());
}

TEST(Homes, FramesOnlyBesideThePagesAreNotMovedOntoTheFirstPage) {
    Layout l;
    PageStructure scratch = page({40});
    scratch.beside_pages = true;
    l.pages = {page({10}), scratch};
    ParsedPublication pub = publication(l);
    std::vector<std::string> warnings;
    // A beside-pages frame counts as a home, so the one-page fallback leaves it off page 0 and
    // adds no warning.
    place_frames(pub, {Drawing{at(kR, 40)}}, {}, warnings);
    ASSERT_EQ(pub.frames.size(), 1u);
    EXPECT_FALSE(pub.frames[0].page);
    EXPECT_TRUE(pub.frames[0].beside_pages);
    EXPECT_TRUE(warnings.empty());
}

TEST(Placement, TheBackgroundIsNotAFrame) {
    Layout l;
    l.pages = {page({10})};
    ParsedPublication pub = publication(l);
    DrawingShape background = loose();
    background.is_background = true;
    std::vector<std::string> warnings;
    // The background is neither a frame nor counted as unpositioned.
    EXPECT_EQ(place_frames(pub, {Drawing{background, at(kR, 10)}}, {}, warnings), 1u);
    EXPECT_EQ(pub.frames.size(), 1u);
    EXPECT_EQ(pub.unpositioned_shape_count, 0u);
}

TEST(Placement, TextFramesTakeTheirPlaceInTheChainAndPicturesTheirCrop) {
    Layout l;
    l.pages = {page({10, 11, 12, 13})};
    ParsedPublication pub = publication(l);
    LayoutLinks links;
    // Keyed by client id. Id 13 has a position, but the shape carrying it is a plain Shape, so it
    // gets none.
    links.chain_positions = {{10, 0}, {11, 2}, {13, 1}};
    DrawingShape first = at(kR, 10);
    first.textbox_id = 5;
    DrawingShape third = at(kR, 11);
    third.textbox_id = 5;
    DrawingShape picture = at(kR, 12);
    picture.picture_id = 1;
    picture.crop = PictureCrop{.top = 1, .bottom = 2, .left = 3, .right = 4};
    DrawingShape plain = at(kR, 13);  // a shape, not a text frame: no place in a chain
    plain.crop = PictureCrop{.top = 1, .bottom = 2, .left = 3, .right = 4};
    std::vector<std::string> warnings;
    place_frames(pub, {Drawing{first, third, picture, plain}}, links, warnings);
    ASSERT_EQ(pub.frames.size(), 4u);
    EXPECT_EQ(pub.frames[0].chain_position, 0u);
    EXPECT_EQ(pub.frames[1].chain_position, 2u);
    EXPECT_FALSE(pub.frames[2].chain_position);
    EXPECT_EQ(pub.frames[2].crop, (PictureCrop{.top = 1, .bottom = 2, .left = 3, .right = 4}));
    EXPECT_FALSE(pub.frames[3].chain_position);
    EXPECT_FALSE(pub.frames[3].crop);
}

// ---- Pictures through the picture store ------------------------------------------------------------------------

// Picture records start at these offsets of the delayed stream, numbered 1 to 3 in stream order.
const std::vector<PictureRecordStart> kRecords = {{0, 1}, {500, 2}, {1200, 3}};

// Only the third field, the offset into the delayed stream, is what these cases vary.
PictureStoreEntry stored(std::uint32_t offset) { return PictureStoreEntry{5, 100, offset}; }
// A default-constructed entry, which the cases expect to resolve as DeletedEntry.
const PictureStoreEntry kDeleted{};

struct StoreCase {
    const char* name;
    std::optional<std::vector<PictureStoreEntry>> store;
    std::vector<std::uint64_t> entries;  // what the frames name
    std::vector<std::optional<std::uint64_t>> records;
    std::vector<std::optional<UnresolvedPicture>> unresolved;
};

std::optional<UnresolvedPicture> gap(std::uint64_t entry, PictureGap why) { return UnresolvedPicture{entry, why}; }

const std::vector<StoreCase>& store_cases() {
    using enum PictureGap;
    // Entries count from 1: entry k is the k-th store element. In DeletedInTheMiddle, entry 4
    // holds offset 500 and gives record 2, entry 5 gives 3 and entry 1 gives 1, while entry 2 is
    // deleted. Offset 501 starts no record. Entry 0 and entries past the store's end are
    // NoSuchEntry.
    static const std::vector<StoreCase> cases = {
        {"NoStoreKeepsStreamOrder", std::nullopt, {1, 2, 7}, {1, 2, 7}, {{}, {}, {}}},
        {"EveryEntryKept", std::vector{stored(0), stored(500), stored(1200)}, {1, 2, 3}, {1, 2, 3}, {{}, {}, {}}},
        {"DeletedFirst", std::vector{kDeleted, stored(0), stored(500), stored(1200)}, {1, 2, 3, 4},
         {{}, 1, 2, 3}, {gap(1, DeletedEntry), {}, {}, {}}},
        {"DeletedInTheMiddle", std::vector{stored(0), kDeleted, kDeleted, stored(500), stored(1200)}, {4, 5, 2, 1},
         {2, 3, {}, 1}, {{}, {}, gap(2, DeletedEntry), {}}},
        {"DeletedLast", std::vector{stored(0), stored(500), stored(1200), kDeleted}, {4, 3}, {{}, 3},
         {gap(4, DeletedEntry), {}}},
        {"OffsetInsideARecord", std::vector{stored(0), stored(501)}, {2, 1}, {{}, 1},
         {gap(2, NoRecordAtOffset), {}}},
        {"EntryTheStoreDoesNotHave", std::vector{stored(0)}, {2, 0}, {{}, {}},
         {gap(2, NoSuchEntry), gap(0, NoSuchEntry)}},
    };
    return cases;
}

class PictureStore : public testing::TestWithParam<StoreCase> {};

TEST_P(PictureStore, FramesGetTheRecordTheirEntryLeadsTo) {
    const StoreCase& c = GetParam();
    ParsedPublication pub;
    // Each entry becomes one picture frame and also one fill, so frames and fills resolve the same
    // ids.
    for (const std::uint64_t entry : c.entries) {
        PlacedFrame f = frame(kR, 0, FrameKind::Picture);
        f.picture = entry;
        pub.frames.push_back(f);
    }
    pub.fill_picture_ids = c.entries;
    resolve_pictures(pub, c.store, kRecords);
    // The expected fills are the resolved records, sorted and without duplicates, because
    // place_chosen stores fills that way.
    std::vector<std::uint64_t> fills;
    for (std::size_t i = 0; i < c.entries.size(); ++i) {
        EXPECT_EQ(pub.frames[i].picture, c.records[i]) << i;
        EXPECT_EQ(pub.frames[i].unresolved_picture, c.unresolved[i]) << i;
        EXPECT_EQ(pub.frames[i].kind, FrameKind::Picture);
        if (c.records[i]) fills.push_back(*c.records[i]);
    }
    // Fills resolve the same way; those that lead nowhere are dropped.
    std::sort(fills.begin(), fills.end());
    fills.erase(std::unique(fills.begin(), fills.end()), fills.end());
    EXPECT_EQ(pub.fill_picture_ids, fills);
}

// Test names come from the case names, which therefore must be valid googletest name characters,
// with no spaces.
INSTANTIATE_TEST_SUITE_P(Cases, PictureStore, testing::ValuesIn(store_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw
