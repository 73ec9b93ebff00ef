// Two-body positions of the current body against libnova's elliptic,
// parabolic and hyperbolic motion; its geocentric place and magnitudes
// against ERFA's Earth and the published magnitude laws.
#include "orbit_library/body_position.h"

#include <erfa.h>
#include <gtest/gtest.h>
#include <libnova/elliptic_motion.h>
#include <libnova/hyperbolic_motion.h>
#include <libnova/parabolic_motion.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "orbit_library/elements.h"
#include "orbit_library/pendrax_loader.h"

namespace pendrax {
namespace {

// Each test gives the library one body through SetBody and then asks for that body's place, so the
// set-up has to come before the queries and a second SetBody replaces the first body.
// J2000Position turns the library's vectors from the equator of date to J2000, where they can be
// set beside libnova's. The geocentric and comet tests rebuild the expected place from ERFA's
// Earth and a light-time step. The sweeps mostly keep the largest error over many dates and
// compare it with a limit once at the end.
constexpr double kPiD = std::numbers::pi;
constexpr double kDeg = kPiD / 180.0;
constexpr double kArcsec = kPiD / 648000.0;

// Initialisers are positional: distance and shape first, then the three angles, then the Julian
// day of perihelion. SetBody lists the same values in another order.
struct Orbit {
    double q, e, i, w, node, t_peri;  // degrees, AU, TT
};

void SetBody(const Orbit& o, double h = 10.0, double g = 0.15, double nuclear = 0.0, double cc = 0.0) {
    MET_ELEMENTS({2459600.5L, o.t_peri, o.i * kDeg, o.w * kDeg, o.node * kDeg, o.e, o.q, g, h, nuclear, 0, 0, cc});
}

// The current body's J2000 equatorial heliocentric position at t.
void J2000Position(double t, double out[3]) {
    // The vector comes back in the mean equator of t and is precessed in place. Without that step
    // the first test date, 21 years after J2000, would be some 1000 arcseconds off, against a
    // limit of 0.005.
    Vector3 p = POSITION_HELIO(0, t);
    PRECESSION_XYZ(p.x, p.y, p.z, t, 2451545.0L);
    out[0] = static_cast<double>(p.x);
    out[1] = static_cast<double>(p.y);
    out[2] = static_cast<double>(p.z);
}

void FromNova(const ln_rect_posn& r, double out[3]) {
    out[0] = r.X;
    out[1] = r.Y;
    out[2] = r.Z;
}

// q / (1 - e) gives semi-major axes of 2.47, 2.0 and 30.3 AU. The last two orbits are retrograde,
// and the third is close to a parabola, sampled about 35 years after its perihelion.
const Orbit kEllipses[] = {{2.1, 0.15, 12.0, 140.0, 60.0, 2459500.5},
                           {0.6, 0.7, 150.0, 20.0, 300.0, 2459700.25},
                           {1.0, 0.967, 162.2, 111.3, 58.4, 2446470.9}};
// The first perihelion falls inside the span of Dates, so both branches are sampled; the second
// precedes it, leaving just the outgoing branch.
const Orbit kHyperbolas[] = {{1.1, 1.05, 40.0, 80.0, 250.0, 2459650.0}, {0.26, 1.2, 122.7, 241.8, 24.6, 2458000.5}};
// The eccentricity is exactly 1, where q / (1 - e) has no value, so these orbits can't go through
// the elliptic set-up.
const Orbit kParabolas[] = {{0.8, 1.0, 70.0, 10.0, 120.0, 2459620.0}, {2.5, 1.0, 5.0, 300.0, 20.0, 2459500.0}};

// The uneven step varies the time of day. Sixty dates run from 2459300.5 to 2460089.33, forty to
// 2459821.93.
double Dates(int k) { return 2459300.5 + k * 13.37; }

TEST(TwoBody, EllipticMatchesLibnova) {
    double worst = 0.0, worst_r = 0.0;
    for (const Orbit& o : kEllipses) {
        SetBody(o);
        // libnova's ellipse takes the semi-major axis, not q: 0.6 / (1 - 0.7) = 2.0 AU, which
        // gives a mean motion of about 0.348 degrees a day. Its angles stay in degrees.
        const double a = o.q / (1.0 - o.e);
        ln_ell_orbit orbit{a, o.e, o.i, o.w, o.node, ln_get_ell_mean_motion(a), o.t_peri};
        for (int k = 0; k < 60; ++k) {
            double ours[3], theirs[3];
            J2000Position(Dates(k), ours);
            ln_rect_posn r{};
            ln_get_ell_helio_rect_posn(&orbit, Dates(k), &r);
            FromNova(r, theirs);
            // eraSepp gives the angle between two vectors whatever their lengths, so a wrong
            // distance would pass unseen here. The next line compares the lengths, as a fraction,
            // so that far and near bodies count alike.
            worst = std::max(worst, eraSepp(ours, theirs) / kArcsec);
            worst_r = std::max(worst_r, std::fabs(eraPm(ours) - eraPm(theirs)) / eraPm(theirs));
        }
    }
    std::printf("ellipses: worst %.4f\" and %.3g of the distance\n", worst, worst_r);
    // Measured: 0.0001" and 1.3e-10 at most.
    EXPECT_LT(worst, 0.005);
    EXPECT_LT(worst_r, 1e-9);
}

TEST(TwoBody, HyperbolicMatchesLibnova) {
    double worst = 0.0, worst_r = 0.0;
    for (const Orbit& o : kHyperbolas) {
        SetBody(o);
        // Unlike the ellipse, this struct takes q itself and needs no mean motion.
        ln_hyp_orbit orbit{o.q, o.e, o.i, o.w, o.node, o.t_peri};
        for (int k = 0; k < 60; ++k) {
            double ours[3], theirs[3];
            J2000Position(Dates(k), ours);
            ln_rect_posn r{};
            ln_get_hyp_helio_rect_posn(&orbit, Dates(k), &r);
            FromNova(r, theirs);
            worst = std::max(worst, eraSepp(ours, theirs) / kArcsec);
            worst_r = std::max(worst_r, std::fabs(eraPm(ours) - eraPm(theirs)) / eraPm(theirs));
        }
    }
    std::printf("hyperbolas: worst %.4f\" and %.3g of the distance\n", worst, worst_r);
    // Measured: 0.0001" and 1.3e-10 at most.
    EXPECT_LT(worst, 0.005);
    EXPECT_LT(worst_r, 1e-9);
}

TEST(TwoBody, ParabolicMatchesLibnova) {
    double worst = 0.0, worst_r = 0.0;
    for (const Orbit& o : kParabolas) {
        SetBody(o);
        // There is no eccentricity among these values: the type itself stands for e = 1.
        ln_par_orbit orbit{o.q, o.i, o.w, o.node, o.t_peri};
        for (int k = 0; k < 60; ++k) {
            double ours[3], theirs[3];
            J2000Position(Dates(k), ours);
            ln_rect_posn r{};
            ln_get_par_helio_rect_posn(&orbit, Dates(k), &r);
            FromNova(r, theirs);
            worst = std::max(worst, eraSepp(ours, theirs) / kArcsec);
            worst_r = std::max(worst_r, std::fabs(eraPm(ours) - eraPm(theirs)) / eraPm(theirs));
        }
    }
    std::printf("parabolas: worst %.4f\" and %.3g of the distance\n", worst, worst_r);
    // Measured: 0.0001" and 1.3e-10 at most.
    EXPECT_LT(worst, 0.005);
    EXPECT_LT(worst_r, 1e-9);
}

// Just above e = 1 the hyperbola's place tends to the parabola's, which comes
// from Barker's equation in closed form: an independent solve of the same
// motion. The catalogue's 1e-8 eccentricity units hold such orbits.
TEST(TwoBody, NearParabolicHyperbolasSitOnTheParabola) {
    double worst = 0.0;
    for (double excess : {1e-12, 1e-10, 1e-8, 1e-7}) {
        for (double q : {0.3, 1.2}) {
            for (double days : {-90.0, -7.0, -0.3, 0.01, 0.5, 3.0, 40.0}) {
                const double t_peri = 2459620.0;
                double hyperbola[3], parabola[3];
                SetBody({q, 1.0 + excess, 70.0, 10.0, 120.0, t_peri});
                J2000Position(t_peri + days, hyperbola);
                // The library holds one body at a time, so the hyperbola's place must already be
                // in its own array before the parabola's elements replace it.
                SetBody({q, 1.0, 70.0, 10.0, 120.0, t_peri});
                J2000Position(t_peri + days, parabola);
                const double sep = eraSepp(hyperbola, parabola) / kArcsec;
                worst = std::max(worst, sep);
                // The two orbits really differ, by more as e - 1 grows, so the limit is looser
                // than in the libnova tests. An angle of 1e-7 radian, the size of the largest
                // excess, is already 0.02 arcsecond.
                EXPECT_LT(sep, 0.05) << "e - 1 " << excess << " q " << q << " day " << days;
                EXPECT_NEAR(eraPm(hyperbola) / eraPm(parabola), 1.0, 1e-6) << excess << " " << days;
            }
        }
    }
    std::printf("near-parabolic hyperbolas: worst %.5f\" from the parabola\n", worst);
}

TEST(TwoBody, AParabolaAtPerihelionSitsAtQ) {
    const Orbit o{0.8, 1.0, 70.0, 10.0, 120.0, 2459620.0};
    SetBody(o);
    double p[3];
    J2000Position(o.t_peri, p);
    EXPECT_NEAR(eraPm(p), 0.8, 1e-14);
    // The perihelion direction: argument of latitude ω on the J2000 ecliptic.
    double ecl[3] = {std::cos(o.w * kDeg) * std::cos(o.node * kDeg) -
                         std::sin(o.w * kDeg) * std::sin(o.node * kDeg) * std::cos(o.i * kDeg),
                     std::cos(o.w * kDeg) * std::sin(o.node * kDeg) +
                         std::sin(o.w * kDeg) * std::cos(o.node * kDeg) * std::cos(o.i * kDeg),
                     std::sin(o.w * kDeg) * std::sin(o.i * kDeg)};
    double rot[3][3], equ[3];
    eraIr(rot);
    // A negative angle about x takes an ecliptic vector to the equator; the value is 23.43929
    // degrees in radians. eraRx multiplies onto the matrix it is given, so eraIr has to set it to
    // the identity first.
    eraRx(-0.4090928040284035, rot);
    eraRxp(rot, ecl, equ);
    EXPECT_LT(eraSepp(p, equ), 1e-12);
}

TEST(GeocentricPlace, MatchesErfaEarthWithOneLightTime) {
    double worst = 0.0;
    for (const Orbit& o : kEllipses) {
        SetBody(o);
        for (int k = 0; k < 40; ++k) {
            const double jd = Dates(k);
            const BodyPlace place = COORD_OBJET(jd);
            double pvh[2][3], pvb[2][3], earth[3];
            eraEpv00(jd, 0.0, pvh, pvb);
            double rp[3][3];
            eraPmat76(jd, 0.0, rp);
            // ERFA gives the Earth on J2000 axes. The precession matrix moves it to the mean
            // equator of jd, the frame of POSITION_HELIO, before the two are subtracted.
            eraRxp(rp, pvh[0], earth);
            // Body one light time earlier, in the mean equator of jd.
            Vector3 b = POSITION_HELIO(0, jd);
            double geo[3] = {static_cast<double>(b.x) - earth[0], static_cast<double>(b.y) - earth[1],
                             static_cast<double>(b.z) - earth[2]};
            // Light takes 0.0057756 day, about 499 seconds, to cross 1 AU. The body goes back by
            // that time for the first distance, once and without iterating, while the Earth stays
            // at jd.
            b = POSITION_HELIO(0, jd - 0.0057756 * eraPm(geo));
            geo[0] = static_cast<double>(b.x) - earth[0];
            geo[1] = static_cast<double>(b.y) - earth[1];
            geo[2] = static_cast<double>(b.z) - earth[2];
            double got[3];
            eraS2c(static_cast<double>(place.asc), static_cast<double>(place.dec), got);
            // An error in the Earth's position subtends a larger angle the nearer the body is.
            // Below 1 AU the angle is therefore multiplied by the distance: 4 arcseconds at 0.5 AU
            // count as 2.
            worst = std::max(worst, eraSepp(got, geo) / kArcsec * std::min(1.0, eraPm(geo)));
            // Measured 6.1e-6 AU: the Earth theory against ERFA.
            EXPECT_NEAR(static_cast<double>(place.dist), eraPm(geo), 1e-5);
            // b now holds the earlier position, so ray is checked as the distance from the Sun
            // when the light left the body.
            EXPECT_NEAR(static_cast<double>(place.ray), std::hypot(b.x, b.y, b.z), 1e-9);
        }
    }
    // The Earth theory's few arcseconds at 1 AU, scaled to the distance.
    std::printf("geocentric: worst %.3f\" (times the distance below 1 AU)\n", worst);
    EXPECT_LT(worst, 3.0);
}

// libnova's ln_get_asteroid_mag takes its phase angle from
// ln_get_ell_body_phase_angle, which disagrees with libnova's own Sun and
// Earth distances (1.56° where the triangle gives 25°), so the H-G law is
// checked here against the published law evaluated on ERFA's geometry.
TEST(Magnitudes, AsteroidLawMatchesTheHgLawOnErfaGeometry) {
    for (const Orbit& o : kEllipses) {
        for (double g : {0.05, 0.15, 0.4}) {
            SetBody(o, 11.3, g);
            for (int k = 0; k < 30; ++k) {
                const double jd = Dates(k);
                const BodyPlace p = COORD_OBJET(jd);
                double pvh[2][3], pvb[2][3];
                eraEpv00(jd, 0.0, pvh, pvb);
                const double r = static_cast<double>(p.ray), delta = static_cast<double>(p.dist);
                const double sun = eraPm(pvh[0]);
                // The law of cosines in the triangle of Sun, body and Earth gives the angle at the
                // body. With r = 2, delta = 1 and sun = 1 the cosine is 1 and the phase is zero:
                // opposition.
                const double phase = std::acos((r * r + delta * delta - sun * sun) / (2 * r * delta));
                // Beyond a phase of about 168.5 degrees the body is nearly between Earth and Sun;
                // the library then reports zero, meaning no magnitude, and there is no law value
                // to compare.
                if (std::cos(phase) <= -0.98) {
                    EXPECT_EQ(p.mt, 0.0L);
                    continue;
                }
                const double t = std::tan(phase / 2);
                const double phi1 = std::exp(-3.33 * std::pow(t, 0.63)), phi2 = std::exp(-1.87 * std::pow(t, 1.22));
                // At zero phase phi1 and phi2 are both 1, so the last term vanishes whatever g is.
                // With r = 2 and delta = 1 the result is 11.3 + 1.505 = 12.805.
                const double want = 11.3 + 5 * std::log10(r * delta) - 2.5 * std::log10((1 - g) * phi1 + g * phi2);
                EXPECT_NEAR(static_cast<double>(p.mt), want, 1e-4) << jd;
            }
        }
    }
}

// libnova's ln_get_ell_comet_mag does not agree with g + 5 log Δ + k log r
// on libnova's own ln_get_ell_body_earth_dist and _solar_dist (0.4 mag
// apart), so the comet law too is checked on ERFA's geometry.
TEST(Magnitudes, CometLawMatchesThePublishedLawOnErfaGeometry) {
    for (const Orbit& o : kEllipses) {
        for (double k_coef : {10.0, -1.5, 7.5}) {
            // The coefficient of log r travels in the g slot, and its value decides the law: 0.05
            // to 0.4 gave the H-G law in the test above, while 10, -1.5 and 7.5 must give the
            // comet law.
            SetBody(o, 6.5, k_coef);
            for (int k = 0; k < 30; ++k) {
                const double jd = Dates(k);
                const BodyPlace p = COORD_OBJET(jd);
                double pvh[2][3], pvb[2][3], earth[3], rp[3][3];
                eraEpv00(jd, 0.0, pvh, pvb);
                eraPmat76(jd, 0.0, rp);
                eraRxp(rp, pvh[0], earth);
                Vector3 b = POSITION_HELIO(0, jd);
                double geo[3] = {static_cast<double>(b.x) - earth[0], static_cast<double>(b.y) - earth[1],
                                 static_cast<double>(b.z) - earth[2]};
                b = POSITION_HELIO(0, jd - 0.0057756 * eraPm(geo));
                const double r = std::hypot(static_cast<double>(b.x), static_cast<double>(b.y), static_cast<double>(b.z));
                geo[0] = static_cast<double>(b.x) - earth[0];
                geo[1] = static_cast<double>(b.y) - earth[1];
                geo[2] = static_cast<double>(b.z) - earth[2];
                // With a distance of 1 AU, r = 2 and a coefficient of 10 this is 6.5 + 0 + 3.01 =
                // 9.51. Both distances come from the rebuilt geometry, not from p.
                EXPECT_NEAR(static_cast<double>(p.mt), 6.5 + 5 * std::log10(eraPm(geo)) + k_coef * std::log10(r), 1e-4)
                    << jd;
            }
        }
    }
}

TEST(Magnitudes, CasesOfTheLaws) {
    const Orbit o = kEllipses[0];
    const double jd = 2459600.5;
    SetBody(o, 0.0, 0.15);
    EXPECT_EQ(COORD_OBJET(jd).mt, 0.0L) << "no H, no magnitude";
    SetBody(o, 12.0, 10.0);
    const BodyPlace comet = COORD_OBJET(jd);
    EXPECT_NEAR(static_cast<double>(comet.mt),
                static_cast<double>(12.0L + 5 * std::log10(comet.dist) + 10 * std::log10(comet.ray)), 1e-12);
    EXPECT_EQ(comet.mn, 0.0L);
    // A nuclear magnitude brighter than the total caps it.
    SetBody(o, 12.0, 10.0, 3.0);
    const BodyPlace capped = COORD_OBJET(jd);
    EXPECT_NEAR(static_cast<double>(capped.mn), static_cast<double>(3.0L + 5 * std::log10(capped.ray * capped.dist)),
                1e-12);
    // Smaller magnitudes are brighter. The nucleus at 3 outshines the total from 12, so the total
    // takes the nuclear value exactly.
    EXPECT_EQ(capped.mt, capped.mn);
    // A faint nucleus leaves the total alone.
    SetBody(o, 12.0, 10.0, 25.0);
    EXPECT_NEAR(static_cast<double>(COORD_OBJET(jd).mt), static_cast<double>(comet.mt), 1e-12);
}

TEST(GeocentricPlace, DistanceCoefficientScalesTheHeliocentricDistance) {
    const Orbit o = kEllipses[0];
    SetBody(o);
    const BodyPlace plain = COORD_OBJET(2459600.5);
    SetBody(o, 10.0, 0.15, 0.0, 3000.0);
    const BodyPlace scaled = COORD_OBJET(2459600.5);
    // The distance shrinks by a term in 1 / r cubed: at r = 2 the factor is 1 - 2.5e-6. The
    // unscaled ray has to be used here, hence the first run with a zero coefficient.
    const Real f = 1.0L - 3000.0L * 6.684587153547039e-9L / (plain.ray * plain.ray * plain.ray);
    EXPECT_NEAR(static_cast<double>(scaled.ray), static_cast<double>(plain.ray * f), 1e-15);
    EXPECT_NE(scaled.dist, plain.dist);
}

TEST(GeocentricPlace, ExportGivesTheSamePlace) {
    pendrax_test::LoadedPendrax lib;
    const Orbit o = kEllipses[1];
    // The elements are set once through the export and once through SetBody, so these literals
    // must match SetBody's defaults: epoch 2459600.5, g 0.15 ahead of h 10, and zeros for the
    // rest.
    lib.met_elements(2459600.5, o.t_peri, o.i * kDeg, o.w * kDeg, o.node * kDeg, o.e, o.q, 0.15, 10, 0, 0, 0, 0);
    double v[6];
    lib.coord_objet(2459610.5, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    SetBody(o);
    const BodyPlace p = COORD_OBJET(2459610.5);
    EXPECT_NEAR(v[0], static_cast<double>(p.asc), 1e-14);
    EXPECT_NEAR(v[1], static_cast<double>(p.dec), 1e-14);
    EXPECT_NEAR(v[2], static_cast<double>(p.dist), 1e-14);
    EXPECT_NEAR(v[4], static_cast<double>(p.mt), 1e-12);
}

}  // namespace
}  // namespace pendrax
