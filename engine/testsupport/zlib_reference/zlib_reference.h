#pragma once
// zlib, the library, as the tests' independent reference: data compressed by it to feed our decoders, and our
// encoders' output inflated by it.

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_reader.h"

namespace tw::testsupport {

// window_bits 15 gives a zlib stream, -15 raw DEFLATE data; level 0 to 9.
inline std::vector<std::uint8_t> zlib_reference_deflate(Bytes input, int window_bits = 15, int level = 6) {
    z_stream stream{};
    deflateInit2(&stream, level, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(input.size())) + 16);
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A whole zlib stream inflated, or nothing when zlib finds it broken, cut short or followed by other bytes.
inline std::optional<std::vector<std::uint8_t>> zlib_reference_inflate(Bytes stream) {
    z_stream z{};
    inflateInit(&z);
    std::vector<std::uint8_t> out;
    std::uint8_t buffer[1 << 14];
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole) return std::nullopt;
    return out;
}

}  // namespace tw::testsupport
