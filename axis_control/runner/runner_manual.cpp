// The start of the slow constant-speed homing and calibration moves (the hand's
// motion is THandMotion's, hand_motion.h).
#include <cmath>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/slew_planning.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {

bool TAxisThreadRunner::StartHomingMove(TGlobalStatus Runs, TAxisStatus AxisRuns) {
    // A stop or a brake either comes before the locked step (nothing is
    // sent: it has met the move replaced) or after the drive commands (which
    // it stops).
    TMoveStart homing;
    homing.EndedBefore = "Recherche des marques arrêtée avant son départ";
    homing.SetOut = [&](auto&) {
        RefuseOnParkedMount();
        const TGlobalStatus from = GlobalStatus.load();
        if (!ChangeState(from, Gstat_Homing)) {
            RefuseOnParkedMount();
            return TSetOut::NotStarted;
        }
        TAxisSingle* axes[2] = {Faxis_1.load(), Faxis_2.load()};
        for (TAxisSingle* a : axes) a->SetAxisStatus(AxisRuns);
        // The marks are met within one turn.
        SetMoveBound(360.0 * 3600.0 / kHomingSpeedArcsecPerSec);
        FAxesMoveId = FCurrentMoveId.load();
        for (TAxisSingle* a : axes) {
            double countPerCyc = 0.0;
            a->ResetCalibAbs();
            // In the velocity mode: axes taken from a slew under way were in
            // the position mode, and would have run to the slew's place at
            // the homing speed, the marks never found.
            a->SetAxisSpeed_and_Mode(kHomingSpeedArcsecPerSec, countPerCyc);
        }
        return ChangeState(Gstat_Homing, Runs) ? TSetOut::Started : TSetOut::NotStarted;
    };
    return StartOneMove(homing) == TSetOut::Started;
}

bool TAxisThreadRunner::StartAbsCalibration() { return StartHomingMove(Gstat_AbsCalib, Axis_Calibrating); }

bool TAxisThreadRunner::StartFindHome() { return StartHomingMove(Gstat_FindHome, Axis_Homing); }

}  // namespace zarvik
