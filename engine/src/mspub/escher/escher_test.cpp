#include "mspub/escher/escher.h"

#include <gtest/gtest.h>

#include <limits>

#include "testsupport/escher_writer/escher_writer.h"

namespace tw {
namespace {

using testsupport::block_raw;
using testsupport::block_u32;
using testsupport::concat;
using testsupport::EscherWriter;
using testsupport::ShapeSpec;
using testsupport::WriterRect;
using V = std::vector<std::uint8_t>;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

EmuRect emu(WriterRect r) { return EmuRect{r.left, r.top, r.right, r.bottom}; }

// The shapes of a stream that must hold exactly one drawing.
Drawing only_drawing(const V& stream) {
    const auto drawings = scan_drawing_stream(stream);
    EXPECT_EQ(drawings.size(), 1u);
    return drawings.empty() ? Drawing{} : drawings.front();
}

// A stream with one drawing whose data is whatever `fill` writes.
template <typename Fill>
V one_drawing(Fill fill) {
    EscherWriter w;
    w.open(testsupport::kEscherDrawing);
    fill(w);
    return w.finish();
}

// ---- Scanning the stream ----------------------------------------------------------------------------------

V empty_shape_drawing() {
    return one_drawing([](EscherWriter& w) { w.open(testsupport::kEscherShape).close(); });
}

TEST(ScanDrawingStream, FindsDrawingsOnlyWhereRecordsLineUp) {
    const V drawing = empty_shape_drawing();
    struct Case {
        const char* name;
        V prefix;
        std::size_t drawings;
    };
    EscherWriter zero_length;
    zero_length.header(testsupport::kEscherDrawing, 0, 0x0F);
    EscherWriter group_holding_drawing;
    group_holding_drawing.open(testsupport::kEscherDrawingGroup).raw(drawing).close();
    const std::vector<Case> cases{
        {"nothing before", {}, 1},
        {"six bytes of junk are crossed in two-byte steps", V(6, 0xAB), 1},
        {"an odd amount of junk puts the record off the stride", V(5, 0xAB), 0},
        {"an empty drawing container is stepped over", zero_length.finish(), 1},
        {"a drawing inside a drawing group is skipped with it", group_holding_drawing.finish(), 1},
    };
    for (const auto& c : cases) {
        V stream = c.prefix;
        stream.insert(stream.end(), drawing.begin(), drawing.end());
        EXPECT_EQ(scan_drawing_stream(stream).size(), c.drawings) << c.name;
    }
}

TEST(ScanDrawingStream, DrawingPassingTheStreamEndIsNotRead) {
    V stream = empty_shape_drawing();
    stream[4] = static_cast<std::uint8_t>(stream[4] + 1);  // one byte more than there is
    EXPECT_TRUE(scan_drawing_stream(stream).empty());
}

TEST(ScanDrawingStream, DrawingsWithoutShapeContainersAreDropped) {
    EscherWriter w;
    w.open(testsupport::kEscherDrawing).atom(0xF008, V(8, 0)).open(testsupport::kEscherGroup).close().close();
    w.raw(empty_shape_drawing());
    const auto drawings = scan_drawing_stream(w.finish());
    ASSERT_EQ(drawings.size(), 1u);
    EXPECT_EQ(drawings[0], Drawing{DrawingShape{}});  // an empty shape container still makes a shape
}

TEST(ScanDrawingStream, StopsAfterItsHeaderCap) {
    // Zero bytes are headers of type 0; each is examined and stepped over by two bytes.
    for (const auto& [junk, found] : {std::pair<std::size_t, std::size_t>{2 * (kMaxScannedHeaders - 1), 1},
                                      {2 * kMaxScannedHeaders, 0}}) {
        V stream(junk, 0);
        const V drawing = empty_shape_drawing();
        stream.insert(stream.end(), drawing.begin(), drawing.end());
        EXPECT_EQ(scan_drawing_stream(stream).size(), found) << junk;
    }
}

TEST(ScanDrawingStream, VisitorReceivesTheSameDrawingsInOrder) {
    ShapeSpec a;
    a.client_id = 1;
    ShapeSpec b;
    b.client_id = 2;
    const V stream = testsupport::drawing_stream({{a}, {}, {b, a}});
    std::vector<Drawing> seen;
    scan_drawing_stream(stream, [&](Drawing&& d) { seen.push_back(std::move(d)); });
    const auto all = scan_drawing_stream(stream);
    EXPECT_EQ(seen, all);
    ASSERT_EQ(all.size(), 3u);  // the writer gives every drawing a group shape, so none is empty
    ASSERT_EQ(all[2].size(), 3u);
    EXPECT_EQ(all[2][1].client_id, 2u);
}

// ---- Reading one shape container ----------------------------------------------------------------------------

DrawingShape read_one_shape(const std::function<void(EscherWriter&)>& children) {
    const V stream = one_drawing([&](EscherWriter& w) {
        w.open(testsupport::kEscherShape);
        children(w);
    });
    const Drawing d = only_drawing(stream);
    EXPECT_EQ(d.size(), 1u);
    return d.empty() ? DrawingShape{} : d.front();
}

TEST(ReadShape, ClientAnchorNeedsAPositiveSize) {
    struct Case {
        const char* name;
        V blocks;
        std::optional<EmuRect> anchor;
    };
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const std::vector<Case> cases{
        {"all four", concat({block_u32(1, 10), block_u32(2, 20), block_u32(3, 30), block_u32(4, 40)}),
         EmuRect{10, 20, 30, 40}},
        {"any order, signed", concat({block_u32(4, u(-1)), block_u32(3, u(-5)), block_u32(2, u(-9)),
                                      block_u32(1, u(-7))}),
         EmuRect{-7, -9, -5, -1}},
        {"left equal to right", concat({block_u32(1, 10), block_u32(2, 20), block_u32(3, 10), block_u32(4, 40)}),
         std::nullopt},
        {"top above bottom reversed", concat({block_u32(1, 10), block_u32(2, 50), block_u32(3, 30), block_u32(4, 40)}),
         std::nullopt},
        {"a left-out bottom reads 0, above the top", concat({block_u32(1, 10), block_u32(2, 20), block_u32(3, 30)}),
         std::nullopt},
        {"first of a repeated property wins", concat({block_u32(1, 10), block_u32(1, 25), block_u32(2, 20),
                                                       block_u32(3, 30), block_u32(4, 40)}),
         EmuRect{10, 20, 30, 40}},
        {"16-bit forms count", concat({testsupport::block_u16(1, 1), testsupport::block_u16(2, 2),
                                       testsupport::block_u16(3, 3), testsupport::block_u16(4, 4)}),
         EmuRect{1, 2, 3, 4}},
        {"an unreadable block ends the search", concat({block_u32(1, u(-10)), block_u32(2, u(-20)), block_u32(3, 30),
                                                        V{4, 0x20, 1}}),
         EmuRect{-10, -20, 30, 0}},
    };
    for (const auto& c : cases) {
        const DrawingShape s = read_one_shape(
            [&](EscherWriter& w) { w.client_record(testsupport::kEscherClientAnchor, c.blocks); });
        EXPECT_EQ(s.anchor, c.anchor) << c.name;
    }
}

TEST(ReadShape, ClientAnchorLeavesOutEdgesOnThePageCentre) {
    // Edges are measured from the page's centre and one that lies on it is not written: it reads 0.
    struct Case {
        const char* name;
        WriterRect rect;
        std::uint8_t edges;  // bit 0 left .. bit 3 bottom
        std::optional<EmuRect> anchor;
    };
    const std::vector<Case> cases{
        {"left left out", {0, -100, 300, 200}, 0b1110, EmuRect{0, -100, 300, 200}},
        {"top left out", {-100, 0, 300, 200}, 0b1101, EmuRect{-100, 0, 300, 200}},
        {"right left out", {-300, -100, 0, 200}, 0b1011, EmuRect{-300, -100, 0, 200}},
        {"bottom left out", {-300, -200, 100, 0}, 0b0111, EmuRect{-300, -200, 100, 0}},
        {"left and top left out", {0, 0, 300, 200}, 0b1100, EmuRect{0, 0, 300, 200}},
        {"all four left out", {0, 0, 0, 0}, 0b0000, std::nullopt},
        {"a vertical line", {10, -100, 10, 200}, 0b1111, std::nullopt},
        {"a line along the centre, top and bottom left out", {-100, 0, 300, 0}, 0b0101, std::nullopt},
    };
    for (const auto& c : cases) {
        const DrawingShape s = read_one_shape([&](EscherWriter& w) { w.client_anchor(c.rect, c.edges); });
        EXPECT_EQ(s.anchor, c.anchor) << c.name;
    }
}

TEST(ReadShape, ClientBlockListIsClippedToItsLengthAndRecord) {
    struct Case {
        const char* name;
        std::optional<std::uint32_t> declared;
        std::optional<std::uint32_t> textbox;
    };
    // Property 2 first, property 1 at data offset 10: a list of 10 bytes or less stops before it.
    const V blocks = concat({block_u32(2, 5), block_u32(1, 77)});
    const std::vector<Case> cases{
        {"length as written", std::nullopt, 77u},
        {"length 0 counts as 4: no blocks", 0u, std::nullopt},
        {"length 10 stops before property 1", 10u, std::nullopt},
        {"length 12 lets property 1 start", 12u, 77u},
        {"length past the record is clipped to it", 0x7FFFFFFFu, 77u},
    };
    for (const auto& c : cases) {
        const DrawingShape s = read_one_shape([&](EscherWriter& w) {
            w.client_record(testsupport::kEscherClientTextbox, blocks, c.declared);
        });
        EXPECT_EQ(s.textbox_id, c.textbox) << c.name;
    }
}

TEST(ReadShape, ClientSearchReadsAtMost64Blocks) {
    for (const auto& [filler, found] : {std::pair<std::size_t, bool>{63, true}, {64, false}}) {
        V blocks;
        for (std::size_t i = 0; i < filler; ++i) {
            const V b = block_u32(9, 0);
            blocks.insert(blocks.end(), b.begin(), b.end());
        }
        const V last = block_u32(1, 5);
        blocks.insert(blocks.end(), last.begin(), last.end());
        const DrawingShape s =
            read_one_shape([&](EscherWriter& w) { w.client_record(testsupport::kEscherClientData, blocks); });
        EXPECT_EQ(s.client_id.has_value(), found) << filler;
    }
}

TEST(ReadShape, PropertyTablesSetPicturesFromNonZeroEntries) {
    struct Case {
        const char* name;
        std::vector<testsupport::EscherProperty> entries;
        std::uint16_t type;
        std::optional<std::uint16_t> instance;
        std::optional<std::uint32_t> picture;
        std::optional<std::uint32_t> fill;
    };
    const std::vector<Case> cases{
        {"top two bits of the id ignored", {{0x4104, 3}}, testsupport::kEscherProperties, {}, 3u, {}},
        {"value 0 sets nothing", {{0x104, 0}}, testsupport::kEscherProperties, {}, {}, {}},
        {"fill picture from the tertiary table", {{0x186, 9}}, testsupport::kEscherTertiaryProperties, {}, {}, 9u},
        {"a later entry wins", {{0x104, 3}, {0x104, 4}, {0x104, 0}}, testsupport::kEscherProperties, {}, 4u, {}},
        {"entries past the instance count are not read", {{0x1FF, 1}, {0x104, 3}},
         testsupport::kEscherProperties, 1, {}, {}},
        {"an instance count past the record reads what is there", {{0x104, 3}},
         testsupport::kEscherProperties, 4000, 3u, {}},
    };
    for (const auto& c : cases) {
        const DrawingShape s = read_one_shape([&](EscherWriter& w) {
            w.properties(c.entries, c.type, c.instance);
            w.atom(0xF00E, V(12, 0x04));  // looks like further entries, but it is another record
        });
        EXPECT_EQ(s.picture_id, c.picture) << c.name;
        EXPECT_EQ(s.fill_picture_id, c.fill) << c.name;
    }
}

TEST(ReadShape, PropertyTablesGiveRotationAndCrop) {
    using testsupport::fixed_16_16;
    struct Case {
        const char* name;
        std::vector<testsupport::EscherProperty> entries;
        std::optional<std::int32_t> rotation;
        std::optional<PictureCrop> crop;
    };
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const std::int32_t quarter = fixed_16_16(0.25);
    const std::int32_t eighth = fixed_16_16(0.125);
    constexpr std::uint16_t kComplex = 0x8000;
    const std::vector<Case> cases{
        {"rotation", {{testsupport::kPropRotation, u(fixed_16_16(90))}}, fixed_16_16(90), {}},
        {"a negative rotation keeps its sign", {{testsupport::kPropRotation, u(fixed_16_16(-90))}}, fixed_16_16(-90),
         {}},
        {"a complex rotation is no angle", {{testsupport::kPropRotation | kComplex, u(fixed_16_16(90))}}, {}, {}},
        {"crop from the top", {{testsupport::kPropCropTop, u(quarter)}}, {}, PictureCrop{quarter, 0, 0, 0}},
        {"crop from the bottom", {{testsupport::kPropCropBottom, u(quarter)}}, {}, PictureCrop{0, quarter, 0, 0}},
        {"crop from the left", {{testsupport::kPropCropLeft, u(quarter)}}, {}, PictureCrop{0, 0, quarter, 0}},
        {"crop from the right", {{testsupport::kPropCropRight, u(quarter)}}, {}, PictureCrop{0, 0, 0, quarter}},
        {"a negative crop keeps its sign", {{testsupport::kPropCropLeft, u(-eighth)}}, {},
         PictureCrop{0, 0, -eighth, 0}},
        {"all four sides", {{testsupport::kPropCropRight, 4}, {testsupport::kPropCropLeft, 3},
                            {testsupport::kPropCropBottom, 2}, {testsupport::kPropCropTop, 1}},
         {}, PictureCrop{1, 2, 3, 4}},
        {"zero on every side is no crop", {{testsupport::kPropCropTop, 0}, {testsupport::kPropCropBottom, 0},
                                           {testsupport::kPropCropLeft, 0}, {testsupport::kPropCropRight, 0}},
         {}, {}},
        {"a complex crop is no crop", {{testsupport::kPropCropTop | kComplex, u(quarter)}}, {}, {}},
        {"the picture after the crops is no crop", {{testsupport::kPropPicture, 3}}, {}, {}},
        {"nor the property before them", {{0x0FF, 3}}, {}, {}},
    };
    for (const auto& c : cases) {
        const DrawingShape s = read_one_shape([&](EscherWriter& w) { w.properties(c.entries); });
        EXPECT_EQ(s.rotation, c.rotation) << c.name;
        EXPECT_EQ(s.crop, c.crop) << c.name;
    }
}

TEST(ReadShape, LaterRecordsReplaceAndUnusableOnesClear) {
    const WriterRect r{1, 2, 3, 4};
    const DrawingShape s = read_one_shape([&](EscherWriter& w) {
        w.group_rect(r).atom(testsupport::kEscherGroupRect, V(15, 0));      // too short: cleared
        w.child_anchor(r).child_anchor(WriterRect{5, 6, 7, 8});              // replaced
        w.client_anchor(r).client_record(testsupport::kEscherClientAnchor, block_u32(1, 1));  // cleared
        w.client_data(4).client_record(testsupport::kEscherClientData, block_u32(2, 1));       // cleared
        w.client_textbox(4).client_textbox(6);                                                  // replaced
        w.properties({{0x104, 8}}).properties({{0x1FF, 1}});  // a table without the picture leaves it
        w.shape_atom(1, true).atom(testsupport::kEscherShapeAtom, V{0, 0, 0, 0, 0, 0, 0, 0});  // replaced
    });
    DrawingShape expected;
    expected.child_anchor = EmuRect{5, 6, 7, 8};
    expected.textbox_id = 6;
    expected.picture_id = 8;
    EXPECT_EQ(s, expected);
}

TEST(ReadShape, ChildRecordPassingTheContainerEndsTheShape) {
    const DrawingShape s = read_one_shape([&](EscherWriter& w) {
        w.client_data(3);
        w.atom(testsupport::kEscherClientTextbox, V{}, 0, 100);  // claims more than the container holds
        w.client_textbox(4);
    });
    EXPECT_EQ(s.client_id, 3u);
    EXPECT_FALSE(s.textbox_id.has_value());
}

// ---- Walking containers -------------------------------------------------------------------------------------

TEST(ParseDrawingContainer, ShapesBelowTheSixteenthLevelAreNotRead) {
    for (const auto& [levels, shapes] : {std::pair<int, std::size_t>{15, 1}, {16, 0}}) {
        EscherWriter w;
        for (int i = 0; i < levels; ++i) w.open(i % 2 ? testsupport::kEscherSolver : testsupport::kEscherBlipStore);
        w.open(testsupport::kEscherShape);
        const V data = w.finish();
        EXPECT_EQ(parse_drawing_container(data, 0, data.size(), 0).size(), shapes) << levels;
    }
}

TEST(ParseDrawingContainer, OneListHoldsAtMost65536Shapes) {
    EscherWriter w;
    for (std::uint64_t i = 0; i <= kMaxShapesPerList; ++i) w.open(testsupport::kEscherShape).close();
    const V data = w.finish();
    EXPECT_EQ(parse_drawing_container(data, 0, data.size(), 0).size(), kMaxShapesPerList);
}

TEST(ParseDrawingContainer, RecordPassingTheSpanEndsTheWalkKeepingEarlierShapes) {
    EscherWriter w;
    w.open(testsupport::kEscherShape).client_data(1).close();
    w.header(testsupport::kEscherShape, 64);
    w.open(testsupport::kEscherShape).client_data(2).close();
    const V data = w.finish();
    const Drawing d = parse_drawing_container(data, 0, data.size(), 0);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].client_id, 1u);
    // A span reaching past the stream lets the long record be read, with only the bytes that are there: the
    // shape container after it becomes its (ignored) child.
    const Drawing wide = parse_drawing_container(data, 0, data.size() + 1000, 0);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_EQ(wide[1], DrawingShape{});
}

// ---- Group mapping --------------------------------------------------------------------------------------------

ShapeSpec group_shape(std::optional<WriterRect> anchor, std::optional<WriterRect> child, std::optional<WriterRect> space) {
    ShapeSpec s;
    s.group = true;
    s.anchor = anchor;
    s.child_anchor = child;
    s.group_rect = space;
    return s;
}

ShapeSpec member(WriterRect child) {
    ShapeSpec s;
    s.child_anchor = child;
    return s;
}

// A group container: its own shape, then members and nested groups written by `inner`.
void write_group(EscherWriter& w, const ShapeSpec& group, const std::function<void(EscherWriter&)>& inner) {
    w.open(testsupport::kEscherGroup);
    w.shape(group);
    inner(w);
    w.close();
}

std::vector<std::optional<EmuRect>> anchors_of(const Drawing& d) {
    std::vector<std::optional<EmuRect>> out;
    for (const auto& s : d) out.push_back(s.anchor);
    return out;
}

TEST(GroupMapping, MembersOfAnAnchoredGroupLandOnThePage) {
    struct Case {
        const char* name;
        WriterRect group_anchor;
        WriterRect space;
        WriterRect child;
        std::optional<EmuRect> mapped;
    };
    const std::vector<Case> cases{
        {"scaled into the anchor", {1000, 1000, 3000, 2000}, {0, 0, 200, 100}, {50, 50, 150, 100},
         EmuRect{1500, 1500, 2500, 2000}},
        {"zero-width child", {1000, 1000, 3000, 2000}, {0, 0, 200, 100}, {50, 50, 50, 100}, std::nullopt},
        {"truncation toward zero", {0, 0, 10, 10}, {0, 0, 3, 3}, {-1, 1, 2, 2}, EmuRect{-3, 3, 6, 6}},
        {"empty group space", {0, 0, 10, 10}, {5, 0, 5, 10}, {0, 0, 1, 1}, std::nullopt},
        {"inverted group space", {0, 0, 10, 10}, {0, 10, 10, 0}, {0, 0, 1, 1}, std::nullopt},
        // The products here need more than 64 bits; the exact result is the identity.
        {"full-range spaces", {kMin, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}, {0, -5, kMax, kMax},
         EmuRect{0, -5, kMax, kMax}},
        {"result beyond 32 bits", {kMin, kMin, kMax, kMax}, {kMin, kMin, kMin + 1, kMin + 1}, {kMin, kMin, kMax, kMax},
         std::nullopt},
        {"left beyond 32 bits", {kMax - 10, 0, kMax, 10}, {0, 0, 1, 10}, {-kMax, 0, 0, 10}, std::nullopt},
        {"right exactly at the limit", {kMax - 10, 0, kMax, 10}, {0, 0, 10, 10}, {5, 0, 10, 10},
         EmuRect{kMax - 5, 0, kMax, 10}},
    };
    for (const auto& c : cases) {
        const V stream = one_drawing([&](EscherWriter& w) {
            write_group(w, group_shape(c.group_anchor, std::nullopt, c.space),
                        [&](EscherWriter& g) { g.shape(member(c.child)); });
        });
        const Drawing d = only_drawing(stream);
        ASSERT_EQ(d.size(), 2u) << c.name;
        EXPECT_EQ(d[1].anchor, c.mapped) << c.name;
        EXPECT_EQ(d[1].child_anchor, emu(c.child)) << c.name;  // the child anchor stays as read
    }
}

TEST(GroupMapping, MembersWithTheirOwnAnchorAreLeftAlone) {
    ShapeSpec anchored = member({50, 50, 150, 100});
    anchored.anchor = WriterRect{7, 7, 9, 9};
    const V stream = one_drawing([&](EscherWriter& w) {
        write_group(w, group_shape(WriterRect{1000, 1000, 3000, 2000}, std::nullopt, WriterRect{0, 0, 200, 100}),
                    [&](EscherWriter& g) { g.shape(anchored); });
    });
    EXPECT_EQ(only_drawing(stream)[1].anchor, (EmuRect{7, 7, 9, 9}));
}

TEST(GroupMapping, NestedGroupsComposeTheirMappings) {
    const WriterRect outer_anchor{1000, 1000, 3000, 2000};
    const WriterRect outer_space{0, 0, 200, 100};
    struct Case {
        const char* name;
        ShapeSpec inner_group;
        std::vector<std::optional<EmuRect>> anchors;  // outer group, inner group, inner member, outer member
    };
    const std::vector<Case> cases{
        // The inner group sits at (0,0)-(100,100) of the outer space, which is (1000,1000)-(2000,2000) on the
        // page; its 10x10 space puts the member's (5,5)-(10,10) at (1500,1500)-(2000,2000).
        {"inner group placed only by its child anchor",
         group_shape(std::nullopt, WriterRect{0, 0, 100, 100}, WriterRect{0, 0, 10, 10}),
         {emu(outer_anchor), EmuRect{1000, 1000, 2000, 2000}, EmuRect{1500, 1500, 2000, 2000},
          EmuRect{1000, 1000, 2000, 2000}}},
        {"inner group with its own page anchor maps its members itself",
         group_shape(WriterRect{0, 0, 20, 20}, WriterRect{0, 0, 100, 100}, WriterRect{0, 0, 10, 10}),
         {emu(outer_anchor), EmuRect{0, 0, 20, 20}, EmuRect{10, 10, 20, 20}, EmuRect{1000, 1000, 2000, 2000}}},
        {"inner group without a child anchor leaves its members unplaced",
         group_shape(std::nullopt, std::nullopt, WriterRect{0, 0, 10, 10}),
         {emu(outer_anchor), std::nullopt, std::nullopt, EmuRect{1000, 1000, 2000, 2000}}},
        {"inner group without a group rectangle leaves its members unplaced",
         group_shape(std::nullopt, WriterRect{0, 0, 100, 100}, std::nullopt),
         {emu(outer_anchor), EmuRect{1000, 1000, 2000, 2000}, std::nullopt, EmuRect{1000, 1000, 2000, 2000}}},
        {"inner group with an anchor but no group rectangle leaves its members unplaced",
         group_shape(WriterRect{0, 0, 20, 20}, WriterRect{0, 0, 100, 100}, std::nullopt),
         {emu(outer_anchor), EmuRect{0, 0, 20, 20}, std::nullopt, EmuRect{1000, 1000, 2000, 2000}}},
        {"inner mapping out of range leaves its members unplaced",
         group_shape(std::nullopt, WriterRect{kMin, 0, kMax, 100}, WriterRect{0, 0, 1, 10}),
         {emu(outer_anchor), std::nullopt, std::nullopt, EmuRect{1000, 1000, 2000, 2000}}},
    };
    for (const auto& c : cases) {
        const V stream = one_drawing([&](EscherWriter& w) {
            write_group(w, group_shape(outer_anchor, std::nullopt, outer_space), [&](EscherWriter& g) {
                write_group(g, c.inner_group, [](EscherWriter& i) { i.shape(member({5, 5, 10, 10})); });
                g.shape(member({0, 0, 100, 100}));
            });
        });
        EXPECT_EQ(anchors_of(only_drawing(stream)), c.anchors) << c.name;
    }
}

TEST(GroupMapping, ThreeLevelsComposeDownToThePage) {
    // Page group (0,0)-(800,800) over space 0..8; middle group covers (0,0)-(4,4) of it over space 0..40;
    // inner group covers (20,20)-(40,40) of that over space 0..2; the member fills (1,1)-(2,2) of the inner space.
    const V stream = one_drawing([&](EscherWriter& w) {
        write_group(w, group_shape(WriterRect{0, 0, 800, 800}, std::nullopt, WriterRect{0, 0, 8, 8}),
                    [&](EscherWriter& a) {
                        write_group(a, group_shape(std::nullopt, WriterRect{0, 0, 4, 4}, WriterRect{0, 0, 40, 40}),
                                    [&](EscherWriter& b) {
                                        write_group(b,
                                                    group_shape(std::nullopt, WriterRect{20, 20, 40, 40},
                                                                WriterRect{0, 0, 2, 2}),
                                                    [&](EscherWriter& c) { c.shape(member({1, 1, 2, 2})); });
                                    });
                    });
    });
    const Drawing d = only_drawing(stream);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[3].anchor, (EmuRect{300, 300, 400, 400}));
}

TEST(GroupMapping, UnanchoredTopLevelGroupPlacesNothing) {
    const V stream = one_drawing([&](EscherWriter& w) {
        write_group(w, group_shape(std::nullopt, std::nullopt, WriterRect{0, 0, 10, 10}),
                    [&](EscherWriter& g) { g.shape(member({1, 1, 2, 2})); });
    });
    EXPECT_EQ(anchors_of(only_drawing(stream)), (std::vector<std::optional<EmuRect>>{std::nullopt, std::nullopt}));
}

TEST(GroupMapping, GroupAnchorLeavingOutAnEdgeStillPlacesItsMembers) {
    // The group's left edge lies on the page's centre and is not written; it is (0,-1000)-(2000,1000), ten EMU
    // to a unit of its space, so the member's (100,100)-(200,200) lands at (1000,0)-(2000,1000).
    ShapeSpec group = group_shape(WriterRect{0, -1000, 2000, 1000}, std::nullopt, WriterRect{0, 0, 200, 200});
    group.anchor_edges = 0b1110;
    const V stream = one_drawing([&](EscherWriter& w) {
        write_group(w, group, [](EscherWriter& g) { g.shape(member({100, 100, 200, 200})); });
    });
    EXPECT_EQ(anchors_of(only_drawing(stream)),
              (std::vector<std::optional<EmuRect>>{EmuRect{0, -1000, 2000, 1000}, EmuRect{1000, 0, 2000, 1000}}));
}

// ---- Rotated groups -------------------------------------------------------------------------------------------

ShapeSpec turned(ShapeSpec s, double degrees) {
    s.rotation = testsupport::fixed_16_16(degrees);
    return s;
}

TEST(GroupRotation, MembersTurnClockwiseAboutTheGroupsCentre) {
    // The group is 400 x 100 unturned, at (1000,1000)-(1400,1100) one EMU to a unit, centre (1200,1050). Turned
    // into the quarters around the sides it is stored with its sides swapped about that centre:
    // (1150,850)-(1250,1250). The member is its top-left part (0,0)-(100,50): before the turn 200..100 left of
    // the centre and 50..0 above it. Clockwise with y down, a point (dx, dy) from the centre goes to (-dy, dx) by
    // a quarter turn, to (-dx, -dy) by a half and to (dy, -dx) by three quarters.
    const WriterRect upright{1000, 1000, 1400, 1100};
    const WriterRect on_its_side{1150, 850, 1250, 1250};
    struct Case {
        const char* name;
        double degrees;
        WriterRect stored;
        EmuRect placed;
    };
    const std::vector<Case> cases{
        {"unrotated", 0, upright, {1000, 1000, 1100, 1050}},
        // dx -200..-100, dy -50..0 become x 0..50 and y -200..-100 from the centre: the left end goes to the top.
        {"a quarter turn", 90, on_its_side, {1200, 850, 1250, 950}},
        {"a half turn", 180, upright, {1300, 1050, 1400, 1100}},
        {"three quarters", 270, on_its_side, {1150, 1150, 1200, 1250}},
        {"-90 degrees is three quarters", -90, on_its_side, {1150, 1150, 1200, 1250}},
        // cos 30 = 0.866, sin 30 = 0.5; x = dx cos - dy sin, y = dx sin + dy cos at the corners:
        // (-200,-50) -> (-148.2,-143.3), (-100,-50) -> (-61.6,-93.3), (-100,0) -> (-86.6,-50), (-200,0) ->
        // (-173.2,-100). Across -173.2..-61.6 and down -143.3..-50 from (1200,1050): (1026.8,906.7)-(1138.4,1000),
        // rounded.
        {"30 degrees", 30, upright, {1027, 907, 1138, 1000}},
    };
    for (const auto& c : cases) {
        const ShapeSpec group = turned(group_shape(c.stored, std::nullopt, WriterRect{0, 0, 400, 100}), c.degrees);
        const V stream = one_drawing(
            [&](EscherWriter& w) { write_group(w, group, [](EscherWriter& g) { g.shape(member({0, 0, 100, 50})); }); });
        const Drawing d = only_drawing(stream);
        ASSERT_EQ(d.size(), 2u) << c.name;
        EXPECT_EQ(d[1].anchor, c.placed) << c.name;
    }
}

TEST(GroupRotation, RowOfDotsInAQuarterTurnedGroupKeepsTheirSize) {
    // A row of four 10 x 10 dots, 100 apart, across a 400 x 10 group turned a quarter: unturned it stands at
    // (1000,1000)-(1400,1010), centre (1200,1005), stored as (1195,805)-(1205,1205). Dot i spans dx
    // -200+100i..-190+100i and dy -5..5, so it lands at x 1195..1205 and y 805+100i..815+100i: a column of dots.
    const ShapeSpec group =
        turned(group_shape(WriterRect{1195, 805, 1205, 1205}, std::nullopt, WriterRect{0, 0, 400, 10}), 90);
    const V stream = one_drawing([&](EscherWriter& w) {
        write_group(w, group, [](EscherWriter& g) {
            for (std::int32_t i = 0; i < 4; ++i) g.shape(member({100 * i, 0, 100 * i + 10, 10}));
        });
    });
    const Drawing d = only_drawing(stream);
    ASSERT_EQ(d.size(), 5u);
    for (std::int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(d[static_cast<std::size_t>(i) + 1].anchor, (EmuRect{1195, 805 + 100 * i, 1205, 815 + 100 * i}))
            << "dot " << i;
    }
}

TEST(GroupRotation, NestedGroupsComposeTheirTurns) {
    struct Case {
        const char* name;
        ShapeSpec outer;
        ShapeSpec inner;
        WriterRect member;
        std::vector<std::optional<EmuRect>> anchors;  // outer group, inner group, member
    };
    // The quarter-turned outer group of the last two cases: 200 x 100 unturned at (1000,1000)-(1200,1100), one
    // EMU to a unit, centre (1100,1050); a point (dx, dy) from the centre goes to (-dy, dx).
    const ShapeSpec turned_outer =
        turned(group_shape(WriterRect{1050, 950, 1150, 1150}, std::nullopt, WriterRect{0, 0, 200, 100}), 90);
    const std::vector<Case> cases{
        // Outer: ten EMU to a unit. Inner: 40 x 20 unturned at (60,90)-(100,110) of the outer space, centre
        // (80,100), stored as (70,80)-(90,120). The member, its left quarter (60..70 across), spans dx -20..-10
        // and dy -10..10: turned it is x 70..90, y 80..90, the top quarter of the inner group, times ten.
        {"a quarter-turned group in an unrotated one",
         group_shape(WriterRect{0, 0, 2000, 2000}, std::nullopt, WriterRect{0, 0, 200, 200}),
         turned(group_shape(std::nullopt, WriterRect{70, 80, 90, 120}, WriterRect{0, 0, 40, 20}), 90),
         {0, 0, 10, 20},
         {EmuRect{0, 0, 2000, 2000}, EmuRect{700, 800, 900, 1200}, EmuRect{700, 800, 900, 900}}},
        // Inner: the outer space's left half (0,0)-(100,100), ten units to one of its own. The member (0,0)-(5,5)
        // is (0,0)-(50,50) of the outer space, dx -100..-50 and dy -50..0: turned, x 1100..1150 and y 950..1000.
        // The inner group's dx -100..0 and dy -50..50 turn to x 1050..1150 and y 950..1050.
        {"an unrotated group in a quarter-turned one", turned_outer,
         group_shape(std::nullopt, WriterRect{0, 0, 100, 100}, WriterRect{0, 0, 10, 10}), {0, 0, 5, 5},
         {EmuRect{1050, 950, 1150, 1150}, EmuRect{1050, 950, 1150, 1050}, EmuRect{1100, 950, 1150, 1000}}},
        // Inner: 100 x 50 unturned at (0,25)-(100,75) of the outer space, centre (50,50), stored as (25,0)-(75,100).
        // Its left half (0,25)-(50,75), dx -50..0 and dy -25..25, turns to (25,0)-(75,50). In the outer group
        // that is dx -75..-25 and dy -50..0 from (1100,1050): x 1100..1150, y 975..1025. The inner group's stored
        // (25,0)-(75,100) is dx -75..-25 and dy -50..50: x 1050..1150, y 975..1025.
        {"a quarter-turned group in a quarter-turned one", turned_outer,
         turned(group_shape(std::nullopt, WriterRect{25, 0, 75, 100}, WriterRect{0, 0, 100, 50}), 90),
         {0, 0, 50, 50},
         {EmuRect{1050, 950, 1150, 1150}, EmuRect{1050, 975, 1150, 1025}, EmuRect{1100, 975, 1150, 1025}}},
    };
    for (const auto& c : cases) {
        const V stream = one_drawing([&](EscherWriter& w) {
            write_group(w, c.outer, [&](EscherWriter& g) {
                write_group(g, c.inner, [&](EscherWriter& i) { i.shape(member(c.member)); });
            });
        });
        EXPECT_EQ(anchors_of(only_drawing(stream)), c.anchors) << c.name;
    }
}

TEST(GroupRotation, TurnedInnerGroupPlacesMembersSmallerThanAUnitOfTheOuterSpace) {
    // Outer: 10000 EMU to a unit of its 0..10 space. Inner: covering the whole outer space, a tenth of an outer
    // unit to one of its own, turned by half. The member (10,10)-(14,14) is (1,1)-(1.4,1.4) of the outer space;
    // turned about (5,5) it is (8.6,8.6)-(9,9), 4000 EMU square on the page at (86000,86000). Only the page
    // rectangle is rounded: rounding the outline in outer units on the way makes it (9,9)-(9,9) and loses it.
    const V stream = one_drawing([&](EscherWriter& w) {
        write_group(w, group_shape(WriterRect{0, 0, 100000, 100000}, std::nullopt, WriterRect{0, 0, 10, 10}),
                    [&](EscherWriter& g) {
                        write_group(g,
                                    turned(group_shape(std::nullopt, WriterRect{0, 0, 10, 10},
                                                       WriterRect{0, 0, 100, 100}),
                                           180),
                                    [](EscherWriter& i) { i.shape(member({10, 10, 14, 14})); });
                    });
    });
    const Drawing d = only_drawing(stream);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[2].anchor, (EmuRect{86000, 86000, 90000, 90000}));
}

// ---- Group membership and the background ----------------------------------------------------------------------

ShapeSpec flagged_background() {
    ShapeSpec s;
    s.extra_flags = testsupport::kShapeFlagBackground;
    return s;
}

TEST(ShapePlace, EachShapeNamesTheOwnShapeOfItsInnermostGroup) {
    // A group's own shape belongs to the group around it; its members and nested groups' own shapes to it.
    const ShapeSpec plain;
    const ShapeSpec group = group_shape(std::nullopt, std::nullopt, WriterRect{0, 0, 10, 10});
    const V stream = one_drawing([&](EscherWriter& w) {
        w.shape(plain);                                          // 0: directly in the drawing
        write_group(w, group, [&](EscherWriter& p) {             // 1: the patriarch
            p.shape(plain);                                      // 2
            write_group(p, group, [&](EscherWriter& g) {         // 3
                g.shape(plain);                                  // 4
                write_group(g, group, [&](EscherWriter& h) {     // 5
                    h.shape(plain);                              // 6
                });
                g.shape(plain);                                  // 7: after a nested group closes
            });
            p.shape(plain);                                      // 8
        });
        w.shape(plain);                                          // 9: after the patriarch
    });
    std::vector<std::optional<std::size_t>> groups;
    for (const DrawingShape& s : only_drawing(stream)) groups.push_back(s.group);
    const std::vector<std::optional<std::size_t>> expected{std::nullopt, std::nullopt, 1u, 1u, 3u,
                                                           3u,           5u,           3u, 1u, std::nullopt};
    EXPECT_EQ(groups, expected);
}

TEST(ShapePlace, OnlyAFlaggedShapeDirectlyInTheDrawingIsTheBackground) {
    const ShapeSpec group = group_shape(std::nullopt, std::nullopt, WriterRect{0, 0, 10, 10});
    ShapeSpec flagged_group = group;
    flagged_group.extra_flags = testsupport::kShapeFlagBackground;
    const V stream = one_drawing([&](EscherWriter& w) {
        write_group(w, flagged_group, [&](EscherWriter& p) {     // 0: a group's own shape
            p.shape(flagged_background());                       // 1: a member
            write_group(p, flagged_group, [&](EscherWriter& g) { // 2: a nested group's own shape
                g.shape(flagged_background());                   // 3: a member of the nested group
            });
        });
        w.shape(flagged_background());                           // 4: directly in the drawing
        w.shape(ShapeSpec{});                                    // 5: directly in the drawing, not flagged
    });
    std::vector<bool> background;
    for (const DrawingShape& s : only_drawing(stream)) background.push_back(s.is_background);
    EXPECT_EQ(background, (std::vector<bool>{false, false, false, false, true, false}));
}

TEST(ShapePlace, ShapeInAGroupContainerAheadOfTheGroupsOwnShapeIsNoBackground) {
    // The flagged shape sits in a solver container inside the group container, read before the group's own
    // shape: it is inside a group all the same.
    const V stream = one_drawing([&](EscherWriter& w) {
        w.open(testsupport::kEscherGroup);
        w.open(testsupport::kEscherSolver).shape(flagged_background()).close();
        w.shape(group_shape(std::nullopt, std::nullopt, WriterRect{0, 0, 10, 10}));
        w.close();
    });
    const Drawing d = only_drawing(stream);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_FALSE(d[0].is_background);
}

// ---- The picture store ----------------------------------------------------------------------------------------

TEST(ReadPictureStore, EntriesOfTheFirstDrawingGroupThatHasAStore) {
    using testsupport::StoreEntrySpec;
    const std::vector<StoreEntrySpec> first{{5, 100, 0}, {0, 0, 0}, {6, 50, 100}};
    const std::vector<PictureStoreEntry> first_read{{5, 100, 0}, {0, 0, 0}, {6, 50, 100}};
    const std::vector<StoreEntrySpec> second{{3, 7, 9}};
    // An entry of exactly 32 bytes: Windows type 4, size 77 at offset 20, reference count 2 at 24, offset 88
    // at 28.
    V whole_entry(32, 0);
    whole_entry[0] = 4;
    whole_entry[20] = 77;
    whole_entry[24] = 2;
    whole_entry[28] = 88;
    struct Case {
        const char* name;
        V stream;
        std::optional<std::vector<PictureStoreEntry>> store;
    };
    const auto written = [](const std::function<void(EscherWriter&)>& fill) {
        EscherWriter w;
        fill(w);
        return w.finish();
    };
    const auto drawing_group_without_store = [](EscherWriter& w) {
        w.open(testsupport::kEscherDrawingGroup).atom(0xF006, V(16, 0)).close();
    };
    const std::vector<Case> cases{
        {"no drawing group", testsupport::drawing_stream({{ShapeSpec{}}}), std::nullopt},
        {"entries in order, deleted ones kept", testsupport::drawing_stream({{ShapeSpec{}}}, first), first_read},
        {"a drawing group without a store", written(drawing_group_without_store), std::nullopt},
        {"a later drawing group's store",
         written([&](EscherWriter& w) {
             drawing_group_without_store(w);
             w.picture_store(second);
         }),
         std::vector<PictureStoreEntry>{{3, 7, 9}}},
        {"the first store of two", written([&](EscherWriter& w) { w.picture_store(first).picture_store(second); }),
         first_read},
        {"after a drawing", written([&](EscherWriter& w) {
             w.raw(testsupport::drawing_stream({{ShapeSpec{}}})).picture_store(second);
         }),
         std::vector<PictureStoreEntry>{{3, 7, 9}}},
        {"an empty store", written([](EscherWriter& w) { w.picture_store({}); }), std::vector<PictureStoreEntry>{}},
        {"an entry too short to name a picture reads as empty",
         written([&](EscherWriter& w) {
             w.open(testsupport::kEscherDrawingGroup).open(testsupport::kEscherBlipStore);
             w.atom(testsupport::kEscherStoreEntry, V(31, 0x11));
             w.atom(testsupport::kEscherStoreEntry, whole_entry);
         }),
         std::vector<PictureStoreEntry>{{}, {4, 77, 88}}},
    };
    for (const auto& c : cases) EXPECT_EQ(read_picture_store(c.stream), c.store) << c.name;
}

}  // namespace
}  // namespace tw
