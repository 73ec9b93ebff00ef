// The main window's drive-fault path: the check of every tick, the emergency
// stop, the automatic restart within its budget and the fatal end.
#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <future>
#include <mutex>

#include "control_panel/dialogs/dialog_message_front.h"
#include "control_panel/main_window/main_faults.h"
#include "control_panel/main_window/main_form.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/general_settings.h"
#include "platform/dispatcher.h"

namespace zarvik {

namespace {

TMountType CurrentMountType() {
    std::lock_guard g(ProcessRecordsLock());
    return GeneralParameters.MounType;
}

std::string RoleName(int Axis) {
    std::string name;
    AxisNameText(Axis, CurrentMountType(), name);
    return name;
}

// The fault messages in the interface language.
std::string Shown(const char* French) { return QCoreApplication::translate("zarvik::TMainForm", French).toStdString(); }

// The axis's role as the operator reads it (the logs keep RoleName's French).
std::string ShownRoleName(int Axis) {
    static const char* const kRoles[] = {
        QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe Azimutal"), QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe Alpha"),
        QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe Elevation"), QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe Delta"),
        QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe Derotateur")};
    const std::string french = RoleName(Axis);
    for (const char* role : kRoles)
        if (french == role) return Shown(role);
    return french;
}

}  // namespace

bool DefaultRestartQuestion(const std::string& Text, bool AutoAnswer) {
    TDialogMessageFront dlg;
    dlg.setMessage(QString::fromStdString(Text));
    dlg.setAutoTimer(AutoAnswer);
    return dlg.exec() != mrNo;
}

void TMainForm::CheckAxisFaults(const TAxisInfosData& Data1, const TAxisInfosData& Data2) {
    const auto fault = FirstAxisFault(Data1, RoleName(1), Data2, RoleName(2));
    FatalError_pending = fault.has_value();
    if (!fault) return;
    FatalError_message = fault->Text;
    FatalError_shown = FirstAxisFault(Data1, ShownRoleName(1), Data2, ShownRoleName(2), &Shown)->Text;
    AddLog(fault->Text, ErrorMessageLog, NoLevel);
    EmergencyStopAndReport(fault->Axis);
}

void TMainForm::AxisThreadRunnerDriveFault(TAxisThreadRunner& Sender) {
    const int axis = Sender.DriveFaultAxis();
    FatalError_pending = true;
    FatalError_message = Sender.DriveFaultText();
    // The restart question and the fatal box say what failed, as the log does.
    FatalError_shown = Sender.DriveFaultShown();
    AddLog(FatalError_message, ErrorMessageLog, NoLevel);
    EmergencyStopAndReport(static_cast<std::uint8_t>(axis == 2 ? 2 : 1));
}

void TMainForm::EmergencyStopAndReport(std::uint8_t Axis) {
    FFaultAxis = Axis;
    if (AxisThreadRunner) {
        // A fault met while the brake of an earlier one is under way: that
        // brake and its report cover it.
        if (FFaultBrake.valid()) return;
        // A drive that fell silent costs the brake a time-out per command: it
        // runs beside this thread, which serves the clients and the panel
        // until it ends.
        FFaultBrake = std::async(std::launch::async, [runner = AxisThreadRunner.get()]() -> std::string {
            try {
                runner->EmergencyErrorBreak();
                return {};
            } catch (const std::exception& e) {
                return e.what();
            }
        });
        // The panel at once: the state's place and the fault's axis box say
        // what is being done, not the last reading before the fault.
        TimerMainThreadTimer();
        platform::dispatcher().serveUntil(
            [this] { return FFaultBrake.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::hours(24));
        const std::string error = FFaultBrake.get();
        // A drive that no longer answers is not braked; the other one is, and
        // the restart or the end below follows all the same.
        if (!error.empty()) AddLog(error, ErrorMessageLog, NoLevel);
    }
    bool restart = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        restart = AutoRestartAllowed(GeneralParameters, GeneralParameters.AbsAccelePosParams.Enabled,
                                     FNbreAttemptError);
    }
    if (restart) {
        ++FNbreAttemptError;
        QMetaObject::invokeMethod(this, [this, Axis] { WMMotionError(Axis); }, Qt::QueuedConnection);
    } else {
        ForceRecoveryStartup();
        QMetaObject::invokeMethod(this, [this, Axis] { WMFatalError(Axis); }, Qt::QueuedConnection);
    }
}

void TMainForm::ShowDriveFaultHandling() {
    if (FFaultBrake.valid())
        LabelGlobalStatus->setText(
            tr("Défaut de contrôleur (%1) : freinage en cours...").arg(QString::fromStdString(ShownRoleName(FFaultAxis))));
    else if (AxisThreadRunner && AxisThreadRunner->FaultKept())
        LabelGlobalStatus->setText(tr("Stoppé : défaut de contrôleur (%1)")
                                       .arg(QString::fromStdString(ShownRoleName(FFaultAxis))));
    // Nothing that would move the mount: a drive does not answer, and the
    // command thread takes no move until the fault is dealt with.
    SetMotionControls(false);
    BitBtnSTOP->setEnabled(false);
    SetFlipBlocked(true);
}

void TMainForm::WaitFaultBrake() {
    if (FFaultBrake.valid()) FFaultBrake.wait();
}

void TMainForm::ForceRecoveryStartup() {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.startupMount = RecoveryScheme(GeneralParameters);
    }
    PublishRecords();
    SaveGeneralParameters();
}

void TMainForm::WMMotionError(std::uint8_t Axis) {
    AddLog("Erreur de mouvement détectée !", ErrorMessageLog, NoLevel);
    for (const auto& hook : MotionErrorHooks) hook();
    bool autoAnswer = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        autoAnswer = GeneralParameters.AutoDisableMessage;
    }
    const std::string text = MotionErrorText(RoleName(Axis), FatalError_message, autoAnswer);
    WriteErrorLog(text);
    AddLog(text, ErrorMessageLog, NoLevel);
    const std::string shown = MotionErrorText(ShownRoleName(Axis), FatalError_shown, autoAnswer, &Shown);
    const bool yes = FHooks.RestartQuestion ? FHooks.RestartQuestion(shown, autoAnswer)
                                            : DefaultRestartQuestion(shown, autoAnswer);
    if (!AxisThreadRunner) return;
    if (!yes) {
        // The mount stays stopped until the next connection: the state reads
        // so, and every move is refused naming the axis.
        AxisThreadRunner->KeepStoppedAfterFault(Axis);
        ShowMountStateCaptions();
        ShowDriveFaultHandling();
        return;
    }
    try {
        AxisThreadRunner->PerformAutoRestartMountAfterError();
    } catch (const std::exception& e) {
        // A restart that cannot be made ends the connection like a fatal fault.
        FatalError_message = e.what();
        FatalError_shown = TAxisThreadRunner::ShownError(e);
        ForceRecoveryStartup();
        WMFatalError(Axis);
        return;
    }
    UpdateGlobalStatusLabel();
    FatalError_pending = false;
    // The ticks of the restart's wait kept the controls of the fault.
    SetReadyControls();
}

void TMainForm::WMFatalError(std::uint8_t Axis) {
    DisconnectMount();
    const std::string text = FatalErrorText(RoleName(Axis), FatalError_message);
    ShowFront(FatalErrorText(ShownRoleName(Axis), FatalError_shown, &Shown));
    WriteErrorLog(text);
    TstartupMountScheme scheme = Unknow_startup;
    {
        std::lock_guard g(ProcessRecordsLock());
        scheme = GeneralParameters.startupMount;
    }
    const std::string forced = ForcedSchemeText(scheme, &Shown);
    if (!forced.empty()) ShowFront(forced);
}

}  // namespace zarvik
