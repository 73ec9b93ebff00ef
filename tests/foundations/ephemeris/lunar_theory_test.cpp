#include "foundations/ephemeris/lunar_theory.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

const TLunarSeriesRow* FindRow(const TLunarSeriesRow* table, int count, std::int16_t d, std::int16_t lp,
                               std::int16_t l, std::int16_t f) {
  for (int i = 0; i < count; ++i) {
    const auto& r = table[i];
    if (r.Mult[0] == d && r.Mult[1] == lp && r.Mult[2] == l && r.Mult[3] == f) return &r;
  }
  return nullptr;
}

// Published coefficients of a few terms, as whole units of the table.
TEST(LunarTables, TellingRowsAndCounts) {
  struct Case {
    const TLunarSeriesRow* table;
    int count;
    std::int16_t d, lp, l, f;
    bool twoWords;
    long first, second;  // second unused for latitude tables
    bool hasSecond;
  } cases[] = {
      {kLunarMainLonDist, kLunarMainLonDistCount, 0, 0, 1, 0, true, 226395858, -209053550, true},
      {kLunarMainLonDist, kLunarMainLonDistCount, 2, 0, -1, 0, true, 45864383, -36991109, true},
      {kLunarMainLonDist, kLunarMainLonDistCount, 2, 0, 0, 0, true, 23699139, -29559676, true},
      {kLunarMainLonDist, kLunarMainLonDistCount, 0, 1, 0, 0, true, -6664171, 488883, true},
      {kLunarMainLat, kLunarMainLatCount, 0, 0, 0, 1, true, 184612387, 0, false},
      {kLunarMainLat, kLunarMainLatCount, 0, 0, 1, 1, true, 10101671, 0, false},
      {kLunarTLonDist, kLunarTLonDistCount, 0, 1, 0, 0, true, 167680, -12302, true},
      {kLunarTLat, kLunarTLatCount, 2, -1, 0, -1, false, -7430, 0, false},
      {kLunarT2LonDist, kLunarT2LonDistCount, 0, 1, 0, 0, false, 487, -36, true},
      {kLunarT2Lat, kLunarT2LatCount, 2, -1, 0, -1, false, -22, 0, false},
  };
  for (const auto& c : cases) {
    const auto* r = FindRow(c.table, c.count, c.d, c.lp, c.l, c.f);
    ASSERT_NE(r, nullptr) << c.d << c.lp << c.l << c.f;
    const long first = c.twoWords ? r->Coef[0] * 10000L + r->Coef[1] : r->Coef[0];
    EXPECT_EQ(first, c.first);
    if (c.hasSecond) {
      const long second = c.twoWords ? r->Coef[2] * 10000L + r->Coef[3] : r->Coef[1];
      EXPECT_EQ(second, c.second);
    }
  }
  // The fifth multiple of l is in the main table but beyond the built rows.
  EXPECT_NE(FindRow(kLunarMainLonDist, kLunarMainLonDistCount, 0, 0, 5, 0), nullptr);
  EXPECT_EQ(kLunarExplicitTerms[0].Term, 1);
  EXPECT_EQ(kLunarExplicitTerms[kLunarExplicitTermCount - 1].Term, 73);
}

// Check values of the published series: geometric place, mean equinox of date.
TEST(LunarGeometricPlace, PublishedCheckValues) {
  struct Case {
    double jd, lon_deg, lat_deg, dist_km;
  } cases[] = {
      {2448724.5, 133.162719, -3.229142, 368405.72},
      {2451545.0, 223.318949, 5.171341, 402446.85},
  };
  for (const auto& c : cases) {
    const auto g = LunarGeometricPlace(c.jd);
    EXPECT_NEAR(g.Longitude_arcsec / 3600.0, c.lon_deg, 1e-6) << c.jd;
    EXPECT_NEAR(g.Latitude_arcsec / 3600.0, c.lat_deg, 1e-6) << c.jd;
    EXPECT_NEAR(g.Distance_km, c.dist_km, 0.01) << c.jd;
  }
}

// The apparent place against ERFA's Moon (GCRS, geometric) turned to the true
// equator and equinox of date with the IAU 1976/1980 precession-nutation.
TEST(MoonApparentPlace, MatchesErfaMoonOver1950To2100) {
  double worst = 0.0, sumSq = 0.0;
  const int n = 300;
  for (int k = 0; k < n; ++k) {
    const double jd = 2433282.5 + k * 182.6213;  // 1950..2100, every phase and node
    const auto ob = MeanObliquity(jd);
    const TMoonPlace m = MoonApparentPlace(jd, ob);

    double pv[2][3], rpn[3][3], tod[3];
    eraMoon98(jd, 0.0, pv);
    eraPnm80(jd, 0.0, rpn);
    eraRxp(rpn, pv[0], tod);
    double ra, dec;
    eraC2s(tod, &ra, &dec);
    const double sep = RadToArcsec(eraSeps(m.RA, m.Dec, ra, dec));
    worst = std::max(worst, sep);
    sumSq += sep * sep;

    EXPECT_NEAR(m.Distance_AU, eraPm(pv[0]), 2e-7) << jd;  // about 30 km
    EXPECT_NEAR(m.Distance_km / 149597870.66, m.Distance_AU, 1e-15);
    EXPECT_NEAR(std::sin(m.Parallax), 6378.14 / m.Distance_km, 1e-15);
    EXPECT_GT(m.Parallax, 0.88 * kDegToRad);
    EXPECT_LT(m.Parallax, 1.03 * kDegToRad);
    EXPECT_LT(std::fabs(LunarGeometricPlace(jd).Latitude_arcsec), 5.35 * 3600.0);
  }
  EXPECT_LT(worst, 25.0);
  EXPECT_LT(std::sqrt(sumSq / n), 5.0);
}

TEST(MoonApparentPlace, LightTimeShiftsTheLongitudeBackByAboutSevenTenths) {
  const double jd = 2451545.0;
  const auto ob = MeanObliquity(jd);
  const auto g = LunarGeometricPlace(jd);
  const TMoonPlace m = MoonApparentPlace(jd, ob);
  // Back to the ecliptic of date with ERFA's nutation to isolate the shift.
  double dpsi, deps, rn[3][3], v[3];
  eraNut80(jd, 0.0, &dpsi, &deps);
  eraNumat(ob.Epsilon, dpsi, deps, rn);
  double p[3];
  eraS2c(m.RA, m.Dec, p);
  eraTrxp(rn, p, v);
  const double lon = std::atan2(v[1] * ob.CosEps + v[2] * ob.SinEps, v[0]);
  double shift = RadToArcsec(lon - g.Longitude_arcsec * kPi / 648000.0);
  if (shift < -648000.0) shift += 1296000.0;
  EXPECT_NEAR(shift, -42.48 * 6378.14 / g.Distance_km, 0.001);
  EXPECT_NEAR(shift, -0.67, 0.05);  // the Moon is far (402 000 km) at this date
}

}  // namespace
}  // namespace zarvik
