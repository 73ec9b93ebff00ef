// The binder over the real orbit library.
#include "moving_targets/minor_bodies/object_precision_orbit.h"
#include "moving_targets/minor_bodies/orbit_aster_computer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <string>

#include "fake_orbit_library.h"

namespace zarvik {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;
constexpr double kRadToArcsec = 206264.80624709636;

// A near-Earth asteroid's elements (epoch 2025 Nov 21.0 TT), rounded.
TAster_orbit_Data NearEarthAster() {
    TAster_orbit_Data a;
    a.Name = "TESTNEA";
    a.Elem_Epoch = 2461000.5;
    a.Mean_Anomally_M = 215.3;
    a.Perihelie_Arg_w_ = 126.4;
    a.Ascending_node_Wo = 204.4;
    a.Inclinaison_i = 3.3;
    a.Eccentricity_e = 0.191;
    a.Semi_Major_axis_a = 0.922;
    a.N_Param = 0;
    a.Mag_aster = 19.7f;
    a.Gslope = 0.15f;
    return a;
}

TEST(RealOrbitLibrary, MeanMotionFromTheSemiMajorAxisReachesTheLibrary) {
    TObjectPrecisionOrbit binder(minor_test::RealLibrary());
    ASSERT_TRUE(binder.Init(48.0 * kDeg, -2.0 * kDeg, 150.0));
    binder.EnableIntegration = false;  // the library keeps the elements as given
    TAster_orbit_Data a = NearEarthAster();
    a.Semi_Major_axis_a = 1.0;
    a.Mean_Anomally_M = 10.0;
    double ra = 0, dec = 0, dist = 0, mag = 0, illum = 0;
    binder.ComputeAsterPosition("", 46000.0, a, ra, dec, dist, mag, illum);

    void* h = ::dlopen(minor_test::RealLibrary(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr);
    auto lit = reinterpret_cast<pendrax::LitElementsFn>(::dlsym(h, "LIT_ELEMENTS"));
    double v[13];
    lit(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11], &v[12]);
    ::dlclose(h);
    EXPECT_DOUBLE_EQ(v[0], a.Elem_Epoch);
    EXPECT_NEAR((v[0] - v[1]) , 10.0 / 0.9856076686, 1e-7);
    EXPECT_TRUE(std::isfinite(ra) && ra >= 0 && ra < 2 * 3.14159265358979323846);
}

TEST(RealOrbitLibrary, TheSiteParallaxIsAtMost8Point8ArcsecondsOverTheDistance) {
    TObjectPrecisionOrbit topo(minor_test::RealLibrary()), geo(minor_test::RealLibrary());
    ASSERT_TRUE(topo.Init(45.0 * kDeg, 0.3, 0.0));
    ASSERT_TRUE(geo.Init(45.0 * kDeg, 0.3, 0.0));
    geo.Syscoord = Geocentric_sys;
    const TAster_orbit_Data a = NearEarthAster();
    for (TDateTime date : {46000.0, 46000.3, 46010.7, 46050.1}) {
        double ra1 = 0, dec1 = 0, d1 = 0, m = 0, il = 0, ra2 = 0, dec2 = 0, d2 = 0;
        // Both from the record's epoch: the same geocentric computation.
        ForgetKeptOrbitStates();
        topo.ComputeAsterPosition("", date, a, ra1, dec1, d1, m, il);
        ForgetKeptOrbitStates();
        geo.ComputeAsterPosition("", date, a, ra2, dec2, d2, m, il);
        ASSERT_TRUE(std::isfinite(ra1) && std::isfinite(ra2));
        EXPECT_DOUBLE_EQ(d1, d2);
        const double sep = AngularSeparationArcsec(ra1, dec1, ra2, dec2);
        EXPECT_LE(sep, 8.8 / d1) << date;
        EXPECT_GT(sep, 0.0);
    }
}

TEST(RealOrbitLibrary, RatesOfANearEarthAsteroidAreFiniteAndMatchTheirOwnPlaces) {
    TOrbitAsterComputer computer(minor_test::RealLibrary());
    TObjectSysSolar body;
    body.IsAster = true;
    body.Aster_orbit_Data = NearEarthAster();
    ASSERT_TRUE(computer.Init(45.0 * kDeg, 0.3, 0.0, body));
    const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(46000.0);
    ASSERT_NE(r.RA2000, 0.0);
    // Against a place one minute later computed by the binder itself.
    double ra = 0, dec = 0, d = 0, m = 0, il = 0;
    computer.Binder()->ComputeAsterPosition("", 46000.0 + 60.0 / 86400.0, body.Aster_orbit_Data, ra, dec, d, m, il);
    EXPECT_NEAR(WrappedRaDifference(ra, r.RA2000) * kRadToArcsec / 60.0, r.RA_speed, 0.02 * std::fabs(r.RA_speed) + 1e-4);
    EXPECT_NEAR((dec - r.DEC2000) * kRadToArcsec / 60.0, r.DEC_speed, 0.02 * std::fabs(r.DEC_speed) + 1e-4);
}

TComet_orbit Comet(const char* name, double q, double e, double i, double perihelion, double osculation) {
    TComet_orbit c;
    c.Name = name;
    c.Perihelion_dist = q;
    c.Eccentricity_e = e;
    c.Inclinaison_i = i;
    c.Ascending_node_Wo = 334.6;
    c.Perihelie_Arg_w_ = 186.5;
    c.Perihelion_date = c.Epoque_Elem = perihelion;
    c.Osculation_Epoch = osculation;
    return c;
}

// An orbit integrated beyond the span of its kind is refused at once, naming
// the span, and is no place: a century for short periods (a main-belt
// asteroid, a Jupiter-family comet), ten years for long ones. An orbit the
// library does not integrate keeps its two-body place however far the date.
TEST(RealOrbitLibrary, DatesBeyondTheIntegrationSpanAreFailuresNamingTheSpan) {
    constexpr double kJd2025 = 2461000.5;  // 2025 Nov 21, about the date 46000
    TObjectSysSolar ceres1800;
    ceres1800.Aster_orbit_Data = NearEarthAster();
    ceres1800.Aster_orbit_Data.Name = "CERES1800";
    ceres1800.Aster_orbit_Data.Semi_Major_axis_a = 2.77;
    ceres1800.Aster_orbit_Data.Eccentricity_e = 0.076;
    ceres1800.Aster_orbit_Data.Inclinaison_i = 10.6;
    ceres1800.Aster_orbit_Data.Elem_Epoch = 2378496.5;
    TObjectSysSolar encke;
    encke.IsAster = false;
    encke.Comet_orbit_Data = Comet("ENCKE", 0.336, 0.848, 11.8, kJd2025 - 199 * 365.25, kJd2025 - 199 * 365.25);
    TObjectSysSolar longPeriod;
    longPeriod.IsAster = false;
    longPeriod.Comet_orbit_Data = Comet("E097", 1.0, 0.97, 40.0, kJd2025 - 20 * 365.25, kJd2025 - 20 * 365.25);
    TObjectSysSolar nearParabolic;
    nearParabolic.IsAster = false;
    nearParabolic.Comet_orbit_Data = Comet("PARAB", 1.0, 0.9975, 60.0, kJd2025 - 50 * 365.25, kJd2025 - 50 * 365.25);
    const struct {
        const TObjectSysSolar* body;
        const char* span;
    } cases[] = {{&ceres1800, "100 ans"}, {&encke, "100 ans"}, {&longPeriod, "10 ans"}, {&nearParabolic, "10 ans"}};
    for (const auto& c : cases) {
        const std::string name =
            c.body->IsAster ? c.body->Aster_orbit_Data.Name : c.body->Comet_orbit_Data.Name;
        SCOPED_TRACE(name);
        ForgetKeptOrbitStates();
        TOrbitAsterComputer computer(minor_test::RealLibrary());
        ASSERT_TRUE(computer.Init(45.0 * kDeg, 0.3, 0.0, *c.body));
        const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(46000.0);
        EXPECT_EQ(r.Failure.rfind("orbite non calculable : date à plus de ", 0), 0u) << r.Failure;
        EXPECT_NE(r.Failure.find(c.span), std::string::npos) << r.Failure;
        EXPECT_EQ(computer.Binder()->LastFailure(), r.Failure.substr(std::string("orbite non calculable : ").size()));
        EXPECT_EQ(r.FailureShown, r.Failure);  // no interface language installed: French
    }
    // Not integrable (inclination exactly 0): the two-body elements stand.
    TObjectSysSolar flat = ceres1800;
    flat.Aster_orbit_Data.Inclinaison_i = 0.0;
    TOrbitAsterComputer computer(minor_test::RealLibrary());
    ASSERT_TRUE(computer.Init(45.0 * kDeg, 0.3, 0.0, flat));
    const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(46000.0);
    EXPECT_TRUE(r.Failure.empty()) << r.Failure;
    EXPECT_TRUE(std::isfinite(r.RA2000) && r.RA2000 != 0.0);
    EXPECT_NE(r.RA_speed, 0.0);
}

// Kinds of orbit whose integration once ended short of its span, each asked
// for a date well inside it: a long-period comet (a of 2 500 and 250 000 AU)
// 100 days from its epoch of osculation, a Jupiter Trojan 90 years from its
// epoch, and a Jupiter-family comet whose elements of 1979 carry it 0.14 AU
// from Jupiter in 2021. Each is a place with its rates, within the library's
// step bound.
TEST(RealOrbitLibrary, EveryKindOfOrbitGivesAPlaceInsideItsSpan) {
    constexpr double kDate = 46000.0;         // 2025 Dec 9
    constexpr double kJd = kDate + 2415018.5;  // the same, as a Julian date
    TObjectSysSolar longPeriod;
    longPeriod.IsAster = false;
    longPeriod.Comet_orbit_Data = Comet("LP2500", 1.0, 0.9996, 70.0, kJd - 40.0, kJd - 100.0);
    TObjectSysSolar veryLongPeriod;
    veryLongPeriod.IsAster = false;
    veryLongPeriod.Comet_orbit_Data = Comet("LP250000", 2.5, 0.99999, 120.0, kJd - 300.0, kJd - 100.0);
    TObjectSysSolar trojan;
    trojan.Aster_orbit_Data = NearEarthAster();
    trojan.Aster_orbit_Data.Name = "TROJAN";
    trojan.Aster_orbit_Data.Elem_Epoch = 2428146.5;  // 1936, Jupiter at longitude 245.9°
    trojan.Aster_orbit_Data.Semi_Major_axis_a = 5.21;
    trojan.Aster_orbit_Data.Eccentricity_e = 0.08;
    trojan.Aster_orbit_Data.Inclinaison_i = 15.0;
    trojan.Aster_orbit_Data.Ascending_node_Wo = 100.0;
    trojan.Aster_orbit_Data.Perihelie_Arg_w_ = 30.0;
    trojan.Aster_orbit_Data.Mean_Anomally_M = 175.91;  // 60° ahead of Jupiter
    TObjectSysSolar jupiterFamily;
    jupiterFamily.IsAster = false;
    jupiterFamily.Comet_orbit_Data = Comet("JF1979", 2.025188770649, 0.410296361882, 2.59956447, 2444990.9516089359,
                                           2444000.5);
    jupiterFamily.Comet_orbit_Data.Ascending_node_Wo = 135.3331127994;
    jupiterFamily.Comet_orbit_Data.Perihelie_Arg_w_ = 338.0717345493;
    for (const TObjectSysSolar* body : {&longPeriod, &veryLongPeriod, &trojan, &jupiterFamily}) {
        SCOPED_TRACE(body->IsAster ? body->Aster_orbit_Data.Name : body->Comet_orbit_Data.Name);
        ForgetKeptOrbitStates();
        TOrbitAsterComputer computer(minor_test::RealLibrary());
        ASSERT_TRUE(computer.Init(45.0 * kDeg, 0.3, 0.0, *body));
        const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(kDate);
        EXPECT_TRUE(r.Failure.empty()) << r.Failure;
        EXPECT_TRUE(std::isfinite(r.RA2000) && std::isfinite(r.DEC2000) && r.RA2000 != 0.0);
        EXPECT_TRUE(std::isfinite(r.RA_speed) && r.RA_speed != 0.0);
    }
}

// New comets of a = 250 000 AU: the planets carry their heliocentric orbit
// through a parabola within days of the epoch. Rates across the ten years
// either side of it, one after the other as tracking asks for them (the
// binder keeps what each integration reached), are places, never failures.
TEST(RealOrbitLibrary, CometsWhoseOsculatingOrbitTurnsHyperbolicKeepTheirRates) {
    constexpr double kDate = 46000.0;          // 2025 Dec 9
    constexpr double kJd = kDate + 2415018.5;  // the same, as a Julian date
    const struct {
        double q, i, node, peri, perihelion;
    } comets[] = {{1.0, 70.0, 20.0, 100.0, 60.0}, {0.6, 5.0, 300.0, 40.0, -120.0}, {0.3, 90.0, 140.0, 180.0, -30.0}};
    for (const auto& c : comets) {
        TObjectSysSolar body;
        body.IsAster = false;
        body.Comet_orbit_Data = Comet("NEW", c.q, 1.0 - c.q / 250000.0, c.i, kJd + c.perihelion, kJd);
        body.Comet_orbit_Data.Ascending_node_Wo = c.node;
        body.Comet_orbit_Data.Perihelie_Arg_w_ = c.peri;
        ForgetKeptOrbitStates();
        TOrbitAsterComputer computer(minor_test::RealLibrary());
        ASSERT_TRUE(computer.Init(45.0 * kDeg, 0.3, 0.0, body));
        const double dates[] = {-10.0, -100.0, -1000.0, -3600.0, 10.0, 100.0, 1000.0, 3600.0};
        TAsterPlaceRates chained[8];
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(std::to_string(c.q) + " AU, " + std::to_string(dates[k]) + " days");
            chained[k] = computer.Compute_Aster_Comet_Speed(kDate + dates[k]);
            EXPECT_TRUE(chained[k].Failure.empty()) << chained[k].Failure;
            EXPECT_TRUE(std::isfinite(chained[k].RA2000) && std::isfinite(chained[k].DEC2000) &&
                        std::isfinite(chained[k].RA_speed));
        }
        // Each place again from the record itself: the same.
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(std::to_string(c.q) + " AU, " + std::to_string(dates[k]) + " days");
            ForgetKeptOrbitStates();
            TOrbitAsterComputer fresh(minor_test::RealLibrary());
            ASSERT_TRUE(fresh.Init(45.0 * kDeg, 0.3, 0.0, body));
            const TAsterPlaceRates r = fresh.Compute_Aster_Comet_Speed(kDate + dates[k]);
            EXPECT_LT(AngularSeparationArcsec(r.RA2000, r.DEC2000, chained[k].RA2000, chained[k].DEC2000), 0.01);
        }
    }
}

// Pluto from its built-in elements: a place on the dates around today (its
// elements of 2006 once ended their span in September 2016), and beyond the
// span no place but a failure naming it.
TEST(RealOrbitLibrary, PlutoHasAPlaceTodayAndAFailureBeyondItsSpan) {
    TObjectPrecisionOrbit binder(minor_test::RealLibrary());
    ASSERT_TRUE(binder.Init(45.0 * kDeg, 0.3, 0.0));
    binder.Syscoord = Geocentric_sys;
    double ra = 0, dec = 0;
    binder.ComputePlanetePosition("", 46000.0, 10, ra, dec);  // 2025 Dec 9
    EXPECT_TRUE(binder.LastFailure().empty()) << binder.LastFailure();
    // In Capricornus, about 20 h 20 min and −23°.
    EXPECT_NEAR(ra / kDeg / 15.0, 20.35, 0.3);
    EXPECT_NEAR(dec / kDeg, -23.0, 1.5);
    binder.ComputePlanetePosition("", 42637.0, 10, ra, dec);  // 2016 Sep 24
    EXPECT_TRUE(std::isfinite(ra) && std::isfinite(dec));
    binder.ComputePlanetePosition("", 51500.0, 10, ra, dec);  // 2040
    EXPECT_TRUE(std::isnan(ra) && std::isnan(dec));
    EXPECT_EQ(binder.LastFailure().rfind("date à plus de 10 ans", 0), 0u) << binder.LastFailure();
    binder.ComputePlanetePosition("", 46000.0, 5, ra, dec);
    EXPECT_TRUE(binder.LastFailure().empty());
}

// Places integrated onward from a kept state agree with places integrated
// afresh from the record's epoch (here five years back), over a tracking
// session: updates seconds apart, then a day and more later.
TEST(RealOrbitLibrary, PlacesFromTheKeptStateAgreeWithAFreshIntegration) {
    TAster_orbit_Data a;
    a.Name = "TESTBELT";
    a.Elem_Epoch = 2461000.5 - 5 * 365.25;
    a.Mean_Anomally_M = 77.4;
    a.Perihelie_Arg_w_ = 73.6;
    a.Ascending_node_Wo = 80.3;
    a.Inclinaison_i = 10.6;
    a.Eccentricity_e = 0.076;
    a.Semi_Major_axis_a = 2.77;
    a.N_Param = 0;
    TObjectPrecisionOrbit binder(minor_test::RealLibrary());
    ASSERT_TRUE(binder.Init(45.0 * kDeg, 0.3, 0.0));
    const double after[] = {0.0, 3.0, 6.0, 7200.0, 86400.0 * 1.2, 86400.0 * 2.5, 86400.0 * 2.5 + 3.0};
    double m = 0, il = 0;
    double fresh[7][3];
    for (int k = 0; k < 7; ++k) {
        ForgetKeptOrbitStates();
        binder.ComputeAsterPosition("", 46000.0 + after[k] / 86400.0, a, fresh[k][0], fresh[k][1], fresh[k][2], m, il);
    }
    ForgetKeptOrbitStates();
    double worst = 0.0;
    for (int k = 0; k < 7; ++k) {
        double ra = 0, dec = 0, d = 0;
        binder.ComputeAsterPosition("", 46000.0 + after[k] / 86400.0, a, ra, dec, d, m, il);
        const double sep = AngularSeparationArcsec(ra, dec, fresh[k][0], fresh[k][1]);
        worst = std::max(worst, sep);
        EXPECT_LT(sep, 0.001) << after[k];
        EXPECT_NEAR(d, fresh[k][2], 1e-9) << after[k];
    }
    std::printf("kept state against a fresh integration: worst %.5f\"\n", worst);
}

}  // namespace
}  // namespace zarvik
