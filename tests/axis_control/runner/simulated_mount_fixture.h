#pragma once
// The command thread over the real drive objects against two simulated drives
// on loopback, with shortened pauses and link limits generous enough for a
// loaded machine (nothing here waits for a time-out).
#include <gtest/gtest.h>

#include "axis_control/axis/ion_module_drive.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "runner_fixture.h"
#include "simulators/drive/drive_server.h"

namespace zarvik::test {

class SimulatedMountHarness : public RunnerHarness {
protected:
    explicit SimulatedMountHarness(sim::SimulatedDrive::Options Drive1 = {}, sim::SimulatedDrive::Options Drive2 = {})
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

    T_IONModule::Pauses savedPauses;
    sim::SimulatedDrive sim1;
    sim::SimulatedDrive sim2;
};

}  // namespace zarvik::test
