#pragma once
// The runner against two simulated drives on loopback (wall clock unless a
// drive's options say otherwise): the drives are started and pointed at, the
// link's pauses shortened and its limits generous enough for a loaded machine
// (nothing here waits for a time-out); helpers mark the drives powered and
// phased by an earlier connection and store the last known position the
// start-up resumes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "axis_control/axis/ion_module_drive.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "runner_fixture.h"
#include "simulators/drive/drive_server.h"

namespace zarvik::test {

// A drive whose clock runs Factor times the wall clock (1: the wall clock).
inline sim::SimulatedDrive::Options DriveAtPace(double Factor) {
    sim::SimulatedDrive::Options o;
    if (Factor != 1.0)
        o.clock = [Factor] {
            using namespace std::chrono;
            return duration<double>(steady_clock::now().time_since_epoch()).count() * Factor;
        };
    return o;
}

// A drive clock whose pace may change while the drives run (shared by
// both): it goes on from where it stood, never back.
class DrivePace {
public:
    explicit DrivePace(double Factor) : factor_(Factor), wall_(WallSeconds()), drive_(wall_ * Factor) {}
    double Now() const {
        std::lock_guard g(lock_);
        return drive_ + (WallSeconds() - wall_) * factor_;
    }
    void Set(double Factor) {
        std::lock_guard g(lock_);
        const double w = WallSeconds();
        drive_ += (w - wall_) * factor_;
        wall_ = w;
        factor_ = Factor;
    }

private:
    static double WallSeconds() {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    mutable std::mutex lock_;
    double factor_, wall_, drive_;
};

inline sim::SimulatedDrive::Options DriveAtPace(const std::shared_ptr<DrivePace>& Pace) {
    sim::SimulatedDrive::Options o;
    o.clock = [Pace] { return Pace->Now(); };
    return o;
}

// The reference marks of a distance-coded ring as the drive's encoder reads
// them (150 ring, 2000 counts a mark unit, 4000 through the x2
// interpolators): the distances of its sectors in their order (501, 499,
// 502, 498, ... units, 24 000 units a turn of the ring), over and over, from
// `From` counts to `To`. Any two marks in a row name a sector.
inline std::vector<std::int32_t> RingReferenceMarks(std::int64_t From, std::int64_t To,
                                                    std::int64_t CountsPerUnit = 2000) {
    std::vector<std::int32_t> marks;
    std::int64_t at = From;
    for (std::uint32_t k = 0; at <= To; k = (k + 1) % 48) {
        marks.push_back(static_cast<std::int32_t>(at));
        at += CountsPerUnit * static_cast<std::int64_t>(k % 2 == 0 ? 501 + k / 2 : 499 - (k - 1) / 2);
    }
    return marks;
}


// The program's log as its window reads it (TakeQueuedLogLines), every
// level, for the life of this object.
struct TLogWindowForTest {
    TLogWindowForTest() {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.DoLogFile = true;
            GeneralParameters.LevelLog = NoLevel;
            PublishRecords();
        }
        SetLogWindowExists(true);
    }
    ~TLogWindowForTest() {
        SetLogWindowExists(false);
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = false;
        PublishRecords();
    }
    TLogWindowForTest(const TLogWindowForTest&) = delete;
    TLogWindowForTest& operator=(const TLogWindowForTest&) = delete;
};
class SimulatedDrivesHarness : public RunnerHarness {
protected:
    explicit SimulatedDrivesHarness(sim::SimulatedDrive::Options Drive1 = {}, sim::SimulatedDrive::Options Drive2 = {})
        : sim1(std::move(Drive1)), sim2(std::move(Drive2)) {}

    void SetUp() override {
        RunnerHarness::SetUp();
        PMDEther_SetDefaultTimings({2000, 2000, 0});
        PMDSetResetCheckPauseMs(0);
        savedPauses = T_IONModule::GetPauses();
        T_IONModule::SetPauses({0, 0, 0, 0});
        sim1.start();
        sim2.start();
        param.HWParam_Axe1.IPStr = sim1.endpoint();
        param.HWParam_Axe2.IPStr = sim2.endpoint();
    }
    void TearDown() override {
        RunnerHarness::TearDown();
        sim1.stop();
        sim2.stop();
        T_IONModule::SetPauses(savedPauses);
        PMDSetResetCheckPauseMs(100);
        PMDEther_SetDefaultTimings({});
    }
    // The period of the status read and of the tracking-and-safety watch.
    int watchPeriodMs = 50;
    // Connects a mount that resumes tracking from the position stored last.
    void connectTracking() {
        events.clear();
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = watchPeriodMs;
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
    // The drives were set up and phased by an earlier connection and stayed powered.
    void markPoweredAndPhased() {
        for (int n : {1, 2}) {
            const THardware_Parameters& hw = n == 1 ? param.HWParam_Axe1 : param.HWParam_Axe2;
            TIONModuleDrive d;
            d.SetAxisNum(nAxis1);
            d.SetAxisSettings(hw.CurrentLoopParam, hw.PositionLoopPID, hw.CommutParameters, hw.ParamsMiscION, hw.Name);
            d.InitializeION(Interf_ETH_ION, hw.IPStr, 0, hw.Name, ForceReset, nullptr);
            d.Module().SetPhasing_as_Established();
            d.CloseAllComs();
        }
    }
    // A German mount last seen on the east side at the counts the drives
    // start from, no clearance either side of the meridian, a park position of
    // its own and no elevation check; the drives powered and phased by an
    // earlier connection, so the start resumes.
    void resumeEastOfTheMeridian() {
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.GermanSideCurrent = EastSideOfPier;
        // Two hours west of the meridian, where the east side points without a
        // flip, whatever the time of day the test runs at (a fixed right
        // ascension put the mount under the pole part of each day, and a short
        // move became a flip).
        double westLongitude;
        {
            std::lock_guard g(ProcessRecordsLock());
            westLongitude = GeneralParameters.Longitude_Rad;
        }
        last.Alpha_AppNFlip = LocalSiderealTime(last.DateUTC, TWestLongitude{westLongitude}) - HoursToRad(2.0);
        NormalizeAngle2Pi(last.Alpha_AppNFlip);
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.GermanSetup.Degt_Est_Min = 0;
            GeneralParameters.GermanSetup.Degt_West_Min = 0;
            GeneralParameters.ParkInfos.AHPark = 0.0;
            GeneralParameters.ParkInfos.DecPark = 1.2;
            GeneralParameters.ParkInfos.WasParked = false;
            GeneralParameters.Enable_ElvChk = false;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        param.GenParam.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        markPoweredAndPhased();
    }
    // How many times the runner raised `event`.
    std::size_t count(const std::string& event) {
        const auto ev = eventList();
        return static_cast<std::size_t>(std::count(ev.begin(), ev.end(), event));
    }
    // The drive's latest commands (opcode, first data word), the newest last,
    // each with its age in milliseconds: what a failed check was told last.
    static std::string latestCommands(sim::SimulatedDrive& Drive, std::size_t Count = 40) {
        const std::vector<sim::SimCommandRecord> h = Drive.history();
        const auto now = std::chrono::system_clock::now();
        std::string text;
        for (std::size_t i = h.size() > Count ? h.size() - Count : 0; i < h.size(); ++i) {
            char line[96];
            std::snprintf(line, sizeof line, "\n  -%.1f ms  0x%02X %s",
                          std::chrono::duration<double, std::milli>(now - h[i].received).count(), h[i].opcode,
                          h[i].data.empty() ? "" : std::to_string(h[i].data.front()).c_str());
            text += line;
        }
        return text;
    }
    // Reference marks on both rings wherever the axes may go: a homing meets
    // one within a few degrees. The ring turns twice a turn of the axis there
    // (48 million counts against 96 million): the marks name a sector, not
    // where the axis stands.
    void marksAllRound() {
        for (sim::SimulatedDrive* d : {&sim1, &sim2})
            d->withCore([](sim::SimDriveCore& c) { c.axis(0).referenceMarks = RingReferenceMarks(-480'000'000, 480'000'000); });
    }
    // The ring on the axis itself, read through the x2 interpolators as the
    // axes' settings say: one turn of the ring is one turn of the axis, so
    // the marks give the counts where the axis stands within its turn, as a
    // find home needs to take its place from a calibration. Each ring turned
    // to have a mark a little ahead of where its axis stands (a homing turns
    // the counts up), so that the next homing does not first crawl up to 7.5°
    // to its first mark. For the runner made next.
    void marksOfTheAxesRings() {
        constexpr std::int64_t kRingTurn = 24'000 * 4000;
        for (THardware_Parameters* hw : {&param.HWParam_Axe1, &param.HWParam_Axe2}) {
            ASSERT_EQ(hw->ParamsMiscION.NbStepsPerTour, std::uint32_t(kRingTurn)) << "a ring's turn is not the axis's";
            hw->ParamsMiscION.TI4000 = true;
        }
        for (sim::SimulatedDrive* d : {&sim1, &sim2}) {
            const std::int64_t ahead = std::llround(d->axisState(0).position) + kRingTurn / 1440;
            d->withCore([ahead](sim::SimDriveCore& c) {
                c.axis(0).referenceMarks = RingReferenceMarks(ahead - 4 * kRingTurn, ahead + 4 * kRingTurn, 4000);
            });
        }
    }
    bool bothAtRest() { return sim1.axisState(0).velocity == 0.0 && sim2.axisState(0).velocity == 0.0; }
    // From now until both drives are down to tracking rates, a client's
    // Slewing reads True.
    void expectMovingForClientsUntilAtRest(std::chrono::milliseconds Timeout = std::chrono::seconds(10)) {
        const auto asec = [&](int axis, double countsPerSec) {
            const THardware_Parameters& p = axis == 1 ? param.HWParam_Axe1 : param.HWParam_Axe2;
            return std::fabs(countsPerSec) * 1296000.0 / double(p.ParamsMiscION.NbStepsPerTour);
        };
        constexpr double kBound = 15.0411 + TAxisThreadRunner::kMaxTrackingRateArcsecPerSec;
        std::string breach;
        const bool rested = serveUntil(
            [&] {
                const double v1 = asec(1, sim1.axisState(0).velocity), v2 = asec(2, sim2.axisState(0).velocity);
                const bool moving = runner->MountMovingForClients();
                if (v1 <= kBound && v2 <= kBound) return true;
                if (!moving && breach.empty())
                    breach = "read at rest with the drives at " + std::to_string(v1) + " and " + std::to_string(v2) +
                             " arcsec/s, status " + std::to_string(int(runner->GlobalStatus.load()));
                return false;
            },
            Timeout);
        EXPECT_TRUE(rested) << "the drives never came down to tracking rates";
        EXPECT_EQ(breach, "");
    }

    // A sync: the place given (apparent right ascension and declination) is
    // where the mount points now, at the counts the drives hold; the pier
    // side the record's own unless given.
    void syncAt(double Alpha, double Delta, std::optional<TGermanSide> Side = std::nullopt) {
        TReferenceAstro_Pos ref;
        ref.DateRef = NowUTC();
        ref.Alpha_App = Alpha;
        ref.Delta_App = Delta;
        ref.Axes1_Encoder = static_cast<std::int32_t>(sim1.axisState(0).position);
        ref.Axes2_Encoder = static_cast<std::int32_t>(sim2.axisState(0).position);
        if (Side) ref.PierSideRef = *Side;
        runner->SetReferenceAstro_Infos(ref, true);
    }
    // The mount points at that apparent place, within 0.5° in right
    // ascension and 0.1° in declination.
    void expectPointingAt(double RA, double Dec) {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        EXPECT_NEAR(astro.Delta_Apparent, Dec, 0.1 * kDegToRad);
        double dra = astro.Alpha_Apparent - RA;
        NormalizeAnglePi(dra);
        EXPECT_NEAR(dra, 0.0, 0.5 * kDegToRad);
    }
    // The faster of the two drives, in arcseconds per second.
    double fastestAxisArcsecPerSec() {
        const double asecPerCount1 = 1296000.0 / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
        const double asecPerCount2 = 1296000.0 / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour;
        return std::max(std::fabs(sim1.axisState(0).velocity) * asecPerCount1,
                        std::fabs(sim2.axisState(0).velocity) * asecPerCount2);
    }
    // Afterwards: the mount settles in the state expected with nothing left
    // to take, the axes at tracking or at rest within their deceleration
    // time, the clients reading what they do; and they stay so for Hold.
    void settlesAsTold(TGlobalStatus expected, std::chrono::milliseconds Hold = std::chrono::milliseconds(400)) {
        ASSERT_TRUE(serveUntil(
            [&] {
                const TGlobalStatus s = runner->GlobalStatus.load();
                return s == expected && !runner->MountMovingForClients() && runner->PendingOrders().empty();
            },
            std::chrono::seconds(20)))
            << "status " << int(runner->GlobalStatus.load()) << ", expected " << int(expected)
            << ", moving for clients " << runner->MountMovingForClients() << ", fastest axis "
            << fastestAxisArcsecPerSec() << " arcsec/s";
        // Both drives at the speeds the state says, and they stay there.
        const auto until = std::chrono::steady_clock::now() + Hold;
        do {
            serveUntil([] { return false; }, std::chrono::milliseconds(50));
            ASSERT_EQ(int(runner->GlobalStatus.load()), int(expected));
            ASSERT_FALSE(runner->MountMovingForClients());
            if (expected == Gstat_Tracking)
                ASSERT_LE(fastestAxisArcsecPerSec(), 30.0);
            else
                ASSERT_TRUE(bothAtRest()) << sim1.axisState(0).velocity << " " << sim2.axisState(0).velocity
                                          << "\nlatest commands, drive 1:" << latestCommands(sim1)
                                          << "\ndrive 2:" << latestCommands(sim2);
        } while (std::chrono::steady_clock::now() < until);
    }
    // After a stopped move: serves until the mount tracks and clients read it
    // at rest (false if that takes over 20 s), looking as a client does at
    // each turn. `Breach` tells the first look at which a client read the
    // mount at rest while a drive still ran faster than `Bound` arcsec/s
    // (empty if none did).
    bool serveUntilTrackingReadAtRest(double Bound, std::string& Breach) {
        return serveUntil(
            [&] {
                const bool moving = runner->MountMovingForClients();
                const double v = fastestAxisArcsecPerSec();  // read after: it only falls
                if (!moving && v > Bound && Breach.empty())
                    Breach = "read at rest at " + std::to_string(v) + " arcsec/s, status " +
                             std::to_string(runner->GlobalStatus.load());
                return !moving && runner->GlobalStatus.load() == Gstat_Tracking;
            },
            std::chrono::seconds(20));
    }
    // The limits a hand motion runs into, set but not armed, on a mount of
    // the type given at latitude 0.8 rad: the elevation limit at 5°, the pier
    // limit 40 minutes of hour angle west of the meridian (30, and 10 more
    // after the tube passes west), the east one at -30 minutes, a pier hit
    // stopping tracking.
    void disarmedLimitsForHandMotion(TMountType Mount) {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Mount;
        GeneralParameters.Latitude_Rad = 0.8;
        GeneralParameters.Enable_ElvChk = false;
        GeneralParameters.ELEV_Min_rad = 5.0 * kDegToRad;
        GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
        GeneralParameters.GermanSetup.Degt_West_Min = 30;
        GeneralParameters.GermanSetup.Min_AfterTubeWest = 10;
        GeneralParameters.GermanSetup.Degt_Est_Min = -30;
        GeneralParameters.GermanSetup.Action_OnPillarHit = DoSimpleStopSidereal_onHitPillar;
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    // The mount last seen with the tube west, at the hour angle and the
    // declination given, at the counts the drives start from; the drives
    // powered and phased by an earlier connection, so the start resumes there.
    void resumeTubeWestAt(double HourAngle, double Declination) {
        markPoweredAndPhased();
        TAxisInfosData a1, a2;
        a1.CodeurCount = static_cast<std::int32_t>(sim1.axisState(0).position);
        a2.CodeurCount = static_cast<std::int32_t>(sim2.axisState(0).position);
        Tinfos_Astro_Positionner stored;
        stored.DateUTC = NowUTC();
        stored.Alpha_AppNFlip =
            LocalSiderealTime(stored.DateUTC, TWestLongitude{param.GenParam.Longitude_Rad}) - HourAngle;
        NormalizeAngle2Pi(stored.Alpha_AppNFlip);
        stored.Delta_AppNFlip = Declination;
        stored.GermanSideCurrent = WestSideOfPier;
        SaveLastKnownInfos(a1, a2, stored);
    }

    void storeLastPosition(double az, double elv, double alpha = 1.0) {
        TAxisInfosData a1, a2;
        a1.CodeurCount = static_cast<std::int32_t>(sim1.axisState(0).position);
        a2.CodeurCount = static_cast<std::int32_t>(sim2.axisState(0).position);
        Tinfos_Astro_Positionner stored;
        stored.DateUTC = NowUTC();
        stored.Alpha_AppNFlip = alpha;
        stored.Delta_AppNFlip = 0.4;
        stored.GermanSideCurrent = EastSideOfPier;
        stored.AzimuthAppBeforePOM = az;
        stored.HauteurAppBeforePOM = elv;
        SaveLastKnownInfos(a1, a2, stored);
    }

    T_IONModule::Pauses savedPauses;
    sim::SimulatedDrive sim1;
    sim::SimulatedDrive sim2;
};

}  // namespace zarvik::test
