// The trajectory of a pass for the command thread and the second-by-second
// details of a pass, with the sky chart's geometry.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "moving_targets/satellites/pass_details.h"
#include "moving_targets/satellites/pass_trajectory.h"
#include "moving_targets/satellites/sgp_time.h"
#include "pass_test_support.h"

namespace zarvik {
namespace {

using namespace pass_test;

// One second in days, the unit of the date-times here.
constexpr double kSecond = 1.0 / 86400.0;

// The ISS pass of 58°, as the search finds it.
TPassageSat ChosenPass() {
    // The second golden row gives the rise. The window opens 300 s before it and lasts 1800 s,
    // which leaves 1500 s for the pass to end; any other number of passes found stops the test
    // here.
    const auto golden = GoldenPasses();
    TPassSearchSettings s;
    s.Start = DateTimeOfJulianDate(golden[1].riseJd) - 300.0 * kSecond;
    s.WindowHours = 0.5;
    s.MinElevationDeg = 10.0;
    const auto result = SearchPasses(FixtureElements("ISS (ZARYA)"), Site(), s);
    if (result.Passes.size() != 1) throw std::runtime_error("expected one pass");
    return result.Passes[0];
}

// Moves the closing time alone: the maximum and the other fields stay those of the full pass, so
// the result is fit for tests of length and timing, not of the pass's shape.
TPassageSat PassOfSeconds(double seconds) {
    TPassageSat p = ChosenPass();
    p.DateDown = p.DateUp + seconds * kSecond;
    return p;
}

// The length is rounded to whole seconds first and then multiplied by four. 600.4 s gives 600 and
// 2400 samples, where rounding 600.4 × 4 = 2401.6 directly would give 2402.
TEST(Trajectory, SampleCountRoundsHalvesToEven) {
    const TElemSat iss = FixtureElements("ISS (ZARYA)");
    const std::vector<std::pair<double, std::size_t>> cases = {
        {600.4, 2400}, {600.5, 2400}, {601.5, 2408}, {599.6, 2400}, {0.6, 4}};
    for (const auto& [seconds, count] : cases) {
        const TPassageSat p = PassOfSeconds(seconds);
        TASatelliteTrackingStruc samples;
        ASSERT_EQ(BuildTrajectory(iss, Site(), &p, {}, 0.0, samples), TTrajectoryOutcome::Built);
        EXPECT_EQ(samples.size(), count) << seconds;
    }
    const TPassageSat p = PassOfSeconds(600.4);
    TASatelliteTrackingStruc samples;
    BuildTrajectory(iss, Site(), &p, {}, 0.0, samples);
    EXPECT_EQ(samples.front().SecFrom0, 0.0);
    // The last of 2400 samples lies at 599.75 s, one step before the rounded end; SecFrom0 is in
    // days, like the dates.
    EXPECT_DOUBLE_EQ(samples.back().SecFrom0, 2399 * 0.25 * kSecond);
    // Near day 39711 neighbouring doubles are about 7e-12 day apart, far more than this tolerance
    // of 1.2e-14 day. The two dates must therefore be the same double, and adding up steps one by
    // one could miss it.
    EXPECT_NEAR(samples.back().DateUTC, p.DateUp + 2399 * 0.25 * kSecond, 1e-9 * kSecond);
}

// Every field against a direct computation of the same instants; rates those
// of the quarter second the loop holds them, up to the next sample (the last
// element's up to the instant 0.25 s after it).
TEST(Trajectory, SamplesFollowTheSatellite) {
    const TElemSat iss = FixtureElements("ISS (ZARYA)");
    const TPassageSat pass = ChosenPass();
    TASatelliteTrackingStruc samples;
    ASSERT_EQ(BuildTrajectory(iss, Site(), &pass, {}, 0.0, samples), TTrajectoryOutcome::Built);
    // Also guards the fixed offsets from both ends used further down.
    ASSERT_GT(samples.size(), 1000u);

    TSatComputer computer;
    PlaceSatComputer(computer, Site());
    // Returns azimuth, elevation, right ascension and declination in radians, with refraction on.
    // The state has to be converted to kilometres before either place is computed from it.
    auto place = [&](TDateTime t) {
        const double jd = JulianDateOfDateTime(t);
        Tvector4 pos{}, vel{}, altaz{}, radec{};
        bool visible = false;
        EXPECT_TRUE(computer.SGP_Compute(iss, jd, pos, vel));
        TSatComputer::Convert_Sat_State(pos, vel);
        computer.Calculate_ALTAZ(pos, vel, computer.Obs_geodetic(), jd, true, altaz, visible);
        computer.Calculate_RADec(pos, vel, computer.Obs_geodetic(), jd, true, radec, visible);
        return std::array<double, 4>{altaz[0], altaz[1], radec[0], radec[1]};
    };
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, samples.size() / 2, samples.size() - 1}) {
        SCOPED_TRACE(k);
        const auto& s = samples[k];
        const TDateTime t = pass.DateUp + k * 0.25 * kSecond;
        const auto now = place(t), next = place(t + 0.25 * kSecond);
        EXPECT_TRUE(s.Valid);
        EXPECT_NEAR(s.DateUTC, t, 1e-9 * kSecond);
        // At Julian dates of this size one step between doubles is about 4.7e-10 day, so this
        // allows two steps of rounding.
        EXPECT_NEAR(s.DateJDD, JulianDateOfDateTime(t), 1e-9);
        EXPECT_EQ(s.SecFrom0Applied, -1.0);
        EXPECT_DOUBLE_EQ(s.Azimuth, now[0]);
        EXPECT_DOUBLE_EQ(s.Elevation, now[1]);
        EXPECT_DOUBLE_EQ(s.RA_App, now[2]);
        EXPECT_DOUBLE_EQ(s.DEC_App, now[3]);
        // The site's longitude is positive to the west, 6° E being stored as −6°, so it enters the
        // hour angle without a change of sign.
        EXPECT_NEAR(s.AH, HourAngle(t, TWestLongitude{Site().Longitude}, now[2]), 1e-12);
        EXPECT_EQ(s.SidePier, GermanSideForHourAngle(s.AH));
        // Rates in the direction of motion, wrapped across north and 0h.
        EXPECT_NEAR(s.SpeedAZ, AngleDiffPi(next[0], now[0]) * 4, 1e-12);
        // Times 4 turns the change over a quarter second into radians per second. Elevation and
        // declination need no wrapping, whereas an azimuth going from 359.99° to 0.01° must count
        // as +0.02°.
        EXPECT_NEAR(s.SpeedELV, (next[1] - now[1]) * 4, 1e-12);
        EXPECT_NEAR(s.SpeedRA, AngleDiffPi(next[2], now[2]) * 4, 1e-12);
        EXPECT_NEAR(s.SpeedDEC, (next[3] - now[3]) * 4, 1e-12);
        // The total speed is the angle travelled on the sky, not the root of the summed squares of
        // the two axis rates: a degree of azimuth is a shorter arc the higher the satellite
        // stands.
        EXPECT_NEAR(s.SpeedTot, AngularDistance(now[0], now[1], next[0], next[1]) * 4, 1e-12);
        EXPECT_FALSE(s.POMEnable);
        EXPECT_EQ(s.RA_App_POM_inv, 0.0);
    }
    // The elevation rises to the top and falls again; the rate's sign follows.
    const auto top = std::max_element(samples.begin(), samples.end(),
                                      [](const auto& a, const auto& b) { return a.Elevation < b.Elevation; });
    // These two samples lie 2.5 s after the start and 2.5 s before the end.
    EXPECT_GT(samples[10].SpeedELV, 0.0);
    EXPECT_LT(samples[samples.size() - 10].SpeedELV, 0.0);
    EXPECT_NEAR(top->Elevation, pass.MaxElv, 0.5 * kDegToRad);
}

// A test pass is the true pass replayed from a minute after the click: every
// sample keeps the true pass's hour angle, pier side, altitude and azimuth,
// and its right ascension is moved so that at the test date it lies at that
// hour angle. Clicks hours before the pass (test mode's use) and days after.
TEST(Trajectory, TestModeStartsSixtySecondsAfterTheClickAndKeepsTheHourAngle) {
    const TElemSat iss = FixtureElements("ISS (ZARYA)");
    const TPassageSat pass = PassOfSeconds(120.0);
    for (double leadDays : {-3.25, 10.0 / 24.0, 15.0 / 24.0}) {
        SCOPED_TRACE(leadDays);
        // A positive lead puts the click before the pass, a negative one after it: −3.25 is a
        // click three and a quarter days after the opening.
        const TDateTime now0 = pass.DateUp - leadDays;
        TASatelliteTrackingStruc real, test;
        BuildTrajectory(iss, Site(), &pass, {}, now0, real);
        BuildTrajectory(iss, Site(), &pass, TTrajectoryOptions{true, false}, now0, test);
        ASSERT_EQ(test.size(), 480u);
        EXPECT_NEAR(test[0].DateUTC, now0 + 60.0 * kSecond, 1e-9 * kSecond);
        // Each date carries its own rounding, so a difference of two can be off by about 7e-12
        // day; the tolerance of 1.2e-11 day leaves room for that.
        for (std::size_t k = 1; k < test.size(); ++k)
            ASSERT_NEAR(test[k].DateUTC - test[k - 1].DateUTC, 0.25 * kSecond, 1e-6 * kSecond);
        // A stride of 17 samples is 4.25 s, so the checks fall on all four quarters of a second.
        for (std::size_t k = 0; k < test.size(); k += 17) {
            SCOPED_TRACE(k);
            EXPECT_NEAR(AngleDiffPi(test[k].AH, real[k].AH), 0.0, 1e-9);
            EXPECT_EQ(test[k].SidePier, real[k].SidePier);
            // Recomputes the hour angle from the moved right ascension at the test date. With a
            // click 10 h before the pass the replay runs 9 h 59 min early, sidereal time is about
            // 10 h 0 min 38 s less, and the right ascension must drop by as much.
            EXPECT_NEAR(AngleDiffPi(HourAngle(test[k].DateUTC, TWestLongitude{Site().Longitude}, test[k].RA_App),
                                    real[k].AH),
                        0.0, 1e-6);
            EXPECT_DOUBLE_EQ(test[k].DEC_App, real[k].DEC_App);
            EXPECT_DOUBLE_EQ(test[k].Azimuth, real[k].Azimuth);
            // The Julian date stays that of the true pass while DateUTC moves, so in test mode the
            // two fields name different instants.
            EXPECT_DOUBLE_EQ(test[k].DateJDD, real[k].DateJDD);
            // All samples are shifted by the same time, hence by the same angle, which leaves the
            // rate as it was.
            EXPECT_NEAR(test[k].SpeedRA, real[k].SpeedRA, 1e-9);
            // The shift can carry the right ascension past either end of the turn, so it has to be
            // wrapped again.
            EXPECT_GE(test[k].RA_App, 0.0);
            EXPECT_LT(test[k].RA_App, kTwoPi);
        }
    }
}

TEST(Trajectory, NoChosenOrEndedPassGivesNoTrajectory) {
    const TElemSat iss = FixtureElements("ISS (ZARYA)");
    // Filled beforehand, here and before each later call, so that an empty result proves the
    // builder clears old samples.
    TASatelliteTrackingStruc samples(5);
    EXPECT_EQ(BuildTrajectory(iss, Site(), nullptr, {}, 0.0, samples), TTrajectoryOutcome::NoPass);
    EXPECT_TRUE(samples.empty());
    TPassageSat open = ChosenPass();
    open.GoesDown = false;
    samples.resize(5);
    EXPECT_EQ(BuildTrajectory(iss, Site(), &open, {}, 0.0, samples), TTrajectoryOutcome::NoPass);
    EXPECT_TRUE(samples.empty());
    // 0.4 s rounds to 0 s and so to zero samples, which counts as having no pass.
    const TPassageSat instant = PassOfSeconds(0.4);  // no sample at all
    samples.resize(5);
    EXPECT_EQ(BuildTrajectory(iss, Site(), &instant, {}, 0.0, samples), TTrajectoryOutcome::NoPass);
    EXPECT_TRUE(samples.empty());
    EXPECT_STREQ(kNoPassSelectedText, "Aucun passage de satellite selectionné !");
}

// The option was never built: refused whatever the mount, instead of a
// trajectory without rates.
TEST(Trajectory, PointingModelOptionIsRefused) {
    const TPassageSat pass = PassOfSeconds(10.0);
    TASatelliteTrackingStruc samples;
    try {
        BuildTrajectory(FixtureElements("ISS (ZARYA)"), Site(), &pass, TTrajectoryOptions{false, true}, 0.0, samples);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "FATAL : FEATURE NOT IMPLEMENTED !!");
    }
    // Holds for an empty vector too: the rule is that a refusal leaves no sample marked valid.
    for (const auto& s : samples) EXPECT_FALSE(s.Valid);
}

TEST(Trajectory, FailedSamplesAreStoredInvalid) {
    TElemSat broken = FixtureElements("ISS (ZARYA)");
    // An eccentricity above 1 makes the propagation fail at each instant. The pass itself is found
    // with the intact elements, so the length is still known: 10 s keep their 40 places and the
    // outcome is Built.
    broken.eo = 1.5;
    const TPassageSat pass = PassOfSeconds(10.0);
    TASatelliteTrackingStruc samples;
    ASSERT_EQ(BuildTrajectory(broken, Site(), &pass, {}, 0.0, samples), TTrajectoryOutcome::Built);
    ASSERT_EQ(samples.size(), 40u);
    for (const auto& s : samples) {
        EXPECT_FALSE(s.Valid);
        EXPECT_EQ(s.Azimuth, 0.0);
        EXPECT_EQ(s.DateUTC, 0.0);
    }
}

// The button's whole flow: build, prediction file, loop settings.
TEST(Trajectory, BuildFlowMessagesAndSettings) {
    // One request is carried through four runs, each changing a few fields, and the loop settings
    // outlive a run. The order matters: each I_val differs from the one before, which shows
    // whether that run stored its settings.
    const TElemSat iss = FixtureElements("ISS (ZARYA)");
    const TPassageSat pass = PassOfSeconds(3.0);
    // The process number keeps test processes running at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() / ("zarvik_flow_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    TTrajectoryRequest request;
    request.Elements = &iss;
    request.Site = Site();
    request.SatelliteName = "ISS (ZARYA) [25544]";
    request.Legend = "legend";
    request.Details = {"row 1"};
    request.PassesFolder = folder.string();
    request.LoopSettings.PID = {0.5, 0.25, 0.125};

    // No pass: the message, no trajectory, the settings stored, the dialog closes.
    auto result = RunTrajectoryBuild(request);
    EXPECT_EQ(result.Outcome, TTrajectoryOutcome::NoPass);
    EXPECT_TRUE(result.Samples.empty());
    EXPECT_EQ(result.ErrorBoxes, std::vector<std::string>{kNoPassSelectedText});
    EXPECT_TRUE(result.Close);
    EXPECT_EQ(SnapshotSatelliteLoopSettings().PID.I_val, 0.25);

    // A pass: the trajectory and its prediction file.
    request.Pass = &pass;
    request.LoopSettings.PID.I_val = 0.75;
    result = RunTrajectoryBuild(request);
    EXPECT_EQ(result.Outcome, TTrajectoryOutcome::Built);
    EXPECT_EQ(result.Samples.size(), 12u);
    EXPECT_TRUE(result.ErrorBoxes.empty());
    EXPECT_TRUE(result.Close);
    // The file is named after the first sample's date.
    EXPECT_EQ(result.PredictionPath,
              (folder / PredictionFileName(request.SatelliteName, result.Samples[0].DateUTC)).string());
    EXPECT_TRUE(std::filesystem::exists(result.PredictionPath));
    EXPECT_EQ(SnapshotSatelliteLoopSettings().PID.I_val, 0.75);

    // The file cannot be written: its message, and the trajectory still goes.
    request.PassesFolder = (folder / "missing").string();
    result = RunTrajectoryBuild(request);
    EXPECT_EQ(result.Samples.size(), 12u);
    ASSERT_EQ(result.ErrorBoxes.size(), 1u);
    // A match at position 0 means that the message starts with this text; the path after it varies
    // from run to run.
    EXPECT_EQ(result.ErrorBoxes[0].rfind("Erreur lors de l'écriture de \"", 0), 0u);
    EXPECT_TRUE(result.Close);

    // The pointing-model option: the error, the dialog stays open, nothing stored.
    request.Options.PointingModel = true;
    request.LoopSettings.PID.I_val = 9.0;
    result = RunTrajectoryBuild(request);
    // The folder is still the missing one, yet there is a single message: the refusal comes before
    // any attempt to write the file.
    EXPECT_EQ(result.ErrorBoxes,
              std::vector<std::string>{"Erreur de construction de trajectoire : FATAL : FEATURE NOT IMPLEMENTED !!"});
    EXPECT_FALSE(result.Close);
    // Still the value of the earlier runs, not 9.0.
    EXPECT_EQ(SnapshotSatelliteLoopSettings().PID.I_val, 0.75);
    std::filesystem::remove_all(folder);
}

// Columns count from 1, a short line is padded with blanks up to the column, and text overwrites
// what is there. Even an empty text pads: column 9 turns four characters into eight.
TEST(PassDetails, PutTextAtColumn) {
    struct Case {
        std::string line, text;
        int column;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "ab", 1, "ab"},      {"", "ab", 4, "   ab"},      {"xxxxxx", "ab", 3, "xxabxx"},
        {"xxxx", "abc", 3, "xxabc"}, {"xxxx", "", 9, "xxxx    "}};
    for (auto c : cases) {
        PutTextAtColumn(c.line, c.text, c.column);
        EXPECT_EQ(c.line, c.expected);
    }
}

TEST(PassDetails, TableOfTheSeconds) {
    const TElemSat iss = FixtureElements("ISS (ZARYA)");
    const TPassageSat pass = ChosenPass();
    const auto details = ComputePassDetails(iss, Site(), pass);
    ASSERT_TRUE(details.Computed);
    // Same rounding to whole seconds as the trajectory, but with one row per second. The four
    // extra lines are the three of the element set and its date.
    const auto n = static_cast<std::size_t>(std::llround(std::nearbyint((pass.DateDown - pass.DateUp) * 86400)));
    ASSERT_EQ(details.Lines.size(), n + 4);
    // Headers at their columns.
    const std::vector<std::pair<std::size_t, std::string>> headers = {
        {0, "Date"}, {25, "Sec"}, {31, "AZ ("}, {106, "Alpha (°/s)"}, {218, "Norme (kms)"}};
    // Offsets here count bytes from 0.
    for (const auto& [col, text] : headers) EXPECT_EQ(details.Legend.compare(col, text.size(), text), 0) << text;
    // Row 1: the second after the opening.
    const std::string& row = details.Lines[0];
    // The first 19 characters are the date and time to the second, as in 30/12/1899 00:00:00; the
    // fraction follows the point.
    EXPECT_EQ(row.substr(0, 19), DetailDateText(pass.DateUp + kSecond).substr(0, 19));
    EXPECT_EQ(row[19], '.');
    EXPECT_EQ(row.substr(25, 2), "1 ");
    // Row index n − 1 shows second n, so the table includes the closing second and leaves out the
    // opening.
    EXPECT_EQ(details.Lines[n - 1].substr(25, std::to_string(n).size()), std::to_string(n));
    EXPECT_EQ(details.Lines[n], iss.RawTLE[0].str());
    EXPECT_EQ(details.Lines[n + 2], iss.RawTLE[2].str());
    // Day 0 of a date-time, matching the 0.0 that FixtureElements passes when it converts the set.
    EXPECT_EQ(details.Lines[n + 3], "TLE DATE considered (UTC) : 30/12/1899 00:00:00");
    // The opening's azimuth and the end labels.
    char az[32];
    std::snprintf(az, sizeof az, "%1.1f °", pass.AZUp * kRadToDeg);
    EXPECT_EQ(details.AZStart, az);
    EXPECT_NE(details.AHEnd, "?");
    EXPECT_EQ(details.AHEnd.substr(details.AHEnd.size() - 2), " H");
    // Dots: radius 1 in the first half of the pass, 2 in the second.
    ASSERT_FALSE(details.Dots.empty());
    EXPECT_EQ(details.Dots.front().Radius, 1);
    EXPECT_EQ(details.Dots.back().Radius, 2);
    ASSERT_TRUE(details.SunMarkerTime.has_value());
    // The division is between integers: a pass of 601 s puts the marker at second 300.
    EXPECT_NEAR(*details.SunMarkerTime, pass.DateUp + static_cast<double>(n / 2) * kSecond, 1e-9);

    TPassageSat open = pass;
    // Without a closing time there is no number of seconds to tabulate.
    open.GoesDown = false;
    EXPECT_FALSE(ComputePassDetails(iss, Site(), open).Computed);
}

TEST(SkyChart, PointsAndShading) {
    const auto chart = TSkyChartGeometry::ForImage(350, 350);
    EXPECT_EQ(chart.Mx, 175);
    EXPECT_EQ(chart.My, 175);
    EXPECT_EQ(chart.Radius, 158);  // 157.5, halves to even
    // The zenith is the centre and the horizon the circle. North is up, at y = 175 − 158 = 17, and
    // east is on the left, at x = 17, as when looking up at the sky.
    const std::vector<std::tuple<double, double, int, int>> cases = {
        {0, kPi / 2, 175, 175}, {0, 0, 175, 17}, {kPi / 2, 0, 17, 175}, {kPi, 0, 175, 333}, {3 * kPi / 2, 0, 333, 175}};
    for (const auto& [az, el, x, y] : cases) EXPECT_EQ(SkyChartPoint(chart, az, el), std::make_pair(x, y));
    EXPECT_EQ(GradientLevel(0.0), 0.0);
    EXPECT_EQ(GradientLevel(1.0), 1.0);
    EXPECT_EQ(GradientLevel(0.5), 0.0);  // slightly negative, clamped
    EXPECT_NEAR(GradientLevel(0.9), 0.26289989024103, 1e-12);
    // 0.2584 × 255 = 65.9 rounds to 66, hex 42, repeated in all three colour bytes to give a grey.
    EXPECT_EQ(GradientColor(142, 158), 0x424242u);  // level 0.2584
    EXPECT_EQ(GradientColor(0, 158), 0x000000u);
    EXPECT_EQ(GradientColor(158, 158), 0xFFFFFFu);
}

}  // namespace
}  // namespace zarvik
