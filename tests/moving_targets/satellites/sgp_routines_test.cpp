// The propagator's scalar, vector and time routines: edge cases as tables,
// dates and sidereal angles against ERFA.
#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

#include "moving_targets/satellites/sgp_math.h"
#include "moving_targets/satellites/sgp_time.h"

namespace zarvik {
namespace {

constexpr double kPi = std::numbers::pi;

// Each row is evaluated while the table is built, and the loop below only compares. The results
// must hold at the edges of each routine's domain, such as an arcsine argument beyond 1 in size,
// both arguments 0 for the arctangent, or an exact negative multiple of the modulus.
TEST(SgpMath, ScalarRoutinesEdgeCases) {
    struct Row {
        const char* what;
        double got, want;
    };
    // ArcTanOfSinCos takes the sine first and the cosine second. Its results here run from -pi/2
    // up to 3pi/2, not from 0 to 2pi: (-1, -1) gives 5pi/4 while (-1, 1) stays at -pi/4. A caller
    // that needs a positive angle must still reduce it, as ModuloTwoPi does for -pi/2, giving
    // 3pi/2.
    const Row rows[] = {
        {"sign +", SignOfReal(3.5), 1.0},
        {"sign -", SignOfReal(-1e-300), -1.0},
        {"sign 0", SignOfReal(0.0), 0.0},
        {"cube", CubeOf(-3.0), -27.0},
        {"power", PowerOf(8.0, 2.0 / 3.0), 4.0},
        {"asin 1", ArcSineSafe(1.0), kPi / 2},
        {"asin -1.2", ArcSineSafe(-1.2), -kPi / 2},
        {"asin 0.5", ArcSineSafe(0.5), kPi / 6},
        {"acos 0.5", ArcCosineSafe(0.5), kPi / 3},
        {"acos -1", ArcCosineSafe(-1.0), kPi},
        {"atanq (1,0)", ArcTanOfSinCos(1.0, 0.0), kPi / 2},
        {"atanq (-1,0)", ArcTanOfSinCos(-1.0, 0.0), 3 * kPi / 2},
        {"atanq (0,0)", ArcTanOfSinCos(0.0, 0.0), 3 * kPi / 2},
        {"atanq (1,-1)", ArcTanOfSinCos(1.0, -1.0), 3 * kPi / 4},
        {"atanq (-1,-1)", ArcTanOfSinCos(-1.0, -1.0), 5 * kPi / 4},
        {"atanq (-1,1) stays negative", ArcTanOfSinCos(-1.0, 1.0), -kPi / 4},
        {"mod -2 by 360", ModuloPositive(-2.0, 360.0), 358.0},
        {"mod 725 by 360", ModuloPositive(725.0, 360.0), 5.0},
        {"mod -720 by 360", ModuloPositive(-720.0, 360.0), 0.0},
        {"mod 2pi of -pi/2", ModuloTwoPi(-kPi / 2), 3 * kPi / 2},
        {"tan", TangentOf(kPi / 4), 1.0},
        {"deg", DegToRad(180.0), kPi},
        {"rad", RadToDeg(kPi / 2), 90.0},
    };
    // The tolerance is relative above 1 and absolute below: 358 may be off by 3.58e-12, while an
    // expected 0 still has 1e-14 to spare.
    for (const Row& r : rows) EXPECT_NEAR(r.got, r.want, 1e-14 * std::max(1.0, std::fabs(r.want))) << r.what;
}

TEST(SgpMath, PowerOfANonPositiveBaseThrows) {
    // -1 squared would be defined, but the rule is on the base alone, whatever the exponent. NaN
    // is in the list because a plain test for base <= 0 would let it through.
    for (double base : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        try {
            PowerOf(base, 2.0);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test by itself.
            ADD_FAILURE() << base;
        } catch (const std::domain_error& e) {
            EXPECT_STREQ(e.what(), "s_power error");
        }
    }
}

TEST(SgpMath, VectorRoutines) {
    // Elements 0 to 2 are the components and element 3 is the length, which starts at 0 here and
    // is filled by the routines. The numbers come out whole: a has length 13, b has length 5, and
    // a·b = -12 + 12 + 0 = 0.
    Tvector4 a{3, 4, 12, 0}, b{-4, 3, 0, 0}, r{};
    VectorMagnitude(a);
    EXPECT_DOUBLE_EQ(a[3], 13.0);
    VectorDifference(a, b, r);
    EXPECT_EQ(r[0], 7.0);
    EXPECT_EQ(r[1], 1.0);
    EXPECT_DOUBLE_EQ(r[3], std::sqrt(49.0 + 1.0 + 144.0));
    // The components take the sign of the factor but the length does not: 12 becomes -24, and 13
    // becomes 26.
    VectorScale(-2.0, a, r);
    EXPECT_EQ(r[2], -24.0);
    EXPECT_EQ(r[3], 26.0);
    EXPECT_EQ(VectorDot(a, b), 0.0);
    EXPECT_NEAR(VectorAngle(a, b), kPi / 2, 1e-15);
    EXPECT_DOUBLE_EQ(b[3], 5.0);  // both lengths filled
    // Opposite vectors put the cosine at -2 / (1 · 2) = -1, the very end of the arccosine's
    // domain.
    Tvector4 c{1, 0, 0, 0}, d{-2, 0, 0, 0};
    EXPECT_NEAR(VectorAngle(c, d), kPi, 1e-15);
}

TEST(SgpTime, TleEpochsAndYearWindow) {
    struct Row {
        double epoch;
        int year, month, day;
        double fraction;
    };
    // An epoch is the two-digit year times 1000 plus the day of the year, with 1 January as day 1.
    // 24060.25 is day 60 of 2024: 31 days of January and 29 of February, so 29 February at 6 h.
    // Years 57 to 99 belong to the 1900s and 00 to 56 to the 2000s.
    const Row rows[] = {
        {57001.5, 1957, 1, 1, 0.5},          {56001.5, 2056, 1, 1, 0.5},
        {99365.0, 1999, 12, 31, 0.0},        {0.0 + 1.0, 2000, 1, 1, 0.0},
        {24060.25, 2024, 2, 29, 0.25},       {80275.98708465, 1980, 10, 1, 0.98708465},
        {6176.82412014, 2006, 6, 25, 0.82412014},
    };
    for (const Row& r : rows) {
        double jd0 = 0, jd1 = 0;
        // ERFA returns the Julian date of midnight in two parts, so their sum plus the day
        // fraction is the instant itself.
        ASSERT_EQ(eraCal2jd(r.year, r.month, r.day, &jd0, &jd1), 0);
        EXPECT_NEAR(JulianDateOfTleEpoch(r.epoch), jd0 + jd1 + r.fraction, 1e-8) << r.epoch;
    }
    double jd0 = 0, jd1 = 0;
    eraCal2jd(2026, 1, 1, &jd0, &jd1);
    // The year start is the day before 1 January, so that adding a day number counted from 1 gives
    // the right date.
    EXPECT_EQ(JulianDateOfYearStart(2026), jd0 + jd1 - 1.0);
}

// An epoch number that is no epoch (a field read without its point, a
// damaged record) gives NaN, never an int conversion out of range.
TEST(SgpTime, EpochNumbersOutOfRangeGiveNaN) {
    for (const double epoch : {std::numeric_limits<double>::quiet_NaN(), 6.17602341244e12, -1.0, 100000.0,
                               std::numeric_limits<double>::infinity(), -1e300}) {
        // Starts as a number, so the NaN check further down proves that the routine writes its
        // output argument on refusal too.
        double ds50 = 0;
        EXPECT_TRUE(std::isnan(JulianDateOfTleEpoch(epoch))) << epoch;
        EXPECT_TRUE(std::isnan(SiderealAngleOfTleEpoch(epoch, ds50))) << epoch;
        EXPECT_TRUE(std::isnan(ds50)) << epoch;
    }
    double ds50 = 0;
    // Day 999.99 exists in no year, yet the result is finite: these routines bound the epoch
    // number as a whole, not the day within it.
    EXPECT_TRUE(std::isfinite(SiderealAngleOfTleEpoch(99999.99, ds50)));
}

TEST(SgpTime, DayOfYearLeapRules) {
    // 31 + 28 + 1 = 60 in a common year, and 61 in a leap year. 1900 is divisible by 100 but not
    // by 400 and so has no 29 February, while 2000 has one.
    EXPECT_EQ(DayOfYearNumber(2023, 3, 1), 60);
    EXPECT_EQ(DayOfYearNumber(2024, 3, 1), 61);
    EXPECT_EQ(DayOfYearNumber(1900, 3, 1), 60);
    EXPECT_EQ(DayOfYearNumber(2000, 3, 1), 61);
    EXPECT_EQ(DayOfYearNumber(2024, 2, 29), 60);
    EXPECT_EQ(DayOfYearNumber(2024, 12, 31), 366);
    EXPECT_DOUBLE_EQ(DayFractionOfTime(18, 0, 0, 0), 0.75);
    EXPECT_DOUBLE_EQ(DayFractionOfTime(0, 0, 0, 500), 0.5 / 86400.0);
}

TEST(SgpTime, DateTimeToJulianDateToTheMillisecond) {
    // Date-time 0 is 1899-12-30 0 h; 45658.5 is 2025-01-01 12 h.
    TDateRecord r = DateRecordOfDateTime(45658.5);
    EXPECT_EQ(r.Year, 2025);
    EXPECT_EQ(r.Month, 1);
    EXPECT_EQ(r.Day, 1);
    EXPECT_EQ(r.Hour, 12);
    // Rounded to the nearest millisecond, carrying into the next day.
    const double ms = 1.0 / 86400000.0;
    // 0.3 ms before midnight rounds up to midnight, so the date must move on from 31 December with
    // it. Rounding the milliseconds after the split would leave the old day.
    r = DateRecordOfDateTime(45658.0 - 0.3 * ms);
    EXPECT_EQ(r.Day, 1);
    EXPECT_EQ(r.Hour, 0);
    EXPECT_EQ(r.Millisecond, 0);
    r = DateRecordOfDateTime(45658.0 + 1234.6 * ms);
    EXPECT_EQ(r.Second, 1);
    EXPECT_EQ(r.Millisecond, 235);
    // The last whole millisecond of a day must not carry: the small error of the binary fraction
    // may not push it to 1 March.
    r = DateRecordOfDateTime(45716.0 + (23 * 3600 + 59 * 60 + 59.999) / 86400.0);  // 2025-02-28
    EXPECT_EQ(r.Month, 2);
    EXPECT_EQ(r.Day, 28);
    EXPECT_EQ(r.Hour, 23);
    EXPECT_EQ(r.Minute, 59);
    EXPECT_EQ(r.Second, 59);
    EXPECT_EQ(r.Millisecond, 999);
    // Nothing to split before 1899-12-30, after 9999 or in a value that is
    // not a number.
    for (double t : {-1.25, 3e6, std::numeric_limits<double>::quiet_NaN()}) {
        r = DateRecordOfDateTime(t);
        EXPECT_EQ(r.Year, 0) << t;
        EXPECT_EQ(r.Month, 0) << t;
        EXPECT_EQ(r.Millisecond, 0) << t;
    }
    for (double t : {0.0, 21915.25, 36526.5, 45658.123456789, 73050.999}) {
        double jd0 = 0, jd1 = 0;
        const TDateRecord d = DateRecordOfDateTime(t);
        eraCal2jd(d.Year, d.Month, d.Day, &jd0, &jd1);
        // 2415018.5 is the Julian date of date-time 0. Rounding to the millisecond costs up to 0.5
        // ms, and a double of this size has steps of about 0.04 ms, hence 0.6 ms.
        EXPECT_NEAR(JulianDateOfDateTime(t), 2415018.5 + t, 0.6 * ms) << t;
        EXPECT_NEAR(JulianDateOfDateTime(t), jd0 + jd1 + DayFractionOfTime(d.Hour, d.Minute, d.Second, d.Millisecond),
                    1e-9);
    }
}

TEST(SgpTime, SiderealAnglesAgreeWithGmst82) {
    for (double jd : {2444239.1234, 2451545.0, 2451545.5, 2453916.82412014, 2460000.75, 2470000.3}) {
        const double gmst = eraGmst82(2400000.5, jd - 2400000.5);
        // The remainder folds the difference into -pi to pi, so two angles on either side of the 0
        // / 2pi seam still count as close.
        EXPECT_NEAR(std::remainder(SiderealAngleOfJulianDate(jd) - gmst, 2 * kPi), 0.0, 2e-9) << jd;
        EXPECT_GE(SiderealAngleOfJulianDate(jd), 0.0);
        EXPECT_LT(SiderealAngleOfJulianDate(jd), 2 * kPi);
    }
    // At a TLE epoch, with the days since 1950 January 0.0.
    for (double epoch : {6176.82412014, 80230.29629788, 57001.5, 99365.999}) {
        double ds50 = 0;
        const double theta = SiderealAngleOfTleEpoch(epoch, ds50);
        const double jd = JulianDateOfTleEpoch(epoch);
        // 2433281.5 is 1949-12-31 0 h, which is January 0.0 of 1950, so 1 January 1950 0 h counts
        // as day 1.
        EXPECT_NEAR(ds50, jd - 2433281.5, 1e-8) << epoch;
        EXPECT_NEAR(std::remainder(theta - eraGmst82(2400000.5, jd - 2400000.5), 2 * kPi), 0.0, 2e-9) << epoch;
    }
}

TEST(SgpTime, EphemerisTimeOffsetNearTheMeasuredValues) {
    // TT − UT was about 32.5 s in 1958, 50.5 s in 1980, 63.8 s in 2000.
    EXPECT_NEAR(EphemerisTimeOffset(1958.0), 32.5, 3.0);
    EXPECT_NEAR(EphemerisTimeOffset(1980.0), 50.5, 3.0);
    EXPECT_NEAR(EphemerisTimeOffset(2000.0), 63.8, 3.0);
}

}  // namespace
}  // namespace zarvik
