#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace zarvik;

TEST(AngleUnits, NormalizeAngle2PiAndPi) {
    for (double x : {-1e6, -7.0, -0.0, 0.0, 1.0, 6.3, 1e6, 123456.789}) {
        double a = x;
        NormalizeAngle2Pi(a);
        EXPECT_GE(a, 0.0) << x;
        EXPECT_LT(a, kTwoPi) << x;
        EXPECT_NEAR(std::remainder(a - x, kTwoPi), 0.0, 1e-9) << x;
        double b = x;
        NormalizeAnglePi(b);
        EXPECT_GE(b, -kPi) << x;
        EXPECT_LT(b, kPi) << x;
        EXPECT_NEAR(std::remainder(b - x, kTwoPi), 0.0, 1e-9) << x;
    }
    double pi = kPi;
    NormalizeAnglePi(pi);
    EXPECT_DOUBLE_EQ(pi, -kPi);
    double nan = std::nan("");
    NormalizeAngle2Pi(nan);  // must return, not loop
    EXPECT_TRUE(std::isnan(nan));
}

TEST(AngleUnits, DegreesAndDifferences) {
    // Whole turns go first, so a full turn is 0 (the phase trial's own form keeps 360).
    EXPECT_EQ(NormalizeDegrees(360), 0);
    EXPECT_EQ(NormalizeDegrees(-30), 330);
    EXPECT_EQ(NormalizeDegrees(725), 5);
    EXPECT_EQ(NormalizeDegrees(720), 0);
    EXPECT_EQ(AbsAngleDiffDeg(10, 350), 20);
    EXPECT_EQ(AbsAngleDiffDeg(0, 180), 180);
    EXPECT_DOUBLE_EQ(AngleDiffPi(0.1, 6.2), 0.1 - 6.2 + kTwoPi);
    EXPECT_DOUBLE_EQ(AngleDiffPi(6.2, 0.1), 6.2 - (0.1 + kTwoPi));
    EXPECT_DOUBLE_EQ(AngleDiffPi(1.0, 0.5), 0.5);
}

TEST(AngleUnits, Conversions) {
    EXPECT_NEAR(RadToArcsec(kPi / 180.0), 3600.0, 1e-9);
    EXPECT_NEAR(ArcsecToRad(3600.0), kPi / 180.0, 1e-18);
    EXPECT_DOUBLE_EQ(HoursToRad(6.0), kPi / 2);
    EXPECT_DOUBLE_EQ(RadToHours(kPi), 12.0);
    EXPECT_EQ(DaysToSeconds(1.5), 129600.0);
    EXPECT_DOUBLE_EQ(SecondsToDays(43200.0), 0.5);
    // One sidereal day of solar time sweeps one full turn.
    EXPECT_NEAR(DaysToSiderealRadians(1.0 / kSiderealPerSolar), kTwoPi, 1e-15);
    EXPECT_NEAR(MinutesToHourAngle(60.0), 15.0 * kSiderealPerSolar * kDegToRad, 1e-16);
    EXPECT_EQ(DirectionSign(true), 1.0);
    EXPECT_EQ(DirectionSign(false), -1.0);
    EXPECT_EQ(NegateIf(true, 2.0), -2.0);
    EXPECT_EQ(NegateIf(false, 2.0), 2.0);
}

namespace {

// Runs f in a child process so that a reduction that never ends fails the
// test after a few seconds instead of stalling the suite.
bool EndsWithinSeconds(void (*f)(), int seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        f();
        ::_exit(0);
    }
    if (child < 0) return false;
    for (int i = 0; i < seconds * 100; ++i) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        ::usleep(10000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    return false;
}

}  // namespace

TEST(AngleUnits, HugeAnglesAreReducedWithoutEndlessLoops) {
    // Values for which removing whole turns by a product leaves a remainder of
    // many turns (about 1.4e14 rad, 1.1e12 rad, 2.7e8 degrees).
    EXPECT_TRUE(EndsWithinSeconds(
        [] {
            for (double x : {1.2345e30, -1.2345e30, 9.87654e27}) {
                double a = x, b = x;
                NormalizeAngle2Pi(a);
                NormalizeAnglePi(b);
                if (!(a >= 0.0 && a < kTwoPi && b >= -kPi && b < kPi)) ::_exit(1);
            }
            const double d = NormalizeDegrees(2.22e24);
            if (!(d >= 0.0 && d <= 360.0)) ::_exit(1);
            const double h = HourAngleNow(TWestLongitude{0.1}, 1.2345e30);
            if (!(h >= -kPi && h <= kPi)) ::_exit(1);
        },
        5));
}
