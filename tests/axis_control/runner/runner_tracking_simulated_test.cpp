// Tracking against two simulated drives on loopback: a drive power cycle is
// caught and ends the connection, and an alt-azimuth mount follows its target
// whichever way its azimuth encoder counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <sched.h>

#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/sky_geometry.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

class TrackingOnSimulatedDrives : public SimulatedDrivesHarness {};

TEST_F(TrackingOnSimulatedDrives, PowerCycleDuringTrackingEndsTheConnection) {
    markPoweredAndPhased();
    storeLastPosition(1.0, 0.5);
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    // Tracking reaches the drive.
    ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity > 0.0; }));

    sim2.powerCycle();
    ASSERT_TRUE(serveUntil([&] { return runner->Finished(); }));
    const std::string e = runner->ErrorMessage();
    EXPECT_NE(e.find("OnTimerFastStatus-> Erreur fatale"), std::string::npos) << e;
    EXPECT_NE(e.find("Delta"), std::string::npos) << e;
    EXPECT_NE(e.find("perte d'alimentation"), std::string::npos) << e;
    EXPECT_EQ(eventList().back(), "OnDisConnectError");
}

// The azimuth reported from the encoders stays on the azimuth of the place
// locked at the start, for either counting direction of the azimuth axis.
TEST_F(TrackingOnSimulatedDrives, AltazAzimuthFollowsTheTargetForBothDirections) {
    for (bool dir : {true, false}) {
        SCOPED_TRACE(dir ? "DirPositif" : "not DirPositif");
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Altaz_Mount;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        param.HWParam_Axe1.DirPositif = dir;
        param.HWParam_Axe2.DirPositif = !dir;
        markPoweredAndPhased();
        storeLastPosition(2.5, 0.6);
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        Tinfos_Astro_Positionner start;
        runner->RetrieveInfos_ASTRO(start);
        ASSERT_TRUE(start.TargetCpt.ValidTarget);
        // Long enough for a wrong sign to show (the azimuth moves some 10"/s here).
        serveUntil([] { return false; }, std::chrono::milliseconds(2500));
        // One status read's place, with the date each axis was read at: the
        // azimuth encoder is read before the elevation one, and on a busy
        // computer the target moves on between the two.
        Tinfos_Astro_Positionner now;
        TAxisInfosData azimuth, elevation;
        ASSERT_TRUE(serveUntil([&] {
            TAxisInfosData after1, after2;
            runner->RetrieveInfosAXIS(azimuth, elevation);
            runner->RetrieveInfos_ASTRO(now);
            runner->RetrieveInfosAXIS(after1, after2);
            return elevation.DateUTC == now.DateUTC && after2.DateUTC == now.DateUTC;
        }));
        double az, elv, unused;
        runner->ReturnDate_ALTZPosit(azimuth.DateUTC, start.TargetCpt.TargetRA_app, start.TargetCpt.TargetDEC_app,
                                     az, unused);
        runner->ReturnDate_ALTZPosit(now.DateUTC, start.TargetCpt.TargetRA_app, start.TargetCpt.TargetDEC_app, unused,
                                     elv);
        double startAz, startElv;
        runner->ReturnDate_ALTZPosit(start.DateUTC, start.TargetCpt.TargetRA_app, start.TargetCpt.TargetDEC_app,
                                     startAz, startElv);
        EXPECT_GT(std::fabs(RadToArcsec(AngleDiffPi(az, startAz))), 15.0);  // the target did move
        EXPECT_LT(std::fabs(RadToArcsec(AngleDiffPi(now.AzimuthApp, az))), 6.0);
        EXPECT_LT(std::fabs(RadToArcsec(now.HauteurApp - elv)), 6.0);
        runner->Disconnect();
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner.reset();
    }
}

// A press on either axis of a tracking alt-azimuth mount moves it at the
// asked speed against the tracking rate, in the asked direction, whether the
// rate is a few arcseconds per second (low in the sky) or stands at its
// bound (by the zenith); the release gives the tracking rate back.
TEST_F(TrackingOnSimulatedDrives, AltazHandMovesAtTheAskedSpeedAgainstTracking) {
    const struct {
        const char* what;
        double az, elv;
    } places[] = {{"low in the sky", 2.5, 20.0 * kDegToRad}, {"near the zenith", 4.3, 89.6 * kDegToRad}};
    constexpr double kAsked = 36.0;  // 0.01°/s
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Altaz_Mount;
            GeneralParameters.Enable_ElvChk = false;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        markPoweredAndPhased();
        storeLastPosition(p.az, p.elv);
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        for (int axis : {1, 2}) {
            const auto& hw = axis == 1 ? param.HWParam_Axe1 : param.HWParam_Axe2;
            const double asecPerCount = (hw.DirPositif ? 1.0 : -1.0) * 1296000.0 / hw.ParamsMiscION.NbStepsPerTour;
            sim::SimulatedDrive& sim = axis == 1 ? sim1 : sim2;
            const auto speed = [&] { return sim.axisState(0).velocity * asecPerCount; };
            for (double sign : {1.0, -1.0}) {
                SCOPED_TRACE(::testing::Message() << "axis " << axis << " speed " << sign * kAsked);
                // Tracking, its rates computed and sent (the drives start at rest).
                ASSERT_TRUE(serveUntil([&] {
                    return runner->GlobalStatus.load() == Gstat_Tracking && sim1.axisState(0).velocity != 0.0 &&
                           sim2.axisState(0).velocity != 0.0;
                }));
                serveUntil([] { return false; }, std::chrono::milliseconds(200));
                const double tracking = speed();
                if (axis == 1)
                    runner->MoveAxis1_Speed(true, sign * kAsked);
                else
                    runner->MoveAxis2_Speed(true, sign * kAsked);
                // The drive reaches the hand's speed within its acceleration.
                serveUntil([] { return false; }, std::chrono::milliseconds(400));
                EXPECT_NEAR(speed() - tracking, sign * kAsked, 0.1 * kAsked) << "tracking at " << tracking;
                if (axis == 1)
                    runner->MoveAxis1_Speed(false, 0.0);
                else
                    runner->MoveAxis2_Speed(false, 0.0);
                ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
                serveUntil([] { return false; }, std::chrono::milliseconds(300));
                // Back at the tracking rate, as it is now (by the zenith the
                // azimuth's rate changes by a few arcseconds a second).
                Tinfos_Astro_Positionner astro;
                runner->RetrieveInfos_ASTRO(astro);
                const double rate = axis == 1 ? astro.AZspeed_arcsec_sec : astro.ELVspeed_arcsec_sec;
                EXPECT_NEAR(speed(), rate, 0.1 * kAsked) << "tracking at " << tracking << " before the press";
            }
        }
        runner->Disconnect();
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner.reset();
    }
}

// The last position is stored on a thread of its own, started from the
// status timer: its settings-file writes run at the ordinary level, not at
// the timer's real-time one, so they never hold the timing work back.
TEST_F(TrackingOnSimulatedDrives, ThePositionStoreRunsAtTheOrdinaryLevel) {
    markPoweredAndPhased();
    storeLastPosition(1.0, 0.5);
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const auto policyOf = [](const std::string& name) -> std::optional<int> {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
            std::ifstream comm(task.path() / "comm");
            std::string line;
            if (std::getline(comm, line) && line == name)
                return sched_getscheduler(static_cast<pid_t>(std::stol(task.path().filename().string())));
        }
        return std::nullopt;
    };
    std::optional<int> store;
    ASSERT_TRUE(serveUntil([&] { return (store = policyOf("Zarvik_PosStore")).has_value(); }));
    EXPECT_EQ(*store, SCHED_OTHER);
    runner->Disconnect();
}

// A mount knocked 20' off its locked target loses it: the target is locked
// again where the mount is, and the panel is told the target was lost (it
// does not read as tracking its place with no error). A new lock (a sync)
// ends the remark.
TEST_F(TrackingOnSimulatedDrives, AltazTargetLostIsTold) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    markPoweredAndPhased();
    storeLastPosition(2.5, 0.6);
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    // The correction is on (2 s after the lock).
    ASSERT_TRUE(serveUntil([&] {
        Tinfos_Astro_Positionner a;
        runner->RetrieveInfos_ASTRO(a);
        return a.TargetCpt.ValidTarget && a.TargetCpt.ValueSec > 0.5;
    }));
    TSpeedVariableInfos speeds;
    runner->RetrieveVarSpeed(speeds);
    EXPECT_EQ(speeds.Note, TTrackingNote::None);
    const double counts = 1200.0 * param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour / 1296000.0;
    sim2.withCore([&](sim::SimDriveCore& c) { c.axis(0).position += counts; });
    EXPECT_TRUE(serveUntil([&] {
        runner->RetrieveVarSpeed(speeds);
        return speeds.Note == TTrackingNote::TargetLost;
    }));
    Tinfos_Astro_Positionner a;
    runner->RetrieveInfos_ASTRO(a);
    syncAt(a.Alpha_Apparent, a.Delta_Apparent);
    runner->RetrieveVarSpeed(speeds);
    EXPECT_EQ(speeds.Note, TTrackingNote::None);
    runner->Disconnect();
    EXPECT_EQ(runner->ErrorMessage(), "");
}

// Tracking started again on an alt-azimuth mount that stood still follows
// from where the tube stands: after a stop of tracking, and after the low
// limit's stop, the hand took the tube a degree up meanwhile (from a mount at
// rest the hand anchors no target), and after a reconnection. The target
// locked before the stop is no object lost: no "Cible perdue" is logged and
// the panel is not told of a lost target (the tracking's start kept the old
// target, degrees off, and the first correction logged it lost).
TEST_F(TrackingOnSimulatedDrives, AltazTrackingStartedAfterAStopLosesNoTarget) {
    const TLogWindowForTest logs;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        GeneralParameters.Enable_ElvChk = false;
        GeneralParameters.ELEV_Min_rad = 0.0;
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    markPoweredAndPhased();
    storeLastPosition(2.5, 0.6);
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const auto correctionOn = [&] {
        Tinfos_Astro_Positionner a;
        runner->RetrieveInfos_ASTRO(a);
        return a.TargetCpt.ValidTarget && a.TargetCpt.ValueSec > 0.5;
    };
    ASSERT_TRUE(serveUntil(correctionOn));
    const auto handUp = [&](TGlobalStatus AtRest) {
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == AtRest && bothAtRest(); }));
        runner->MoveAxis2_Speed(true, 7200.0);
        const double from = sim2.axisState(0).position;
        const double degree = param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour / 360.0;
        ASSERT_TRUE(serveUntil([&] { return std::fabs(sim2.axisState(0).position - from) > degree; }));
        runner->MoveAxis2_Speed(false, 0.0);
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == AtRest && bothAtRest(); }));
    };
    // Tracking for the correction's wait and some updates more, nothing lost.
    const auto tracksWithoutLoss = [&](const char* After) {
        SCOPED_TRACE(After);
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        ASSERT_TRUE(serveUntil(correctionOn));
        serveUntil([] { return false; }, std::chrono::seconds(2));
        TSpeedVariableInfos speeds;
        runner->RetrieveVarSpeed(speeds);
        EXPECT_NE(speeds.Note, TTrackingNote::TargetLost);
        for (const TMesslog& m : TakeQueuedLogLines())
            EXPECT_EQ(m.message.find("Cible perdue"), std::string::npos) << m.message;
    };
    TakeQueuedLogLines();

    runner->StopSideralMvt();
    ASSERT_NO_FATAL_FAILURE(handUp(Gstat_Stopped));
    runner->ReturnSideralMvt();
    ASSERT_NO_FATAL_FAILURE(tracksWithoutLoss("after a stop of tracking"));

    // The low limit set just above the tube: the watch stops tracking there.
    {
        Tinfos_Astro_Positionner a;
        runner->RetrieveInfos_ASTRO(a);
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = a.HauteurApp + 0.5 * kDegToRad;
        PublishRecords();
    }
    ASSERT_TRUE(serveUntil([&] { return count("OnStopOnlimits") > 0; }));
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = false;
        PublishRecords();
    }
    runner->StopSideralMvt();
    ASSERT_NO_FATAL_FAILURE(handUp(Gstat_Stopped));
    runner->ReturnSideralMvt();
    ASSERT_NO_FATAL_FAILURE(tracksWithoutLoss("after the low limit's stop"));

    // Stopped, disconnected, connected again: tracking resumes from the
    // position stored.
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped && bothAtRest(); }));
    runner->Disconnect();
    runner.reset();
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    ASSERT_NO_FATAL_FAILURE(tracksWithoutLoss("after a reconnection"));
    runner->Disconnect();
}

// Rate updates that fail keep the last good rates, which the panel is told;
// a slew ends them: after it the axes run at the plain sidereal rate (not
// the rates of the place left) until an update succeeds, and nothing is
// said of kept rates any more.
TEST_F(TrackingOnSimulatedDrives, RatesKeptFromBeforeASlewAreNotUsedAfterIt) {
    resumeEastOfTheMeridian();
    events.clear();
    allStarted.ResetEvent();
    makeRunner();
    runner->TimerPeriodOverrideMs = 50;
    runner->RateUpdatePeriodSec = 0.1;
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->SetRefracSpeed(false);
    const double asecPerCount = 1296000.0 / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
    const auto rate = [&](sim::SimulatedDrive& s) { return s.axisState(0).velocity * asecPerCount; };
    TSpeedVariableInfos speeds;
    const auto note = [&] {
        runner->RetrieveVarSpeed(speeds);
        return speeds.Note;
    };
    // A user rate of 40"/s in declination, followed.
    runner->SetSpeedType(nullptr, Custom_speed, 0.0, 40.0);
    ASSERT_TRUE(serveUntil([&] { return std::fabs(std::fabs(rate(sim2)) - 40.0) < 1.0; }));
    // From now on every update fails: the last rates go on, and the panel is told.
    runner->SetSpeedType(nullptr, Custom_speed, 0.0, 1000.0);
    ASSERT_TRUE(serveUntil([&] { return note() == TTrackingNote::KeptRates; }));
    EXPECT_NEAR(std::fabs(rate(sim2)), 40.0, 1.0);
    // A short slew away.
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    const std::uint64_t slew = runner->MoveTo(astro.Alpha_Apparent, astro.Delta_Apparent - ArcsecToRad(1800.0));
    ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(slew).Ended(); }, std::chrono::seconds(30)));
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    // Several failed updates later: sidereal rate on the hour-angle axis, the
    // declination axis still, and no kept rates told.
    serveUntil([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_NEAR(std::fabs(rate(sim1)), kSiderealRateArcsecPerSec, 0.5);
    EXPECT_LT(std::fabs(rate(sim2)), 0.5);
    EXPECT_EQ(note(), TTrackingNote::None);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->Disconnect();
    EXPECT_EQ(runner->ErrorMessage(), "");
}

// A few tenths of a degree from the zenith the azimuth of a place turns
// some 200 times faster than the sky (3000"/s at 89.8°): the azimuth axis
// runs at that rate, within its top speed (the bound alt-azimuth tracking
// runs to), instead of being held at a fraction of it while the place runs
// away.
TEST_F(TrackingOnSimulatedDrives, AltazTrackingNearTheZenithStaysWithinTheTrackingBound) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    const double az = kPi, elv = 89.8 * kDegToRad;
    const double phi = param.GenParam.Latitude_Rad;
    // The azimuth's rate there: sin φ + cos φ cos A tan h, well past the
    // 600"/s equatorial tracking rates are held to.
    const double azRate = 15.0411 * std::fabs(std::sin(phi) - std::cos(phi) * std::cos(az) * std::tan(elv));
    ASSERT_GT(azRate, 2.0 * TAxisThreadRunner::kMaxTrackingRateArcsecPerSec);
    markPoweredAndPhased();
    storeLastPosition(az, elv);
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const double asecPerCount = 1296000.0 / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
    double fastest = 0.0;
    serveUntil(
        [&] {
            fastest = std::max(fastest, std::fabs(sim1.axisState(0).velocity) * asecPerCount);
            return false;
        },
        std::chrono::milliseconds(2000));
    EXPECT_LE(fastest, runner->Axis(1)->MaxSpeedArcsecPerSec() + 1.0);
    // Following the place: at the rate it needs, within a tenth (the place
    // read moves on as the axis turns).
    EXPECT_NEAR(std::fabs(sim1.axisState(0).velocity) * asecPerCount, azRate, 0.1 * azRate);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    // The hand lets go of an axis there: with the azimuth at its tracking
    // rate, the mount goes back to tracking.
    runner->MoveAxis2_Speed(true, -300.0);
    serveUntil([] { return false; }, std::chrono::milliseconds(200));
    runner->MoveAxis2_Speed(false, 0.0);
    EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }, std::chrono::seconds(5)))
        << "status " << static_cast<int>(runner->GlobalStatus.load());
    runner->Disconnect();
}

// The limits on real drive exchanges: tracking stops on both drives first,
// then the configured action is taken (its orders are posted here; the park
// and the flip are slews of their own). A mount left stopped stays stopped.
TEST_F(TrackingOnSimulatedDrives, LimitActionsStopTheDrivesThenAct) {
    const struct {
        const char* what;
        bool elevation;
        TActionPillarHit action;
        TOrderExec order;
        TGlobalStatus after;
    } cases[] = {
        {"low elevation", true, DoSimpleStopSidereal_onHitPillar, Order_StopLimits, Gstat_LowElevationSidTrack},
        {"pier: stop", false, DoSimpleStopSidereal_onHitPillar, Order_StopSideralStrack, Gstat_Stopped},
        {"pier: ask", false, DoFlipMountAsk_onHitPillar, Order_StopSideralStrack, Gstat_Stopped},
        {"pier: park", false, DoParkTelescope_onHitPillar, Order_Park, Gstat_ParkingTo},
        {"pier: flip", false, DoFlipMountNoAsk_onHitPillar, Order_Slew, Gstat_SlewingTo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Equatorial_GermanMount;
            GeneralParameters.Latitude_Rad = 0.8;
            GeneralParameters.Enable_ElvChk = c.elevation;
            GeneralParameters.ELEV_Min_rad = 1.5;
            GeneralParameters.GermanSetup.Enable_Safety_TubeW = !c.elevation;
            GeneralParameters.GermanSetup.Degt_West_Min = 30;
            GeneralParameters.GermanSetup.Min_AfterTubeWest = 10;
            GeneralParameters.GermanSetup.Degt_Est_Min = -30;
            GeneralParameters.GermanSetup.Action_OnPillarHit = c.action;
            GeneralParameters.ParkInfos.AHPark = 0.25;
            GeneralParameters.ParkInfos.DecPark = 0.75;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        // Tube west, one radian west of the meridian: past the west limit.
        resumeTubeWestAt(1.0, 0.3);
        events.clear();
        {
            std::lock_guard g(lock);
            taken.clear();
        }
        std::atomic<int> askFlip{0};
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = 20;
        runner->RateUpdatePeriodSec = 0.05;
        runner->PostToMainForm = [&askFlip](std::uint32_t msg, std::uintptr_t, std::intptr_t) {
            if (msg == WM_ASK_FLIP) ++askFlip;
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_TRUE(serveUntil([&] {
            const auto t = takenOrders();
            return std::find(t.begin(), t.end(), c.order) != t.end();
        }));
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == c.after; }));
        if (c.order == Order_Park || c.order == Order_Slew) {
            // The action's own slew drives the axes.
            EXPECT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity != 0.0; }));
        } else {
            // Both drives stopped, and they stay stopped: no tracking towards the limit.
            ASSERT_TRUE(serveUntil(
                [&] { return bothAtRest(); }));
            serveUntil([] { return false; }, std::chrono::milliseconds(300));
            EXPECT_EQ(sim1.axisState(0).velocity, 0.0);
            EXPECT_EQ(sim2.axisState(0).velocity, 0.0);
            EXPECT_EQ(runner->GlobalStatus.load(), c.after);
        }
        if (c.elevation) {
            EXPECT_TRUE(serveUntil([&] { return eventList().back() == "OnStopOnlimits"; }));
        }
        if (c.action == DoFlipMountAsk_onHitPillar && !c.elevation) {
            EXPECT_TRUE(serveUntil([&] { return askFlip == 1; }));
        }
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner->Disconnect();
        runner.reset();
    }
}

// Manual motion at 2°/s runs into the elevation limit (a fork mount, by its
// declination) or the pier limit (a German mount, by its hour angle): the
// limit stops the mount with its action, and the axes stay stopped. The
// press's sign that goes towards the limit is found by looking.
TEST_F(TrackingOnSimulatedDrives, ManualMotionIntoALimitIsStoppedWithTheLimitsAction) {
    const struct {
        const char* what;
        TMountType mount;
        bool elevation;
        int axis;
        TGlobalStatus after;
    } cases[] = {
        {"fork mount down to the elevation limit", Equatorial_ForkMount, true, 2, Gstat_LowElevationSidTrack},
        {"German mount west into the pier limit", Equatorial_GermanMount, false, 1, Gstat_Stopped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        disarmedLimitsForHandMotion(c.mount);
        // Tube west, on the meridian, twenty degrees below the equator (some
        // 24° high).
        resumeTubeWestAt(0.0, -20.0 * kDegToRad);
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        const auto measure = [&] {
            Tinfos_Astro_Positionner a;
            runner->RetrieveInfos_ASTRO(a);
            return c.elevation ? -a.HauteurApp : a.AngleHorBeforePOM;  // grows towards the limit
        };
        const auto press = [&](double degPerSec) {
            if (c.axis == 1)
                runner->MoveAxis1_Speed(true, degPerSec * 3600.0);
            else
                runner->MoveAxis2_Speed(true, degPerSec * 3600.0);
        };
        // The limits are armed only now: the mount starts within them.
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = c.elevation;
            GeneralParameters.GermanSetup.Enable_Safety_TubeW = !c.elevation;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        // Stopped there, the axes slow down from 2°/s: until they are within
        // 15"/s of rest or tracking, the clients read the mount as slewing.
        const double asecPerCount = 1296000.0 / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
        std::string breach;
        const auto lookAsAClient = [&] {
            if (runner->MountMovingForClients()) return;
            const double v = std::max(std::fabs(sim1.axisState(0).velocity), std::fabs(sim2.axisState(0).velocity));
            if (v * asecPerCount > 15.05 + 15.0 && breach.empty())
                breach = "Slewing False at " + std::to_string(v * asecPerCount) + " arcsec/s, status " +
                         std::to_string(runner->GlobalStatus.load());
        };
        const double before = measure();
        press(2.0);
        serveUntil([] { return false; }, std::chrono::milliseconds(1500));
        if (measure() < before) press(-2.0);
        ASSERT_TRUE(serveUntil(
            [&] {
                lookAsAClient();
                return runner->GlobalStatus.load() == c.after;
            },
            std::chrono::seconds(60)))
            << runner->GlobalStatus.load();
        ASSERT_TRUE(serveUntil([&] {
            lookAsAClient();
            return bothAtRest();
        }));
        EXPECT_EQ(breach, "");
        EXPECT_TRUE(serveUntil([&] { return !runner->MountMovingForClients(); }));
        serveUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(sim1.axisState(0).velocity, 0.0);
        EXPECT_EQ(sim2.axisState(0).velocity, 0.0);
        EXPECT_EQ(runner->GlobalStatus.load(), c.after);
        // Stopped near the limit (the 2°/s motion needs some 2° to stop), not run on.
        Tinfos_Astro_Positionner a;
        runner->RetrieveInfos_ASTRO(a);
        if (c.elevation)
            EXPECT_GT(a.HauteurApp, 5.0 * kDegToRad - 3.5 * kDegToRad);
        else
            EXPECT_LT(a.AngleHorBeforePOM, HoursToRad(40.0 / 60.0) + 3.5 * kDegToRad);
        // The release changes nothing more.
        runner->MoveAxis1_Speed(false, 0.0);
        runner->MoveAxis2_Speed(false, 0.0);
        EXPECT_EQ(runner->GlobalStatus.load(), c.after);
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner->Disconnect();
        runner.reset();
    }
}

// Released from 1°/s, the hand's axis slows down at the configured
// acceleration for a second: at every look until it is back within a tracking
// rate, a client reads the mount as slewing (as after a stopped slew); then
// the mount tracks again.
TEST_F(TrackingOnSimulatedDrives, ManualMotionReadsAsSlewingUntilTheReleasedAxisHasSlowed) {
    markPoweredAndPhased();
    resumeEastOfTheMeridian();
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const double asecPerCount = 1296000.0 / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour;
    const auto decSpeed = [&] { return std::fabs(sim2.axisState(0).velocity) * asecPerCount; };
    const double trackingBound = 15.05 + 15.0;
    runner->MoveAxis2_Speed(true, 3600.0);
    ASSERT_TRUE(serveUntil([&] { return decSpeed() > 3000.0; }));
    runner->MoveAxis2_Speed(false, 0.0);
    bool slewingSeenFast = false;
    std::string breach;
    ASSERT_TRUE(serveUntil([&] {
        const TGlobalStatus s = runner->GlobalStatus.load();
        const double v = decSpeed();  // read after the state: it only falls
        if (MountMovingState(s) && v > trackingBound) slewingSeenFast = true;
        if (!MountMovingState(s) && v > trackingBound && breach.empty())
            breach = "Slewing False at " + std::to_string(v) + " arcsec/s";
        return s == Gstat_Tracking;
    })) << runner->GlobalStatus.load();
    EXPECT_EQ(breach, "");
    EXPECT_TRUE(slewingSeenFast);
    EXPECT_LE(decSpeed(), trackingBound);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    runner->Disconnect();
    runner.reset();
}

}  // namespace
}  // namespace zarvik::test
