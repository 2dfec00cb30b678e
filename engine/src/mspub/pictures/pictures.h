#pragma once
// The pictures of the delayed drawing stream (EscherDelayStm): every picture record turned into a complete file
// that can be written to disk unchanged, or into a failure that says why it could not be.

#include <cstdint>
#include <string>
#include <vector>

#include "common/byte_reader.h"
#include "mspub/model/model.h"

namespace tw {

// The bounds that keep one document's pictures within reach of memory and time, whatever its stream claims.
struct PictureLimits {
    // Pictures made per document; the walk stops before the next record once this many exist.
    std::uint64_t max_pictures = 4096;
    // Failures kept (and "Not exported" warnings written); further failures are only counted.
    std::uint64_t max_listed_failures = 4096;
    // Decompressed size of one metafile.
    std::uint64_t metafile_cap = std::uint64_t{64} << 20;
    // Decompression work of all metafiles of the document together.
    std::uint64_t inflate_budget = std::uint64_t{1} << 30;
};

// Where a picture record starts in the stream, and its number: the picture store names pictures by these offsets.
struct PictureRecordStart {
    std::uint64_t offset = 0;
    std::uint64_t record = 0;

    bool operator==(const PictureRecordStart&) const = default;
};

// Record starts kept per document; a stream of more picture records than this is damage, and the records past it
// cannot be named through the picture store.
inline constexpr std::uint64_t kMaxRecordStartsKept = std::uint64_t{1} << 20;

struct PictureExtraction {
    std::vector<EmbeddedPicture> pictures;  // in record order
    std::vector<PictureFailure> failures;   // in record order, at most max_listed_failures of them
    std::uint64_t failed_records = 0;       // every failed record, listed or not
    std::vector<PictureRecordStart> record_starts;  // every picture record examined, in stream order
};

// Walks the stream and returns its pictures and failures. Appends its summary warnings to `warnings`.
// Never fails: damage becomes a failure entry or ends the walk.
PictureExtraction extract_pictures(Bytes delay_stream, std::vector<std::string>& warnings,
                                   const PictureLimits& limits = {});

}  // namespace tw
