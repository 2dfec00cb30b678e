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
    EXPECT_EQ(fill_numbers("{} of {} ({} more)", {2, 10}), "2 of 10 ({} more)");
    EXPECT_EQ(decimal(0), "0");
    EXPECT_EQ(decimal(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
}

}  // namespace
}  // namespace tw
