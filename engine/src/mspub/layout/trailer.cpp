// Locating the trailer and collecting its chunk references.

#include <string>

#include "mspub/layout/layout.h"
#include "mspub/layout/layout_internal.h"
#include "mspub/layout/layout_texts.h"
#include "mspub/property/property.h"

namespace tw {
namespace {

using namespace layout_detail;

constexpr std::uint64_t kMinContentsSize = 30;
constexpr std::uint64_t kTrailerPointerOffset = 26;
constexpr std::uint64_t kTrailerPointerBias = 4;
constexpr int kMaxTopLevelBlocks = 3;
constexpr std::uint8_t kReferenceListType = 0x90;
constexpr std::uint8_t kReferenceType = 0x88;

enum ReferenceProperty : std::uint8_t { kPropChunkType = 2, kPropOffset = 4, kPropParentId = 5, kPropShapeId = 7 };

// The reference held by one 0x88 block, or nothing when it lacks a type or an offset or a child is unreadable.
std::optional<ChunkReference> read_reference(Bytes contents, const PropertyBlock& block, std::uint32_t id) {
    std::optional<std::uint32_t> chunk_type;
    std::optional<std::uint32_t> offset;
    ChunkReference reference;
    reference.id = id;
    const WalkEnd end = walk_property_blocks(
        contents, children_start(block), block.end, kMaxUncappedReads, [&](const PropertyBlock& child) {
            // A value is only taken from a block that carries one: a zero made up for a block of another form
            // would point the reference at the stream's start.
            if (!carries_scalar(child.type_code)) return true;
            switch (child.id) {
                case kPropChunkType: chunk_type = child.value; break;
                case kPropOffset: offset = child.value; break;
                case kPropParentId: reference.parent_id = child.value; break;
                case kPropShapeId: reference.shape_id = child.value; break;
                default: break;
            }
            return true;
        });
    if (end == WalkEnd::Unreadable || !chunk_type || !offset) return std::nullopt;
    reference.chunk_type = *chunk_type;
    reference.offset = *offset;
    return reference;
}

// Every child of the list takes the next id, whether or not it holds a usable reference: the file names chunks by
// these positions, so a dropped or placeholder child must still be counted.
void collect_references(Bytes contents, const PropertyBlock& list, std::vector<ChunkReference>& references,
                        std::uint32_t& next_id) {
    walk_property_blocks(contents, children_start(list), list.end, kMaxUncappedReads, [&](const PropertyBlock& child) {
        if (references.size() >= kMaxReferences) return false;
        const std::uint32_t id = next_id++;
        const bool has_children = child.end >= children_start(child) && child.end - children_start(child) >= 2;
        if (child.type_code == kReferenceType && has_children) {
            if (auto reference = read_reference(contents, child, id)) references.push_back(*reference);
        }
        return references.size() < kMaxReferences;
    });
}

}  // namespace

std::optional<std::vector<ChunkReference>> read_chunk_references(Bytes contents, std::vector<std::string>& warnings) {
    if (contents.size() < kMinContentsSize) {
        warnings.emplace_back(layout_texts::kContentsTooShort);
        return std::nullopt;
    }
    const std::uint64_t position = std::uint64_t{*read_u32le(contents, kTrailerPointerOffset)} + kTrailerPointerBias;
    if (position > contents.size()) {
        warnings.emplace_back(layout_texts::kTrailerOutside);
        return std::nullopt;
    }

    std::vector<ChunkReference> references;
    std::uint32_t next_id = 0;
    std::uint64_t at = position;
    for (int i = 0; i < kMaxTopLevelBlocks; ++i) {
        const std::optional<PropertyBlock> block = read_property_block(contents, at);
        if (!block) {
            warnings.emplace_back(layout_texts::kTrailerTruncated);
            break;
        }
        if (block->type_code == kReferenceListType) collect_references(contents, *block, references, next_id);
        if (block->end <= at) break;
        at = block->end;
    }
    return references;
}

}  // namespace tw
