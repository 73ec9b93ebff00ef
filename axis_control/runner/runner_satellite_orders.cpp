// The satellite pass handed to the command thread, the gains of its loop and
// the pass log the statistics windows read once a pass is over.
#include <mutex>

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/satellite_pass_math.h"

namespace zarvik {

void TAxisThreadRunner::SetTrackingSatelliteData(const std::string& SatelliteName,
                                                 const TASatelliteTrackingStruc& Data, bool ForceSidePierDepart,
                                                 TGermanSide SidePierStartForce) {
    // A copy of every sample: the caller's array may change or go afterwards.
    TASatelliteTrackingStruc copy(Data.begin(), Data.end());
    // Weighed against what slews take: each axis's top speed and the
    // acceleration setting.
    const TSatelliteAxesReach limits{SlewSpeedDegSec(1) * 3600.0, SlewSpeedDegSec(2) * 3600.0,
                                     CurrentMaxAcceleration() * 3600.0};
    const TSatellitePassReach reach = SatellitePassReach(copy, IsAltAzMount(), limits);
    platform::TToldText reachText = SatellitePassReachText(copy, reach);
    if (!reach.Within()) RunnerLogWarning("[Satellites] Passage " + SatelliteName + " " + reachText.French);
    // The status read interpolates the trajectory under the snapshot lock.
    std::lock_guard g(CAxisInfosData);
    FSatelliteName = SatelliteName;
    FSatelliteTrackingData = std::move(copy);
    FForceSidePierDepart = ForceSidePierDepart;
    FSidePierStartForce = SidePierStartForce;
    FSatReachFirst = reach.First;
    FSatReachText = std::move(reachText);
}

void TAxisThreadRunner::UpdatePIDTrajSatellites(double P, double I, double D) {
    // SatellitePID is the one copy of the gains, also written by the satellite
    // selector under the process records' lock; the loop reads it under it too.
    std::lock_guard g(ProcessRecordsLock());
    SatellitePID.P_val = P;
    SatellitePID.I_val = I;
    SatellitePID.D_val = D;
}

TALogTracSatellite TAxisThreadRunner::SatellitePassLog() const {
    std::lock_guard g(FSatLogLock);
    return FLogTracSatellite;
}

TASatelliteTrackingStruc TAxisThreadRunner::SatelliteTrackingData() const {
    std::lock_guard g(CAxisInfosData);
    return FSatelliteTrackingData;
}

}  // namespace zarvik
