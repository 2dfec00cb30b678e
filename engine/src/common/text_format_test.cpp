/*
 * Checks that holes are filled in order, that surplus holes and inserted "{}" text are left alone,
 * and that decimal formats the extreme values and pads to a minimum width without ever truncating.
 */
#include "common/text_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace tw {
namespace {

TEST(TextFormat, FillsHolesInOrderAndLeavesSurplusHolesAlone) {
    EXPECT_EQ(fill_text("{} page(s), {} stor(ies)", {"3", "1"}), "3 page(s), 1 stor(ies)");
    EXPECT_EQ(fill_text("a {} b {}", {"x"}), "a x b {}");
    EXPECT_EQ(fill_text("no holes", {"x"}), "no holes");
    EXPECT_EQ(fill_text("{}{}", {"{}", "y"}), "{}y");  // an argument is never searched for holes
    // Three holes but two numbers, so the third "{}" is kept in the output.
    EXPECT_EQ(fill_numbers("{} of {} ({} more)", {2, 10}), "2 of 10 ({} more)");
    EXPECT_EQ(decimal(0), "0");
    EXPECT_EQ(decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

TEST(TextFormat, PaddedDecimalGrowsPastItsMinimum) {
    const struct {
        std::uint64_t value;
        std::size_t digits;
        const char* text;
    } cases[] = {{0, 2, "00"}, {7, 2, "07"}, {99, 2, "99"}, {100, 2, "100"}, {120, 2, "120"}, {5, 0, "5"}, {5, 4, "0005"}};
    for (const auto& c : cases) EXPECT_EQ(decimal(c.value, c.digits), c.text) << c.value << " " << c.digits;
}

}  // namespace
}  // namespace tw
