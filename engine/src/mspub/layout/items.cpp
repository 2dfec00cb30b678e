// Layout-item chunks and the document chunk: geometry, shape ids and the page size.

#include "mspub/layout/layout_internal.h"
#include "mspub/property/property.h"

namespace tw::layout_detail {
namespace {

// Reads the property chunks of layout items and of the document. An item chunk is walked for its
// rectangle and chain position, and, if the caller asks, walked a second time for its shape id;
// both walks draw on the one ChunkWalkBudget. Once the budget runs out, the rectangle is dropped
// rather than kept in part. The document chunk is read without that budget and yields the page
// size and the first page list.
constexpr std::uint8_t kPropGeometry = 0x60;
constexpr std::uint8_t kPropChainPosition = 0x28;
constexpr std::uint8_t kPropItemShapeId = 0x70;
constexpr std::uint8_t kPropPageList = 2;
constexpr std::uint8_t kPropPageSize = 0x12;
constexpr std::uint64_t kMaxPageListReads = 65'536;
constexpr std::uint8_t kChildWidth = 1;
constexpr std::uint8_t kChildHeight = 2;
// A chunk must hold its length field and at least one block to carry geometry.
constexpr std::uint64_t kMinGeometryChunk = 6;

struct Edges {
    // An edge left unset by the file stays empty, and read_rect then gives no rectangle at all.
    std::optional<std::int32_t> value[4];  // left, top, right, bottom: children 1 to 4
};

// Each child costs one read from the shared budget on top of the walk's own kMaxGeometryReads cap.
// Child ids 1 to 4 fill value[0] to value[3], and a later duplicate overwrites an earlier one.
void read_geometry(Bytes contents, const PropertyBlock& container, Edges& edges, ChunkWalkBudget& budget) {
    walk_property_blocks(contents, children_start(container), container.end, kMaxGeometryReads,
                         [&](const PropertyBlock& child) {
                             if (!budget.take_read()) return false;
                             if (child.id >= 1 && child.id <= 4 && carries_scalar(child.type_code)) {
                                 edges.value[child.id - 1] = static_cast<std::int32_t>(child.value);
                             }
                             return true;
                         });
}

// The rectangle, and on the way the frame's place in its story's chain.
std::optional<EmuRect> read_rect(Bytes contents, const ChunkSpan& chunk, ChunkWalkBudget& budget,
                                 std::optional<std::uint32_t>& chain_position) {
    // Returns nothing for a chunk shorter than 6 bytes. The first test keeps the subtraction from
    // wrapping.
    if (chunk.end < chunk.offset || chunk.end - chunk.offset < kMinGeometryChunk) return std::nullopt;
    Edges edges;
    const WalkEnd end = walk_property_blocks(
        contents, chunk.properties, chunk.end, kMaxChunkPropertyReads, [&](const PropertyBlock& property) {
            if (!budget.take_read()) return false;
            // A geometry container counts only if at least 2 bytes follow its children start.
            const bool has_children =
                property.end >= children_start(property) && property.end - children_start(property) >= 2;
            if (property.id == kPropGeometry && is_container_type(property.type_code) && has_children) {
                read_geometry(contents, property, edges, budget);
            } else if (property.id == kPropChainPosition && carries_scalar(property.type_code)) {
                // This is written even when no rectangle comes back, because it is an out
                // parameter.
                chain_position = property.value;
            }
            // If read_geometry used up the budget, the outer walk stops here and the rectangle is
            // thrown away.
            return !budget.reads_exhausted();
        });
    // A stopped walk means the budget ran out, so a rectangle read only in part is never returned.
    if (end == WalkEnd::Unreadable || end == WalkEnd::Stopped) return std::nullopt;
    for (const auto& edge : edges.value) {
        if (!edge) return std::nullopt;
    }
    return EmuRect{.left = *edges.value[0], .top = *edges.value[1], .right = *edges.value[2], .bottom = *edges.value[3]};
}

// The first scalar shape-id property wins and ends the walk. Whatever was found is returned
// however the walk ended.
std::optional<std::uint32_t> read_item_shape_id(Bytes contents, const ChunkSpan& chunk, ChunkWalkBudget& budget) {
    std::optional<std::uint32_t> shape_id;
    walk_property_blocks(contents, chunk.properties, chunk.end, kMaxChunkPropertyReads,
                         [&](const PropertyBlock& property) {
                             if (!budget.take_read()) return false;
                             if (property.id == kPropItemShapeId && carries_scalar(property.type_code)) {
                                 shape_id = property.value;
                                 return false;
                             }
                             return true;
                         });
    return shape_id;
}

// Takes every child's value whatever its type code, up to 65,536 children, and draws nothing from
// the budget.
std::vector<std::uint32_t> read_page_list(Bytes contents, const PropertyBlock& list) {
    std::vector<std::uint32_t> ids;
    walk_property_blocks(contents, children_start(list), list.end, kMaxPageListReads, [&](const PropertyBlock& id) {
        ids.push_back(id.value);
        return true;
    });
    return ids;
}

// Only scalar children count: child 1 is the width and child 2 the height. A later size block
// overwrites an earlier one.
void read_page_size(Bytes contents, const PropertyBlock& size_block, DocumentChunk& document) {
    walk_property_blocks(contents, children_start(size_block), size_block.end, kMaxUncappedReads,
                         [&](const PropertyBlock& child) {
                             if (!carries_scalar(child.type_code)) return true;
                             if (child.id == kChildWidth) document.width = child.value;
                             if (child.id == kChildHeight) document.height = child.value;
                             return true;
                         });
}

}  // namespace

ItemChunk read_item_chunk(Bytes contents, std::uint64_t offset, bool want_shape_id, ChunkWalkBudget& budget) {
    ItemChunk item;
    const std::optional<ChunkSpan> chunk = chunk_span(contents, offset);
    // If the chunk's length field can't be read, the item comes back with no rectangle, chain
    // position or shape id.
    if (!chunk) return item;
    item.rect = read_rect(contents, *chunk, budget, item.chain_position);
    // This second walk charges the budget again for the same chunk.
    if (want_shape_id) item.shape_id = read_item_shape_id(contents, *chunk, budget);
    return item;
}

std::optional<std::uint32_t> read_item_chunk_shape_id(Bytes contents, std::uint64_t offset, ChunkWalkBudget& budget) {
    const std::optional<ChunkSpan> chunk = chunk_span(contents, offset);
    if (!chunk) return std::nullopt;
    return read_item_shape_id(contents, *chunk, budget);
}

std::optional<DocumentChunk> read_document_chunk(Bytes contents, std::uint64_t offset) {
    const std::optional<ChunkSpan> chunk = chunk_span(contents, offset);
    if (!chunk) return std::nullopt;
    DocumentChunk document;
    walk_property_blocks(contents, chunk->properties, chunk->end, kMaxUncappedReads, [&](const PropertyBlock& property) {
        if (!is_container_type(property.type_code)) return true;
        if (property.id == kPropPageSize) read_page_size(contents, property, document);
        // Only the first page-list container is kept. Later ones are skipped.
        if (property.id == kPropPageList && !document.page_list) document.page_list = read_page_list(contents, property);
        return true;
    });
    return document;
}

}  // namespace tw::layout_detail
