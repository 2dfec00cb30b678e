#pragma once
// SHA-256 (FIPS 180-4) digests as lowercase hex.

#include <array>
#include <cstdint>
#include <string>

#include "common/byte_reader.h"

namespace tw {

// The digest of data as 64 lowercase hexadecimal characters. Cannot fail.
std::string sha256_hex(Bytes data);

// Incremental hashing in fixed memory: feed any number of chunks, then finish once.
class Sha256 {
public:
    Sha256();
    void update(Bytes data);
    std::array<std::uint8_t, 32> finish();
    std::string finish_hex();
    // ... implementation-defined private state
};

}  // namespace tw
