// Tracking against two simulated drives on loopback: a drive power cycle is
// caught and ends the connection, and an alt-azimuth mount follows its target
// whichever way its azimuth encoder counts.
#include <gtest/gtest.h>

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

class TrackingOnSimulatedDrives : public SimulatedDrivesHarness {};

TEST_F(TrackingOnSimulatedDrives, PowerCycleDuringTrackingEndsTheConnection) {
    markPoweredAndPhased();
    storeLastPosition(1.0, 0.5);
    makeRunner();
    runner->TimerPeriodOverrideMs = 50;
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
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
        }
        param.HWParam_Axe1.DirPositif = dir;
        param.HWParam_Axe2.DirPositif = !dir;
        markPoweredAndPhased();
        storeLastPosition(2.5, 0.6);
        events.clear();
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        Tinfos_Astro_Positionner start;
        runner->RetrieveInfos_ASTRO(start);
        ASSERT_TRUE(start.TargetCpt.ValidTarget);
        // Long enough for a wrong sign to show (the azimuth moves some 10"/s here).
        serveUntil([] { return false; }, std::chrono::milliseconds(2500));
        Tinfos_Astro_Positionner now;
        runner->RetrieveInfos_ASTRO(now);
        double az, elv;
        runner->ReturnDate_ALTZPosit(now.DateUTC, start.TargetCpt.TargetRA_app, start.TargetCpt.TargetDEC_app, az,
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

}  // namespace
}  // namespace zarvik::test
