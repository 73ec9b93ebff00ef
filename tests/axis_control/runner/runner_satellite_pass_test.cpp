// Satellite passes on an alt-azimuth mount against two simulated drives on
// the wall clock: the pre-positioning, the wait, the pass followed one speed
// change per sample with the PID closing an injected offset, both CSV logs,
// and the aborts during the wait and during the pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "axis_control/runner/satellite_pass_math.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/astro_computations.h"
#include "platform/clock.h"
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

// A sample's errors, each less what its reading's date leaves uncertain
// (the pass log's doubt, the axis's rate times half the reading's exchange
// with its drive): what the axes were certainly off by, arcsec.
struct TCertainErrors {
    double Axis1 = 0.0, Axis2 = 0.0;
};
TCertainErrors CertainErrors(const TLogTracSatellite& L) {
    return {std::max(std::fabs(L.Axe1_Error_arcsec) - L.Axe1_Doubt_arcsec, 0.0),
            std::max(std::fabs(L.Axe2_Error_arcsec) - L.Axe2_Doubt_arcsec, 0.0)};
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
        PublishRecords();
    }
    void TearDown() override {
        SimulatedDrivesHarness::TearDown();
        std::lock_guard g(ProcessRecordsLock());
        SatellitePID = savedPID;
        SatelliteCorrMinArcmin = savedMin;
        SatelliteCorrMaxArcmin = savedMax;
        PublishRecords();
        std::error_code ec;
        fs::remove_all(passes, ec);
    }

    // Before: what a test sets on the runner before it connects (its hooks).
    void connectAltaz(const std::function<void(TAxisThreadRunner&)>& Before = {}) {
        connectMount(Altaz_Mount, Before);
    }
    void connectMount(TMountType type, const std::function<void(TAxisThreadRunner&)>& Before = {}) {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = type;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        markPoweredAndPhased();
        // A fork mount resumes on the stored right ascension: put it a little
        // west of the meridian now, so a pass from here is above the horizon
        // whatever the time of day the test runs at.
        const double alpha = type == Equatorial_ForkMount
                                 ? LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) - 0.3
                                 : 1.0;
        storeLastPosition(2.5, 0.6, alpha);
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->SatellitePassesPath = passes.string() + "/";
        runner->OnDriveFault = [this](TAxisThreadRunner& r) {
            std::lock_guard g(lock);
            events.push_back("OnDriveFault");
            faultAxis = r.DriveFaultAxis();
        };
        auto recordOrder = TestHooks(*runner).OrderTakenHook;
        TestHooks(*runner).OrderTakenHook = [this, recordOrder](const TPostedOrder& o) {
            if (o.Order == Order_CompleteSatellitesTrack && completeTakenAt.load() == Clock::time_point{})
                completeTakenAt = Clock::now();
            // A busy command thread: the stops are taken late.
            if ((o.Order == Order_AbortSatellitesWait || o.Order == Order_StopSideralStrack) && stopsTakenLateMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(stopsTakenLateMs.load()));
            if (o.Order == Order_CompleteSatellitesTrack && passEndTakenHook) passEndTakenHook();
            recordOrder(o);
        };
        if (Before) Before(*runner);
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }

    // A pass starting away from where the mount points (a little unless
    // told how far in azimuth and in elevation).
    TASatelliteTrackingStruc passFromHere(double secondsAhead, int samples, double awayAz = 0.3 * kDegToRad,
                                          double awayElv = 0.2 * kDegToRad) {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        zarvik::testing::TSyntheticPass p;
        p.Azimuth0 = astro.AzimuthApp + awayAz;
        p.Elevation0 = astro.HauteurApp + awayElv;
        p.Heading = 0.4;
        p.RateRadPerSec = 0.5 * kDegToRad;
        p.Start = NowUTC() + secondsAhead / 86400.0;
        p.Samples = samples;
        p.Latitude = param.GenParam.Latitude_Rad;
        p.WestLongitude = param.GenParam.Longitude_Rad;
        return zarvik::testing::MakeSyntheticPass(p);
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

    // How each sample's speed change reached a drive: how long after the
    // sample's date the drive took the update that applied it (seconds), and
    // the velocity applied (arcseconds per second), for the first `Count`
    // samples.
    struct TSpeedChange {
        double LateSec = 0.0;
        double Rate = 0.0;
    };
    std::vector<TSpeedChange> speedChanges(sim::SimulatedDrive& s, const THardware_Parameters& hw,
                                           const TASatelliteTrackingStruc& pass, std::size_t Count) {
        const std::vector<sim::SimCommandRecord> h = s.history();
        const double perArcsec = RawPerArcsecPerSec(hw);
        std::vector<TSpeedChange> out(Count);
        std::size_t j = 0;
        for (std::size_t k = 0; k < Count; ++k) {
            const Clock::time_point date = ToSystem(pass[k].DateUTC);
            const Clock::time_point from = date - std::chrono::milliseconds(2);
            while (j < h.size() && !(h[j].opcode == PMDOpcode::SetVelocity && h[j].received >= from)) ++j;
            std::size_t u = j;
            while (u < h.size() && h[u].opcode != PMDOpcode::Update) ++u;
            if (u >= h.size()) {
                ADD_FAILURE() << "no speed change of sample " << k << " in the drive's history";
                return out;
            }
            out[k].Rate = static_cast<std::int32_t>((std::uint32_t(h[j].data[0]) << 16) | h[j].data[1]) / perArcsec;
            out[k].LateSec = std::chrono::duration<double>(h[u].received - date).count();
            j = u + 1;
        }
        return out;
    }

    fs::path passes = fs::temp_directory_path() / ("zarvik_passes_" + std::to_string(::getpid()));
    std::atomic<Clock::time_point> completeTakenAt{Clock::time_point{}};
    std::atomic<int> stopsTakenLateMs{0};
    // Called on the command thread as it takes the pass's end, before
    // handling it (set before the connection).
    std::function<void()> passEndTakenHook;
    int faultAxis = 0;  // under lock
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
        num + "[0-9]{3},Dist TOT\\('\\)," + num + "[0-9]{3},Dist AZCOR\\('\\)," + num + "[0-9]{3},,Lead_Axe1 \\(\"/s\\)," +
        num + "[0-9]{2},Lead_Axe2 \\(\"/s\\)," + num + "[0-9]{2},Clamp_Axe1 \\(\"/s\\)," + num +
        "[0-9]{2},Clamp_Axe2 \\(\"/s\\)," + num + "[0-9]{2},$");
    for (int k = 0; k < n - 1; ++k) {
        std::smatch m;
        const std::string& line = lines[static_cast<std::size_t>(k) + 2];
        ASSERT_TRUE(std::regex_match(line, m, timerLine)) << line;
        EXPECT_EQ(std::stoi(m[1]), k);
        // The speeds sent are the rate, its lead and the correction, and
        // what the top speed took off, as the columns show them (an
        // alt-azimuth mount: no axis negated).
        EXPECT_NEAR(ValueAfter(line, "Axe1_Speed (\"/s)="),
                    ValueAfter(line, "Raw_Axe1_Spd (\"/s)") + ValueAfter(line, "Lead_Axe1 (\"/s)") -
                        ValueAfter(line, "SpeedCor_Axe1 (\"/s)") + ValueAfter(line, "Clamp_Axe1 (\"/s)"),
                    0.02)
            << line;
        EXPECT_NEAR(ValueAfter(line, "Axe2_Speed (\"/s)="),
                    ValueAfter(line, "Raw_Axe2_Spd (\"/s)") + ValueAfter(line, "Lead_Axe2 (\"/s)") +
                        ValueAfter(line, "SpeedCor_Axe2 (\"/s)") + ValueAfter(line, "Clamp_Axe2 (\"/s)"),
                    0.02)
            << line;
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
            if (k > 0) {
                EXPECT_GT(r.received, v[static_cast<std::size_t>(k) - 1].received);
            }
        }
    }
}

// A status read falling due just before a sample steps aside until the
// sample's speeds have gone out: the change reaches the drive ahead of the
// read, though the read's first reply on that drive is held back far longer
// than a change may take (on a busy computer, any exchange may be slow).
TEST_F(SatellitePassOnSimulatedDrives, AStatusReadDueJustBeforeASampleLetsItsSpeedChangeGoFirst) {
    using namespace std::chrono_literals;
    // One status tick of the pass is held until 20 ms before the sample's
    // date; its read's first exchange with drive 1 then gets its reply
    // 300 ms late.
    // Kept by the hook itself: the status ticks outlive this body when an
    // assertion ends it early.
    struct THold {
        std::atomic<Clock::time_point> DueAt{Clock::time_point{}};
        std::atomic<bool> Held{false};
        std::atomic<Clock::time_point> Released{Clock::time_point{}};
    };
    const auto hold = std::make_shared<THold>();
    ASSERT_NO_FATAL_FAILURE(connectAltaz([this, hold](TAxisThreadRunner& r) {
        TestHooks(r).StatusTickHook = [this, hold, &r] {
            const Clock::time_point due = hold->DueAt.load();
            if (hold->Held.load() || due == Clock::time_point{} || r.GlobalStatus.load() != Gstat_TrackSatellite)
                return;
            if (Clock::now() > due - 40ms) return;
            hold->Held = true;
            std::this_thread::sleep_until(due - 20ms);
            hold->Released = Clock::now();
            sim1.injectFault(sim::SimFault::LateReply, 1, PMDOpcode::GetPositionLoop, 300);
        };
    }));
    const int n = 9;
    const std::size_t k = 4;  // the sample the read falls due before
    const TASatelliteTrackingStruc pass = passFromHere(4.0, n);
    const Clock::time_point due = ToSystem(pass[k].DateUTC);
    hold->DueAt = due;
    runner->SetTrackingSatelliteData("TEST SAT", pass, false, UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(hold->Held.load()) << "no status tick fell before the sample";

    const Clock::time_point from = hold->Released.load();
    Clock::time_point readAt{}, changeAt{};
    for (const auto& r : sim1.history()) {
        if (r.opcode == PMDOpcode::GetPositionLoop && r.received >= from && readAt == Clock::time_point{})
            readAt = r.received;
        if (r.opcode == PMDOpcode::SetVelocity && r.received >= due - 2ms && changeAt == Clock::time_point{})
            changeAt = r.received;
    }
    ASSERT_NE(readAt, Clock::time_point{}) << "the held read never reached the drive";
    ASSERT_NE(changeAt, Clock::time_point{}) << "no speed change of the sample";
    const auto ms = [&](Clock::time_point t) { return std::chrono::duration<double, std::milli>(t - due).count(); };
    EXPECT_TRUE(changeAt < readAt) << "change " << ms(changeAt) << " ms, read " << ms(readAt) << " ms from the date";
    // Not behind the held reply (a loaded computer's change takes tens of
    // milliseconds at worst).
    EXPECT_LT(ms(changeAt), 200.0);
}

TEST_F(SatellitePassOnSimulatedDrives, EachAxisSpeedChangeGoesOutOnItsOwnLinkBesideTheOther) {
    using namespace std::chrono_literals;
    // Drive 1 answers one speed command of the pass 300 ms late: the same
    // sample's change of the other axis, on its own link, does not wait for it.
    ASSERT_NO_FATAL_FAILURE(connectAltaz());
    const int n = 9;
    const TASatelliteTrackingStruc pass = passFromHere(4.0, n);
    const Clock::time_point first = ToSystem(pass[0].DateUTC) - 2ms;
    runner->SetTrackingSatelliteData("TEST SAT", pass, false, UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    // Once drive 1 has taken the third sample's speed, its next one (the
    // fourth sample's, some 250 ms on) is answered late.
    Clock::time_point injectedAt{};
    ASSERT_TRUE(serveUntil(
        [&] {
            if (velocities(sim1, first, Clock::time_point::max()).size() < 3) return false;
            sim1.injectFault(sim::SimFault::LateReply, 1, PMDOpcode::SetVelocity, 300);
            injectedAt = Clock::now();
            return true;
        },
        std::chrono::seconds(20)));
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(20)));

    const auto held = velocities(sim1, injectedAt, Clock::time_point::max());
    ASSERT_FALSE(held.empty()) << "no speed change on drive 1 after the late reply was set";
    // The sample whose change met the late reply: the last dated before it.
    std::size_t k = 0;
    while (k + 1 < pass.size() && ToSystem(pass[k + 1].DateUTC) <= held.front().received + 1ms) ++k;
    const Clock::time_point due = ToSystem(pass[k].DateUTC);
    const auto other = velocities(sim2, due - 2ms, Clock::time_point::max());
    ASSERT_FALSE(other.empty()) << "no speed change of sample " << k << " on drive 2";
    const double late = std::chrono::duration<double, std::milli>(other.front().received - due).count();
    // Far from the held reply (a loaded computer's change takes tens of
    // milliseconds at worst).
    EXPECT_LT(late, 150.0) << "drive 2 took sample " << k << "'s speed " << late << " ms after its date";
    EXPECT_EQ(count("OnDriveFault"), 0);
}

// The azimuth and elevation speeds an alt-azimuth mount reads have the sign
// of its place's motion, whichever way each axis's counts run.
TEST_F(SatellitePassOnSimulatedDrives, AltazSpeedsHaveTheSignOfThePlacesMotion) {
    for (const bool positive : {true, false}) {
        SCOPED_TRACE(positive ? "counts run with the place" : "counts run against it");
        param.HWParam_Axe1.DirPositif = positive;
        param.HWParam_Axe2.DirPositif = positive;
        connectAltaz();
        if (HasFatalFailure()) return;
        // Two status reads a second apart while the mount tracks.
        const auto read = [&](TDateTime after) {
            Tinfos_Astro_Positionner astro;
            EXPECT_TRUE(serveUntil([&] {
                runner->RetrieveInfos_ASTRO(astro);
                return astro.DateUTC > after && astro.SpeedValid;
            }));
            return astro;
        };
        // The first tracking updates after the connection take up the
        // place's error (longer on a busy computer): the rates are compared
        // once the mount tracks steadily.
        serveUntil([] { return false; }, std::chrono::milliseconds(3000));
        const Tinfos_Astro_Positionner first = read(NowUTC());
        serveUntil([] { return false; }, std::chrono::milliseconds(1000));
        const Tinfos_Astro_Positionner second = read(NowUTC());
        const double seconds = (second.DateUTC - first.DateUTC) * 86400.0;
        ASSERT_GT(seconds, 0.5);
        const double azRate = AngleDiffPi(second.AzimuthApp, first.AzimuthApp) / seconds;
        const double elvRate = (second.HauteurApp - first.HauteurApp) / seconds;
        ASSERT_GT(std::fabs(azRate), ArcsecToRad(1.0)) << "the azimuth hardly moves here";
        ASSERT_GT(std::fabs(elvRate), ArcsecToRad(1.0)) << "the elevation hardly moves here";
        EXPECT_NEAR(second.VitesseApp_AZ_app, azRate, 0.2 * std::fabs(azRate));
        EXPECT_NEAR(second.VitesseApp_ELV_app, elvRate, 0.2 * std::fabs(elvRate));
        runner->Disconnect();
        runner.reset();
        std::lock_guard g(lock);
        events.clear();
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

// Cancelled during the pre-positioning slew: the mount goes back to
// tracking, but the clients read it as moving until both axes have slowed
// to within 15"/s of the rates tracking commands (some 20"/s at most here).
TEST_F(SatellitePassOnSimulatedDrives, ACancelledPrePositioningReadsAsMovingUntilTheAxesHaveSlowed) {
    connectAltaz();
    runner->SetTrackingSatelliteData("CANCEL SAT", passFromHere(120.0, 13, 40.0 * kDegToRad, 5.0 * kDegToRad), false,
                                     UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] {
        return runner->GlobalStatus.load() == Gstat_SlewToSatellite && fastestAxisArcsecPerSec() > 3600.0;
    }));
    runner->AbortPrepareForSatelliteTrack();
    const double bound = 15.0 + 20.0;
    std::string breach;
    ASSERT_TRUE(serveUntilTrackingReadAtRest(bound, breach));
    EXPECT_EQ(breach, "");
    EXPECT_LE(fastestAxisArcsecPerSec(), bound);
}

// Cancelled during the pass: the loop ends it at its next tick, the command
// thread resumes tracking, and both logs hold what was done. A guiding camera
// is on and trusted meanwhile: its offsets are the errors the loop corrects.
TEST_F(SatellitePassOnSimulatedDrives, AbortDuringThePassEndsItAndTracks) {
    // A trusted camera measure: its offsets replace the encoders' errors.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.SatellitesTrack.UseVideoTrack = true;
        PublishRecords();
    }
    connectAltaz();
    {
        std::lock_guard g(runner->TrackSatCamera.CriticalSec);
        runner->TrackSatCamera.Valid = true;
        runner->TrackSatCamera.FrameDateUTC = NowUTC();
        runner->TrackSatCamera.DX_asArcsec = 30.0;
        runner->TrackSatCamera.DY_asArcsec = -20.0;
        runner->TrackSatCamera.Dist_asArcsec = 36.0;
        runner->TrackSatCamera.DistMxArcsec = 100.0;
    }
    // New frames keep coming, each measuring the same offsets.
    std::atomic<bool> framesOn{true};
    std::thread frames([&] {
        while (framesOn) {
            {
                std::lock_guard g(runner->TrackSatCamera.CriticalSec);
                runner->TrackSatCamera.FrameDateUTC = NowUTC();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    struct StopFrames {
        std::atomic<bool>& on;
        std::thread& t;
        ~StopFrames() {
            on = false;
            t.join();
        }
    } stopFrames{framesOn, frames};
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

// The operator's stop (STOP, a client's AbortSlew) and the stop of tracking
// stop a pass and its pre-positioning like any move the mount makes on its
// own: the move ends stopped with its end event, the mount reads as moving
// until its axes have slowed down, and no pass begins afterwards. During the
// pass a client reads the mount as moving.
TEST_F(SatellitePassOnSimulatedDrives, StopsEndAPassAndItsPrePositioning) {
    struct Case {
        const char* name;
        TGlobalStatus during;
        bool stopOfTracking;  // else the operator's stop
        TGlobalStatus after;
        int takenLateMs = 0;  // the command thread busy meanwhile
    };
    const Case cases[] = {
        {"stop during the pre-positioning", Gstat_SlewToSatellite, false, Gstat_Tracking},
        {"stop of tracking during the pre-positioning", Gstat_SlewToSatellite, true, Gstat_Stopped},
        {"stop during the pre-positioning, taken late", Gstat_SlewToSatellite, false, Gstat_Tracking, 700},
        {"stop of tracking during the pre-positioning, taken late", Gstat_SlewToSatellite, true, Gstat_Stopped, 700},
        {"stop during the pass", Gstat_TrackSatellite, false, Gstat_Tracking},
        {"stop during the pass, taken late", Gstat_TrackSatellite, false, Gstat_Tracking, 700},
        {"stop of tracking during the pass, taken late", Gstat_TrackSatellite, true, Gstat_Stopped, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stopsTakenLateMs = c.takenLateMs;
        connectAltaz();
        const TASatelliteTrackingStruc pass = passFromHere(c.during == Gstat_TrackSatellite ? 3.0 : 30.0, 41);
        runner->SetTrackingSatelliteData("STOP SAT", pass, false, UnknowSideOfPier);
        const std::uint64_t prepare = runner->PrepareForSatelliteTrack();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == c.during; }, std::chrono::seconds(15)));
        if (c.during == Gstat_TrackSatellite) {
            ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= 2; }, std::chrono::seconds(15)));
        }
        EXPECT_TRUE(runner->MountMovingForClients());
        const std::uint64_t moving = c.during == Gstat_TrackSatellite ? runner->SatellitePassMoveId() : prepare;
        // The cancel's end event, as the window's cancel raises it; a stop
        // of tracking ends the pass with the pass's own.
        const char* endEvent =
            c.stopOfTracking && c.during == Gstat_TrackSatellite ? "OnCompleteSatSlew" : "OnEndSlew";
        const std::size_t before = count(endEvent);
        if (c.stopOfTracking)
            runner->StopSideralMvt();
        else
            runner->DoStopSlewing();
        // From the stop on the pass sends the drives nothing more, however
        // late the command thread takes it (a sample every 0.25 s would).
        const std::size_t samplesAtStop = runner->SatellitePassLog().size();
        const Clock::time_point stoppedAt = Clock::now();
        // Nor do the axes go faster than at the stop.
        const double atStop[2] = {std::fabs(sim1.axisState(0).velocity), std::fabs(sim2.axisState(0).velocity)};
        double fastest[2] = {0.0, 0.0};
        ASSERT_TRUE(serveUntil([&] {
            fastest[0] = std::max(fastest[0], std::fabs(sim1.axisState(0).velocity));
            fastest[1] = std::max(fastest[1], std::fabs(sim2.axisState(0).velocity));
            return runner->MoveEndOf(moving).Ended() && Clock::now() - stoppedAt > std::chrono::milliseconds(c.takenLateMs);
        }));
        // A margin of a tracking rate (counts per second).
        EXPECT_LE(fastest[0], atStop[0] * 1.01 + 20.0 / (1296000.0 / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour));
        EXPECT_LE(fastest[1], atStop[1] * 1.01 + 20.0 / (1296000.0 / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour));
        EXPECT_EQ(runner->MoveEndOf(moving).Reason, TMoveEndReason::Stopped);
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == c.after; }));
        EXPECT_TRUE(serveUntil([&] { return count(endEvent) == before + 1; })) << endEvent;
        EXPECT_TRUE(serveUntil([&] { return !runner->MountMovingForClients(); }));
        if (c.during == Gstat_TrackSatellite) {
            EXPECT_EQ(runner->SatellitePassLog().size(), samplesAtStop);
            EXPECT_GE(Clock::now() - stoppedAt, std::chrono::milliseconds(c.takenLateMs));
        }
        // Nothing of a pass afterwards.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(runner->GlobalStatus.load(), c.after);
        EXPECT_EQ(count(endEvent), before + 1);
        if (c.during == Gstat_SlewToSatellite) {
            EXPECT_EQ(count("OnEndSlewSatPrepare"), 0u);
        }
        runner->Disconnect();
        std::lock_guard g(lock);
        events.clear();
    }
}

// Offsets of a frame older than two seconds are not used: the loop corrects
// on the encoders' errors, and the status log shows them untrusted.
TEST_F(SatellitePassOnSimulatedDrives, StaleCameraOffsetsDoNotSteerThePass) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.SatellitesTrack.UseVideoTrack = true;
        PublishRecords();
    }
    connectAltaz();
    {
        std::lock_guard g(runner->TrackSatCamera.CriticalSec);
        runner->TrackSatCamera.Valid = true;
        runner->TrackSatCamera.FrameDateUTC = NowUTC() - 2.5 / 86400.0;
        runner->TrackSatCamera.DX_asArcsec = 300.0;
        runner->TrackSatCamera.DY_asArcsec = -200.0;
        runner->TrackSatCamera.Dist_asArcsec = 360.0;
        runner->TrackSatCamera.DistMxArcsec = 1000.0;
    }
    const TASatelliteTrackingStruc pass = passFromHere(3.0, 13);
    runner->SetTrackingSatelliteData("STALE SAT", pass, false, UnknowSideOfPier);
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(20)));
    const TALogTracSatellite log = runner->SatellitePassLog();
    ASSERT_GT(log.size(), 4u);
    for (std::size_t k = 4; k < log.size(); ++k) EXPECT_LT(std::fabs(log[k].Axe2_Error_arcsec), 100.0) << k;
    const auto statusLines = waitForLines("ONTIMER_GETSTATUS_STALE SAT", 4);
    ASSERT_GT(statusLines.size(), 3u);
    for (std::size_t k = 2; k < statusLines.size(); ++k)
        EXPECT_NE(statusLines[k].find("DistOK=, NO"), std::string::npos) << statusLines[k];
}

// A drive falling silent in the middle of a pass takes the one fault path
// naming its axis; the other axis is stopped at once, the pass ends as mount
// lost and no later sample waits out the silent link. The link's time-out is
// 2 s here: the other axis is at rest within that, its deceleration (below
// 1 s) and a 2 s margin; a drive silent for one exchange only is stopped too
// within the same bound, by the brake the window orders on the fault (the
// fault path leaves alone a drive whose last exchange went unanswered,
// whichever thread's exchange met the silence).
TEST_F(SatellitePassOnSimulatedDrives, ADriveFallingSilentMidPassEndsIt) {
    struct Case {
        const char* name;
        int silentCommands;
    };
    for (const Case c : {Case{"drive silent for good", 1'000'000}, Case{"drive silent for one exchange", 1}}) {
        SCOPED_TRACE(c.name);
        connectAltaz();
        // The window's part: the emergency brake beside the thread that
        // serves it, which tries the silent drive once more.
        std::future<void> brake;
        const struct WaitBrake {
            std::future<void>& f;
            ~WaitBrake() {
                if (f.valid()) f.wait();
            }
        } waitBrake{brake};
        std::atomic<TGlobalStatus> stateAtFault{Gstat_OFFLINE};
        runner->OnDriveFault = [this, &brake, &stateAtFault](TAxisThreadRunner& r) {
            {
                std::lock_guard g(lock);
                events.push_back("OnDriveFault");
                faultAxis = r.DriveFaultAxis();
            }
            stateAtFault = r.GlobalStatus.load();
            brake = std::async(std::launch::async, [&r] {
                try {
                    r.EmergencyErrorBreak();
                } catch (const std::exception&) {
                    // The drive still silent: told to the window, which goes on.
                }
            });
        };
        const TASatelliteTrackingStruc pass = passFromHere(3.0, 81);
        runner->SetTrackingSatelliteData("MUTE SAT", pass, false, UnknowSideOfPier);
        runner->PrepareForSatelliteTrack();
        ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= 3; }, std::chrono::seconds(15)));
        ASSERT_NE(sim2.axisState(0).velocity, 0.0);
        const auto silent = Clock::now();
        sim1.injectFault(sim::SimFault::Silent, c.silentCommands);
        ASSERT_TRUE(serveUntil([&] { return count("OnDriveFault") == 1; }, std::chrono::seconds(20)));
        {
            std::lock_guard g(lock);
            EXPECT_EQ(faultAxis, 1);
        }
        ASSERT_TRUE(serveUntil([&] { return sim2.axisState(0).velocity == 0.0; }, std::chrono::seconds(10)));
        EXPECT_LT(Clock::now() - silent, std::chrono::seconds(5)) << "the answering axis ran on";
        if (c.silentCommands == 1) {
            ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity == 0.0; }, std::chrono::seconds(10)));
            EXPECT_LT(Clock::now() - silent, std::chrono::seconds(5)) << "both axes at rest";
        }
        ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }));
        const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
        EXPECT_EQ(end.Reason, TMoveEndReason::MountLost) << end.Text;
        EXPECT_EQ(stateAtFault.load(), Gstat_Stopped);
        // No sample more, no second report.
        const std::size_t done = runner->SatellitePassLog().size();
        serveUntil([] { return false; }, std::chrono::milliseconds(600));
        EXPECT_EQ(runner->SatellitePassLog().size(), done);
        EXPECT_LT(done, pass.size() - 1);
        EXPECT_EQ(count("OnDriveFault"), 1u);
        EXPECT_EQ(count("OnCompleteSatSlew"), 1u);
        EXPECT_FALSE(passLog("ONTIMER_SATELLITES_MUTE SAT").empty());

        brake.wait();
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
        sim1.clearFaults();
        runner.reset();
        {
            std::lock_guard g(lock);
            events.clear();
        }
        std::error_code ec;
        fs::remove_all(passes, ec);
    }
}

// The status tick's power check counts a drive that no longer answers: with
// tracking stopped (the status tick alone talks to the drives), a drive
// falling silent takes the fault path naming its axis.
TEST_F(SatellitePassOnSimulatedDrives, StatusTickReportsADriveThatNoLongerAnswers) {
    connectAltaz();
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return count("OnStopSideralTrack") == 1; }));
    sim2.injectFault(sim::SimFault::Silent, 1'000'000);
    ASSERT_TRUE(serveUntil([&] { return count("OnDriveFault") == 1; }, std::chrono::seconds(30)));
    std::lock_guard g(lock);
    EXPECT_EQ(faultAxis, 2);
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
                          "TOT\\('\\),-?[0-9]+\\.[0-9]{2},Dist RACOR\\('\\),-?[0-9]+\\.[0-9]{2},Lead_Axe1 "
                          "\\(\"/s\\),-?[0-9]+\\.[0-9]{2},Lead_Axe2 \\(\"/s\\),-?[0-9]+\\.[0-9]{2},Clamp_Axe1 "
                          "\\(\"/s\\),-?[0-9]+\\.[0-9]{2},Clamp_Axe2 \\(\"/s\\),-?[0-9]+\\.[0-9]{2},$");
    for (int k = 0; k < n - 1; ++k) {
        const std::string& line = lines[static_cast<std::size_t>(k) + 2];
        EXPECT_TRUE(std::regex_search(line, tail)) << line;
        // The hour-angle axis's trajectory rate: sidereal less the satellite's RA rate.
        EXPECT_NEAR(ValueAfter(line, "Raw_Axe1_Spd (\"/s)"),
                    15.041068640261905 - RadToArcsec(pass[static_cast<std::size_t>(k)].SpeedRA), 0.006)
            << line;
    }
    // The status log holds the status reads of the pass, with the
    // equatorial errors (a 50 ms read over three seconds).
    const auto statusLines = ReadLines(passLog("ONTIMER_GETSTATUS_EQ SAT"));
    ASSERT_GT(statusLines.size(), 2u + 20u);
    for (std::size_t k = 2; k < statusLines.size(); ++k) {
        const std::string& line = statusLines[k];
        EXPECT_NEAR(ValueAfter(line, "st(sec)="), 0.25, 0.001) << line;
        const double dec = ValueAfter(line, "DEC_err(arcmin)=");
        EXPECT_LT(std::fabs(dec), 2.0 * offsetArcsec / 60.0) << line;
        ValueAfter(line, "RA_err (arcmin)=");
        ValueAfter(line, "TOT_err(arcmin/arcsec)=");
    }
}

// A client parks the mount in the middle of a pass, or while it waits at the
// start: the pass ends as abandoned (not reached, and not as the loop's own
// early end), nothing more of it reaches the drives, and a pass that began
// leaves both its logs with what was done.
TEST_F(SatellitePassOnSimulatedDrives, ParkDuringThePassAbandonsItWithItsLogs) {
    for (const bool began : {true, false}) {
        SCOPED_TRACE(began ? "during the pass" : "during the wait");
        connectAltaz();
        const std::string name = began ? "PARKED SAT" : "WAITING SAT";
        const TASatelliteTrackingStruc pass = passFromHere(began ? 3.0 : 8.0, 41);
        runner->SetTrackingSatelliteData(name, pass, false, UnknowSideOfPier);
        runner->PrepareForSatelliteTrack();
        if (began)
            ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= 3; }, std::chrono::seconds(15)));
        else
            ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(15)));
        const std::uint64_t passId = runner->SatellitePassMoveId();
        ASSERT_NE(passId, 0u);
        runner->ParkToAz(kPi, 0.5);
        ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(passId).Ended(); }, std::chrono::seconds(10)));
        EXPECT_EQ(runner->MoveEndOf(passId).Reason, TMoveEndReason::Stopped);
        EXPECT_EQ(runner->SatellitePassEndShown(), "");
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Parked; }, std::chrono::seconds(20)));
        const std::size_t done = runner->SatellitePassLog().size();
        if (began) {
            EXPECT_GE(done, 3u);
            EXPECT_LT(done, 40u);
            EXPECT_EQ(waitForLines("ONTIMER_SATELLITES_" + name, done + 2).size(), done + 2);
            EXPECT_GT(ReadLines(passLog("ONTIMER_GETSTATUS_" + name)).size(), 2u);
        } else {
            // Its start date passes with the mount parked: nothing of it starts.
            serveUntil([] { return false; }, std::chrono::milliseconds(
                static_cast<long long>((pass[0].DateUTC - NowUTC()) * 86400e3) + 500));
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
            EXPECT_TRUE(passLog("ONTIMER_SATELLITES_" + name).empty());
        }
        runner->Disconnect();
        runner.reset();
        std::lock_guard g(lock);
        events.clear();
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

// ---------------------------------------------------------------- every mount and side

// One pass case: the mount, the site's hemisphere, the German sides, and
// whether the trajectory is in test mode (the pass's hour angles and
// declinations presented now, right ascensions shifted by the sidereal turn
// between the true instants and the shifted ones).
struct TPassMountCase {
    const char* Name;
    TMountType Mount;
    bool South;
    TGermanSide DefineSide, CurrentSide;
    bool TestMode;
};
void PrintTo(const TPassMountCase& c, std::ostream* os) { *os << c.Name; }

// After the first two seconds of a pass the error on each axis of an
// equatorial mount stays within three arcminutes (seen: below 10"). The
// azimuth axis of an alt-azimuth mount runs at 0.7°/s here and its error is
// read up to one status period late, and it catches up longer at the start:
// after three seconds, six arcminutes (seen: some 100" on an idle machine,
// 237" at two seconds on a loaded one).
constexpr double kPassErrorArcsec = 180.0;
constexpr double kPassErrorAltazArcsec = 360.0;

class SatellitePassOnEveryMount : public SatellitePassOnSimulatedDrives,
                                  public ::testing::WithParamInterface<TPassMountCase> {
protected:
    // The mount set where the pass starts, on the side asked for.
    void connectAt(const TPassMountCase& c, double Az, double Elv) {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Latitude_Rad = c.South ? -0.8 : 0.8;
            GeneralParameters.GermanSetup.GermanSideDefineEncDir = c.DefineSide;
            GeneralParameters.GermanSetup.Degt_Est_Min = 0;
            GeneralParameters.GermanSetup.Degt_West_Min = 0;
            GeneralParameters.Enable_ElvChk = false;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        connectMount(c.Mount);
        if (::testing::Test::HasFatalFailure()) return;
        const TEquatorialPlace here = AzElvToRADec(Az, Elv, TLatitude{param.GenParam.Latitude_Rad},
                                                   TWestLongitude{param.GenParam.Longitude_Rad}, NowUTC());
        syncAt(here.RA, here.Dec, c.Mount == Equatorial_GermanMount ? c.CurrentSide : UnknowSideOfPier);
    }

    // Seconds from the order to the pass's first sample: the pre-positioning
    // must end before it, on a loaded machine too.
    static constexpr double kPassLeadSec = 8.0;

    // A pass near the meridian at 50° elevation, either on a normal
    // trajectory starting a few seconds ahead or in test mode.
    TASatelliteTrackingStruc meridianPass(const TPassMountCase& c, double Az, double SecondsAhead, int Samples,
                                          double Heading, double Elevation = 50.0 * kDegToRad,
                                          double RateRadPerSec = 0.5 * kDegToRad) {
        zarvik::testing::TSyntheticPass p;
        p.Azimuth0 = Az;
        p.Elevation0 = Elevation;
        p.Heading = Heading;
        p.RateRadPerSec = RateRadPerSec;
        p.Samples = Samples;
        p.Latitude = param.GenParam.Latitude_Rad;
        p.WestLongitude = param.GenParam.Longitude_Rad;
        const TDateTime start = NowUTC() + SecondsAhead / 86400.0;
        if (!c.TestMode) {
            p.Start = start;
            return zarvik::testing::MakeSyntheticPass(p);
        }
        // The true pass three hours later, brought to now.
        p.Start = start + 3.0 / 24.0;
        TASatelliteTrackingStruc pass = zarvik::testing::MakeSyntheticPass(p);
        for (std::size_t k = 0; k < pass.size(); ++k) {
            TSatelliteTrackingStruc& s = pass[k];
            const TDateTime shifted = start + 0.25 * double(k) / 86400.0;
            s.RA_App -= kTwoPi * 1.0027379093507936701 * (s.DateUTC - shifted);
            NormalizeAngle2Pi(s.RA_App);
            s.DateUTC = shifted;
        }
        return pass;
    }

    // Runs a prepared pass to its end (whatever the end).
    void runPass(const TPassMountCase& c, const TASatelliteTrackingStruc& pass, const char* Name) {
        runner->UpdatePIDTrajSatellites(0.3, 0.0, 0.0);
        runner->SetTrackingSatelliteData(Name, pass, c.Mount == Equatorial_GermanMount, c.CurrentSide);
        passId = runner->PrepareForSatelliteTrack();
        ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)));
        ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
        ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(40)));
    }

    // The mount connected where a pass of `Samples` samples heading
    // `Heading` starts, near the meridian at 50° elevation (off it on an
    // alt-azimuth mount, whose azimuth would wrap there), and that pass
    // (empty after a fatal failure).
    TASatelliteTrackingStruc connectForMeridianPass(const TPassMountCase& c, int Samples, double Heading) {
        const double az = kPi + (c.Mount == Altaz_Mount ? 0.3 : 0.0);
        connectAt(c, az, 50.0 * kDegToRad);
        if (::testing::Test::HasFatalFailure()) return {};
        return meridianPass(c, az, kPassLeadSec, Samples, Heading);
    }

    // The mount connected where a pass whose rates change fast starts, and
    // that pass at 0.6°/s (empty after a fatal failure): on the equatorial
    // mounts it climbs from 20° from the pole, on the meridian above it,
    // heading east of the pole to pass 12° from it after 27 s (its right
    // ascension speeding up from 1.1 to 2.9°/s); on the alt-azimuth mount it
    // climbs from 20° of elevation across north.
    TASatelliteTrackingStruc connectForFastPass(const TPassMountCase& c, int Samples) {
        const bool altaz = c.Mount == Altaz_Mount;
        const double az = altaz ? kTwoPi - 6.0 * kDegToRad : 0.0;
        const double elevation = altaz ? 20.0 * kDegToRad : 0.8 + 20.0 * kDegToRad;
        const double heading = altaz ? 1.0 : -kHalfPi + 37.5 * kDegToRad;
        connectAt(c, az, elevation);
        if (::testing::Test::HasFatalFailure()) return {};
        return meridianPass(c, az, kPassLeadSec, Samples, heading, elevation, 0.6 * kDegToRad);
    }

    // One mount of each kind in the north, the German one defined and
    // pointing east of the pier.
    static constexpr TPassMountCase kOneOfEachKind[] = {
        {"German", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, false},
        {"fork", Equatorial_ForkMount, false, EastSideOfPier, UnknowSideOfPier, false},
        {"alt-az", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false},
    };

    // From a pass's early end until both axes have slowed down (a little
    // above the settled bound) a client reads the mount as moving.
    void expectMovingUntilAtRest() {
        std::string breach;
        ASSERT_TRUE(serveUntil(
            [&] {
                const bool moving = runner->MountMovingForClients();
                const double v = fastestAxisArcsecPerSec();  // read after: the speeds only fall
                if (!moving && v > 35.0 && breach.empty())
                    breach = "read at rest at " + std::to_string(v) + " arcsec/s, status " +
                             std::to_string(runner->GlobalStatus.load());
                return bothAtRest();
            },
            std::chrono::seconds(5)));
        EXPECT_EQ(breach, "");
    }

    // Between the cases of one test: the mount disconnected, the events and
    // errors told forgotten.
    void endCase() {
        runner->Disconnect();
        runner.reset();
        std::lock_guard g(lock);
        events.clear();
        shownErrors.clear();
    }

    std::uint64_t passId = 0;
};

// Every mount type and side follows the pass: after the first two seconds
// the error on each axis stays within kPassErrorArcsec and never comes near
// the threshold beyond which the loop stops correcting.
TEST_P(SatellitePassOnEveryMount, ErrorStaysSmall) {
    const TPassMountCase& c = GetParam();
    // Off the meridian for an alt-azimuth mount, whose azimuth would
    // otherwise wrap at the start.
    const double az = (c.South ? 0.0 : kPi) + (c.Mount == Altaz_Mount ? 0.3 : 0.0);
    connectAt(c, az, 50.0 * kDegToRad);
    if (HasFatalFailure()) return;
    const int n = 25;  // six seconds of pass
    const TASatelliteTrackingStruc pass = meridianPass(c, az, kPassLeadSec, n, 0.4);
    runPass(c, pass, "MOUNT SAT");
    if (HasFatalFailure()) return;
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    const TALogTracSatellite log = runner->SatellitePassLog();
    EXPECT_EQ(log.size(), static_cast<std::size_t>(n - 1));
    const bool altaz = c.Mount == Altaz_Mount;
    double worst1 = 0.0, worst2 = 0.0, worstAll = 0.0;
    for (const TLogTracSatellite& L : log) {
        worstAll = std::max({worstAll, std::fabs(L.Axe1_Error_arcsec), std::fabs(L.Axe2_Error_arcsec)});
        if (L.Seconds < (altaz ? 3.0 : 2.0)) continue;
        worst1 = std::max(worst1, std::fabs(L.Axe1_Error_arcsec));
        worst2 = std::max(worst2, std::fabs(L.Axe2_Error_arcsec));
    }
    const double bound = altaz ? kPassErrorAltazArcsec : kPassErrorArcsec;
    EXPECT_LT(worst1, bound);
    EXPECT_LT(worst2, bound);
    EXPECT_LT(worstAll, 0.5 * 120.0 * 60.0);
    RecordProperty("worst_axis1_arcsec", std::to_string(worst1));
    RecordProperty("worst_axis2_arcsec", std::to_string(worst2));
    EXPECT_EQ(runner->MoveEndOf(passId).Reason, TMoveEndReason::Reached) << "the pre-positioning";
    const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
    EXPECT_NE(end.MoveId, passId);
    EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;
}

// Between the loop's end of a pass and the command thread's taking of it the
// mount still reads as following the satellite, and the pass dialog shows
// the error of the status reads made then as the pass's last figure: on every
// mount kind it is the mount's error against the end of the trajectory (the
// last sample, the satellite going on at its last rates), as small as the
// errors the pass logged over its last second, not an error against the
// pass's first samples, nor none at all.
TEST_F(SatellitePassOnEveryMount, TheFigureReadAsAPassEndsIsMeasuredAgainstItsLastSample) {
    for (const TPassMountCase& c : kOneOfEachKind) {
        SCOPED_TRACE(c.Name);
        // The command thread held as it takes the end, until two status
        // reads have been made meanwhile (the second begun after the hold).
        std::atomic<bool> read{false};
        std::atomic<TGlobalStatus> stateRead{Gstat_Unknown};
        std::atomic<double> figure{-1.0};
        passEndTakenHook = [&] {
            if (read.exchange(true)) return;
            Tinfos_Astro_Positionner a;
            runner->RetrieveInfos_ASTRO(a);
            TDateTime seen = a.DateUTC;
            int reads = 0;
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (reads < 2 && std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                runner->RetrieveInfos_ASTRO(a);
                if (a.DateUTC != seen) {
                    seen = a.DateUTC;
                    ++reads;
                }
            }
            stateRead = runner->GlobalStatus.load();
            figure = RadToArcsec(a.Sat_err_Pos);
        };
        // A pass whose rates change (the fast passes below): the trajectory's
        // end is far from where its first samples lead.
        const TASatelliteTrackingStruc pass = connectForFastPass(c, 25);
        if (HasFatalFailure()) return;
        runPass(c, pass, "END SAT");
        if (HasFatalFailure()) return;
        const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
        EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;
        ASSERT_TRUE(read.load());
        EXPECT_EQ(stateRead.load(), Gstat_TrackSatellite) << "the status reads were not made during the pass";
        const TALogTracSatellite log = runner->SatellitePassLog();
        ASSERT_FALSE(log.empty());
        double lastSecond = 0.0;
        for (const TLogTracSatellite& L : log)
            if (L.Seconds >= log.back().Seconds - 1.0)
                lastSecond = std::max(lastSecond, std::hypot(L.Axe1_Error_arcsec, L.Axe2_Error_arcsec));
        RecordProperty(std::string("end_figure_arcsec_") + c.Name, std::to_string(figure.load()));
        EXPECT_GT(figure.load(), 0.0) << "no error measured";
        EXPECT_LT(figure.load(), lastSecond + 30.0) << "errors logged over the last second up to " << lastSecond;
        passEndTakenHook = nullptr;
        endCase();
    }
}

// A pass put off the satellite in its last second (the drive's count moved
// by 15', the loop not correcting) ends off by more than SeuilArcMax (10'
// here, within twice that bound until the end): on every mount kind it is
// ended as stopped, told why, never as completed.
TEST_F(SatellitePassOnEveryMount, APassOffAtItsEndIsNotCompleteOnAnyMount) {
    for (const TPassMountCase& c : kOneOfEachKind) {
        SCOPED_TRACE(c.Name);
        {
            std::lock_guard g(ProcessRecordsLock());
            SatelliteCorrMaxArcmin = 10.0;
            PublishRecords();
        }
        const int n = 25;
        const TASatelliteTrackingStruc pass = connectForMeridianPass(c, n, 0.4);
        if (HasFatalFailure()) return;
        runner->SetTrackingSatelliteData("OFF SAT", pass, c.Mount == Equatorial_GermanMount, c.CurrentSide);
        passId = runner->PrepareForSatelliteTrack();
        ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)));
        ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
        // No correction: what the axes are put off by stays.
        ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= 2; }, std::chrono::seconds(20)));
        runner->UpdatePIDTrajSatellites(0.0, 0.0, 0.0);
        ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= static_cast<std::size_t>(n - 5); },
                               std::chrono::seconds(20)));
        const double counts = 900.0 * param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour / 1296000.0;
        sim2.withCore([&](sim::SimDriveCore& d) { d.axis(0).position += counts; });
        ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(20)));
        const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
        EXPECT_EQ(end.Reason, TMoveEndReason::Stopped) << end.Text;
        EXPECT_NE(end.Text.find("en fin de passage"), std::string::npos) << end.Text;
        EXPECT_EQ(runner->SatellitePassLog().size(), static_cast<std::size_t>(n - 1)) << "not ended at its end";
        endCase();
    }
}

// The pass's first change, which also switches both axes to velocity
// contouring, reads nothing from the drives first: the status reads have
// just read their modes, and nothing but tracking speeds went to them since.
// With the mode's own command answered 300 ms late (read at the sample, the
// profile's speed would go out with it and wait for that reply), each drive
// takes the first sample's update at its date, on every mount kind.
TEST_F(SatellitePassOnEveryMount, ThePassFirstChangeGoesOutWholeAtItsDateOnEveryMount) {
    using namespace std::chrono_literals;
    for (const TPassMountCase& c : kOneOfEachKind) {
        SCOPED_TRACE(c.Name);
        const int n = 9;
        const TASatelliteTrackingStruc pass = connectForMeridianPass(c, n, 0.0);
        if (HasFatalFailure()) return;
        runner->SetTrackingSatelliteData("FIRST SAT", pass, c.Mount == Equatorial_GermanMount, c.CurrentSide);
        passId = runner->PrepareForSatelliteTrack();
        ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)));
        ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
        for (sim::SimulatedDrive* s : {&sim1, &sim2})
            s->injectFault(sim::SimFault::LateReply, 1, PMDOpcode::SetProfileMode, 300);
        ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(20)));
        const Clock::time_point due = ToSystem(pass[0].DateUTC);
        for (sim::SimulatedDrive* s : {&sim1, &sim2}) {
            SCOPED_TRACE(s == &sim1 ? "axis 1" : "axis 2");
            // The first sample's series: its mode's command, then its update.
            std::optional<Clock::time_point> modeAt, updateAt;
            for (const auto& r : s->history()) {
                if (r.received < due - 2ms) continue;
                if (!modeAt && r.opcode == PMDOpcode::SetProfileMode) modeAt = r.received;
                if (modeAt && r.opcode == PMDOpcode::Update) {
                    updateAt = r.received;
                    break;
                }
            }
            ASSERT_TRUE(modeAt && updateAt) << "no mode change of the first sample";
            const double late = std::chrono::duration<double, std::milli>(*updateAt - due).count();
            // Far from the held reply (a loaded computer's change takes tens
            // of milliseconds at worst).
            EXPECT_LT(late, 150.0) << "the drive took the first sample's update " << late << " ms after its date";
        }
        EXPECT_EQ(runner->MoveEndOf(runner->SatellitePassMoveId()).Reason, TMoveEndReason::Reached);
        endCase();
    }
}

// A trajectory whose second-axis rates have the wrong sign drives the mount
// away from the satellite: the pass ends at the error bound (twice
// SeuilArcMax here), both axes stop, the window is told why, the move ends as
// stopped, and the mount stays stopped.
TEST_F(SatellitePassOnEveryMount, WrongTrajectoryEndsAtTheErrorBound) {
    const TPassMountCase cases[] = {
        {"alt-az", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false},
        {"German", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, false},
    };
    for (const TPassMountCase& c : cases) {
        SCOPED_TRACE(c.Name);
        {
            std::lock_guard g(ProcessRecordsLock());
            SatelliteCorrMaxArcmin = 5.0;
            PublishRecords();
        }
        const int n = 41;
        TASatelliteTrackingStruc pass = connectForMeridianPass(c, n, 1.2);
        if (HasFatalFailure()) return;
        for (TSatelliteTrackingStruc& s : pass) {
            s.SpeedELV = -s.SpeedELV;
            s.SpeedDEC = -s.SpeedDEC;
        }
        runPass(c, pass, "WRONG SAT");
        if (HasFatalFailure()) return;
        const auto ended = Clock::now();
        expectMovingUntilAtRest();
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
        const TALogTracSatellite log = runner->SatellitePassLog();
        EXPECT_LT(log.size(), static_cast<std::size_t>(n - 1)) << "the pass ran to its end";
        const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
        EXPECT_EQ(end.Reason, TMoveEndReason::Stopped);
        // The bound is twice SeuilArcMax, or twice the error at the first
        // sample when the loop took that sample late (a busy computer) and
        // the wrong rates had already carried the mount off: the error told
        // is beyond the bound told, which is never under 10'.
        double error = 0.0, bound = 0.0;
        ASSERT_EQ(std::sscanf(end.Text.c_str() + std::min(end.Text.size(), end.Text.find("écart au satellite de ")),
                              "écart au satellite de %lf' au-delà de la borne de %lf'", &error, &bound),
                  2)
            << end.Text;
        EXPECT_GE(bound, 10.0) << end.Text;
        // Both are told to a tenth: an error just beyond reads as the bound.
        EXPECT_GE(error, bound) << end.Text;
        ASSERT_TRUE(serveUntil([&] { return !shownErrorList().empty(); }));
        EXPECT_NE(shownErrorList().back().find("Suivi du satellite interrompu : écart au satellite"),
                  std::string::npos)
            << shownErrorList().back();
        ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }, std::chrono::seconds(5)));
        EXPECT_LT(Clock::now() - ended, std::chrono::seconds(3));
        EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_FixedPoint);
        EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_FixedPoint);
        // Still at rest a little later: nothing resumed tracking.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(bothAtRest());
        endCase();
    }
}

// Passes the axes cannot follow all the way (5°/s axes): one passing 1° from
// the zenith on an alt-azimuth mount, one passing 0.6° from the pole on a
// fork, both at 1°/s, whose azimuth or hour angle would need up to
// 206 000-344 000"/s some 10 s after their start, and an acceleration far
// beyond 1°/s² a few seconds before. Started anyway, the mount follows them
// within the bound of the loop up to the first sample beyond reach and the
// pass ends there, told why (the axis, what it would need), long before
// the error bound (twice SeuilArcMax, 240') would have ended it; the samples
// after it are never sent.
class PassBeyondTheAxesReach : public SatellitePassOnEveryMount {};

TEST_P(PassBeyondTheAxesReach, EndsWhereItGoesBeyondWithItsReason) {
    const TPassMountCase& c = GetParam();
    const bool altaz = c.Mount == Altaz_Mount;
    const double latitude = 0.8;
    // 10° from the point passed, on its meridian, heading to pass d from it:
    // below the zenith climbing, above the pole coming down (the fork waits
    // by the meridian, not by the hour angle's wrap at 12 h below the pole).
    const double az = altaz ? 0.7 : 0.0;
    const double elevation = altaz ? kHalfPi - 10.0 * kDegToRad : latitude + 10.0 * kDegToRad;
    const double d = (altaz ? 1.0 : 0.6) * kDegToRad;
    const double towards = kHalfPi - std::asin(std::sin(d) / std::sin(10.0 * kDegToRad));
    const double heading = altaz ? towards : -towards;
    connectAt(c, az, elevation);
    if (HasFatalFailure()) return;
    const int n = 81;  // 20 s: the closest comes after some 10 s
    const TASatelliteTrackingStruc pass =
        meridianPass(c, az, kPassLeadSec, n, heading, elevation, 1.0 * kDegToRad);
    const TSatelliteAxesReach axes{param.HWParam_Axe1.MaxSpeedDegSec * 3600.0,
                                   param.HWParam_Axe2.MaxSpeedDegSec * 3600.0,
                                   param.GenParam.MaxAcc_deg_sec2 * 3600.0};
    const TSatellitePassReach reach = SatellitePassReach(pass, altaz, axes);
    ASSERT_FALSE(reach.Within());
    ASSERT_GT(reach.First, 12) << "beyond reach within the first 3 s";
    EXPECT_GT(reach.Needed, 10.0 * reach.Allowed);
    runPass(c, pass, "REACH SAT");
    if (HasFatalFailure()) return;
    expectMovingUntilAtRest();
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
    const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
    EXPECT_EQ(end.Reason, TMoveEndReason::Stopped);
    EXPECT_EQ(end.Text, SatellitePassReachText(pass, reach).French);
    EXPECT_NE(end.Text.find("hors d'atteinte des axes de "), std::string::npos) << end.Text;
    EXPECT_NE(end.Text.find("de l'axe 1 jusqu'à "), std::string::npos) << end.Text;
    // Every sample before the first beyond reach was followed, none after.
    const TALogTracSatellite log = runner->SatellitePassLog();
    EXPECT_EQ(log.size(), static_cast<std::size_t>(reach.First));
    double worst = 0.0;
    for (const TLogTracSatellite& L : log)
        if (L.Seconds >= 3.0)
            worst = std::max({worst, std::fabs(L.Axe1_Error_arcsec), std::fabs(L.Axe2_Error_arcsec)});
    EXPECT_LT(worst, kPassErrorAltazArcsec) << "the reachable part was not followed";
    RecordProperty(std::string("worst_reachable_arcsec_") + (altaz ? "altaz" : "fork"), std::to_string(worst));
    ASSERT_TRUE(serveUntil([&] { return !shownErrorList().empty(); }));
    EXPECT_NE(shownErrorList().back().find("Suivi du satellite interrompu : hors d'atteinte des axes"),
              std::string::npos)
        << shownErrorList().back();
}

const TPassMountCase kBeyondReachCases[] = {
    {"AltAzByTheZenith", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false},
    {"ForkByThePole", Equatorial_ForkMount, false, EastSideOfPier, UnknowSideOfPier, false},
};
INSTANTIATE_TEST_SUITE_P(Mounts, PassBeyondTheAxesReach, ::testing::ValuesIn(kBeyondReachCases),
                         [](const ::testing::TestParamInfo<TPassMountCase>& i) { return std::string(i.param.Name); });

// A pass going down ends before the mount goes below the elevation limit;
// the mount comes to rest above it.
TEST_F(SatellitePassOnEveryMount, PassGoingDownEndsAtTheElevationLimit) {
    const TPassMountCase c{"alt-az", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false};
    const double limit = 48.0 * kDegToRad;
    const double az = kPi + 0.3;
    connectAt(c, az, 50.0 * kDegToRad);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = limit;
        PublishRecords();
    }
    const int n = 41;  // ten seconds, 4.7° down
    const TASatelliteTrackingStruc pass = meridianPass(c, az, kPassLeadSec, n, -1.2);
    runPass(c, pass, "LOW SAT");
    if (HasFatalFailure()) return;
    expectMovingUntilAtRest();
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
    const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
    EXPECT_EQ(end.Reason, TMoveEndReason::Stopped);
    EXPECT_NE(end.Text.find("hauteur limite atteinte"), std::string::npos) << end.Text;
    ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }, std::chrono::seconds(5)));
    // The last status read, with both drives at rest.
    TDateTime rested = NowUTC();
    Tinfos_Astro_Positionner astro;
    ASSERT_TRUE(serveUntil([&] {
        runner->RetrieveInfos_ASTRO(astro);
        return astro.DateUTC > rested;
    }));
    EXPECT_GT(astro.HauteurApp, limit);
    EXPECT_LT(astro.HauteurApp, limit + 1.5 * kDegToRad) << "stopped long before the limit";
}

// The program's UTC clock shifted so that the local sidereal time reads
// `Lst` now (the drives keep their own clock).
class SiderealTimeAt {
public:
    SiderealTimeAt(double Lst, double WestLongitude)
        : offset_(OffsetFor(Lst, WestLongitude)), clock_([this] { return SystemNow() + offset_; }) {}

private:
    static platform::UtcTimePoint SystemNow() {
        return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
    }
    static std::chrono::nanoseconds OffsetFor(double Lst, double WestLongitude) {
        const double now = LocalSiderealTime(NowUTC(), TWestLongitude{WestLongitude});
        double ahead = Lst - now;
        NormalizeAngle2Pi(ahead);
        const double seconds = ahead / (kTwoPi * 1.0027379093507936701 / 86400.0);
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds));
    }
    std::chrono::nanoseconds offset_;
    platform::ScopedUtcSource clock_;
};

// A pass whose right ascension goes through 0 h runs to its end on each
// equatorial mount, and one whose azimuth goes through north on the
// alt-azimuth mount: the target between two samples either side of the wrap
// lies between them, not half a turn away.
TEST_F(SatellitePassOnEveryMount, PassAcrossTheWrapOfItsCoordinateRunsToItsEnd) {
    const TPassMountCase cases[] = {
        {"German", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, false},
        {"fork", Equatorial_ForkMount, false, EastSideOfPier, UnknowSideOfPier, false},
        {"alt-az", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false},
    };
    for (const TPassMountCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const bool altaz = c.Mount == Altaz_Mount;
        // On the meridian, 2° of right ascension before 0 h, going west (its
        // right ascension falling); or 2° west of north going east, low
        // enough to stay away from the pole.
        SiderealTimeAt lst(2.0 * kDegToRad, param.GenParam.Longitude_Rad);
        const double az = altaz ? kTwoPi - 2.0 * kDegToRad : kPi;
        const double elevation = (altaz ? 15.0 : 50.0) * kDegToRad;
        connectAt(c, az, elevation);
        if (HasFatalFailure()) return;
        const int n = 41;  // ten seconds, 5° of sky
        const TASatelliteTrackingStruc pass = meridianPass(c, az, kPassLeadSec, n, 0.0, elevation);
        bool before = false, after = false;
        for (const TSatelliteTrackingStruc& s : pass) {
            const double v = altaz ? s.Azimuth : s.RA_App;
            before = before || (altaz ? v > kPi : v < kPi);
            after = after || (altaz ? v < kPi : v > kPi);
        }
        ASSERT_TRUE(before && after) << "the pass does not cross the wrap";
        runPass(c, pass, "WRAP SAT");
        if (HasFatalFailure()) return;
        const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
        EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;
        EXPECT_EQ(runner->SatellitePassLog().size(), static_cast<std::size_t>(n - 1));
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        double worst = 0.0;
        for (const TLogTracSatellite& L : runner->SatellitePassLog())
            if (L.Seconds >= (altaz ? 3.0 : 2.0))
                worst = std::max({worst, std::fabs(L.Axe1_Error_arcsec), std::fabs(L.Axe2_Error_arcsec)});
        EXPECT_LT(worst, altaz ? kPassErrorAltazArcsec : kPassErrorArcsec);
        // Tracking goes on from where the pass left the mount: an alt-azimuth
        // mount's target is anchored there, not read as lost 5° away.
        serveUntil([] { return false; }, std::chrono::milliseconds(3500));
        TSpeedVariableInfos speeds;
        runner->RetrieveVarSpeed(speeds);
        EXPECT_EQ(speeds.Note, TTrackingNote::None);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        runner->Disconnect();
        runner.reset();
        std::lock_guard g(lock);
        events.clear();
        shownErrors.clear();
    }
}

// A fork whose cables let its hour-angle axis turn an hour past ±12 h goes to
// a pass starting just across 12 h below the pole the short way (9° of hour
// angle), not round the long way (351°, over a minute at top speed, the pass
// joined late), and the pass runs from there; the place read after the pass
// is the satellite's, the axis standing past 12 h.
TEST_F(SatellitePassOnEveryMount, ForkGoesAcrossTwelveHoursTheShortWayWithinItsCables) {
    const TPassMountCase c{"fork", Equatorial_ForkMount, false, EastSideOfPier, UnknowSideOfPier, false};
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ForkAHBeyond12h_Min = 60;
        PublishRecords();
    }
    const double hour = kPi / 12.0, dec = 70.0 * kDegToRad;
    const TLatitude lat{0.8};
    const TWestLongitude lon{param.GenParam.Longitude_Rad};
    const auto placeAt = [&](double HourAngle, TDateTime When) {
        double ra = LocalSiderealTime(When, lon) - HourAngle;
        NormalizeAngle2Pi(ra);
        return RADecToAzElv(ra, dec, lat, lon, When);
    };
    // At −11.7 h (25.8° high); the pass begins at +11.7 h, going on down
    // its hour angle, away from 12 h.
    const THorizontalPlace here = placeAt(-11.7 * hour, NowUTC());
    connectAt(c, here.Azimuth, here.Elevation);
    if (HasFatalFailure()) return;
    const TDateTime start = NowUTC() + kPassLeadSec / 86400.0;
    const THorizontalPlace there = placeAt(11.7 * hour, start);
    zarvik::testing::TSyntheticPass p;
    p.Azimuth0 = there.Azimuth;
    p.Elevation0 = there.Elevation;
    p.Heading = 0.4;
    p.RateRadPerSec = 0.1 * kDegToRad;
    p.Samples = 25;
    p.Latitude = 0.8;
    p.WestLongitude = lon.Rad;
    p.Start = start;
    const TASatelliteTrackingStruc pass = zarvik::testing::MakeSyntheticPass(p);
    const double from = sim1.axisState(0).position;
    runner->UpdatePIDTrajSatellites(0.3, 0.0, 0.0);
    runner->SetTrackingSatelliteData("FORK 12H SAT", pass, false, UnknowSideOfPier);
    passId = runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)))
        << "the pre-positioning still runs, axis 1 turned "
        << std::fabs(sim1.axisState(0).position - from) / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour * 360.0
        << "°";
    const double turned =
        std::fabs(sim1.axisState(0).position - from) / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour * 360.0;
    RecordProperty("hour_angle_axis_turned_deg", std::to_string(turned));
    EXPECT_LT(turned, 12.0);
    EXPECT_LT(NowUTC(), pass[0].DateUTC) << "the pass was joined late";
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(40)));
    const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
    EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;
    double worst = 0.0;
    for (const TLogTracSatellite& L : runner->SatellitePassLog())
        if (L.Seconds >= 2.0) worst = std::max({worst, std::fabs(L.Axe1_Error_arcsec), std::fabs(L.Axe2_Error_arcsec)});
    EXPECT_LT(worst, kPassErrorArcsec);

    // A sync where the mount stands keeps the axis past 12 h: a slew to
    // −10 h unwinds 2.3 h of hour angle (some 35°) rather than winding on
    // 21.7 h past −12 h, which the place read at +11.7 h alone would ask.
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    syncAt(astro.Alpha_Apparent, astro.Delta_Apparent);
    const double beforeSlew = sim1.axisState(0).position;
    double ra = LocalSiderealTime(NowUTC(), lon) + 10.0 * hour;
    NormalizeAngle2Pi(ra);
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(slew).Ended(); }, std::chrono::seconds(90)));
    const double unwound =
        std::fabs(sim1.axisState(0).position - beforeSlew) / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour * 360.0;
    RecordProperty("hour_angle_axis_unwound_deg", std::to_string(unwound));
    EXPECT_LT(unwound, 40.0);
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached);
}

// The program's clock steps during a pass (a time server's correction; the
// drives keep their own clock): the satellite is then 144-180' from where the
// mount follows it, beyond SeuilArcMax (120') and within the 240' end. The
// step is logged and told, the error is corrected (and not left to the end
// of the pass, which then read complete), and the mount follows the
// satellite within 14" again for the last seconds of the pass.
TEST_F(SatellitePassOnEveryMount, AStepOfTheProgramsClockIsToldAndCaughtUp) {
    struct {
        const char* name;
        TPassMountCase mount;
        double stepSec;
    } cases[] = {
        {"German +8 s", {"German", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, false}, 8.0},
        {"fork +10 s", {"fork", Equatorial_ForkMount, false, EastSideOfPier, UnknowSideOfPier, false}, 10.0},
        {"German -5 s", {"German", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, false}, -5.0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const TPassMountCase& c = k.mount;
        std::atomic<std::int64_t> offsetNs{0};
        platform::ScopedUtcSource clock([&] {
            return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()) +
                   std::chrono::nanoseconds(offsetNs.load());
        });
        connectAt(c, kPi, 50.0 * kDegToRad);
        if (HasFatalFailure()) return;
        const int n = 137;  // 34 s of pass at 0.3°/s
        const TASatelliteTrackingStruc pass = meridianPass(c, kPi, kPassLeadSec, n, 0.4, 50.0 * kDegToRad,
                                                           0.3 * kDegToRad);
        runner->UpdatePIDTrajSatellites(0.3, 0.0, 0.0);
        runner->SetTrackingSatelliteData("CLOCK SAT", pass, c.Mount == Equatorial_GermanMount, c.CurrentSide);
        passId = runner->PrepareForSatelliteTrack();
        ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)));
        // Four seconds into the pass, the step.
        ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= 16; }, std::chrono::seconds(20)));
        offsetNs = static_cast<std::int64_t>(k.stepSec * 1e9);
        ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(40)));
        const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
        EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;
        const TALogTracSatellite log = runner->SatellitePassLog();
        ASSERT_FALSE(log.empty());
        const double lastSec = log.back().Seconds;
        // Each error less what its reading's date leaves uncertain
        // (CertainErrors): on a busy computer a reading is now and then
        // dated some milliseconds off, 15" at these rates.
        double worstEnd = 0.0, worstRead = 0.0;
        std::size_t judged = 0, doubtful = 0;
        for (const TLogTracSatellite& L : log) {
            if (L.Seconds < lastSec - 4.0) continue;
            const TCertainErrors e = CertainErrors(L);
            worstEnd = std::max({worstEnd, e.Axis1, e.Axis2});
            worstRead = std::max({worstRead, std::fabs(L.Axe1_Error_arcsec), std::fabs(L.Axe2_Error_arcsec)});
            ++judged;
            doubtful += std::max(L.Axe1_Doubt_arcsec, L.Axe2_Doubt_arcsec) >= 14.0;
        }
        RecordProperty(std::string("worst_last_4s_arcsec_") + (k.stepSec > 0 ? "plus" : "minus") +
                           std::to_string(int(std::fabs(k.stepSec))),
                       std::to_string(worstEnd));
        EXPECT_LT(worstEnd, 14.0) << "read up to " << worstRead << "\"";
        // Most readings are dated far closer than the bound.
        EXPECT_LT(2 * doubtful, judged) << doubtful << " of " << judged << " readings doubtful by 14\" or more";
        bool told = false;
        {
            std::lock_guard g(lock);
            for (const std::string& e : shownErrors) told = told || e.find("a sauté de") != std::string::npos;
        }
        EXPECT_TRUE(told) << "the step of the clock was not told";
        endCase();
    }
}

// A position read whose answer comes late (its drive, or this computer, slow
// to hand it over) is dated by the middle of its exchange, up to half the
// exchange off the instant the drive took it: on an axis at 2 900"/s a
// reading answered 400 ms late reads some 580" off. The loop takes from such
// a reading no more error than its date leaves certain: the axis is not put
// off by what it never was, and the pass stays within 14" of the satellite
// in the two seconds after it (each sample judged by the median of its error
// and its two neighbours', as the fast passes: a reading dated a little off
// on a busy computer shows in one sample alone).
TEST_F(SatellitePassOnEveryMount, AReadingAnsweredLateDoesNotPutTheAxisOff) {
    const TPassMountCase c{"German", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, false};
    connectAt(c, kPi, 50.0 * kDegToRad);
    if (HasFatalFailure()) return;
    const int n = 81;  // 20 s, east-west at 0.8°/s
    const TASatelliteTrackingStruc pass =
        meridianPass(c, kPi, kPassLeadSec, n, 0.0, 50.0 * kDegToRad, 0.8 * kDegToRad);
    const double rate = std::fabs(SatelliteAxisRates(pass[n / 2], false).Axis1);
    runner->UpdatePIDTrajSatellites(0.1, 0.0, 0.0);
    runner->SetTrackingSatelliteData("LATE READ SAT", pass, true, c.CurrentSide);
    passId = runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)));
    ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
    // Ten seconds into the pass (the mount caught up), the next position
    // read of the hour-angle drive is answered 400 ms late; again if no
    // sample read it (a newer read came before the loop looked).
    const auto readLate = [&](std::size_t From) {
        const TALogTracSatellite log = runner->SatellitePassLog();
        for (std::size_t k = From; k < log.size(); ++k)
            if (std::fabs(log[k].Axe1_Error_arcsec) > 0.5 * rate * 0.2) return k;
        return std::size_t{0};
    };
    std::size_t first = 0;
    for (int attempt = 0; attempt < 4 && first == 0; ++attempt) {
        const std::size_t from = 40 + 8 * static_cast<std::size_t>(attempt);
        ASSERT_TRUE(serveUntil([&] { return runner->SatellitePassLog().size() >= from; }, std::chrono::seconds(20)));
        sim1.injectFault(sim::SimFault::LateReply, 1, PMDOpcode::GetActualPosition, 400);
        serveUntil([&] { return runner->SatellitePassLog().size() >= from + 8; }, std::chrono::seconds(5));
        first = readLate(from);
    }
    ASSERT_GT(first, 0u) << "no sample read a late reading";
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(40)));
    const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
    EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;
    const TALogTracSatellite log = runner->SatellitePassLog();
    ASSERT_EQ(log.size(), static_cast<std::size_t>(n - 1));
    ASSERT_LT(first + 10, log.size());
    const auto median3 = [](double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
    double after = 0.0;
    for (std::size_t k = first + 2; k <= first + 9; ++k)
        after = std::max(after, std::fabs(median3(log[k - 1].Axe1_Error_arcsec, log[k].Axe1_Error_arcsec,
                                                  log[k + 1].Axe1_Error_arcsec)));
    RecordProperty("late_reading_arcsec", std::to_string(log[first].Axe1_Error_arcsec));
    RecordProperty("worst_after_arcsec", std::to_string(after));
    EXPECT_LT(after, 14.0) << "put off by a reading " << log[first].Axe1_Error_arcsec << "\" off";
}

const TPassMountCase kPassMountCases[] = {
    {"GermanDefinedEastTubeEast", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, false},
    {"GermanDefinedEastTubeWest", Equatorial_GermanMount, false, EastSideOfPier, WestSideOfPier, false},
    {"GermanDefinedWestTubeEast", Equatorial_GermanMount, false, WestSideOfPier, EastSideOfPier, false},
    {"GermanDefinedWestTubeWest", Equatorial_GermanMount, false, WestSideOfPier, WestSideOfPier, false},
    {"GermanDefinedEastTubeEastTestMode", Equatorial_GermanMount, false, EastSideOfPier, EastSideOfPier, true},
    {"GermanSouthDefinedEastTubeWestTestMode", Equatorial_GermanMount, true, EastSideOfPier, WestSideOfPier, true},
    {"GermanSouthDefinedWestTubeWest", Equatorial_GermanMount, true, WestSideOfPier, WestSideOfPier, false},
    {"Fork", Equatorial_ForkMount, false, EastSideOfPier, UnknowSideOfPier, false},
    {"ForkSouthTestMode", Equatorial_ForkMount, true, EastSideOfPier, UnknowSideOfPier, true},
    {"AltAz", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false},
    {"AltAzSouthTestMode", Altaz_Mount, true, EastSideOfPier, UnknowSideOfPier, true},
};
INSTANTIATE_TEST_SUITE_P(Mounts, SatellitePassOnEveryMount, ::testing::ValuesIn(kPassMountCases),
                         [](const ::testing::TestParamInfo<TPassMountCase>& i) { return std::string(i.param.Name); });

// Passes whose rates change fast, run with the loop's default gains: one
// climbing from 70° of declination to 78° (its right ascension speeding up
// from 1.1 to 2.9°/s) on the German and fork mounts, and one climbing across
// north on the alt-azimuth mount. Held at each sample's rates for the quarter
// second that follows it, each axis stays within 14" of the satellite after
// the first 10 s, by the pass's own log (with the rates of the quarter second
// before each sample, the equatorial mounts lagged by some 220").
class FastChangingPass : public SatellitePassOnEveryMount {};

TEST_P(FastChangingPass, StaysWithinFourteenArcsecondsAfterTenSeconds) {
    const TPassMountCase& c = GetParam();
    const bool altaz = c.Mount == Altaz_Mount;
    const int n = 109;  // 27 s
    const TASatelliteTrackingStruc pass = connectForFastPass(c, n);
    if (HasFatalFailure()) return;
    double maxDec = -kHalfPi, crossedAt = -1.0;
    for (std::size_t k = 1; k < pass.size(); ++k) {
        maxDec = std::max(maxDec, pass[k].DEC_App);
        if (pass[k].Azimuth < kPi && pass[k - 1].Azimuth > kPi) crossedAt = pass[k].SecFrom0;
    }
    if (altaz)
        ASSERT_GT(crossedAt, 10.0) << "the pass crosses north within the first 10 s, or never";
    else
        ASSERT_NEAR(maxDec, 78.0 * kDegToRad, 0.3 * kDegToRad);
    constexpr double kGain = 0.1;
    runner->UpdatePIDTrajSatellites(kGain, 0.0, 0.0);
    runner->SetTrackingSatelliteData("FAST SAT", pass, c.Mount == Equatorial_GermanMount, c.CurrentSide);
    passId = runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)));
    ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(40)));
    const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
    EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;
    const TALogTracSatellite log = runner->SatellitePassLog();
    EXPECT_EQ(log.size(), static_cast<std::size_t>(n - 1));
    // A reading of a fast axis is dated by the middle of its exchange with
    // the drive: a reader woken late on a busy machine dates one reading off
    // by a millisecond or two, some 10" a millisecond at these rates, while
    // the axis goes on as before. Each error is taken less what its
    // reading's date leaves uncertain (CertainErrors: readings dated tens of
    // milliseconds off, two in a row, read up to 150" off on a loaded
    // computer), and each sample is judged by the median of that and its two
    // neighbours' (a lag that lasts shows in all three).
    const auto median3 = [](double a, double b, double c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
    // What the scheduler explains, measured in this run on the drives: each
    // axis takes a sample's new rate some time after the sample's date, and
    // the loop leads the rate by the lateness it saw at the samples before;
    // a speed change that reaches the drive later or sooner than the one
    // before leaves the axis off by the change in rate times that difference.
    // Those offsets add up from sample to sample, the loop's correction
    // taking off its gain's share of what remains at each sample. The part of
    // a sample's error that this explains is taken off before the bound: on
    // an idle computer it is a fraction of an arcsecond.
    const std::size_t samples = log.size();
    const std::vector<TSpeedChange> changes[2] = {speedChanges(sim1, param.HWParam_Axe1, pass, samples),
                                                  speedChanges(sim2, param.HWParam_Axe2, pass, samples)};
    std::vector<double> explained[2] = {std::vector<double>(samples, 0.0), std::vector<double>(samples, 0.0)};
    for (int a = 0; a < 2; ++a)
        for (std::size_t k = 2; k < samples; ++k) {
            // The error read before sample k's change holds the changes up to k - 1.
            const TSpeedChange& c = changes[a][k - 1];
            const TSpeedChange& before = changes[a][k - 2];
            explained[a][k] = (1.0 - kGain) * explained[a][k - 1] +
                              std::fabs(c.Rate - before.Rate) * std::fabs(c.LateSec - before.LateSec);
        }
    double worst1 = 0.0, worst2 = 0.0, raw1 = 0.0, raw2 = 0.0, most1 = 0.0, most2 = 0.0, latest = 0.0;
    double read1 = 0.0, read2 = 0.0;
    std::size_t judged = 0, doubtful = 0;
    for (std::size_t k = 1; k + 1 < samples; ++k) {
        latest = std::max({latest, changes[0][k].LateSec, changes[1][k].LateSec});
        if (log[k].Seconds < 10.0) continue;
        const TCertainErrors before = CertainErrors(log[k - 1]), at = CertainErrors(log[k]),
                             after = CertainErrors(log[k + 1]);
        const double e1 = median3(before.Axis1, at.Axis1, after.Axis1);
        const double e2 = median3(before.Axis2, at.Axis2, after.Axis2);
        ++judged;
        doubtful += std::max(log[k].Axe1_Doubt_arcsec, log[k].Axe2_Doubt_arcsec) >= 14.0;
        const double x1 = std::max({explained[0][k - 1], explained[0][k], explained[0][k + 1]});
        const double x2 = std::max({explained[1][k - 1], explained[1][k], explained[1][k + 1]});
        raw1 = std::max(raw1, e1);
        raw2 = std::max(raw2, e2);
        read1 = std::max(read1, std::fabs(log[k].Axe1_Error_arcsec));
        read2 = std::max(read2, std::fabs(log[k].Axe2_Error_arcsec));
        most1 = std::max(most1, x1);
        most2 = std::max(most2, x2);
        worst1 = std::max(worst1, e1 - x1);
        worst2 = std::max(worst2, e2 - x2);
    }
    EXPECT_LT(worst1, 14.0) << "error " << raw1 << "\" (read up to " << read1 << "\"), of which the lateness explains up to "
                            << most1 << "\"";
    EXPECT_LT(worst2, 14.0) << "error " << raw2 << "\" (read up to " << read2 << "\"), of which the lateness explains up to "
                            << most2 << "\"";
    // Most readings are dated far closer than the bound.
    EXPECT_LT(2 * doubtful, judged) << doubtful << " of " << judged << " readings doubtful by 14\" or more";
    RecordProperty("worst_axis1_arcsec", std::to_string(raw1));
    RecordProperty("worst_axis2_arcsec", std::to_string(raw2));
    RecordProperty("worst_read_axis1_arcsec", std::to_string(read1));
    RecordProperty("worst_read_axis2_arcsec", std::to_string(read2));
    RecordProperty("program_part_axis1_arcsec", std::to_string(worst1));
    RecordProperty("program_part_axis2_arcsec", std::to_string(worst2));
    RecordProperty("latest_speed_change_ms", std::to_string(latest * 1e3));
}

const TPassMountCase kFastPassCases[] = {
    {"GermanTubeWest", Equatorial_GermanMount, false, EastSideOfPier, WestSideOfPier, false},
    {"Fork", Equatorial_ForkMount, false, EastSideOfPier, UnknowSideOfPier, false},
    {"AltAzAcrossNorth", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false},
};
INSTANTIATE_TEST_SUITE_P(Mounts, FastChangingPass, ::testing::ValuesIn(kFastPassCases),
                         [](const ::testing::TestParamInfo<TPassMountCase>& i) { return std::string(i.param.Name); });

// Where an axis's rate turns through zero, the speed change that takes it
// across is within reach when the change over the samples' interval is within
// the axes' acceleration: the drive must then be given an acceleration that
// makes the change within that interval. Here both axes swing to and fro
// (each rate through zero some six times, at changing instants between
// samples, by 210" and 220"/s a sample), every sample within reach; each speed
// change a drive took during the pass is done, at the acceleration then in
// force on that drive, within one interval.
TEST_F(SatellitePassOnEveryMount, ARateTurningThroughZeroChangesWithinOneSample) {
    const TPassMountCase c{"alt-az", Altaz_Mount, false, EastSideOfPier, UnknowSideOfPier, false};
    const double az0 = kPi + 0.3, elv0 = 45.0 * kDegToRad;
    connectAt(c, az0, elv0);
    if (HasFatalFailure()) return;
    // Swings of 300" in azimuth over 3.7 s and 400" in elevation over 4.3 s:
    // their rates' zeros fall at instants unrelated to the samples' grid.
    const auto place = [&](double t) {
        zarvik::testing::TSyntheticHorizon h{};
        h.Az = az0 + ArcsecToRad(300.0) * std::sin(kTwoPi * t / 3.7);
        h.Elv = elv0 + ArcsecToRad(400.0) * std::sin(kTwoPi * t / 4.3 + 0.5);
        return h;
    };
    const int n = 61;  // 15 s
    const TASatelliteTrackingStruc pass =
        zarvik::testing::MakePassAlong(place, NowUTC() + kPassLeadSec / 86400.0, n, param.GenParam.Latitude_Rad,
                                       param.GenParam.Longitude_Rad, ArcsecToRad(600.0));
    const double spacing = 0.25;
    ASSERT_TRUE(SatellitePassReach(pass, true, runner->SatellitePassLimits()).Within());
    runner->UpdatePIDTrajSatellites(0.1, 0.0, 0.0);
    runner->SetTrackingSatelliteData("SWING SAT", pass, false, c.CurrentSide);
    passId = runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlewSatPrepare") == 1; }, std::chrono::seconds(20)));
    ASSERT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
    ASSERT_TRUE(serveUntil([&] { return count("OnCompleteSatSlew") == 1; }, std::chrono::seconds(40)));
    const TMoveEnd end = runner->MoveEndOf(runner->SatellitePassMoveId());
    EXPECT_EQ(end.Reason, TMoveEndReason::Reached) << end.Text;

    struct TDrive {
        const char* Name;
        sim::SimulatedDrive& Sim;
        const THardware_Parameters& Hw;
    };
    const TDrive drives[] = {{"azimuth", sim1, param.HWParam_Axe1}, {"elevation", sim2, param.HWParam_Axe2}};
    // From the second sample on: the first comes from the pre-positioning's
    // move to the start, a change of mode.
    const Clock::time_point from = ToSystem(pass[1].DateUTC) - std::chrono::milliseconds(2);
    const Clock::time_point to = ToSystem(pass.back().DateUTC);
    constexpr double kCycleSec = 102.4e-6;
    for (const TDrive& d : drives) {
        SCOPED_TRACE(d.Name);
        const double perArcsec = RawPerArcsecPerSec(d.Hw);
        const auto word = [](const sim::SimCommandRecord& r) {
            return (std::uint32_t(r.data[0]) << 16) | r.data[1];
        };
        double acceleration = 0.0, deceleration = 0.0;  // arcsec/s^2 in force
        double applied = 0.0, pending = 0.0;             // arcsec/s
        bool hasPending = false;
        int changes = 0, throughZero = 0;
        double slowest = 0.0;
        for (const sim::SimCommandRecord& r : d.Sim.history()) {
            if (r.data.size() < 2 && r.opcode != PMDOpcode::Update) continue;
            if (r.opcode == PMDOpcode::SetAcceleration) acceleration = word(r) / (perArcsec * kCycleSec);
            if (r.opcode == PMDOpcode::SetDeceleration) deceleration = word(r) / (perArcsec * kCycleSec);
            if (r.opcode == PMDOpcode::SetVelocity) {
                pending = static_cast<std::int32_t>(word(r)) / perArcsec;
                hasPending = true;
            }
            if (r.opcode != PMDOpcode::Update || !hasPending) continue;
            hasPending = false;
            const double before = applied;
            applied = pending;
            if (r.received < from || r.received >= to) continue;
            // Slowing down (to zero first across it) takes the deceleration,
            // speeding up the acceleration.
            double seconds = 0.0;
            if (std::signbit(before) != std::signbit(applied)) {
                ++throughZero;
                seconds = std::fabs(before) / deceleration + std::fabs(applied) / acceleration;
            } else if (std::fabs(applied) < std::fabs(before)) {
                seconds = (std::fabs(before) - std::fabs(applied)) / deceleration;
            } else {
                seconds = (std::fabs(applied) - std::fabs(before)) / acceleration;
            }
            ++changes;
            slowest = std::max(slowest, seconds);
            EXPECT_LE(seconds, spacing) << "from " << before << " to " << applied << "\"/s at "
                                        << acceleration << "\"/s² and " << deceleration << "\"/s²";
        }
        EXPECT_GE(changes, n - 3);
        EXPECT_GE(throughZero, 6);
        RecordProperty(std::string(d.Name) + "_slowest_change_sec", std::to_string(slowest));
        RecordProperty(std::string(d.Name) + "_through_zero", std::to_string(throughZero));
    }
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
    // The loop takes the new gains from the published settings.
    EXPECT_EQ(CurrentSettings()->SatellitePID.P_val, 0.5);
    PublishRecords();
}

}  // namespace
}  // namespace zarvik::test
