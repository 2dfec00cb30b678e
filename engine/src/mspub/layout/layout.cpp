// The layout trailer as a whole: census, page structures, page size and the frames of the layout items.

#include <string>
#include <unordered_map>
#include <unordered_set>

#include "common/text_format.h"
#include "mspub/layout/layout.h"
#include "mspub/layout/layout_internal.h"
#include "mspub/layout/layout_texts.h"

namespace tw {
namespace {

using namespace layout_detail;

// Parses the layout trailer. It counts the chunk references, then parses the page chunks against
// one read budget sized from the stream. Next it reads the first document chunk for the page size
// and page list, and puts the page structures in the document's order. Last, it turns each
// layout-item reference into a PlacedFrame, placed by climbing its parent links to a page. The
// same budget then serves the item reads, so its exhaustion warning covers both phases. Warnings
// are appended to the caller's list, not replacing it.
bool is_item_type(std::uint32_t type) {
    return type == kChunkFrameItem || type == kChunkTable || type == kChunkFrameItemAlt || type == kChunkPictureItem;
}

// Tables and group holders add to shape_item_count as well as to their own counters. The counters
// are added to, but the page count is assigned at the end.
void take_census(ParsedPublication& publication, const std::vector<ChunkReference>& references) {
    std::uint64_t pages = 0;
    for (const ChunkReference& reference : references) {
        switch (reference.chunk_type) {
            case kChunkPage: ++pages; break;
            case kChunkTable:
                ++publication.shape_item_count;
                ++publication.table_count;
                break;
            case kChunkGroupHolder:
                ++publication.shape_item_count;
                ++publication.group_holder_count;
                break;
            case kChunkFrameItem:
            case kChunkFrameItemAlt:
            case kChunkPictureItem: ++publication.shape_item_count; break;
            default: break;
        }
    }
    publication.page_chunk_count = pages;
}

// Only the first document chunk in trailer order is used, even if more follow.
const ChunkReference* first_document_reference(const std::vector<ChunkReference>& references) {
    for (const ChunkReference& reference : references) {
        if (reference.chunk_type == kChunkDocument) return &reference;
    }
    return nullptr;
}

// The page structures in the document's order: its pages first, then the masters and the structures beside the
// pages, in trailer order. Also where each page reference went, by id.
struct OrderedPages {
    std::vector<PageStructure> structures;
    std::unordered_map<std::uint32_t, std::uint64_t> page_index_by_id;
    std::unordered_set<std::uint32_t> beside_ids;
};

// Indices from order_pages index both page_ids and structures. So the parsed structures are
// expected to line up one for one with page references in trailer order.
OrderedPages order_page_structures(std::vector<PageStructure> structures, const std::vector<ChunkReference>& references,
                                   const ReferenceIndex& reference_by_id, const std::optional<DocumentChunk>& document) {
    std::vector<std::uint32_t> page_ids;
    for (const ChunkReference& reference : references) {
        if (reference.chunk_type == kChunkPage) page_ids.push_back(reference.id);
    }
    const PageOrder order = order_pages(reference_by_id, page_ids, structures, document);
    OrderedPages ordered;
    std::vector<bool> taken(structures.size(), false);
    for (const std::size_t i : order.pages) {
        // If a page id repeats, the first position is kept.
        ordered.page_index_by_id.try_emplace(page_ids[i], ordered.structures.size());
        taken[i] = true;
        ordered.structures.push_back(std::move(structures[i]));
    }
    for (const std::size_t i : order.beside) {
        // The flag is set before the final loop moves these untaken structures, so they land after
        // the pages in trailer order, still marked.
        structures[i].beside_pages = true;
        ordered.beside_ids.insert(page_ids[i]);
    }
    for (std::size_t i = 0; i < structures.size(); ++i) {
        if (!taken[i]) ordered.structures.push_back(std::move(structures[i]));
    }
    return ordered;
}

// Tables and picture items always keep their own kind. Any other item is a text frame once it has
// a shape id, and a plain shape otherwise.
FrameKind item_kind(std::uint32_t type, bool has_shape_id) {
    switch (type) {
        case kChunkTable: return FrameKind::Table;
        case kChunkPictureItem: return FrameKind::Picture;
        default: return has_shape_id ? FrameKind::TextFrame : FrameKind::Shape;
    }
}

struct CachedItem {
    ItemChunk chunk;
    // Records that the shape-id walk has been done for this offset. A later reference with no
    // shape id of its own then reuses the result instead of walking again.
    bool shape_id_searched = false;
};

// Items sit in group holders, which sit on a page: the page is found by following the parent links up. A damaged
// file may link in a circle, so the climb is bounded.
constexpr int kMaxParentSteps = 64;

// Example: item, then holder, then page P. At step 0 the holder is neither a page nor beside, so
// the climb moves to its parent P. At step 1 P is found, and frame.page becomes P's index. The
// climb stops, leaving the page unset, at an unknown id, a page chunk missing from the index, or
// after 64 steps.
void place_on_page(PlacedFrame& frame, std::optional<std::uint32_t> parent, const OrderedPages& pages,
                   const ReferenceIndex& reference_by_id) {
    for (int step = 0; parent && step < kMaxParentSteps; ++step) {
        if (const auto page = pages.page_index_by_id.find(*parent); page != pages.page_index_by_id.end()) {
            frame.page = page->second;
            return;
        }
        if (pages.beside_ids.contains(*parent)) {
            frame.beside_pages = true;
            return;
        }
        const auto holder = reference_by_id.find(*parent);
        if (holder == reference_by_id.end() || holder->second->chunk_type == kChunkPage) return;
        parent = holder->second->parent_id;
    }
}

LayoutLinks place_layout_items(ParsedPublication& publication, Bytes contents,
                               const std::vector<ChunkReference>& references, const ReferenceIndex& reference_by_id,
                               const OrderedPages& pages, ChunkWalkBudget& budget) {
    LayoutLinks links;
    // Item chunks are read once per distinct offset, however many references name them.
    std::unordered_map<std::uint32_t, CachedItem> items;
    for (const ChunkReference& reference : references) {
        if (!is_item_type(reference.chunk_type)) continue;
        // Only references without their own shape id make the chunk be searched for one.
        const bool want_shape_id = !reference.shape_id.has_value();
        auto found = items.find(reference.offset);
        if (found == items.end()) {
            found = items.emplace(reference.offset,
                                  CachedItem{read_item_chunk(contents, reference.offset, want_shape_id, budget),
                                             want_shape_id})
                        .first;
        } else if (want_shape_id && !found->second.shape_id_searched) {
            // The rectangle is already known; walking it again would spend the read budget twice on one chunk.
            found->second.chunk.shape_id = read_item_chunk_shape_id(contents, reference.offset, budget);
            found->second.shape_id_searched = true;
        }
        const ItemChunk& chunk = found->second.chunk;
        if (reference.chunk_type == kChunkFrameItem) {
            // The position defaults to 0 when the chunk has none. The first reference with a given
            // id keeps its value.
            links.chain_positions.try_emplace(reference.id, chunk.chain_position.value_or(0));
        }

        PlacedFrame frame;
        frame.rect = chunk.rect;
        place_on_page(frame, reference.parent_id, pages, reference_by_id);
        // A shape id on the reference takes precedence over one found in the chunk.
        frame.textbox = reference.shape_id ? reference.shape_id : chunk.shape_id;
        frame.kind = item_kind(reference.chunk_type, frame.textbox.has_value());
        // A frame without a rectangle is still added, and it is also counted.
        if (!frame.rect) ++publication.unpositioned_shape_count;
        publication.frames.push_back(frame);
    }
    return links;
}

std::string shape_ids_cut_warning(std::uint64_t cap) { return fill_text(layout_texts::kShapeIdsCut, {decimal(cap)}); }

}  // namespace

LayoutLinks parse_layout_trailer(ParsedPublication& publication, Bytes contents, bool is_2002_or_later,
                                 std::vector<std::string>& warnings) {
    const std::optional<std::vector<ChunkReference>> references = read_chunk_references(contents, warnings);
    // An unreadable reference list leaves the publication untouched and returns empty links.
    if (!references) return {};

    take_census(publication, *references);
    ChunkWalkBudget budget = ChunkWalkBudget::for_contents(contents.size());
    std::vector<PageStructure> structures = parse_page_chunks(contents, *references, budget);
    // The warning reports the budget's own cap on kept shape ids.
    if (budget.shape_ids_cut()) warnings.push_back(shape_ids_cut_warning(budget.shape_id_cap()));

    std::optional<DocumentChunk> document;
    if (const ChunkReference* reference = first_document_reference(*references)) {
        document = read_document_chunk(contents, reference->offset);
        // The page size is copied only when the document chunk is readable. Otherwise it is left
        // as it was.
        if (document) {
            publication.page_width_emu = document->width;
            publication.page_height_emu = document->height;
        }
    } else {
        warnings.emplace_back(layout_texts::kNoDocumentChunk);
    }
    const ReferenceIndex reference_by_id = index_references(*references);
    // The structures are moved out, but the id maps in pages are still needed to place the items
    // below.
    OrderedPages pages = order_page_structures(std::move(structures), *references, reference_by_id, document);
    publication.page_structures = std::move(pages.structures);

    LayoutLinks links = place_layout_items(publication, contents, *references, reference_by_id, pages, budget);
    if (budget.reads_exhausted()) warnings.emplace_back(layout_texts::kChunkReadsExhausted);

    // The note applies only to files before 2002, when items were counted but no frame came out.
    if (!is_2002_or_later && publication.frames.empty() && publication.shape_item_count != 0) {
        warnings.emplace_back(layout_texts::kPublisher2000Note);
    }
    return links;
}

}  // namespace tw
