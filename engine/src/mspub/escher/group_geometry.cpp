/*
 * Places a group's members on the page. map_outline maps a member's outline from the group's own
 * coordinate space onto the group's anchor. An unturned group with an axis-aligned member stays in
 * exact integer arithmetic through map_rect. Every other member has its four corners mapped into
 * the anchor's unturned box and turned clockwise about its centre, and bounding_rect then rounds
 * those corners to the enclosing whole-EMU rectangle.
 */
#include "mspub/escher/group_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace tw::escher_detail {
namespace {

// Rotations are 16.16 fixed-point degrees, so 90 degrees is 90 * 65536 = 5898240.
constexpr std::int64_t kFixedOne = 65536;
constexpr std::int64_t kFullTurn = 360 * kFixedOne;

// The rotation as a fixed-point angle in [0, 360) degrees.
std::int64_t normalised(std::int32_t rotation) {
    // The remainder keeps the dividend's sign, so -90 degrees gives -5898240 here and 270 degrees
    // after the correction below.
    const std::int64_t turn = std::int64_t{rotation} % kFullTurn;
    return turn < 0 ? turn + kFullTurn : turn;
}

// These are the starting bounds and range limits for bounding_rect, held as doubles so they
// compare directly with corner coordinates.
constexpr double kLowest = std::numeric_limits<std::int32_t>::min();
constexpr double kHighest = std::numeric_limits<std::int32_t>::max();

// Maps rect from the coordinate space `from` onto the rectangle `to`. The products of two 33-bit differences
// need 66 bits, so the arithmetic is done in 128 bits; a result that does not fit a 32-bit rectangle with
// positive width and height is no result.
std::optional<EmuRect> map_rect(const EmuRect& rect, const EmuRect& from, const EmuRect& to) {
    using Wide = __int128;
    const Wide gw = Wide{from.right} - from.left;
    const Wide gh = Wide{from.bottom} - from.top;
    if (gw <= 0 || gh <= 0) return std::nullopt;
    const Wide aw = Wide{to.right} - to.left;
    const Wide ah = Wide{to.bottom} - to.top;
    // Division truncates toward zero. Mapping rect {0,0,10,10} from {0,0,100,100} onto
    // {1000,1000,2000,2000} gives left 1000 and right 1000 + 10 * 1000 / 100 = 1100.
    const Wide left = to.left + (Wide{rect.left} - from.left) * aw / gw;
    const Wide top = to.top + (Wide{rect.top} - from.top) * ah / gh;
    const Wide right = to.left + (Wide{rect.right} - from.left) * aw / gw;
    const Wide bottom = to.top + (Wide{rect.bottom} - from.top) * ah / gh;
    constexpr Wide lo = std::numeric_limits<std::int32_t>::min();
    constexpr Wide hi = std::numeric_limits<std::int32_t>::max();
    if (left < lo || left > hi || top < lo || top > hi) return std::nullopt;
    // right and bottom need no lower check, since they must exceed left and top, which are already
    // in range.
    if (right <= left || bottom <= top || right > hi || bottom > hi) return std::nullopt;
    return EmuRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                   static_cast<std::int32_t>(bottom)};
}

std::array<Point, 4> corners_of(const Outline& outline) {
    // Without explicit corners, the rectangle's corners are listed clockwise on the page, starting
    // at the top left.
    if (outline.corners) return *outline.corners;
    const EmuRect& r = outline.rect;
    return {Point{double(r.left), double(r.top)}, Point{double(r.right), double(r.top)},
            Point{double(r.right), double(r.bottom)}, Point{double(r.left), double(r.bottom)}};
}

}  // namespace

bool swaps_sides(std::int32_t rotation) {
    const std::int64_t angle = normalised(rotation);
    // Angles in [45, 135) or [225, 315) degrees are nearer a quarter turn than a half turn, so 90
    // degrees swaps the sides and 44 does not.
    return (angle >= 45 * kFixedOne && angle < 135 * kFixedOne) || (angle >= 225 * kFixedOne && angle < 315 * kFixedOne);
}

std::array<double, 4> unturned_box(const EmuRect& anchor, std::int32_t rotation) {
    const double left = anchor.left;
    const double top = anchor.top;
    const double right = anchor.right;
    const double bottom = anchor.bottom;
    if (!swaps_sides(rotation)) return {left, top, right, bottom};
    const double cx = (left + right) / 2;
    const double cy = (top + bottom) / 2;
    // The anchor is turned a quarter about its centre, so anchor {0,0,200,100} gives centre
    // (100,50) and box {50,-50,150,150}. Doubles keep a half-unit centre exact.
    const double half_width = (bottom - top) / 2;
    const double half_height = (right - left) / 2;
    return {cx - half_width, cy - half_height, cx + half_width, cy + half_height};
}

std::optional<Outline> map_outline(const Outline& member, const EmuRect& group_rect, const EmuRect& group_anchor,
                                   std::int32_t rotation) {
    const std::int64_t angle = normalised(rotation);
    // A member with explicit corners takes the corner path even when the angle is zero.
    if (angle == 0 && !member.corners) {
        const std::optional<EmuRect> mapped = map_rect(member.rect, group_rect, group_anchor);
        if (!mapped) return std::nullopt;
        return Outline{*mapped, std::nullopt};
    }
    const double gw = double(group_rect.right) - group_rect.left;
    const double gh = double(group_rect.bottom) - group_rect.top;
    if (!(gw > 0) || !(gh > 0)) return std::nullopt;
    const auto [left, top, right, bottom] = unturned_box(group_anchor, rotation);
    const double cx = (left + right) / 2;
    const double cy = (top + bottom) / 2;
    const double radians = static_cast<double>(angle) / kFixedOne * std::numbers::pi / 180.0;
    const double cosine = std::cos(radians);
    const double sine = std::sin(radians);
    std::array<Point, 4> corners = corners_of(member);
    for (Point& p : corners) {
        // Each corner is first placed linearly in the unturned box and then turned about that
        // box's centre by the full angle.
        const double x = left + (p.x - group_rect.left) / gw * (right - left);
        const double y = top + (p.y - group_rect.top) / gh * (bottom - top);
        // Clockwise on the page, whose y axis points down.
        p = Point{cx + (x - cx) * cosine - (y - cy) * sine, cy + (x - cx) * sine + (y - cy) * cosine};
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return std::nullopt;
    }
    // Only the rectangle on the page is rounded to whole EMU; on the way there the corners stay exact, so a member
    // smaller than a unit of an enclosing group's space is not lost to rounding in that space.
    Outline turned{member.rect, corners};
    // If the corners do not round to a valid 32-bit rectangle, rect keeps the member's own
    // rectangle while the corners hold the turned result.
    if (const std::optional<EmuRect> box = bounding_rect(turned)) turned.rect = *box;
    return turned;
}

std::optional<EmuRect> bounding_rect(const Outline& outline) {
    if (!outline.corners) {
        const EmuRect& r = outline.rect;
        // An axis-aligned outline is returned unchanged when it has positive width and height.
        if (r.right <= r.left || r.bottom <= r.top) return std::nullopt;
        return r;
    }
    // The bounds start at the opposite extremes, so the first corner sets all four. A corner past
    // the 32-bit range pushes its bound out and is rejected below.
    double left = kHighest, top = kHighest, right = kLowest, bottom = kLowest;
    for (const Point& p : *outline.corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    // std::round rounds halves away from zero, so corners at x = -0.4 and 10.6 give left 0 and
    // right 11.
    left = std::round(left);
    top = std::round(top);
    right = std::round(right);
    bottom = std::round(bottom);
    if (left < kLowest || top < kLowest || right > kHighest || bottom > kHighest) return std::nullopt;
    if (right <= left || bottom <= top) return std::nullopt;
    return EmuRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                   static_cast<std::int32_t>(bottom)};
}

}  // namespace tw::escher_detail
