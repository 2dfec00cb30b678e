// The document's page order and the structures that are not pages, as real files keep them: reference ids that
// count every child of the reference list, a document chunk whose page list names the pages in order followed by
// four structures that are never pages, and masters known by more than their page kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mspub/layout/layout.h"
#include "testsupport/contents_writer/contents_writer.h"

namespace tw {
namespace {

using testsupport::ContentsWriter;
using testsupport::ItemSpec;
using testsupport::PageSpec;
using testsupport::PropertyWriter;
using testsupport::Rect;

// Real lists begin with 256 placeholder children, so the document chunk's reference is id 256.
constexpr std::uint32_t kDocumentId = 256;
constexpr std::uint32_t kFirstPageId = kDocumentId + 1;

PageSpec page(const char* name) { return PageSpec{.shape_ids = {}, .name = name}; }
PageSpec master(const char* name) { return PageSpec{.shape_ids = {}, .name = name, .master = true}; }

// One directory shaped like a real file's: the placeholders, the document chunk (with the page list when given),
// the page chunks in trailer order (ids from 257), then one 0x59 chunk (the id after the last page). Page list
// entries below 1000 are page positions in `pages`; kChunk59 names the 0x59 chunk; anything else is used as is.
constexpr std::uint32_t kChunk59 = 1000;

struct Directory {
    std::vector<PageSpec> pages;
    std::optional<std::vector<std::uint32_t>> list;
    bool document = true;
};

std::uint32_t id_of(const Directory& d, std::uint32_t entry) {
    if (entry == kChunk59) return kFirstPageId + static_cast<std::uint32_t>(d.pages.size());
    if (entry < 1000) return kFirstPageId + entry;
    return entry;
}

std::vector<std::uint8_t> build(const Directory& d) {
    ContentsWriter w;
    w.add_placeholders(kDocumentId);
    std::optional<std::vector<std::uint32_t>> ids;
    if (d.list) {
        ids.emplace();
        for (const std::uint32_t entry : *d.list) ids->push_back(id_of(d, entry));
    }
    if (d.document) {
        w.add_document_chunk(7'560'000, 10'692'000, ids);
    } else {
        w.add_placeholders(1);
    }
    for (const PageSpec& p : d.pages) w.add_page(p, kDocumentId);
    w.add_reference({.chunk_type = 0x59, .offset = w.add_chunk(PropertyWriter().u16(1, 0)), .parent_id = kDocumentId,
                     .shape_id = {}});
    return w.build();
}

struct Structure {
    std::string name;
    char role;  // 'p' a page of the document, 'm' a master, 'b' beside the pages

    bool operator==(const Structure&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Structure& s) { return out << s.name << ':' << s.role; }

std::vector<Structure> structures_of(const std::vector<std::uint8_t>& contents) {
    ParsedPublication pub;
    std::vector<std::string> warnings;
    parse_layout_trailer(pub, Bytes(contents), true, warnings);
    std::vector<Structure> out;
    for (const PageStructure& s : pub.page_structures) {
        EXPECT_FALSE(s.is_master && s.beside_pages);
        out.push_back({s.name.value_or("?"), s.is_master ? 'm' : s.beside_pages ? 'b' : 'p'});
    }
    return out;
}

// Trailer order A, S, B, C, H, I with a master M first: the list puts the pages as C, A, B and keeps S (the
// scratch area), the 0x59 chunk and the holders H and I after them.
const std::vector<PageSpec> kPages = {master("M"), page("A"), page("S"), page("B"), page("C"), page("H"), page("I")};
enum : std::uint32_t { M, A, S, B, C, H, I };
const std::vector<std::uint32_t> kList = {M, C, A, B, S, kChunk59, H, I};

// What the trailer order gives: every structure that is not a master is a page, in trailer order.
const std::vector<Structure> kTrailerOrder = {{"A", 'p'}, {"S", 'p'}, {"B", 'p'}, {"C", 'p'},
                                              {"H", 'p'}, {"I", 'p'}, {"M", 'm'}};

struct OrderCase {
    const char* name;
    Directory directory;
    std::vector<Structure> expected;
};

std::vector<PageSpec> with(std::vector<PageSpec> pages, std::size_t at, PageSpec replacement) {
    pages[at] = std::move(replacement);
    return pages;
}

const std::vector<OrderCase>& order_cases() {
    static const std::vector<OrderCase> cases = {
        {"ListOrdersThePagesAndKeepsTheLastFourBeside",
         {kPages, kList},
         {{"C", 'p'}, {"A", 'p'}, {"B", 'p'}, {"M", 'm'}, {"S", 'b'}, {"H", 'b'}, {"I", 'b'}}},
        {"PageTheListLeavesOutFollowsInTrailerOrder",
         {kPages, std::vector<std::uint32_t>{M, B, S, kChunk59, H, I}},
         {{"B", 'p'}, {"A", 'p'}, {"C", 'p'}, {"M", 'm'}, {"S", 'b'}, {"H", 'b'}, {"I", 'b'}}},
        {"PageListedTwiceIsOnePage",
         {kPages, std::vector<std::uint32_t>{C, A, C, B, S, kChunk59, H, I}},
         {{"C", 'p'}, {"A", 'p'}, {"B", 'p'}, {"M", 'm'}, {"S", 'b'}, {"H", 'b'}, {"I", 'b'}}},
        {"EntriesThatAreNotPagesAreSkipped",
         {kPages, std::vector<std::uint32_t>{M, 5, C, 4242, A, B, S, kChunk59, H, I}},
         {{"C", 'p'}, {"A", 'p'}, {"B", 'p'}, {"M", 'm'}, {"S", 'b'}, {"H", 'b'}, {"I", 'b'}}},
        {"MasterByItsProperty3",
         {with(kPages, M, PageSpec{.shape_ids = {}, .name = "M", .kind = 0, .master_property = true}), kList},
         {{"C", 'p'}, {"A", 'p'}, {"B", 'p'}, {"M", 'm'}, {"S", 'b'}, {"H", 'b'}, {"I", 'b'}}},
        {"MasterNamedByAnotherPage",
         {with(with(kPages, M, page("M")), A,
               PageSpec{.shape_ids = {}, .name = "A", .master_link = kFirstPageId + M}),
          kList},
         {{"C", 'p'}, {"A", 'p'}, {"B", 'p'}, {"M", 'm'}, {"S", 'b'}, {"H", 'b'}, {"I", 'b'}}},
        // A two-page master spread stores page kinds 0 and 1, like ordinary pages.
        {"TwoPageMasterSpread",
         {{PageSpec{.shape_ids = {}, .name = "L", .kind = 0, .master_property = true},
           PageSpec{.shape_ids = {}, .name = "R", .kind = 1, .master_property = true},
           PageSpec{.shape_ids = {}, .name = "A", .master_link = kFirstPageId + 0},
           PageSpec{.shape_ids = {}, .name = "B", .master_link = kFirstPageId + 1}, page("S"), page("H"), page("I")},
          std::vector<std::uint32_t>{0, 1, 3, 2, 4, kChunk59, 5, 6}},
         {{"B", 'p'}, {"A", 'p'}, {"L", 'm'}, {"R", 'm'}, {"S", 'b'}, {"H", 'b'}, {"I", 'b'}}},
        // Each damaged list falls back to the trailer order.
        {"NoDocumentChunk", {kPages, kList, false}, kTrailerOrder},
        {"NoPageList", {kPages, std::nullopt}, kTrailerOrder},
        {"FourEntries", {kPages, std::vector<std::uint32_t>{S, kChunk59, H, I}}, kTrailerOrder},
        {"OneOfTheLastFourNamesNothing", {kPages, std::vector<std::uint32_t>{M, C, A, B, S, 4242, H, I}},
         kTrailerOrder},
        {"OneOfTheLastFourIsNotAPage", {kPages, std::vector<std::uint32_t>{M, C, A, B, S, kDocumentId, H, I}},
         kTrailerOrder},
        {"OneOfTheLastFourIsAMaster", {kPages, std::vector<std::uint32_t>{C, A, B, S, M, kChunk59, H, I}},
         kTrailerOrder},
        {"NoPageIsLeft",
         {{master("M"), page("S"), page("H"), page("I")}, std::vector<std::uint32_t>{0, 1, kChunk59, 2, 3}},
         {{"S", 'p'}, {"H", 'p'}, {"I", 'p'}, {"M", 'm'}}},
    };
    return cases;
}

class PageOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(PageOrder, StructuresComeInTheDocumentsOrder) {
    EXPECT_EQ(structures_of(build(GetParam().directory)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, PageOrder, testing::ValuesIn(order_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PageOrder, DocumentChunkOutsideTheStreamFallsBackToTheTrailerOrder) {
    ContentsWriter w;
    w.add_placeholders(kDocumentId);
    w.add_reference({.chunk_type = 0x44, .offset = 1'000'000, .parent_id = {}, .shape_id = {}});
    for (const PageSpec& p : kPages) w.add_page(p, kDocumentId);
    EXPECT_EQ(structures_of(w.build()), kTrailerOrder);
}

// --- Reference ids -------------------------------------------------------------------------------------------------

TEST(ReferenceIds, EveryChildOfTheListTakesAnId) {
    ContentsWriter w;
    w.add_placeholders(3);                                                        // ids 0 to 2
    w.add_reference({.chunk_type = {}, .offset = 40, .parent_id = {}, .shape_id = {}});  // 3: no type, dropped
    w.add_document_chunk(100, 100);                                               // 4
    w.add_list_child(0, 0x88, PropertyWriter());                                  // 5: no children
    w.add_page(page("P"), 4);                                                     // 6
    std::vector<std::string> warnings;
    const auto references = read_chunk_references(Bytes(w.build()), warnings);
    ASSERT_TRUE(references);
    ASSERT_EQ(references->size(), 2u);
    EXPECT_EQ((*references)[0].id, 4u);
    EXPECT_EQ((*references)[1].id, 6u);
    EXPECT_EQ((*references)[1].parent_id, 4u);
}

// --- What placement learns from the directory -----------------------------------------------------------------------

TEST(LayoutLinks, FrameItemsGiveTheirPlaceInTheirStorysChain) {
    ContentsWriter w;
    w.add_document_chunk(100, 100);
    w.add_page(page("P"), 0);
    const std::uint32_t on_page = w.last_reference_id();
    ItemSpec item{.rect = {}, .chunk_shape_id = {}, .reference_shape_id = {}, .parent_id = on_page, .story_id = 8};
    w.add_item(0x01, item);  // the first frame of a chain leaves its place out
    const std::uint32_t first = w.last_reference_id();
    item.chain_position = 2;
    w.add_item(0x01, item);
    const std::uint32_t third = w.last_reference_id();
    w.add_item(0x10, item);  // a table is not a frame of a chain
    const std::uint32_t table = w.last_reference_id();
    ParsedPublication pub;
    std::vector<std::string> warnings;
    const LayoutLinks links = parse_layout_trailer(pub, Bytes(w.build()), true, warnings);
    EXPECT_EQ(links.chain_positions.at(first), 0u);
    EXPECT_EQ(links.chain_positions.at(third), 2u);
    EXPECT_FALSE(links.chain_positions.contains(table));
}

TEST(LayoutItems, ItemBesideThePagesIsOnNoPage) {
    Directory d{kPages, kList};
    ContentsWriter w;
    w.add_placeholders(kDocumentId);
    std::vector<std::uint32_t> ids;
    for (const std::uint32_t entry : kList) ids.push_back(id_of(d, entry));
    w.add_document_chunk(7'560'000, 10'692'000, ids);
    for (const PageSpec& p : kPages) w.add_page(p, kDocumentId);
    w.add_reference({.chunk_type = 0x59, .offset = w.add_chunk(PropertyWriter().u16(1, 0)), .parent_id = kDocumentId,
                     .shape_id = {}});
    const auto item = [](std::uint32_t parent) {
        return ItemSpec{.rect = Rect{1, 2, 3, 4}, .chunk_shape_id = {}, .reference_shape_id = 9, .parent_id = parent};
    };
    w.add_item(0x01, item(kFirstPageId + S));
    w.add_item(0x01, item(kFirstPageId + B));
    ParsedPublication pub;
    std::vector<std::string> warnings;
    parse_layout_trailer(pub, Bytes(w.build()), true, warnings);
    ASSERT_EQ(pub.frames.size(), 2u);
    EXPECT_TRUE(pub.frames[0].beside_pages);
    EXPECT_FALSE(pub.frames[0].page);
    EXPECT_FALSE(pub.frames[1].beside_pages);
    EXPECT_EQ(pub.frames[1].page, 2u);  // C, A, B
}

}  // namespace
}  // namespace tw
