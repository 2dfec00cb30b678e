#pragma once
// Shared by this module's tests: small PNG and JPEG files built chunk by chunk and segment by segment, zlib (the
// library) to compress and inflate, and a plain reference version of the PNG row filters to read results with.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "rasterimage/rasterimage.h"
#include "testsupport/zlib_reference/zlib_reference.h"

namespace tw::raster_test {

using ByteVec = std::vector<std::uint8_t>;

inline ByteVec concat(std::initializer_list<ByteVec> parts) {
    ByteVec out;
    for (const ByteVec& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline void put_u32be(ByteVec& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

inline void put_u16be(ByteVec& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// ---- zlib, the library --------------------------------------------------------------------------------------

// window_bits 15 gives a zlib stream, -15 raw DEFLATE data.
inline ByteVec deflate_with_zlib(const ByteVec& input, int window_bits = 15, int level = 6) {
    return testsupport::zlib_reference_deflate(input, window_bits, level);
}

// A zlib stream inflated by zlib; a failed expectation (and nothing) when zlib refuses it.
inline ByteVec inflated(const ByteVec& stream) {
    auto out = testsupport::zlib_reference_inflate(stream);
    EXPECT_TRUE(out.has_value()) << "zlib refused a stream of " << stream.size() << " bytes";
    return out.value_or(ByteVec{});
}

// ---- PNG ----------------------------------------------------------------------------------------------------

inline const ByteVec kPngSignature{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// One chunk: length, type, data and a real CRC (the reader never checks it; other tools may).
inline ByteVec chunk(std::string_view type, const ByteVec& data) {
    ByteVec out;
    put_u32be(out, static_cast<std::uint32_t>(data.size()));
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
    crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    put_u32be(out, static_cast<std::uint32_t>(crc));
    return out;
}

inline ByteVec ihdr_data(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour_type,
                         std::uint8_t interlace = 0) {
    ByteVec data;
    put_u32be(data, width);
    put_u32be(data, height);
    data.insert(data.end(), {depth, colour_type, 0, 0, interlace});
    return data;
}

inline ByteVec ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colour_type,
                    std::uint8_t interlace = 0) {
    return chunk("IHDR", ihdr_data(width, height, depth, colour_type, interlace));
}

inline ByteVec idat(const ByteVec& data) { return chunk("IDAT", data); }
inline ByteVec iend() { return chunk("IEND", {}); }

// The signature followed by the chunks as given.
inline ByteVec png(std::initializer_list<ByteVec> chunks) {
    ByteVec out = kPngSignature;
    for (const ByteVec& c : chunks) out.insert(out.end(), c.begin(), c.end());
    return out;
}

// Plain rows (height rows of row_bytes) with filter type 0 in front of each.
inline ByteVec unfiltered_rows(const ByteVec& plain, std::size_t row_bytes, std::size_t height) {
    ByteVec out;
    for (std::size_t r = 0; r < height; ++r) {
        out.push_back(0);
        out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(r * row_bytes),
                   plain.begin() + static_cast<std::ptrdiff_t>((r + 1) * row_bytes));
    }
    return out;
}

// A whole PNG of the given pixels (filter type 0 on every row, zlib-compressed, one IDAT).
inline ByteVec simple_png(std::uint32_t width, std::uint32_t height, std::uint8_t colour_type,
                          const ByteVec& pixels, std::size_t bytes_per_pixel) {
    const ByteVec rows = unfiltered_rows(pixels, width * bytes_per_pixel, height);
    return png({ihdr(width, height, 8, colour_type), idat(deflate_with_zlib(rows)), iend()});
}

// The PNG row filters undone byte by byte, written from the format's definition and nothing else, to read what
// the module wrote. Empty when a filter type is unknown.
inline ByteVec reference_unfilter(const ByteVec& filtered, std::size_t row_bytes, std::size_t height,
                                  std::size_t bpp) {
    ByteVec out(row_bytes * height);
    for (std::size_t r = 0; r < height; ++r) {
        const std::uint8_t type = filtered[r * (row_bytes + 1)];
        if (type > 4) return {};
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const int x = filtered[r * (row_bytes + 1) + 1 + i];
            const int a = i >= bpp ? out[r * row_bytes + i - bpp] : 0;
            const int b = r > 0 ? out[(r - 1) * row_bytes + i] : 0;
            const int c = (r > 0 && i >= bpp) ? out[(r - 1) * row_bytes + i - bpp] : 0;
            int predictor = 0;
            if (type == 1) predictor = a;
            if (type == 2) predictor = b;
            if (type == 3) predictor = (a + b) / 2;
            if (type == 4) {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
            }
            out[r * row_bytes + i] = static_cast<std::uint8_t>(x + predictor);
        }
    }
    return out;
}

// ---- JPEG ---------------------------------------------------------------------------------------------------

// A marker segment: FF, the marker, the length (which counts itself) and the payload.
inline ByteVec segment(std::uint8_t marker, const ByteVec& payload) {
    ByteVec out{0xFF, marker};
    put_u16be(out, static_cast<std::uint16_t>(payload.size() + 2));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// A frame header segment with one three-byte component description per component.
inline ByteVec frame_header(std::uint8_t precision, std::uint16_t height, std::uint16_t width,
                            std::uint8_t components, std::uint8_t marker = 0xC0) {
    ByteVec payload{precision};
    put_u16be(payload, height);
    put_u16be(payload, width);
    payload.push_back(components);
    for (std::uint8_t c = 0; c < components; ++c) {
        payload.insert(payload.end(), {static_cast<std::uint8_t>(c + 1), 0x11, 0});
    }
    return segment(marker, payload);
}

inline const ByteVec kSoi{0xFF, 0xD8};
inline const ByteVec kEoi{0xFF, 0xD9};
// A quantisation table segment, as files carry ahead of the frame header.
inline const ByteVec kDqt = segment(0xDB, ByteVec(65, 1));
// A start of scan and a little entropy-coded data.
inline const ByteVec kScan = concat({segment(0xDA, {1, 1, 0, 0, 63, 0}), ByteVec{0x12, 0x34, 0xFF, 0x00, 0x56}});

// SOI, the given pieces, EOI.
inline ByteVec jpeg(std::initializer_list<ByteVec> pieces) {
    ByteVec out = kSoi;
    for (const ByteVec& p : pieces) out.insert(out.end(), p.begin(), p.end());
    out.insert(out.end(), kEoi.begin(), kEoi.end());
    return out;
}

// ---- results --------------------------------------------------------------------------------------------------

// True when every piece of bytes lies inside picture: the data was borrowed, not copied.
inline bool points_into(const ImageBytes& bytes, const ByteVec& picture) {
    const std::less<const std::uint8_t*> before;
    for (Bytes piece : bytes.pieces()) {
        if (before(piece.data(), picture.data()) ||
            before(picture.data() + picture.size(), piece.data() + piece.size())) {
            return false;
        }
    }
    return true;
}

}  // namespace tw::raster_test
