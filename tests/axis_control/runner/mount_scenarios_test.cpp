// Whole-mount scenarios: the real command thread, its timers and guide
// threads against two simulated drives on loopback whose clock runs 50 times
// faster than the wall clock. These are the threaded tests also run in the
// ThreadSanitizer build (see scripts/test.sh).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

class MountScenarios : public SimulatedDrivesHarness {
protected:
    MountScenarios() : SimulatedDrivesHarness(DriveAtPace(50.0), DriveAtPace(50.0)) {}

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        resumeEastOfTheMeridian();
    }

    void start() {
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.1;
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
    }
    // A place two hours east of the meridian: the east side must flip west.
    void eastTarget(double& ra, double& dec) {
        ra = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) + HoursToRad(2.0);
        NormalizeAngle2Pi(ra);
        dec = 0.3;
    }
};

// One night: slew with a flip, track, guide, stop at a limit, park,
// disconnect, reconnect and unpark; no error on the way and both drives at
// rest at the end.
TEST_F(MountScenarios, ANightFromConnectionToParkAndBack) {
    start();
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);

    double ra, dec;
    eastTarget(ra, dec);
    runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(20)));
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    EXPECT_EQ(astro.GermanSideCurrent, WestSideOfPier);
    // Tracking reaches the right-ascension drive.
    ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity > 0.0; }));

    // Guide pulses on both axes at once, while the status and tracking timers
    // run, once a rate update gave the tracking velocity back.
    const TDateTime tracked = NowUTC();
    ASSERT_TRUE(serveUntil([&] {
        TSpeedVariableInfos v;
        runner->RetrieveVarSpeed(v);
        return v.LastDate > tracked;
    }));
    const auto states = [&] {
        return "status " + std::to_string(int(runner->GlobalStatus.load())) + ", axes " +
               std::to_string(int(runner->Axis(1)->AxisStatus())) + " and " +
               std::to_string(int(runner->Axis(2)->AxisStatus())) + ", events:" +
               [&] {
                   std::string e;
                   for (const std::string& n : eventList()) e += " " + n;
                   return e;
               }();
    };
    ASSERT_TRUE(runner->DO_PulseGuideAxe1(200)) << states();
    ASSERT_TRUE(runner->DO_PulseGuideAxe2(-150)) << states();
    EXPECT_TRUE(runner->IsPulseGuiding());
    ASSERT_TRUE(serveUntil([&] { return !runner->IsPulseGuiding(); }));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);

    // The settings changed in place by the window: an elevation limit above the
    // place stops tracking on both drives.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = 1.5;
        PublishRecords();
    }
    ASSERT_TRUE(serveUntil([&] { return count("OnStopOnlimits") == 1; }));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_LowElevationSidTrack);
    ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }));
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = false;
        PublishRecords();
    }

    runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
    EXPECT_TRUE(bothAtRest());
    const std::int32_t parked2 = static_cast<std::int32_t>(sim2.axisState(0).position);
    runner->Disconnect();
    EXPECT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(count("OnDisConnectError"), 0u);
    runner.reset();

    // The window hands the stored park record to the next connection, which unparks.
    TParkInfos park;
    {
        std::lock_guard g(ProcessRecordsLock());
        park = GeneralParameters.ParkInfos;
        param.GenParam = GeneralParameters;
    }
    ASSERT_TRUE(park.WasParked);
    events.clear();
    makeRunner();
    runner->SetParkInfos(park);
    runner->TimerPeriodOverrideMs = 50;
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(runner->GetReferenceCal().Axes2_Encoder, parked2);
    ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity > 0.0; }));
    runner->Disconnect();
    EXPECT_EQ(runner->ErrorMessage(), "");
    // The drives end their own motion once the links close.
    EXPECT_TRUE(serveUntil([&] { return bothAtRest(); }));
}

// A stop of tracking holds while the window has not yet taken its event: the
// tracking updates that come meanwhile (the status still says tracking) send
// nothing to the axes the stop has just stopped.
TEST_F(MountScenarios, AStopOfTrackingHoldsWhileItsEventWaits) {
    for (TMountType mount : {Altaz_Mount, Equatorial_GermanMount}) {
        SCOPED_TRACE(static_cast<int>(mount));
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = mount;
            PublishRecords();
        }
        param.GenParam.MounType = mount;
        events.clear();
        start();
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity != 0.0; }));
        runner->StopSideralMvt();
        // The window is busy for a second: tracking updates come and go
        // before it serves the stop's event.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        EXPECT_TRUE(serveUntil([&] { return bothAtRest(); }, std::chrono::seconds(5)))
            << sim1.axisState(0).velocity << " " << sim2.axisState(0).velocity;
        // And they stay at rest.
        serveUntil([] { return false; }, std::chrono::milliseconds(600));
        EXPECT_TRUE(bothAtRest()) << sim1.axisState(0).velocity << " " << sim2.axisState(0).velocity;
        runner->Disconnect();
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner.reset();
    }
}

// The declination drive falls silent half-way through a slew: the right
// ascension drive is stopped, the fault names the silent axis, the connection
// ends cleanly, and the silent drive ends its own motion when its link closes.
TEST_F(MountScenarios, ADriveThatFallsSilentMidSlewStopsTheMount) {
    start();
    double ra, dec;
    eastTarget(ra, dec);
    TParkInfos parkBefore;
    {
        std::lock_guard g(ProcessRecordsLock());
        parkBefore = GeneralParameters.ParkInfos;
    }
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] {
        return runner->GlobalStatus.load() == Gstat_SlewingTo && sim1.axisState(0).velocity != 0.0 &&
               sim2.axisState(0).velocity != 0.0;
    }));
    sim1.clearHistory();
    sim2.injectFault(sim::SimFault::Silent, 1'000'000);
    ASSERT_TRUE(serveUntil([&] { return runner->Finished(); }, std::chrono::seconds(30)));
    const std::string e = runner->ErrorMessage();
    EXPECT_NE(e.find("Delta"), std::string::npos) << e;
    EXPECT_EQ(e.find("Alpha"), std::string::npos) << e;
    // The slew ends once, with its end event, as lost: never as arrived.
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::MountLost);
    EXPECT_LE(count("OnEndSlew"), 1u);
    EXPECT_TRUE(serveUntil([&] { return count("OnDisConnectError") == 1; }));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_OFFLINE);
    // The program stopped the axis it could still reach (a zero velocity sent
    // before its link closed); neither that axis nor the silent one keeps moving.
    bool stopSent = false;
    for (const auto& r : sim1.history())
        if (r.opcode == PMDOpcode::SetVelocity && r.data.size() == 2 && r.data[0] == 0 && r.data[1] == 0)
            stopSent = true;
    EXPECT_TRUE(stopSent);
    EXPECT_TRUE(serveUntil([&] { return bothAtRest(); }));
    EXPECT_FALSE(sim1.axisState(0).inMotion);
    EXPECT_FALSE(sim2.axisState(0).inMotion);
    // Nothing claims the mount parked.
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_EQ(GeneralParameters.ParkInfos.WasParked, parkBefore.WasParked);
}

}  // namespace
}  // namespace zarvik::test
