// Start-up on the current state: the drives kept their phases since they were
// last set up, so the mount resumes where it last knew it pointed.
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/settings/stored_positions.h"

namespace zarvik {

// The mount kind picks the model family, so Side matters only to the equatorial one and is ignored
// on an alt-azimuth mount. When the matching model is disabled nothing is loaded and nothing is
// raised.
void TAxisThreadRunner::LoadPointingModelForSide(TGermanSide Side) {
    const TSettings live = CurrentSettings();
    const bool eq = live->PointingModelEQ.Enabled;
    const bool altaz = live->PointingModelAltaz.Enabled;
    if (IsAltAzMount()) {
        if (altaz) LoadPointingModelAltaz();
    } else if (eq) {
        LoadPointingModelEQ(Side);
    }
}

// No phase is set on this path. The stored place is brought up to date and becomes the reference,
// and only then do both axes get SetMaxErrorMotion_If_Set.
void TAxisThreadRunner::StartResume() {
    RunnerLog("- Init - **** Reprise sur l'état actuel ****");
    LoadLastKnownInfos(FHemSud, FLast_valid_Pos);
    if (IsAltAzMount()) {
        RunnerLog(RunnerFmt("- Init - Reprise sur (avant modèle) ->  AZ= %s ELV= %s",
                            RadToDMSText(FLast_valid_Pos.AZ_App).c_str(), RadToDMSText(FLast_valid_Pos.ELV_App).c_str()));
        // The stored azimuth and elevation are kept while the sky has turned, so the date is
        // renewed before right ascension and declination are derived from them. With the old date,
        // a mount that stood for one hour would get a right ascension about 15° off.
        FLast_valid_Pos.DateRef = NowUTC();
        ReturnDate_RADECPosit(FLast_valid_Pos.DateRef, FLast_valid_Pos.AZ_App, FLast_valid_Pos.ELV_App,
                              FLast_valid_Pos.Alpha_App, FLast_valid_Pos.Delta_App);
        RunnerLog(RunnerFmt("- Init - Reprise sur (avant modèle) ->  RA= %s DEC= %s",
                            RadToHMSText(FLast_valid_Pos.Alpha_App).c_str(),
                            RadToDMSText(FLast_valid_Pos.Delta_App).c_str()));
        if (CurrentSettings()->PointingModelAltaz.Enabled) {
            LoadPointingModelAltaz();
            RunnerLog("- Init - Initialisation modèle de pointage effectué");
        }
        SetReferenceAstro_Infos(FLast_valid_Pos, true);
        Faxis_1.load()->SetMaxErrorMotion_If_Set();
        Faxis_2.load()->SetMaxErrorMotion_If_Set();
        RunnerLog("- Init - Reprise sur l'état actuel de la monture (en mouvement)");
        return;
    }

    std::string side;
    GermanSideText(FLast_valid_Pos.PierSideRef, side);
    RunnerLogWarning("- Init - Calibration : mise à jour du coté de la monture -> " + side);
    RunnerLogWarning(RunnerFmt("- Init - Reprise sur %s et %s", RadToHMSText(FLast_valid_Pos.Alpha_App).c_str(),
                               RadToDMSText(FLast_valid_Pos.Delta_App).c_str()));
    const bool modelEnabled = CurrentSettings()->PointingModelEQ.Enabled;
    const TstartupMountScheme scheme = FSettings->GenParam.startupMount;
    if (modelEnabled) {
        LoadPointingModelEQ(FLast_valid_Pos.PierSideRef);
        RunnerLog("- Init - Initialisation modèle de pointage effectué");
        // Under this scheme alone the equatorial place goes through the model before it becomes
        // the reference. The model must already be loaded for the stored pier side. The results go
        // into locals, so the members passed as input stay unchanged during the call and are
        // replaced together afterwards.
        if (scheme == Use_Absolute) {
            double ra = FLast_valid_Pos.Alpha_App, dec = FLast_valid_Pos.Delta_App;
            PointingModelRunnerEQ->PointingModel_Correction_Quick(FLast_valid_Pos.PierSideRef,
                                                                  FLast_valid_Pos.Alpha_App,
                                                                  FLast_valid_Pos.Delta_App, ra, dec);
            FLast_valid_Pos.Alpha_App = ra;
            FLast_valid_Pos.Delta_App = dec;
        }
    }
    SetReferenceAstro_Infos(FLast_valid_Pos, true);
    Faxis_1.load()->SetMaxErrorMotion_If_Set();
    Faxis_2.load()->SetMaxErrorMotion_If_Set();
    RunnerLog("- Init - Reprise sur l'état actuel de la monture (en mouvement)");
}

}  // namespace zarvik
