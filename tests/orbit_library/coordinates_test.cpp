// Obliquity, precession, parallax, site coordinates, Kepler's equation and
// observatory sites, against ERFA where it has the same quantity.
#include "orbit_library/coordinates.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

#include "orbit_library/pendrax_loader.h"
#include "orbit_library/time_scales.h"

namespace pendrax {
namespace {

// Most checks set a library routine beside ERFA over a grid of epochs and directions; the Kepler
// tests put the solution back into its equation or solve it a second way, and the site tests use
// known positions and the table itself. PRECESSION_XYZ, PRECESSION_AD, PRECESSION_ELEMENTS and
// PARALLAXE_AD overwrite their arguments, so the tests keep the starting values apart. Directions
// are mostly compared as the angle between vectors, which stays meaningful near the poles and
// across the 0 to 2 pi wrap.
constexpr double kPiD = std::numbers::pi;
constexpr double kDeg = kPiD / 180.0;
constexpr double kArcsec = kPiD / 648000.0;

// ERFA's C interface takes non-const arrays although eraSepp does not write to them; the casts let
// callers pass const vectors.
double Angle(const double a[3], const double b[3]) { return eraSepp(const_cast<double*>(a), const_cast<double*>(b)); }

TEST(Obliquity, MatchesIau1980Within0p1ArcsecondFrom1900To2100) {
    double worst = 0.0;
    for (double jd = 2415020.5; jd <= 2488070.5; jd += 365.25 * 2.5) {
        worst = std::max(worst, std::fabs(static_cast<double>(OBLIQUITE(jd)) - eraObl80(jd, 0.0)));
    }
    EXPECT_LT(worst, 0.1 * kArcsec);
}

TEST(Obliquity, EclipticToEquatorialIsTheRotationByTheObliquityOfDate) {
    for (double jd : {2415020.0, 2451545.0, 2470000.25}) {
        // The angle comes from the library's own obliquity, so its small difference from IAU 1980
        // stays out of this test and the rotation alone can be held to 1e-14.
        const double eps = static_cast<double>(OBLIQUITE(jd));
        for (double lambda = 0.1; lambda < 6.3; lambda += 0.9) {
            for (double beta : {-1.2, -0.1, 0.0, 0.4, 1.5}) {
                double ecl[3], equ[3], rot[3][3];
                eraS2p(lambda, beta, 2.5, ecl);
                eraIr(rot);
                eraRx(-eps, rot);
                eraRxp(rot, ecl, equ);
                // The distance comes second here, ahead of longitude and latitude, while eraS2p
                // takes it last.
                const Vector3 v = ECLIPTIQUE_A_EQUATEUR(jd, 2.5L, lambda, beta);
                EXPECT_NEAR(static_cast<double>(v.x), equ[0], 1e-14);
                EXPECT_NEAR(static_cast<double>(v.y), equ[1], 1e-14);
                EXPECT_NEAR(static_cast<double>(v.z), equ[2], 1e-14);
            }
        }
    }
}

// IAU 1976 precession matrix of ERFA from epoch d to epoch a.
void ErfaPrecession(double d, double a, double m[3][3]) {
    double zeta, z, theta;
    // The angles come out as zeta, z, theta but are applied as zeta, theta, z. Each eraR call
    // multiplies from the left, so the calls below stand in the order in which the rotations act.
    eraPrec76(d, 0.0, a, 0.0, &zeta, &z, &theta);
    eraIr(m);
    eraRz(-zeta, m);
    eraRy(theta, m);
    eraRz(-z, m);
}

struct EpochPair {
    double from, to;
};
// The pairs run forwards and backwards in time, and one has equal epochs, where the rotation must
// vanish.
const EpochPair kPairs[] = {{2433282.42352, 2451545.0}, {2451545.0, 2488070.0}, {2415020.0, 2469807.5},
                            {2451545.0, 2415020.0},     {2460000.5, 2460000.5}, {2440000.5, 2455000.5}};

TEST(Precession, AnglesMatchIau1976) {
    for (const EpochPair& p : kPairs) {
        double zeta, z, theta;
        eraPrec76(p.from, 0.0, p.to, 0.0, &zeta, &z, &theta);
        const PrecessionAngles ours = PrecessionAngles1976(p.from, p.to);
        EXPECT_NEAR(static_cast<double>(ours.zeta), zeta, 1e-9) << p.from << " " << p.to;
        EXPECT_NEAR(static_cast<double>(ours.z), z, 1e-9);
        EXPECT_NEAR(static_cast<double>(ours.theta), theta, 1e-9);
    }
}

TEST(Precession, RectangularAndRaDecMatchTheErfaMatrix) {
    for (const EpochPair& p : kPairs) {
        double m[3][3];
        ErfaPrecession(p.from, p.to, m);
        for (double ra = 0.05; ra < 6.28; ra += 0.7) {
            for (double dec : {-1.4, -0.5, 0.0, 0.3, 1.2}) {
                double v[3], w[3];
                eraS2c(ra, dec, v);
                eraRxp(m, v, w);
                // The factor 1.7 gives the vector a length other than 1, so a routine that
                // normalised its input would fail.
                Real x = 1.7L * v[0], y = 1.7L * v[1], z = 1.7L * v[2];
                PRECESSION_XYZ(x, y, z, p.from, p.to);
                EXPECT_NEAR(static_cast<double>(x), 1.7 * w[0], 2e-9);
                EXPECT_NEAR(static_cast<double>(y), 1.7 * w[1], 2e-9);
                EXPECT_NEAR(static_cast<double>(z), 1.7 * w[2], 2e-9);
                Real asc = ra, dec2 = dec;
                // The epochs come first in this call and last in PRECESSION_XYZ.
                PRECESSION_AD(p.from, p.to, asc, dec2);
                double got[3];
                eraS2c(static_cast<double>(asc), static_cast<double>(dec2), got);
                EXPECT_LT(Angle(got, w), 1e-9);
                // The right ascension must be brought into 0 to 2 pi, which the angle between the
                // vectors can't show.
                EXPECT_GE(static_cast<double>(asc), 0.0);
                EXPECT_LT(static_cast<double>(asc), 2 * kPiD);
            }
        }
    }
}

TEST(Precession, PublishedCaseAndSameEpoch) {
    Real asc = 0.0L, dec = 0.0L;
    PRECESSION_AD(2451545.0L, 2451545.0L + 36525.0L, asc, dec);
    EXPECT_NEAR(static_cast<double>(asc) / kDeg, 1.28166, 1e-5);
    EXPECT_NEAR(static_cast<double>(dec) / kDeg, 0.55659, 1e-5);
    pendrax_test::LoadedPendrax lib;
    double a = -0.25, d = 0.7;
    lib.precession_ad(2456000.5, 2456000.5, &a, &d);
    // Equal epochs still reduce the right ascension to its range: -0.25 comes back as 6.033, not
    // unchanged.
    EXPECT_NEAR(a, 2 * kPiD - 0.25, 1e-15);
    EXPECT_NEAR(d, 0.7, 1e-15);
}

// Orbit pole and perihelion direction of ecliptic elements.
void OrbitVectors(double i, double w, double o, double pole[3], double peri[3]) {
    pole[0] = std::sin(i) * std::sin(o);
    pole[1] = -std::sin(i) * std::cos(o);
    pole[2] = std::cos(i);
    peri[0] = std::cos(w) * std::cos(o) - std::sin(w) * std::sin(o) * std::cos(i);
    peri[1] = std::cos(w) * std::sin(o) + std::sin(w) * std::cos(o) * std::cos(i);
    peri[2] = std::sin(w) * std::sin(i);
}

TEST(Precession, ElementsFollowThePoleAndPerihelionRotatedByErfa) {
    double worst = 0.0;
    for (const EpochPair& p : kPairs) {
        // Ecliptic of the first epoch → its equator → precessed → ecliptic of the second.
        double m[3][3], to_equator[3][3], to_ecliptic[3][3], tmp[3][3];
        ErfaPrecession(p.from, p.to, m);
        eraIr(to_equator);
        eraRx(-eraObl80(p.from, 0.0), to_equator);
        eraIr(to_ecliptic);
        eraRx(eraObl80(p.to, 0.0), to_ecliptic);
        // eraRxr(a, b, ...) forms a times b, so b acts first: to the equator, then precession. The
        // next line adds the turn to the second ecliptic and leaves the complete rotation in m.
        eraRxr(m, to_equator, tmp);
        eraRxr(to_ecliptic, tmp, m);
        for (double i : {0.02, 0.3, 1.2, 1.6, 2.8}) {
            for (double w = 0.2; w < 6.3; w += 1.3) {
                for (double o = 0.1; o < 6.3; o += 1.1) {
                    double pole[3], peri[3], pole2[3], peri2[3], want_pole[3], want_peri[3];
                    OrbitVectors(i, w, o, pole, peri);
                    eraRxp(m, pole, want_pole);
                    eraRxp(m, peri, want_peri);
                    Real ii = i, ww = w, oo = o;
                    PRECESSION_ELEMENTS(ii, ww, oo, p.from, p.to);
                    OrbitVectors(static_cast<double>(ii), static_cast<double>(ww), static_cast<double>(oo), pole2, peri2);
                    worst = std::max({worst, Angle(pole2, want_pole), Angle(peri2, want_peri)});
                }
            }
        }
    }
    EXPECT_LT(worst, 0.01 * kArcsec) << worst / kArcsec << "\"";
}

TEST(SiteCoordinates, MatchTheGeodeticToGeocentricConversion) {
    constexpr double kRadius = 6378140.0;
    // 0.99664719 is the ratio of the polar to the equatorial radius, and ERFA wants one minus that
    // ratio, 0.00335281.
    const double flattening = 1.0 - 0.99664719;
    for (double lat = -90.0; lat <= 90.0; lat += 7.5) {
        for (double alt : {-400.0, 0.0, 500.0, 4200.0}) {
            double xyz[3];
            ASSERT_EQ(eraGd2gce(kRadius, flattening, 0.3, lat * kDeg, alt, xyz), 0);
            const RhoSinCos r = LATALT_A_RSINRCOS(lat * kDeg, alt);
            // The hypotenuse of x and y removes the longitude of 0.3, which therefore has no
            // effect. ERFA's metres are divided by the equatorial radius, the unit of rsin and
            // rcos.
            EXPECT_NEAR(static_cast<double>(r.rcos), std::hypot(xyz[0], xyz[1]) / kRadius, 1e-9) << lat << " " << alt;
            EXPECT_NEAR(static_cast<double>(r.rsin), xyz[2] / kRadius, 1e-9) << lat << " " << alt;
        }
    }
    const RhoSinCos equator = LATALT_A_RSINRCOS(0.0L, 0.0L);
    EXPECT_EQ(static_cast<double>(equator.rsin), 0.0);
    EXPECT_EQ(static_cast<double>(equator.rcos), 1.0);
    const RhoSinCos pole = LATALT_A_RSINRCOS(kPi / 2, 0.0L);
    EXPECT_NEAR(static_cast<double>(pole.rsin), 0.99664719, 1e-12);
    EXPECT_NEAR(static_cast<double>(pole.rcos), 0.0, 1e-12);
}

TEST(Parallax, ShiftsAwayFromTheSiteAndNotAtItsZenith) {
    const Real jd = 2456000.3L, lon = 0.4L;
    const RhoSinCos site = LATALT_A_RSINRCOS(0.8L, 300.0L);
    const Real lst = TEMPS_SIDERAL(jd) + lon;
    // This body lies on the line from the Earth's centre through the site, so moving the observer
    // along it can't shift the direction. That needs the geocentric latitude, atan(rsin / rcos),
    // not the geodetic 0.8.
    Real asc = MODULO_2PI(lst), dec = std::atan(site.rsin / site.rcos);
    const Real asc0 = asc, dec0 = dec;
    PARALLAXE_AD(jd, lon, site.rsin, site.rcos, 0.01L, asc, dec);
    EXPECT_NEAR(static_cast<double>(asc), static_cast<double>(asc0), 1e-12);
    EXPECT_NEAR(static_cast<double>(dec), static_cast<double>(dec0), 1e-12);
    // The Moon-like body low in the east: topocentric minus geocentric vectors.
    const double par = 0.0166, ra = static_cast<double>(lst) + 1.3, de = 0.1;
    double body[3], where[3], top[3];
    // The distance is in Earth radii, the unit of the site vector: 1 / sin(0.0166) is about 60.2.
    eraS2p(ra, de, 1.0 / std::sin(par), body);
    where[0] = static_cast<double>(site.rcos) * std::cos(static_cast<double>(lst));
    where[1] = static_cast<double>(site.rcos) * std::sin(static_cast<double>(lst));
    where[2] = static_cast<double>(site.rsin);
    eraPmp(body, where, top);
    Real a = ra, d = de;
    PARALLAXE_AD(jd, lon, site.rsin, site.rcos, par, a, d);
    double got[3];
    eraS2c(static_cast<double>(a), static_cast<double>(d), got);
    double want[3], distance;
    eraPn(top, &distance, want);
    EXPECT_LT(Angle(got, want), 1e-12);
    // A routine that left the place alone would fail here: the shift must exceed 100 arcseconds.
    EXPECT_GT(std::fabs(static_cast<double>(d) - de), 100 * kArcsec);
}

TEST(Parallax, AGeocentricSiteLeavesThePlaceBitForBit) {
    pendrax_test::LoadedPendrax lib;
    double asc = 1.2345678901234567, dec = -0.3210987654321;
    const double a0 = asc, d0 = dec;
    lib.parallaxe_ad(2456000.5, 0.3, 0.0, 0.0, 0.01, &asc, &dec);
    // Exact equality is meant: even a trip through sine and arctangent could change the last
    // digit.
    EXPECT_EQ(asc, a0);
    EXPECT_EQ(dec, d0);
}

TEST(Kepler, EllipticResidualsBelow1e12) {
    for (double e : {0.0, 0.1, 0.5, 0.9, 0.95, 0.96, 0.99, 0.995, 0.999, 0.99999}) {
        // M goes past pi on both sides, so the solver also meets negative values and more than one
        // revolution.
        for (double m = -7.0; m <= 7.0; m += 0.0137) {
            const Real x = EQUATION_KEPLER(e, m);
            EXPECT_LT(std::fabs(static_cast<double>(x - e * std::sin(x) - m)), 1e-12) << "e " << e << " M " << m;
        }
    }
    EXPECT_EQ(static_cast<double>(EQUATION_KEPLER(0.0L, 0.75L)), 0.75);
    // At high eccentricity and small M the equation is nearly flat: M = 0.01 already belongs to an
    // x of about 0.34.
    const Real x = EQUATION_KEPLER(0.99L, 0.01L);
    EXPECT_LT(std::fabs(static_cast<double>(x - 0.99L * std::sin(x) - 0.01L)), 1e-14);
}

TEST(Kepler, HyperbolicResidualsBelow1e12) {
    for (double e : {1.0001, 1.01, 1.1, 1.5, 2.0, 5.0, 20.0}) {
        for (double m = -60.0; m <= 60.0; m += 0.173) {
            const Real y = EQUATION_KEPLER(e, m);
            ASSERT_GT(y, 0.0L);
            // For e above 1 the solver returns y = exp(F), not F, so y has to be positive before
            // its logarithm is taken. M = 0 gives F = 0 and y = 1.
            const Real f = std::log(y);
            const double residual = static_cast<double>(e * std::sinh(f) - f - m);
            EXPECT_LT(std::fabs(residual), 1e-12 * std::max(1.0, std::fabs(m))) << "e " << e << " M " << m;
        }
    }
    EXPECT_NEAR(static_cast<double>(EQUATION_KEPLER(2.0L, 0.0L)), 1.0, 1e-15);
    EXPECT_EQ(static_cast<double>(EQUATION_KEPLER(1.0L, 0.4L)), 0.0);
}

// e sinh F − F = M for F, by bisection alone: no Newton step, no start value,
// and sinh F − F from its series where the subtraction would cancel.
long double IndependentHyperbolicAnomaly(long double e, long double m) {
    auto excess = [](long double f) {  // sinh f − f
        if (std::fabs(f) > 0.25L) return std::sinh(f) - f;
        long double term = f * f * f / 6.0L, sum = 0.0L;
        for (int k = 1; k < 30; ++k) {
            sum += term;
            // The factor turns one term into the next: for k = 1 it is f * f / 20, from f^3 / 6 to
            // f^5 / 120.
            term *= f * f / ((2.0L * k + 2.0L) * (2.0L * k + 3.0L));
        }
        return sum;
    };
    // sinh F - F is at least F^3 / 6, so the cube root of 6 |M| bounds F from above: 1.34 for M =
    // 0.4. The tiny addend keeps the bracket open at M = 0.
    long double lo = 0.0L, hi = std::cbrt(6.0L * std::fabs(m)) + 1e-30L;
    for (int n = 0; n < 400 && hi - lo > 0.0L; ++n) {
        const long double mid = (lo + hi) / 2.0L;
        // When the midpoint rounds to an end of the bracket, long double can't split it further.
        if (mid == lo || mid == hi) break;
        // e sinh F - F is split into (e - 1) sinh F and sinh F - F, which avoids subtracting two
        // nearly equal numbers.
        if ((e - 1.0L) * std::sinh(mid) + excess(mid) < std::fabs(m)) lo = mid; else hi = mid;
    }
    return (m < 0.0L ? -1.0L : 1.0L) * (lo + hi) / 2.0L;
}

// Near-parabolic hyperbolas: Newton's method from y = 0.8 crawls there, so the
// solver must still land on the root that an independent solve finds.
TEST(Kepler, NearParabolicHyperbolasMatchAnIndependentSolve) {
    for (long double excess_e : {1e-12L, 1e-10L, 1e-8L, 3e-7L, 1e-7L, 1e-5L}) {
        const long double e = 1.0L + excess_e;
        for (long double m : {1e-9L, -3e-8L, 1e-7L, 2e-6L, -5e-5L, 1e-4L, 3e-3L, 0.05L, -0.4L}) {
            const long double f = std::log(static_cast<long double>(EQUATION_KEPLER(e, m)));
            // A small residual says little here. At e - 1 = 1e-12 and M = 1e-9, F is about 0.0018
            // and the slope about 1.7e-6, so a residual of 1e-12 would still allow an error of
            // 6e-7 in F.
            const long double reference = IndependentHyperbolicAnomaly(e, m);
            EXPECT_LT(std::fabs(static_cast<double>(f - reference)), 1e-12 * std::max(1.0, std::fabs(double(reference))))
                << "e - 1 " << static_cast<double>(excess_e) << " M " << static_cast<double>(m);
        }
    }
}

TEST(Kepler, ParabolicResidualsBelow1e12) {
    EXPECT_EQ(static_cast<double>(EQUATION_PARABOLIQUE(0.0L)), 0.0);
    // s = 1 solves s^3 + 3 s = 4.
    EXPECT_NEAR(static_cast<double>(EQUATION_PARABOLIQUE(4.0L)), 1.0, 1e-15);
    for (double w = -500.0; w <= 500.0; w += 0.77) {
        const Real s = EQUATION_PARABOLIQUE(w);
        EXPECT_LT(std::fabs(static_cast<double>(s * s * s + 3 * s - w)), 1e-12 * std::max(1.0, std::fabs(w))) << w;
    }
}

TEST(Sites, PublishedOverriddenAndMissingCodes) {
    struct Case {
        int code;
        double lon_deg, lat_deg, alt, tol_deg;
    } cases[] = {
        {0, 0.0, 51.4776, 500, 1e-4},         {143, 9.025, 46.23139, 260, 1e-9},
        {3574, 354.15619, 39.0, 500, 1e-5},   {1986, 356.7695, 37.06417, 2896, 1e-9},
        {500, 0.0, 0.0, -6378140, 0.0},       {-12, 0.0, 0.0, -6378140, 0.0},
        {-11, 0.0, 0.0, -6378140, 0.0},       {245, 0.0, 0.0, -6378140, 0.0},
        {782, 0.0, 0.0, -6378140, 0.0},       {1251, 0.0, 0.0, -6378140, 0.0},
        {3575, 0.0, 0.0, -6378140, 0.0},      {9999, 0.0, 0.0, -6378140, 0.0},
    };
    for (const Case& c : cases) {
        const Site s = LIEU_A_LONLATALT(static_cast<std::int16_t>(c.code));
        EXPECT_NEAR(static_cast<double>(s.lon) / kDeg, c.lon_deg, c.tol_deg) << c.code;
        // The table above gives just a rounded latitude for this code; it is checked after the
        // loop from the parallax constants.
        if (c.code != 3574) {
            EXPECT_NEAR(static_cast<double>(s.lat) / kDeg, c.lat_deg, c.tol_deg) << c.code;
        }
        // A code without a position gives longitude and latitude 0 at an altitude of minus one
        // equatorial radius, the Earth's centre.
        EXPECT_EQ(static_cast<double>(s.alt), c.alt) << c.code;
    }
    // Z74's latitude from its parallax constants.
    const double phi_c = std::atan(0.60315 / 0.79610);
    // The sine term turns the geocentric latitude into the geodetic one to first order, here from
    // 37.15 to about 37.33 degrees.
    EXPECT_NEAR(static_cast<double>(LIEU_A_LONLATALT(3574).lat), phi_c + 0.0033597588100890844 * std::sin(2 * phi_c), 1e-7);
    // The highest code of the table is found too.
    EXPECT_NEAR(static_cast<double>(LIEU_A_LONLATALT(3596).lon) / kDeg, 359.19369, 1e-5);
}

TEST(Sites, EveryRowOfTheTableIsFoundByItsCode) {
    const std::set<int> kOverridden = {143,  175,  181,  224,  260,  261,  309,  469,  493,  517,  575,  586,  809, 857,
                                       950,  1012, 1014, 1023, 1113, 1410, 1560, 1565, 1763, 1808, 1923, 1943, 1986};
    ASSERT_EQ(kObservatoryCount, 1772);
    // Codes must rise strictly, so none occurs twice.
    for (int n = 1; n < kObservatoryCount; ++n) ASSERT_LT(kObservatories[n - 1].code, kObservatories[n].code) << n;
    int positioned = 0;
    for (int n = 0; n < kObservatoryCount; ++n) {
        const ObservatoryRow& row = kObservatories[n];
        const Site s = LIEU_A_LONLATALT(row.code);
        // A zero in either parallax constant marks a row without a position, and the lookup must
        // then answer with the Earth's centre.
        if (row.b == 0.0f || row.c == 0.0f) {
            EXPECT_EQ(static_cast<double>(s.alt), -6378140.0) << row.code;
            continue;
        }
        ++positioned;
        // These codes take their coordinates from elsewhere, so the row's own values don't apply;
        // they still count as positioned.
        if (kOverridden.count(row.code)) continue;
        EXPECT_NEAR(static_cast<double>(s.lon), row.a * kDeg, 1e-12) << row.code;
        const RhoSinCos r = LATALT_A_RSINRCOS(s.lat, 0.0L);
        // The geodetic latitude gives back the published direction within the
        // first-order conversion's error.
        EXPECT_NEAR(static_cast<double>(std::atan2(r.rsin, r.rcos)), std::atan2(row.c, row.b), 1.5e-5) << row.code;
    }
    // Eleven rows have no position, which leaves 1761.
    EXPECT_EQ(positioned, 1772 - 11);
}

TEST(Sites, ExportsGiveTheSameThroughTheLoadedLibrary) {
    pendrax_test::LoadedPendrax lib;
    double lon, lat, alt;
    lib.lieu_a_lonlatalt(143, &lon, &lat, &alt);
    EXPECT_NEAR(lon / kDeg, 9.025, 1e-9);
    EXPECT_NEAR(lat / kDeg, 46.23139, 1e-9);
    EXPECT_EQ(alt, 260.0);
    lib.lieu_a_lonlatalt(-12, &lon, &lat, &alt);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(alt, -6378140.0);
    double rsin, rcos;
    // The Earth's centre from the lookup goes straight into the site conversion: one radius minus
    // one radius leaves both constants at zero, the input for which the parallax routine changes
    // nothing.
    lib.latalt_a_rsinrcos(lat, alt, &rsin, &rcos);
    EXPECT_NEAR(rsin, 0.0, 1e-15);
    EXPECT_NEAR(rcos, 0.0, 1e-15);
}

}  // namespace
}  // namespace pendrax
