#pragma once
// Font sizes as RTF (\fs) and WordprocessingML (w:sz) store them: whole half-points.

#include <cstdint>

namespace tw {

// Twice the size in points, halves rounded away from zero, saturating at the 64-bit range; NaN gives 0.
std::int64_t half_points(float size_pt);

}  // namespace tw
