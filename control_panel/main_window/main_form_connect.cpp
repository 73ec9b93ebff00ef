// The main window's connection of the mount, its disconnection and the close
// handling.
#include <QCloseEvent>
#include <QCoreApplication>

#include <cmath>

#include <mutex>
#include <optional>

#include "axis_control/runner/order_rules.h"
#include "control_panel/main_window/main_commands_logic.h"
#include "ascom_server/telescope_host.h"
#include "control_panel/main_window/main_form.h"
#include "control_panel/shell/single_copy.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/drive_trace.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"
#include "foundations/settings/settings_registry.h"
#include "platform/dispatcher.h"
#include "platform/user_prompt.h"

namespace zarvik {
namespace {

bool SlewingOrParking(TGlobalStatus s) { return s == Gstat_ParkingTo || s == Gstat_SlewingTo; }

const char* const kWaitEndOfMoves = QT_TRANSLATE_NOOP(
    "zarvik::TMainForm",
    "Le télescope est en parking ou en déplacement, SVP, attendez la fin de ces mouvements avant de vous "
    "déconnecter !");

// What the park boxes show for a stored coordinate (hours or degrees).
double ShownParkValue(double Value, bool Signs) {
    const TParkFieldParts p = ParkFieldPartsOf(Value);
    const double shown = static_cast<double>(p.Whole) + static_cast<double>(p.Minutes) / 60.0;
    return Signs && !p.Plus ? -shown : shown;
}

}  // namespace

void TMainForm::PublishActivity(bool Connecting) {
    TCopyActivity activity = CopyActivity();
    activity.Connecting = Connecting;
    activity.Connected = Connected;
    SetCopyActivity(activity);
}

std::string TMainForm::DoConnect(bool WaitInitComplete) {
    // 1.
    PMDLogEnabled = false;
    PMDLogBuffered = true;
    FatalError_pending = false;
    FEndedRunnerError.clear();
    RetireEndedRunner();

    // A command thread that exists already is the connection: a panel connect
    // leaves it be, a client's connect waits for its start-up as its own would.
    if (!AxisThreadRunner && CopyActivity().Commissioning) {
        // The commutation dialog holds a link to a drive: the mount must not drive it too.
        const std::string text = tr("La commutation tient une liaison avec un axe : fermez-la avant de connecter la monture !").toStdString();
        AddLogMode(text, ErrorMessageLog);
        return RefusedConnection(text, WaitInitComplete);
    }
    if (!AxisThreadRunner) {
        if (std::optional<std::string> refusal = StartAxisThread(WaitInitComplete)) return *refusal;
        // 11.
        if (!WaitInitComplete) return {};
    } else if (!WaitInitComplete) {
        return {};
    }
    return AwaitStartupEnd();
}

std::string TMainForm::RefusedConnection(const std::string& Text, bool WaitInitComplete) {
    if (!WaitInitComplete) ShowFront(Text);
    return WaitInitComplete ? Text : std::string();
}

// A command thread that ended by itself (a drive lost under a client's
// connection, whose end no notice retired) is no connection: it goes, and the
// connect tries afresh instead of answering its old error.
void TMainForm::RetireEndedRunner() {
    if (!AxisThreadRunner || !AxisThreadRunner->Finished() || FDisconnecting) return;
    AddLogMode("Connexion précédente terminée (" + AxisThreadRunner->ErrorMessage() + "), nouvelle connexion",
               WarningMessageLog);
    for (const auto& hook : RunnerReleaseHooks) hook();
    // A command thread still being braked is not freed under its brake.
    WaitFaultBrake();
    FRetiredRunner = std::move(AxisThreadRunner);
    Connected = false;
    TimerMain->stop();
    PublishActivity(false);
}

std::optional<std::string> TMainForm::StartAxisThread(bool WaitInitComplete) {
    // 2.
    Connecter1->setEnabled(false);
    SetConfigurationEnabled(false);
    LabelStatusAxe1->setText(tr("Connexion en cours"));
    LabelStatusAxe2->setText(tr("Connexion en cours"));
    AddLogMsg("Connexion des axes...");
    PublishActivity(true);

    // 3., 4.
    TGeneral_Parameters general;
    TpointingModelSetup pomEq;
    TpointingModelSetupAltaz pomAltaz;
    if (const platform::TToldText invalid = PrepareConnectionSettings(general, pomEq, pomAltaz);
        !invalid.French.empty()) {
        // Settings no drive can run with: nothing was started.
        Connecter1->setEnabled(true);
        SetConfigurationEnabled(true);
        LabelStatusAxe1->setText(tr("Déconnecté"));
        LabelStatusAxe2->setText(tr("Déconnecté"));
        PublishActivity(false);
        AddLogMode("Réglages des axes invalides : " + invalid.French, ErrorMessageLog);
        const std::string text =
            tr("Réglages des axes invalides : %1").arg(QString::fromStdString(invalid.Shown)).toStdString();
        return RefusedConnection(text, WaitInitComplete);
    }
    // The axes' names in the interface's language (an alt-azimuth mount's
    // first axis reads "Azimuth" in English).
    GroupBoxAxe1->setTitle(tr(FConnectionSettings->HWParam_Axe1.Name.c_str()));
    GroupBoxAxe2->setTitle(tr(FConnectionSettings->HWParam_Axe2.Name.c_str()));

    CreateAxisThread(general, pomEq, pomAltaz, WaitInitComplete);
    return AwaitFirstSignal(WaitInitComplete);
}

// The drives' settings completed and copied for the command thread, and the
// pointing models told the site and the mount; the reason when the settings
// are ones no drive can run with (in French and as shown), else empty.
platform::TToldText TMainForm::PrepareConnectionSettings(TGeneral_Parameters& General, TpointingModelSetup& PomEq,
                                                 TpointingModelSetupAltaz& PomAltaz) {
    try {
        std::lock_guard g(ProcessRecordsLock());
        PrepareAxisHardwareParameters(GeneralParameters, 1, HardwareParametersAxis1);
        PrepareAxisHardwareParameters(GeneralParameters, 2, HardwareParametersAxis2);
        // 8. The pointing models know the site and the mount.
        PointingModelSettingsEQ.Latitude = GeneralParameters.Latitude_Rad;
        PointingModelSettingsEQ.Longitude = GeneralParameters.Longitude_Rad;
        PointingModelSettingsEQ.GermanMount = GeneralParameters.MounType == Equatorial_GermanMount;
        PointingModelSettingsAltaz.Latitude = GeneralParameters.Latitude_Rad;
        PointingModelSettingsAltaz.Longitude = GeneralParameters.Longitude_Rad;
        FConnectionSettings = PublishRecords();
        General = GeneralParameters;
        PomEq = PointingModelSettingsEQ;
        PomAltaz = PointingModelSettingsAltaz;
    } catch (const std::exception& e) {
        return {e.what(), TAxisThreadRunner::ShownError(e)};
    }
    return {};
}

void TMainForm::CreateAxisThread(const TGeneral_Parameters& General, const TpointingModelSetup& PomEq,
                                 const TpointingModelSetupAltaz& PomAltaz, bool WaitInitComplete) {
    // 5.
    EventThrAxis.ResetEvent();
    EventAllStarted.ResetEvent();
    // 6., 7.
    WaitFaultBrake();
    FRetiredRunner.reset();
    AxisThreadRunner = std::make_unique<TAxisThreadRunner>(FConnectionSettings, "Zarvik_Thread_Axis", FHooks.DriveFactory);
    TAxisThreadRunner& runner = *AxisThreadRunner;
    if (FHooks.RunnerSleep) runner.Sleep = FHooks.RunnerSleep;
    if (!runner.AsterComputerFactory) runner.AsterComputerFactory = FHooks.AsterComputerFactory;
    if (!WaitInitComplete) runner.OnTerminate = [this](TAxisThreadRunner& r) { AxisThreadRunnerTerminate(r); };
    // 8.
    runner.SetParkInfos(General.ParkInfos);
    runner.SetPointingModelSetupEQ(PomEq);
    runner.SetPointingModelSetupALTAZ(PomAltaz);
    runner.ParamRefract_Const = InitparamConstant_RADECtranfos;
    runner.ParamRefract_Var = InitparamVariables_RADECtranfos;
    // 9.
    AssignRunnerEvents(runner);
    runner.EventDie = &EventThrAxis;
    runner.EventAllStarted = &EventAllStarted;
}

// 10. The first sign of life of the new command thread, waited for while
// serving the main thread; the text to answer when it never came.
std::optional<std::string> TMainForm::AwaitFirstSignal(bool WaitInitComplete) {
    TAxisThreadRunner& runner = *AxisThreadRunner;
    runner.EventOrder.ResetEvent();
    runner.Start();
    FConnectWaiting = true;
    const bool alive = runner.EventOrder.WaitServing(FHooks.FirstSignalLimit);
    FConnectWaiting = false;
    if (!alive) {
        // It never started: ask it to end and join it (the destructor waits).
        AddLogMode("Le thread d'axe n'a pas démarré !", ErrorMessageLog);
        std::unique_ptr<TAxisThreadRunner> dead = std::move(AxisThreadRunner);
        dead->Terminate();
        dead.reset();
        Connected = false;
        Connecter1->setEnabled(true);
        SetConfigurationEnabled(true);
        PublishActivity(false);
        return RefusedConnection(tr("La monture n'a pas répondu au démarrage de la connexion !").toStdString(),
                                 WaitInitComplete);
    }
    UpdateGlobalStatusLabel();
    if (AxisThreadRunner) AxisThreadRunner->EventOrder.ResetEvent();
    return std::nullopt;
}

// 12. A client's connect waits for the end of the start-up, bounded; a start-up
// that failed or ran out of time ends its command thread and is the answer.
std::string TMainForm::AwaitStartupEnd() {
    FConnectWaiting = true;
    const bool started = EventAllStarted.WaitServing(FHooks.StartupLimit);
    FConnectWaiting = false;
    if (!AxisThreadRunner)
        return FEndedRunnerError.empty() ? tr("La connexion a été fermée pendant le démarrage !").toStdString()
                                         : FEndedRunnerError;
    // The client's error, as the operator would read it.
    std::string error = AxisThreadRunner->ErrorMessageShown();
    if (!started && error.empty()) error = tr("Le démarrage de la monture n'a pas abouti dans le temps imparti !").toStdString();
    if (!error.empty()) {
        std::unique_ptr<TAxisThreadRunner> failed = std::move(AxisThreadRunner);
        FDisconnecting = true;
        try {
            failed->Terminate();
            failed->WaitFor();
        } catch (...) {
        }
        WaitFaultBrake();
        failed.reset();
        FDisconnecting = false;
        Connected = false;
        TimerMain->stop();
        Connecter1->setEnabled(true);
        SetConfigurationEnabled(true);
        PublishActivity(false);
        return error;
    }
    AddLogMode("Connecté !", WarningMessageLog);
    return {};
}

void TMainForm::DisconnectMount() {
    if (!AxisThreadRunner) return;
    for (const auto& hook : RunnerReleaseHooks) hook();
    FDisconnecting = true;
    try {
        TimerMain->stop();
        EventThrAxis.ResetEvent();
        // Sets Gstat_DisConnecting, terminates, wakes and waits; the thread's
        // last events (its OnDisConnect among them) arrive during the wait.
        AxisThreadRunner->Disconnect();
    } catch (...) {
    }
    try {
        // A client's request on another thread may still hold the ended
        // thread's object: it stays until the next connection.
        FRetiredRunner = std::move(AxisThreadRunner);
    } catch (...) {
    }
    FDisconnecting = false;
    // No command thread, no connection.
    Connected = false;
    PublishActivity(false);
}

void TMainForm::WaitDisconnect() {
    DisconnectMount();
    platform::dispatcher().serveUntil([this] { return !Connected || !AxisThreadRunner; }, FHooks.DisconnectLimit);
}

void TMainForm::AxisThreadRunnerTerminate(TAxisThreadRunner& Sender) {
    try {
        if (AxisThreadRunner.get() != &Sender) return;
        const std::string error = Sender.ErrorMessageShown();
        FEndedRunnerError = error;
        if (!error.empty()) Connected = false;
        // DisconnectMount frees the thread it ended itself.
        if (FDisconnecting) return;
        // The thread ended by itself: the reference goes before anything can
        // look at it, then the thread is joined and freed.
        for (const auto& hook : RunnerReleaseHooks) hook();
        FRetiredRunner = std::move(AxisThreadRunner);
        Connected = false;
        TimerMain->stop();
        PublishActivity(false);
        // The clients' connections ended with the mount's.
        ascom::AscomMountDisconnected();
        if (!error.empty()) ShowFront(error);
    } catch (...) {
    }
}

void TMainForm::DoDisConnect_ASCOM_Client() {
    if (!Connected) return;
    const TGlobalStatus s = CurrentGlobalStatus();
    if (TrackingOrGuided(s) && ActionSideralTrack == 0)
        DoStopSideral();
    else if (s == Gstat_Stopped || s == Gstat_Parked)
        DisconnectMount();
}

bool TMainForm::DoStopSideral() {
    if (!AxisThreadRunner) return false;
    // What the mount does on its own (a homing, a pass or its
    // pre-positioning) stops with the tracking.
    const TGlobalStatus s = AxisThreadRunner->GlobalStatus.load();
    if (!TrackingOrGuided(s) && !MountMovesOnItsOwn(s)) return false;
    AxisThreadRunner->StopSideralMvt();
    ButtonStopSideral->setText(tr("Suivi sidéral"));
    return true;
}

bool TMainForm::DoTrackSideral() {
    if (!AxisThreadRunner || AxisThreadRunner->GlobalStatus.load() != Gstat_Stopped) return false;
    AxisThreadRunner->ReturnSideralMvt();
    ButtonStopSideral->setText(tr("Stop sidéral"));
    return true;
}

void TMainForm::Connecter1Click() {
    if (!Connected && !AxisThreadRunner) {
        DoConnect(false);
        return;
    }
    const TGlobalStatus s = CurrentGlobalStatus();
    if (SlewingOrParking(s)) {
        ShowFront(QCoreApplication::translate("zarvik::TMainForm", kWaitEndOfMoves).toStdString());
        return;
    }
    if (s == Gstat_Parked || FDEVmode) {
        DisconnectMount();
        return;
    }
    // What the mount does after the disconnection, as it is.
    bool altaz = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        altaz = GeneralParameters.MounType == Altaz_Mount;
    }
    // An alt-azimuth mount tracks only under the program: the disconnection
    // stops both its axes.
    const QString question =
        TrackingOrGuided(s) && altaz
            ? tr("Voulez vous vraiment vous deconnecter ? Attention, le telescope n'est pas parqué : la monture "
                 "alt-azimutale sera arrêtée sur ses deux axes et ne suivra plus le ciel !")
        : TrackingOrGuided(s)
            ? tr("Voulez vous vraiment vous deconnecter ? Attention, le telescope n'est pas parqué et va continuer à "
                 "se déplacer en vitesse sidérale !")
        : MountMovesOnItsOwn(s)
            ? tr("Voulez vous vraiment vous deconnecter ? Attention, le telescope n'est pas parqué et le mouvement "
                 "en cours va continuer sans contrôle !")
            : tr("Voulez vous vraiment vous deconnecter ? Attention, le telescope n'est pas parqué !");
    if (platform::userPrompt().askYesNo(question.toStdString())) DisconnectMount();
}

// ---------------------------------------------------------------------------
// Closing

bool TMainForm::FormCloseQuery() {
    if (FDebuggerMode) return true;
    if (SlewingOrParking(CurrentGlobalStatus())) {
        ErrorMessageBox(tr("La sortie de ce programme lors des opérations de pointage n'est pas autorisé !").toStdString());
        return false;
    }
    return true;
}

void TMainForm::SaveSettingsFromWindow() {
    // A field its box refuses keeps what is stored; the others are saved.
    const TParkFieldsRead park = TryReadParkFields();
    const bool signs = !ButtonSignParkAH->isHidden();
    std::string problem;
    const std::optional<double> raSpeed = NumberEditRAappSpeed->CheckedValue(problem);
    const std::optional<double> decSpeed = NumberEditDECappSpeed->CheckedValue(problem);
    {
        std::lock_guard g(ProcessRecordsLock());
        // On an alt-azimuth mount the fields hold azimuth and elevation.
        const bool altaz = GeneralParameters.MounType == Altaz_Mount;
        TParkInfos& p = GeneralParameters.ParkInfos;
        double& first = altaz ? p.AZPark : p.AHPark;
        double& second = altaz ? p.ELVPark : p.DecPark;
        // A coordinate left as it was shown keeps the stored value, not its
        // rounding to whole minutes.
        const double firstShown = altaz ? first * kRadToDeg : RadToHours(first);
        if (park.First && *park.First != ShownParkValue(firstShown, signs))
            first = altaz ? *park.First * kDegToRad : HoursToRad(*park.First);
        if (park.Second && *park.Second != ShownParkValue(second * kRadToDeg, signs)) second = *park.Second * kDegToRad;
        if (park.RefusedBox)
            AddLogMode("Champ de parking refusé, valeur enregistrée conservée", WarningMessageLog);
        if (raSpeed) GeneralParameters.RASpeed = *raSpeed;
        if (decSpeed) GeneralParameters.DESpeed = *decSpeed;
        if (!raSpeed || !decSpeed)
            AddLogMode("Vitesse différentielle refusée, valeur enregistrée conservée", WarningMessageLog);
    }
    PublishRecords();
    try {
        SaveGeneralParameters();
    } catch (const ESettingsWrite& e) {
        NoteSettingsProblem(e.what());
    }
}

bool TMainForm::FormClose() {
    try {
        AddLogMsg("L'utilisateur a demandé à quitter ce programme !");
        const std::uint16_t clients = FHooks.AscomClientCount();
        if (clients != 0) {
            const bool yes = platform::userPrompt().askYesNo(
                tr("Une connection ASCOM est active par %1 client(s), Il n'est trés conseillé de fermer cette "
                   "application ! Continuer ?")
                    .arg(clients)
                    .toStdString());
            if (!yes) return false;
            try {
                if (Connected) WaitDisconnect();
            } catch (...) {
            }
            return true;
        }
        SaveSettingsFromWindow();
        if (!Connected) return true;
        const TGlobalStatus s = CurrentGlobalStatus();
        if (SlewingOrParking(s)) {
            ErrorMessageBox(QCoreApplication::translate("zarvik::TMainForm", kWaitEndOfMoves).toStdString());
            return false;
        }
        if (s == Gstat_Parked || s == Gstat_Stopped) {
            WaitDisconnect();
            return true;
        }
        AddLogMsg("Attention télescope non parké ! ");
        if (FDEVmode) {
            WaitDisconnect();
            return true;
        }
        if (platform::userPrompt().askYesNo(tr("Ceci va stopper le suivi sidéral, continuer ?").toStdString())) {
            WaitDisconnect();
            return true;
        }
        ErrorMessageBox(tr("SVP : Parquez / ou stopper le suivi sidéral de la monture avant de quitter !").toStdString());
        return false;
    } catch (...) {
        return true;
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormCloseQuery() && FormClose())
        event->accept();
    else
        event->ignore();
}

}  // namespace zarvik
