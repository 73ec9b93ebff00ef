// The orbit-library binder and the minor-body rate computer over a stand-in
// library whose bodies move in straight lines.
#include "moving_targets/minor_bodies/object_precision_orbit.h"
#include "moving_targets/minor_bodies/orbit_aster_computer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "fake_orbit_library.h"
#include "platform/ui_text.h"

namespace zarvik {
namespace {

using minor_test::FakeHooks;
using minor_test::FakeLibrary;

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg = kPi / 180.0;
constexpr double kJdOfDateZero = 2415018.5;  // 1899-12-30 0 h
constexpr double kTtMinusUt = 69.184 / 86400.0;  // the stand-in's TT − UT
constexpr TDateTime kDate = 46000.25;            // 2025-12-10 06:00 UTC

// An asteroid whose stand-in place is RA = node + w·(JJ − epoch), DEC = i + e·(JJ − epoch),
// with w (degrees per day) the right-ascension rate and e (radians per day) the declination rate.
TObjectSysSolar LinearAster(double ra_deg, double ra_arcsec_per_s, double dec_arcsec_per_s = 0.0) {
    TObjectSysSolar body;
    body.IsAster = true;
    auto& a = body.Aster_orbit_Data;
    a.Name = "LINEAR";
    a.Elem_Epoch = kJdOfDateZero + kDate + kTtMinusUt;  // the place at kDate is the starting place
    a.Ascending_node_Wo = ra_deg;
    a.Perihelie_Arg_w_ = ra_arcsec_per_s * 86400.0 / 3600.0;
    a.Eccentricity_e = dec_arcsec_per_s * 86400.0 / 206264.80624709636;
    a.Inclinaison_i = 0.0;
    a.Semi_Major_axis_a = 2.0;
    a.N_Param = 0.25;
    return body;
}

class OrbitBinder : public ::testing::Test {
protected:
    void SetUp() override { ForgetKeptOrbitStates(); }
    FakeHooks fake;
};

TEST_F(OrbitBinder, InitBindsKeepsTheSiteEastPositiveAndRecomputesItOnASecondInit) {
    TObjectPrecisionOrbit binder(FakeLibrary());
    EXPECT_FALSE(binder.Loaded());
    EXPECT_EQ(binder.Syscoord, Topocentric_sys);
    EXPECT_TRUE(binder.EnableIntegration);
    ASSERT_TRUE(binder.Init(45.0 * kDeg, 0.1, 200.0));
    EXPECT_TRUE(binder.Loaded());
    EXPECT_DOUBLE_EQ(binder.LongitudeSiteEast(), -0.1);
    EXPECT_DOUBLE_EQ(binder.RsinSite(), std::sin(45.0 * kDeg));
    ASSERT_TRUE(binder.Init(10.0 * kDeg, -0.2, 0.0));
    EXPECT_DOUBLE_EQ(binder.RsinSite(), std::sin(10.0 * kDeg));
    EXPECT_DOUBLE_EQ(binder.RcosSite(), std::cos(10.0 * kDeg));
    EXPECT_DOUBLE_EQ(binder.LongitudeSiteEast(), 0.2);
}

TEST_F(OrbitBinder, ALibraryWithoutOneExportOrNoLibraryAtAllIsRefusedWithItsText) {
    TObjectPrecisionOrbit noLit(minor_test::FakeLibraryWithoutLit());
    try {
        noLit.Init(0.5, 0.0, 0.0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DLL <Pendrax.DLL> Init Error !");
    }
    EXPECT_TRUE(noLit.Loaded());  // freed by the destructor

    const std::string missing = std::string(FakeLibrary()) + ".missing";
    EXPECT_FALSE(IsOrbitLibraryPresent(missing));
    EXPECT_TRUE(IsOrbitLibraryPresent(FakeLibrary()));
    TObjectPrecisionOrbit none(missing);
    try {
        none.Init(0.5, 0.0, 0.0);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "DLL <Pendrax.DLL> handle error !");
    }
    // The rate computer says False instead of raising when the file is missing,
    // and lets a missing export through.
    TOrbitAsterComputer withoutFile(missing);
    EXPECT_FALSE(withoutFile.Init(0.5, 0.0, 0.0, LinearAster(10, 0)));
    TOrbitAsterComputer withoutLit(minor_test::FakeLibraryWithoutLit());
    EXPECT_THROW(withoutLit.InitOrThrow(0.5, 0.0, 0.0, LinearAster(10, 0)), std::runtime_error);
    // Through the command thread's interface the same failure is False, so
    // the thread falls back to the sidereal rate.
    std::unique_ptr<TAsterComputer> forRunner = std::make_unique<TOrbitAsterComputer>(minor_test::FakeLibraryWithoutLit());
    EXPECT_FALSE(forRunner->Init(0.5, 0.0, 0.0, LinearAster(10, 0)));
    EXPECT_EQ(forRunner->Compute_Aster_Comet_Speed(kDate).RA_speed, 0.0);
    // Nothing computed: zeros, and no throw.
    const TAsterPlaceRates r = withoutFile.Compute_Aster_Comet_Speed(kDate);
    EXPECT_EQ(r.RA2000, 0.0);
    EXPECT_EQ(r.RA_speed, 0.0);
}

TEST_F(OrbitBinder, ABareNameIsLookedForInTheProgramsFolderFirst) {
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    const std::string bare = "libPendraxBesideTheProgram_" + std::to_string(::getpid()) + ".so";
    const std::filesystem::path beside = program.parent_path() / bare;
    EXPECT_FALSE(IsOrbitLibraryPresent(bare));
    std::filesystem::copy_file(FakeLibrary(), beside, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(IsOrbitLibraryPresent(bare));
    {
        TObjectPrecisionOrbit binder(bare);
        EXPECT_TRUE(binder.Init(0.5, 0.0, 0.0));
    }
    std::filesystem::remove(beside);
    EXPECT_FALSE(IsOrbitLibraryPresent(bare));
}

TEST_F(OrbitBinder, AsteroidElementsReachTheLibraryInRadiansWithThePerihelionTimeFromTheMeanMotion) {
    TObjectPrecisionOrbit binder(FakeLibrary());
    ASSERT_TRUE(binder.Init(0.8, 0.0, 0.0));
    TAster_orbit_Data a;
    a.Elem_Epoch = 2460800.5;
    a.Mean_Anomally_M = 10.0;
    a.Semi_Major_axis_a = 1.0;
    a.N_Param = 0.0;  // from a: the Gaussian constant, 0.9856076686 °/d
    a.Eccentricity_e = 0.2;
    a.Inclinaison_i = 12.0;
    a.Perihelie_Arg_w_ = 30.0;
    a.Ascending_node_Wo = 40.0;
    a.Gslope = 0.25f;
    a.Mag_aster = 7.5f;
    EXPECT_NEAR(AsterMeanMotionDegPerDay(a), 0.9856076686, 1e-10);
    double ra = 0, dec = 0, dist = 0, mag = 0, illum = 1;
    binder.ComputeAsterPosition("", kDate, a, ra, dec, dist, mag, illum);
    const auto e = fake.Elements();
    EXPECT_DOUBLE_EQ(e[0], 2460800.5);
    EXPECT_NEAR(e[1], 2460800.5 - 10.0 / 0.9856076686, 1e-8);
    EXPECT_DOUBLE_EQ(e[2], 12.0 * kDeg);
    EXPECT_DOUBLE_EQ(e[3], 30.0 * kDeg);
    EXPECT_DOUBLE_EQ(e[4], 40.0 * kDeg);
    EXPECT_DOUBLE_EQ(e[5], 0.2);
    EXPECT_DOUBLE_EQ(e[6], 0.8);  // q = (1 − e) a
    EXPECT_FLOAT_EQ(e[7], 0.25f);
    EXPECT_FLOAT_EQ(e[8], 7.5f);
    EXPECT_DOUBLE_EQ(dist, 0.8);
    EXPECT_FLOAT_EQ(mag, 7.5f);
    EXPECT_EQ(illum, 0.0);
    // Given a mean motion, it is used as it stands.
    a.N_Param = 0.5;
    binder.ComputeAsterPosition("", kDate, a, ra, dec, dist, mag, illum);
    EXPECT_NEAR(fake.Elements()[1], 2460800.5 - 20.0, 1e-9);
}

TEST_F(OrbitBinder, CometsTakeTheEpochOfOsculationAndKeepThePerihelionDate) {
    TObjectPrecisionOrbit binder(FakeLibrary());
    ASSERT_TRUE(binder.Init(0.8, 0.0, 0.0));
    TComet_orbit c;
    c.Perihelion_date = c.Epoque_Elem = 2460900.25;
    c.Osculation_Epoch = 2460800.5;
    c.Perihelion_dist = 1.3;
    c.Eccentricity_e = 0.9;
    c.Activity_Parameter = 4.0;
    c.AbsoluteMag = 11.0;
    double ra = 0, dec = 0, dist = 0, mag = 0, illum = 1;
    binder.ComputeCometPosition("", kDate, c, ra, dec, dist, mag, illum);
    auto e = fake.Elements();
    EXPECT_DOUBLE_EQ(e[0], 2460800.5);
    EXPECT_DOUBLE_EQ(e[1], 2460900.25);
    EXPECT_DOUBLE_EQ(e[6], 1.3);
    EXPECT_DOUBLE_EQ(e[7], 4.0);
    EXPECT_DOUBLE_EQ(e[8], 11.0);
    // A record without an epoch of osculation falls back to the perihelion date.
    c.Osculation_Epoch = 0;
    binder.ComputeCometPosition("", kDate, c, ra, dec, dist, mag, illum);
    e = fake.Elements();
    EXPECT_DOUBLE_EQ(e[0], 2460900.25);
    EXPECT_DOUBLE_EQ(e[1], 2460900.25);
}

TEST_F(OrbitBinder, OneComputationIsOneSequenceAndTheSwitchesDropTheirSteps) {
    TObjectPrecisionOrbit binder(FakeLibrary());
    ASSERT_TRUE(binder.Init(0.8, 0.0, 0.0));
    const TObjectSysSolar body = LinearAster(10.0, 0.0);
    double ra = 0, dec = 0, dist = 0, mag = 0, illum = 0;

    fake.Reset();
    binder.ComputeAsterPosition("", kDate, body.Aster_orbit_Data, ra, dec, dist, mag, illum);
    // The integrated elements are read back once to be kept (see below).
    EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"AMJ_A_JJ", "TU_A_TT", "MET_ELEMENTS", "INTEGRABLE",
                                                      "INTEGRATION", "LIT_ELEMENTS", "COORD_OBJET", "PARALLAXE_AD",
                                                      "PRECESSION_AD"}));
    const double topoDec = dec;
    EXPECT_NEAR(ra, 10.0 * kDeg, 1e-9);  // the date reached the library as the right Julian day

    fake.Reset();
    fake.SetIntegrable(false);
    binder.ComputeAsterPosition("", kDate, body.Aster_orbit_Data, ra, dec, dist, mag, illum);
    EXPECT_EQ(fake.Count("INTEGRATION"), 0);

    fake.Reset();
    binder.EnableIntegration = false;
    binder.Syscoord = Geocentric_sys;
    binder.ComputeAsterPosition("", kDate, body.Aster_orbit_Data, ra, dec, dist, mag, illum);
    EXPECT_EQ(fake.Calls(), (std::vector<std::string>{"AMJ_A_JJ", "TU_A_TT", "MET_ELEMENTS", "COORD_OBJET",
                                                      "PRECESSION_AD"}));
    // The stand-in moves a topocentric place south by the parallax ρ cos φ′ · 8.79″/Δ.
    EXPECT_NEAR(dec - topoDec, 4.263451511677259e-5 / dist * std::cos(0.8), 1e-15);
}

// A body whose elements are 20 years old: the first place integrates from
// their epoch, later places of the same record (from any binder) go on from
// the elements that integration reached, and move them on only after a day.
TEST_F(OrbitBinder, LaterPlacesIntegrateOnwardFromTheStateTheFirstReached) {
    TObjectSysSolar body = LinearAster(10.0, 0.5, 0.2);
    const double epoch = kJdOfDateZero + kDate + kTtMinusUt - 7305.0;
    body.Aster_orbit_Data.Elem_Epoch = epoch;
    const double ttOfDate = kJdOfDateZero + kDate + kTtMinusUt;
    TObjectPrecisionOrbit first(FakeLibrary()), second(FakeLibrary());
    ASSERT_TRUE(first.Init(0.8, 0.0, 0.0));
    ASSERT_TRUE(second.Init(0.8, 0.0, 0.0));
    first.Syscoord = second.Syscoord = Geocentric_sys;
    double ra = 0, dec = 0, dist = 0, mag = 0, illum = 0;
    auto place = [&](TObjectPrecisionOrbit& binder, double days) {
        fake.Reset();
        binder.ComputeAsterPosition("", kDate + days, body.Aster_orbit_Data, ra, dec, dist, mag, illum);
        // The straight motion from the record's epoch, wherever it started.
        const double dt = days + 7305.0;
        const double expected_ra = std::fmod(10.0 * kDeg + 0.5 * 86400.0 / 3600.0 * kDeg * dt, 2.0 * kPi);
        EXPECT_NEAR(WrappedRaDifference(ra, expected_ra), 0.0, 1e-9) << days;
        return fake.LastIntegrationStart();
    };
    EXPECT_DOUBLE_EQ(place(first, 0.0), epoch);
    EXPECT_EQ(fake.Count("LIT_ELEMENTS"), 1);
    for (double days : {1.0 / 12.0, 1.0 / 24.0, 0.5, -0.3, 0.99}) {
        EXPECT_DOUBLE_EQ(place(second, days), ttOfDate) << days;
        EXPECT_EQ(fake.Count("LIT_ELEMENTS"), 0) << days;
    }
    // More than a day on: integrated from the kept state, which then moves.
    EXPECT_DOUBLE_EQ(place(first, 1.5), ttOfDate);
    EXPECT_DOUBLE_EQ(place(first, 1.6), ttOfDate + 1.5);
    // Nearer the record's epoch than the kept state: from the record.
    EXPECT_DOUBLE_EQ(place(first, -7000.0), epoch);
    // Another record (one element changed) has no kept state.
    body.Aster_orbit_Data.Inclinaison_i = 0.25;
    EXPECT_DOUBLE_EQ(place(first, 1.6), epoch);
    // Without integration nothing is kept or used.
    body.Aster_orbit_Data.Inclinaison_i = 0.0;
    first.EnableIntegration = false;
    fake.Reset();
    first.ComputeAsterPosition("", kDate + 1.6, body.Aster_orbit_Data, ra, dec, dist, mag, illum);
    EXPECT_DOUBLE_EQ(fake.Elements()[0], epoch);
}

// A body whose osculating orbit is open at the date (a new comet's may be)
// has no elliptic elements to keep: later places go on from where the
// library's own integration of it ended, as long as the library still holds
// that body, instead of integrating from the record at every rate update.
TEST_F(OrbitBinder, AnOrbitOpenAtTheDateGoesOnFromWhereItsIntegrationEnded) {
    TObjectSysSolar body = LinearAster(10.0, 0.5);
    body.Aster_orbit_Data.Eccentricity_e = 1.2;  // the stand-in's declination rate: an open orbit
    const double epoch = kJdOfDateZero + kDate + kTtMinusUt - 7305.0;
    body.Aster_orbit_Data.Elem_Epoch = epoch;
    const double ttOfDate = kJdOfDateZero + kDate + kTtMinusUt;
    TObjectPrecisionOrbit binder(FakeLibrary()), other(FakeLibrary());
    ASSERT_TRUE(binder.Init(0.8, 0.0, 0.0));
    ASSERT_TRUE(other.Init(0.8, 0.0, 0.0));
    binder.Syscoord = other.Syscoord = Geocentric_sys;
    double ra = 0, dec = 0, dist = 0, mag = 0, illum = 0;
    auto place = [&](TObjectPrecisionOrbit& b, double seconds) {
        fake.Reset();
        b.ComputeAsterPosition("", kDate + seconds / 86400.0, body.Aster_orbit_Data, ra, dec, dist, mag, illum);
        const double expected_ra =
            std::fmod(10.0 * kDeg + 0.5 * 86400.0 / 3600.0 * kDeg * (seconds / 86400.0 + 7305.0), 2.0 * kPi);
        EXPECT_NEAR(WrappedRaDifference(ra, expected_ra), 0.0, 1e-9) << seconds;
        return fake.LastIntegrationStart();
    };
    EXPECT_DOUBLE_EQ(place(binder, 0.0), epoch);
    // A rate update: places seconds apart, each one step on from the last.
    EXPECT_NEAR(place(binder, 3.0), ttOfDate, 1e-9);
    EXPECT_EQ(fake.Count("MET_ELEMENTS"), 0);
    EXPECT_EQ(fake.Count("INTEGRATION"), 1);
    EXPECT_NEAR(place(other, 4.0), ttOfDate + 3.0 / 86400.0, 1e-9);  // any binder of the library
    EXPECT_NEAR(place(binder, -2.0), ttOfDate + 4.0 / 86400.0, 1e-9);
    // Another body placed in between: the library no longer holds this one.
    fake.Reset();
    other.ComputeAsterPosition("", kDate, LinearAster(20.0, 0.1).Aster_orbit_Data, ra, dec, dist, mag, illum);
    EXPECT_DOUBLE_EQ(place(binder, 5.0), epoch);
    EXPECT_NEAR(place(binder, 6.0), ttOfDate + 5.0 / 86400.0, 1e-9);
    // A failure, or the states forgotten: from the record again.
    ForgetKeptOrbitStates();
    EXPECT_DOUBLE_EQ(place(binder, 7.0), epoch);
    binder.EnableIntegration = false;
    fake.Reset();
    binder.ComputeAsterPosition("", kDate, body.Aster_orbit_Data, ra, dec, dist, mag, illum);
    binder.EnableIntegration = true;
    EXPECT_DOUBLE_EQ(place(binder, 8.0), epoch);
}

TEST_F(OrbitBinder, PlanetsAndPlutoAndAnIndexOutOfBounds) {
    TObjectPrecisionOrbit binder(FakeLibrary());
    ASSERT_TRUE(binder.Init(0.8, 0.0, 0.0));
    double ra = 0, dec = 0;
    fake.Reset();
    binder.ComputePlanetePosition("", kDate, 4, ra, dec);
    EXPECT_EQ(fake.Count("COORD_PLANETE"), 1);
    EXPECT_NEAR(ra, 0.4, 1e-12);
    // The Earth has no geocentric place (the library gives zeros and a
    // parallax from a zero distance): refused, and the library is not asked.
    fake.Reset();
    ra = dec = 7.0;
    EXPECT_THROW(binder.ComputePlanetePosition("", kDate, 3, ra, dec), std::invalid_argument);
    EXPECT_EQ(fake.Calls().size(), 0u);
    EXPECT_EQ(ra, 7.0);
    binder.ComputePlanetePosition("", kDate, 10, ra, dec);
    const auto e = fake.Elements();
    // Pluto's built-in elements, osculating in 2025.
    EXPECT_DOUBLE_EQ(e[0], 2461000.5);
    EXPECT_DOUBLE_EQ(e[1], 2447705.4202988119);
    EXPECT_DOUBLE_EQ(e[2], 17.1758130930 * kDeg);
    EXPECT_DOUBLE_EQ(e[5], 0.247070464738);
    EXPECT_DOUBLE_EQ(e[6], 29.620115961810);
    EXPECT_DOUBLE_EQ(e[8], -0.7);

    // Index 11 raises before taking the lock: another thread holding it
    // does not make the call wait.
    std::thread holder([&] {
        std::lock_guard g(OrbitLibraryLock());
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_THROW(binder.ComputePlanetePosition("", kDate, 11, ra, dec), std::out_of_range);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(200));
    holder.join();
}

struct RateCase {
    double ra_arcsec_s, dec_arcsec_s;
    int places;
    double step_s;
};

TEST_F(OrbitBinder, TheStepIsHalvedWhileThePlacesLieMoreThan20ArcsecondsApart) {
    const RateCase cases[] = {
        {5.0 / 3600.0, 0.0, 2, 7200.0},  // a main-belt asteroid: 10″ in 2 h
        {0.002, 0.001, 2, 7200.0},       // 16″ in 2 h
        {0.1, 0.0, 8, 112.5},            // 11.25″ at 112.5 s
        {1.0, 0.0, 9, 56.25},            // never below 56.25 s: nine places
        {0.0, 0.5, 9, 56.25},
    };
    for (const RateCase& c : cases) {
        SCOPED_TRACE(c.ra_arcsec_s);
        std::unique_ptr<TAsterComputer> computer = std::make_unique<TOrbitAsterComputer>(FakeLibrary());
        ASSERT_TRUE(computer->Init(0.8, 0.1, 100.0, LinearAster(100.0, c.ra_arcsec_s, c.dec_arcsec_s)));
        fake.Reset();
        const TAsterPlaceRates r = computer->Compute_Aster_Comet_Speed(kDate);
        EXPECT_EQ(fake.Count("COORD_OBJET"), c.places);
        EXPECT_EQ(r.Name, "LINEAR");
        EXPECT_NEAR(r.RA2000, 100.0 * kDeg, 1e-9);
        EXPECT_NEAR(r.RA_speed, c.ra_arcsec_s, 1e-6 + 1e-6 * c.ra_arcsec_s);
        EXPECT_NEAR(r.DEC_speed, c.dec_arcsec_s, 1e-6 + 1e-6 * c.dec_arcsec_s);
    }
}

TEST_F(OrbitBinder, CrossingZeroHoursGivesTheTrueRateNotAFullTurn) {
    TOrbitAsterComputer computer(FakeLibrary());
    // 0.001° short of 24 h, moving east by 10″ an hour: over 0 h within the 2 h step.
    ASSERT_TRUE(computer.Init(0.8, 0.1, 100.0, LinearAster(359.999, 10.0 / 3600.0)));
    const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(kDate);
    EXPECT_NEAR(r.RA2000, 359.999 * kDeg, 1e-9);
    EXPECT_NEAR(r.RA_speed, 10.0 / 3600.0, 1e-6);
    // Westwards over 0 h the other way.
    TOrbitAsterComputer west(FakeLibrary());
    ASSERT_TRUE(west.Init(0.8, 0.1, 100.0, LinearAster(0.0005, -10.0 / 3600.0)));
    EXPECT_NEAR(west.Compute_Aster_Comet_Speed(kDate).RA_speed, -10.0 / 3600.0, 1e-6);
    EXPECT_NEAR(WrappedRaDifference(0.0, kPi), kPi, 1e-15);   // (−π, π]: π, not −π
    EXPECT_NEAR(WrappedRaDifference(kPi, 0.0), kPi, 1e-15);
}

TEST_F(OrbitBinder, APlaceThatIsNotANumberIsAFailureAndNeverReachesTheCaller) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Bad {
        const char* what;
        double node_deg, rate_deg_per_day, incl_deg;
    } bads[] = {{"declination NaN", 10.0, 0.0, nan}, {"right ascension NaN", nan, 0.0, 0.0},
                {"infinite motion", 10.0, inf, 0.0}};
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.what);
        TObjectSysSolar body = LinearAster(10.0, 1.0);
        body.Aster_orbit_Data.Ascending_node_Wo = b.node_deg;
        body.Aster_orbit_Data.Perihelie_Arg_w_ = b.rate_deg_per_day;
        body.Aster_orbit_Data.Inclinaison_i = b.incl_deg;
        TOrbitAsterComputer computer(FakeLibrary());
        ASSERT_TRUE(computer.Init(0.8, 0.1, 100.0, body));
        EXPECT_EQ(computer.Compute_Aster_Comet_Speed(kDate).Failure.rfind("orbite non calculable : ", 0), 0u);
    }
}

// An integration that fails is a failure with its reason, never zeros taken
// for a place; the same record is not integrated again (each attempt costs up
// to the integration's bound) until its elements change or the date moves on
// by more than a day.
TEST_F(OrbitBinder, AFailedIntegrationIsAFailureAndIsNotRetriedWithinADay) {
    fake.SetIntegrationFails(true);
    TOrbitAsterComputer computer(FakeLibrary());
    TObjectSysSolar body = LinearAster(10.0, 1.0);
    ASSERT_TRUE(computer.Init(0.8, 0.1, 100.0, body));
    TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(kDate);
    EXPECT_EQ(r.Name, "LINEAR");
    EXPECT_EQ(r.Failure.rfind("orbite non calculable : intégration interrompue", 0), 0u) << r.Failure;
    const int attempts = fake.Count("INTEGRATION");
    EXPECT_EQ(attempts, 1);
    struct Later {
        const char* what;
        double days;
        bool changed;
        bool integrates;
    } laters[] = {{"an hour later", 1.0 / 24, false, false},
                  {"a day later", 0.99, false, false},
                  {"a day and a half later", 1.5, false, true},
                  {"other elements", 0.0, true, true}};
    for (const Later& l : laters) {
        SCOPED_TRACE(l.what);
        TObjectSysSolar b = body;
        if (l.changed) b.Aster_orbit_Data.Ascending_node_Wo += 1.0;
        TOrbitAsterComputer other(FakeLibrary());
        ASSERT_TRUE(other.Init(0.8, 0.1, 100.0, b));
        const int before = fake.Count("INTEGRATION");
        r = other.Compute_Aster_Comet_Speed(kDate + l.days);
        EXPECT_FALSE(r.Failure.empty());
        EXPECT_EQ(fake.Count("INTEGRATION") > before, l.integrates);
    }
    // Once the library integrates it again, the record has a place.
    fake.SetIntegrationFails(false);
    r = computer.Compute_Aster_Comet_Speed(kDate + 3.0);
    EXPECT_TRUE(r.Failure.empty()) << r.Failure;
    EXPECT_NEAR(r.RA_speed, 1.0, 1e-6);
}

// The library says why its integration left no place, and where the path
// got to: that reason is the failure the log (French) and the panel (the
// interface language) show, not one text for every reason.
TEST_F(OrbitBinder, TheLibrarysReasonForAFailureIsTheOneShown) {
    const struct {
        int code;
        double date;  // 0: the target
        int planet;
        const char* french;
        const char* shownPart;  // in the stand-in interface language
    } cases[] = {
        {3, 0, 0,
         "intégration interrompue le 2025-12-09 06:01 TT : plus de pas que son budget n'en accorde (30000 pas, et "
         "plus avec le temps parcouru)",
         "[en] intégration interrompue le 2025-12-09 06:01 TT : plus de pas que son budget"},
        {4, 2461040.625, 0,
         "intégration interrompue le 2025-12-31 03:00 TT : aucun pas, si court soit-il, ne tient l'erreur dans sa "
         "borne",
         "[en] intégration interrompue le 2025-12-31 03:00 TT : aucun pas"},
        {5, 0, 0, "intégration interrompue le 2025-12-09 06:01 TT : orbite hors du domaine de ses équations",
         "[en] intégration interrompue"},
        {6, 2461040.625, 3, "impact : la trajectoire entre dans la Terre le 2025-12-31 03:00 TT, pas de position au-delà",
         "[en] impact : la trajectoire entre dans [en] la Terre le 2025-12-31 03:00 TT"},
        {6, 2461040.625, 5, "impact : la trajectoire entre dans Jupiter le 2025-12-31 03:00 TT, pas de position au-delà",
         "entre dans [en] Jupiter le"},
        {6, 2461040.625, 0, "impact : la trajectoire entre dans le Soleil le 2025-12-31 03:00 TT, pas de position au-delà",
         "entre dans [en] le Soleil le"},
        {7, 2461040.625, 5,
         "capture par Jupiter : l'intégration a épuisé son budget de pas près de la planète le 2025-12-31 03:00 TT",
         "[en] capture par [en] Jupiter : l'intégration a épuisé son budget"},
        {2, 0, 0, "date à plus de 100 ans de l'époque des éléments (limite de l'intégration)",
         "[en] date à plus de 100 ans"},
    };
    for (const bool english : {false, true}) {
        if (english)
            platform::setUiTextLookup([](const char*, const char* french) { return std::string("[en] ") + french; });
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(english ? "shown, " : "French, ") + c.french);
            ForgetKeptOrbitStates();
            fake.Reset();
            fake.SetIntegrationFails(true);
            fake.SetFailureReason(c.code, c.date, c.planet);
            TOrbitAsterComputer computer(FakeLibrary());
            TObjectSysSolar body = LinearAster(10.0, 1.0);
            body.Aster_orbit_Data.Eccentricity_e = 0.5;
            ASSERT_TRUE(computer.Init(0.8, 0.1, 100.0, body));
            const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(kDate);
            EXPECT_EQ(r.Failure, std::string("orbite non calculable : ") + c.french);
            if (english) {
                EXPECT_EQ(r.FailureShown.rfind("[en] orbite non calculable : ", 0), 0u) << r.FailureShown;
                EXPECT_NE(r.FailureShown.find(c.shownPart), std::string::npos) << r.FailureShown;
            } else {
                EXPECT_EQ(r.FailureShown, r.Failure);
            }
        }
    }
    platform::setUiTextLookup(nullptr);
}

// A library that offers the sixteen routines alone (an older build, or
// another build of the interface, without ECHEC_INTEGRATION) is bound and
// places bodies; an integration it stops is still a failure, told without the
// reason the library cannot give.
TEST_F(OrbitBinder, ALibraryOfTheSixteenRoutinesAloneIsBoundAndItsFailuresHaveNoReason) {
    FakeHooks sixteen(minor_test::FakeLibraryOfSixteen());
    TObjectPrecisionOrbit binder(minor_test::FakeLibraryOfSixteen());
    ASSERT_NO_THROW(binder.Init(0.8, 0.1, 100.0));
    TOrbitAsterComputer computer(minor_test::FakeLibraryOfSixteen());
    TObjectSysSolar body = LinearAster(10.0, 1.0);
    ASSERT_TRUE(computer.Init(0.8, 0.1, 100.0, body));
    TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(kDate);
    EXPECT_TRUE(r.Failure.empty()) << r.Failure;
    EXPECT_NEAR(r.RA_speed, 1.0, 1e-6);

    ForgetKeptOrbitStates();
    sixteen.SetIntegrationFails(true);
    for (const bool english : {false, true}) {
        SCOPED_TRACE(english ? "shown" : "French");
        if (english)
            platform::setUiTextLookup([](const char*, const char* french) { return std::string("[en] ") + french; });
        ForgetKeptOrbitStates();
        TOrbitAsterComputer failing(minor_test::FakeLibraryOfSixteen());
        ASSERT_TRUE(failing.Init(0.8, 0.1, 100.0, body));
        r = failing.Compute_Aster_Comet_Speed(kDate + 5.0);
        EXPECT_EQ(r.Failure, "orbite non calculable : intégration interrompue, sans raison donnée par la bibliothèque "
                             "d'orbites");
        EXPECT_EQ(r.FailureShown, english ? "[en] orbite non calculable : [en] intégration interrompue, sans raison "
                                            "donnée par la bibliothèque d'orbites"
                                          : r.Failure);
    }
    platform::setUiTextLookup(nullptr);
}

TEST_F(OrbitBinder, TwoThreadsNeverInterleaveTheirSequencesInTheLibrary) {
    fake.SetSleepMicros(200);  // widen every window a second thread could slip into
    TOrbitAsterComputer slow(FakeLibrary()), fast(FakeLibrary());
    ASSERT_TRUE(slow.Init(0.8, 0.1, 100.0, LinearAster(50.0, 5.0 / 3600.0)));
    ASSERT_TRUE(fast.Init(0.8, 0.1, 100.0, LinearAster(200.0, 1.0)));
    TAsterPlaceRates rs[2][10];
    std::thread a([&] {
        for (auto& r : rs[0]) r = slow.Compute_Aster_Comet_Speed(kDate);
    });
    std::thread b([&] {
        for (auto& r : rs[1]) r = fast.Compute_Aster_Comet_Speed(kDate);
    });
    a.join();
    b.join();
    EXPECT_EQ(fake.Interleavings(), 0);
    // From each MET_ELEMENTS to its PRECESSION_AD, one thread only.
    const auto log = fake.Log();
    std::string owner;
    for (const auto& line : log) {
        const std::string name = line.substr(0, line.find('@')), thread = line.substr(line.find('@') + 1);
        if (name == "MET_ELEMENTS") {
            owner = thread;
        } else if (!owner.empty()) {
            EXPECT_EQ(thread, owner) << name;
        }
        if (name == "PRECESSION_AD") owner.clear();
    }
    for (const auto& r : rs[0]) EXPECT_NEAR(r.RA_speed, 5.0 / 3600.0, 1e-6);
    for (const auto& r : rs[1]) EXPECT_NEAR(r.RA_speed, 1.0, 1e-5);
}

}  // namespace
}  // namespace zarvik
