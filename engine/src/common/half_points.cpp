/*
 * Converts a point size to whole half-points by doubling and rounding with std::round, which
 * rounds halves away from zero. Values that do not fit, infinities included, are clamped to the
 * int64 limits before the cast, because casting such a double is undefined; NaN gives 0.
 */
#include "common/half_points.h"

#include <cmath>
#include <limits>

namespace tw {

std::int64_t half_points(float size_pt) {
    const double doubled = std::round(static_cast<double>(size_pt) * 2.0);
    if (std::isnan(doubled)) return 0;
    if (doubled >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (doubled <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(doubled);
}

}  // namespace tw
