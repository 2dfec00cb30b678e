#pragma once
// Shared by this module's tests: zlib and raw DEFLATE through zlib itself, and a one-call extraction.

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mspub/pictures/pictures.h"
#include "testsupport/zlib_reference/zlib_reference.h"

namespace tw::pictures_test {

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec bytes_of(std::string_view text) { return ByteVec(text.begin(), text.end()); }

inline ByteVec pattern_bytes(std::size_t size, std::uint8_t seed = 1) {
    ByteVec out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 7 + seed) ^ (i >> 5));
    return out;
}

// window_bits 15 makes a zlib stream, -15 raw DEFLATE data.
inline ByteVec deflate_with_zlib(const ByteVec& input, int window_bits) {
    return testsupport::zlib_reference_deflate(input, window_bits, Z_BEST_COMPRESSION);
}

inline ByteVec zlib_of(const ByteVec& input) { return deflate_with_zlib(input, 15); }
inline ByteVec raw_deflate_of(const ByteVec& input) { return deflate_with_zlib(input, -15); }

struct Outcome {
    PictureExtraction extraction;
    std::vector<std::string> warnings;
};

inline Outcome extract(const ByteVec& stream, const PictureLimits& limits = {}) {
    Outcome outcome;
    outcome.extraction = extract_pictures(stream, outcome.warnings, limits);
    return outcome;
}

}  // namespace tw::pictures_test
