#include "foundations/ephemeris/site_reductions.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/ephemeris/ephemeris_engine.h"

namespace zarvik {
namespace {

TEphemerisSite MakeSite(double lat_deg, double lon_deg = 0.0, double pressure = 1023.0, double temp = 25.0) {
  TEphemeridsContext ctx;
  InitEphemeridsSite(ctx, lon_deg * kDegToRad, lat_deg * kDegToRad, pressure, temp, 0.0);
  return ctx.Site;
}

void UnitVector(double ra, double dec, double v[3]) { eraS2c(ra, dec, v); }

TEST(PrecessVector, MatchesErfaAndReturnsOnTheWayBack) {
  const double probes[][2] = {{0.3, 0.2}, {2.0, -1.1}, {4.5, 1.45}, {6.0, -0.01}};
  struct Case {
    double T;      // Julian centuries from J2000
    double tol_arcsec;
    bool longTerm;  // compared with ERFA's long-term precession, a different model
  } cases[] = {{-1.5, 0.001, false}, {0.26, 0.001, false}, {1.99, 0.001, false},
               {-2.5, 1.5, true},    {3.0, 1.5, true},     {-8.0, 4.0, true}};
  for (const auto& c : cases) {
    const double jd = 2451545.0 + c.T * 36525.0;
    double rp[3][3];
    if (c.longTerm) {
      eraLtp(2000.0 + 100.0 * c.T, rp);
    } else {
      eraPmat76(jd, 0.0, rp);
    }
    for (const auto& p : probes) {
      double v[3], w[3], ref[3];
      UnitVector(p[0], p[1], v);
      for (int i = 0; i < 3; ++i) w[i] = v[i];
      PrecessVector(w, -1, jd);
      eraRxp(rp, v, ref);
      EXPECT_LT(RadToArcsec(eraSepp(w, ref)), c.tol_arcsec) << c.T;
      PrecessVector(w, 1, jd);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(w[i], v[i], 1e-12) << c.T;
    }
  }
  double v[3] = {0.1, -0.7, 0.3};
  PrecessVector(v, -1, 2451545.0);
  PrecessVector(v, 1, 2451545.0);
  EXPECT_EQ(v[0], 0.1);
  EXPECT_EQ(v[1], -0.7);
  EXPECT_EQ(v[2], 0.3);
}

TEST(NutateVector, IsErfasNutationRotation) {
  for (double jd : {2415020.5, 2451545.0, 2460676.5, 2488069.5}) {
    double dpsi, deps, rn[3][3];
    eraNut80(jd, 0.0, &dpsi, &deps);
    eraNumat(eraObl80(jd, 0.0), dpsi, deps, rn);
    for (double ra : {0.2, 3.3, 5.9}) {
      double v[3], ref[3];
      UnitVector(ra, 0.4 - ra / 5.0, v);
      eraRxp(rn, v, ref);
      NutateVector(v, jd);
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(v[i], ref[i], 1e-10) << jd;  // 20 microarcseconds
    }
  }
}

TEST(LocalSiderealSeconds, MatchesErfaApparentSiderealTimeAndLongitude) {
  for (int k = 0; k < 200; ++k) {
    const double jd = 2415020.5 + k * 365.77 + k * 0.0173;  // 1900..2100, all times of day
    const double gast = eraGst94(jd, 0.0) / kTwoPi * 86400.0;
    double diff = LocalSiderealSeconds(0.0, jd) - gast;
    if (diff > 43200.0) diff -= 86400.0;
    if (diff < -43200.0) diff += 86400.0;
    EXPECT_NEAR(diff, 0.0, 0.001) << jd;  // ERFA adds 0.2 ms of complementary terms
  }
  // 2° East is 8 minutes of time later; results stay in [0, 86400).
  const double jd = 2460676.5 + 0.3;
  double shift = LocalSiderealSeconds(2.0, jd) - LocalSiderealSeconds(0.0, jd);
  if (shift < 0.0) shift += 86400.0;
  EXPECT_NEAR(shift, 480.0, 1e-6);
  for (double lon : {-180.0, -0.001, 179.99, 360.0}) {
    const double lst = LocalSiderealSeconds(lon, jd);
    EXPECT_GE(lst, 0.0);
    EXPECT_LT(lst, 86400.0);
  }
}

TEST(RefractionDegrees, LawsAndTheirLimits) {
  const TEphemerisSite site = MakeSite(45.0);
  EXPECT_EQ(RefractionDegrees(site, 90.0), 0.0);
  EXPECT_EQ(RefractionDegrees(site, 120.0), 0.0);
  EXPECT_EQ(RefractionDegrees(site, -2.01), 0.0);
  EXPECT_DOUBLE_EQ(RefractionDegrees(site, 45.0), 0.00452 * 1023.0 / 298.0);
  EXPECT_NEAR(RefractionDegrees(site, 45.0), 0.0155, 0.0001);
  EXPECT_NEAR(RefractionDegrees(site, 30.0), 0.00452 * 1023.0 / (298.0 * std::tan(30.0 * kDegToRad)), 1e-15);

  // Low elevations: the result is the refraction of the apparent elevation it
  // gives (x = h + R(x)), close to the tangent law at 15° and about half a
  // degree on the horizon.
  const double f = (1023.0 - 80.0) / 930.0, e = 0.0048 * 15.0;
  auto low = [&](double x) {
    const double r0 = 1.0 / std::tan((x + 7.31 / (x + 4.4)) * kDegToRad);
    return r0 * f / ((r0 + 39.0) * e + 60.0);
  };
  for (double h : {-2.0, -1.0, 0.0, 3.0, 10.0, 15.0}) {
    const double r = RefractionDegrees(site, h);
    EXPECT_NEAR(r, low(h + r), 1e-5) << h;  // four evaluations: a few hundredths of an arcsecond
  }
  EXPECT_NEAR(RefractionDegrees(site, 15.0), RefractionDegrees(site, 15.000001), 0.001);
  EXPECT_NEAR(RefractionDegrees(site, 0.0), 0.46, 0.03);
  // Thinner, colder air refracts less, warmer more.
  EXPECT_LT(RefractionDegrees(MakeSite(45.0, 0.0, 700.0, 25.0), 5.0), RefractionDegrees(site, 5.0));
}

TEST(TopocentricParallax, MovesNearBodiesOnlyAndByTheRightAmount) {
  const TEphemerisSite equator = MakeSite(0.0);
  const double lst = 1.0;
  // Beyond 1758.8 AU nothing moves.
  double ra = lst - kPi / 2, dec = 0.0;
  TopocentricParallax(equator, ra, dec, 1758.9, lst);
  EXPECT_EQ(ra, lst - kPi / 2);
  EXPECT_EQ(dec, 0.0);
  // The Moon on the western horizon of an equatorial site: the full
  // horizontal parallax, towards the west (right ascension decreases).
  const double dist = 0.00257;
  ra = lst - kPi / 2;
  dec = 0.0;
  TopocentricParallax(equator, ra, dec, dist, lst);
  EXPECT_NEAR(ra, lst - kPi / 2 - std::atan(1.0 / (dist * 23454.78)), 1e-12);
  EXPECT_NEAR(dec, 0.0, 1e-15);
  EXPECT_GT(std::fabs(RadToArcsec(ra - (lst - kPi / 2))), 3000.0);  // about 57 arcminutes
  // At the geocentric zenith it stays put.
  const TEphemerisSite north = MakeSite(50.0);
  ra = lst;
  dec = north.GeocentricLatitude_deg * kDegToRad;
  TopocentricParallax(north, ra, dec, dist, lst);
  EXPECT_NEAR(ra, lst, 1e-12);
  EXPECT_NEAR(dec, north.GeocentricLatitude_deg * kDegToRad, 1e-12);
}

TEST(DiurnalAberration, ShiftsTowardsTheEastPointByAThirdOfAnArcsecond) {
  const TEphemerisSite equator = MakeSite(0.0);
  const double k = 1.5472e-6;
  double ra = 1.0, dec = 0.0;
  DiurnalAberration(equator, ra, dec, 1.0);  // on the meridian
  EXPECT_NEAR(ra, 1.0 + k, 1e-15);
  EXPECT_EQ(dec, 0.0);
  ra = 0.5;
  dec = 0.6;
  DiurnalAberration(equator, ra, dec, 0.5 + kPi / 2);  // six hours west
  EXPECT_NEAR(ra, 0.5, 1e-20 + 1e-15);
  EXPECT_NEAR(dec, 0.6 + k * std::sin(0.6), 1e-15);
  // Added as is: no reduction of the right ascension.
  ra = kTwoPi - 1e-9;
  dec = 0.0;
  DiurnalAberration(equator, ra, dec, ra);
  EXPECT_GT(ra, kTwoPi);
}

TEST(HorizonReduction, AgreesWithErfaHorizonCoordinates) {
  const double jd = 2460676.5 + 0.37;
  for (double lat : {-33.0, 0.0, 45.0, 70.0}) {
    const TEphemerisSite site = MakeSite(lat, 0.0);
    const double lst = LocalSiderealSeconds(5.0, jd) * kDegToRad / 240.0;
    for (double ha : {-2.5, -0.7, 0.0, 0.3, 1.9, 3.0}) {
      for (double dec : {-0.9, -0.2, 0.1, 0.8, 1.3}) {
        const THorizonPlace p = HorizonReduction(site, lst - ha, dec, 5000.0, 5.0, jd);
        double az, el;
        eraHd2ae(ha, dec, lat * kDegToRad, &az, &el);
        const double refr = RefractionDegrees(site, el * kRadToDeg) * kDegToRad;
        EXPECT_NEAR(RadToArcsec(p.Elevation - (el + refr)), 0.0, 0.5) << lat << " " << ha << " " << dec;
        if (std::cos(el) > 1e-3) {
          EXPECT_NEAR(RadToArcsec(AngleDiffPi(p.Azimuth, az) * std::cos(el)), 0.0, 0.5) << lat << " " << ha;
        }
        EXPECT_GE(p.Azimuth, 0.0);
        EXPECT_LE(p.Azimuth, kTwoPi);
      }
    }
  }
}

TEST(HorizonReduction, MeridianZenithAndEast) {
  const double jd = 2451545.0;
  const double lst = LocalSiderealSeconds(0.0, jd) * kDegToRad / 240.0;
  // On the meridian south of the zenith: azimuth π (from the quadrant's −π).
  const TEphemerisSite mid = MakeSite(45.0);
  THorizonPlace p = HorizonReduction(mid, lst, 10.0 * kDegToRad, 5000.0, 0.0, jd);
  EXPECT_NEAR(p.Azimuth, kPi, 1e-5);
  EXPECT_NEAR(p.Elevation * kRadToDeg, 55.0 + RefractionDegrees(mid, 55.0), 1e-4);
  // East of the meridian the azimuth lies between 0 and π.
  p = HorizonReduction(mid, lst + 1.0, 10.0 * kDegToRad, 5000.0, 0.0, jd);
  EXPECT_GT(p.Azimuth, 0.0);
  EXPECT_LT(p.Azimuth, kPi);
  // On the Earth's equator a body at δ = 0 on the meridian is at the zenith.
  const TEphemerisSite eq = MakeSite(0.0);
  p = HorizonReduction(eq, lst, 0.0, 5000.0, 0.0, jd);
  EXPECT_NEAR(p.Elevation, kPi / 2, 1e-5);
}

TEST(VectorToRADec, QuadrantsAndLength) {
  double ra, dec, len;
  const double v[3] = {-2.0, 0.0, 0.0};
  VectorToRADec(v, ra, dec, len);
  EXPECT_EQ(ra, -kPi);
  EXPECT_EQ(dec, 0.0);
  EXPECT_EQ(len, 2.0);
  const double w[3] = {0.0, -1.0, 1.0};
  VectorToRADec(w, ra, dec, len);
  EXPECT_DOUBLE_EQ(ra, 1.5 * kPi);
  EXPECT_DOUBLE_EQ(dec, kPi / 4);
  EXPECT_DOUBLE_EQ(len, std::sqrt(2.0));
}

}  // namespace
}  // namespace zarvik
