#pragma once
// Drive settings of one axis that the simulated drive accepts, shared by the
// tests that connect the command thread (the runner's and the main window's).
#include "foundations/records/mount_records.h"

namespace zarvik::testing {

inline THardware_Parameters TestAxisSettings() {
    THardware_Parameters p;
    p.TypeInterface = Interf_ETH_ION;
    p.DirPositif = true;
    p.MaxSpeedDegSec = 5.0;
    p.SpeedGuidage = 7.5;
    p.CurrentLoopParam = {100, 20, 300, Classic_loop};
    p.PositionLoopPID.Kp = 250;
    p.PositionLoopPID.Ki = 10;
    p.PositionLoopPID.IL = 5000;
    p.PositionLoopPID.Kd = 1000;
    p.PositionLoopPID.Dt = 2;
    p.PositionLoopPID.Kout = 100.0f;
    p.ParamsMiscION.NbStepsPerTour = 96'000'000;
    p.ParamsMiscION.MaxTrackingError = 10000;
    p.ParamsMiscION.MaxCurrentAllowablePrct = 50.0;
    p.ParamsMiscION.TrackingWindwindowCount = 100;
    p.ParamsMiscION.SettleTimeSec = 0.01;
    p.ParamsMiscION.SettleWindowCount = 50;
    p.CommutParameters.NbPoles = 8;
    p.CommutParameters.Steps_PerPole = 4000;
    return p;
}

}  // namespace zarvik::testing
