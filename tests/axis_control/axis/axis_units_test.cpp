// Unit conversions, acceleration bands, move time and slew lead of one axis.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "axis_fixture.h"

namespace zarvik::test {
namespace {

using AxisUnits = AxisTest;

TEST_F(AxisUnits, AccelerationBandEdgesTakeTheHigherBand) {
    maxAcc.set(1000.0);  // far above every band: no cap
    const struct {
        double arcsecPerSec, ramp;
    } cases[] = {
        {30.0, 0.1},     {59.999, 0.1}, {60.0, 0.2},   {3599.99, 0.2}, {3600.0, 0.5},
        {7199.99, 0.5},  {7200.0, 1.5}, {17999.9, 1.5}, {18000.0, 3.0}, {72000.0, 3.0},
    };
    for (const auto& c : cases) {
        for (double sign : {1.0, -1.0}) {
            const double v = sign * axis->ArcsecToCounts(c.arcsecPerSec);
            EXPECT_DOUBLE_EQ(axis->AccelerationForSpeed(v), std::fabs(v) / c.ramp) << c.arcsecPerSec << " x " << sign;
        }
    }
    EXPECT_EQ(axis->AccelerationForSpeed(0.0), 0.0);
}

TEST_F(AxisUnits, LowMaximumAccelerationCapsEveryBand) {
    maxAcc.set(0.001);
    const double cap = 0.001 * kCountsPerDegree;
    for (double asec : {30.0, 60.0, 3600.0, 7200.0, 18000.0})
        EXPECT_DOUBLE_EQ(axis->AccelerationForSpeed(axis->ArcsecToCounts(asec)), cap) << asec;
}

TEST_F(AxisUnits, AccelerationIsRefusedWhenTheMaximumIsNotPositive) {
    for (double bad : {0.0, -1.0, std::nan("")}) {
        maxAcc.set(bad);
        EXPECT_THROW(axis->AccelerationForSpeed(1000.0), EAxisCommandRefused) << bad;
    }
}

TEST_F(AxisUnits, RampDistanceIsSignedLikeTheSpeed) {
    // 3600"/s is in the 0.5 s band: 2°/s² wanted, the 1°/s² maximum caps it.
    const struct {
        double maxAcc, speed, acc, distance;
    } cases[] = {
        {1.0, 3600.0, 3600.0, 1800.0},
        {1.0, -3600.0, -3600.0, -1800.0},
        {10.0, 3600.0, 7200.0, 900.0},
        {10.0, 0.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        maxAcc.set(c.maxAcc);
        double acc = 99.0;
        const double d = axis->ComputeArcsecForAcceleration(c.speed, acc);
        EXPECT_NEAR(acc, c.acc, 1e-6) << c.speed << " at " << c.maxAcc;
        EXPECT_NEAR(d, c.distance, 1e-6) << c.speed << " at " << c.maxAcc;
    }
}

TEST_F(AxisUnits, MoveTimeBothCasesAndTheirContinuityPoint) {
    // 2°/s with 1°/s²: 2 s to reach the speed, 4° spent ramping up and down.
    const double h = 4.0 * kCountsPerDegree;
    EXPECT_NEAR(axis->ReturnTimeMove(2.0, h), 4.0, 1e-12);
    EXPECT_NEAR(axis->ReturnTimeMove(2.0, h * (1 + 1e-12)), 4.0, 1e-9);
    EXPECT_NEAR(axis->ReturnTimeMove(2.0, h * (1 - 1e-12)), 4.0, 1e-9);
    // Speed never reached: 2 sqrt(s / c).
    EXPECT_NEAR(axis->ReturnTimeMove(2.0, 1.0 * kCountsPerDegree), 2.0, 1e-12);
    // Long move, either sense: 2 f + (s - h) / v.
    EXPECT_NEAR(axis->ReturnTimeMove(5.0, 90.0 * kCountsPerDegree), 10.0 + 65.0 / 5.0, 1e-9);
    EXPECT_NEAR(axis->ReturnTimeMove(5.0, -90.0 * kCountsPerDegree), 23.0, 1e-9);
    EXPECT_THROW(axis->ReturnTimeMove(0.0, 1000.0), std::invalid_argument);
}

TEST_F(AxisUnits, SlewLeadOfAxisOne) {
    EXPECT_EQ(axis->RAStepsMore(5.0, 90.0 * kCountsPerDegree), 25604);
    EXPECT_EQ(axis->RAStepsMore(5.0, 0.0), 0);
    // A longer slew leads more, and still settles.
    const std::int32_t lead180 = axis->RAStepsMore(5.0, 180.0 * kCountsPerDegree);
    EXPECT_GT(lead180, 25604 + 20000);
    EXPECT_LT(lead180, 25604 + 30000);
}

TEST_F(AxisUnits, SlewLeadFailuresAreWrapped) {
    maxAcc.set(0.0);
    try {
        axis->RAStepsMore(5.0, 1000.0);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).rfind("RAStepsMore error :", 0), 0u) << e.what();
    }
    maxAcc.set(1.0);
    EXPECT_THROW(axis->RAStepsMore(std::nan(""), 1000.0), std::runtime_error);
}

TEST_F(AxisUnits, ConversionsFollowTheCountsPerTurn) {
    EXPECT_DOUBLE_EQ(axis->CountsToDegrees(24'000'000), 90.0);
    EXPECT_DOUBLE_EQ(axis->CountsToDegrees(-48'000'000), -180.0);
    EXPECT_DOUBLE_EQ(axis->ArcsecToCounts(1'296'000.0), kStepsPerTurn);
    EXPECT_DOUBLE_EQ(axis->GetResolution(), 360.0 / kStepsPerTurn);
    // Drive-side conversions need the link.
    EXPECT_EQ(axis->ConvertToRawSpeed(15.0), 0.0);
    EXPECT_EQ(axis->GetSlowestSpeed(), 0.0);
    connect();
    // 1 count/s on a 102.4 µs drive is 6.7108864 raw units.
    EXPECT_NEAR(axis->ConvertToRawSpeed(1.0 / kCountsPerArcsec), 6.7108864, 1e-9);
    EXPECT_NEAR(axis->GetSlowestSpeed(), 1.0 / 102.4e-6 / 65536.0 / kCountsPerArcsec, 1e-12);
}

}  // namespace
}  // namespace zarvik::test
