#include <algorithm>

#include "mspub/layout/layout.h"
#include "mspub/layout/layout_internal.h"

namespace tw {

namespace {
// Small streams still get room for every walk the format allows on one chunk.
constexpr std::uint64_t kMinChunkReads = 1ull << 20;
}  // namespace

ChunkWalkBudget ChunkWalkBudget::for_contents(std::uint64_t contents_size) {
    const std::uint64_t doubled = contents_size > (~std::uint64_t{0} >> 1) ? ~std::uint64_t{0} : contents_size * 2;
    return ChunkWalkBudget(std::max(doubled, kMinChunkReads), kMaxShapeIdsKept);
}

bool ChunkWalkBudget::take_read() {
    if (reads_left_ == 0) {
        reads_exhausted_ = true;
        return false;
    }
    --reads_left_;
    return true;
}

std::uint64_t ChunkWalkBudget::take_shape_ids(std::uint64_t wanted) {
    const std::uint64_t granted = std::min(wanted, shape_ids_left_);
    shape_ids_left_ -= granted;
    if (granted < wanted) shape_ids_cut_ = true;
    return granted;
}

namespace layout_detail {

std::optional<ChunkSpan> chunk_span(Bytes contents, std::uint64_t offset) {
    const auto length = read_u32le(contents, offset);
    if (!length) return std::nullopt;
    // offset + 4 <= size here, and length < 2^32, so neither sum can wrap.
    const std::uint64_t declared_end = offset + *length;
    return ChunkSpan{.offset = offset,
                     .properties = offset + 4,
                     .end = std::min<std::uint64_t>(declared_end, contents.size())};
}

}  // namespace layout_detail
}  // namespace tw
