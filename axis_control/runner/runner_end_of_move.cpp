// The 50 ms end-of-move watcher: notices when both axes have finished a slew,
// a park, a satellite pre-positioning, a find-home run or an absolute
// calibration, puts each axis into its end state and hands the end order back
// to the command thread; ends a manual motion once its axes have slowed down
// (a homing's end and its results are THomingCalibration's).
#include <chrono>
#include <cmath>
#include <thread>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

void FtLog(const std::string& text) { AddLogMsg("[FT] " + text); }
void FtLogMode(const std::string& text, TModeLog mode) { AddLogMode("[FT] " + text, mode); }

}  // namespace

void TAxisThreadRunner::OnTimerSlewStatus(THiResTimer&) {
    if (FDriveFaultPending.load()) {
        ForgetSlowingOnceAnsweringAxesRest();
        return;
    }
    try {
        EndOfMoveTick();
        ++FEndOfMoveTicks;
    } catch (const std::exception& e) {
        const platform::TToldText text =
            ToldWithError(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "OnTimerFastStatus-> Erreur fatale : %1"), e);
        FtLogMode(text.French, ErrorMessageLog);
        TakeDriveFaultPath(0, text);
    }
}

void TAxisThreadRunner::SettleFlip(const char* Text) {
    if (!IsGermanMount()) return;
    const TFlipFashion flip = FDoFlipMount.load();
    if (flip == NoFlip) return;
    const TGermanSide side = flip == FlipWest_2_East ? EastSideOfPier : WestSideOfPier;
    {
        auto rd = FReadings.Hold();
        rd->Astro.GermanSideCurrent = side;
    }
    std::string sideText;
    GermanSideText(side, sideText);
    FtLog(Text + sideText);
    FDoFlipMount = NoFlip;
}

void TAxisThreadRunner::EndOfMoveTick() {
    TAxisSingle* const axes[2] = {Faxis_1.load(), Faxis_2.load()};
    if (!axes[0] || !axes[1]) return;
    if (std::uint64_t stop = FStoppedMoveSlowing.load(); stop != 0 && AxesAtTrackingSpeeds(axes))
        FStoppedMoveSlowing.compare_exchange_strong(stop, 0);
    // Each branch acts on one reading of the state taken under the brake's
    // lock, which a move's start holds from its check to its drive commands:
    // the tick acts on the move it read, whole, or waits for the next tick
    // (never waited for here). Never on the axes of a move that replaced it
    // meanwhile, which would end one of them as the other's.
    FMoveStart.TryRun([&] {
        const TGlobalStatus s = GlobalStatus.load();
        switch (s) {
            case Gstat_SlewingTo:
            case Gstat_ParkingTo:
            case Gstat_SlewToSatellite: EndOfSlewTick(s, axes); return;
            case Gstat_PaddleActive: EndOfManualMotionTick(); return;
            case Gstat_AbsCalib:
            case Gstat_FindHome: EndOfHomingTick(s, axes); return;
            default: FastTimerCount = 0; return;
        }
    });
}

void TAxisThreadRunner::ForgetSlowingOnceAnsweringAxesRest() {
    std::uint64_t stop = FStoppedMoveSlowing.load();
    if (stop == 0) return;
    // After a fault only the axes that answer are read; one that does not
    // answer is never taken for at rest.
    const int silent = FDriveFaultAxis.load();
    try {
        for (int n : {1, 2}) {
            if (n == silent) continue;
            TAxisSingle* a = Axis(n);
            if (!a || !AxisSettled(n, a)) return;
        }
    } catch (const std::exception&) {
        return;
    }
    FStoppedMoveSlowing.compare_exchange_strong(stop, 0);
}

bool TAxisThreadRunner::MovePastItsBound() const {
    const std::int64_t deadline = FMoveDeadlineNs.load();
    return deadline != 0 && std::chrono::steady_clock::now().time_since_epoch() > std::chrono::nanoseconds(deadline);
}

void TAxisThreadRunner::EndOfSlewTick(TGlobalStatus s, TAxisSingle* const (&axes)[2]) {
    if (!FMoveAxesStarted.load()) return;
    ++FastTimerCount;
    if (MovePastItsBound()) {
        EndMoveTimedOut(s);
        return;
    }
    // The move whose axes are out: a newer order taken meanwhile is not
    // what ends here.
    const std::uint64_t moveId = FAxesMoveId.load();
    for (int n = 0; n < 2; ++n) {
        TAxisSingle* a = axes[n];
        const bool done = a->MotionStatus().Motion_Complete || FNothingToTravel[n].load();
        if (FTestHooks->EndOfMoveAxisReadHook) FTestHooks->EndOfMoveAxisReadHook(n + 1, done);
        if (FastTimerCount < 20 || FastTimerCount % 20 == 0)
            AddLogLevel(RunnerFmt("[FT] Axe%d mvt terminé : %s (%u)", n + 1, done ? "OUI" : "NON", FastTimerCount),
                        Level_4);
        // The first two ticks may still see the event of an earlier move.
        if (!done || a->AxisStatus() != Axis_Slewing || FastTimerCount <= 2) continue;
        a->ResetEventMotionCompleted();
        FtLog(n == 0 ? "Mvt Axe1 terminé ++++" : "Mvt Axe2 terminé  ++++");
        switch (s) {
            case Gstat_SlewingTo:
                // An alt-azimuth slew's lead puts both axes where the place
                // will be when the later one lands: the first to land waits
                // there at rest for the place to come (tracking from its
                // landing, it ran ahead of the place by its rate for the
                // whole wait). Both go on at the tracking rates as the last
                // lands.
                if (IsAltAzMount() && axes[1 - n]->AxisStatus() == Axis_Slewing) {
                    double raw = 0.0;
                    a->SetAxisSpeed_and_Mode(0.0, raw);
                    NoteTrackingResumed(n + 1, raw);
                    a->SetAxisStatus(Axis_Tracking);
                    FtLog(n == 0 ? "Fast timer Ok, Axe 1 terminé, attend l'arrivée de l'axe 2"
                                 : "Fast timer Ok, Axe 2 terminé, attend l'arrivée de l'axe 1");
                    break;
                }
                if (n == 0) {
                    ResumeTrackingAxis1At(true);
                    FtLog("Fast timer Ok, Axe 1 terminé, reprise de suivi.");
                } else {
                    ResumeTrackingAxis2At(true);
                    FtLog("Fast timer Ok, Axe 2 terminé");
                }
                if (IsAltAzMount()) {
                    if (n == 0)
                        ResumeTrackingAxis2At(true);
                    else
                        ResumeTrackingAxis1At(true);
                }
                break;
            case Gstat_ParkingTo:
                a->SetAxisStatus(Axis_Parked);
                FtLog(n == 0 ? "Fast timer Ok, Axe 1 terminé, parké" : "Fast timer Ok, Axe 2 terminé, parké");
                break;
            default:
                a->SetAxisStatus(Axis_EndPosSat);
                FtLog(n == 0 ? "Fast timer Ok, Axe 1 terminé, fin de mouvement (pas de suivi)"
                             : "Fast timer Ok, Axe 2 terminé, en attente");
                break;
        }
    }
    const TAxisStatus st1 = axes[0]->AxisStatus(), st2 = axes[1]->AxisStatus();
    if ((st1 == Axis_Tracking && st2 == Axis_Tracking) || (st1 == Axis_EndPosSat && st2 == Axis_EndPosSat)) {
        // A stopped move has put both axes back on tracking at once; it
        // ends only once their profiles have slowed down to tracking
        // speeds, so that nobody reads a place or starts an exposure on
        // a mount still turning at slew speed.
        if (st1 == Axis_Tracking && !AxesAtTrackingSpeeds(axes)) return;
        FtLogMode("Pointage terminé (2 axes)", WarningMessageLog);
        // A park stopped on the way (both axes back to tracking) ends as
        // a slew: the mount tracks where it stopped instead of waiting in
        // the parking state for ever. The park itself has not arrived.
        if (s == Gstat_ParkingTo) {
            FtLogMode("Parking interrompu, reprise du suivi", WarningMessageLog);
            FMoveEnds.End(moveId, TMoveEndReason::Stopped, "parking interrompu");
        }
        // A slew or a park stopped on the way has not turned the tube over
        // as planned: its side is the one its axes stand on, which the
        // reading below takes from the counts.
        if (FMoveEnds.Find(moveId).value_or(TMoveEnd{}).Reason == TMoveEndReason::Stopped)
            FDoFlipMount = NoFlip;
        else
            SettleFlip("Fin de pointage changement effectif -> ");
        GetinfosAxesFromNow(true);
        FMoveDeadlineNs = 0;
        if (s == Gstat_SlewToSatellite) {
            if (ChangeState(s, Gstat_WaitForSatellite)) PostOrder(Order_EndSlewSatellitesPrepare, {}, moveId);
        } else {
            if (ChangeState(s, Gstat_SlewCompleted)) PostOrder(Order_EndSlew, {}, moveId);
        }
        FtLog("Pointage sortie du timer rapide");
    } else if (st1 == Axis_Parked && st2 == Axis_Parked && s == Gstat_ParkingTo) {
        FtLogMode("Parking terminé (2 axes)", WarningMessageLog);
        SettleFlip("Fin de parking changement effectif -> ");
        GetinfosAxesFromNow(true);
        FMoveDeadlineNs = 0;
        if (ChangeState(s, Gstat_Parked)) PostOrder(Order_EndPark, {}, moveId);
        FtLogMode("Parking sortie du timer rapide", WarningMessageLog);
    }
}

void TAxisThreadRunner::EndOfHomingTick(TGlobalStatus s, TAxisSingle* const (&axes)[2]) {
    const std::uint32_t tick = ++FastTimerCount;
    if (MovePastItsBound()) {
        EndMoveTimedOut(s);
        return;
    }
    // The move whose axes are out (set under the move-start lock, held here).
    FHomingCalibration.EndOfHomingTick(s, axes, tick, FAxesMoveId.load());
}

bool TAxisThreadRunner::MoveEndsAtRest(TAxisSingle* const (&Axes)[2], std::uint64_t MoveId) {
    if (!AxesAtTrackingSpeeds(Axes)) return false;
    for (int n : {1, 2})
        if (FTestHooks->EndOfMoveAxisReadHook) FTestHooks->EndOfMoveAxisReadHook(n, true);
    return FCurrentMoveId.load() == MoveId;
}

void TAxisThreadRunner::EndMoveReached(TGlobalStatus Moving, TGlobalStatus Ended, TOrderExec EndOrder,
                                       std::uint64_t MoveId) {
    FMoveDeadlineNs = 0;
    if (!ChangeState(Moving, Ended)) return;
    if (Ended == Gstat_Tracking) {
        ResumeTrackingAxis2();
        ResumeTrackingAxis1();
    }
    PostOrder(EndOrder, {}, MoveId);
}

void TAxisThreadRunner::EndOfManualMotionTick() {
    FastTimerCount = 0;
    FHandMotion.EndIfSlowedUnlessBusy();
}

bool TAxisThreadRunner::AxesAtTrackingSpeeds(TAxisSingle* const (&Axes)[2]) {
    return AxisSettled(1, Axes[0]) && AxisSettled(2, Axes[1]);
}

bool TAxisThreadRunner::AxisSettled(int AxisNumber, TAxisSingle* Axis) {
    // The velocity words the axis may settle at: rest, and the rate a
    // move's end, a stop or a release gives it (the sidereal rate or none on
    // an equatorial mount, the rates of the place on an alt-azimuth one).
    // A tracking axis may also run at the rate its tracking steps give it
    // (a user's or an object's rate on top of the sidereal one).
    double base = 0.0, step = 0.0;
    FRates.With([&](const TRatesInUse::TState& R) {
        if (R.Rates) {
            base = AxisNumber == 1 ? R.Rates->BaseSpeedAxe1_raw : R.Rates->BaseSpeedAxe2_raw;
            step = AxisNumber == 1 ? R.Rates->lastRawSpeed_Axis1 : R.Rates->lastRawSpeed_Axis2;
        }
    });
    return AxisSettledAt(Axis, base) || (Axis->AxisStatus() == Axis_Tracking && AxisSettledAt(Axis, step));
}

void TAxisThreadRunner::EndMoveTimedOut(TGlobalStatus Moving) {
    // Whatever turn over the pier the move was to make has not been made.
    FDoFlipMount = NoFlip;
    const double bound = FMoveBoundSec.load();
    EndMoveStoppedOnTheWay(
        Moving, TMoveEndReason::TimedOut,
        RunnerFmt("Mouvement non terminé dans le temps prévu (%1.0f s) : les deux axes sont arrêtés !", bound),
        platform::uiFormat(
            kRunnerTexts,
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                              "Mouvement non terminé dans le temps prévu (%1 s) : les deux axes sont arrêtés !"),
            {RunnerFmt("%1.0f", bound)}));
}

void TAxisThreadRunner::EndMoveStoppedOnTheWay(TGlobalStatus Moving, TMoveEndReason Reason, const std::string& French,
                                               const std::string& Shown) {
    FMoveDeadlineNs = 0;
    FtLogMode(French, ErrorMessageLog);
    EndCurrentMove(Reason, French);
    // The axes slow down from the move's speeds after this: the clients
    // read the mount moving until they rest.
    NoteStoppedMoveSlowing();
    StopSiderealTracking();
    if (!ChangeState(Moving, Gstat_Stopped)) return;
    Global_ErrorDisp(Shown);
    // The order loop tells the window and the clients that the mount no
    // longer tracks (their controls leave the moving state); its stop finds
    // the axes already at rest. A client's or the operator's order posted
    // meanwhile is taken after it, not dropped.
    PostOwnStopOfTracking();
}

}  // namespace zarvik
