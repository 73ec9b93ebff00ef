// Calendar, TT − UT, sidereal time and packed angles against ERFA and libnova.
#include "orbit_library/time_scales.h"

#include <erfa.h>
#include <gtest/gtest.h>
#include <libnova/julian_day.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "orbit_library/angle_functions.h"
#include "orbit_library/pendrax_loader.h"

namespace pendrax {
namespace {

constexpr double kPiD = std::numbers::pi;

// The sampled years run from 1583, the first full Gregorian year, and include 1800, a century year
// without a leap day. Days 1, 13 and 28 exist in each month, so no date needs to be skipped.
TEST(Calendar, JulianDaysOfGregorianDatesMatchErfaExactly) {
    int checked = 0;
    for (int year = 1583; year <= 2400; year += 7) {
        for (int month = 1; month <= 12; ++month) {
            for (int day : {1, 13, 28}) {
                double djm0 = 0, djm = 0;
                ASSERT_EQ(eraCal2jd(year, month, day, &djm0, &djm), 0);
                // ERFA splits the date into two parts whose sum is a half-integer Julian day. A
                // double holds that exactly, which is why equality is required rather than a
                // tolerance.
                EXPECT_EQ(static_cast<double>(AMJ_A_JJ(year, month, day)), djm0 + djm) << year << "-" << month << "-" << day;
                ++checked;
            }
        }
    }
    // 117 years × 12 months × 3 days make 4212 dates, so this bound fails if the loops are cut
    // short.
    EXPECT_GT(checked, 4000);
}

TEST(Calendar, JulianDaysBeforeTheReformMatchLibnovaExactly) {
    for (int year = -4000; year <= 1582; year += 37) {
        for (int month = 1; month <= 12; ++month) {
            if (year == 1582 && month > 9) break;
            // The 17th at 6 h is day 17.25. Both forms are exact in binary, so the two results can
            // be compared for equality.
            ln_date date{year, month, 17, 6, 0, 0.0};
            EXPECT_EQ(static_cast<double>(AMJ_A_JJ(year, month, 17.25L)), ln_get_julian_day(&date)) << year << "-" << month;
        }
    }
}

// 4 October 1582 in the Julian calendar is followed directly by 15 October in the Gregorian one,
// so their Julian days differ by exactly 1. Years are counted astronomically: there is a year 0,
// and JD 0 falls at noon on 1 January -4712, written as day 1.5.
TEST(Calendar, ReformAndRoundTrip) {
    EXPECT_EQ(static_cast<double>(AMJ_A_JJ(2000, 1, 1.5L)), 2451545.0);
    EXPECT_EQ(static_cast<double>(AMJ_A_JJ(1582, 10, 15.0L)), 2299160.5);
    EXPECT_EQ(static_cast<double>(AMJ_A_JJ(1582, 10, 4.0L)), 2299159.5);
    struct Case {
        double jd, year, month, day;
    } cases[] = {{2451545.0, 2000, 1, 1.5}, {2299160.5, 1582, 10, 15.0}, {2299159.5, 1582, 10, 4.0},
                 {2455927.5, 2012, 1, 1.0}, {0.0, -4712, 1, 1.5},        {1721423.5, 1, 1, 1.0}};
    for (const Case& c : cases) {
        const CalendarDate d = JJ_A_AMJ(c.jd);
        EXPECT_EQ(static_cast<double>(d.year), c.year) << c.jd;
        EXPECT_EQ(static_cast<double>(d.month), c.month) << c.jd;
        EXPECT_NEAR(static_cast<double>(d.day), c.day, 1e-9) << c.jd;
    }
    // The sweep starts on the first Gregorian day because eraJd2cal applies Gregorian rules to
    // earlier dates too, where JJ_A_AMJ gives Julian ones.
    for (double jd = 2299160.5; jd < 2600000; jd += 1234.567) {
        int y, m, d;
        double f;
        ASSERT_EQ(eraJd2cal(jd, 0.0, &y, &m, &d, &f), 0);
        const CalendarDate got = JJ_A_AMJ(jd);
        EXPECT_EQ(static_cast<int>(got.year), y);
        EXPECT_EQ(static_cast<int>(got.month), m);
        EXPECT_NEAR(static_cast<double>(got.day), d + f, 1e-8);
        EXPECT_NEAR(static_cast<double>(AMJ_A_JJ(got.year, got.month, got.day)), jd, 1e-8);
    }
}

// Before JD 0 the calendar goes on in the Julian calendar: days follow one
// another, months stay within 1-12 and days within their month, and the date
// converts back to the same Julian day.
TEST(Calendar, DatesBeforeJulianDayZeroAreRealDates) {
    struct Case {
        // JD 0 is day 1.5 of January -4712, so -0.25 is day 1.25 and -0.75 drops back to 31.75
        // December -4713. Going back 1461 days from midnight at JD -0.5 crosses four Julian years,
        // one of them a leap year, and lands on 1 January -4716.
        double jd, year, month, day;
    } cases[] = {{-0.25, -4712, 1, 1.25}, {-0.75, -4713, 12, 31.75}, {-1.5, -4713, 12, 31.0},
                 {-365.5, -4713, 1, 1.0}, {-1461.5, -4716, 1, 1.0},  {-30.5, -4713, 12, 2.0}};
    for (const Case& c : cases) {
        const CalendarDate d = JJ_A_AMJ(c.jd);
        EXPECT_EQ(static_cast<double>(d.year), c.year) << c.jd;
        EXPECT_EQ(static_cast<double>(d.month), c.month) << c.jd;
        EXPECT_NEAR(static_cast<double>(d.day), c.day, 1e-9) << c.jd;
    }
    // February has its leap-year length here, so this bound alone lets 29 February through in any
    // year; the conversion back to a Julian day checks the rest.
    constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // This is the day just before the loop's first one, so the first step is checked as well.
    // Julian days ending in .5 are midnights, which keeps the day numbers whole.
    CalendarDate previous = JJ_A_AMJ(-200000.5);
    for (double jd = -199999.5; jd <= 400.5; jd += 1.0) {
        const CalendarDate d = JJ_A_AMJ(jd);
        ASSERT_GE(d.month, 1.0L) << jd;
        ASSERT_LE(d.month, 12.0L) << jd;
        ASSERT_GE(d.day, 1.0L) << jd;
        ASSERT_LE(d.day, static_cast<Real>(kDaysInMonth[static_cast<int>(d.month) - 1])) << jd;
        // One day on must be either the next day of the same month or the first of the following
        // month, with December leading into January of the next year.
        const bool next_day = d.year == previous.year && d.month == previous.month && d.day == previous.day + 1;
        const bool next_month = d.day == 1 && ((d.year == previous.year && d.month == previous.month + 1) ||
                                               (d.year == previous.year + 1 && d.month == 1 && previous.month == 12));
        ASSERT_TRUE(next_day || next_month) << jd;
        ASSERT_EQ(static_cast<double>(AMJ_A_JJ(d.year, d.month, d.day)), jd) << jd;
        previous = d;
    }
    // An infinite Julian day has no date, and the result says so with NaN fields.
    const CalendarDate none = JJ_A_AMJ(-std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(static_cast<double>(none.year)) && std::isnan(static_cast<double>(none.day)));
}

TEST(TimeScales, TtMinusUtFollowsTheLeapSecondsAndDriftFrom1961To2017) {
    // Every 5 days, and either side of each new month.
    double worst = 0.0, worst_mjd = 0.0;
    for (double mjd = 37300.0; mjd < 58100.0; mjd += 5.0) {
        // The offsets sample the start, the first quarter and the last moments of a UT day, so a
        // drift applied only at day boundaries would show.
        for (double offset : {0.0, 0.25, 0.999}) {
            const double m = mjd + offset;
            int y, mo, d;
            double f;
            eraJd2cal(2400000.5, m, &y, &mo, &d, &f);
            double dat = 0;
            // eraDat returns a negative status on failure and a positive one as a mere warning;
            // only failures are skipped.
            if (eraDat(y, mo, d, f, &dat) < 0) continue;
            const double got = static_cast<double>((TU_A_TT(2400000.5L + m) - (2400000.5L + m)) * 86400.0L);
            // TT is TAI + 32.184 s, so adding that constant to ERFA's TAI − UTC gives the expected
            // offset in seconds.
            const double gap = std::fabs(got - (dat + 32.184));
            if (gap > worst) worst = gap, worst_mjd = m;
        }
    }
    EXPECT_LT(worst, 1e-3) << "worst at MJD " << worst_mjd;
}

TEST(TimeScales, TableRowsAndTheQuadraticOutsideIt) {
    auto delta = [](double jd) { return static_cast<double>((TU_A_TT(jd) - jd) * 86400.0L); };
    EXPECT_EQ(TtUtTableRows(), 86);
    EXPECT_NEAR(delta(2456109.5), 67.184, 1e-5);      // 2012-07-01
    EXPECT_NEAR(delta(2456108.5), 66.184, 1e-5);      // one day earlier
    EXPECT_NEAR(delta(2457204.5), 68.184, 1e-5);      // 2015-07-01
    EXPECT_NEAR(delta(2457203.5), 67.184, 1e-5);
    EXPECT_NEAR(delta(2457754.5), 69.184, 1e-5);      // 2017-01-01
    EXPECT_NEAR(delta(2460000.5), 69.184, 1e-5);      // kept for a century after
    EXPECT_NEAR(delta(2438761.5), 35.724, 1e-5);      // 1965-01-01
    // Before 1965 the offset drifts by 0.001296 s a day, counted from MJD 38761. 1964-01-01 is 366
    // days before that, which gives 35.424 − 0.474 = 34.950 s.
    EXPECT_NEAR(delta(2438395.5), 35.424 + (38395 - 38761) * 0.001296, 1e-5);  // 1964-01-01
    EXPECT_NEAR(delta(2341972.5), -0.229, 2e-3);      // 1700-01-01, quadratic
    // 36526 days is one day more than a Julian century, so the last row no longer applies and the
    // quadratic takes over. With t about 2.17 it gives some 322.6 s, far from the row's 69.184 s.
    const double beyond = 2457754.5 + 36526.0;
    const double t = (beyond - 2415022.0) / 36525.0;
    EXPECT_NEAR(delta(beyond), 24.6 + 72.318 * t + 29.952 * t * t, 1e-4);
    // Between two samples before 1961 the value is interpolated.
    EXPECT_NEAR(delta(static_cast<double>(AMJ_A_JJ(1930, 7, 1))), 23.2, 1e-5);
    const double mid = static_cast<double>((AMJ_A_JJ(1930, 7, 1) + AMJ_A_JJ(1935, 7, 1)) / 2);
    EXPECT_NEAR(delta(mid), 23.4, 1e-3);
}

TEST(TimeScales, TtToUtUndoesUtToTtInsideARow) {
    // The dates lie well away from any change of row. The offset jumps there, so the inverse could
    // pick the neighbouring row and miss by a whole second.
    for (double jd : {2451545.0, 2456200.25, 2458000.75, 2445000.5}) {
        EXPECT_NEAR(static_cast<double>(TT_A_TU(TU_A_TT(jd))), jd, 1e-9);
    }
}

TEST(SiderealTime, DiffersFromIau1982ByTheRatioOnly) {
    // The fixed ratio 1 + 1/365.25 runs slow on IAU 1982's by 5.856e-8: at
    // most 5.06 ms of time at the end of a UT day, nothing at 0 h.
    constexpr double kRatioGap = 1.002737909350795 - 1.002737850787132;
    constexpr double kSecondOfTime = 2.0 * kPiD / 86400.0;
    double worst = 0.0, worst_residual = 0.0;
    // The step is not a whole number of days, so the samples fall at many different times of day.
    for (double jd = 2415020.0; jd < 2488070.0; jd += 97.37) {
        const double ours = static_cast<double>(TEMPS_SIDERAL(jd));
        // The remainder brings the difference into −π to π, so two angles on either side of 0 h
        // count as close instead of a full turn apart.
        const double gap = std::remainder(ours - eraGmst82(jd, 0.0), 2.0 * kPiD);
        // Julian days begin at noon; adding 0.5 makes the fraction count from midnight. JD
        // 2451545.0 thus gives 0.5.
        const double day_fraction = jd + 0.5 - std::floor(jd + 0.5);
        worst = std::max(worst, std::fabs(gap));
        // Our value falls behind as the UT day goes on, so the gap is negative. Adding back the
        // expected lag leaves only the error the ratio doesn't explain.
        worst_residual = std::max(worst_residual, std::fabs(gap + kRatioGap * day_fraction * 2.0 * kPiD));
        EXPECT_GE(ours, 0.0);
        EXPECT_LT(ours, 2.0 * kPiD);
    }
    EXPECT_LT(worst, 5.1e-3 * kSecondOfTime);
    // Measured 1e-5 s: the rest is the double-precision date ERFA is given.
    EXPECT_LT(worst_residual, 5e-5 * kSecondOfTime);
    EXPECT_NEAR(static_cast<double>(TEMPS_SIDERAL(2451545.0L)), 280.4606078 * kPiD / 180.0, 2e-9);
    const Real first = TEMPS_SIDERAL(2456000.3L);
    // In 5e-7 day the sidereal angle would advance by about 3e-6 rad, so exact equality shows that
    // the earlier result was returned without a new computation.
    EXPECT_EQ(TEMPS_SIDERAL(2456000.3L + 5e-7L), first) << "within 1e-6 day the cached value";
}

// A packed angle holds degrees before the point, then two digits of minutes and two of seconds:
// 12.3456 is 12° 34′ 56″. The sign covers the whole angle, so -0.3 is minus 30′. 12.34999999 must
// be read as 12.35, that is 12° 35′, and not as 34′ with 99.9999″.
TEST(PackedAngles, DmsAndInverse) {
    struct Case {
        double packed, degrees;
    } dms[] = {{12.3456, 12.0 + 34.0 / 60 + 56.0 / 3600}, {-0.3, -0.5}, {12.34999999, 12.0 + 35.0 / 60}, {0.0, 0.0},
               {-45.3030, -(45.5 + 30.0 / 3600)}};
    for (const Case& c : dms) EXPECT_NEAR(static_cast<double>(DMS(c.packed)), c.degrees, 1e-9) << c.packed;
    EXPECT_NEAR(static_cast<double>(INVDMS(12.5)), 12.3, 1e-12);
    EXPECT_NEAR(static_cast<double>(INVDMS(-0.5)), -0.3, 1e-12);
    for (double deg = -359.7; deg < 360.0; deg += 17.123) {
        EXPECT_NEAR(static_cast<double>(DMS(INVDMS(deg))), deg, 1e-9) << deg;
    }
}

// ARCTAN2 takes y before x and answers from 0 up to 2π, so (-1, 0) gives 1.5π where std::atan2
// would give −π/2. ARCSIN and ARCCOS treat arguments beyond ±1 as ±1. INT cuts towards zero, and
// FRAC keeps the sign of its argument.
TEST(AngleFunctions, EdgeValues) {
    EXPECT_EQ(static_cast<double>(ARCTAN2(0, 0)), 0.0);
    EXPECT_NEAR(static_cast<double>(ARCTAN2(0, -1)), kPiD, 1e-15);
    EXPECT_NEAR(static_cast<double>(ARCTAN2(-1, 0)), 1.5 * kPiD, 1e-15);
    EXPECT_NEAR(static_cast<double>(ARCTAN2(1, 1)), 0.25 * kPiD, 1e-15);
    EXPECT_NEAR(static_cast<double>(ARCTAN2(-1, 1)), 1.75 * kPiD, 1e-15);
    EXPECT_NEAR(static_cast<double>(MODULO_2PI(-0.1L)), 2 * kPiD - 0.1, 1e-15);
    EXPECT_EQ(static_cast<double>(MODULO_360(720.0L)), 0.0);
    EXPECT_NEAR(static_cast<double>(MODULO_360(-30.0L)), 330.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(ARCSIN(1.5L)), kPiD / 2, 1e-15);
    EXPECT_NEAR(static_cast<double>(ARCSIN(-1.0L)), -kPiD / 2, 1e-15);
    EXPECT_EQ(static_cast<double>(ARCCOS(2.0L)), 0.0);
    EXPECT_NEAR(static_cast<double>(ARCCOS(-1.0L)), kPiD, 1e-15);
    EXPECT_NEAR(static_cast<double>(ARCCOS(0.5L)), kPiD / 3, 1e-15);
    EXPECT_EQ(SIGNE(-0.0L), 0);
    EXPECT_EQ(SIGNE(-2.0L), -1);
    EXPECT_EQ(static_cast<double>(INT(-2.7L)), -2.0);
    EXPECT_EQ(static_cast<double>(FRAC(-0.25L)), -0.25);
}

TEST(TimeExports, ForwardTheUnitsThroughTheLoadedLibrary) {
    pendrax_test::LoadedPendrax lib;
    EXPECT_EQ(lib.amj_a_jj(2000, 1, 1.5), 2451545.0);
    double a, m, j;
    lib.jj_a_amj(2299160.5, &a, &m, &j);
    EXPECT_EQ(a, 1582);
    EXPECT_EQ(m, 10);
    EXPECT_EQ(j, 15.0);
    // The tolerance is wider than in the direct tests because this entry passes doubles: near JD
    // 2456109 neighbouring doubles are about 4.7e-10 day, or 40 microseconds, apart.
    EXPECT_NEAR((lib.tu_a_tt(2456109.5) - 2456109.5) * 86400.0, 67.184, 1e-4);
    EXPECT_NEAR(lib.tt_a_tu(lib.tu_a_tt(2451545.0)), 2451545.0, 1e-9);
    EXPECT_NEAR(lib.dms(12.3456), 12.58222222, 1e-8);
    EXPECT_NEAR(lib.invdms(12.5), 12.3, 1e-12);
}

}  // namespace
}  // namespace pendrax
