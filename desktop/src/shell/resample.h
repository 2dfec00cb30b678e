#pragma once
// The thumbnails' resampler, our own so that its arithmetic is fixed: shrinking averages the block of source
// pixels that falls to each target pixel (every source pixel counts toward exactly one target pixel), enlarging
// blends the two neighbouring source pixels by position. The two axes are handled independently.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tw::shell {

// 8-bit RGB, three bytes per pixel, rows top to bottom with no padding.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;
};

struct Size {
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool operator==(const Size&) const = default;
};

// The size that fits a width x height picture into an edge x edge square with its aspect kept: both sides times
// the smaller of edge/width and edge/height, rounded to nearest (halves away from zero), at least 1. Small
// pictures are enlarged to fit as well. width and height must not be 0.
Size fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t edge);

// Decoded pixels as the decoder holds them: 8-bit samples, 3 (RGB) or 4 (RGBA) channels, rows rowstride bytes
// apart. Only the first three channels are read, so an alpha channel is dropped without compositing.
struct PixelView {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t channels = 3;
    std::size_t rowstride = 0;
    const std::uint8_t* data = nullptr;
};

PixelView view_of(const RgbImage& image);

// source resampled to target (both sides at least 1; the source's too).
RgbImage resample(const PixelView& source, Size target);

}  // namespace tw::shell
