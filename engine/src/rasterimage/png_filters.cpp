// PNG row filters (section 9 of the PNG standard): undoing them on the way in, choosing and applying them on the
// way out. Both run over every byte of a transparent picture, so each filter type gets its own plain loop,
// instantiated from one template per direction; no call per byte, and no allocation per row.

#include <algorithm>
#include <cstdlib>

#include "common/text_format.h"
#include "rasterimage/raster_texts.h"
#include "rasterimage/rasterimage.h"

namespace tw {

namespace {

// The five predictors, as functions of a (the byte bpp positions to the left), b (the byte above) and c (the byte
// above and to the left). Each is a type of its own so that the loops below are compiled once per filter.
struct PredictNone {
    int operator()(int, int, int) const { return 0; }
};
struct PredictSub {
    int operator()(int a, int, int) const { return a; }
};
struct PredictUp {
    int operator()(int, int b, int) const { return b; }
};
struct PredictAverage {
    int operator()(int a, int b, int) const { return (a + b) >> 1; }
};
struct PredictPaeth {
    int operator()(int a, int b, int c) const {
        // |p - a|, |p - b| and |p - c| with p = a + b - c, written so that p itself is never formed.
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + b - 2 * c);
        if (pa <= pb && pa <= pc) return a;
        return pb <= pc ? b : c;
    }
};

constexpr unsigned kFilterTypes = 5;

// Calls visit with the predictor of a filter type from 0 to 4.
template <typename Visit>
decltype(auto) with_predictor(unsigned type, Visit&& visit) {
    switch (type) {
        case 0: return visit(PredictNone{});
        case 1: return visit(PredictSub{});
        case 2: return visit(PredictUp{});
        case 3: return visit(PredictAverage{});
        default: return visit(PredictPaeth{});
    }
}

// One row of n bytes. prev is the row above (all zeros for the first row). In the first bpp bytes a and c are 0.
template <typename Predict>
void unfilter_row(Predict predict, const std::uint8_t* in, const std::uint8_t* prev, std::uint8_t* out,
                  std::size_t n, std::size_t bpp) {
    const std::size_t head = std::min(bpp, n);
    for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(in[i] + predict(0, prev[i], 0));
    for (std::size_t i = head; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(in[i] + predict(out[i - bpp], prev[i], prev[i - bpp]));
    }
}

template <typename Predict>
void filter_row(Predict predict, const std::uint8_t* row, const std::uint8_t* prev, std::uint8_t* out,
                std::size_t n, std::size_t bpp) {
    const std::size_t head = std::min(bpp, n);
    for (std::size_t i = 0; i < head; ++i) out[i] = static_cast<std::uint8_t>(row[i] - predict(0, prev[i], 0));
    for (std::size_t i = head; i < n; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - predict(row[i - bpp], prev[i], prev[i - bpp]));
    }
}

// A filtered byte's weight: its absolute value read as a signed 8-bit number, so 0x80 weighs 128.
inline unsigned weight(int difference) {
    return static_cast<unsigned>(std::abs(static_cast<int>(static_cast<std::int8_t>(difference))));
}

// The sum of the weights of the row filtered with predict. Nothing is written: only the winner is filtered for
// real, straight into the output, so trying all five types costs no row buffer at all.
template <typename Predict>
std::uint64_t filtered_weight(Predict predict, const std::uint8_t* row, const std::uint8_t* prev, std::size_t n,
                              std::size_t bpp) {
    std::uint64_t total = 0;
    const std::size_t head = std::min(bpp, n);
    for (std::size_t i = 0; i < head; ++i) total += weight(row[i] - predict(0, prev[i], 0));
    for (std::size_t i = head; i < n; ++i) total += weight(row[i] - predict(row[i - bpp], prev[i], prev[i - bpp]));
    return total;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> unfilter_png(Bytes filtered, std::uint32_t width,
                                                                   std::uint32_t height,
                                                                   std::uint32_t bytes_per_pixel) {
    const std::uint64_t row_bytes = std::uint64_t{width} * bytes_per_pixel;
    const std::uint64_t stride = row_bytes + 1;
    // The caller has checked the size; this check only keeps a careless caller from reading past the end.
    const auto needed = checked_mul(stride, height);
    if (!needed || *needed > filtered.size()) return std::unexpected(std::string(raster_texts::kPngShortData));

    std::vector<std::uint8_t> out(row_bytes * height);
    const std::vector<std::uint8_t> zero_row(row_bytes);
    const std::uint8_t* prev = zero_row.data();
    for (std::uint64_t r = 0; r < height; ++r) {
        const std::uint8_t* in = filtered.data() + r * stride;
        const unsigned type = in[0];
        if (type >= kFilterTypes) return std::unexpected(fill_numbers(raster_texts::kPngRowFilter, {type}));
        std::uint8_t* row = out.data() + r * row_bytes;
        with_predictor(type,
                       [&](auto predict) { unfilter_row(predict, in + 1, prev, row, row_bytes, bytes_per_pixel); });
        prev = row;
    }
    return out;
}

std::vector<std::uint8_t> choose_png_filters(Bytes plane, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t bytes_per_pixel) {
    const std::uint64_t row_bytes = std::uint64_t{width} * bytes_per_pixel;
    const auto needed = checked_mul(row_bytes, height);
    // A plane shorter than its size says is a caller's mistake; nothing is made rather than bytes made up.
    if (!needed || *needed > plane.size()) return {};

    std::vector<std::uint8_t> out((row_bytes + 1) * height);
    const std::vector<std::uint8_t> zero_row(row_bytes);
    const std::uint8_t* prev = zero_row.data();
    for (std::uint64_t r = 0; r < height; ++r) {
        const std::uint8_t* row = plane.data() + r * row_bytes;
        unsigned best = 0;
        std::uint64_t best_weight = filtered_weight(PredictNone{}, row, prev, row_bytes, bytes_per_pixel);
        for (unsigned type = 1; type < kFilterTypes; ++type) {
            const std::uint64_t total = with_predictor(
                type, [&](auto predict) { return filtered_weight(predict, row, prev, row_bytes, bytes_per_pixel); });
            // Strictly smaller only: on a tie the lower-numbered type stays.
            if (total < best_weight) {
                best = type;
                best_weight = total;
            }
        }
        std::uint8_t* dest = out.data() + r * (row_bytes + 1);
        dest[0] = static_cast<std::uint8_t>(best);
        with_predictor(best,
                       [&](auto predict) { filter_row(predict, row, prev, dest + 1, row_bytes, bytes_per_pixel); });
        prev = row;
    }
    return out;
}

}  // namespace tw
