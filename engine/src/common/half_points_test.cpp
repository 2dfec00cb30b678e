#include "common/half_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tw {
namespace {

// Covers an exact size, halves on both sides of zero, and the NaN and infinity inputs that take
// the early branches.
TEST(HalfPoints, RoundsHalvesAwayFromZeroAndSaturates) {
    EXPECT_EQ(half_points(11.0f), 22);
    EXPECT_EQ(half_points(10.25f), 21);   // 20.5 rounds up
    EXPECT_EQ(half_points(-10.25f), -21);  // and away from zero below it
    EXPECT_EQ(half_points(std::nanf("")), 0);
    // Infinity stays infinite through doubling and std::round, so it reaches the saturating branch
    // instead of the cast.
    EXPECT_EQ(half_points(std::numeric_limits<float>::infinity()), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(half_points(-std::numeric_limits<float>::infinity()), std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace tw
