// The 50 ms end-of-move watcher: notices when both axes have finished a slew,
// a park, a satellite pre-positioning, a find-home run or an absolute
// calibration, puts each axis into its end state and hands the end order back
// to the command thread; ends a manual motion once its axes have slowed down.
// Also the homing results it computes.
#include <chrono>
#include <cmath>
#include <thread>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/slew_planning.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/stored_positions.h"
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
        std::lock_guard g(CAxisInfosData);
        FInfosAstro.GermanSideCurrent = side;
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
    std::unique_lock starting(FMoveStartLock, std::try_to_lock);
    if (!starting.owns_lock()) return;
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
        if (EndOfMoveAxisReadHook) EndOfMoveAxisReadHook(n + 1, done);
        if (FastTimerCount < 20 || FastTimerCount % 20 == 0)
            AddLogLevel(RunnerFmt("[FT] Axe%d mvt terminé : %s (%u)", n + 1, done ? "OUI" : "NON", FastTimerCount),
                        Level_4);
        // The first two ticks may still see the event of an earlier move.
        if (!done || a->AxisStatus() != Axis_Slewing || FastTimerCount <= 2) continue;
        a->ResetEventMotionCompleted();
        FtLog(n == 0 ? "Mvt Axe1 terminé ++++" : "Mvt Axe2 terminé  ++++");
        switch (s) {
            case Gstat_SlewingTo:
                if (n == 0) {
                    ResumeTrackingAxis1();
                    FtLog("Fast timer Ok, Axe 1 terminé, reprise de suivi.");
                } else {
                    ResumeTrackingAxis2();
                    FtLog("Fast timer Ok, Axe 2 terminé");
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

void TAxisThreadRunner::EndOfManualMotionTick() {
    FastTimerCount = 0;
    FHandMotion.EndIfSlowedUnlessBusy();
}

void TAxisThreadRunner::EndOfHomingTick(TGlobalStatus s, TAxisSingle* const (&axes)[2]) {
    ++FastTimerCount;
    if (MovePastItsBound()) {
        EndMoveTimedOut(s);
        return;
    }
    if (FastTimerCount % 5 != 0) return;
    const std::uint64_t moveId = FAxesMoveId.load();
    if (!CheckAbsPosBothAxes()) {
        // An axis that found no sector within three marks' distance has
        // stopped: the homing cannot end on the marks, and ends now
        // rather than at its bound with the mount still and "moving".
        if (axes[0]->MarksSearchGivenUp() || axes[1]->MarksSearchGivenUp()) EndHomingWithoutMarks(s);
        return;
    }
    // Each axis stops by itself on its marks; the move ends once both
    // have slowed down, so that nobody reads an end while they still turn
    // at the homing speed.
    if (!AxesAtTrackingSpeeds(axes)) return;
    if (EndOfMoveAxisReadHook) {
        EndOfMoveAxisReadHook(1, true);
        EndOfMoveAxisReadHook(2, true);
    }
    // Its results and its reference only while the homing is still the
    // mount's move: a move taken meanwhile (planned on the reference in
    // force) takes the axes from it, and the homing ends replaced.
    if (FCurrentMoveId.load() != moveId) return;
    if (s == Gstat_FindHome) {
        EndFindHome();
        FtLogMode("Find home terminé (2 axes)", WarningMessageLog);
    } else {
        EndAbsCalibration();
        FtLog("Calibration absolue terminé (2 axes)");
    }
    FMoveDeadlineNs = 0;
    if (FRetSidSpeedHome.load()) {
        if (ChangeState(s, Gstat_Tracking)) {
            ResumeTrackingAxis2();
            ResumeTrackingAxis1();
            PostOrder(Order_EndSlew, {}, moveId);
        }
    } else {
        if (ChangeState(s, Gstat_Homed)) PostOrder(Order_EndHomed, {}, moveId);
    }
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
    {
        std::lock_guard g(SpeedTSec);
        if (FSpeed_Variable) {
            base = AxisNumber == 1 ? FSpeed_Variable->BaseSpeedAxe1_raw : FSpeed_Variable->BaseSpeedAxe2_raw;
            step = AxisNumber == 1 ? FSpeed_Variable->lastRawSpeed_Axis1 : FSpeed_Variable->lastRawSpeed_Axis2;
        }
    }
    return AxisSettledAt(Axis, base) || (Axis->AxisStatus() == Axis_Tracking && AxisSettledAt(Axis, step));
}

bool TAxisThreadRunner::AxisSettledAt(TAxisSingle* Axis, double Word) {
    const double now = Axis->ProfileVelocityWord();
    return Axis->VelocityWordToArcsec(now) <= kSettledArcsecPerSec ||
           Axis->VelocityWordToArcsec(now - Word) <= kSettledArcsecPerSec;
}

void TAxisThreadRunner::EndHomingWithoutMarks(TGlobalStatus Moving) {
    FMoveDeadlineNs = 0;
    const std::string text = "Marques de référence non trouvées : les deux axes sont arrêtés !";
    FtLogMode(text, ErrorMessageLog);
    EndCurrentMove(TMoveEndReason::Stopped, text);
    StopSiderealTracking();
    if (!ChangeState(Moving, Gstat_Stopped)) return;
    Global_ErrorDisp(platform::uiFormat(
        kRunnerTexts,
        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Marques de référence non trouvées : les deux axes sont arrêtés !"),
        {}));
    // As a move past its bound: the window and the clients are told the
    // mount no longer tracks; the stop finds the axes at rest.
    PostOrder(Order_StopSideralStrack);
}

void TAxisThreadRunner::EndMoveTimedOut(TGlobalStatus Moving) {
    FMoveDeadlineNs = 0;
    const std::string text = RunnerFmt(
        "Mouvement non terminé dans le temps prévu (%1.0f s) : les deux axes sont arrêtés !", FMoveBoundSec.load());
    FtLogMode(text, ErrorMessageLog);
    EndCurrentMove(TMoveEndReason::TimedOut, text);
    FDoFlipMount = NoFlip;
    StopSiderealTracking();
    if (!ChangeState(Moving, Gstat_Stopped)) return;
    Global_ErrorDisp(platform::uiFormat(
        kRunnerTexts,
        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                          "Mouvement non terminé dans le temps prévu (%1 s) : les deux axes sont arrêtés !"),
        {RunnerFmt("%1.0f", FMoveBoundSec.load())}));
    // The order loop tells the window and the clients that the mount no
    // longer tracks (their controls leave the moving state); its stop finds
    // the axes already at rest.
    PostOrder(Order_StopSideralStrack);
}

bool TAxisThreadRunner::CheckAbsPosBothAxes() {
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    const bool r1 = a1->CheckAbsPos(a1->FAxeAbsInfos);
    const bool r2 = a2->CheckAbsPos(a2->FAxeAbsInfos);
    std::lock_guard g(CAxisInfosData);
    FAbsMark.Axe1 = a1->FAxeAbsInfos;
    FAbsMark.Axe2 = a2->FAxeAbsInfos;
    return r1 && r2;
}

void TAxisThreadRunner::GetFindHomeInfos(TAbsMark_FindHome& AxeAbsInfos) const {
    std::lock_guard g(CAxisInfosData);
    AxeAbsInfos = FAbsMark;
}

// The homing results need the counts read after the marks were found.
void TAxisThreadRunner::EndAbsCalibration() {
    GetinfosAxesFromNow(false);
    TAxisInfosData i1, i2;
    RetrieveInfosAXIS(i1, i2);
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    SaveHomePosition(i1, i2, astro, astro.GermanSideCurrent);
    {
        std::lock_guard g(CAxisInfosData);
        FAbsRecordInfos.CodeurCountABS_Axe1 = i1.CodeurCountABS;
        FAbsRecordInfos.CodeurCountABS_Axe2 = i2.CodeurCountABS;
        FAbsRecordInfos.AH = astro.AngleHor;
        FAbsRecordInfos.Delta = astro.Delta_Apparent;
        FAbsRecordInfos.SideofPier = astro.GermanSideCurrent;
    }
    std::string side, definer;
    GermanSideText(astro.GermanSideCurrent, side);
    GermanSideText(FSettings->GenParam.GermanSetup.GermanSideDefineEncDir, definer);
    FtLogMode(RunnerFmt("Information position absolues : %s %s (%d) (%d) %s (enc_dir_definer=%s)",
                        RadToHMSText(astro.Alpha_Apparent).c_str(), RadToDMSText(astro.Delta_Apparent).c_str(),
                        i1.CodeurCountABS.Value, i2.CodeurCountABS.Value, side.c_str(), definer.c_str()),
              WarningMessageLog);
}

void TAxisThreadRunner::EndFindHome() {
    if (IsAltAzMount()) return;
    GetinfosAxesFromNow(false);
    TAxisInfosData i1, i2;
    RetrieveInfosAXIS(i1, i2);
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    TAbsRecordInfos ref;
    {
        std::lock_guard g(CAxisInfosData);
        ref = FAbsRecordInfos;
    }
    FtLog(RunnerFmt("(FIND HOME) position codeur abs de ref : %d %d", ref.CodeurCountABS_Axe1.Value,
                    ref.CodeurCountABS_Axe2.Value));
    FtLog(RunnerFmt("(FIND HOME) position codeur abs trouvé :  %d %d", i1.CodeurCountABS.Value, i2.CodeurCountABS.Value));
    const double dc1 = FindHomeAxisOffset(i1.CodeurCountABS.Value, ref.CodeurCountABS_Axe1.Value,
                                          FSettings->HWParam_Axe1.ParamsMiscION.NbStepsPerTour);
    const double dc2 = FindHomeAxisOffset(i2.CodeurCountABS.Value, ref.CodeurCountABS_Axe2.Value,
                                          FSettings->HWParam_Axe2.ParamsMiscION.NbStepsPerTour);
    FtLog(RunnerFmt("(FIND HOME) : axe1_ecart=%1.5f° | axe2_ecart=%1.5f°", dc1 * kRadToDeg, dc2 * kRadToDeg));

    const double ah = FHemSud ? ref.AH + dc1 : ref.AH - dc1;
    double ra = LocalSiderealTime(NowUTC(), TWestLongitude{FSettings->GenParam.Longitude_Rad}) - ah;
    NormalizeAngle2Pi(ra);
    const double g = ref.Delta + dc2;
    FtLog(RunnerFmt("(FIND HOME) reference -> AH_ref=%s  DEC_ref=%s", HourAngleHMSText(ref.AH).c_str(),
                    RadToDMSText(ref.Delta).c_str()));
    FtLog(RunnerFmt("(FIND HOME) Position retrouvée, valeurs brute, hemisphere sud (%s) -> %s , %s",
                    FHemSud ? "OUI" : "NON", RadToHMSText(ra).c_str(), RadToDMSText(g).c_str()));

    const TFoldedHome fold = FoldFindHomeDeclination(ra, g, ref.SideofPier);
    double raF = fold.RA, decF = fold.Dec;
    if (fold.Flip && astro.PointingModelEnabled && FModelEQExists.load() && PointingModelRunnerEQ) {
        double dra = 0.0, ddec = 0.0;
        PointingModelRunnerEQ->PointingModel_CorrectionSide(fold.Side, fold.RA, fold.Dec, raF, decF, dra, ddec);
        FtLog(RunnerFmt("(FIND HOME) Retournement de monture, décalage modèle de pointage -> DAH=%1.1f arcmin "
                        "DDEC=%1.1f arcmin",
                        RadToArcsec(dra) / 60.0, RadToArcsec(ddec) / 60.0));
    }
    FtLog(fold.Flip ? "(FIND HOME) Retournement de monture par rapport à la référence"
                    : "(FIND HOME) PAS de retournement de monture par rapport à la référence");
    std::string sideText;
    GermanSideText(fold.Side, sideText);
    FtLogMode(RunnerFmt("(FIND HOME) Position retrouvée (delta corrigé) : %s %s (%s) tag=%d", RadToHMSText(raF).c_str(),
                        RadToDMSText(decF).c_str(), sideText.c_str(), fold.Tag),
              WarningMessageLog);
    {
        std::lock_guard lock(CAxisInfosData);
        FAbsMark.Dc1 = dc1;
        FAbsMark.Dc2 = dc2;
        FAbsMark.Ref1 = ref.CodeurCountABS_Axe1.Value;
        FAbsMark.abs1 = i1.CodeurCountABS.Value;
        FAbsMark.Ref2 = ref.CodeurCountABS_Axe2.Value;
        FAbsMark.abs2 = i2.CodeurCountABS.Value;
        FAbsMark.AHref = ref.AH;
        FAbsMark.Decref = ref.Delta;
        FAbsMark.Tag = fold.Tag;
        FAbsMark.RAo = fold.RA;
        FAbsMark.Deco = fold.Dec;
        FAbsMark.RA = raF;
        FAbsMark.DEC = decF;
        FAbsMark.Side = fold.Side;
    }
    TReferenceAstro_Pos r;
    r.DateRef = i1.DateUTC;
    r.Alpha_App = raF;
    r.Delta_App = decF;
    r.Axes1_Encoder = i1.CodeurCount;
    r.Axes2_Encoder = i2.CodeurCount;
    r.PierSideRef = fold.Side;
    SetReferenceAstro_Infos(r, true);
    FtLog("(FIND HOME) Position retrouvée  calibration !");
}

}  // namespace zarvik
