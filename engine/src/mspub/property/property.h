#pragma once
// The small self-describing blocks that carry most structured data of the Contents stream and the client
// records of the drawing stream: an id byte, a type-code byte, then a payload whose form the type code selects.
// One reader decodes a block; one walker steps through a list of them, so every list is bounded the same way.

#include <cstdint>
#include <optional>

#include "common/byte_reader.h"

namespace tw {

struct PropertyBlock {
    std::uint8_t id = 0;
    std::uint8_t type_code = 0;
    std::uint64_t start = 0;  // the payload, two bytes after the block's first byte
    std::uint64_t end = 0;    // just past the block; a container's end is clamped to the data
    std::uint32_t value = 0;  // the 16- or 32-bit scalar, else 0

    bool operator==(const PropertyBlock&) const = default;
};

// True for the type codes whose payload is a length-prefixed list of child blocks.
bool is_container_type(std::uint8_t type_code);

// True for the type codes whose payload is a 16- or 32-bit value (the block's `value`).
bool carries_scalar(std::uint8_t type_code);

// The children of a container begin after its 32-bit length field.
constexpr std::uint64_t children_start(const PropertyBlock& block) { return block.start + 4; }

// The block at offset p of data, or nothing when its fixed part does not fit in data. A container whose
// declared length passes the end of data is kept, ending at the end of data.
std::optional<PropertyBlock> read_property_block(Bytes data, std::uint64_t p);

// How a walk over a list of blocks ended.
enum class WalkEnd {
    ListEnd,     // fewer than two bytes left before the list's end
    Unreadable,  // a block could not be read
    NoProgress,  // a block did not end beyond where it began
    Cap,         // the walk made as many reads as it may
    Stopped,     // the visitor asked to stop
};

// Walks the blocks of [begin, list_end): reads are checked against the whole of data, continuing against
// list_end. visit(const PropertyBlock&) returns true to go on. At most `cap` blocks are read.
template <typename Visit>
WalkEnd walk_property_blocks(Bytes data, std::uint64_t begin, std::uint64_t list_end, std::uint64_t cap,
                             Visit&& visit) {
    std::uint64_t pos = begin;
    for (std::uint64_t reads = 0;; ++reads) {
        if (pos > list_end || list_end - pos < 2) return WalkEnd::ListEnd;
        if (reads >= cap) return WalkEnd::Cap;
        const std::optional<PropertyBlock> block = read_property_block(data, pos);
        if (!block) return WalkEnd::Unreadable;
        if (!visit(*block)) return WalkEnd::Stopped;
        if (block->end <= pos) return WalkEnd::NoProgress;
        pos = block->end;
    }
}

}  // namespace tw
