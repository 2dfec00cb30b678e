#pragma once
// The layout trailer of the Contents stream: a directory of typed chunk references whose position the stream's
// header stores. From it come the census of layout chunks, one page structure per page reference, the page size
// and a frame per layout item. Everything here is best effort: damage becomes a warning, never an error.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/byte_reader.h"
#include "mspub/model/model.h"

namespace tw {

// Chunk types of the layout directory.
inline constexpr std::uint32_t kChunkFrameItem = 0x01;
inline constexpr std::uint32_t kChunkTable = 0x10;
inline constexpr std::uint32_t kChunkFrameItemAlt = 0x20;
inline constexpr std::uint32_t kChunkGroupHolder = 0x30;
inline constexpr std::uint32_t kChunkPictureItem = 0x31;
inline constexpr std::uint32_t kChunkPage = 0x43;
inline constexpr std::uint32_t kChunkDocument = 0x44;

// One reference of the trailer's list.
struct ChunkReference {
    // The reference's position, from 0, among all children of the reference list, whatever their type: the number
    // by which page lists, parent links and drawing shapes name it.
    std::uint32_t id = 0;
    std::uint32_t chunk_type = 0;
    std::uint32_t offset = 0;
    std::optional<std::uint32_t> parent_id;  // property 5: the id of the reference that holds this one
    std::optional<std::uint32_t> shape_id;

    bool operator==(const ChunkReference&) const = default;
};

// Many references may name one chunk, and chunks may overlap, so the work and the memory of one trailer are
// bounded as a whole: the shape ids kept over all page structures, and the block reads of the page and item
// chunk walks. A sound file never comes near either bound.
inline constexpr std::uint64_t kMaxShapeIdsKept = 4'194'304;

class ChunkWalkBudget {
public:
    ChunkWalkBudget(std::uint64_t max_reads, std::uint64_t max_shape_ids)
        : reads_left_(max_reads), shape_ids_left_(max_shape_ids), shape_ids_cap_(max_shape_ids) {}

    // The budget of one trailer: reads up to twice the stream's length (a sound file's chunks, each read once,
    // need at most half of it) with a floor for small streams, and kMaxShapeIdsKept shape ids.
    static ChunkWalkBudget for_contents(std::uint64_t contents_size);

    // Takes one block read; false (and remembered) once none are left.
    bool take_read();
    // Takes room for up to `wanted` shape ids and returns how many fit; a shortfall is remembered.
    std::uint64_t take_shape_ids(std::uint64_t wanted);
    std::uint64_t shape_id_cap() const { return shape_ids_cap_; }
    void mark_shape_ids_cut() { shape_ids_cut_ = true; }

    bool reads_exhausted() const { return reads_exhausted_; }
    bool shape_ids_cut() const { return shape_ids_cut_; }

private:
    std::uint64_t reads_left_;
    std::uint64_t shape_ids_left_;
    std::uint64_t shape_ids_cap_;
    bool reads_exhausted_ = false;
    bool shape_ids_cut_ = false;
};

// What the layout directory tells frame placement beyond the publication's own fields.
struct LayoutLinks {
    // The id of each frame-item reference (a text frame's client id) and the frame's 0-based place in its story's
    // chain of linked frames (property 0x28 of the item chunk; 0 when the chunk leaves it out).
    std::unordered_map<std::uint32_t, std::uint32_t> chain_positions;
};

// Fills the layout fields of `publication` from the trailer of `contents` and appends to `warnings` what damage
// it worked around. The page structures come in the document's page order (see is_document_page). Never fails.
LayoutLinks parse_layout_trailer(ParsedPublication& publication, Bytes contents, bool is_2002_or_later,
                                 std::vector<std::string>& warnings);

// The references of the trailer, or nothing when the trailer cannot be located (the reason is in `warnings`).
std::optional<std::vector<ChunkReference>> read_chunk_references(Bytes contents, std::vector<std::string>& warnings);

// One page structure per page reference, in trailer order. Each distinct chunk offset is parsed once and its
// result shared; the shape ids of all the returned structures together stay within the budget's cap. A page is a
// master when its own chunk says so (property 16 is 3, or it has a property 3) or when another page names it as
// its master (property 13).
std::vector<PageStructure> parse_page_chunks(Bytes contents, std::span<const ChunkReference> references,
                                             ChunkWalkBudget& budget);

// The page chunk at `offset`; an empty structure when its length field is not inside the stream.
PageStructure parse_page_chunk(Bytes contents, std::uint64_t offset);
PageStructure parse_page_chunk(Bytes contents, std::uint64_t offset, ChunkWalkBudget& budget);

}  // namespace tw
