// Manual motion of one axis (direction buttons, hand pad, MoveAxis) and the
// start of the slow constant-speed homing and calibration moves.
#include <cmath>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/slew_planning.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {

void TAxisThreadRunner::MoveAxis1_Speed(bool DoRotateAxis, double Speed_ArcSec) {
    MoveAxisByHand(1, DoRotateAxis, Speed_ArcSec);
}

void TAxisThreadRunner::MoveAxis2_Speed(bool DoRotateAxis, double Speed_ArcSec) {
    MoveAxisByHand(2, DoRotateAxis, Speed_ArcSec);
}

// The hand-pad speed rides on the plain sidereal rate (axis 1) while tracking,
// on nothing while stopped. The speeds the mount had before the first press
// come back when each held axis is released, its state once the last one has
// slowed down to them; a release that finds the mount doing something else (a
// slew started meanwhile, a park) leaves the axes alone.
void TAxisThreadRunner::MoveAxisByHand(int AxisNumber, bool DoRotateAxis, double Speed_ArcSec) {
    if (AxisNumber != 1 && AxisNumber != 2) return;
    std::shared_lock links(FLinksLock);
    TAxisSingle* a = ConnectedAxisForDirectUse(AxisNumber, AxisNumber == 1 ? "MoveAxis1_Speed" : "MoveAxis2_Speed");
    if (!a) return;
    const int i = AxisNumber - 1;
    const bool altaz = IsAltAzMount();
    std::lock_guard manual(FManualLock);

    auto trackingRate = [&]() {
        if (FStatusBeforeManual != Gstat_Tracking) return 0.0;
        if (altaz) {
            Tinfos_Astro_Positionner astro;
            RetrieveInfos_ASTRO(astro);
            return AxisNumber == 1 ? astro.AZspeed_arcsec_sec : astro.ELVspeed_arcsec_sec;
        }
        return AxisNumber == 1 ? NegateIf(FHemSud, kSiderealRateArcsecPerSec) : 0.0;
    };

    double countPerCyc = 0.0;
    if (DoRotateAxis) {
        const TGlobalStatus status = GlobalStatus.load();
        if (const auto refusal = ManualMotionRefusal(status, Speed_ArcSec, a->MaxSpeedArcsecPerSec())) {
            RunnerLogError(*refusal);
            throw ExceptionASTRO(*refusal);
        }
        if (status != Gstat_PaddleActive) {
            FStatusBeforeManual = status;
            FManualHeld[0] = FManualHeld[1] = false;
            FManualMoved[0] = FManualMoved[1] = false;
            FManualReleaseWord[0] = FManualReleaseWord[1] = 0.0;
            // Where the mount stands as the motion begins, read from the
            // drives: the limits check's first look compares with it (an
            // older reading, of a motion still slowing down then, would make
            // the press look deeper into a limit than it goes).
            const std::uint64_t motion = FManualMotionsBegun.fetch_add(1) + 1;
            GetinfosAxesFromNow(false);
            Tinfos_Astro_Positionner astro;
            RetrieveInfos_ASTRO(astro);
            FManualPressSeen = {motion,
                                astro.InfoValid,
                                astro.HauteurApp,
                                astro.AngleHorBeforePOM,
                                astro.AngleHorBeforePOM,
                                astro.HauteurApp,
                                astro.AngleHorBeforePOM,
                                0.0};
            FManualPressSeen.AxisElevationLow = FManualPressSeen.LastAxisElevation = AxisElevation(astro);
            FManualHandSpeed[1 - i] = 0.0;
        }
        // From the state seen to manual motion in one step: a slew, a limit
        // or a brake that came meanwhile keeps the mount.
        if (!ChangeState(status, Gstat_PaddleActive)) {
            const TGlobalStatus seen = GlobalStatus.load();
            const std::string refusal = OrderRefusal(seen, Order_Raquette).value_or(kManualMotionRefused);
            RunnerLogError(refusal);
            throw ExceptionASTRO(refusal);
        }
        if (!FManualHeld[i]) FAxisStatusBeforeManual[i] = a->AxisStatus();
        const double rate = trackingRate();
        double direct;
        if (!altaz) {
            direct = AxisNumber == 1 ? NegateIf(FHemSud, Speed_ArcSec) + rate : Speed_ArcSec;
        } else {
            // Both axes of an alt-azimuth mount run at their tracking rate
            // plus the asked speed: the press moves the tube that much against
            // the sky, in the asked direction, whatever the rate (it reaches
            // hundreds of arcseconds a second by the zenith).
            direct = rate + Speed_ArcSec;
            RunnerLog(RunnerFmt(AxisNumber == 1
                                    ? "MoveAxis Speed AZ (arcsec/sec): Curspeed=%1.1f OffsetSpeed=%1.1f DirectSpeed=%1.1f"
                                    : "MoveAxis Speed ELV (arcsec/sec): Curspeed=%1.1f OffsetSpeed=%1.1f DirectSpeed=%1.1f",
                                rate, Speed_ArcSec, direct));
        }
        if (!FManualHeld[i] && !a->ExchangeAxisStatus(FAxisStatusBeforeManual[i], Axis_Racketing)) {
            // Another took the axis between the look and now.
            const std::string refusal = RunnerFmt("%s (axe pris par un autre mouvement)", kManualMotionRefused);
            if (!FManualHeld[1 - i]) ChangeState(Gstat_PaddleActive, FStatusBeforeManual);
            RunnerLogError(refusal);
            throw ExceptionASTRO(refusal);
        }
        FManualHeld[i] = true;
        FManualMoved[i] = true;
        FManualHandSpeed[i] = Speed_ArcSec;
        // The speed goes out only while the axis is still the hand's: a limit
        // or a brake that stopped it first is never overtaken.
        a->DoWhileStatus(Axis_Racketing,
                         [&] { a->SetAxisSpeedFast(ClampToAxisSpeed(AxisNumber, direct), countPerCyc); });
        return;
    }

    if (!FManualHeld[i]) return;
    FManualHeld[i] = false;
    if (GlobalStatus.load() != Gstat_PaddleActive) return;
    // Only what is still the hand's own comes back: an axis or a mount that a
    // limit, a slew, a brake or a fault took meanwhile keeps its new state.
    const bool sent = a->DoWhileStatus(
        Axis_Racketing, [&] { a->SetAxisSpeedFast(ClampToAxisSpeed(AxisNumber, trackingRate()), countPerCyc); });
    if (sent) FManualReleaseWord[i] = countPerCyc;
    if (sent && altaz && FStatusBeforeManual == Gstat_Tracking) SetLockedRA_DEC2CurrentPos(5.0);
    a->ExchangeAxisStatus(Axis_Racketing, FAxisStatusBeforeManual[i]);
    if (!FManualHeld[0] && !FManualHeld[1]) EndManualMotionIfSlowed();
}

// The axes let go still slow down from the hand's speed: like a stopped slew,
// the manual motion ends (and the clients stop reading the mount as slewing)
// only once each axis the hand moved runs within 15"/s of rest or of the rate
// its release gave back (the others kept theirs). Until then the mount stays moved
// by hand, and a new press is taken as such. Called with FManualLock held,
// at the release and by the end-of-move watcher.
void TAxisThreadRunner::EndManualMotionIfSlowed() {
    if (FManualHeld[0] || FManualHeld[1] || GlobalStatus.load() != Gstat_PaddleActive) return;
    TAxisSingle* const axes[2] = {Faxis_1.load(), Faxis_2.load()};
    if (!axes[0] || !axes[1]) return;
    for (int n = 0; n < 2; ++n)
        if (FManualMoved[n] && !AxisSettledAt(axes[n], FManualReleaseWord[n])) return;
    // A brake, a fault, a limit or a move that took the mount meanwhile keeps it.
    ChangeState(Gstat_PaddleActive, FStatusBeforeManual);
}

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
