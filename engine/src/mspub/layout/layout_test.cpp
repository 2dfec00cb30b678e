/*
 * Tests of the layout trailer reader, run on synthetic Contents streams that ContentsWriter
 * builds: finding the trailer and the order of its warnings, reading references and counting them
 * by type, parsing page chunks, turning item chunks into frames placed on pages through parent
 * links, the Publisher 2000 note, and the shared budgets that bound many references to large or
 * overlapping chunks. Each test builds the bytes, runs parse_layout_trailer or a lower function,
 * and compares the publication's fields and the exact warning texts.
 */
#include "mspub/layout/layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/contents_writer/contents_writer.h"

namespace tw {
namespace {

using testsupport::ContentsWriter;
using testsupport::ItemSpec;
using testsupport::PageSpec;
using testsupport::PropertyWriter;
using testsupport::Rect;
using testsupport::ReferenceSpec;

// Tests compare whole warning vectors, so these texts must match the reader's exactly, and so must
// their order.
const std::string kTooShort = "Contents stream too short to locate the layout trailer.";
const std::string kOutside =
    "Layout trailer offset points outside the Contents stream (damaged file); page structure not recovered.";
const std::string kTruncated = "Layout trailer is truncated; page structure partially recovered.";
const std::string kNoDocument = "No document chunk found in the layout trailer; page size unknown.";
const std::string kPublisher2000 =
    "Publisher 2000 layout directory: shape chunks were censused but their earlier-encoded geometry could not be "
    "decoded on this file; text and images are still recovered, and any placed shapes are shown in the PDF.";
const std::string kShapeIdsCut =
    "The page chunks list more shape ids than a sound file holds (over 4194304 in all, damaged file); the shape "
    "lists of the later pages were cut short.";
const std::string kReadsExhausted =
    "The layout directory sends the reader over the same chunk bytes far more often than a sound file does "
    "(damaged file); the remaining page and item chunks were not read.";

struct Parsed {
    ParsedPublication publication;
    std::vector<std::string> warnings;
};

// The default of true keeps the Publisher 2000 note out of every test that does not ask for it.
Parsed parse(const std::vector<std::uint8_t>& contents, bool is_2002_or_later = true) {
    Parsed out;
    parse_layout_trailer(out.publication, Bytes(contents), is_2002_or_later, out.warnings);
    return out;
}

// --- Locating the trailer ---------------------------------------------------------------------------------------

struct LocateCase {
    const char* name;
    std::vector<std::uint8_t> contents;
    // Whether page_chunk_count has a value, which tells whether the trailer was located.
    bool count_present;
    std::vector<std::string> warnings;
};

std::vector<std::uint8_t> with_pointer(std::vector<std::uint8_t> contents, std::uint32_t pointer) {
    testsupport::set_trailer_pointer(contents, pointer);
    return contents;
}

// Thirty bytes is the smallest stream that gets past the length check (29 gives kTooShort). Bytes
// 0 to 2 carry the signature and the 0x2C marker. The list is empty, so the count is present but
// zero, and with no document chunk the only warning is kNoDocument.
std::vector<std::uint8_t> thirty_bytes_with_empty_list() {
    // The trailer at 20: an empty 0x90 list (6 bytes), then the pointer's own bytes read as two 2-byte blocks.
    std::vector<std::uint8_t> contents(30, 0);
    contents[0] = 0xE8;
    contents[1] = 0xAC;
    contents[2] = 0x2C;
    contents[20] = 3;
    contents[21] = 0x90;
    contents[22] = 4;
    return with_pointer(contents, 16);
}

// Cutting 3 bytes damages only the second page reference, so one reference survives, the document
// chunk is still read, and kTruncated is the only warning.
std::vector<std::uint8_t> cut_inside_list() {
    // With one leading block the list is the second top-level block, so a third is looked for past the cut.
    ContentsWriter w;
    w.set_leading_blocks(PropertyWriter().u32(1, 0));
    w.add_document_chunk(100, 200);
    w.add_page({}, 1);
    w.add_page({}, 2);
    std::vector<std::uint8_t> contents = w.build();
    contents.resize(contents.size() - 3);  // the last reference loses its last child
    return contents;
}

class LocateTrailer : public testing::TestWithParam<LocateCase> {};

// When the trailer cannot be located, the reader must fill none of the layout fields.
TEST_P(LocateTrailer, WarnsInOrderAndLeavesTheCountAsExpected) {
    const LocateCase& c = GetParam();
    const Parsed r = parse(c.contents);
    EXPECT_EQ(r.publication.page_chunk_count.has_value(), c.count_present);
    EXPECT_EQ(r.warnings, c.warnings);
    if (!c.count_present) {
        EXPECT_TRUE(r.publication.page_structures.empty());
        EXPECT_FALSE(r.publication.page_width_emu);
        EXPECT_EQ(r.publication.shape_item_count, 0u);
    }
}

// PointerDoesNotWrap checks that 0xFFFFFFFF plus a small length is not taken as an offset inside
// the stream. PointerAtTheVeryEnd leaves too few bytes for a list, so the trailer is found but
// truncated: the count is present and kTruncated comes before kNoDocument.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocateTrailer,
    testing::Values(
        LocateCase{"TwentyNineBytes", std::vector<std::uint8_t>(29, 0), false, {kTooShort}},
        LocateCase{"ThirtyBytesPointingInside", thirty_bytes_with_empty_list(), true, {kNoDocument}},
        LocateCase{"PointerPastTheEnd", with_pointer(ContentsWriter().build(), 10'000), false, {kOutside}},
        LocateCase{"PointerDoesNotWrap", with_pointer(ContentsWriter().build(), 0xFFFFFFFF), false, {kOutside}},
        LocateCase{"PointerAtTheVeryEnd",
                   with_pointer(ContentsWriter().build(),
                                static_cast<std::uint32_t>(ContentsWriter().build().size() - 4)),
                   true, {kTruncated, kNoDocument}},
        LocateCase{"CutInsideTheList", cut_inside_list(), true, {kTruncated}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutTrailer, CutListKeepsTheReferencesBeforeTheDamage) {
    const Parsed r = parse(cut_inside_list());
    EXPECT_EQ(r.publication.page_chunk_count, 1u);
    EXPECT_EQ(r.publication.page_width_emu, 100u);
    EXPECT_EQ(r.publication.page_height_emu, 200u);
}

// Only the first three top-level blocks are searched for the reference list.
TEST(LayoutTrailer, OnlyTheFirstThreeTopLevelBlocksAreRead) {
    // Three leading blocks push the reference list to fourth place.
    ContentsWriter w;
    w.add_page({}, 1);
    w.set_leading_blocks(PropertyWriter().u32(1, 0).u32(2, 0).u16(9, 0));
    // With three leading blocks the list is fourth and is never seen. The count is then zero, not
    // absent.
    EXPECT_EQ(parse(w.build()).publication.page_chunk_count, 0u);

    ContentsWriter v;
    v.add_page({}, 1);
    v.set_leading_blocks(PropertyWriter().u32(1, 0));
    v.set_trailing_blocks(PropertyWriter().u32(9, 0));
    // One leading block and one trailing block keep the list second, so its page is found.
    EXPECT_EQ(parse(v.build()).publication.page_chunk_count, 1u);
}

// --- References and the census -----------------------------------------------------------------------------------

TEST(LayoutTrailer, CensusCountsKeptReferencesByType) {
    ContentsWriter w;
    w.add_document_chunk(7'560'000, 10'692'000);
    w.add_page({}, 1);
    // Eight items, of which 0x55 is not an item type: 7 shape items (0x01, 0x20, two 0x10, 0x31,
    // two 0x30), 2 tables and 2 holders. That makes 7 − 2 = 5 frames.
    for (std::uint32_t type : {0x01u, 0x20u, 0x10u, 0x10u, 0x31u, 0x30u, 0x30u, 0x55u}) w.add_item(type, {});
    w.add_reference({.chunk_type = {}, .offset = 40, .parent_id = {}, .shape_id = {}});         // no type: dropped
    w.add_reference({.chunk_type = 0x43, .offset = {}, .parent_id = {}, .shape_id = {}});       // no offset: dropped
    w.add_list_child(0, 0x88, PropertyWriter().u16(1, 0));                                    // children too short
    w.add_list_child(0, 0x80, testsupport::reference_properties({0x43, 40, {}, {}}));         // not a reference
    const Parsed r = parse(w.build());
    EXPECT_EQ(r.publication.page_chunk_count, 1u);
    EXPECT_EQ(r.publication.shape_item_count, 7u);
    EXPECT_EQ(r.publication.table_count, 2u);
    EXPECT_EQ(r.publication.group_holder_count, 2u);
    EXPECT_EQ(r.publication.frames.size(), 5u);  // holders make no frame
    EXPECT_EQ(r.publication.page_width_emu, 7'560'000u);
    EXPECT_EQ(r.publication.page_height_emu, 10'692'000u);
    // References dropped for lacking a type or an offset, and children that are not references,
    // produce no warning.
    EXPECT_TRUE(r.warnings.empty());
}

TEST(LayoutTrailer, ReferenceWithAnUnreadableChildIsDropped) {
    // The reference's last child is a 32-bit block whose payload passes the end of the stream; the container's
    // declared length reaches past it as well.
    ContentsWriter w;
    w.add_page({}, 1);
    PropertyWriter broken = testsupport::reference_properties({0x43, 32, {}, {}});
    broken.raw(std::vector<std::uint8_t>{9, 0x20, 1});
    w.add_list_child(0, 0x88, broken);
    const Parsed r = parse(w.build());
    // The broken reference is dropped without a warning, and the sound page reference still
    // counts.
    EXPECT_EQ(r.publication.page_chunk_count, 1u);
}

TEST(LayoutTrailer, EmptyReferenceListStillGivesACount) {
    const Parsed r = parse(ContentsWriter().build());
    EXPECT_EQ(r.publication.page_chunk_count, 0u);
    EXPECT_TRUE(r.publication.page_structures.empty());
    // An empty list is a located trailer: the count is zero and only the missing document chunk is
    // warned about.
    EXPECT_EQ(r.warnings, std::vector<std::string>{kNoDocument});
}

TEST(LayoutTrailer, ReferencesStopAtTheCap) {
    ContentsWriter w;
    const std::uint32_t page = w.add_chunk(testsupport::page_chunk_properties({}));
    // 65,546 references to one chunk. Only the first 65,536 (kMaxReferences) are kept, and each of
    // them still gets its own structure.
    for (int i = 0; i < 65'536 + 10; ++i) w.add_reference({0x43, page, {}, {}});
    const Parsed r = parse(w.build());
    EXPECT_EQ(r.publication.page_chunk_count, 65'536u);
    EXPECT_EQ(r.publication.page_structures.size(), 65'536u);
}

// --- Page chunks -------------------------------------------------------------------------------------------------

struct PageCase {
    const char* name;
    PropertyWriter properties;
    PageStructure expected;
};

class PageChunk : public testing::TestWithParam<PageCase> {};

// Uses the overload without a budget, on a stream holding only the one chunk.
TEST_P(PageChunk, Parses) {
    const PageCase& c = GetParam();
    ContentsWriter w;
    const std::uint32_t offset = w.add_chunk(c.properties);
    const std::vector<std::uint8_t> contents = w.build();
    EXPECT_EQ(parse_page_chunk(Bytes(contents), offset), c.expected);
}

// Each shape id becomes a 32-bit block with property id 0, for use inside a shape-list container
// (property 2).
PropertyWriter ids(std::initializer_list<std::uint32_t> values) {
    PropertyWriter p;
    for (auto v : values) p.u32(0, v);
    return p;
}

// Names are trimmed of spaces, a name of spaces only counts as none, and only 'A' and 'b' survive
// the unprintable units. The last name wins, and so does the last property 16 (1 after 3 gives no
// master), read from a 16- or 32-bit block. Shape-list children with no scalar become 0, and two
// lists append. A shape list that is not a container is ignored. A damaged block ends the walk but
// keeps the ids read before it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageChunk,
    testing::Values(
        PageCase{"Written", testsupport::page_chunk_properties({{5, 6, 70000}, "Front page", false}),
                 {{5, 6, 70000}, "Front page", false}},
        PageCase{"NameTrimmed", PropertyWriter().container(15, testsupport::utf16_units("  Back  ")),
                 {{}, "Back", false}},
        PageCase{"NameOfSpacesOnly", PropertyWriter().container(15, testsupport::utf16_units("   ")), {{}, {}, false}},
        PageCase{"UnprintableUnitsLeftOut",
                 PropertyWriter().container(
                     15, PropertyWriter().bare('A').bare(0x07).bare(0xE9).bare(0x59, 0x01).bare('b')),
                 {{}, "Ab", false}},
        PageCase{"LaterNameReplaces",
                 PropertyWriter()
                     .container(15, testsupport::utf16_units("One"))
                     .container(15, testsupport::utf16_units(" "))
                     .container(15, testsupport::utf16_units("Two")),
                 {{}, "Two", false}},
        PageCase{"MasterLaterDecides", PropertyWriter().u16(16, 3).u16(16, 1), {{}, {}, false}},
        PageCase{"Master", PropertyWriter().u16(16, 1).u32(16, 3), {{}, {}, true}},
        PageCase{"ChildWithoutScalarGivesZero",
                 PropertyWriter().container(2, PropertyWriter().u32(0, 8).bare(0, 0x11).opaque(0, 0x28).u16(0, 9)),
                 {{8, 0, 0, 9}, {}, false}},
        PageCase{"TwoShapeListsAppend", PropertyWriter().container(2, ids({1})).container(2, ids({2, 3})),
                 {{1, 2, 3}, {}, false}},
        PageCase{"ShapeListNotAContainer", PropertyWriter().u32(2, 77), {{}, {}, false}},
        PageCase{"UnreadableBlockEndsTheWalk",
                 PropertyWriter().container(2, ids({1})).raw(std::vector<std::uint8_t>{16, 0x20, 3}),
                 {{1}, {}, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PageChunk, ChunkLengthLimitsTheWalk) {
    // The chunk's length stops before the master flag, which lies beyond it in the stream.
    ContentsWriter w;
    const PropertyWriter properties = PropertyWriter().container(2, ids({4})).u16(16, 3);
    // The length counts from the chunk's first byte and the properties start 4 bytes later, so
    // giving only the properties' size ends the chunk before the master flag written last.
    const std::uint32_t offset = w.add_chunk(properties, static_cast<std::uint32_t>(properties.size()));
    const std::vector<std::uint8_t> contents = w.build();
    const PageStructure page = parse_page_chunk(Bytes(contents), offset);
    EXPECT_EQ(page.shape_ids, std::vector<std::uint32_t>{4});
    EXPECT_FALSE(page.is_master);
}

// The reference at 0xFFFFFFF0 still gets an empty structure at index 1, so the later page keeps
// its index.
TEST(PageChunk, OffsetOutsideTheStreamGivesAnEmptyPageButKeepsItsPlace) {
    ContentsWriter w;
    w.add_page({{1}, "A", false}, 1);
    w.add_reference({0x43, 0xFFFFFFF0, 2, {}});
    w.add_page({{3}, "C", false}, 3);
    const Parsed r = parse(w.build());
    ASSERT_EQ(r.publication.page_structures.size(), 3u);
    EXPECT_EQ(r.publication.page_structures[1], PageStructure{});
    EXPECT_EQ(r.publication.page_structures[2].name, "C");
}

// --- Layout items ------------------------------------------------------------------------------------------------

// An item names the reference that holds it: its page, or a group holder on its page.
TEST(LayoutItems, PageIsFoundByFollowingTheParentLinks) {
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    const std::uint32_t document = w.last_reference_id();
    w.add_page({{}, "Master", true}, document);
    const std::uint32_t master = w.last_reference_id();
    w.add_page({}, document);
    const std::uint32_t first = w.last_reference_id();
    w.add_page({}, document);
    const std::uint32_t second = w.last_reference_id();
    w.add_item(0x30, {.rect = {}, .chunk_shape_id = {}, .reference_shape_id = {}, .parent_id = second});
    const std::uint32_t holder = w.last_reference_id();
    auto item = [](std::uint32_t shape, std::optional<std::uint32_t> parent) {
        return ItemSpec{.rect = Rect{1, 2, 3, 4}, .chunk_shape_id = {}, .reference_shape_id = shape, .parent_id = parent};
    };
    w.add_item(0x01, item(1, first));
    w.add_item(0x01, item(2, holder));
    w.add_item(0x01, item(3, master));
    w.add_item(0x01, item(4, 4242));
    w.add_item(0x01, item(5, document));
    w.add_item(0x01, item(6, std::nullopt));
    const Parsed r = parse(w.build());
    // Frame pages index the document's pages, which leave the master out. The item under `first`
    // lands on page 0. The one under the holder follows the holder's link to `second`, which is
    // page 1. A master, the unknown id 4242, the document and no parent each give no page.
    ASSERT_EQ(r.publication.frames.size(), 6u);
    EXPECT_EQ(r.publication.frames[0].page, 0u);
    EXPECT_EQ(r.publication.frames[1].page, 1u);
    for (std::size_t i = 2; i < 6; ++i) EXPECT_FALSE(r.publication.frames[i].page) << i;
}

// Reference ids here are 0 for the document and 1 for the page, so the two holders are 2 and 3.
TEST(LayoutItems, ParentLinksInACircleEndWithoutAPage) {
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    w.add_page({}, 0);
    // Two holders naming each other: ids 2 and 3.
    w.add_item(0x30, {.rect = {}, .chunk_shape_id = {}, .reference_shape_id = {}, .parent_id = 3});
    w.add_item(0x30, {.rect = {}, .chunk_shape_id = {}, .reference_shape_id = {}, .parent_id = 2});
    w.add_item(0x01, {.rect = Rect{1, 2, 3, 4}, .chunk_shape_id = {}, .reference_shape_id = 7, .parent_id = 2});
    const Parsed r = parse(w.build());
    ASSERT_EQ(r.publication.frames.size(), 1u);
    // Following the parent links must stop inside the circle and give no page instead of looping
    // forever.
    EXPECT_FALSE(r.publication.frames[0].page);
}

struct ItemCase {
    const char* name;
    std::uint32_t chunk_type;
    PropertyWriter chunk;  // the item chunk's properties
    std::optional<std::uint32_t> reference_shape_id;
    PlacedFrame expected;
};

// A 0x60 container of signed 32-bit children. Child ids 1 to 4 fill kRect's four fields in that
// order.
PropertyWriter geometry(std::initializer_list<std::pair<std::uint8_t, std::int32_t>> edges) {
    PropertyWriter children;
    for (auto [id, v] : edges) children.i32(id, v);
    return PropertyWriter().container(0x60, children);
}

// 64 filler children use up the geometry walk before the bottom edge comes.
PropertyWriter past_child_cap() {
    PropertyWriter children;
    children.i32(1, 1).i32(2, 2).i32(3, 3);
    for (int i = 0; i < 61; ++i) children.u16(9, 0);
    children.i32(4, 4);
    return PropertyWriter().container(0x60, children);
}

class LayoutItem : public testing::TestWithParam<ItemCase> {};

// Each case is one item reference beside a document chunk. It is counted as unpositioned exactly
// when its frame has no rectangle.
TEST_P(LayoutItem, BecomesTheExpectedFrame) {
    const ItemCase& c = GetParam();
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    const std::uint32_t offset = w.add_chunk(c.chunk);
    w.add_reference({c.chunk_type, offset, {}, c.reference_shape_id});
    const Parsed r = parse(w.build());
    ASSERT_EQ(r.publication.frames.size(), 1u);
    EXPECT_EQ(r.publication.frames[0], c.expected);
    EXPECT_EQ(r.publication.unpositioned_shape_count, c.expected.rect ? 0u : 1u);
}

constexpr EmuRect kRect{-10, 20, 3'000'000, 4'000'000};

// A shape id on the reference (5) beats the chunk's 0x70 (99); without one the chunk's id is used.
// Items 0x01 and 0x20 with a shape id become text frames and without one become shapes, while 0x10
// and 0x31 keep their own kinds. Edges may come in any order and from several geometry blocks. A
// missing or valueless bottom edge, or a geometry block that is not a container, leaves no
// rectangle. A valueless 0x70 is skipped and the later one (12) is taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutItem,
    testing::Values(
        ItemCase{"TextFrameFromReferenceShapeId", 0x01,
                 geometry({{1, -10}, {2, 20}, {3, 3'000'000}, {4, 4'000'000}}).u32(0x70, 99), 5,
                 {{}, {}, 5, kRect, FrameKind::TextFrame}},
        ItemCase{"ShapeIdFromTheChunk", 0x20, geometry({{1, -10}, {2, 20}, {3, 3'000'000}, {4, 4'000'000}}).u32(0x70, 99),
                 {}, {{}, {}, 99, kRect, FrameKind::TextFrame}},
        ItemCase{"NoShapeIdIsAShape", 0x01, geometry({{1, -10}, {2, 20}, {3, 3'000'000}, {4, 4'000'000}}), {},
                 {{}, {}, {}, kRect, FrameKind::Shape}},
        ItemCase{"Table", 0x10, geometry({{4, 4'000'000}, {3, 3'000'000}, {2, 20}, {1, -10}}), {},
                 {{}, {}, {}, kRect, FrameKind::Table}},
        ItemCase{"Picture", 0x31, geometry({{1, -10}, {2, 20}, {3, 3'000'000}, {4, 4'000'000}}), 8,
                 {{}, {}, 8, kRect, FrameKind::Picture}},
        ItemCase{"MissingBottomIsUnpositioned", 0x01, geometry({{1, 1}, {2, 2}, {3, 3}}), {},
                 {{}, {}, {}, {}, FrameKind::Shape}},
        ItemCase{"EdgesFromTwoGeometryBlocks", 0x01,
                 geometry({{1, -10}, {2, 20}}).container(0x60, PropertyWriter().i32(3, 3'000'000).i32(4, 4'000'000)),
                 {}, {{}, {}, {}, kRect, FrameKind::Shape}},
        ItemCase{"BottomWithoutAValueIsMissing", 0x01,
                 geometry({{1, 1}, {2, 2}, {3, 3}}).container(0x60, PropertyWriter().bare(4, 0x11)), {},
                 {{}, {}, {}, {}, FrameKind::Shape}},
        ItemCase{"EdgePastTheChildCap", 0x01, past_child_cap(), {}, {{}, {}, {}, {}, FrameKind::Shape}},
        ItemCase{"GeometryNotAContainer", 0x01, PropertyWriter().u32(0x60, 5), {}, {{}, {}, {}, {}, FrameKind::Shape}},
        ItemCase{"ShapeIdWithoutValueIsSkipped", 0x01, PropertyWriter().bare(0x70, 0x11).u16(0x70, 12), {},
                 {{}, {}, 12, {}, FrameKind::TextFrame}}),
    [](const auto& info) { return std::string(info.param.name); });

// An item offset past the stream still yields a frame, a shape with no rectangle, counted as
// unpositioned.
TEST(LayoutItems, OffsetPastTheEndIsUnpositioned) {
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    w.add_reference({0x01, 0xFFFFFFFF, {}, {}});
    const Parsed r = parse(w.build());
    ASSERT_EQ(r.publication.frames.size(), 1u);
    EXPECT_EQ(r.publication.frames[0], (PlacedFrame{{}, {}, {}, {}, FrameKind::Shape}));
    EXPECT_EQ(r.publication.unpositioned_shape_count, 1u);
}

TEST(LayoutItems, UnreadablePropertyOfTheChunkLeavesNoRectangle) {
    // The item chunk sits at the very end of the stream (after the trailer), its last block cut short.
    PropertyWriter chunk_properties = geometry({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
    chunk_properties.raw(std::vector<std::uint8_t>{9, 0x20, 1});
    PropertyWriter chunk;
    // The chunk is assembled by hand: a u32 block with its 2-byte header cut away (below) leaves
    // the bare 4-byte length, properties plus 4, followed by the properties.
    chunk.u32(0, static_cast<std::uint32_t>(chunk_properties.size() + 4), 0x00);
    std::vector<std::uint8_t> chunk_bytes(chunk.bytes().begin() + 2, chunk.bytes().end());
    chunk_bytes.insert(chunk_bytes.end(), chunk_properties.bytes().begin(), chunk_properties.bytes().end());

    auto build = [&](std::uint32_t offset) {
        ContentsWriter w;
        w.add_document_chunk(100, 100);
        w.add_reference({0x01, offset, {}, 4});
        w.set_trailing_blocks(PropertyWriter().raw(chunk_bytes));
        return w.build();
    };
    // The chunk is the stream's tail, so its offset is the size of a build minus the chunk. This
    // assumes the size does not depend on the offset's value.
    const auto offset = static_cast<std::uint32_t>(build(0).size() - chunk_bytes.size());
    const Parsed broken = parse(build(offset));
    ASSERT_EQ(broken.publication.frames.size(), 1u);
    // The damaged last block loses the rectangle. The reference's shape id 4 still makes the frame
    // a text frame.
    EXPECT_FALSE(broken.publication.frames[0].rect);
    EXPECT_EQ(broken.publication.frames[0].textbox, 4u);

    // The same chunk without its damaged tail is positioned.
    chunk_bytes.resize(chunk_bytes.size() - 3);
    testsupport::put_u32(chunk_bytes, 0, static_cast<std::uint32_t>(chunk_bytes.size()));
    const auto sound_offset = static_cast<std::uint32_t>(build(0).size() - chunk_bytes.size());
    const Parsed sound = parse(build(sound_offset));
    ASSERT_EQ(sound.publication.frames.size(), 1u);
    EXPECT_EQ(sound.publication.frames[0].rect, (EmuRect{1, 2, 3, 4}));
}

TEST(LayoutItems, ManyReferencesToOneItemChunkEachGetAFrame) {
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    w.add_page({}, 1);
    const std::uint32_t offset = w.add_chunk(testsupport::item_chunk_properties({Rect{1, 2, 3, 4}, 50, {}, {}}));
    for (std::uint32_t i = 0; i < 1000; ++i) {
        w.add_reference({0x01, offset, i % 2 ? 1u : 2u, i % 3 ? std::optional(i) : std::nullopt});
    }
    const Parsed r = parse(w.build());
    ASSERT_EQ(r.publication.frames.size(), 1000u);
    // Ids run 0 for the document and 1 for the page, so the items start at 2. Frame 1 (i = 1) has
    // parent 1 (page 0) and reference id 1. Frame 3 (i = 3, a multiple of 3) has no reference id
    // and takes the chunk's 50. Frame 4 names id 2, the first item rather than a page, so it has
    // no page.
    EXPECT_EQ(r.publication.frames[1], (PlacedFrame{0, {}, 1, EmuRect{1, 2, 3, 4}, FrameKind::TextFrame}));
    EXPECT_EQ(r.publication.frames[3], (PlacedFrame{0, {}, 50, EmuRect{1, 2, 3, 4}, FrameKind::TextFrame}));
    EXPECT_EQ(r.publication.frames[4], (PlacedFrame{{}, {}, 4, EmuRect{1, 2, 3, 4}, FrameKind::TextFrame}));
}

// --- The Publisher 2000 note and the order of warnings -------------------------------------------------------

struct NoteCase {
    const char* name;
    bool is_2002_or_later;
    std::vector<std::uint32_t> item_types;
    bool note;
};

class Publisher2000Note : public testing::TestWithParam<NoteCase> {};

TEST_P(Publisher2000Note, FollowsVersionAndItems) {
    const NoteCase& c = GetParam();
    // The writer's marker follows the version: 0x2C for later files, 0x22 for 2000.
    ContentsWriter w(c.is_2002_or_later ? 0x2C : 0x22);
    w.add_document_chunk(100, 100);
    for (std::uint32_t type : c.item_types) w.add_item(type, {});
    const Parsed r = parse(w.build(), c.is_2002_or_later);
    EXPECT_EQ(r.warnings, c.note ? std::vector<std::string>{kPublisher2000} : std::vector<std::string>{});
}

// In these cases the note appears only for a 2000 file that has items but no frame from them.
// Holders alone make no frame, while a table makes one even without a rectangle.
INSTANTIATE_TEST_SUITE_P(Cases, Publisher2000Note,
                         testing::Values(NoteCase{"HoldersOnly", false, {0x30, 0x30}, true},
                                         NoteCase{"UnpositionedTableIsStillAFrame", false, {0x30, 0x10}, false},
                                         NoteCase{"NoItems", false, {}, false},
                                         NoteCase{"LaterVersion", true, {0x30}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LayoutTrailer, WarningsStandInTheirOrder) {
    ContentsWriter w(0x22);
    w.set_leading_blocks(PropertyWriter().u32(1, 0));
    w.add_item(0x30, {});
    w.add_page({}, 1);
    std::vector<std::uint8_t> contents = w.build();
    // Dropping one byte damages the last reference, the page. The holder reference before it is
    // still counted.
    contents.resize(contents.size() - 1);
    const Parsed r = parse(contents, false);
    EXPECT_EQ(r.warnings, (std::vector<std::string>{kTruncated, kNoDocument, kPublisher2000}));
    EXPECT_EQ(r.publication.group_holder_count, 1u);
}

// The first document reference decides even though its chunk lies outside the stream. The later
// sound one is ignored, and no kNoDocument is warned.
TEST(LayoutTrailer, FirstDocumentChunkDecidesEvenWhenItIsOutside) {
    ContentsWriter w;
    w.add_reference({0x44, 0xFFFFFF00, {}, {}});
    w.add_document_chunk(10, 20);
    const Parsed r = parse(w.build());
    EXPECT_FALSE(r.publication.page_width_emu);
    EXPECT_FALSE(r.publication.page_height_emu);
    EXPECT_TRUE(r.warnings.empty());
}

// Within property 0x12 containers, child 1 gives the width and child 2 the height, and the last
// value of each wins. The width becomes 7 from a 16-bit child. The valueless child 2 leaves the
// height at 6.
TEST(LayoutTrailer, PageSizeTakesTheLastOfEachChild) {
    ContentsWriter w;
    const std::uint32_t offset = w.add_chunk(PropertyWriter()
                                                 .container(0x12, PropertyWriter().u32(1, 5).u32(2, 6))
                                                 .u32(0x12, 1)  // not a container: stepped over
                                                 .container(0x12, PropertyWriter().u16(1, 7).bare(2, 0x11)));
    w.add_reference({0x44, offset, {}, {}});
    const Parsed r = parse(w.build());
    EXPECT_EQ(r.publication.page_width_emu, 7u);
    EXPECT_EQ(r.publication.page_height_emu, 6u);
}

// --- Many references to large chunks --------------------------------------------------------------------------

TEST(PageChunks, DistinctChunksAreSharedAndTheIdCapHoldsOverCopies) {
    ContentsWriter w;
    const std::uint32_t big = w.add_chunk(testsupport::page_chunk_properties({{1, 2, 3, 4, 5}, "Big", false}));
    const std::uint32_t small = w.add_chunk(testsupport::page_chunk_properties({{9}, {}, true}));
    for (int i = 0; i < 3; ++i) w.add_reference({0x43, big, {}, {}});
    w.add_reference({0x43, small, {}, {}});
    w.add_reference({0x43, big, {}, {}});
    const std::vector<std::uint8_t> contents = w.build();
    std::vector<std::string> warnings;
    const auto references = read_chunk_references(Bytes(contents), warnings);
    ASSERT_TRUE(references);

    // Plenty of reads but only 12 shape ids. Pages 0 and 1 take 5 each, page 2 gets the remaining
    // 2, and pages 3 and 4 get none, though their names and master flags stay.
    ChunkWalkBudget budget(1'000'000, 12);
    const std::vector<PageStructure> pages = parse_page_chunks(Bytes(contents), *references, budget);
    ASSERT_EQ(pages.size(), 5u);
    EXPECT_EQ(pages[0].shape_ids.size(), 5u);
    EXPECT_EQ(pages[1].shape_ids.size(), 5u);
    EXPECT_EQ(pages[2].shape_ids, (std::vector<std::uint32_t>{1, 2}));  // cut where the cap is reached
    EXPECT_EQ(pages[3], (PageStructure{{}, {}, true}));                  // name and master flag survive the cut
    EXPECT_EQ(pages[4], (PageStructure{{}, "Big", false}));
    EXPECT_TRUE(budget.shape_ids_cut());
    EXPECT_FALSE(budget.reads_exhausted());
}

// The numbers give 65,535 × 40,000 = 2,621,400,000 ids without the cap.
TEST(PageChunks, ManyReferencesToOneLargeChunkStayWithinTheCap) {
    // 65,535 references to one chunk of 40,000 ids (the document chunk's makes 65,536): without sharing and a
    // cap, 2.6 billion ids (10 GB) from a file of under 2 MB.
    ContentsWriter w;
    std::vector<std::uint32_t> shape_ids(40'000);
    for (std::uint32_t i = 0; i < shape_ids.size(); ++i) shape_ids[i] = i;
    const std::uint32_t chunk = w.add_chunk(testsupport::page_chunk_properties({shape_ids, "All", false}));
    w.add_document_chunk(100, 100);
    // With the document chunk's reference that makes 65,536, exactly kMaxReferences, so none is
    // dropped.
    for (int i = 0; i < 65'535; ++i) w.add_reference({0x43, chunk, {}, {}});
    const std::vector<std::uint8_t> contents = w.build();
    EXPECT_LT(contents.size(), 2'000'000u);

    const Parsed r = parse(contents);
    ASSERT_EQ(r.publication.page_structures.size(), 65'535u);
    std::uint64_t total = 0;
    for (const PageStructure& page : r.publication.page_structures) total += page.shape_ids.size();
    // The cap of 4,194,304 allows 104 full copies (4,160,000 ids) and 34,304 ids of the 105th;
    // every later structure keeps its name but no ids.
    EXPECT_EQ(total, kMaxShapeIdsKept);
    EXPECT_EQ(r.publication.page_structures[0].shape_ids, shape_ids);
    EXPECT_EQ(r.publication.page_structures.back().name, "All");
    EXPECT_EQ(r.warnings, std::vector<std::string>{kShapeIdsCut});
}

TEST(PageChunks, OverlappingChunksExhaustTheReadBudgetNotTheMachine) {
    // One chunk of 60,000 two-byte blocks, and 65,536 references to distinct offsets inside it: each offset
    // reads as a chunk reaching to the stream's end, so without a shared budget the walks would make billions
    // of reads.
    std::vector<std::uint8_t> filler;
    for (int i = 0; i < 60'000; ++i) {
        filler.push_back(0x01);
        filler.push_back(0xFF);
    }
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    const std::uint32_t region = w.add_chunk(PropertyWriter().raw(filler));
    for (std::uint32_t i = 0; i < 65'534; ++i) {
        // Odd i names page chunks and even i item chunks: 32,767 of each. Offsets step by 2 bytes,
        // so each lands on a block boundary of the filler, and i % 30,000 gives 30,000 distinct
        // offsets.
        w.add_reference({i % 2 ? 0x43u : 0x01u, region + 4 + (i % 30'000) * 2, {}, {}});
    }
    const std::vector<std::uint8_t> contents = w.build();

    const Parsed r = parse(contents);
    // Exhausting the read budget still leaves a structure per page reference and a frame per item,
    // with kReadsExhausted as the only warning.
    EXPECT_EQ(r.publication.page_structures.size(), 32'767u);
    EXPECT_EQ(r.publication.frames.size(), 32'767u);
    EXPECT_EQ(r.warnings, std::vector<std::string>{kReadsExhausted});
}

TEST(LayoutItems, AnItemChunkIsWalkedForItsRectangleOnlyOnce) {
    // Seven overlapping item chunks inside one run of 2-byte blocks, each reaching past 65,536 blocks. Each is
    // named twice, first with a shape id on the reference and then without, so the second reference needs the
    // chunk's own shape id. Walking each chunk once for its rectangle and once for the shape id fits the read
    // budget of this small stream; walking the rectangle again for the second reference would not.
    std::vector<std::uint8_t> filler;
    for (int i = 0; i < 70'000; ++i) {
        filler.push_back(0x01);
        filler.push_back(0xFF);
    }
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    const std::uint32_t region = w.add_chunk(PropertyWriter().raw(filler));
    for (std::uint32_t i = 0; i < 7; ++i) {
        const std::uint32_t offset = region + 4 + i * 2;
        w.add_reference({0x01, offset, {}, 100 + i});
        w.add_reference({0x01, offset, {}, {}});
    }
    const std::vector<std::uint8_t> contents = w.build();
    // Walking each of the 7 chunks twice, up to 65,536 reads each (kMaxChunkPropertyReads), takes
    // 14 × 65,536 = 917,504 reads, within 2^20 = 1,048,576. A third walk per chunk would need 21 ×
    // 65,536 = 1,376,256.
    ASSERT_LT(contents.size(), 500'000u);  // the budget is its floor of 2^20 reads

    const Parsed r = parse(contents);
    ASSERT_EQ(r.publication.frames.size(), 14u);
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    EXPECT_EQ(r.publication.frames[0], (PlacedFrame{{}, {}, 100, {}, FrameKind::TextFrame}));
    // Frame 0 takes shape id 100 from its reference. Frame 1 finds no 0x70 in the chunk and so
    // becomes a shape. Neither has a rectangle, since the filler holds no geometry.
    EXPECT_EQ(r.publication.frames[1], (PlacedFrame{{}, {}, {}, {}, FrameKind::Shape}));
}

}  // namespace
}  // namespace tw
