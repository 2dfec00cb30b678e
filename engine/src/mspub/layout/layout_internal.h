#pragma once
// Pieces shared by the files of the layout reader; not part of its interface.

#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include "common/byte_reader.h"
#include "mspub/layout/layout.h"
#include "mspub/model/model.h"

namespace tw::layout_detail {

// Caps of the walks over one chunk.
inline constexpr std::uint64_t kMaxChunkPropertyReads = 65'536;
inline constexpr std::uint64_t kMaxShapeListReads = 65'536;
inline constexpr std::uint64_t kMaxNameReads = 256;
inline constexpr std::uint64_t kMaxGeometryReads = 64;
inline constexpr std::uint64_t kMaxReferences = 65'536;
// Walks the format leaves uncapped are still bounded by their list's length; this cap only makes that explicit.
inline constexpr std::uint64_t kMaxUncappedReads = 1ull << 26;

// A chunk: a 32-bit length counted from its first byte, then property blocks.
struct ChunkSpan {
    std::uint64_t offset = 0;
    std::uint64_t properties = 0;  // offset + 4
    std::uint64_t end = 0;         // the smaller of offset + length and the stream's length
};

// The chunk at `offset`, or nothing when its length field is not inside the stream.
std::optional<ChunkSpan> chunk_span(Bytes contents, std::uint64_t offset);

// What a layout-item chunk itself says; shared by every reference to it.
struct ItemChunk {
    std::optional<EmuRect> rect;
    std::optional<std::uint32_t> shape_id;        // property 0x70
    std::optional<std::uint32_t> chain_position;  // property 0x28
};

ItemChunk read_item_chunk(Bytes contents, std::uint64_t offset, bool want_shape_id, ChunkWalkBudget& budget);
// Only the shape id (property 0x70) of the item chunk at `offset`, for a chunk whose rectangle is already known.
std::optional<std::uint32_t> read_item_chunk_shape_id(Bytes contents, std::uint64_t offset, ChunkWalkBudget& budget);

// The document chunk: the page size (each of the two may be missing) and the document's page list, the ids of its
// first container property 2 in order.
struct DocumentChunk {
    std::optional<std::uint32_t> width;
    std::optional<std::uint32_t> height;
    std::optional<std::vector<std::uint32_t>> page_list;
};
// Nothing when the chunk's length field is not inside the stream.
std::optional<DocumentChunk> read_document_chunk(Bytes contents, std::uint64_t offset);

// The document's pages: indices into the page structures (one per page reference, in trailer order), the pages in
// the document's order, and the structures kept beside the pages. Every other structure is a master.
struct PageOrder {
    std::vector<std::size_t> pages;
    std::vector<std::size_t> beside;  // ascending
};

// The references of a trailer by id; where two share an id, the first.
using ReferenceIndex = std::unordered_map<std::uint32_t, const ChunkReference*>;
ReferenceIndex index_references(std::span<const ChunkReference> references);

// page_ids holds the reference id of each structure. Without a trustworthy page list in the document chunk, the
// pages are the structures that are not masters, in trailer order, and none is beside them.
PageOrder order_pages(const ReferenceIndex& references, std::span<const std::uint32_t> page_ids,
                      std::span<const PageStructure> structures, const std::optional<DocumentChunk>& document);

}  // namespace tw::layout_detail
