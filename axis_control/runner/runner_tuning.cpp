// What changes in service without an order: loop gains, filters, phase and
// open loop written straight to one drive; the tracking-rate choice; the rate
// objects; the pointing models.
#include <cmath>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/settings/hardware_settings.h"

namespace zarvik {

namespace {

// Any number other than 1 selects axis 2, so callers rule out other values first, through
// KnownAxis or ConnectedAxisForDirectUse. The result is a reference into the shared record: hold
// ProcessRecordsLock for as long as it is used.
THardware_Parameters& ProcessAxisRecord(int AxisNumber) {
    return AxisNumber == 1 ? HardwareParametersAxis1 : HardwareParametersAxis2;
}

const char* AxisSection(int AxisNumber) { return AxisNumber == 1 ? "Axis1" : "Axis2"; }

bool KnownAxis(int AxisNumber) { return AxisNumber == 1 || AxisNumber == 2; }

}  // namespace

// ---------------------------------------------------------------- live tuning

// Each drive command runs without any lock of the runner or of the process
// records; the settings record is updated afterwards under the records' lock
// and the records published.

void TAxisThreadRunner::UpdateLivePIDs_TrajLoop(int AxisNumber, const TPositionLoopPID& Loop) {
    {
        // The shared hold covers both the lookup and the drive writes, so nobody can take
        // FLinksLock exclusively while the pointer is in use. It ends with this block, before the
        // records' lock is taken, so the two are not nested here.
        std::shared_lock links(FLinksLock);
        TAxisSingle* a = ConnectedAxisForDirectUse(AxisNumber, "UpdateLivePIDs_TrajLoop");
        // Null means an axis number other than 1 or 2: the call ends quietly, with neither record
        // nor publication. An axis that is not connected has already thrown.
        if (!a) return;
        // The same gains go through two setters. If either throws, the record below keeps its
        // former gains and nothing is published.
        a->DriveObject().SetLoopPIDTraj(Loop);
        a->DriveObject().SetLoopPTrajCurrSpeed(Loop);
    }
    {
        std::lock_guard g(ProcessRecordsLock());
        ProcessAxisRecord(AxisNumber).PositionLoopPID = Loop;
    }
    PublishRecords();
}

// Stores the gains without sending them to a drive, so it also works with the axis disconnected.
// The record changes under its lock; publishing and saving follow once the lock is free. Axis 2,
// for example, is saved under section "Axis2".
void TAxisThreadRunner::SavePIDs_Traj(int AxisNumber, const TPositionLoopPID& Loop) {
    if (!KnownAxis(AxisNumber)) return;
    {
        std::lock_guard g(ProcessRecordsLock());
        ProcessAxisRecord(AxisNumber).PositionLoopPID = Loop;
    }
    PublishRecords();
    SavePositionLoopParameters(AxisSection(AxisNumber), Loop);
}

// Follows the same order as UpdateLivePIDs_TrajLoop: drive first, record second, so a failed write
// leaves CurrentLoopParam unchanged. Keeping the gains in the saved settings takes
// SavePIDs_Current.
void TAxisThreadRunner::UpdateLivePIDs_CurrLoop(int AxisNumber, const TCurrentLoopParam& Loop) {
    {
        std::shared_lock links(FLinksLock);
        TAxisSingle* a = ConnectedAxisForDirectUse(AxisNumber, "UpdateLivePIDs_CurrLoop");
        if (!a) return;
        a->DriveObject().SetCurrentLoopPI(Loop);
    }
    {
        std::lock_guard g(ProcessRecordsLock());
        ProcessAxisRecord(AxisNumber).CurrentLoopParam = Loop;
    }
    PublishRecords();
}

void TAxisThreadRunner::SavePIDs_Current(int AxisNumber, const TCurrentLoopParam& Loop) {
    if (!KnownAxis(AxisNumber)) return;
    {
        std::lock_guard g(ProcessRecordsLock());
        ProcessAxisRecord(AxisNumber).CurrentLoopParam = Loop;
    }
    PublishRecords();
    SaveCurrentLoopParameters(AxisSection(AxisNumber), Loop);
}

// Changes the drive only: unlike the loop gains, the filter is neither copied into the process
// record nor published here.
void TAxisThreadRunner::UpdateLiveBiquadFilter(int AxisNumber, TLowPassFilter Filter) {
    std::shared_lock links(FLinksLock);
    if (TAxisSingle* a = ConnectedAxisForDirectUse(AxisNumber, "UpdateLiveBiquadFilter"))
        a->DriveObject().SetLowPassFilter(Filter);
}

void TAxisThreadRunner::UpdateLivePhaseCommut(int AxisNumber, double Angle_deg) {
    // Tested before the angle, so an unknown axis returns quietly even when the angle is not
    // finite, instead of throwing.
    if (AxisNumber != 1 && AxisNumber != 2) return;
    // The drive word cannot hold a phase that is not a number.
    if (!std::isfinite(Angle_deg))
        throw std::invalid_argument(RunnerFmt("UpdateLivePhaseCommut : angle de phase non valide (%g°)", Angle_deg));
    std::shared_lock links(FLinksLock);
    if (TAxisSingle* a = ConnectedAxisForDirectUse(AxisNumber, "UpdateLivePhaseCommut"))
        a->DriveObject().SetPhaseAngle(Angle_deg);
}

// Either value of the flag sends the same open-loop command.
void TAxisThreadRunner::OnOffAxisLoop(int AxisNumber, bool /*Unused*/) {
    std::shared_lock links(FLinksLock);
    if (TAxisSingle* a = ConnectedAxisForDirectUse(AxisNumber, "OnOffAxisLoop")) a->DriveObject().OpenLoopTraj();
}

// Has three outcomes: null for a number other than 1 or 2, an exception for an axis that is absent
// or not connected, otherwise the axis. It takes no lock itself: the caller holds FLinksLock from
// before the call until it has finished with the pointer.
TAxisSingle* TAxisThreadRunner::ConnectedAxisForDirectUse(int AxisNumber, const char* Operation) const {
    if (AxisNumber != 1 && AxisNumber != 2) return nullptr;
    TAxisSingle* a = Axis(AxisNumber);
    if (!a || !a->Connected()) {
        // The macro only marks the literal for translation and leaves it as it is, so one text
        // serves both as the French message and as the key for the shown one. %1 receives the
        // operation and %2 the axis name.
        const char* const text = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "[%1->%2] : axe non connecté !");
        throw platform::ETold(platform::TToldText{
            platform::frenchFormat(text, {Operation, AxisRecordName(AxisNumber)}),
            platform::uiFormat(kRunnerTexts, text, {Operation, AxisShownName(AxisNumber)})});
    }
    return a;
}

void TAxisThreadRunner::WithConnectedAxis(int AxisNumber, const char* Operation,
                                          const std::function<void(TAxisSingle* Axis)>& Use) {
    // Held while Use runs, so Use must not take FLinksLock exclusively, nor keep the axis pointer
    // after it returns.
    std::shared_lock links(FLinksLock);
    // Use is called with null when the number is neither 1 nor 2, so it has to test its argument.
    // For an axis that is not connected the lookup throws and Use is not called.
    Use(ConnectedAxisForDirectUse(AxisNumber, Operation));
}

// ---------------------------------------------------------------- rates

void TAxisThreadRunner::SetSpeedType(const TObjectSysSolar* ObjectSysSolar, TSpeedvariable TypeSpeed,
                                     double RA_Speed_assec, double Dec_Speed_assec) {
    std::shared_ptr<TAsterComputer> dropped;  // freed after the lock, once no rate computation holds it
    // Type, custom rates and computer change within one hold, so GetSpeedType cannot read a new
    // type beside old rates.
    FRates.With([&](TRatesInUse::TState& R) {
        if (!R.Rates) {
            RunnerLogError("Choix de la vitesse de suivi ignoré : le processus de suivi n'est pas démarré");
            return;
        }
        R.Rates->TypeSpeed = TypeSpeed;
        R.Rates->CustomAxe1_assec = RA_Speed_assec;
        R.Rates->CustomAxe2_assec = Dec_Speed_assec;
        dropped = std::move(R.Aster);
        R.Aster.reset();
        // Any other choice ends here with no computer: the previous one was already detached
        // above.
        if (TypeSpeed != AsterCom_Speed) return;

        std::unique_ptr<TAsterComputer> computer = AsterComputerFactory ? AsterComputerFactory() : nullptr;
        const TGeneral_Parameters& site = FSettings->GenParam;
        if (computer && ObjectSysSolar &&
            computer->Init(site.Latitude_Rad, site.Longitude_Rad, site.Altitude_m, *ObjectSysSolar)) {
            R.Aster = std::move(computer);
        } else {
            // Reached when there is no factory, no computer, no object, or when Init fails. The
            // choice falls back to sidereal, which GetSpeedType then reports; the custom rates
            // just stored remain.
            R.Rates->TypeSpeed = Sidereal_Speed;
        }
    });
}

// On false the three output arguments are left untouched, so the caller must test the result
// before reading them.
bool TAxisThreadRunner::GetSpeedType(TSpeedvariable& TypeSpeed, double& RA_Speed_assec,
                                     double& Dec_Speed_assec) const {
    return FRates.With([&](const TRatesInUse::TState& R) {
        if (!R.Rates) return false;
        TypeSpeed = R.Rates->TypeSpeed;
        RA_Speed_assec = R.Rates->CustomAxe1_assec;
        Dec_Speed_assec = R.Rates->CustomAxe2_assec;
        return true;
    });
}

// The caller receives shared ownership: a computer obtained here stays alive even if SetSpeedType
// replaces it meanwhile.
std::shared_ptr<TAsterComputer> TAxisThreadRunner::AsterComputer() const {
    return FRates.Aster();
}

// Makes the rates object without which SetSpeedType only logs an error and GetSpeedType returns
// false. Calling it again replaces that object and returns the choice to sidereal.
void TAxisThreadRunner::CreateSpeedObjects() {
    {
        auto rd = FReadings.Hold();
        rd->Astro.RefractionSpeedEnabled = true;
    }
    RefractSpeed = std::make_unique<TRADECtranfos>(ParamRefract_Const, ParamRefract_Var);
    FRates.With([&](TRatesInUse::TState& R) {
        R.Rates = std::make_unique<TSpeed_Variable>();
        R.Rates->LastDate = AxisNowUTC();
        R.Rates->TypeSpeed = Sidereal_Speed;
    });
}

// ---------------------------------------------------------------- pointing models

void TAxisThreadRunner::LoadPointingModelEQ(TGermanSide Side) {
    const TSettings live = CurrentSettings();
    // A reference into the settings snapshot, valid because live stays in scope until the load is
    // over.
    const std::string& file = live->PointingModelEQ.FileParams;
    const bool enabled = live->PointingModelEQ.Enabled;
    // A model that is inactive and names no file is no model: nothing to
    // load, nothing to report.
    if (!enabled && !FPointingModelSetupEQ.Enabled && file.empty()) {
        RunnerLog("Pas de modèle de pointage (inactif, aucun fichier)");
        auto rd = FReadings.Hold();
        rd->Astro.PointingModelLoaded = false;
        rd->Astro.PointingModelEnabled = false;
        rd->Astro.PointingModelEnabledSpeed = false;
        return;
    }
    // One model object for the life of the runner: other threads may be inside
    // it, and a later load replaces its coefficients in one step.
    if (!PointingModelRunnerEQ) {
        PointingModelRunnerEQ = std::make_unique<TPointingModelRunner>(FPointingModelSetupEQ);
        // Raised only after the pointer is set: PointingModels and ModelCorrectionSide test the
        // flag first, from whatever thread, and must not meet a pointer still being written.
        FModelEQExists = true;
    }
    Tinfos_Astro_Positionner astro;
    RetrieveInfos_ASTRO(astro);
    if (IsGermanMount()) {
        std::string side;
        GermanSideText(Side, side);
        RunnerLogWarning(RunnerFmt("Modèle de pointage chargé (%s) !", side.c_str()));
    } else {
        RunnerLogWarning("Modèle de pointage chargé !");
    }
    RunnerLogWarning(astro.PointingModelEnabled ? "Modèle de pointage actif !" : "Modèle de pointage inactif !");
    RunnerLogWarning(astro.PointingModelEnabledSpeed ? "Modèle de vitesse actif !" : "Modèle de vitesse inactif !");
    try {
        PointingModelRunnerEQ->LoadCorrectionList(file);
        auto rd = FReadings.Hold();
        // Reached only if the load did not throw, so the flag is not raised for a list that
        // failed.
        rd->Astro.PointingModelLoaded = true;
    } catch (const std::exception& e) {
        RunnerLogError(RunnerFmt("Erreur lors de l'init du modèle de pointage : %s", e.what()));
        {
            // The inner block releases the readings before the event is raised, so a handler may
            // take them itself. The model object and its exists flag stay; only the readings say
            // that no model is in use.
            auto rd = FReadings.Hold();
            rd->Astro.PointingModelLoaded = false;
            rd->Astro.PointingModelEnabled = false;
            rd->Astro.PointingModelEnabledSpeed = false;
        }
        Raise(ONPOMLoadError);
    }
}

// Mirrors the equatorial load, with its own settings and model object. With nothing to load, it
// returns without touching the readings.
void TAxisThreadRunner::LoadPointingModelAltaz() {
    const TSettings live = CurrentSettings();
    if (!live->PointingModelAltaz.Enabled && !FPointingModelSetupALTAZ.Enabled &&
        live->PointingModelAltaz.FileCor.empty()) {
        RunnerLog("Pas de modèle de pointage (inactif, aucun fichier)");
        return;
    }
    if (!PointingModelRunnerALTAZ) {
        PointingModelRunnerALTAZ = std::make_unique<TPointingModelRunner_ALTAZ>(FPointingModelSetupALTAZ);
        FModelAltazExists = true;
    }
    try {
        // Loading comes first, so the messages below are written only after it succeeds; a throw
        // goes straight to the handler, which clears the two enabled flags.
        PointingModelRunnerALTAZ->LoadPointingModelParam();
        Tinfos_Astro_Positionner astro;
        RetrieveInfos_ASTRO(astro);
        RunnerLogWarning("Modèle de pointage chargé !");
        RunnerLogWarning(astro.PointingModelEnabled ? "Modèle de pointage actif !" : "Modèle de pointage inactif !");
        RunnerLogWarning(astro.PointingModelEnabledSpeed ? "Modèle de vitesse actif !"
                                                         : "Modèle de vitesse inactif !");
    } catch (const std::exception& e) {
        RunnerLogError(RunnerFmt("Erreur lors de l'init du modèle de pointage : %s", e.what()));
        auto rd = FReadings.Hold();
        rd->Astro.PointingModelEnabled = false;
        rd->Astro.PointingModelEnabledSpeed = false;
    }
}

// Either pointer may be null independently of the other. The runner keeps ownership, so callers
// must not delete them.
TPointingModels TAxisThreadRunner::PointingModels() const {
    // Each model object is made once, before its flag says it exists.
    return {FModelEQExists.load() ? PointingModelRunnerEQ.get() : nullptr,
            FModelAltazExists.load() ? PointingModelRunnerALTAZ.get() : nullptr};
}

bool TAxisThreadRunner::ModelCorrectionSide(TGermanSide Side, double RA, double Dec, double& RAOut, double& DecOut,
                                            double& dRA, double& dDec) {
    // False means no equatorial model has been created, and the outputs are left unwritten. True
    // says that the model was asked, not that its correction is enabled in the readings.
    if (!FModelEQExists.load() || !PointingModelRunnerEQ) return false;
    PointingModelRunnerEQ->PointingModel_CorrectionSide(Side, RA, Dec, RAOut, DecOut, dRA, dDec);
    return true;
}

}  // namespace zarvik
