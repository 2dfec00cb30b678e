#pragma once
// Metafile records: a 34-byte metafile header (sizes, bounds, compression) ahead of the metafile bytes, which
// are DEFLATE-compressed or stored as they are.

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "common/byte_reader.h"

namespace tw {

// What decompression may still cost across the whole document. Every inflate attempt is charged for the
// output it produced or, when it failed, for the most it can have produced before failing.
class InflateBudget {
public:
    explicit InflateBudget(std::uint64_t total) : total_(total), remaining_(total) {}

    std::uint64_t total() const { return total_; }
    std::uint64_t remaining() const { return remaining_; }
    void charge(std::uint64_t bytes) { remaining_ -= bytes < remaining_ ? bytes : remaining_; }

private:
    std::uint64_t total_;
    std::uint64_t remaining_;
};

// The metafile bytes of a metafile record's data, header_size bytes of which precede them (the last 34 of those
// being the metafile header), or the failure reason.
std::expected<std::vector<std::uint8_t>, std::string> decode_metafile(Bytes record_data, std::uint64_t header_size,
                                                                      std::uint64_t metafile_cap,
                                                                      InflateBudget& budget);

}  // namespace tw
