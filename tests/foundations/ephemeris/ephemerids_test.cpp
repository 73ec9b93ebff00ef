/*
 * Compares topocentric places of the Sun and Moon, the Sun's horizon coordinates and the hourly
 * tracking rates with independent ERFA results or with finite differences. Dates are days since
 * 1899-12-30 and go through JulianDayOf before reaching ERFA. SunRate and MoonRate wrap the
 * routines under test, while ErfaTopocentric builds the reference place from geocentric vectors
 * and the site's own vector. Angles are in radians; rates are in degrees per hour, which is the
 * same number as arcseconds per second.
 */
#include "foundations/ephemeris/ephemerids.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

constexpr double kUnixEpochInDateTime = 25569.0;  // 1970-01-01 as days since 1899-12-30
constexpr double k2025Jan1 = 45658.0;
constexpr double kHour = 1.0 / 24.0;

// The system's longitude counts positive to the West.
constexpr double kLatitude = 45.0 * kDegToRad;
constexpr double kLongitude = -2.0 * kDegToRad;  // 2° East

// 45658 (2025-01-01) gives 45658 - 25569 + 2440587.5 = 2460676.5. The plain sum suits the positive
// dates used here; a negative date-time with a fraction would need its time of day counted
// forward.
double JulianDayOf(double dateTime) { return dateTime - kUnixEpochInDateTime + 2440587.5; }

struct TRate {
  double ra, dec, raRate, decRate;
};

// A false return is recorded as a test failure without stopping, so the caller still gets a TRate,
// zero where nothing was written.
TRate SunRate(double date, double lat = kLatitude, double lon = kLongitude) {
  TRate r{};
  EXPECT_TRUE(ComputeSunTrackingRates(date, lat, lon, r.ra, r.dec, r.raRate, r.decRate));
  return r;
}

TRate MoonRate(double date, double lat = kLatitude, double lon = kLongitude) {
  TRate r{};
  EXPECT_TRUE(ComputeMoonTrackingRates(date, lat, lon, r.ra, r.dec, r.raRate, r.decRate));
  return r;
}

// Geocentric apparent place of date from ERFA (as in the engine's own tests),
// then the site's offset: a topocentric place independent of ours.
void ErfaTopocentric(double jd, bool moon, double& ra, double& dec) {
  // Position in AU from the Earth's centre. Both branches fill it with a full vector, not a
  // direction, because the site's offset is subtracted later.
  double geo[3];
  if (moon) {
    double pv[2][3];
    eraMoon98(jd, 0.0, pv);
    eraCp(pv[0], geo);
  } else {
    double pvh[2][3], pvb[2][3], toSun[3], dir[3], dist, v[3];
    eraEpv00(jd, 0.0, pvh, pvb);
    // ERFA gives the Earth as seen from the Sun, so the sign is reversed to look from the Earth.
    eraSxp(-1.0, pvh[0], toSun);
    eraPn(toSun, &dist, dir);
    // eraAb wants the velocity as a fraction of the speed of light. One AU per day is about 499 s
    // / 86400 s = 0.00578 of it.
    eraSxp(ERFA_DAU / ERFA_CMPS / 86400.0, pvb[1], v);
    double app[3];
    eraAb(dir, v, dist, std::sqrt(1.0 - eraPm(v) * eraPm(v)), app);
    eraSxp(dist, app, geo);
  }
  double rpn[3][3], tod[3];
  // Turns the vector to the true equator and equinox of date, the equinox from which eraGst94
  // counts sidereal time, so the body and the site share the same axes.
  eraPnm80(jd, 0.0, rpn);
  eraRxp(rpn, geo, tod);
  double itrs[3], site[3];
  // ERFA counts longitude positive to the East, hence the minus sign: -2° West becomes +2° East.
  // The result is in metres and is scaled to AU before the subtraction.
  eraGd2gc(1, -kLongitude, kLatitude, 0.0, itrs);
  const double gast = eraGst94(jd, 0.0);
  double rz[3][3];
  eraIr(rz);
  // The negative angle carries Earth-fixed axes back to the sky, so the site's right ascension
  // becomes sidereal time plus East longitude. eraRz multiplies into the matrix it is given, so
  // eraIr must come first.
  eraRz(-gast, rz);
  eraRxp(rz, itrs, site);
  eraSxp(1.0 / ERFA_DAU, site, site);
  double topo[3];
  eraPmp(tod, site, topo);
  eraC2s(topo, &ra, &dec);
  // eraC2s returns right ascension between -π and π; this brings it into 0..2π.
  ra = eraAnp(ra);
}

TEST(SunAndMoonPlaces, TopocentricPlacesMatchErfaFromAnEasternSite) {
  for (int k = 0; k < 150; ++k) {
    const double date = 18264.0 + k * 487.3 + k * 0.137;  // 1950..2150 at all hours
    // Each step is 487.437 days, so k = 112 is the last date tested (72856.9) and k = 113
    // (73344.4) ends the loop.
    if (date > 73051.0) break;                          // stop at 2100
    const double jd = JulianDayOf(date);
    const TRate s = SunRate(date), m = MoonRate(date);
    double ra, dec;
    ErfaTopocentric(jd, false, ra, dec);
    // The separation on the sphere needs no care when one right ascension is just below 2π and the
    // other just above 0.
    EXPECT_LT(RadToArcsec(eraSeps(s.ra, s.dec, ra, dec)), 20.0) << date;
    ErfaTopocentric(jd, true, ra, dec);
    EXPECT_LT(RadToArcsec(eraSeps(m.ra, m.dec, ra, dec)), 30.0) << date;
    EXPECT_GE(m.ra, 0.0);
    EXPECT_LT(m.ra, kTwoPi);
  }
}

TEST(SunAndMoonPlaces, SunElevationAndAzimuthMatchErfaHorizon) {
  // The site is 2° East: a longitude taken with the wrong sign puts the Sun
  // 4° of hour angle away.
  for (int k = 0; k < 40; ++k) {
    const double date = k2025Jan1 + k * 9.37;
    const double jd = JulianDayOf(date);
    double ra, dec, az, el;
    ErfaTopocentric(jd, false, ra, dec);
    // With West positive, local sidereal time is Greenwich time minus the longitude, here 2° more
    // than Greenwich.
    const double lst = eraGst94(jd, 0.0) - kLongitude;
    eraHd2ae(lst - ra, dec, kLatitude, &az, &el);
    const auto ae = SunAzimuthElevation(date, kLongitude, kLatitude);
    ASSERT_TRUE(ae.has_value());
    TEphemeridsContext ctx;
    InitEphemeridsSite(ctx, 0.0, kLatitude, 1023.0, 25.0, 0.0);
    // ERFA's elevation is geometric while the tested one includes refraction, so the same
    // weather's refraction is added before comparing.
    const double refr = RefractionDegrees(ctx.Site, el * kRadToDeg) * kDegToRad;
    EXPECT_NEAR(RadToArcsec(ae->Elevation - (el + refr)), 0.0, 25.0) << date;
    // The cosine turns an azimuth difference into an arc on the sky: 40″ of azimuth at 60°
    // elevation counts as 20″.
    EXPECT_NEAR(RadToArcsec(AngleDiffPi(ae->Azimuth, az) * std::cos(el)), 0.0, 25.0) << date;
    const auto e = SunElevation(date, kLongitude, kLatitude);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(*e, ae->Elevation);
  }
}

// The rate routines take latitude first, the place and elevation routines longitude first. Both
// are doubles, so the compiler accepts a swap; the unequal values 45° and -2° expose it.
TEST(SunAndMoonPlaces, ArgumentOrderOfRatesAndElevationRoutines) {
  const double date = k2025Jan1 + 100.3;
  TPlaceAndRate p;
  ASSERT_TRUE(SunPlaceAndRate(date, kLongitude, kLatitude, p));
  const TRate r = SunRate(date, kLatitude, kLongitude);
  EXPECT_EQ(r.ra, p.RA);
  EXPECT_EQ(r.dec, p.Dec);
  EXPECT_EQ(r.raRate, p.RAChange * kRadToDeg);
  EXPECT_EQ(*SunElevation(date, kLongitude, kLatitude), p.Elevation);
  TPlaceAndRate m;
  ASSERT_TRUE(MoonPlaceAndRate(date, kLongitude, kLatitude, m));
  const TRate mr = MoonRate(date, kLatitude, kLongitude);
  EXPECT_EQ(mr.ra, m.RA);
  EXPECT_EQ(mr.decRate, m.DecChange * kRadToDeg);
}

// Finds a date where the body's right ascension passes 2π within Step.
template <class F>
double FindWrap(F rate, double from, double step, int steps) {
  double prev = rate(from).ra;
  for (int i = 1; i <= steps; ++i) {
    const double ra = rate(from + i * step).ra;
    // Only a drop of more than half a turn counts, such as 6.28 to 0.01, so a small backward step
    // is no crossing. The returned date is the last sample before it.
    if (ra < prev - kPi) return from + (i - 1) * step;
    prev = ra;
  }
  ADD_FAILURE() << "no crossing of 0h found";
  return from;
}

TEST(TrackingRates, ContinuousAcrossZeroHoursRightAscension) {
  struct Case {
    const char* body;
    TRate (*rate)(double, double, double);
    double searchFrom, lo, hi;
  } cases[] = {
      {"Sun", &SunRate, k2025Jan1 + 78.0, 0.030, 0.045},   // March equinox 2025
      {"Moon", &MoonRate, k2025Jan1 + 10.0, 0.30, 0.75},
  };
  for (const auto& c : cases) {
    auto rate = [&](double d) { return c.rate(d, kLatitude, kLongitude); };
    const double cross = FindWrap(rate, c.searchFrom, kHour, 24 * 30);
    // Two hours before the crossing, one five-minute step ahead of i = -23, so the first
    // comparison is also between neighbours. A lost turn in the hour's change would show as about
    // -360″/s.
    double prevRate = rate(cross - 2 * kHour).raRate;
    for (int i = -23; i <= 24; ++i) {
      const TRate r = rate(cross + i * 5.0 / 1440.0);
      EXPECT_GT(r.raRate, c.lo) << c.body << " " << i;
      EXPECT_LT(r.raRate, c.hi) << c.body << " " << i;
      EXPECT_NEAR(r.raRate, prevRate, 0.05 * c.hi) << c.body << " " << i;
      prevRate = r.raRate;
    }
  }
}

TEST(TrackingRates, AgreeWithAFiniteDifferenceOfThePlaces) {
  struct Case {
    const char* body;
    TRate (*rate)(double, double, double);
    // Arcseconds per second. The Moon's diurnal parallax curves its place
    // over the hour by about 5e-4″/s between the hour's mean and its middle.
    double tol;
  } cases[] = {{"Sun", &SunRate, 2e-5}, {"Moon", &MoonRate, 1.2e-3}};
  for (const auto& c : cases) {
    for (int k = 0; k < 12; ++k) {
      const double date = k2025Jan1 + k * 29.71;
      const TRate r = c.rate(date, kLatitude, kLongitude);
      // The hour's change is the slope half an hour on; sample it there.
      const double mid = date + 0.5 * kHour, h = 2.0 / 1440.0;
      const TRate a = c.rate(mid - h, kLatitude, kLongitude), b = c.rate(mid + h, kLatitude, kLongitude);
      // The two places are 2h = 4 minutes, or 0.0667 hour, apart. Dividing degrees by hours gives
      // the unit of raRate; the Sun's 0.00274° in that time makes about 0.041.
      const double raSlope = AngleDiffPi(b.ra, a.ra) * kRadToDeg / (2 * h * 24.0);
      const double decSlope = (b.dec - a.dec) * kRadToDeg / (2 * h * 24.0);
      EXPECT_NEAR(r.raRate, raSlope, c.tol) << c.body << " " << date;
      EXPECT_NEAR(r.decRate, decSlope, c.tol) << c.body << " " << date;
    }
  }
}

TEST(TrackingRates, ConcurrentCallsGiveTheSequentialResults) {
  std::vector<double> dates;
  for (int i = 0; i < 200; ++i) dates.push_back(k2025Jan1 + i * 0.731);
  auto compute = [&](std::vector<TRate>& out, bool moon) {
    for (double d : dates) {
      TRate r{};
      if (moon) {
        ComputeMoonTrackingRates(d, kLatitude, kLongitude, r.ra, r.dec, r.raRate, r.decRate);
      } else {
        ComputeSunTrackingRates(d, kLatitude, kLongitude, r.ra, r.dec, r.raRate, r.decRate);
      }
      out.push_back(r);
    }
  };
  std::vector<TRate> seqMoon, seqSun, parMoon, parSun, parMoon2;
  compute(seqMoon, true);
  compute(seqSun, false);
  {
    // Each thread writes to its own vector and only reads the dates. The jthreads join at the end
    // of this block, so the vectors are complete before they are compared.
    std::jthread t1([&] { compute(parMoon, true); });
    std::jthread t2([&] { compute(parSun, false); });
    std::jthread t3([&] { compute(parMoon2, true); });
  }
  ASSERT_EQ(parMoon.size(), dates.size());
  for (size_t i = 0; i < dates.size(); ++i) {
    // Equality is exact on purpose: a tolerance could hide state shared between two calls.
    EXPECT_EQ(parMoon[i].ra, seqMoon[i].ra);
    EXPECT_EQ(parMoon[i].raRate, seqMoon[i].raRate);
    EXPECT_EQ(parMoon2[i].decRate, seqMoon[i].decRate);
    EXPECT_EQ(parSun[i].dec, seqSun[i].dec);
    EXPECT_EQ(parSun[i].raRate, seqSun[i].raRate);
  }
}

TEST(TrackingRates, YearOutsideTheCalendarThrowsAndLeavesOutputs) {
  double ra = 1.0, dec = 2.0, raRate = 3.0, decRate = 4.0;
  const double year10000 = 2958466.0;
  EXPECT_THROW(ComputeSunTrackingRates(year10000, kLatitude, kLongitude, ra, dec, raRate, decRate), EConvertError);
  EXPECT_THROW(ComputeMoonTrackingRates(year10000, kLatitude, kLongitude, ra, dec, raRate, decRate), EConvertError);
  EXPECT_THROW(SunElevation(year10000, kLongitude, kLatitude), EConvertError);
  // The last hour of 9999 reaches into year 10000 for its second place.
  EXPECT_THROW(ComputeMoonTrackingRates(year10000 - 0.5 * kHour, kLatitude, kLongitude, ra, dec, raRate, decRate),
               EConvertError);
  // The starting values must survive all the throwing calls, including the one whose first place
  // is still within year 9999.
  EXPECT_EQ(ra, 1.0);
  EXPECT_EQ(dec, 2.0);
  EXPECT_EQ(raRate, 3.0);
  EXPECT_EQ(decRate, 4.0);
}

}  // namespace
}  // namespace zarvik
