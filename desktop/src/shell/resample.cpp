#include "shell/resample.h"

#include <algorithm>
#include <cmath>

namespace tw::shell {

namespace {

// One target pixel's share of a source axis: the source indices it reads with their weights, and the divisor
// applied at the end. Shrinking gives every source index weight 1 and divides by the block's length, so a
// block's mean is computed from an exact integer sum; enlarging gives two weights that add up to 1.
struct Tap {
    std::uint32_t index;
    double weight;
};

struct AxisShare {
    std::vector<Tap> taps;
    double divisor = 1.0;
};

std::vector<AxisShare> axis_shares(std::uint32_t source, std::uint32_t target) {
    std::vector<AxisShare> shares(target);
    if (target <= source) {
        // Source index s falls to target floor(s * target / source): consecutive blocks that cover every
        // source index once and leave no target empty.
        for (std::uint32_t s = 0; s < source; ++s) {
            const auto t = static_cast<std::uint32_t>(std::uint64_t{s} * target / source);
            shares[t].taps.push_back({s, 1.0});
        }
        for (AxisShare& share : shares) share.divisor = static_cast<double>(share.taps.size());
        return shares;
    }
    // Enlarging: the target pixel's centre mapped onto the source axis, between the two nearest source centres.
    const double scale = static_cast<double>(source) / static_cast<double>(target);
    for (std::uint32_t t = 0; t < target; ++t) {
        const double position =
            std::clamp((static_cast<double>(t) + 0.5) * scale - 0.5, 0.0, static_cast<double>(source - 1));
        const auto left = static_cast<std::uint32_t>(position);
        const std::uint32_t right = std::min(left + 1, source - 1);
        const double fraction = position - static_cast<double>(left);
        shares[t].taps = {{left, 1.0 - fraction}, {right, fraction}};
    }
    return shares;
}

std::uint8_t to_sample(double value) {
    return static_cast<std::uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
}

}  // namespace

Size fit_within(std::uint32_t width, std::uint32_t height, std::uint32_t edge) {
    const double ratio = std::min(static_cast<double>(edge) / width, static_cast<double>(edge) / height);
    auto side = [ratio](std::uint32_t length) {
        const double scaled = std::round(static_cast<double>(length) * ratio);
        return scaled < 1.0 ? std::uint32_t{1} : static_cast<std::uint32_t>(scaled);
    };
    return {side(width), side(height)};
}

PixelView view_of(const RgbImage& image) {
    return {image.width, image.height, 3, std::size_t{image.width} * 3, image.pixels.data()};
}

RgbImage resample(const PixelView& source, Size target) {
    const std::vector<AxisShare> columns = axis_shares(source.width, target.width);
    const std::vector<AxisShare> rows = axis_shares(source.height, target.height);

    RgbImage out;
    out.width = target.width;
    out.height = target.height;
    out.pixels.resize(std::size_t{target.width} * target.height * 3);

    // One target row at a time: each source row it reads is first resampled across, then weighted into the sum.
    std::vector<double> across(std::size_t{target.width} * 3);
    std::vector<double> sum(across.size());
    for (std::uint32_t ty = 0; ty < target.height; ++ty) {
        std::fill(sum.begin(), sum.end(), 0.0);
        for (const Tap& row_tap : rows[ty].taps) {
            if (row_tap.weight == 0.0) continue;
            const std::uint8_t* line = source.data + std::size_t{row_tap.index} * source.rowstride;
            for (std::uint32_t tx = 0; tx < target.width; ++tx) {
                double r = 0, g = 0, b = 0;
                for (const Tap& column_tap : columns[tx].taps) {
                    const std::uint8_t* pixel = line + std::size_t{column_tap.index} * source.channels;
                    r += column_tap.weight * pixel[0];
                    g += column_tap.weight * pixel[1];
                    b += column_tap.weight * pixel[2];
                }
                across[std::size_t{tx} * 3] = r;
                across[std::size_t{tx} * 3 + 1] = g;
                across[std::size_t{tx} * 3 + 2] = b;
            }
            for (std::size_t i = 0; i < sum.size(); ++i) sum[i] += row_tap.weight * across[i];
        }
        std::uint8_t* out_line = out.pixels.data() + std::size_t{ty} * target.width * 3;
        for (std::uint32_t tx = 0; tx < target.width; ++tx) {
            const double divisor = columns[tx].divisor * rows[ty].divisor;
            for (std::size_t c = 0; c < 3; ++c) {
                out_line[std::size_t{tx} * 3 + c] = to_sample(sum[std::size_t{tx} * 3 + c] / divisor);
            }
        }
    }
    return out;
}

}  // namespace tw::shell
