// The Sun, Moon and planet theories against ERFA (and libnova's VSOP87 for the
// planets) over 1900-2100. Each tolerance comes from a measured maximum,
// written beside it; a failure names the worst date, where a mistyped term
// shows as a periodic residual.
#include "orbit_library/theories.h"

#include <erfa.h>
#include <gtest/gtest.h>
#include <libnova/jupiter.h>
#include <libnova/mars.h>
#include <libnova/mercury.h>
#include <libnova/neptune.h>
#include <libnova/saturn.h>
#include <libnova/uranus.h>
#include <libnova/venus.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

#include "orbit_library/pendrax_loader.h"

namespace pendrax {
namespace {

constexpr double kPiD = std::numbers::pi;
constexpr double kArcsec = kPiD / 648000.0;
constexpr double kAuKm = 149597870.7;

// A few hundred TT dates spread over 1900-2100, at uneven times of day.
std::vector<double> Dates() {
    std::vector<double> jd;
    for (int k = 0; k < 300; ++k) jd.push_back(2415020.5 + k * 243.4567 + 0.137 * (k % 7));
    return jd;
}

double Separation(const double a[3], const double b[3]) {
    return eraSepp(const_cast<double*>(a), const_cast<double*>(b));
}

void ToArray(const Vector3& v, double out[3]) {
    out[0] = static_cast<double>(v.x);
    out[1] = static_cast<double>(v.y);
    out[2] = static_cast<double>(v.z);
}

// A J2000 vector referred to the mean equator and equinox of jd.
void MeanOfDate(double jd, const double j2000[3], double out[3]) {
    double rp[3][3];
    eraPmat76(jd, 0.0, rp);
    eraRxp(rp, const_cast<double*>(j2000), out);
}

// Worst angle and distance gap over the dates, with the date of each.
struct Worst {
    double angle_arcsec = 0, angle_jd = 0;
    double distance = 0, distance_jd = 0;
    void Add(double jd, double angle, double dist) {
        if (angle / kArcsec > angle_arcsec) angle_arcsec = angle / kArcsec, angle_jd = jd;
        if (std::fabs(dist) > distance) distance = std::fabs(dist), distance_jd = jd;
    }
    std::string Text() const {
        char text[160];
        std::snprintf(text, sizeof text, "worst angle %.3f\" at JD %.4f, worst distance %.3g at JD %.4f", angle_arcsec,
                      angle_jd, distance, distance_jd);
        return text;
    }
};

TEST(SunTheory, GeometricPlaceAgainstErfaEarth) {
    Worst w;
    for (double jd : Dates()) {
        double pvh[2][3], pvb[2][3], sun[3], want[3], got[3];
        eraEpv00(jd, 0.0, pvh, pvb);
        eraSxp(-1.0, pvh[0], sun);
        MeanOfDate(jd, sun, want);
        ToArray(THEORIE_SOLEIL(jd).geometric, got);
        w.Add(jd, Separation(got, want), eraPm(got) - eraPm(want));
    }
    std::printf("%s\n", w.Text().c_str());
    // Measured: 2.311" and 2.37e-6 AU.
    EXPECT_LT(w.angle_arcsec, 2.65) << w.Text();
    EXPECT_LT(w.distance, 2.7e-6) << w.Text();
}

TEST(SunTheory, ApparentPlaceAgainstErfaNutationAndAberration) {
    Worst w;
    for (double jd : Dates()) {
        double pvh[2][3], pvb[2][3], sun[3], mean[3], rn[3][3], truep[3], v[3], vt[3], vmean[3];
        eraEpv00(jd, 0.0, pvh, pvb);
        eraSxp(-1.0, pvh[0], sun);
        MeanOfDate(jd, sun, mean);
        eraNutm80(jd, 0.0, rn);
        eraRxp(rn, mean, truep);
        // Annual aberration: the direction shifted by the Earth's velocity over c.
        MeanOfDate(jd, pvb[1], vmean);
        eraRxp(rn, vmean, vt);
        double u[3], dist;
        eraPn(truep, &dist, u);
        eraSxp(1.0 / 173.1446326846693, vt, v);
        double app[3];
        eraPpp(u, v, app);
        const SunTheory& s = THEORIE_SOLEIL(jd);
        double got[3];
        eraS2c(static_cast<double>(s.ra), static_cast<double>(s.dec), got);
        w.Add(jd, Separation(got, app), static_cast<double>(s.distance) - dist);
    }
    std::printf("%s\n", w.Text().c_str());
    // Measured: 3.322" (the theory's nutation keeps only the 18.6-year term).
    EXPECT_LT(w.angle_arcsec, 3.8) << w.Text();
}

TEST(MoonTheory, AgainstErfaMoon98) {
    Worst w;
    for (double jd : Dates()) {
        double pv[2][3], want[3], got[3];
        eraMoon98(jd, 0.0, pv);
        MeanOfDate(jd, pv[0], want);
        const EquatorialPlace m = THEORIE_LUNE(jd);
        eraS2p(static_cast<double>(m.ra), static_cast<double>(m.dec), static_cast<double>(m.distance), got);
        w.Add(jd, Separation(got, want), (eraPm(got) - eraPm(want)) * kAuKm);
    }
    std::printf("%s\n", w.Text().c_str());
    // Measured: 9.275" and 32.7 km.
    EXPECT_LT(w.angle_arcsec, 10.7) << w.Text();
    EXPECT_LT(w.distance, 37.6) << w.Text();
}

struct PlanetCase {
    int body;
    double plan94_arcsec, plan94_au;      // tolerances set from measurement
    double vsop87_arcsec, vsop87_au;
    void (*nova)(double, ln_helio_posn*);
};

class PlanetTheory : public ::testing::TestWithParam<PlanetCase> {};

TEST_P(PlanetTheory, HeliocentricAgainstPlan94AndVsop87) {
    const PlanetCase& c = GetParam();
    Worst plan94, vsop87;
    for (double jd : Dates()) {
        double pv[2][3], want[3], got[3];
        ASSERT_EQ(eraPlan94(jd, 0.0, c.body, pv), 0);
        MeanOfDate(jd, pv[0], want);
        ToArray(POSITION_PLANETE(c.body, jd), got);
        plan94.Add(jd, Separation(got, want), eraPm(got) - eraPm(want));
        // libnova: VSOP87 in the ecliptic and equinox J2000.
        ln_helio_posn h{};
        c.nova(jd, &h);
        double ecl[3], rot[3][3], equ[3], nova[3];
        eraS2p(h.L * kPiD / 180.0, h.B * kPiD / 180.0, h.R, ecl);
        eraIr(rot);
        eraRx(-eraObl80(2451545.0, 0.0), rot);
        eraRxp(rot, ecl, equ);
        MeanOfDate(jd, equ, nova);
        vsop87.Add(jd, Separation(got, nova), eraPm(got) - eraPm(nova));
    }
    std::printf("body %d: plan94 %s\n        VSOP87 %s\n", c.body, plan94.Text().c_str(), vsop87.Text().c_str());
    EXPECT_LT(plan94.angle_arcsec, c.plan94_arcsec) << "plan94 " << plan94.Text();
    EXPECT_LT(plan94.distance, c.plan94_au) << "plan94 " << plan94.Text();
    EXPECT_LT(vsop87.angle_arcsec, c.vsop87_arcsec) << "VSOP87 " << vsop87.Text();
    EXPECT_LT(vsop87.distance, c.vsop87_au) << "VSOP87 " << vsop87.Text();
}

// Tolerances about 15 % above the measured maxima written beside them
// (plan94 itself errs by over a minute of arc for Jupiter to Uranus).
INSTANTIATE_TEST_SUITE_P(EightPlanets, PlanetTheory,
                         ::testing::Values(
                             // plan94 11.342" 1.39e-5 AU; VSOP87 11.850" 1.42e-5 AU
                             PlanetCase{1, 13.0, 1.6e-5, 13.5, 1.6e-5, ln_get_mercury_helio_coords},
                             // plan94 7.135" 1.41e-5 AU; VSOP87 10.576" 1.22e-5 AU
                             PlanetCase{2, 8.2, 1.6e-5, 12.0, 1.4e-5, ln_get_venus_helio_coords},
                             // plan94 13.761" 1.03e-4 AU; VSOP87 19.385" 8.06e-5 AU
                             PlanetCase{4, 16.0, 1.2e-4, 22.0, 9.3e-5, ln_get_mars_helio_coords},
                             // plan94 64.582" 5.59e-4 AU; VSOP87 36.130" 5.39e-4 AU
                             PlanetCase{5, 74.0, 6.4e-4, 42.0, 6.2e-4, ln_get_jupiter_helio_coords},
                             // plan94 158.966" 2.56e-3 AU; VSOP87 133.243" 2.73e-3 AU
                             PlanetCase{6, 183.0, 2.9e-3, 153.0, 3.1e-3, ln_get_saturn_helio_coords},
                             // plan94 64.529" 3.29e-3 AU; VSOP87 37.293" 2.02e-3 AU
                             PlanetCase{7, 74.0, 3.8e-3, 43.0, 2.3e-3, ln_get_uranus_helio_coords},
                             // plan94 24.278" 1.14e-3 AU; VSOP87 27.416" 9.14e-4 AU
                             PlanetCase{8, 28.0, 1.3e-3, 31.5, 1.05e-3, ln_get_neptune_helio_coords}),
                         [](const auto& info) { return "Body" + std::to_string(info.param.body); });

TEST(SunTheory, KeepsTheLastDate) {
    const SunTheory& a = THEORIE_SOLEIL(2456000.5L);
    const Real ra = a.ra;
    THEORIE_SOLEIL(2456100.5L);
    EXPECT_NE(THEORIE_SOLEIL(2456100.5L).ra, ra);
    EXPECT_EQ(THEORIE_SOLEIL(2456000.5L).ra, ra);
}

TEST(PlanetPlaces, ExportEdgeCases) {
    pendrax_test::LoadedPendrax lib;
    for (double jj : {2415020.5, 2451545.0, 2460123.25, 2488000.75}) {
        double asc, dec, dist, ray;
        lib.coord_planete(3, jj, &asc, &dec, &dist, &ray);
        EXPECT_EQ(asc, 0.0);
        EXPECT_EQ(dec, 0.0);
        EXPECT_EQ(dist, 0.0);
        EXPECT_GT(ray, 0.983);
        EXPECT_LT(ray, 1.017);
        const double earth_sun = ray;

        lib.coord_planete(0, jj, &asc, &dec, &dist, &ray);
        EXPECT_EQ(ray, 0.0);
        EXPECT_EQ(dist, earth_sun) << "the Sun's distance is the Earth's";

        // The Moon: no light time, so exactly the lunar theory's place.
        lib.coord_planete(9, jj, &asc, &dec, &dist, &ray);
        const EquatorialPlace moon = THEORIE_LUNE(jj);
        EXPECT_NEAR(asc, static_cast<double>(moon.ra), 1e-12);
        EXPECT_NEAR(dec, static_cast<double>(moon.dec), 1e-12);
        EXPECT_NEAR(dist, static_cast<double>(moon.distance), 1e-15);
        EXPECT_GT(dist, 0.0024);
        EXPECT_LT(dist, 0.0028);

        // A planet is taken one light time earlier.
        lib.coord_planete(5, jj, &asc, &dec, &dist, &ray);
        const Vector3 sun = THEORIE_SOLEIL(jj).geometric;
        const Vector3 now = POSITION_PLANETE(5, jj);
        const Real d0 = std::hypot(now.x + sun.x, now.y + sun.y, now.z + sun.z);
        const Vector3 then = POSITION_PLANETE(5, jj - 0.0057756L * d0);
        EXPECT_NEAR(asc, static_cast<double>(ARCTAN2(then.y + sun.y, then.x + sun.x)), 1e-12);
        EXPECT_NEAR(ray, static_cast<double>(std::hypot(then.x, then.y, then.z)), 1e-12);

        // Body 10 is no body: a Sun-centred place.
        const Vector3 none = POSITION_PLANETE(10, jj);
        EXPECT_EQ(none.x, 0.0L);
        EXPECT_EQ(none.y, 0.0L);
        EXPECT_EQ(none.z, 0.0L);
        lib.coord_planete(10, jj, &asc, &dec, &dist, &ray);
        EXPECT_EQ(ray, 0.0);
        EXPECT_NEAR(dist, earth_sun, 1e-15);

        const Vector3 earth = POSITION_PLANETE(3, jj);
        EXPECT_EQ(earth.x, -sun.x);
        EXPECT_EQ(earth.y, -sun.y);
        EXPECT_EQ(earth.z, -sun.z);
    }
}

}  // namespace
}  // namespace pendrax
