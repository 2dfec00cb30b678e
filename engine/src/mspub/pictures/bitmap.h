#pragma once
// A BMP file rebuilt around the device-independent bitmap (header, palette, pixels) that a bitmap record holds.

#include <cstdint>
#include <optional>
#include <vector>

#include "common/byte_reader.h"

namespace tw {

// Where the pixels start in the rebuilt file (14-byte file header included), read off the bitmap's own header
// (a header of unknown size is taken for the 40-byte one); nothing when the bitmap is shorter than 50 bytes.
std::optional<std::uint32_t> bmp_pixel_offset(Bytes dib);

// "BM", file size, reserved, pixel offset, then the bitmap bytes unchanged; nothing when bmp_pixel_offset has none.
std::optional<std::vector<std::uint8_t>> rebuild_bmp(Bytes dib);

}  // namespace tw
