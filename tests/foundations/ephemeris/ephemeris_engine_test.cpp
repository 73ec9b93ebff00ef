/*
 * Checks the chain from a calendar date to the apparent Sun: Julian days, the site's geocentric
 * coordinates, the iterative solver, the Earth's orbit and finally Dosun. Expected values are
 * fixed numbers or come from ERFA. SolveOrbit writes the Earth's vector and polar coordinates into
 * the context, and the Dosun comparison fills them for the same date before calling it. Bad dates
 * throw EConvertError, whereas a solver or orbit that does not converge returns failure with a
 * text that is checked too.
 */
#include "foundations/ephemeris/ephemeris_engine.h"
#include "foundations/helpers/printf_text.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

TEST(JulianDay, CalendarDatesAndDateTimes) {
  // The day carries the time as a fraction, and Julian days begin at noon: day 1.5 is noon and
  // gives a whole number, while midnights end in .5.
  EXPECT_DOUBLE_EQ(DateToJulianDay(2000, 1, 1.5), 2451545.0);
  EXPECT_DOUBLE_EQ(DateToJulianDay(1999, 3, 3.0), 2451240.5);
  EXPECT_DOUBLE_EQ(DateToJulianDay(1, 1, 1.0), 1721425.5);
  EXPECT_DOUBLE_EQ(DateToJulianDay(9999, 12, 31.0), 5373483.5);
  EXPECT_DOUBLE_EQ(DateToJulianDay(2024, 2, 29.25), 2460369.75);

  struct Case {
    double dateTime;  // days since 1899-12-30
    double jd;
  } cases[] = {
      {36526.5, 2451545.0},       // 2000-01-01 12:00
      {0.0, 2415018.5},           // 1899-12-30 00:00
      {-1.25, 2415017.75},        // 1899-12-29 06:00: the time of day counts forward
      {45658.0 + 0.75, 2460677.25},  // 2025-01-01 18:00
  };
  // For -1.25 the whole part goes back one day and the quarter goes forward: 2415018.5 - 1 + 0.25
  // = 2415017.75. Simply adding -1.25 would give 2415017.25.
  for (const auto& c : cases) EXPECT_NEAR(DateTimeToJulianDay(c.dateTime), c.jd, 1e-9) << c.dateTime;

  // Decoded to the millisecond: half a millisecond before midnight is midnight.
  EXPECT_DOUBLE_EQ(DateTimeToJulianDay(36526.0 - 0.4e-3 / 86400.0), 2451544.5);
}

TEST(JulianDay, AgreesWithErfaCalendar) {
  for (int y = 1; y <= 9999; y += 137) {
    // Months 1, 6 and 11 are sampled; day 28 exists in every month, so no date is rejected. ERFA's
    // calendar is Gregorian throughout, which fixes the rule for early years as well.
    for (int m = 1; m <= 12; m += 5) {
      double djm0, djm;
      ASSERT_EQ(eraCal2jd(y, m, 28, &djm0, &djm), 0);
      EXPECT_DOUBLE_EQ(DateToJulianDay(y, m, 28.0), djm0 + djm) << y << "-" << m;
    }
  }
}

TEST(JulianDay, OutOfRangeAndInvalidDatesThrow) {
  // Compared as a whole string, so any change to the message's wording or accents breaks this
  // test.
  const std::string rangeText =
      "Erreur, conversion Jour Julien <-> date, la date en jours juliens doit comprise entre 1.0 et 9999.0 !";
  for (int year : {0, 10000, -5}) {
    try {
      DateToJulianDay(year, 1, 1.0);
      ADD_FAILURE() << year;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), rangeText);
    }
  }
  EXPECT_THROW(DateToJulianDay(2023, 2, 29.0), EConvertError);
  EXPECT_THROW(DateToJulianDay(2023, 13, 1.0), EConvertError);
  // Days start at 1.0, the first midnight of the month, so 0.5 would belong to the previous month.
  EXPECT_THROW(DateToJulianDay(2023, 1, 0.5), EConvertError);
  EXPECT_THROW(DateToJulianDay(2023, 4, 31.0), EConvertError);
  // 10000-01-01 and 0000-12-31 as date-times, then values no calendar holds.
  for (double dt : {2958466.0, -693594.0, 1e300, std::numeric_limits<double>::quiet_NaN()}) {
    try {
      DateTimeToJulianDay(dt);
      ADD_FAILURE() << dt;
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.what(), rangeText) << dt;
    }
  }
  // The last day is accepted with its time of day; the limit lies at the following midnight,
  // 2958466.
  EXPECT_NO_THROW(DateTimeToJulianDay(2958465.99));  // 9999-12-31
  EXPECT_DOUBLE_EQ(DateTimeToJulianDay(-693593.0), 1721425.5);  // 0001-01-01
}

TEST(EphemerisSite, GeocentricLatitudeAndDistance) {
  // rho is the distance from the Earth's centre in equatorial radii of 6378160 m, so a height of
  // 6378.16 m on the equator adds 0.001. The two 45° rows expect the same rho, since subtracting
  // 0.000003519 times -1 adds it, and only the latitude changes sign.
  struct Case {
    double lat_deg, height_m, geocentric_deg, rho;
  } cases[] = {
      {0.0, 0.0, 0.0, 1.0},
      {90.0, 0.0, 90.0, 0.996647108},
      {45.0, 0.0, 44.80757211, 0.998327073 - 0.000003519 * -1.0},
      {-45.0, 0.0, -44.80757211, 0.998327073 + 0.000003519},
      {0.0, 6378.16, 0.0, 1.001},
  };
  for (const auto& c : cases) {
    TEphemeridsContext ctx;
    InitEphemeridsSite(ctx, 0.1, c.lat_deg * kDegToRad, 1013.0, 12.0, c.height_m);
    EXPECT_NEAR(ctx.Site.GeocentricLatitude_deg, c.geocentric_deg, 1e-9) << c.lat_deg;
    EXPECT_NEAR(ctx.Site.Rho, c.rho, 1e-9) << c.lat_deg;
    EXPECT_NEAR(ctx.Site.LongitudeEast_deg, 0.1 * kRadToDeg, 1e-12);
    EXPECT_EQ(ctx.Site.Pressure_hPa, 1013.0);
    EXPECT_EQ(ctx.Site.Temperature_C, 12.0);
    EXPECT_EQ(ctx.Earth.Name, "Earth");
    EXPECT_TRUE(ctx.Earth.HasElements && ctx.Earth.HasPerturbations);
  }
}

// Has the solver's callback form, whose first two arguments are passed through unchanged. Only the
// second is used here, so M = 2 has its root at √2.
double Parabola(double, double M, double x) { return x * x - M; }
double NoRealRoot(double, double, double x) { return x * x + 1.0; }

TEST(IterativeSolver, FindsRootsAndReportsFailures) {
  double root = -1.0;
  // The first three entries are the starting points; the fourth is the slot reported as P3.
  const double pts[4] = {0.0, 1.0, 3.0, 0.0};
  EXPECT_TRUE(IterativeSolver("t", 100, pts, root, &Parabola, 0.0, 2.0, 1e-14));
  EXPECT_NEAR(root, std::sqrt(2.0), 1e-12);

  // Kepler's equation for a range of eccentricities and anomalies.
  for (double e : {0.0, 0.0167, 0.2, 0.6}) {
    for (double M : {1e-9, 0.3, 3.0, 6.2}) {
      // The starting points need not enclose the root: for e = 0.6 and M = 0.3 it lies near 0.675,
      // beyond the last of them.
      const double kp[4] = {0.0, M / 2, M, 0.0};
      ASSERT_TRUE(IterativeSolver("k", 100000, kp, root, &KeplerResidual, e, M, 1e-14)) << e << " " << M;
      EXPECT_NEAR(root - e * std::sin(root), M, 1e-13);
    }
  }

  // M = 0 gives three coincident starting points: the root is the start.
  const double zero[4] = {0.0, 0.0, 0.0, 0.0};
  // Set to a value that is not the answer, so the zero checked below must have been written by the
  // solver.
  root = -1.0;
  EXPECT_TRUE(IterativeSolver("k", 100000, zero, root, &KeplerResidual, 0.0167, 0.0, 1e-14));
  EXPECT_EQ(root, 0.0);

  std::string why;
  // A failure overwrites the root with 0, which the 5 put here makes visible.
  root = 5.0;
  EXPECT_FALSE(IterativeSolver("Texte", 100, pts, root, &NoRealRoot, 0.0, 0.0, 1e-14, &why));
  EXPECT_EQ(root, 0.0);
  // A parabola through three points of x² + 1 is that same function, with discriminant -4, so the
  // solver stops before its first step and the points are still 0, 1 and 3.
  EXPECT_EQ(why, "Texte Iteration=0 ->Determinant <0 P0= 0 P1= 1 P2= 3 P3= 0 d= -6");

  // The iteration limit fails even when the last step meets the tolerance.
  // (On a parabola Muller's first step lands exactly on the root 2.)
  EXPECT_FALSE(IterativeSolver("Texte", 1, pts, root, &Parabola, 0.0, 4.0, 1e-14, &why));
  // After one step the points have moved along from 0, 1, 3 to 1, 3, 2. A limit of 2 lets the same
  // root be accepted.
  EXPECT_EQ(why, "Texte Iteration=1 ->Seuil depassé ou I>Itermax P0= 1 P1= 3 P2= 2 P3= 2 d= -6");
  EXPECT_TRUE(IterativeSolver("Texte", 2, pts, root, &Parabola, 0.0, 4.0, 1e-14, &why));
  EXPECT_EQ(root, 2.0);
}

TEST(FormatFloatGeneral, ShortestTextUpToThePrecision) {
  // The second argument counts significant digits, not decimals, and trailing zeros are dropped.
  EXPECT_EQ(FormatFloatGeneral(0.016708621345, 8), "0.016708621");
  EXPECT_EQ(FormatFloatGeneral(2451545.25, 7), "2451545");
  EXPECT_EQ(FormatFloatGeneral(-6.0, 15), "-6");
  EXPECT_EQ(FormatFloatGeneral(1.5e-7, 8), "1.5E-7");
  EXPECT_EQ(FormatFloatGeneral(1e20, 15), "1E20");
  // The form follows the rounded value: 1.000E-5 is still fixed-point.
  EXPECT_EQ(FormatFloatGeneral(9.9999999e-6, 4), "0.00001");
  EXPECT_EQ(FormatFloatGeneral(9.9994e-6, 4), "9.999E-6");
  // Five digits before the point do not fit a precision of 4, so the exponent form is used; 1234.4
  // just fits and stays fixed-point.
  EXPECT_EQ(FormatFloatGeneral(-12345.6, 4), "-1.235E4");
  EXPECT_EQ(FormatFloatGeneral(1234.4, 4), "1234");
}

TEST(SolveOrbit, EarthMatchesErfaHeliocentricEarth) {
  TEphemeridsContext ctx;
  InitEphemeridsSite(ctx, 0.0, 0.0, 1023.0, 25.0, 0.0);
  double worst = 0.0;
  for (int k = 0; k < 200; ++k) {
    const double jd = 2415020.5 + k * 365.2422 + k * 0.37;  // 1900..2100, all seasons
    ASSERT_TRUE(SolveOrbit("test", ctx.EarthVector, ctx.Earth, ctx.EarthPolar, jd));
    double pvh[2][3], pvb[2][3];
    eraEpv00(jd, 0.0, pvh, pvb);
    // The vectors are compared without any rotation, so EarthVector must be on ERFA's fixed axes.
    // On axes of date, precession of about 50″ a year would soon pass the 20″ limit.
    double sep = eraSepp(ctx.EarthVector, pvh[0]);
    worst = std::max(worst, sep);
    EXPECT_NEAR(ctx.EarthPolar[2], eraPm(pvh[0]), 3e-5) << jd;
    EXPECT_NEAR(std::hypot(std::hypot(ctx.EarthVector[0], ctx.EarthVector[1]), ctx.EarthVector[2]),
                ctx.EarthPolar[2], 1e-12);
  }
  EXPECT_LT(RadToArcsec(worst), 20.0);
}

TEST(SolveOrbit, NonConvergingKeplerIsAFailureAndLeavesTheOutputs) {
  TPlanet_orbit_Data body;
  body.Name = "Test";
  body.SemiMajorAxis = 1.0;
  body.DailyMotion = 1.0;
  // No comparison with NaN is true, so neither the tolerance nor the negative-determinant test can
  // end the loop, and it runs to the iteration limit.
  body.Eccentricity = std::numeric_limits<double>::quiet_NaN();
  body.MeanAnomaly = 30.0;
  body.FrameEpoch = 2451545.0;
  double v[3] = {7.0, 8.0, 9.0}, p[3] = {1.0, 2.0, 3.0};
  const auto st = SolveOrbit("Appelant", v, body, p, 2451545.0);
  EXPECT_FALSE(st.Ok);
  // rfind from position 0 is a prefix test; it leaves the iteration count that follows free to
  // change.
  EXPECT_EQ(st.Message.rfind("Caller : Appelant   Erreur de convergence du module Klepper; Objet:Test, excentricité:NAN"
                             " JD= 2451545 Iteration=",
                             0),
            0u)
      << st.Message;
  EXPECT_NE(st.Message.find("Seuil depassé ou I>Itermax"), std::string::npos);
  // The caller's arrays keep their earlier contents on failure, so the status has to be checked
  // before they are used.
  EXPECT_EQ(v[0], 7.0);
  EXPECT_EQ(p[2], 3.0);
}

// The apparent Sun against ERFA: Earth from eraEpv00, annual aberration from
// the barycentric velocity, IAU 1976/1980 precession-nutation to the true
// equator and equinox of date.
TEST(Dosun, ApparentSunMatchesErfaOver1900To2100) {
  TEphemeridsContext ctx;
  InitEphemeridsSite(ctx, 0.2, 0.8, 1023.0, 25.0, 0.0);
  double worst = 0.0;
  for (int k = 0; k < 300; ++k) {
    const double jd = 2415020.5 + k * 243.4567;
    ASSERT_TRUE(SolveOrbit("test", ctx.EarthVector, ctx.Earth, ctx.EarthPolar, jd));
    TApparentSun sun;
    ASSERT_TRUE(Dosun(ctx, jd, sun));

    double pvh[2][3], pvb[2][3];
    eraEpv00(jd, 0.0, pvh, pvb);
    double toSun[3], dir[3], dist, v[3], app[3];
    eraSxp(-1.0, pvh[0], toSun);
    eraPn(toSun, &dist, dir);
    eraSxp(ERFA_DAU / ERFA_CMPS / 86400.0, pvb[1], v);
    // Annual aberration reaches about 20.5″, so leaving it out of either side would by itself use
    // up the 20″ limit below.
    eraAb(dir, v, dist, std::sqrt(1.0 - eraPm(v) * eraPm(v)), app);
    double rpn[3][3], tod[3];
    eraPnm80(jd, 0.0, rpn);
    // Only the direction is needed, and it stays geocentric: the site's offset is not applied on
    // the ERFA side.
    eraRxp(rpn, app, tod);
    double ra, dec;
    eraC2s(tod, &ra, &dec);
    const double sep = eraSeps(sun.RA, sun.Dec, ra, dec);
    worst = std::max(worst, sep);
    EXPECT_NEAR(sun.Distance_AU, dist, 3e-5);
  }
  EXPECT_LT(RadToArcsec(worst), 20.0);
}

TEST(Dosun, LightTimeIsAboutEightMinutes) {
  TEphemeridsContext ctx;
  InitEphemeridsSite(ctx, 0.0, 0.0, 1023.0, 25.0, 0.0);
  ASSERT_TRUE(SolveOrbit("t", ctx.EarthVector, ctx.Earth, ctx.EarthPolar, 2451545.0));
  // 173.1446327 is the speed of light in AU per day. In early January the Earth is about 0.983 AU
  // from the Sun, giving 0.00568 day, or 8.2 minutes.
  EXPECT_NEAR(ctx.EarthPolar[2] / 173.1446327, 0.0057, 0.0002);
}

}  // namespace
}  // namespace zarvik
