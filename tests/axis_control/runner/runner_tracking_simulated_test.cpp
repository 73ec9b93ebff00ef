// Tracking against two simulated drives on loopback: a drive power cycle is
// caught and ends the connection, and an alt-azimuth mount follows its target
// whichever way its azimuth encoder counts.
#include <gtest/gtest.h>

#include <cmath>

#include "axis_control/axis/ion_module_drive.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "runner_fixture.h"
#include "simulators/drive/drive_server.h"

namespace zarvik::test {
namespace {

class TrackingOnSimulatedDrives : public RunnerHarness {
protected:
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
    void storeLastPosition(double az, double elv) {
        TAxisInfosData a1, a2;
        a1.CodeurCount = static_cast<std::int32_t>(sim1.axisState(0).position);
        a2.CodeurCount = static_cast<std::int32_t>(sim2.axisState(0).position);
        Tinfos_Astro_Positionner stored;
        stored.DateUTC = NowUTC();
        stored.Alpha_AppNFlip = 1.0;
        stored.Delta_AppNFlip = 0.4;
        stored.GermanSideCurrent = EastSideOfPier;
        stored.AzimuthAppBeforePOM = az;
        stored.HauteurAppBeforePOM = elv;
        SaveLastKnownInfos(a1, a2, stored);
    }

    T_IONModule::Pauses savedPauses;
    sim::SimulatedDrive sim1{sim::SimulatedDrive::Options{}};
    sim::SimulatedDrive sim2{sim::SimulatedDrive::Options{}};
};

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
