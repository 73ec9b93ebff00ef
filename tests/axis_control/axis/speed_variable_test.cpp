/*
 * Checks that a fractional speed is spread over ten whole values whose mean is the speed to the
 * nearest tenth, and that a new TSpeed_Variable starts sidereal and dated now. A table fixes order
 * and rounding, a sweep checks the mean, and unusable speeds must throw before the sequence is
 * written.
 */
#include "axis_control/axis/speed_variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace zarvik {
namespace {

struct PwmCase {
    double speed;
    T10Integers expected;
};

TEST(CreatePWMSequence, Table) {
    // 12.34 rounds to 123 tenths, 10 × 12 + 3, so three slots hold 13 and seven hold 12. The
    // larger magnitudes come first, and negative speeds mirror this.
    const PwmCase cases[] = {
        {12.34, {13, 13, 13, 12, 12, 12, 12, 12, 12, 12}},
        {-12.34, {-13, -13, -13, -12, -12, -12, -12, -12, -12, -12}},
        {0.25, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},  // 2.5 tenths: halves go to even
        {0.75, {1, 1, 1, 1, 1, 1, 1, 1, 0, 0}},  // 7.5 tenths: to even, upwards
        {12.0, {12, 12, 12, 12, 12, 12, 12, 12, 12, 12}},
        {0.96, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {-0.04, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-0.06, {-1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-7.5, {-8, -8, -8, -8, -8, -7, -7, -7, -7, -7}},
    };
    for (const auto& c : cases) {
        T10Integers seq{};
        TSpeed_Variable::CreatePWMSequence(c.speed, seq);
        EXPECT_EQ(seq, c.expected) << c.speed;
    }
}

TEST(CreatePWMSequence, MeanIsTheSpeedToATenth) {
    for (double x = -40.0; x <= 40.0; x += 0.0137) {
        T10Integers seq{};
        TSpeed_Variable::CreatePWMSequence(x, seq);
        const double mean = std::accumulate(seq.begin(), seq.end(), 0.0) / 10.0;
        // Rounding to a tenth errs by half a tenth at most; 1e-9 absorbs floating-point noise.
        ASSERT_NEAR(mean, x, 0.05 + 1e-9) << x;
    }
}

TEST(CreatePWMSequence, RefusesWhatNoVelocityWordHolds) {
    // -1e12 is finite, so a test for NaN and infinity alone would let it through.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), -1e12}) {
        T10Integers seq{};
        seq.fill(5);
        EXPECT_THROW(TSpeed_Variable::CreatePWMSequence(bad, seq), std::invalid_argument) << bad;
        EXPECT_EQ(seq[0], 5) << "sequence touched for " << bad;
    }
}

TEST(SpeedVariable, StartsSiderealAtCreationTime) {
    const TDateTime before = AxisNowUTC();
    TSpeed_Variable s;
    EXPECT_EQ(s.TypeSpeed, Sidereal_Speed);
    EXPECT_GE(s.LastDate, before);
    EXPECT_LE(s.LastDate, AxisNowUTC());
    EXPECT_GT(s.LastDate, 40000.0);  // days since 1899-12-30: any date after 2009
}

}  // namespace
}  // namespace zarvik
