/*
 * Forwards the dialog's requests to the command thread's runner and turns the runner's record of
 * moves into the state of the pass. PassEnd looks up the pass's own move first, and only when that
 * gives no clear answer asks what came after it.
 */
#include "moving_targets/qt/widgets/pass_wait_runner.h"

#include <mutex>

#include "axis_control/runner/axis_thread_runner.h"

namespace zarvik {

void TAxisThreadRunnerPassWait::RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const {
    runner_.RetrieveInfos_ASTRO(Infos);
}

void TAxisThreadRunnerPassWait::UpdatePIDTrajSatellites(double P, double I, double D) {
    runner_.UpdatePIDTrajSatellites(P, I, D);
}

TTrackSatCamera* TAxisThreadRunnerPassWait::TrackSatCamera() { return &runner_.TrackSatCamera; }

TPassEnd TAxisThreadRunnerPassWait::PassEnd() {
    const std::uint64_t pass = runner_.SatellitePassMoveId();
    if (pass == 0) return {TPassEnd::Running, {}};
    const TMoveEnd end = runner_.MoveEndOf(pass);
    // No end record for this move: the default result, Unknown, leaves the decision to the end
    // date.
    if (end.MoveId == 0) return {};
    switch (end.Reason) {
        case TMoveEndReason::None:
            return {TPassEnd::Running, {}};
        case TMoveEndReason::Reached:
            return {TPassEnd::Completed, {}};
        case TMoveEndReason::MountLost:
            return {TPassEnd::Interrupted, runner_.DriveFaultShown()};
        default:
            break;
    }
    // The loop's own early end says why; anything else took the mount from the pass.
    std::string why = runner_.SatellitePassEndShown();
    if (!why.empty()) return {TPassEnd::Interrupted, why};
    // A move begun after the pass took the mount from it; a pass left with
    // none begun was stopped.
    const TMoveEnd last = runner_.LastMoveEnd();
    // The ids are compared as a sequence: with pass 7, a last move of 7 means a stop, while 9 is a
    // later move whose order names the taker.
    if (last.MoveId <= pass) return {TPassEnd::Abandoned, {}, TPassEnd::TakenByStop};
    if (last.Order == Order_Park || last.Order == Order_ParkAZ) return {TPassEnd::Abandoned, {}, TPassEnd::TakenByPark};
    if (last.Order == Order_Slew || last.Order == Order_FlipForceOtherSide)
        return {TPassEnd::Abandoned, {}, TPassEnd::TakenBySlew};
    return {TPassEnd::Abandoned, {}};
}

bool VideoTrackEnabled() {
    std::lock_guard lock(ProcessRecordsLock());
    return GeneralParameters.SatellitesTrack.UseVideoTrack;
}

// The inner block releases the lock before PublishRecords is called, so the publishing doesn't run
// under this function's lock.
void SetVideoTrackEnabled(bool on) {
    {
        std::lock_guard lock(ProcessRecordsLock());
        GeneralParameters.SatellitesTrack.UseVideoTrack = on;
    }
    PublishRecords();
}

}  // namespace zarvik
