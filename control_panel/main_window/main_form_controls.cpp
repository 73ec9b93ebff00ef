// Which of the main window's commands are usable after each of the command
// thread's motion events.
#include <QCoreApplication>

#include <cstring>
#include <mutex>
#include <utility>

#include "control_panel/main_window/main_form.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

void TMainForm::SetMotionControls(bool Enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{ButtonSlewto, ButtonOffsetTo, ButtonPark, ButtonStopSideral,
                                                      ButtonCalibration, ButtonArt_Satellite_tracking,
                                                      RadioGroupSpeeds_Diffs, SpeedButtonNord, SpeedButtonSud,
                                                      SpeedButtonEst, SpeedButtonOuest, TrackBarSpeed})
        w->setEnabled(Enabled);
}

void TMainForm::SetReadyControls() {
    SetMotionControls(true);
    bool absolute = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        absolute = GeneralParameters.IsAbsoluteEnc;
    }
    ButtonCalibration->setEnabled(absolute);
    ButtonArt_Satellite_tracking->setEnabled(FHooks.DeveloperUser());
}

void TMainForm::SetFlipBlocked(bool Blocked) {
    ButtonFlipImmediate->setProperty("tag", Blocked ? 1 : 0);
    if (Blocked) ButtonFlipImmediate->setEnabled(false);
}

// The captions that say what a click will do, from what the mount does: set
// at the ready event and at every refresh, so a connection that tracks after
// one that ended stopped, or a change no event announced, shows the truth.
void TMainForm::ShowMountStateCaptions() {
    const TGlobalStatus s = CurrentGlobalStatus();
    if (TrackingOrGuided(s))
        ButtonStopSideral->setText(tr("Stop sidéral"));
    else if (s == Gstat_Stopped || s == Gstat_Break_Emergency)
        ButtonStopSideral->setText(tr("Suivi sidéral"));
    const QString unpark = tr("Déparker monture");
    if (s == Gstat_Parked)
        ButtonPark->setText(unpark);
    else if ((TrackingOrGuided(s) || s == Gstat_Stopped) && ButtonPark->text() == unpark)
        ButtonPark->setText(tr("Parker monture"));
}

// What the log says at the end of a move: "" for one that arrived (or when
// the command thread is gone), otherwise why it ended elsewhere.
std::string TMainForm::MoveEndLogText() const {
    if (!AxisThreadRunner) return "";
    const TMoveEnd end = AxisThreadRunner->LastMoveEnd();
    const char* what = nullptr;
    switch (end.Reason) {
        case TMoveEndReason::None:
        case TMoveEndReason::Reached: return "";
        case TMoveEndReason::Stopped: what = "Mouvement arrêté"; break;
        case TMoveEndReason::Refused: what = "Mouvement refusé"; break;
        case TMoveEndReason::TimedOut: what = "Mouvement non terminé dans le temps prévu"; break;
        case TMoveEndReason::MountLost: what = "Mouvement interrompu, monture perdue"; break;
    }
    return std::string(what) + " : " + (end.Text.empty() ? MoveEndReasonName(end.Reason) : end.Text);
}

bool TMainForm::ApplyEventControls(const char* Name) {
    auto is = [Name](const char* n) { return std::strcmp(Name, n) == 0; };
    if (is("OnStartSlew") || is("OnStartPark")) {
        SetMotionControls(false);
        BitBtnSTOP->setEnabled(true);
        SetFlipBlocked(true);
        AddLogMsg(is("OnStartSlew") ? "Démarrage du mouvement." : "Démarrage du parking.");
    } else if (is("OnStartSlewError")) {
        ButtonSlewto->setEnabled(true);
        BitBtnSTOP->setEnabled(false);
        AddLog("Erreur lors du démarrage du mouvement !", ErrorMessageLog, NoLevel);
    } else if (is("OnStopSideralTrack") || is("OnEndFindHome")) {
        SetMotionControls(false);
        // Nothing moves on its own any more: nothing for STOP to stop.
        BitBtnSTOP->setEnabled(false);
        ButtonSlewto->setEnabled(true);
        ButtonStopSideral->setText(tr("Suivi sidéral"));
        ButtonStopSideral->setEnabled(true);
        SetFlipBlocked(true);
        AddLog("Mouvement sidéral stoppé", WarningMessageLog, NoLevel);
        // Stopped short of the zenith by the hand: the hand takes the tube
        // down from there, the mount at rest.
        if (std::exchange(FHandAfterZenithStop, false))
            for (QWidget* w : std::initializer_list<QWidget*>{SpeedButtonNord, SpeedButtonSud, SpeedButtonEst,
                                                              SpeedButtonOuest, TrackBarSpeed})
                w->setEnabled(true);
    } else if (is("OnStartSideralTrack")) {
        SetReadyControls();
        ButtonStopSideral->setText(tr("Stop sidéral"));
        SetFlipBlocked(false);
        AddLog("Mouvement sidéral démarré", WarningMessageLog, NoLevel);
    } else if (is("OnEndSlew") || is("OnEndSlewSatPrepare")) {
        SetReadyControls();
        BitBtnSTOP->setEnabled(false);
        ButtonStopSideral->setText(tr("Stop sidéral"));
        SetFlipBlocked(false);
        const std::string why = MoveEndLogText();
        if (why.empty())
            AddLog("Fin du mouvement !", WarningMessageLog, NoLevel);
        else
            AddLog(why, ErrorMessageLog, NoLevel);
    } else if (is("OnEndPark")) {
        for (QWidget* w : std::initializer_list<QWidget*>{ButtonSlewto, ButtonOffsetTo, BitBtnSTOP,
                                                          RadioGroupSpeeds_Diffs})
            w->setEnabled(false);
        ButtonPark->setEnabled(true);
        ButtonPark->setText(tr("Déparker monture"));
        const std::string why = MoveEndLogText();
        if (why.empty())
            AddLog("Parking Terminé !", WarningMessageLog, NoLevel);
        else
            AddLog(why, ErrorMessageLog, NoLevel);
    } else if (is("OnUnPark")) {
        SetReadyControls();
        BitBtnSTOP->setEnabled(false);
        ButtonPark->setText(tr("Parker monture"));  // the caption it starts with, whatever unparked it
        AddLog("Déparking effectué", WarningMessageLog, NoLevel);
    } else {
        return false;
    }
    return true;
}

}  // namespace zarvik
