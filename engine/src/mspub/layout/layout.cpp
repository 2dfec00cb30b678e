// The layout trailer as a whole: census, page structures, page size and the frames of the layout items.

#include <string>
#include <unordered_map>

#include "common/text_format.h"
#include "mspub/layout/layout.h"
#include "mspub/layout/layout_internal.h"
#include "mspub/layout/layout_texts.h"

namespace tw {
namespace {

using namespace layout_detail;

bool is_item_type(std::uint32_t type) {
    return type == kChunkFrameItem || type == kChunkTable || type == kChunkFrameItemAlt || type == kChunkPictureItem;
}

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

// Returns false when the trailer has no document chunk.
bool read_page_size(ParsedPublication& publication, Bytes contents, const std::vector<ChunkReference>& references) {
    for (const ChunkReference& reference : references) {
        if (reference.chunk_type != kChunkDocument) continue;
        const PageSize size = read_document_chunk(contents, reference.offset);
        publication.page_width_emu = size.width;
        publication.page_height_emu = size.height;
        return true;
    }
    return false;
}

// page_id -> index among the non-master pages of the first non-master page reference carrying it.
std::unordered_map<std::uint32_t, std::uint64_t> index_pages(const std::vector<ChunkReference>& references,
                                                             const std::vector<PageStructure>& pages) {
    std::unordered_map<std::uint32_t, std::uint64_t> index;
    std::uint64_t page = 0;
    std::uint64_t non_master = 0;
    for (const ChunkReference& reference : references) {
        if (reference.chunk_type != kChunkPage) continue;
        const bool master = page < pages.size() && pages[page].is_master;
        ++page;
        if (master) continue;
        if (reference.page_id) index.try_emplace(*reference.page_id, non_master);
        ++non_master;
    }
    return index;
}

FrameKind item_kind(std::uint32_t type, bool has_shape_id) {
    switch (type) {
        case kChunkTable: return FrameKind::Table;
        case kChunkPictureItem: return FrameKind::Picture;
        default: return has_shape_id ? FrameKind::TextFrame : FrameKind::Shape;
    }
}

struct CachedItem {
    ItemChunk chunk;
    bool shape_id_searched = false;
};

void place_layout_items(ParsedPublication& publication, Bytes contents, const std::vector<ChunkReference>& references,
                        ChunkWalkBudget& budget) {
    const auto page_index = index_pages(references, publication.page_structures);
    // Item chunks are read once per distinct offset, however many references name them.
    std::unordered_map<std::uint32_t, CachedItem> items;
    for (const ChunkReference& reference : references) {
        if (!is_item_type(reference.chunk_type)) continue;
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

        PlacedFrame frame;
        frame.rect = chunk.rect;
        if (reference.page_id) {
            if (const auto page = page_index.find(*reference.page_id); page != page_index.end()) {
                frame.page = page->second;
            }
        }
        frame.textbox = reference.shape_id ? reference.shape_id : chunk.shape_id;
        frame.kind = item_kind(reference.chunk_type, frame.textbox.has_value());
        if (!frame.rect) ++publication.unpositioned_shape_count;
        publication.frames.push_back(frame);
    }
}

std::string shape_ids_cut_warning(std::uint64_t cap) { return fill_text(layout_texts::kShapeIdsCut, {decimal(cap)}); }

}  // namespace

void parse_layout_trailer(ParsedPublication& publication, Bytes contents, bool is_2002_or_later,
                          std::vector<std::string>& warnings) {
    const std::optional<std::vector<ChunkReference>> references = read_chunk_references(contents, warnings);
    if (!references) return;

    take_census(publication, *references);
    ChunkWalkBudget budget = ChunkWalkBudget::for_contents(contents.size());
    publication.page_structures = parse_page_chunks(contents, *references, budget);
    if (budget.shape_ids_cut()) warnings.push_back(shape_ids_cut_warning(budget.shape_id_cap()));

    if (!read_page_size(publication, contents, *references)) warnings.emplace_back(layout_texts::kNoDocumentChunk);

    place_layout_items(publication, contents, *references, budget);
    if (budget.reads_exhausted()) warnings.emplace_back(layout_texts::kChunkReadsExhausted);

    if (!is_2002_or_later && publication.frames.empty() && publication.shape_item_count != 0) {
        warnings.emplace_back(layout_texts::kPublisher2000Note);
    }
}

}  // namespace tw
