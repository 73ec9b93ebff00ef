// Reading the mount from now on, and setting the synchronisation reference.
// The drives are read into the snapshots by the status read (TStatusRead).
#include <cmath>
#include <chrono>
#include <thread>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/sky_geometry.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"

namespace zarvik {

void TAxisThreadRunner::ReadMountFromNow(TAxisInfosData& Infos1, TAxisInfosData& Infos2,
                                         Tinfos_Astro_Positionner& Astro) {
    GetinfosAxesFromNow(false);
    RetrieveInfosAXIS(Infos1, Infos2);
    RetrieveInfos_ASTRO(Astro);
}

void TAxisThreadRunner::SetReferenceAstro_Infos(const TReferenceAstro_Pos& Requested, bool ForceUpdatePier) {
    TReferenceAstro_Pos r = Requested;
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    AddLogMsg(RunnerFmt("Position de référence sur %s %s", RadToHMSText(r.Alpha_App).c_str(),
                        RadToDMSText(r.Delta_App).c_str()));
    const bool german = IsGermanMount();
    std::string sideText;
    if (!german) {
        r.PierSideRef = UnknowSideOfPier;
    } else if (ForceUpdatePier) {
        GermanSideText(r.PierSideRef, sideText);
        RunnerLog("Mise à jour de la position du tube par rapport au pied : " + sideText);
    } else {
        r.PierSideRef = astro.GermanSideCurrent;
    }

    const double observedRA = r.Alpha_App, observedDEC = r.Delta_App;
    if (IsAltAzMount()) {
        // The elevation axis stays on the side of the zenith it stands on: a
        // sync does not move it, and a restart gives the elevation it stood
        // at unfolded (past 90°). The place is the same either way, read
        // folded back with the azimuth turned half round.
        const bool pastTheZenith = r.ELV_App > kPi / 2.0 || (astro.InfoValid && astro.PastTheZenith);
        ReturnDate_ALTZPosit(r.DateRef, r.Alpha_App, r.Delta_App, r.AZ_App, r.ELV_App);
        RunnerLog(RunnerFmt("Synchro sur AZ= %s et ELV= %s", RadToDMSText(r.AZ_App).c_str(),
                            RadToDMSText(r.ELV_App).c_str()));
        if (astro.PointingModelEnabled && FModelAltazExists.load()) {
            double az = r.AZ_App, elv = r.ELV_App;
            PointingModelRunnerALTAZ->PointingModel_Correction_AltazInverse(r.AZ_App, r.ELV_App, az, elv);
            r.AZ_App = az;
            r.ELV_App = elv;
            ReturnDate_RADECPosit(r.DateRef, az, elv, r.Alpha_App, r.Delta_App);
            RunnerLog(RunnerFmt("Synchro sur AZ= %s et ELV=%s, aprés modèle de pointage ", RadToDMSText(az).c_str(),
                                RadToDMSText(elv).c_str()));
        }
        if (pastTheZenith) {
            r.ELV_App = kPi - r.ELV_App;
            r.AZ_App -= kPi;
            NormalizeAngle2Pi(r.AZ_App);
        }
    } else if (astro.PointingModelEnabled && FModelEQExists.load()) {
        double ra = r.Alpha_App, dec = r.Delta_App, dra = 0.0, ddec = 0.0;
        PointingModelRunnerEQ->PointingModel_CorrectionInverse(r.PierSideRef, r.Alpha_App, r.Delta_App, ra, dec, dra,
                                                               ddec);
        r.Alpha_App = ra;
        r.Delta_App = dec;
        RunnerLog(RunnerFmt("Position de référence apres modèle de pointage -> %s %s", RadToHMSText(ra).c_str(),
                            RadToDMSText(dec).c_str()));
    }

    auto rd = FReadings.Hold();
    if (FSettings->GenParam.MounType == Equatorial_ForkMount) {
        // The axis does not turn at a sync: a sync that corrects the place
        // read by less than an hour keeps the axis's hour angle where the
        // previous reference counted it, past ±12 h included. A larger one
        // starts afresh from the place given, within ±12 h.
        int turns = 0;
        if (rd->Astro.Calibrated) {
            const double before = ForkAxisHourAngle(rd->Reference, r.Axes1_Encoder);
            const double at = HourAngle(r.DateRef, TWestLongitude{FSettings->GenParam.Longitude_Rad}, r.Alpha_App);
            if (std::isfinite(before) && std::isfinite(at)) {
                const int nearest = int(std::nearbyint((before - at) / kTwoPi));
                if (std::fabs(at + kTwoPi * nearest - before) < HoursToRad(1.0)) turns = nearest;
            }
        }
        FForkRefTurns = turns;
    }
    rd->Reference.DateRef = r.DateRef;
    rd->Reference.Alpha_App = r.Alpha_App;
    rd->Reference.Delta_App = r.Delta_App;
    rd->Reference.AZ_App = r.AZ_App;
    rd->Reference.ELV_App = r.ELV_App;
    rd->Reference.Axes1_Encoder = r.Axes1_Encoder;
    rd->Reference.Axes2_Encoder = r.Axes2_Encoder;
    if (german && ForceUpdatePier) {
        rd->Reference.PierSideRef = r.PierSideRef;
        rd->Astro.GermanSideCurrent = r.PierSideRef;
        GermanSideText(r.PierSideRef, sideText);
        RunnerLogWarning("Calibration : mise à jour du coté de la monture -> " + sideText);
    } else if (german) {
        rd->Reference.PierSideRef = rd->Astro.GermanSideCurrent;
        GermanSideText(rd->Astro.GermanSideCurrent, sideText);
        RunnerLogWarning("Calibration : pas de mise à jour du coté de la monture, pris par défaut -> " + sideText);
    } else {
        rd->Reference.PierSideRef = UnknowSideOfPier;
        rd->Astro.GermanSideCurrent = UnknowSideOfPier;
        // The target is the place asked for, not the model's raw one.
        if (IsAltAzMount()) SetLockedRA_DEC(observedRA, observedDEC);
    }
    rd->Astro.Calibrated = true;
    ++FReferenceChanges;
    RunnerLogWarning("Calibration terminée");
}

double TAxisThreadRunner::ForkAxisHourAngle(const TReferenceAstro_Pos& Reference, std::int32_t Count1) const {
    TAxisSingle* a1 = Faxis_1.load();
    const double sign1 = DirectionSign(a1 ? a1->DirPositif() : FSettings->HWParam_Axe1.DirPositif);
    const double rpc1 = kTwoPi / double(FSettings->HWParam_Axe1.ParamsMiscION.NbStepsPerTour);
    // The right ascension read falls by the counts as the hour angle grows:
    // the hour angle at the reference and the counts since give the axis.
    const double atRef =
        HourAngle(Reference.DateRef, TWestLongitude{FSettings->GenParam.Longitude_Rad}, Reference.Alpha_App);
    return atRef + kTwoPi * FForkRefTurns +
           (FHemSud ? -sign1 : sign1) * double(CountsSince(Count1, Reference.Axes1_Encoder)) * rpc1;
}

}  // namespace zarvik
