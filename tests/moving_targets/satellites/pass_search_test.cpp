// The pass search against skyfield's event search over a fixed day, its
// window and Sun rules, progress and cancel, and the texts of the pass list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/ephemeris/ephemerids.h"
#include "moving_targets/satellites/pass_search.h"
#include "moving_targets/satellites/sgp_time.h"
#include "pass_test_support.h"
#include "sgp4_test_support.h"

namespace zarvik {
namespace {

using namespace pass_test;
using sgp4_test::ElementsOf;
using namespace selector;

constexpr double kSecond = 1.0 / 86400.0;

// Refraction of the computer's standard atmosphere, degrees, at h degrees.
double RefractionDeg(double h) { return 1.02 / std::tan((h + 10.3 / (h + 5.11)) * kDegToRad) / 60.0; }

TPassSearchSettings DaySettings() {
    TPassSearchSettings s;
    s.Start = DateTimeOfJulianDate(kStartJulianDate);
    s.WindowHours = WindowHours(2);  // "1 J"
    s.MinElevationDeg = 10.0;
    s.SunMinDeg = -90.0;
    s.SunMaxDeg = 90.0;
    return s;
}

TEST(PassSearch, WindowHoursByItem) {
    const std::vector<std::pair<int, double>> cases = {{0, 6},       {1, 12},       {2, 24},   {3, 48},  {4, 72},
                                                       {8, 720},     {9, 1460.64},  {14, 8763.84},
                                                       {-1, 24},     {15, 24}};
    for (const auto& [index, hours] : cases) EXPECT_EQ(WindowHours(index), hours) << index;
    EXPECT_STREQ(kSearchWindowItems[2], "1 J");
    EXPECT_STREQ(kSearchWindowItems[14], "1 An");
}

// Rise, culmination and set of every pass of the day against skyfield. The
// pass opens one sample after the first sample above the minimum height (so
// up to two samples after the crossing) and ends at the first sample below;
// refraction lifts the computed elevation, moving both crossings outwards by
// the refraction over the elevation rate.
TEST(PassSearch, PassesOfTheDayMatchTheReference) {
    const auto golden = GoldenPasses();
    ASSERT_EQ(golden.size(), 9u);
    int eclipsed = 0;
    for (const char* name : {"ISS (ZARYA)", "POLAR TEST"}) {
        SCOPED_TRACE(name);
        const auto result = SearchPasses(FixtureElements(name), Site(), DaySettings());
        EXPECT_FALSE(result.Cancelled);
        EXPECT_EQ(result.Samples, 14401);
        std::vector<GoldenPass> expected;
        for (const auto& g : golden)
            if (g.satellite == name) expected.push_back(g);
        ASSERT_EQ(result.Passes.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(i);
            const TPassageSat& p = result.Passes[i];
            const GoldenPass& g = expected[i];
            EXPECT_EQ(p.Index, static_cast<int>(i + 1));
            EXPECT_TRUE(p.GoesDown);
            const double refraction = RefractionDeg(10.0);
            const double riseShift = refraction / g.riseRate + 1.0, setShift = refraction / g.setRate + 1.0;
            const double rise = DateTimeOfJulianDate(g.riseJd), set = DateTimeOfJulianDate(g.setJd);
            EXPECT_GE(p.DateUp, rise - riseShift * kSecond);
            EXPECT_LE(p.DateUp, rise + 12.0 * kSecond + 1.0 * kSecond);
            EXPECT_GE(p.DateDown, set + (0.0 - setShift) * kSecond);
            EXPECT_LE(p.DateDown, set + 6.0 * kSecond + 1.0 * kSecond);
            EXPECT_NEAR(p.DateMax, DateTimeOfJulianDate(g.maxJd), 7.0 * kSecond);
            // The highest sample lies within 3 s of the top.
            const double maxDeg = g.maxElevationDeg + RefractionDeg(g.maxElevationDeg);
            EXPECT_LE(p.MaxElv * kRadToDeg, maxDeg + 0.05);
            EXPECT_GE(p.MaxElv * kRadToDeg, maxDeg - 3.0 * g.maxSpeed - 0.05);
            EXPECT_NEAR(p.Speedmax * kRadToDeg, g.maxSpeed, 0.05 * g.maxSpeed);
            EXPECT_GT(p.AltkmUp, 300.0);
            EXPECT_LT(p.AltkmUp, 1000.0);
            // Azimuths and the Sun at the top agree with a direct computation.
            const auto sun = SunElevation(p.DateMax, Site().Longitude, Site().Latitude);
            ASSERT_TRUE(sun.has_value());
            EXPECT_DOUBLE_EQ(p.SunElv, *sun);
            // So does the shadow there.
            TSatComputer computer;
            Tvector4 pos{}, vel{}, sol{};
            const double jd = JulianDateOfDateTime(p.DateMax);
            ASSERT_TRUE(computer.SGP_Compute(FixtureElements(name), jd, pos, vel));
            TSatComputer::Convert_Sat_State(pos, vel);
            TSatComputer::Calculate_Solar_Position(jd, sol);
            double depth = 0;
            EXPECT_EQ(p.EclipseSat, TSatComputer::Sat_Eclipsed(pos, sol, depth));
            eclipsed += p.EclipseSat ? 1 : 0;
        }
    }
    EXPECT_GT(eclipsed, 0);  // both outcomes met
    EXPECT_LT(eclipsed, 9);
}

TEST(PassSearch, RisingAtTheStartOpensAtTheSecondSample) {
    const auto golden = GoldenPasses();
    const GoldenPass& g = golden[1];  // ISS, 58° pass
    TPassSearchSettings s = DaySettings();
    s.Start = DateTimeOfJulianDate(g.riseJd) + 60.0 * kSecond;  // above 10° and climbing
    s.WindowHours = 1.0;
    const auto rising = SearchPasses(FixtureElements(g.satellite), Site(), s);
    ASSERT_FALSE(rising.Passes.empty());
    EXPECT_NEAR(rising.Passes[0].DateUp, s.Start + 6.0 * kSecond, 1e-3 * kSecond);

    s.Start = DateTimeOfJulianDate(g.maxJd) + 30.0 * kSecond;  // above 10° and descending
    const auto descending = SearchPasses(FixtureElements(g.satellite), Site(), s);
    for (const auto& p : descending.Passes) EXPECT_GT(p.DateUp, DateTimeOfJulianDate(g.setJd));
}

// The Sun is tested where a candidate could start only: once the satellite
// climbs past a candidate the pass is open whatever the Sun does; a Sun that
// enters the window while the satellite descends opens nothing; one that
// enters while it still climbs opens the pass late.
TEST(PassSearch, SunWindowIsTestedAtTheCandidateOnly) {
    const TElemSat iss = FixtureElements("POLAR TEST");
    const auto golden = GoldenPasses();
    TPassSearchSettings s = DaySettings();
    s.Start = DateTimeOfJulianDate(golden[7].riseJd) - 600.0 * kSecond;  // a morning pass: the Sun climbs
    s.WindowHours = 0.5;
    const auto all = SearchPasses(iss, Site(), s);
    ASSERT_EQ(all.Passes.size(), 1u);
    const TPassageSat& pass = all.Passes[0];
    const auto sunAt = [](TDateTime t) { return *SunElevation(t, Site().Longitude, Site().Latitude) * kRadToDeg; };
    const double atCandidate = sunAt(pass.DateUp - 6.0 * kSecond), atTop = pass.SunElv * kRadToDeg;
    const double atDown = sunAt(pass.DateDown);
    ASSERT_GT(atTop - atCandidate, 0.3);
    ASSERT_GT(atDown - atTop, 0.3);
    EXPECT_DOUBLE_EQ(pass.SunElv * kRadToDeg, sunAt(pass.DateMax));

    // In the window at the candidate only: listed, with the Sun of the top.
    TPassSearchSettings window = s;
    window.SunMinDeg = -90, window.SunMaxDeg = (atCandidate + atTop) / 2;
    auto listed = SearchPasses(iss, Site(), window);
    ASSERT_EQ(listed.Passes.size(), 1u);
    EXPECT_EQ(listed.Passes[0].DateUp, pass.DateUp);
    EXPECT_EQ(listed.Passes[0].DateDown, pass.DateDown);
    EXPECT_DOUBLE_EQ(listed.Passes[0].SunElv, pass.SunElv);

    // Entering after the top: nothing.
    window.SunMinDeg = (atTop + atDown) / 2, window.SunMaxDeg = 90;
    EXPECT_TRUE(SearchPasses(iss, Site(), window).Passes.empty());

    // Entering on the way up: the pass opens late, one sample after the
    // first sample with the Sun inside.
    window.SunMinDeg = (atCandidate + atTop) / 2;
    listed = SearchPasses(iss, Site(), window);
    ASSERT_EQ(listed.Passes.size(), 1u);
    EXPECT_GT(listed.Passes[0].DateUp, pass.DateUp);
    EXPECT_GT(sunAt(listed.Passes[0].DateUp - 6.0 * kSecond), window.SunMinDeg);
    EXPECT_LE(sunAt(listed.Passes[0].DateUp - 12.0 * kSecond), window.SunMinDeg);

    // The window is (Smin, Smax]: a bound equal to the Sun counts only above.
    window.SunMinDeg = -90, window.SunMaxDeg = atCandidate;
    EXPECT_EQ(SearchPasses(iss, Site(), window).Passes.size(), 1u);
    window.SunMinDeg = atCandidate, window.SunMaxDeg = (atCandidate + atTop) / 2;
    ASSERT_EQ(SearchPasses(iss, Site(), window).Passes.size(), 1u);
    EXPECT_GT(SearchPasses(iss, Site(), window).Passes[0].DateUp, pass.DateUp);
}

TEST(PassSearch, PassStillUpAtTheEndHasNoEnd) {
    const auto golden = GoldenPasses();
    TPassSearchSettings s = DaySettings();
    s.Start = DateTimeOfJulianDate(golden[1].riseJd) - 120.0 * kSecond;
    s.WindowHours = 5.0 / 60.0;  // ends while the pass is up
    auto result = SearchPasses(FixtureElements("ISS (ZARYA)"), Site(), s);
    ASSERT_EQ(result.Passes.size(), 1u);
    TPassageSat& p = result.Passes[0];
    EXPECT_FALSE(p.GoesDown);
    const auto row = PassListRow(p);
    EXPECT_EQ(row[1], "N/D");
    EXPECT_EQ(row[11], "N/D");
    EXPECT_EQ(row[12], "N/D");
    EXPECT_EQ(p.Duree, 1e50);
}

TEST(PassSearch, ProgressEvery120SamplesAndCancel) {
    TPassSearchSettings s = DaySettings();
    s.WindowHours = 6.0;  // N = 3600
    std::vector<double> percents;
    std::vector<int> counts;
    TPassSearchProgress progress{[&](double p) {
                                     percents.push_back(p);
                                     return true;
                                 },
                                 [&](int n) { counts.push_back(n); }};
    const auto full = SearchPasses(FixtureElements("ISS (ZARYA)"), Site(), s, &progress);
    ASSERT_EQ(percents.size(), 31u);
    EXPECT_EQ(percents.front(), 0.0);
    EXPECT_NEAR(percents[1], 120.0 / 3600.0 * 100.0, 1e-12);
    EXPECT_EQ(percents.back(), 100.0);
    ASSERT_EQ(counts.size(), full.Passes.size());
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], static_cast<int>(i + 1));

    int calls = 0;
    TPassSearchProgress cancelling{[&](double) { return ++calls < 2; }, nullptr};
    const auto cancelled = SearchPasses(FixtureElements("ISS (ZARYA)"), Site(), s, &cancelling);
    EXPECT_TRUE(cancelled.Cancelled);
    EXPECT_EQ(cancelled.Samples, 120);
}

TEST(PassSearch, FailingPropagationFindsNothing) {
    TElemSat broken = FixtureElements("ISS (ZARYA)");
    broken.eo = 1.5;  // no orbit: every sample fails
    TPassSearchSettings s = DaySettings();
    s.WindowHours = 1.0;
    const auto result = SearchPasses(broken, Site(), s);
    EXPECT_TRUE(result.Passes.empty());
    EXPECT_EQ(result.Samples, 601);
}

// A set that decays during the window: the model refuses it from the decay
// on (never a place under the surface), and the search stops there.
TEST(PassSearch, DecayedSetEndsTheSearch) {
    const TElemSat decaying =
        ElementsOf("29141", "1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
                   "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828");
    TPassSearchSettings s = DaySettings();
    s.Start = DateTimeOfJulianDate(decaying.julian_epoch);
    s.WindowHours = WindowHours(14);  // "1 An"
    s.MinElevationDeg = 0.0;
    const auto result = SearchPasses(decaying, Site(), s);
    EXPECT_TRUE(result.Decayed);
    // Down between 420 and 440 minutes after the epoch (the revised model's
    // verification output), at 10 samples a minute.
    EXPECT_GT(result.Samples, 4200);
    EXPECT_LE(result.Samples, 4401);
    for (const auto& p : result.Passes) EXPECT_LT(p.DateUp, s.Start + 440.0 / 1440.0);

    // A set in orbit all the window long is not decayed.
    s.WindowHours = 1.0;
    EXPECT_FALSE(SearchPasses(FixtureElements("ISS (ZARYA)"), Site(), s).Decayed);
}

// A 12-hour resonant set whose epoch lost its point, read without the
// compile's checks: its epoch is no date, every sample is refused at once,
// and the search returns (the integrator never steps towards 6e12 days).
TEST(PassSearch, MalformedEpochFindsNothingAndReturns) {
    const TElemSat malformed =
        ElementsOf("21897", "1 21897U 92011A   06176 02341244 -.00001273  00000-0 -13525-3 0  3044",
                   "2 21897  62.1749 198.0096 7421690 253.0462  20.1561  2.01269994104880");
    ASSERT_EQ(malformed.ideep, 1);
    TPassSearchSettings s = DaySettings();
    const auto result = SearchPasses(malformed, Site(), s);
    EXPECT_TRUE(result.Passes.empty());
    EXPECT_EQ(result.Samples, 14401);
    EXPECT_FALSE(result.Decayed);
}

TEST(PassListTexts, Durations) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "Maintenant"},
        {1.0 / 86400, "???"},
        {0.5 / 86400, "???"},
        {-1.0, "???"},
        {30.0 / 86400, "30.0  seconde(s)"},
        {90.0 / 86400, "1.5  minute(s)"},
        {1.5 / 24, "1.5  heure(s)"},
        {1.5, "1.5  jour(s)"},
        {62.0, "2.0  mois"},
        {730.5, "2.0  année(s)"},
    };
    for (const auto& [days, text] : cases) EXPECT_EQ(DurationText(days), text) << days;
}

TEST(PassListTexts, CompassPoints) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "N"},     {11.24, "N"},   {11.25, "NNE"}, {45.0, "NE"},  {67.5, "EEN"},  {90.0, "E"},
        {180.0, "S"},   {202.5, "SSO"}, {247.5, "OOS"}, {270.0, "O"},  {292.5, "OON"}, {326.0, "NO"}, {330.0, "NNO"},
        {348.75, "N"},  {359.9, "N"},   {360.0, "?"},   {-0.1, "?"},   {NAN, "?"}};
    for (const auto& [deg, text] : cases) EXPECT_EQ(CompassPointText(deg), text) << deg;
}

TEST(PassListTexts, AngularSpeeds) {
    const std::vector<std::pair<double, std::string>> cases = {
        {0.0, "0 ''/sec"},        {12.3456, "12.35 ''/sec"}, {60.0, "60 ''/sec"},   {90.0, "1.5 '/sec"},
        {3600.0, "60 '/sec"},     {3672.0, "1.02 °/sec"},    {-1800.0, "-30 '/sec"}, {0.000001, "1E-6 ''/sec"},
        {9.9999999e-6, "0.00001 ''/sec"}, {9.9994e-6, "9.999E-6 ''/sec"},
        {3600.0 * 12346.0, "1.235E4 °/sec"}};
    for (const auto& [v, text] : cases) EXPECT_EQ(AngularSpeedText(v), text) << v;
}

TEST(PassListTexts, RowOfAnEndedPass) {
    TPassageSat p;
    p.Index = 3;
    p.DateUp = 39711.5;  // 2008-09-20 12:00
    p.DateMax = p.DateUp + 300.0 / 86400;
    p.DateDown = p.DateUp + 600.0 / 86400;
    p.GoesDown = true;
    p.AZUp = 200 * kDegToRad;
    p.MaxAz = 45 * kDegToRad;
    p.AZDwn = 10 * kDegToRad;
    p.MaxElv = 57.6 * kDegToRad;
    p.SunElv = -12.4 * kDegToRad;
    p.Speedmax = 1.5 * kDegToRad;
    p.AltkmUp = 351.6;
    p.EclipseSat = true;
    const auto row = PassListRow(p);
    const std::array<std::string, 13> expected = {"3",      "10.0  minute(s)",     "-12",    "20/09/2008 12:00:00",
                                                  "200 (SSO)", "20/09/2008 12:05:00", "58",     "45 (NE)",
                                                  "1.5 °/sec", "Oui",                 "352",    "20/09/2008 12:10:00",
                                                  "10 (N)"};
    EXPECT_EQ(row, expected);
    EXPECT_NEAR(p.Duree, 600.0 / 86400, 1e-12);
    EXPECT_EQ(PassTimingText(p, p.DateUp - 1.5 / 24), "Passage 20/09/2008 12:00:00  dans  1.5  heure(s)");
    EXPECT_EQ(PassTimingText(p, p.DateUp), "Passage 20/09/2008 12:00:00 est déjà passé !");
    EXPECT_EQ(PassCountText(4), "Nbre de passages trouvés : 4");
    EXPECT_EQ(NoPassText("1 J"), "Aucun passage sur les prochain(s) : 1 J !");
}

}  // namespace
}  // namespace zarvik
