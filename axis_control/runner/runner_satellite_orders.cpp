// The runner's side of the satellite pass: the trajectory handed to the pass
// loop (satellite_pass_loop.h) with the axes' reach, the gains of its loop,
// and what the loop reaches of the runner (TSatellitePassLoopHost).
#include <mutex>

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "axis_control/runner/satellite_pass_math.h"
#include "foundations/logs/log_folder.h"

namespace zarvik {

TSatelliteAxesReach TAxisThreadRunner::SatellitePassLimits() const {
    // What slews take: each axis's top speed and the acceleration setting.
    return {SlewSpeedDegSec(1) * 3600.0, SlewSpeedDegSec(2) * 3600.0, CurrentMaxAcceleration() * 3600.0};
}

void TAxisThreadRunner::SetTrackingSatelliteData(const std::string& SatelliteName,
                                                 const TASatelliteTrackingStruc& Data, bool ForceSidePierDepart,
                                                 TGermanSide SidePierStartForce) {
    FSatellitePass.SetTrajectory(SatelliteName, Data, ForceSidePierDepart, SidePierStartForce, SatellitePassLimits());
}

void TAxisThreadRunner::UpdatePIDTrajSatellites(double P, double I, double D) {
    // The gains are settings, also written by the satellite selector: the
    // loop takes them from the published settings at its next sample.
    {
        std::lock_guard g(ProcessRecordsLock());
        SatellitePID.P_val = P;
        SatellitePID.I_val = I;
        SatellitePID.D_val = D;
    }
    PublishRecords();
}

void TAxisThreadRunner::StartPass(const std::function<void()>& Await, const std::function<bool()>& SetOut) {
    TMoveStart pass;
    pass.Await = Await;
    pass.TryLock = true;
    pass.Replaces = false;
    pass.SetOut = [&](auto&) { return SetOut() ? TSetOut::Started : TSetOut::NotStarted; };
    StartOneMove(pass);
}

void TAxisThreadRunner::PassLooked(bool Begins) {
    if (FTestHooks->PassLookHook) FTestHooks->PassLookHook(Begins);
}

void TAxisThreadRunner::PassDriveFailed(int AxisNumber, const std::exception& E) {
    TakeDriveFaultPath(AxisNumber, ToldWithError(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                                                   "Suivi de satellite -> Erreur fatale : %1"),
                                                 E));
}

platform::TToldText TAxisThreadRunner::DriveFaultTold() const {
    std::lock_guard g(FErrorLock);
    return {FDriveFaultText, FDriveFaultShown};
}

void TAxisThreadRunner::PassNotice(const platform::TToldText& Text) { Global_ErrorDisp(Text.Shown); }

std::string TAxisThreadRunner::SatellitePassesFolder() const {
    if (!SatellitePassesPath.empty()) return SatellitePassesPath;
    return GetMyDocumentsPath() + "/Zarvik_ASCOM/satellites_passes/";
}

}  // namespace zarvik
