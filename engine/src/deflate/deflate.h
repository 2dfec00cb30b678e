#pragma once
// zlib (RFC 1950) compression with an inflate-back self-check and a stored fallback.

#include <cstdint>
#include <vector>

#include "common/byte_reader.h"

namespace tw {

// A complete zlib stream whose decompressed content is data. Cannot fail.
std::vector<std::uint8_t> zlib_compress(Bytes data);

}  // namespace tw
