// Row filters checked two ways: against libpng, which writes PNGs with each filter type (and its own adaptive
// choice) and decodes them, and on hand-made rows where the choice rule can be followed by eye.

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "rasterimage/rasterimage.h"
#include "rasterimage/test_images.h"
#include "testsupport/png_reference/png_reference.h"

namespace tw {
namespace {

using namespace raster_test;

// ---------------------------------------------------------------------------------------------------------------
// libpng, the control.

using testsupport::png_idat_payload;
using testsupport::png_reference_decode;
using testsupport::png_reference_encode;

// A photo-like picture: smooth gradients with a little noise, and an alpha channel that varies too, so that
// every filter type has rows where it wins.
ByteVec photo_like(std::uint32_t width, std::uint32_t height, std::size_t bpp, std::uint32_t seed) {
    ByteVec out(std::size_t{width} * height * bpp);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::size_t c = 0; c < bpp; ++c) {
                state = state * 1103515245u + 12345u;
                const std::uint32_t noise = (state >> 16) % 9;
                const std::uint32_t smooth = (x * (3 + c) + y * (5 - c) + c * 40) & 0xFF;
                out[(std::size_t{y} * width + x) * bpp + c] = static_cast<std::uint8_t>(smooth + noise);
            }
        }
    }
    return out;
}

struct Shape {
    std::uint32_t width;
    std::uint32_t height;
};

// Odd sizes on purpose: rows shorter than a pixel's lookback, a single column, a single row.
const Shape kShapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 3}, {5, 4}, {13, 7}, {33, 17}, {127, 5}};

struct Layout {
    const char* name;
    int colour_type;
    std::size_t bpp;
};

const Layout kLayouts[] = {{"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2}, {"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 4}};

struct FilterSet {
    const char* name;
    int flags;
};

const FilterSet kFilterSets[] = {
    {"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB},     {"up", PNG_FILTER_UP},
    {"avg", PNG_FILTER_AVG},   {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS},
};

// Calls check for every layout, shape and filter set, and gathers in seen the filter types that libpng's rows
// carried, so a test can show it met all five.
template <typename Check>
void for_each_libpng_image(Check check, std::set<int>& seen) {
    std::uint32_t seed = 0;
    for (const Layout& layout : kLayouts) {
        for (const Shape& shape : kShapes) {
            for (const FilterSet& filters : kFilterSets) {
                SCOPED_TRACE(std::string(layout.name) + " " + std::to_string(shape.width) + "x" +
                             std::to_string(shape.height) + " " + filters.name);
                const ByteVec pixels = photo_like(shape.width, shape.height, layout.bpp, ++seed);
                const ByteVec file = png_reference_encode(shape.width, shape.height, layout.colour_type, pixels,
                                                          layout.bpp, filters.flags);
                ASSERT_EQ(png_reference_decode(file), pixels);
                const ByteVec rows = inflated(png_idat_payload(file));
                const std::size_t stride = shape.width * layout.bpp + 1;
                ASSERT_EQ(rows.size(), stride * shape.height);
                for (std::uint32_t r = 0; r < shape.height; ++r) seen.insert(rows[r * stride]);
                check(shape, layout, file, rows, pixels);
            }
        }
    }
}

TEST(UnfilterPng, UndoesEveryFilterTypeAsLibpngDoes) {
    std::set<int> seen;
    for_each_libpng_image(
        [](const Shape& shape, const Layout& layout, const ByteVec&, const ByteVec& rows, const ByteVec& pixels) {
            const auto plain =
                unfilter_png(rows, shape.width, shape.height, static_cast<std::uint32_t>(layout.bpp));
            ASSERT_TRUE(plain.has_value()) << plain.error();
            EXPECT_EQ(*plain, pixels);
        },
        seen);
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4}));
}

// The filter type the choice rule gives for one row, worked out with the test's own filters.
int rule_choice(const ByteVec& plane, std::size_t row_bytes, std::size_t r, std::size_t bpp) {
    int best = 0;
    std::uint64_t best_total = UINT64_MAX;
    for (int type = 0; type <= 4; ++type) {
        // Filtering is undone by reference_unfilter; filtering one row is the same walk the other way.
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < row_bytes; ++i) {
            const int a = i >= bpp ? plane[r * row_bytes + i - bpp] : 0;
            const int b = r > 0 ? plane[(r - 1) * row_bytes + i] : 0;
            const int c = (r > 0 && i >= bpp) ? plane[(r - 1) * row_bytes + i - bpp] : 0;
            const int p = a + b - c;
            const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            const std::array<int, 5> predictor{0, a, b, (a + b) / 2,
                                               (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c)};
            const auto filtered = static_cast<std::int8_t>(static_cast<std::uint8_t>(plane[r * row_bytes + i] -
                                                                                     predictor[type]));
            total += static_cast<std::uint64_t>(std::abs(int{filtered}));
        }
        if (total < best_total) {
            best = type;
            best_total = total;
        }
    }
    return best;
}

// The whole transparent path on libpng's files: the planes read back (zlib, then the format's unfiltering) equal
// libpng's decode split in two, and every row carries the filter the rule picks.
TEST(PreparePdfImage, RepacksLibpngTransparentImagesLosslessly) {
    std::set<int> seen;
    for_each_libpng_image([](const Shape& shape, const Layout& layout, const ByteVec& file, const ByteVec&,
                             const ByteVec& pixels) {
        const auto image = prepare_pdf_image(file);
        ASSERT_TRUE(image.has_value()) << image.error();
        ASSERT_TRUE(image->alpha.has_value());
        const std::size_t channels = layout.bpp - 1;
        EXPECT_EQ(image->grey, channels == 1);
        EXPECT_EQ(image->width, shape.width);
        EXPECT_EQ(image->height, shape.height);

        ByteVec colour, alpha;
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            (i % layout.bpp == channels ? alpha : colour).push_back(pixels[i]);
        }
        struct Plane {
            const char* name;
            ByteVec stream;
            const ByteVec& expected;
            std::size_t bpp;
        };
        const Plane planes[] = {{"colour", image->data.to_vector(), colour, channels},
                                {"alpha", *image->alpha, alpha, 1}};
        for (const Plane& plane : planes) {
            SCOPED_TRACE(plane.name);
            const ByteVec rows = inflated(plane.stream);
            const std::size_t row_bytes = shape.width * plane.bpp;
            ASSERT_EQ(rows.size(), (row_bytes + 1) * shape.height);
            EXPECT_EQ(reference_unfilter(rows, row_bytes, shape.height, plane.bpp), plane.expected);
            for (std::size_t r = 0; r < shape.height; ++r) {
                EXPECT_EQ(rows[r * (row_bytes + 1)], rule_choice(plane.expected, row_bytes, r, plane.bpp))
                    << "row " << r;
            }
        }
    }, seen);
}

// ---------------------------------------------------------------------------------------------------------------
// Hand-made rows.

struct ChoiceCase {
    const char* name;
    ByteVec plane;
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t bpp;
    ByteVec expected;
};

const ChoiceCase kChoiceCases[] = {
    // Within the first pixel of the first row every predictor is 0: five equal totals, type 0 stays.
    {"first_pixel_all_tie", {0x10, 0x20, 0x30}, 1, 1, 3, {0, 0x10, 0x20, 0x30}},
    // Type 0 weighs 1 + 128 (0x80 counts 128), Sub 1 + 127; Paeth ties with Sub and the lower type stays.
    {"0x80_counts_128", {1, 0x80}, 2, 1, 1, {1, 1, 0x7F}},
    // First row: None and Up tie at 78 and None stays. Second row, a repeat: Up and Paeth both give zeros; Up stays.
    {"repeated_row_up", {5, 200, 17, 5, 200, 17}, 3, 2, 1, {0, 5, 200, 17, 2, 0, 0, 0}},
    // First row: Sub and Paeth tie at 20, Sub stays. Second row: Paeth 30 beats Sub, Up and Average at 40.
    {"paeth_wins", {10, 20, 30, 40}, 2, 2, 1, {1, 10, 10, 4, 20, 10}},
    // Second row: Average 65 beats Sub 100, Up 110, Paeth 110 and None 160.
    {"average_wins", {50, 200, 60, 100}, 2, 2, 1, {0, 50, 200, 3, 35, 226}},
    // Sub looks back a whole pixel (two bytes), not one byte.
    {"sub_per_pixel", {9, 100, 10, 101, 11, 102}, 3, 1, 2, {1, 9, 100, 1, 1, 1, 1}},
};

TEST(ChoosePngFilters, PicksTheSmallestTotalAndKeepsTheLowerTypeOnATie) {
    for (const ChoiceCase& c : kChoiceCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(choose_png_filters(c.plane, c.width, c.height, c.bpp), c.expected);
        const auto back = unfilter_png(c.expected, c.width, c.height, c.bpp);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c.plane);
    }
}

TEST(ChoosePngFilters, MakesNothingFromAPlaneShorterThanItsSize) {
    EXPECT_TRUE(choose_png_filters(ByteVec(5, 1), 3, 2, 1).empty());
}

TEST(UnfilterPng, RefusesAFilterTypeAboveFourAndShortInput) {
    struct Case {
        const char* name;
        ByteVec rows;
        std::string reason;
    };
    const Case cases[] = {
        {"type_5_in_second_row", {0, 1, 2, 5, 3, 4}, "this PNG uses row filter 5, which is not in the format's "
                                                     "specification, so it may be damaged"},
        {"type_255_in_first_row", {255, 1, 2, 0, 3, 4}, "this PNG uses row filter 255, which is not in the format's "
                                                        "specification, so it may be damaged"},
        {"one_byte_short", {0, 1, 2, 0, 3}, "this PNG holds less image data than its size says, so it may be damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = unfilter_png(c.rows, 2, 2, 1);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error(), c.reason);
    }
}

}  // namespace
}  // namespace tw
