// Satellite passes on an alt-azimuth mount against two simulated drives on
// the wall clock: the pre-positioning, the wait, the pass followed one speed
// change per sample with the PID closing an injected offset, both CSV logs,
// and the aborts during the wait and during the pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "simulated_drives_fixture.h"
#include "tests/support/synthetic_satellite_pass.h"

namespace zarvik::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Raw drive velocity of one arcsecond per second (ION 500: 102.4 µs cycle).
double RawPerArcsecPerSec(const THardware_Parameters& hw) {
    return hw.ParamsMiscION.NbStepsPerTour / 1296000.0 * 102.4e-6 * 65536.0;
}

Clock::time_point ToSystem(TDateTime utc) {
    const double unixSeconds = (utc - 25569.0) * 86400.0;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(unixSeconds)));
}

std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : line) {
        if (c == ',') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

// The value after a label of a CSV line.
double ValueAfter(const std::string& line, const std::string& label) {
    const auto f = Fields(line);
    for (std::size_t k = 0; k + 1 < f.size(); ++k)
        if (f[k] == label) return std::stod(f[k + 1]);
    ADD_FAILURE() << "no " << label << " in " << line;
    return 0.0;
}

class SatellitePassOnSimulatedDrives : public SimulatedDrivesHarness {
protected:
    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        std::lock_guard g(ProcessRecordsLock());
        savedPID = SatellitePID;
        savedMin = SatelliteCorrMinArcmin;
        savedMax = SatelliteCorrMaxArcmin;
        SatellitePID = {0.1, 0.0, 0.0};
        SatelliteCorrMinArcmin = 0.1;
        SatelliteCorrMaxArcmin = 120.0;
        GeneralParameters.MounType = Altaz_Mount;
        GeneralParameters.SatellitesTrack.UseVideoTrack = false;
        param.GenParam = GeneralParameters;
    }
    void TearDown() override {
        SimulatedDrivesHarness::TearDown();
        std::lock_guard g(ProcessRecordsLock());
        SatellitePID = savedPID;
        SatelliteCorrMinArcmin = savedMin;
        SatelliteCorrMaxArcmin = savedMax;
        std::error_code ec;
        fs::remove_all(passes, ec);
    }

    void connectAltaz() { connectMount(Altaz_Mount); }
    void connectMount(TMountType type) {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = type;
            param.GenParam = GeneralParameters;
        }
        markPoweredAndPhased();
        storeLastPosition(2.5, 0.6);
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->SatellitePassesPath = passes.string() + "/";
        auto recordOrder = runner->OrderTakenHook;
        runner->OrderTakenHook = [this, recordOrder](const TPostedOrder& o) {
            if (o.Order == Order_CompleteSatellitesTrack && completeTakenAt.load() == Clock::time_point{})
                completeTakenAt = Clock::now();
            recordOrder(o);
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }

    // A pass starting a little away from where the mount points.
    TASatelliteTrackingStruc passFromHere(double secondsAhead, int samples) {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        zarvik::testing::TSyntheticPass p;
        p.Azimuth0 = astro.AzimuthApp + 0.3 * kDegToRad;
        p.Elevation0 = astro.HauteurApp + 0.2 * kDegToRad;
        p.Heading = 0.4;
        p.RateRadPerSec = 0.5 * kDegToRad;
        p.Start = NowUTC() + secondsAhead / 86400.0;
        p.Samples = samples;
        p.Latitude = param.GenParam.Latitude_Rad;
        p.WestLongitude = param.GenParam.Longitude_Rad;
        return zarvik::testing::MakeSyntheticPass(p);
    }

    std::size_t count(const std::string& event) {
        const auto ev = eventList();
        return static_cast<std::size_t>(std::count(ev.begin(), ev.end(), event));
    }

    // The pass CSV log whose name holds the part given, or an empty path.
    fs::path passLog(const std::string& part) {
        if (!fs::exists(passes)) return {};
        for (const auto& e : fs::directory_iterator(passes))
            if (e.path().filename().string().find(part) != std::string::npos) return e.path();
        return {};
    }

    // The lines of a pass log once it holds at least `count` (the loop
    // writes its logs after handing the end of the pass over; the status log
    // is written before the loop's own).
    std::vector<std::string> waitForLines(const std::string& part, std::size_t count) {
        std::vector<std::string> lines;
        serveUntil(
            [&] {
                const fs::path p = passLog(part);
                lines = p.empty() ? std::vector<std::string>{} : ReadLines(p);
                return lines.size() >= count;
            },
            std::chrono::seconds(5));
        return lines;
    }

    // Velocities a drive received inside [from, to).
    std::vector<sim::SimCommandRecord> velocities(sim::SimulatedDrive& s, Clock::time_point from,
                                                  Clock::time_point to) {
        std::vector<sim::SimCommandRecord> out;
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetVelocity && r.received >= from && r.received < to) out.push_back(r);
        return out;
    }

    fs::path passes = fs::temp_directory_path() / ("zarvik_passes_" + std::to_string(::getpid()));
    std::atomic<Clock::time_point> completeTakenAt{Clock::time_point{}};
    TPIDStd savedPID;
    double savedMin = 0.0, savedMax = 0.0;
};

// From the pre-positioning to the end of the pass: one speed change per
// sample on each drive, in order and never before the sample's date; an
// elevation offset injected while the mount waits is closed by the PID;
// both CSV logs are written in their formats; the mount tracks afterwards.
TEST_F(SatellitePassOnSimulatedDrives, PassFollowedSampleBySampleWithTheOffsetClosed) {
    connectAltaz();
    runner->UpdatePIDTrajSatellites(0.3, 0.0, 0.0);
    const int n = 13;  // three seconds of pass
    const TASatelliteTrackingStruc pass = passFromHere(4.0, n);
    runner->SetTrackingSatelliteData("TEST SAT", pass, false, UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }));
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_WaitForSatellite);
    ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
    // Nothing is sent before the pass begins.
    EXPECT_TRUE(runner->SatellitePassLog().empty());

    // Ten arcminutes too high in elevation.
    const double offsetArcsec = 600.0;
    const double counts = offsetArcsec * param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour / 1296000.0;
    sim2.withCore([&](sim::SimDriveCore& c) { c.axis(0).position += counts; });

    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);

    // Samples 0 to n-2 were processed, each once.
    const TALogTracSatellite log = runner->SatellitePassLog();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(n - 1));
    for (std::size_t k = 1; k < log.size(); ++k) EXPECT_GT(log[k].Seconds, log[k - 1].Seconds);
    EXPECT_EQ(log[0].Correct_Axe2_Asec_Speed, 0.0) << "no correction at the first sample";
    // The offset is seen (the mount is above the target) and closed.
    EXPECT_LT(log[1].Axe2_Error_arcsec, -0.6 * offsetArcsec);
    double lastErr = 0.0;
    for (std::size_t k = log.size() - 3; k < log.size(); ++k) lastErr = std::max(lastErr, std::fabs(log[k].Axe2_Error_arcsec));
    EXPECT_LT(lastErr, 0.3 * offsetArcsec);

    // The timer CSV: the two empty first lines, then one line per sample.
    const auto lines = waitForLines("ONTIMER_SATELLITES_TEST SAT", static_cast<std::size_t>(n - 1 + 2));
    const fs::path statusLog = passLog("ONTIMER_GETSTATUS_TEST SAT");
    ASSERT_FALSE(statusLog.empty());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(n - 1 + 2));
    EXPECT_EQ(lines[0], "sep=,");
    EXPECT_EQ(lines[1], "");
    const std::string num = "-?[0-9]+\\.";
    const std::regex timerLine(
        "^.*,Index=,([0-9]+),Date=,[0-9]+\\.[0-9]{12},DateUTC=,[0-9]+\\.[0-9]{12},Sec Applied=," + num +
        "[0-9]{3},Delta \\(sec\\)=," + num + "[0-9]{3},Raw_Axe1_Spd \\(\"/s\\)," + num +
        "[0-9]{2},Raw_Axe2_Spd \\(\"/s\\)," + num + "[0-9]{2},SpeedCor_Axe1 \\(\"/s\\)," + num +
        "[0-9]{2},SpeedCor_Axe2 \\(\"/s\\)," + num + "[0-9]{2},Axe1_Speed \\(\"/s\\)=," + num +
        "[0-9]{2},Axe2_Speed \\(\"/s\\)=," + num + "[0-9]{2},Axe1_Error PID \\(\"\\)=," + num +
        "[0-9]{2},Axe2_Error PID \\(\"\\)=," + num + "[0-9]{2},PropErrorAxe_1 \\(\"/s\\)=," + num +
        "[0-9],PropErrorAxe_2 \\(\"/s\\)=," + num + "[0-9],InteErrorAxe_1 \\(\"/s\\)=," + num +
        "[0-9],InteErrorAxe_2 \\(\"/s\\)=," + num + "[0-9],DerivErrorAxe_1 \\(\"/s\\)=," + num +
        "[0-9],DerivErrorAxe_2 \\(\"/s\\)=," + num + "[0-9],Dist AZ \\('\\)," + num + "[0-9]{3},Dist ELV\\('\\)," +
        num + "[0-9]{3},Dist TOT\\('\\)," + num + "[0-9]{3},Dist AZCOR\\('\\)," + num + "[0-9]{3},,$");
    for (int k = 0; k < n - 1; ++k) {
        std::smatch m;
        const std::string& line = lines[static_cast<std::size_t>(k) + 2];
        ASSERT_TRUE(std::regex_match(line, m, timerLine)) << line;
        EXPECT_EQ(std::stoi(m[1]), k);
    }
    const auto statusLines = ReadLines(statusLog);
    ASSERT_GT(statusLines.size(), 2u + 20u);  // a 50 ms status read over three seconds
    EXPECT_EQ(statusLines[0], "sep=,");
    const std::regex statusLine(
        "^.*,id1=,[0-9]+,id2=,[0-9]+,time=,[0-9]+\\.[0-9]{10},AZ\\(°\\)=," + num + "[0-9]{6},ELV\\(°\\)=," + num +
        "[0-9]{6},st\\(sec\\)=," + num + "[0-9]{3},bg1\\(sec\\)=," + num + "[0-9]{3},bg2\\(sec\\)=," + num +
        "[0-9]{3},Dt1\\(sec\\)=," + num + "[0-9]{3},Dt2\\(sec\\)=," + num + "[0-9]{3},Speed_AZ\\(Arcmin/s\\)=," +
        num + "[0-9]{3},Speed_ELV\\(Arcmin/s\\)=," + num + "[0-9]{3},Speed_TOT\\(Arcmin/s\\)=," + num +
        "[0-9]{3},AZ_err \\(arcmin\\)=," + num + "[0-9]{2},AZ_err \\(cor\\)=," + num +
        "[0-9]{2},ELV_err\\(arcmin\\)=," + num + "[0-9]{2},TOT_err\\(arcmin/arcsec\\)=," + num + "[0-9]{2}," +
        num + "[0-9]$");
    for (std::size_t k = 2; k < statusLines.size(); ++k) {
        const std::string& line = statusLines[k];
        ASSERT_TRUE(std::regex_match(line, statusLine)) << line;
        // Each axis's date lies between the two samples its target comes from.
        const double st = ValueAfter(line, "st(sec)=");
        EXPECT_NEAR(st, 0.25, 0.001) << line;
        // (A date read just before the pass began is still taken from the
        // first two samples.)
        for (const auto& [id, dt] : {std::pair{"id1=", "Dt1(sec)="}, std::pair{"id2=", "Dt2(sec)="}}) {
            const double lowest = ValueAfter(line, id) == 0.0 ? -0.1 : 0.0;
            EXPECT_GE(ValueAfter(line, dt), lowest) << line;
            EXPECT_LT(ValueAfter(line, dt), st + 0.0005) << line;
        }
    }

    // One velocity per sample on each drive between the pass start and the
    // end order, as the CSV says, in order and never ahead of its sample.
    const Clock::time_point from = ToSystem(pass[0].DateUTC) - std::chrono::milliseconds(2);
    const Clock::time_point to = completeTakenAt.load();
    ASSERT_NE(to, Clock::time_point{});
    for (int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        const auto v = velocities(axis == 1 ? sim1 : sim2, from, to);
        ASSERT_EQ(v.size(), static_cast<std::size_t>(n - 1));
        const double perArcsec = RawPerArcsecPerSec(axis == 1 ? param.HWParam_Axe1 : param.HWParam_Axe2);
        const std::string label = axis == 1 ? "Axe1_Speed (\"/s)=" : "Axe2_Speed (\"/s)=";
        for (int k = 0; k < n - 1; ++k) {
            const auto& r = v[static_cast<std::size_t>(k)];
            const double raw = static_cast<std::int32_t>((std::uint32_t(r.data[0]) << 16) | r.data[1]);
            const double csv = ValueAfter(lines[static_cast<std::size_t>(k) + 2], label);
            EXPECT_NEAR(raw, csv * perArcsec, 0.01 * perArcsec + 2.0) << "sample " << k;
            EXPECT_GE(r.received, ToSystem(pass[static_cast<std::size_t>(k)].DateUTC) - std::chrono::milliseconds(2))
                << "sample " << k << " sent early";
            if (k > 0) EXPECT_GT(r.received, v[static_cast<std::size_t>(k) - 1].received);
        }
    }
}

// Cancelled while the mount waits at the start: back to tracking with the
// events of an ended slew, no pass started, no pass log written.
TEST_F(SatellitePassOnSimulatedDrives, AbortDuringTheWaitReturnsToTracking) {
    connectAltaz();
    const TASatelliteTrackingStruc pass = passFromHere(60.0, 13);
    runner->SetTrackingSatelliteData("WAIT SAT", pass, false, UnknowSideOfPier);
    const std::uint64_t prepare = runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }));
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_WaitForSatellite);
    // The pre-positioning slew reached the start; the abort that follows does not undo that.
    EXPECT_EQ(runner->MoveEndOf(prepare).Reason, TMoveEndReason::Reached);
    events.clear();
    runner->AbortPrepareForSatelliteTrack();
    // The state follows the events.
    ASSERT_TRUE(serveUntil([&] {
        return count("OnStartSideralTrack") == 1 && runner->GlobalStatus.load() == Gstat_Tracking;
    }));
    EXPECT_EQ(eventList(), (std::vector<std::string>{"OnEndSlew", "OnStartSideralTrack"}));
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_TRUE(runner->SatellitePassLog().empty());
    EXPECT_TRUE(passLog("WAIT SAT").empty());
    EXPECT_EQ(runner->MoveEndOf(prepare).Reason, TMoveEndReason::Reached);
    EXPECT_EQ(count("OnCompleteSatSlew"), 0u);
}

// Cancelled during the pass: the loop ends it at its next tick, the command
// thread resumes tracking, and both logs hold what was done. A guiding camera
// is on and trusted meanwhile: its offsets are the errors the loop corrects.
TEST_F(SatellitePassOnSimulatedDrives, AbortDuringThePassEndsItAndTracks) {
    // A trusted camera measure: its offsets replace the encoders' errors.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.SatellitesTrack.UseVideoTrack = true;
    }
    connectAltaz();
    {
        std::lock_guard g(runner->TrackSatCamera.CriticalSec);
        runner->TrackSatCamera.Valid = true;
        runner->TrackSatCamera.DX_asArcsec = 30.0;
        runner->TrackSatCamera.DY_asArcsec = -20.0;
        runner->TrackSatCamera.Dist_asArcsec = 36.0;
        runner->TrackSatCamera.DistMxArcsec = 100.0;
    }
    const int n = 41;  // ten seconds of pass, cut short
    const TASatelliteTrackingStruc pass = passFromHere(3.0, n);
    runner->SetTrackingSatelliteData("ABORT SAT", pass, false, UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= 3; }, std::chrono::seconds(15)));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_TrackSatellite);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_TrackingSat);
    runner->AbortSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    const std::size_t done = runner->SatellitePassLog().size();
    EXPECT_LT(done, static_cast<std::size_t>(n - 1));
    const auto timerLines = waitForLines("ONTIMER_SATELLITES_ABORT SAT", done + 2);
    EXPECT_EQ(timerLines.size(), done + 2);
    const auto statusLines = ReadLines(passLog("ONTIMER_GETSTATUS_ABORT SAT"));
    ASSERT_GT(statusLines.size(), 3u);
    for (std::size_t k = 2; k < statusLines.size(); ++k) {
        const std::string& line = statusLines[k];
        EXPECT_NE(line.find(",DistDXcam (\")=,30.0,DistDYcam (\")=,-20.0, Distcam (\")=,36.0, DistOK=, OK"),
                  std::string::npos)
            << line;
        EXPECT_NEAR(ValueAfter(line, "ELV_err(arcmin)="), 20.0 / 60.0, 0.006) << line;
        EXPECT_NEAR(ValueAfter(line, "AZ_err (cor)="), -30.0 / 60.0, 0.006) << line;
    }
    // The loop corrected on the camera's errors (axis 1 is minus the azimuth error).
    const TALogTracSatellite log = runner->SatellitePassLog();
    for (std::size_t k = 1; k < log.size(); ++k) {
        EXPECT_NEAR(log[k].Axe2_Error_arcsec, 20.0, 0.5);
        EXPECT_GT(log[k].Axe1_Error_arcsec, 30.0);
    }
    // Nothing more of the pass afterwards.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(runner->SatellitePassLog().size(), done);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

// On a fork equatorial mount the loop drives the hour-angle axis at the
// sidereal rate less the satellite's and closes a declination offset; its
// CSV lines carry the equatorial errors.
TEST_F(SatellitePassOnSimulatedDrives, EquatorialPassClosesADeclinationOffset) {
    connectMount(Equatorial_ForkMount);
    runner->UpdatePIDTrajSatellites(0.3, 0.0, 0.0);
    const int n = 13;
    const TASatelliteTrackingStruc pass = passFromHere(4.0, n);
    runner->SetTrackingSatelliteData("EQ SAT", pass, false, UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }));
    ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
    const double offsetArcsec = 600.0;
    const double counts = offsetArcsec * param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour / 1296000.0;
    sim2.withCore([&](sim::SimDriveCore& c) { c.axis(0).position += counts; });
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);

    const TALogTracSatellite log = runner->SatellitePassLog();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(n - 1));
    EXPECT_LT(log[1].Axe2_Error_arcsec, -0.6 * offsetArcsec);
    double lastErr = 0.0;
    for (std::size_t k = log.size() - 3; k < log.size(); ++k)
        lastErr = std::max(lastErr, std::fabs(log[k].Axe2_Error_arcsec));
    EXPECT_LT(lastErr, 0.3 * offsetArcsec);

    const auto lines = waitForLines("ONTIMER_SATELLITES_EQ SAT", static_cast<std::size_t>(n - 1 + 2));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(n - 1 + 2));
    const std::regex tail(",Dist RA \\('\\),-?[0-9]+\\.[0-9]{2},Dist DEC\\('\\),-?[0-9]+\\.[0-9]{2},Dist "
                          "TOT\\('\\),-?[0-9]+\\.[0-9]{2},Dist RACOR\\('\\),-?[0-9]+\\.[0-9]{2},$");
    for (int k = 0; k < n - 1; ++k) {
        const std::string& line = lines[static_cast<std::size_t>(k) + 2];
        EXPECT_TRUE(std::regex_search(line, tail)) << line;
        // The hour-angle axis's trajectory rate: sidereal less the satellite's RA rate.
        EXPECT_NEAR(ValueAfter(line, "Raw_Axe1_Spd (\"/s)"),
                    15.041068640261905 - RadToArcsec(pass[static_cast<std::size_t>(k)].SpeedRA), 0.006)
            << line;
    }
}

// A disconnection in the middle of a pass still writes both pass logs.
TEST_F(SatellitePassOnSimulatedDrives, DisconnectionDuringThePassKeepsItsLogs) {
    connectAltaz();
    const TASatelliteTrackingStruc pass = passFromHere(3.0, 41);
    runner->SetTrackingSatelliteData("CUT SAT", pass, false, UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= 2; }, std::chrono::seconds(15)));
    runner->Disconnect();
    const std::size_t done = runner->SatellitePassLog().size();
    EXPECT_EQ(ReadLines(passLog("ONTIMER_SATELLITES_CUT SAT")).size(), done + 2);
    EXPECT_FALSE(passLog("ONTIMER_GETSTATUS_CUT SAT").empty());
}

// The hand-over keeps its own copy; the gains are the one process-wide copy.
TEST_F(RunnerHarness, SatelliteHandOverCopiesTheTrajectoryAndGainsAreShared) {
    makeRunner();
    runner->SetTrackingSatelliteData("EMPTY", {}, false, UnknowSideOfPier);
    EXPECT_TRUE(runner->SatelliteTrackingData().empty());

    zarvik::testing::TSyntheticPass p;
    p.Start = 46000.0;
    p.Samples = 5;
    TASatelliteTrackingStruc mine = zarvik::testing::MakeSyntheticPass(p);
    runner->SetTrackingSatelliteData("SAT", mine, true, WestSideOfPier);
    mine[2].Azimuth = 9.0;
    mine.clear();
    const TASatelliteTrackingStruc kept = runner->SatelliteTrackingData();
    ASSERT_EQ(kept.size(), 5u);
    EXPECT_NE(kept[2].Azimuth, 9.0);
    EXPECT_EQ(kept[4].DateUTC, 46000.0 + 1.0 / 86400.0);

    TPIDStd saved;
    {
        std::lock_guard g(ProcessRecordsLock());
        saved = SatellitePID;
    }
    runner->UpdatePIDTrajSatellites(0.5, 0.0, 0.0);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(SatellitePID.P_val, 0.5);
        EXPECT_EQ(SatellitePID.I_val, 0.0);
        EXPECT_EQ(SatellitePID.D_val, 0.0);
        SatellitePID = saved;
    }
}

}  // namespace
}  // namespace zarvik::test
