// The homings on the encoder rings' marks and the phasing's random order
// (homing_calibration.h).
#include "axis_control/runner/homing_calibration.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/sky_geometry.h"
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

// The command thread's texts keep their translation context.
const char* const kRunnerTexts = "zarvik::TAxisThreadRunner";

// The end-of-move watcher's lines.
void FtLog(const std::string& text) { AddLogMsg("[FT] " + text); }
void FtLogMode(const std::string& text, TModeLog mode) { AddLogMode("[FT] " + text, mode); }

}  // namespace

// ---------------------------------------------------------------- the start

bool THomingCalibration::StartHomingMove(TGlobalStatus Runs, TAxisStatus AxisRuns) {
    // A stop or a brake either comes before the locked step (nothing is
    // sent: it has met the move replaced) or after the drive commands (which
    // it stops).
    return FRunner.StartHoming("Recherche des marques arrêtée avant son départ", [&] {
        TAxisSingle* axes[2] = {FRunner.Axis(1), FRunner.Axis(2)};
        for (TAxisSingle* a : axes) a->SetAxisStatus(AxisRuns);
        // The marks are met within one turn.
        FRunner.TakeAxesForCurrentMove(360.0 * 3600.0 / kHomingSpeedArcsecPerSec);
        for (TAxisSingle* a : axes) {
            double countPerCyc = 0.0;
            a->ResetCalibAbs();
            // In the velocity mode: axes taken from a slew under way were in
            // the position mode, and would have run to the slew's place at
            // the homing speed, the marks never found.
            a->SetAxisSpeed_and_Mode(kHomingSpeedArcsecPerSec, countPerCyc);
        }
        return FRunner.ChangeState(Gstat_Homing, Runs);
    });
}

// ---------------------------------------------------------------- the end

void THomingCalibration::EndOfHomingTick(TGlobalStatus s, TAxisSingle* const (&axes)[2], std::uint32_t Tick,
                                         std::uint64_t MoveId) {
    if (Tick % 5 != 0) return;
    if (!CheckAbsPosBothAxes()) {
        // An axis that found no sector within three marks' distance has
        // stopped: the homing cannot end on the marks, and ends now
        // rather than at its bound with the mount still and "moving".
        if (axes[0]->MarksSearchGivenUp() || axes[1]->MarksSearchGivenUp()) EndHomingWithoutMarks(s);
        return;
    }
    // Each axis stops by itself on its marks; the move ends once both
    // have slowed down, so that nobody reads an end while they still turn
    // at the homing speed. Its results and its reference only while the
    // homing is still the mount's move: a move taken meanwhile (planned on
    // the reference in force) takes the axes from it, and the homing ends
    // replaced.
    if (!FRunner.MoveEndsAtRest(axes, MoveId)) return;
    if (s == Gstat_FindHome) {
        EndFindHome();
        FtLogMode("Find home terminé (2 axes)", WarningMessageLog);
    } else {
        EndAbsCalibration();
        FtLog("Calibration absolue terminé (2 axes)");
    }
    if (FRetSidSpeedHome.load())
        FRunner.EndMoveReached(s, Gstat_Tracking, Order_EndSlew, MoveId);
    else
        FRunner.EndMoveReached(s, Gstat_Homed, Order_EndHomed, MoveId);
}

void THomingCalibration::EndHomingWithoutMarks(TGlobalStatus Moving) {
    // As a move past its bound: the window and the clients are told the
    // mount no longer tracks; the stop finds the axes at rest.
    FRunner.EndMoveStoppedOnTheWay(
        Moving, TMoveEndReason::Stopped, "Marques de référence non trouvées : les deux axes sont arrêtés !",
        platform::uiFormat(kRunnerTexts,
                           QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                             "Marques de référence non trouvées : les deux axes sont arrêtés !"),
                           {}));
}

bool THomingCalibration::CheckAbsPosBothAxes() {
    TAxisSingle* a1 = FRunner.Axis(1);
    TAxisSingle* a2 = FRunner.Axis(2);
    const bool r1 = a1->CheckAbsPos(a1->FAxeAbsInfos);
    const bool r2 = a2->CheckAbsPos(a2->FAxeAbsInfos);
    std::lock_guard g(FHomeLock);
    FAbsMark.Axe1 = a1->FAxeAbsInfos;
    FAbsMark.Axe2 = a2->FAxeAbsInfos;
    return r1 && r2;
}

void THomingCalibration::GetFindHomeInfos(TAbsMark_FindHome& AxeAbsInfos) const {
    std::lock_guard g(FHomeLock);
    AxeAbsInfos = FAbsMark;
}

// The homing results need the counts read after the marks were found.
void THomingCalibration::EndAbsCalibration() {
    TAxisInfosData i1, i2;
    Tinfos_Astro_Positionner astro;
    FRunner.ReadMountFromNow(i1, i2, astro);
    SaveHomePosition(i1, i2, astro, astro.GermanSideCurrent);
    {
        std::lock_guard g(FHomeLock);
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

void THomingCalibration::EndFindHome() {
    if (FAltAz) return;
    TAxisInfosData i1, i2;
    Tinfos_Astro_Positionner astro;
    FRunner.ReadMountFromNow(i1, i2, astro);
    TAbsRecordInfos ref;
    {
        std::lock_guard g(FHomeLock);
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

    const bool hemSud = FSouthern;
    TMountGeometry geometry;
    geometry.Mount = FSettings->GenParam.MounType;
    geometry.HemSud = hemSud;
    geometry.SideDefineEncDir = FSettings->GenParam.GermanSetup.GermanSideDefineEncDir;
    geometry.Axis1.Sign = DirectionSign(FRunner.Axis(1)->DirPositif());
    geometry.Axis2.Sign = DirectionSign(FRunner.Axis(2)->DirPositif());
    const THomeFound found = FindHomeHourAngleAndDeclination(geometry, ref.AH, ref.Delta, ref.SideofPier, dc1, dc2);
    double ra = LocalSiderealTime(NowUTC(), TWestLongitude{FSettings->GenParam.Longitude_Rad}) - found.HourAngle;
    NormalizeAngle2Pi(ra);
    const double g = found.Declination;
    FtLog(RunnerFmt("(FIND HOME) reference -> AH_ref=%s  DEC_ref=%s", HourAngleHMSText(ref.AH).c_str(),
                    RadToDMSText(ref.Delta).c_str()));
    FtLog(RunnerFmt("(FIND HOME) Position retrouvée, valeurs brute, hemisphere sud (%s) -> %s , %s",
                    hemSud ? "OUI" : "NON", RadToHMSText(ra).c_str(), RadToDMSText(g).c_str()));

    const TFoldedHome fold = FoldFindHomeDeclination(ra, g, ref.SideofPier);
    double raF = fold.RA, decF = fold.Dec;
    double dra = 0.0, ddec = 0.0;
    if (fold.Flip && astro.PointingModelEnabled &&
        FRunner.ModelCorrectionSide(fold.Side, fold.RA, fold.Dec, raF, decF, dra, ddec)) {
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
        std::lock_guard lock(FHomeLock);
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
    FRunner.SetReferenceAstro_Infos(r, true);
    FtLog("(FIND HOME) Position retrouvée  calibration !");
}

// ---------------------------------------------------------------- the calibration's record

void THomingCalibration::ReportAbsoluteMarks() {
    TAbsRecordInfos home;
    LoadHomePosition(home);
    const bool calibrated = home.CodeurCountABS_Axe1.Valid && home.CodeurCountABS_Axe2.Valid;
    {
        std::lock_guard g(FHomeLock);
        FAbsRecordInfos = home;
    }
    FAbsCalibrated = calibrated;
    if (!calibrated) {
        RunnerLog("Pas de calibration absolue - Marques anneau codeurs - !");
        return;
    }
    std::string side;
    GermanSideText(home.SideofPier, side);
    RunnerLog(RunnerFmt("Axe1 absolu : %d  RA=%s  AH=%s  (%s)", home.CodeurCountABS_Axe1.Value,
                        RadToHMSText(home.RA).c_str(), HourAngleHMSText(home.AH).c_str(), side.c_str()));
    RunnerLog(RunnerFmt("Axe2 absolu : %d  DEC=%s", home.CodeurCountABS_Axe2.Value, RadToDMSText(home.Delta).c_str()));
}

bool THomingCalibration::IsAbsCalibrated() {
    if (!FAbsCalibrated.load()) ReportAbsoluteMarks();
    return FAbsCalibrated.load();
}

// ---------------------------------------------------------------- the phasing's order

void THomingCalibration::SeedPhasing(std::uint32_t Seed) {
    std::lock_guard g(FPhasingRandomLock);
    FPhasingRandom.seed(Seed);
}

std::array<int, THomingCalibration::kPhasingTrials> THomingCalibration::PhasingTrialOrder() {
    // A random order of the twelve angles: a draw already taken is drawn again.
    std::array<int, kPhasingTrials> order{};
    std::lock_guard g(FPhasingRandomLock);
    std::uniform_int_distribution<int> draw(0, kPhasingTrials - 1);
    for (int k = 0; k < kPhasingTrials; ++k) {
        int id;
        do {
            id = draw(FPhasingRandom);
        } while (std::find(order.begin(), order.begin() + k, id) != order.begin() + k);
        order[k] = id;
    }
    return order;
}

}  // namespace zarvik
