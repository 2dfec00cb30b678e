#include "mspub/escher/group_geometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "testsupport/escher_writer/escher_writer.h"

namespace tw::escher_detail {
namespace {

using testsupport::fixed_16_16;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kDegree = 65536;

Outline outline(EmuRect r) { return Outline{r, std::nullopt}; }

// The page rectangle of an outline mapped by one group, or nothing when either step gives none.
std::optional<EmuRect> placed(const std::optional<Outline>& mapped) {
    return mapped ? bounding_rect(*mapped) : std::nullopt;
}

TEST(SwapsSides, OnlyTheQuartersAroundTheSidesExchangeWidthAndHeight) {
    struct Case {
        const char* name;
        std::int32_t rotation;
        bool swaps;
    };
    const std::vector<Case> cases{
        {"unrotated", 0, false},
        {"44.99 degrees", fixed_16_16(44.99), false},
        {"the last step before 45 degrees", 45 * kDegree - 1, false},
        {"45 degrees", fixed_16_16(45), true},
        {"a quarter turn", fixed_16_16(90), true},
        {"134.99 degrees", fixed_16_16(134.99), true},
        {"135 degrees", fixed_16_16(135), false},
        {"a half turn", fixed_16_16(180), false},
        {"224.99 degrees", fixed_16_16(224.99), false},
        {"225 degrees", fixed_16_16(225), true},
        {"three quarters", fixed_16_16(270), true},
        {"314.99 degrees", fixed_16_16(314.99), true},
        {"315 degrees", fixed_16_16(315), false},
        // Negative angles count from the top of the turn: -90 is 270, -45 is 315, -135 is 225, -315 is 45.
        {"-90 degrees", fixed_16_16(-90), true},
        {"-45 degrees", fixed_16_16(-45), false},
        {"-135 degrees", fixed_16_16(-135), true},
        {"-315 degrees", fixed_16_16(-315), true},
        {"a full turn and 45 degrees", fixed_16_16(405), true},
        {"a full turn and 135 degrees", fixed_16_16(495), false},
        // -32768 degrees is -8 after 91 full turns: 352.
        {"the lowest angle there is", kMin, false},
    };
    for (const auto& c : cases) EXPECT_EQ(swaps_sides(c.rotation), c.swaps) << c.name;
}

TEST(UnturnedBox, SwapsTheStoredSidesAboutTheirCentre) {
    struct Case {
        const char* name;
        EmuRect stored;
        std::int32_t rotation;
        std::array<double, 4> box;
    };
    const std::vector<Case> cases{
        // Centre (80, 100); 20 wide and 40 tall stored, so 40 wide and 20 tall before the turn.
        {"a quarter turn", {70, 80, 90, 120}, fixed_16_16(90), {60, 90, 100, 110}},
        {"three quarters", {70, 80, 90, 120}, fixed_16_16(270), {60, 90, 100, 110}},
        {"-90 degrees", {70, 80, 90, 120}, fixed_16_16(-90), {60, 90, 100, 110}},
        {"a half turn keeps the sides", {70, 80, 90, 120}, fixed_16_16(180), {70, 80, 90, 120}},
        {"30 degrees keeps the sides", {70, 80, 90, 120}, fixed_16_16(30), {70, 80, 90, 120}},
        // Centre (5, 1.5): half sides 1.5 across and 5 down; the edges fall between whole EMU.
        {"an odd side gives half-EMU edges", {0, 0, 10, 3}, fixed_16_16(90), {3.5, -3.5, 6.5, 6.5}},
        // As stored by a real file: the group's child anchor, swapped back, is its group rectangle.
        {"86.5 degrees", {2500, 500, 3500, 4500}, fixed_16_16(86.5), {1000, 2000, 5000, 3000}},
    };
    for (const auto& c : cases) EXPECT_EQ(unturned_box(c.stored, c.rotation), c.box) << c.name;
}

TEST(MapOutline, AGroupTurnedByWholeTurnsMapsLikeAnUnrotatedOneTruncating) {
    // Space 0..3 onto 0..10: the member's edges -1, 1, 2 land on -3.33, 3.33, 6.67. Unrotated, they truncate
    // toward zero; any real turn rounds its corners instead, so a half turn about (5, 5) gives 3.33..13.33 across
    // and 3.33..6.67 down, rounded.
    const EmuRect space{0, 0, 3, 3};
    const EmuRect anchor{0, 0, 10, 10};
    const EmuRect member{-1, 1, 2, 2};
    struct Case {
        const char* name;
        std::int32_t rotation;
        EmuRect placed;
    };
    const std::vector<Case> cases{
        {"unrotated", 0, {-3, 3, 6, 6}},
        {"a full turn", fixed_16_16(360), {-3, 3, 6, 6}},
        {"a full turn back", fixed_16_16(-360), {-3, 3, 6, 6}},
        {"two full turns", fixed_16_16(720), {-3, 3, 6, 6}},
        {"a half turn", fixed_16_16(180), {3, 3, 13, 7}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placed(map_outline(outline(member), space, anchor, c.rotation)), c.placed) << c.name;
    }
}

TEST(MapOutline, AnUnrotatedGroupCarriesTheCornersOfATurnedMember) {
    // A square turned by 45 degrees is a diamond; an unrotated group doubling its space keeps it a diamond, and a
    // group turning it back by 45 degrees makes it a square again: (0,0)-(100,100) doubled about the origin is
    // (0,0)-(200,200). Carried on as its bounding box instead, the diamond would come back as a square 1.41 times
    // wider: (-100,-100)-(300,300).
    const EmuRect unit{0, 0, 100, 100};
    const auto diamond = map_outline(outline(unit), unit, unit, fixed_16_16(45));
    ASSERT_TRUE(diamond.has_value());
    const auto doubled = map_outline(*diamond, EmuRect{-100, -100, 200, 200}, EmuRect{-200, -200, 400, 400}, 0);
    ASSERT_TRUE(doubled.has_value());
    const EmuRect space{-200, -200, 400, 400};
    EXPECT_EQ(placed(map_outline(*doubled, space, space, fixed_16_16(-45))), (EmuRect{0, 0, 200, 200}));
}

TEST(MapOutline, TurnedGroupsPlaceNothingTheyCannotMap) {
    struct Case {
        const char* name;
        EmuRect space;
        EmuRect anchor;
        std::int32_t rotation;
        std::optional<EmuRect> placed;
    };
    const EmuRect whole{0, 0, 100, 100};
    const std::vector<Case> cases{
        {"empty group space", {5, 0, 5, 100}, whole, fixed_16_16(90), std::nullopt},
        {"inverted group space", {0, 100, 100, 0}, whole, fixed_16_16(90), std::nullopt},
        // A square turned by 45 degrees reaches 70.7 from its centre, 50 from the largest coordinate: past it.
        {"turned past the largest coordinate", whole, {kMax - 100, 0, kMax, 100}, fixed_16_16(45), std::nullopt},
        {"turned past the smallest coordinate", whole, {kMin, 0, kMin + 100, 100}, fixed_16_16(45), std::nullopt},
        // A square turned by a quarter covers itself, up to the largest coordinate exactly.
        {"a quarter turn up to the largest coordinate", whole, {kMax - 100, 0, kMax, 100}, fixed_16_16(90),
         EmuRect{kMax - 100, 0, kMax, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placed(map_outline(outline(whole), c.space, c.anchor, c.rotation)), c.placed) << c.name;
    }
}

}  // namespace
}  // namespace tw::escher_detail
