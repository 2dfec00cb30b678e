// bench-module: rasterimage testsupport_zlib_reference testsupport_png_reference
// The transparent-PNG path of prepare_pdf_image on a 12-megapixel photo-like RGBA picture, against the reference
// "libpng decodes it, zlib level 6 compresses the two planes". A second line splits our time into its steps
// (inflate, unfilter, split, filter choice, compression), so it shows where the time goes, with zlib level 6 on
// the same filtered planes beside our compression.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>
#include <vector>

#include "deflate/deflate.h"
#include "inflate/inflate.h"
#include "rasterimage/rasterimage.h"
#include "testsupport/png_reference/png_reference.h"
#include "testsupport/zlib_reference/zlib_reference.h"
#include "bench_timing.h"

namespace {

using Buffer = std::vector<std::uint8_t>;

constexpr std::uint32_t kWidth = 4000;
constexpr std::uint32_t kHeight = 3000;
constexpr int kRounds = 3;

// Smooth gradients and soft shapes with a little noise, as a photograph has; the alpha channel is a soft-edged
// vignette with a fully opaque middle and a fully clear rim, so that it compresses as a real cut-out does.
Buffer photo_like_rgba() {
    Buffer pixels(std::size_t{kWidth} * kHeight * 4);
    std::uint32_t state = 12345;
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
        for (std::uint32_t x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(std::size_t{y} * kWidth + x) * 4];
            const double u = x / double(kWidth), v = y / double(kHeight);
            const double wave = std::sin(u * 9.0 + v * 4.0) * 0.5 + 0.5;
            const double channel[3] = {180 * u + 60 * wave, 150 * v + 90 * (1 - wave), 120 * (1 - u * v) + 40 * wave};
            for (int c = 0; c < 3; ++c) {
                state = state * 1103515245u + 12345u;
                const int noise = static_cast<int>((state >> 16) % 7) - 3;
                p[c] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(channel[c]) + noise, 0, 255));
            }
            const double r = std::hypot((x - cx) / cx, (y - cy) / cy);
            p[3] = static_cast<std::uint8_t>(std::clamp(static_cast<int>((1.15 - r) * 600.0), 0, 255));
        }
    }
    return pixels;
}

Buffer zlib_level6(const Buffer& data) { return tw::testsupport::zlib_reference_deflate(data, 15, 6); }

struct Planes {
    Buffer colour;
    Buffer alpha;
};

Planes split(const Buffer& pixels) {
    Planes planes{Buffer(pixels.size() / 4 * 3), Buffer(pixels.size() / 4)};
    for (std::size_t p = 0; p < planes.alpha.size(); ++p) {
        for (int c = 0; c < 3; ++c) planes.colour[p * 3 + c] = pixels[p * 4 + c];
        planes.alpha[p] = pixels[p * 4 + 3];
    }
    return planes;
}

}  // namespace

int main() {
    const Buffer pixels = photo_like_rgba();
    const Buffer file = tw::testsupport::png_reference_encode(kWidth, kHeight, PNG_COLOR_TYPE_RGB_ALPHA, pixels, 4);
    if (file.empty() || tw::testsupport::png_reference_decode(file) != pixels) {
        std::printf("rasterimage: the test picture did not round-trip through libpng\n");
        return 1;
    }

    // The contenders take turns within each round so that a drift of the clock hits them alike; each keeps its best.
    double t_ours = 1e9, t_reference = 1e9;
    std::size_t ours_bytes = 0, reference_bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        t_reference = std::min(t_reference, time_once([&] {
            const Planes planes = split(tw::testsupport::png_reference_decode(file));
            reference_bytes = zlib_level6(planes.colour).size() + zlib_level6(planes.alpha).size();
        }));
        t_ours = std::min(t_ours, time_once([&] {
            const auto image = tw::prepare_pdf_image(file);
            ours_bytes = image ? image->data.size() + image->alpha->size() : 0;
        }));
    }
    if (ours_bytes == 0) {
        std::printf("rasterimage: prepare_pdf_image refused the test picture\n");
        return 1;
    }
    const double megapixels = double(kWidth) * kHeight / 1e6;
    std::printf("rasterimage alpha path %ux%u RGBA (%.1f MP, PNG %zu B): ours %.3f s %zu B | libpng decode + zlib-6 "
                "planes %.3f s %zu B | time ours/reference %.2f\n",
                kWidth, kHeight, megapixels, file.size(), t_ours, ours_bytes, t_reference, reference_bytes,
                t_ours / t_reference);

    // Our steps one by one, each the best of the rounds.
    const Buffer idat = tw::testsupport::png_idat_payload(file);
    const std::size_t expected = (std::size_t{kWidth} * 4 + 1) * kHeight;
    double t_inflate = 1e9, t_unfilter = 1e9, t_split = 1e9, t_choose = 1e9, t_compress = 1e9, t_zlib = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        tw::InflateResult rows;
        t_inflate = std::min(t_inflate, time_once([&] { rows = tw::zlib_decompress(idat, expected); }));
        std::expected<Buffer, std::string> plain;
        t_unfilter = std::min(t_unfilter, time_once([&] { plain = tw::unfilter_png(*rows, kWidth, kHeight, 4); }));
        Planes planes;
        t_split = std::min(t_split, time_once([&] { planes = split(*plain); }));
        Buffer colour, alpha;
        t_choose = std::min(t_choose, time_once([&] {
            colour = tw::choose_png_filters(planes.colour, kWidth, kHeight, 3);
            alpha = tw::choose_png_filters(planes.alpha, kWidth, kHeight, 1);
        }));
        t_compress = std::min(t_compress, time_once([&] {
            (void)tw::zlib_compress(colour);
            (void)tw::zlib_compress(alpha);
        }));
        t_zlib = std::min(t_zlib, time_once([&] {
            (void)zlib_level6(colour);
            (void)zlib_level6(alpha);
        }));
    }
    std::printf("            ours split: inflate %.3f s, unfilter %.3f s, split (as the reference) %.3f s, "
                "filter choice %.3f s, zlib_compress %.3f s (zlib-6 on the same filtered planes %.3f s)\n",
                t_inflate, t_unfilter, t_split, t_choose, t_compress, t_zlib);
    return 0;
}
