#include "moving_targets/qt/widgets/pass_wait_runner.h"

#include <mutex>

#include "axis_control/runner/axis_thread_runner.h"

namespace zarvik {

void TAxisThreadRunnerPassWait::RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const {
    runner_.RetrieveInfos_ASTRO(Infos);
}

void TAxisThreadRunnerPassWait::UpdatePIDTrajSatellites(double P, double I, double D) {
    std::lock_guard<std::recursive_mutex> lock(ProcessRecordsLock());
    SatellitePID.P_val = P;
    SatellitePID.I_val = I;
    SatellitePID.D_val = D;
}

TTrackSatCamera* TAxisThreadRunnerPassWait::TrackSatCamera() { return &runner_.TrackSatCamera; }

bool VideoTrackEnabled() {
    std::lock_guard<std::recursive_mutex> lock(ProcessRecordsLock());
    return GeneralParameters.SatellitesTrack.UseVideoTrack;
}

void SetVideoTrackEnabled(bool on) {
    std::lock_guard<std::recursive_mutex> lock(ProcessRecordsLock());
    GeneralParameters.SatellitesTrack.UseVideoTrack = on;
}

}  // namespace zarvik
