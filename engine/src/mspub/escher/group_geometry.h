#pragma once
// How a group places its members: their rectangles, given in the group's own coordinate space, are mapped onto the
// box the group occupies in its parent's space and turned with the group. Pieces of the drawing reader, open to its
// tests; not part of the module's interface.

#include <array>
#include <cstdint>
#include <optional>

#include "mspub/model/model.h"

namespace tw::escher_detail {

struct Point {
    double x = 0;
    double y = 0;

    bool operator==(const Point&) const = default;
};

// Where a group member still has to be placed, in the space of the innermost group that has not mapped it yet: an
// axis-aligned rectangle, or, once a rotated group has turned it, the four corners of a quadrilateral.
struct Outline {
    EmuRect rect;
    std::optional<std::array<Point, 4>> corners;

    bool operator==(const Outline&) const = default;
};

// True when a shape turned by `rotation` (16.16 fixed-point degrees) stores its anchor with width and height
// exchanged about its centre: for angles in [45, 135) and [225, 315) degrees.
bool swaps_sides(std::int32_t rotation);

// The box a rotated shape occupies before it is turned: its stored anchor with the sides exchanged about its centre
// when the rotation swaps them, the anchor itself otherwise.
std::array<double, 4> unturned_box(const EmuRect& anchor, std::int32_t rotation);

// The member's outline in the group's parent space: mapped from `group_rect` onto the group's unturned box and turned
// by the group's rotation about that box's centre. An unrotated group maps a rectangle exactly, in integers, as a
// rectangle. Nothing when the group rectangle has no area or the result does not fit.
std::optional<Outline> map_outline(const Outline& member, const EmuRect& group_rect, const EmuRect& group_anchor,
                                   std::int32_t rotation);

// The smallest rectangle holding the outline, rounded to whole EMU; nothing when it has no width or height or does
// not fit in 32 bits.
std::optional<EmuRect> bounding_rect(const Outline& outline);

}  // namespace tw::escher_detail
