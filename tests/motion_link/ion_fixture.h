/*
 * Gives each test a running simulator and an unconnected drive object, which the test joins itself
 * by calling InitializeION. SetUp shortens timings held by free and static functions, so they
 * reach beyond one fixture and TearDown has to put them back. The simulator reads clockSeconds
 * through a callback, so simulated time stands still until a test stores a new value.
 */
#pragma once
// A drive object against a simulated drive on loopback, with the drive's
// clock in the test's hands and every pause of the link shortened.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "foundations/records/mount_records.h"
#include "motion_link/ion_module.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "simulators/drive/drive_server.h"

namespace zarvik::testing {

// expectedInit in the initialisation tests holds these values as command words, so a change here
// needs the same change there: a Kout of 100 is expected as 65535, and 0.01 s of settling as 98
// cycles of 102.4 us.
inline THardware_Parameters testAxisSettings() {
    THardware_Parameters hw;
    hw.CurrentLoopParam = {100, 20, 300, Classic_loop};
    hw.PositionLoopPID.Kp = 250;
    hw.PositionLoopPID.Ki = 10;
    hw.PositionLoopPID.IL = 5000;
    hw.PositionLoopPID.Kd = 1000;
    hw.PositionLoopPID.Dt = 2;
    hw.PositionLoopPID.Kout = 100.0f;
    hw.ParamsMiscION.MaxCurrentAllowablePrct = 50.0;
    hw.ParamsMiscION.TrackingWindwindowCount = 100;
    hw.ParamsMiscION.SettleTimeSec = 0.01;
    hw.ParamsMiscION.SettleWindowCount = 50;
    hw.ParamsMiscION.NbStepsPerTour = 10000000;
    hw.ParamsMiscION.DoStopIfErrorLarge = true;
    hw.CommutParameters.Inv_Sens_codeur = true;
    hw.CommutParameters.Steps_PerPole = 4000;
    return hw;
}

class DriveObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        PMDEther_SetDefaultTimings({500, 150, 0});
        PMDSetResetCheckPauseMs(0);
        T_IONModule::SetPauses({0, 0, 0, 0});
    }
    void TearDown() override {
        PMDEther_SetDefaultTimings({});
        PMDSetResetCheckPauseMs(100);
        T_IONModule::SetPauses({});
    }

    std::unique_ptr<sim::SimulatedDrive> startDrive(sim::SimDriveModel model) {
        sim::SimulatedDrive::Options o;
        o.model = model;
        // The callback holds this fixture's address, so the simulator must be gone before the
        // fixture's clock is.
        o.clock = [this] { return clockSeconds.load(); };
        auto d = std::make_unique<sim::SimulatedDrive>(o);
        d->start();
        return d;
    }

    // A drive object configured as the axis object does before connecting.
    static std::unique_ptr<T_IONModule> makeModule(TAxisNum axis, const std::string& name = "AXE_1",
                                                   const THardware_Parameters& hw = testAxisSettings()) {
        auto m = std::make_unique<T_IONModule>();
        m->SetAxisNum(axis);
        m->CurrentLoopParam = hw.CurrentLoopParam;
        m->PositionLoopPID = hw.PositionLoopPID;
        m->CommutParameters = hw.CommutParameters;
        m->ParamMiscION = hw.ParamsMiscION;
        m->AxisName = name;
        return m;
    }

    std::atomic<double> clockSeconds{0.0};
};

}  // namespace zarvik::testing
