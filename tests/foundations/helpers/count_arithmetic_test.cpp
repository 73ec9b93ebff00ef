/*
 * Checks that CountDifference takes the signed distance between two 32-bit counts the short way
 * round the counter, at run time and once in a constant expression.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "foundations/helpers/count_arithmetic.h"

using namespace zarvik;

TEST(CountDifference, ShortWayRoundTheCounter) {
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int32_t later, earlier, difference;
    } cases[] = {
        {1500, 1000, 500},
        {1000, 1500, -500},
        {-2147480000, 2147480000, 7296},   // forwards over the wrap
        {2147480000, -2147480000, -7296},  // backwards over it
        {kMin, kMax, 1},
        {kMax, kMin, -1},
        {kMax, 0, kMax},
        {0, kMax, -kMax},
        {kMin, 0, kMin},
        {0, kMin, kMin},  // half the counter: no shorter way exists
    };
    // In the third row, 2147480000 lies 3648 steps below the wrap and -2147480000 lies 3648 above
    // it, hence 7296.
    for (const auto& c : cases) {
        EXPECT_EQ(CountDifference(c.later, c.earlier), c.difference) << c.later << " - " << c.earlier;
    }
    static_assert(CountDifference(kMin, kMax) == 1);
}
