// The command thread's events and posted messages as the main window receives
// them, its refresh tick, and the texts of the mount's states (French, as the
// logs and clients take them; the window shows them translated). The connection's
// life (connected, disconnected, a failed start) is handled here; the rest of
// each event's controls and the refresh's read-outs come with the refresh.
#include <QCoreApplication>

#include <QMetaObject>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "control_panel/main_window/axis_status_windows.h"
#include "control_panel/main_window/main_ascom_host.h"
#include "control_panel/main_window/main_faults.h"
#include "control_panel/main_window/main_form.h"
#include "axis_control/runner/runner_events.h"
#include "axis_control/timer/thread_priority.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "platform/user_prompt.h"
#include "foundations/logs/event_log.h"
#include "platform/dispatcher.h"

namespace zarvik {

// Returns the French source text, not a translation: QT_TRANSLATE_NOOP only marks the literal for
// extraction. The window translates it when it shows it, under the context "zarvik::TMainForm", so
// the text doubles as the lookup key. Rewording a string here without the translation catalogue
// makes it appear in French again.
std::string GlobalStatusToStr(TGlobalStatus GlobalStatus) {
    switch (GlobalStatus) {
        case Gstat_OFFLINE: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Déconnecté");
        case Gstat_Connecting: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "En cours de connexion...");
        case Gstat_Tracking: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "En cours de suivi sidéral");
        case Gstat_PulseGuide: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Pulseguide en cours...");
        case Gstat_Stopped: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Stoppé");
        case Gstat_ParkingTo: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "En cours de parking...");
        case Gstat_Parked: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Parké, attente de dépark");
        case Gstat_SlewingTo: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Pointage vers...");
        case Gstat_AbsCalib: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "En cours de calibration absolue");
        case Gstat_SlewCompleted: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Pointage terminé...");
        case Gstat_ConnexionErr: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Erreur de connexion !");
        case Gstat_CalibrateHOME: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Calibration Home terminée...");
        case Gstat_Homed: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "\"Homed\"...");
        case Gstat_Homing: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "En cours de recherche (homing)");
        case Gstat_LimitReached: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Limites de positions atteintes !");
        case Gstat_PaddleActive: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Recentrage raquette");
        case Gstat_SlewToSatellite: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Pointage de préparation sur satellite...");
        case Gstat_WaitForSatellite: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Attente du passage visible du satellite...");
        case Gstat_TrackSatellite: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Suivi de satellite en cours");
        // The states the refusals and the panel meet around a fault, a slew's
        // start, a homing and a stop of tracking each say what they are.
        case Gstat_DisConnecting: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Déconnexion en cours...");
        case Gstat_Break_Emergency: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Freinage d'urgence");
        case Gstat_AboutSlewingTo: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Départ du pointage...");
        case Gstat_FindHome: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Recherche des marques (find home) en cours");
        case Gstat_LowElevationSidTrack:
            return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Suivi sidéral stoppé : télescope trop bas !");
        // This text and the default's differ by a capital letter only ("inconnu", "Inconnu"),
        // which makes them two separate translation keys.
        case Gstat_Unknown: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Etat inconnu !");
        default: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Etat Inconnu !");
    }
}

std::string AxisStatusToStr(TAxisStatus AxisStatus) {
    switch (AxisStatus) {
        case Axis_initializing: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Initialisation");
        case Axis_Off: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe inactif");
        case Axis_Phasing: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe \"phasing\"");
        case Axis_Tracking: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe mode \"suivi\"");
        case Axis_Slewing: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe mode \"pointage\"");
        case Axis_Parking: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe en parking");
        case Axis_Parked: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe parké");
        case Axis_TrackingSpecial: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Spécial");
        case Axis_Racketing: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe en raquettage");
        case Axis_FixedPoint: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axe mode \"bloqué\"");
        case Axis_Homing: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axes en \"homing\"");
        case Axis_Calibrating: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axes en calibration");
        case Axis_PulseGuidePending: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axes en \"pulse\" de guidage");
        case Axis_MoveOpenLoop: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axes en boucle ouverte");
        case Axis_EndPosSat: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axes en attente satellite");
        case Axis_TrackingSat: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Axes en suivi de satellite");
        default: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "??????");
    }
}

// Also returns an untranslated French key. A scheme outside the listed ones gets the "unknown"
// text, so the caller has something to print in every case.
std::string StartupModeText(TstartupMountScheme Scheme) {
    switch (Scheme) {
        case Do_Perform_Phasing: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Phasing au démarrage");
        case Use_Unpark: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Dépark au démarrage");
        case Use_Marks: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Marques au démarrage");
        case Use_recoveryError: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Reprise sur erreur au démarrage");
        case Use_Acceleros: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Reprise sur position absolue");
        case Use_Absolute: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Démarrage mode absolu");
        default: return QT_TRANSLATE_NOOP("zarvik::TMainForm", "Etat de démarrage inconnu !");
    }
}

void TMainForm::AssignRunnerEvents(TAxisThreadRunner& Runner) {
    // Every named event goes to the log first; those the window answers
    // itself are then given their own handlers. OnAbortSatSlew stays unassigned.
    for (const TNamedRunnerEvent& n : kNamedRunnerEvents) {
        // The lambda outlives the loop, so it captures a copy of the name pointer and not the
        // loop's reference. The characters themselves are not copied: the table's strings must
        // last as long as the handlers do.
        const char* name = n.Name;
        Runner.*(n.Field) = [this, name](TAxisThreadRunner& r) { AxisThreadRunnerOtherEvent(r, name); };
    }
    // These assignments must stay after the loop: each replaces whatever handler the field held.
    // An event given its own handler no longer passes through AxisThreadRunnerOtherEvent, so it
    // gets none of the logging, ASCOM notification or companion window update done there unless
    // its handler does them itself.
    Runner.OnConnect_Axis1 = [this](TAxisThreadRunner& r) { AxisThreadRunnerConnectAxis1(r); };
    Runner.OnConnect_Axis2 = [this](TAxisThreadRunner& r) { AxisThreadRunnerConnectAxis2(r); };
    Runner.OnConnect_Error = [this](TAxisThreadRunner& r) { AxisThreadRunnerConnectError(r); };
    Runner.OnReadyToSlew = [this](TAxisThreadRunner& r) { AxisThreadRunnerReadyToSlew(r); };
    Runner.OnDisConnect = [this](TAxisThreadRunner& r) { AxisThreadRunnerDisConnect(r); };
    Runner.OnDriveFault = [this](TAxisThreadRunner& r) { AxisThreadRunnerDriveFault(r); };
    // Messages arrive by a direct call to OnRunnerMessage with the three values unchanged. Like
    // the handlers above, this one captures the form's address, so the form must still exist
    // whenever the runner calls it.
    Runner.PostToMainForm = [this](std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
        OnRunnerMessage(Msg, WParam, LParam);
    };
}

// First half of a connection. Only axis 1's labels change here; the connected flag, the refresh
// timer and the menus wait for axis 2.
void TMainForm::AxisThreadRunnerConnectAxis1(TAxisThreadRunner&) {
    AddLogMsg("Axe 1 connecté !");
    LabelStatusAxe1->setText(tr("Connecté !"));
    LabelAxis1State->setText(tr("En attente"));
    ButtonFlipImmediate->setEnabled(false);
}

// Unlike the status texts, the result is ready to display: the mount name is translated here
// before being formatted. A type that is neither fork nor German is named as alt-azimuth.
std::string MountAndLatitudeText(TMountType MountType, double Latitude_Rad) {
    const char* mount = MountType == Equatorial_ForkMount ? QT_TRANSLATE_NOOP("zarvik::TMainForm", "Monture à Fourche")
                        : MountType == Equatorial_GermanMount
                            ? QT_TRANSLATE_NOOP("zarvik::TMainForm", "Monture Allemande")
                            : QT_TRANSLATE_NOOP("zarvik::TMainForm", "Monture Altaz");
    const double latitude = Latitude_Rad * 180.0 / kPi;
    // The "+" is added by hand because the format prints only a minus. 0.7854 rad gives "+45.0°",
    // -0.5 rad gives "-28.6°", and exactly 0 gives "0.0°" with no sign. The temporary string
    // behind c_str() lives until the whole call has returned.
    return PrintfText("%s -> Lat %s %1.1f°", QCoreApplication::translate("zarvik::TMainForm", mount).toStdString().c_str(),
                      latitude > 0 ? "+" : "", latitude);
}

// Axis 2's connection completes the link: from here the window counts as connected, the refresh
// timer runs, and the controls are shaped to the mount type and the interface. The motion controls
// are still left alone; they open at the ready event.
void TMainForm::AxisThreadRunnerConnectAxis2(TAxisThreadRunner&) {
    LabelStatusAxe2->setText(tr("Connecté !"));
    LabelAxis2State->setText(tr("En attente"));
    Connecter1->setText(tr("Déconnecter"));
    Connecter1->setEnabled(true);
    Connected = true;
    TGeneral_Parameters general;
    TInterface_COM_PMD link = Interf_ETH_ION;
    {
        // Both values are copied out under one lock, so they belong to the same moment and the
        // widget work below runs without holding the records.
        std::lock_guard g(ProcessRecordsLock());
        general = GeneralParameters;
        link = HardwareParametersAxis1.TypeInterface;
    }
    // Interval in milliseconds: one refresh a second on the serial interface, four a second on the
    // others.
    TimerMain->start(link == Interf_Serie_ION ? 1000 : 250);
    UpdateGlobalStatusLabel();
    AddLogMsg("Axe 2 connecté !");
    Menu_Pointagesalatoires->setEnabled(true);
    // Two conditions must hold together: the interface is not Interf_ETH_ABS_Prodigy and the
    // accelerometer position is enabled in the settings.
    Menu_Positionnementabsolu->setVisible(link != Interf_ETH_ABS_Prodigy && general.AbsAccelePosParams.Enabled);
    ButtonFlipImmediate->setVisible(general.MounType == Equatorial_GermanMount);
    const bool altaz = general.MounType == Altaz_Mount;
    // The four hand buttons keep their roles but take the axis names of the mount: elevation and
    // azimuth, plus and minus, for an alt-azimuth one, compass points otherwise. Both captions are
    // set every time, so a connection to another mount type replaces the previous ones.
    SpeedButtonNord->setText(altaz ? QStringLiteral("E+") : QStringLiteral("N"));
    SpeedButtonSud->setText(altaz ? QStringLiteral("E-") : QStringLiteral("S"));
    // The second argument of tr() is a disambiguation: it tells translators, and the lookup, that
    // this "O" stands for west.
    SpeedButtonOuest->setText(altaz ? QStringLiteral("A+") : tr("O", "west"));
    SpeedButtonEst->setText(altaz ? QStringLiteral("A-") : QStringLiteral("E"));
    StatusPanel2->setText(QString::fromStdString(MountAndLatitudeText(general.MounType, general.Latitude_Rad)));
    ButtonPID_AltazSettings->setVisible(altaz);
    // The connected byte of the single-copy record.
    PublishActivity(false);
}

// Handles a connection that failed on either axis, then puts the window back in its disconnected
// state. The axis labels are set here because ShowDisconnectedControls does not touch them.
void TMainForm::AxisThreadRunnerConnectError(TAxisThreadRunner& Sender) {
    const bool axis1 = Sender.AxisConError.load() != 2;
    if (axis1) {
        LabelStatusAxe1->setText(tr("Erreur de connexion !"));
        LabelStatusAxe2->setText(QStringLiteral("????"));
    } else {
        LabelStatusAxe2->setText(tr("Erreur de connexion !"));
    }
    // No disconnect event follows a failed connect: the settings that made it
    // fail must be reachable again.
    ShowDisconnectedControls();
    UpdateGlobalStatusLabel();
    AddLog(axis1 ? "Erreur de connexion Axe1 !" : "Erreur de connexion Axe2 !", ErrorMessageLog, NoLevel);
}

// Opens the window for use once the mount can move: controls and captions first, then the cleared
// park flag is published and saved, then the joystick and the FDEVmode buttons, and last the ASCOM
// side is told.
void TMainForm::AxisThreadRunnerReadyToSlew(TAxisThreadRunner&) {
    SetReadyControls();
    // The start-up left the mount tracking (it unparks a parked one): the
    // tracking and park buttons say so, whatever the last connection left
    // on them.
    ShowMountStateCaptions();
    // Unblocking only clears the button's "tag" property and does not enable it. The next refresh
    // reads the tag as FlipBusy, and ApplyRefresh sets the button's state when the computed view
    // carries one.
    SetFlipBlocked(false);
    {
        // The mount is no longer parked, so the flag is cleared in the shared record. The lock's
        // scope ends before the record is published and written to disk.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ParkInfos.WasParked = false;
    }
    PublishRecords();
    // A settings file that cannot be written must not cut the ready event short: the problem is
    // noted, and the joystick set-up and the ASCOM notification below still take place. Only
    // ESettingsWrite is absorbed; another exception would leave the handler.
    try {
        SaveGeneralParameters();
    } catch (const ESettingsWrite& e) {
        NoteSettingsProblem(e.what());
    }
    UpdateGlobalStatusLabel();
    // Both joystick hooks are optional, so each is tested before it is called. With no presence
    // hook the result is the same as with no joystick.
    if (FHooks.JoystickPresent && FHooks.JoystickPresent()) {
        if (FHooks.CreateJoystickPad) FHooks.CreateJoystickPad();
        MenuDetecterJoystick->setEnabled(false);
        AddLogMsg("Joystick détecté !");
    } else {
        AddLogMsg("Pas de joystick détecté !");
    }
    ButtonTESTPulseGuide->setVisible(FDEVmode);
    ButtonMotor1_OffOn->setVisible(FDEVmode);
    // Only the width changes, 140 pixels with FDEVmode and 296 without; the current height is
    // passed back in.
    LabelPOMstatus->resize(FDEVmode ? 140 : 296, LabelPOMstatus->height());
    ButtonMotor2_OffOn->setVisible(FDEVmode);
    AddLogMsg("Prêt à se deplacer !");
    // This event has its own handler in place of the general one, so the notification
    // AxisThreadRunnerOtherEvent would send has to be sent here.
    NotifyAscomOfRunnerEvent("OnReadyToSlew");
}

// Common end state of a disconnection and of a failed connection. It stops no timer and leaves the
// axis connection labels and the global status to its callers, since those differ between the two
// cases.
void TMainForm::ShowDisconnectedControls() {
    Connected = false;
    LabelAxis1State->setText(QStringLiteral("-"));
    LabelAxis2State->setText(QStringLiteral("-"));
    Connecter1->setText(tr("Connecter"));
    Connecter1->setEnabled(true);
    SetMotionControls(false);
    // Blocking does two things: it sets the tag that the refresh reads as busy, and it disables
    // the button at once.
    SetFlipBlocked(true);
    SetConfigurationEnabled(true);
}

// The timer is stopped first, because a later tick would write the axis and status labels over the
// texts set here.
void TMainForm::AxisThreadRunnerDisConnect(TAxisThreadRunner&) {
    TimerMain->stop();
    LabelStatusAxe1->setText(tr("Déconnecté"));
    LabelStatusAxe2->setText(tr("Déconnecté"));
    ShowDisconnectedControls();
    ButtonTESTPulseGuide->setVisible(false);
    Menu_Pointagesalatoires->setEnabled(false);
    // The offline text is written directly, whatever the current global status says at this
    // moment.
    LabelGlobalStatus->setText(QCoreApplication::translate("zarvik::TMainForm", GlobalStatusToStr(Gstat_OFFLINE).c_str()));
    AddLog("Déconnecté", WarningMessageLog, NoLevel);
    PublishActivity(false);
    NotifyAscomOfRunnerEvent("OnDisConnect");
}

// General path for the named events: controls first, then ASCOM, the companion windows, the log
// and the status label, and finally the few events that need more. Those extra steps may stop
// tracking or open a question, so the window already reflects the event when they run.
void TMainForm::AxisThreadRunnerOtherEvent(TAxisThreadRunner& Sender, const char* Name) {
    // The result is ignored on purpose of the flow below: an event that changes no controls must
    // still be forwarded and logged.
    ApplyEventControls(Name);
    // A refused slew is passed on with the runner's explanation instead of the bare event name.
    if (std::strcmp(Name, "OnStartSlewError") == 0)
        ascom::AscomSlewRefused(Sender.NonFatalMessage());
    else
        NotifyAscomOfRunnerEvent(Name);
    CompanionWindowsEvent(Name);
    AddLogLevel(std::string("Evènement du thread d'axe : ") + Name, Level_3);
    UpdateGlobalStatusLabel();
    // A move's end told while a fault is handled (the slew the fault
    // stopped) gives back none of the controls the fault took.
    if (FatalError_pending) ShowDriveFaultHandling();
    if (std::strcmp(Name, "OnStopOnlimits") == 0) {
        Sender.StopSideralMvt();
        // The question waits until the event has returned: the command thread
        // is not held while the operator decides.
        QMetaObject::invokeMethod(this, [this] { AskSafePositionAfterLimit(); }, Qt::QueuedConnection);
    } else if (std::strcmp(Name, "OnStopAtZenith") == 0) {
        // Stopped as at the low limit, but the hand keeps its buttons to
        // take the tube down.
        FHandAfterZenithStop = true;
        // FHandAfterZenithStop has to be set before this call. The OnStopSideralTrack branch of
        // ApplyEventControls consumes it: it disables the motion controls, then gives back the
        // four direction buttons and the speed bar only if the flag is up, and lowers it.
        Sender.StopSideralMvt();
        QMetaObject::invokeMethod(this, [this] { TellStopBeforeZenith(); }, Qt::QueuedConnection);
    } else if (std::strcmp(Name, "ONPOMLoadError") == 0) {
        // The file name is copied under the lock and shown after its release, so an open error box
        // does not hold the records.
        std::string file;
        {
            std::lock_guard g(ProcessRecordsLock());
            file = PointingModelSettingsEQ.FileParams;
        }
        // The text is translated before formatting, so a translation must keep its single %s.
        ErrorMessageBox(PrintfText(
            QCoreApplication::translate("zarvik::TMainForm",
                                        "Erreur lors du chargement du fichier de modèle de pointage : %s")
                .toStdString()
                .c_str(),
            file.c_str()));
    } else if (std::strcmp(Name, "OnEndSlewSatPrepare") == 0) {
        // The wait opens once the event has returned.
        QMetaObject::invokeMethod(this, [this] { OnRunnerMessage(WM_SATELLITE_WAIT, 0, 0); }, Qt::QueuedConnection);
    } else if (std::strcmp(Name, "OnCompleteSatSlew") == 0) {
        // Called directly, within the event, unlike the satellite wait above, which is queued.
        AxisThreadRunnerCompleteSatSlew(Sender);
    }
}

// Runs from the event queue after a stop at the low elevation limit. A "no" leaves the mount
// stopped; a "yes" sends it to the zenith.
void TMainForm::AskSafePositionAfterLimit() {
    double limitDeg = 0, latitude = 0, longitude = 0;
    {
        std::lock_guard g(ProcessRecordsLock());
        limitDeg = GeneralParameters.ELEV_Min_rad * 180.0 / kPi;
        latitude = GeneralParameters.Latitude_Rad;
        longitude = GeneralParameters.Longitude_Rad;
    }
    const std::string question = PrintfText(
        tr("La hauteur du télescope est trop basse (%1.1f °), arrêt du mouvement sidéral ! Voulez vous deplacer "
           "le telescope sur une position sure ?")
            .toStdString()
            .c_str(),
        limitDeg);
    if (!platform::userPrompt().askYesNo(question)) return;
    // The runner may have ended while the question was open.
    if (!AxisThreadRunner) return;
    // Right ascension equal to the local sidereal time means an hour angle of 0, and a declination
    // equal to the latitude then puts the target at 90° elevation. The sidereal time is worked out
    // after the answer, so a long wait at the question does not shift the target.
    AxisThreadRunner->MoveTo(LocalSiderealTime(AxisNowUTC(), TWestLongitude{longitude}), latitude);
}

// Information only: no move is proposed, since the hand buttons remain available to bring the tube
// down.
void TMainForm::TellStopBeforeZenith() {
    platform::userPrompt().showNotice(
        tr("Le télescope a été arrêté avant le zénith, que l'axe de hauteur ne peut passer : le suivi sidéral est "
           "arrêté. La raquette peut le faire redescendre.")
            .toStdString());
}

// FAskingUserSomething is shared with WMAcceleroDisagree, so only one of the two questions is open
// at a time. A message that comes while it is set is dropped, not kept for later.
void TMainForm::WMAskFlip() {
    if (FAskingUserSomething) return;
    FAskingUserSomething = true;
    const bool yes = platform::userPrompt().askYesNo(
        tr("Le télescope est arrivé en limite de retournement au méridien, effectuer le retournement maintenant ?")
            .toStdString());
    // Tested after the answer, because the command thread may have ended while the question was
    // open.
    if (AxisThreadRunner) {
        if (yes) {
            // The flip target is fetched and then used as an ordinary move. An exception from
            // either step is logged here, so the flag below is still lowered and later questions
            // remain possible.
            try {
                double ra = 0, dec = 0;
                AxisThreadRunner->GetRADECAppFlip(ra, dec);
                AxisThreadRunner->MoveTo(ra, dec);
            } catch (const std::exception& e) {
                AddLog(std::string("Retournement impossible : ") + e.what(), ErrorMessageLog, NoLevel);
            }
        } else {
            // The repeat request is disabled only after this message; until then
            // FAskingUserSomething, still set, turns away further flip requests.
            platform::userPrompt().showMessage(
                tr("Aucun retournement n'a été effectué, le telescope est en arrêt sidéral !").toStdString());
            AxisThreadRunner->DisableAnyFurtherAskForFlip();
        }
    }
    FAskingUserSomething = false;
}

// Asks whether to realign on the accelerometers. It gives up before raising the flag if another
// question is open or if the settings turn this message off.
void TMainForm::WMAcceleroDisagree(std::uint32_t WholeRadians, std::int32_t HundredthsRadian) {
    if (FAskingUserSomething) return;
    bool ask = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        ask = GeneralParameters.AbsAccelePosParams.DisplayErrorMessage;
    }
    if (!ask) return;
    FAskingUserSomething = true;
    // The distance comes split over the message's two integers, whole radians and hundredths. For
    // example 0 and 5 make 0.05 rad, shown as 2.9°; 1 and 20 make 1.2 rad, shown as 68.8°. One
    // hundredth is about 0.57°, which is the finest step the question can show.
    const double distanceDeg = (WholeRadians + HundredthsRadian / 100.0) * 180.0 / kPi;
    // A pier-side disagreement measures no distance: the question names the
    // side, since "Oui" moves the reference over to it.
    const TGermanSide acceleroSide = AxisThreadRunner ? AxisThreadRunner->AcceleroDisagreeingSide() : UnknowSideOfPier;
    const std::string question =
        acceleroSide != UnknowSideOfPier
            ? tr("Il y a désaccord entre le côté du pied de la monture et celui donné par les accéléromètres (tube "
                 "côté %1 selon les accéléromètres) ! Corriger en passant la référence de ce côté ?")
                  .arg(acceleroSide == WestSideOfPier ? tr("Ouest") : tr("Est"))
                  .toStdString()
            : PrintfText(tr("Il y a désaccord entre la position de la monture et celle donnée par les accéléromètres "
                            "(Distance %1.1f° > %1.1f°) ! Corriger ?")
                             .toStdString()
                             .c_str(),
                         distanceDeg, kAcceleroAgreementDeg);
    // The order of the operands matters: the question comes first, and the pointer is tested after
    // the answer, when the runner may have gone.
    if (platform::userPrompt().askYesNo(question) && AxisThreadRunner) AxisThreadRunner->ForceReSyncAccelerometers();
    FAskingUserSomething = false;
}

// Entry point for the runner's posted messages and for the queued satellite wait. The error
// message carries no text itself: one arrival empties the whole pending list, so a later one may
// find nothing left. Unlisted messages are ignored.
void TMainForm::OnRunnerMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
    if (Msg == WM_DISPLAY_ERROR_TEXT) {
        while (auto text = TakePendingErrorText()) ErrorMessageBox(*text);
    } else if (Msg == WM_ASK_FLIP) {
        WMAskFlip();
    } else if (Msg == WM_ACCELERO_DISAGREE) {
        WMAcceleroDisagree(static_cast<std::uint32_t>(WParam), static_cast<std::int32_t>(LParam));
    } else if (Msg == WM_SATELLITE_WAIT) {
        WMSatelliteWait();
    }
}

// One refresh: read the runner's data into the form's members, copy them into a TRefreshInputs,
// let ComputeRefresh turn that into texts and states, and have ApplyRefresh put them in the
// widgets. Fault checking comes last, on the same axis data.
void TMainForm::TimerMainThreadTimer() {
    ++FTimerCpt;
    // While a fault is handled (a brake on a silent drive takes seconds, the
    // restart question waits for the operator) the read-outs and the clock go
    // on and the panel says what is being done; the drives' fault bits are
    // looked at again once it has been dealt with.
    const bool handlingFault = FatalError_pending;
    // Done outside the try block, with the priority notice, so both are updated even on a tick
    // that finds no command thread.
    StatusPanel1->setText(tr("Nbre de client(s) connecté : %1").arg(FHooks.AscomClientCount()));
    // The isHidden test makes this happen once: after show() the notice stays and later ticks skip
    // it. The height is adjusted after show(), because FitWindowHeight looks at whether the notice
    // is hidden.
    if (RealTimePriorityRefused() && StatusPriority->isHidden()) {
        StatusPriority->setText(tr("Priorité temps réel refusée : guidage et suivi moins précis"));
        StatusPriority->show();
        FitWindowHeight();
    }
    try {
        // Leads to the catch below, which stops the timer. Any exception during a refresh ends the
        // same way, and the read-outs then stand still until AxisThreadRunnerConnectAxis2 starts
        // the timer again.
        if (!AxisThreadRunner) throw std::runtime_error("no command thread");
        TRefreshInputs in;
        AxisThreadRunner->RetrieveInfosAXIS(AxisInfosData1, AxisInfosData2);
        AxisThreadRunner->RetrieveInfos_ASTRO(Infos_Astro);
        // The J2000 place must be computed after RetrieveInfos_ASTRO has filled the apparent one
        // and before Infos_Astro is copied into the inputs. Without a converter those two fields
        // keep what the retrieval left.
        if (RADECtranfos) {
            const TEquatorialPlace p = RADECtranfos->ConvertRADECobs_to_RADEC2000(
                AxisNowUTC(), Infos_Astro.Alpha_Apparent, Infos_Astro.Delta_Apparent);
            Infos_Astro.Alpha2000 = p.RA;
            Infos_Astro.Delta2000 = p.Dec;
        }
        AxisThreadRunner->RetrieveVarSpeed(SpeedVariableInfos);
        in.Axis1 = AxisInfosData1;
        in.Axis2 = AxisInfosData2;
        in.Astro = Infos_Astro;
        in.Speed = SpeedVariableInfos;
        in.GlobalStatus = CurrentGlobalStatus();
        in.TimerCpt = FTimerCpt;
        in.Equinox2000 = CheckBox2000->isChecked();
        in.FlipBusy = ButtonFlipImmediate->property("tag").toInt() == 1;
        in.PulseGuiding = AxisThreadRunner->IsPulseGuiding();
        // The axis is passed on only while the runner still reports the fault as pending;
        // otherwise FaultAxis keeps its default.
        if (handlingFault && AxisThreadRunner->DriveFaultPending()) in.FaultAxis = AxisThreadRunner->DriveFaultAxis();
        if (handlingFault) {
            // The status read waits for the restart: the clock is the panel's own.
            double longitude = 0.0;
            {
                std::lock_guard g(ProcessRecordsLock());
                longitude = GeneralParameters.Longitude_Rad;
            }
            // Only the copy in the inputs is changed; Infos_Astro keeps the value that was read.
            in.Astro.TSL = LocalSiderealTime(AxisNowUTC(), TWestLongitude{longitude});
        }
        // The captions follow ApplyRefresh, and the fault display comes after both, so that what
        // it sets is not overwritten by the same tick.
        ApplyRefresh(ComputeRefresh(in));
        ShowMountStateCaptions();
        UpdateAxisStatusWindows(*this);
        if (handlingFault)
            ShowDriveFaultHandling();
        else
            CheckAxisFaults(AxisInfosData1, AxisInfosData2);
    } catch (...) {
        TimerMain->stop();
    }
}

namespace {

// Run-time lookup for texts that arrive as French keys. Qt returns the source text itself when it
// has no translation, so an unknown key is still readable.
QString Tr(const std::string& Text) { return QCoreApplication::translate("zarvik::TMainForm", Text.c_str()); }

// The enum's value is the index into the table, so TReadoutColour must keep the order and range of
// these five names. Index 2, for instance, gives "color: red;", and index 0 an empty sheet, which
// returns the label to its inherited colour.
void SetColour(QLabel* Label, TReadoutColour Colour) {
    static const char* const names[] = {"", "black", "red", "lime", "blue"};
    const char* n = names[static_cast<int>(Colour)];
    const QString sheet = *n ? QStringLiteral("color: %1;").arg(QLatin1String(n)) : QString();
    // A style sheet set again re-polishes the label: only a change is applied.
    if (Label->styleSheet() != sheet) Label->setStyleSheet(sheet);
}

// Leaves the label alone when the weight is already right, so a steady read-out does not get a new
// font at each tick.
void SetBold(QLabel* Label, bool Bold) {
    if (Label->font().bold() == Bold) return;
    QFont f = Label->font();
    f.setBold(Bold);
    Label->setFont(f);
}

}  // namespace

// The window's height depends on whether GroupBoxObject is hidden, so the height is adjusted last.
void TMainForm::ShowObjectReadouts(bool Visible) {
    for (QLabel* l : {StaticTextRAobj, StaticTextRAObjC, StaticTextDECObjC, StaticTextDecObj, StaticTextErrorPosRAobj,
                      StaticTextErrorPosDECobj, StaticTextErrPos, StaticTextRAspeedObj, StaticTextRASpeedObjC,
                      StaticTextDECSpeedObjC, StaticTextDECspeedObj, StaticTextlspeedObjRA, StaticTextlspeedObjDEC,
                      StaticTextObjName})
        l->setVisible(Visible);
    GroupBoxObject->setVisible(Visible);
    FitWindowHeight();
}

// The window grows by the object read-outs' place and by the refused-priority
// notice's line while they show, the notice below the read-outs.
void TMainForm::FitWindowHeight() {
    // isHidden, not !isVisible: in Qt a child of a window not yet shown is never visible, while
    // isHidden tells whether the widget itself was hidden.
    const int objects = GroupBoxObject->isHidden() ? 0 : kObjectPlaceHeight;
    const int line = StatusPriority->fontMetrics().height() + 6;
    const int notice = StatusPriority->isHidden() ? 0 : line;
    // The notice is placed even while hidden and before the early return below, so its position
    // follows the object read-outs. With a font height of 15, its line is 21 pixels.
    StatusPriority->setGeometry(6, kPanelsHeight + objects, centralWidget()->width() - 12, line);
    if (height() == kWindowHeight + objects + notice) return;
    // The central widget and the window are both fixed in size, so both must grow by the same
    // amount. The widths are passed back unchanged.
    centralWidget()->setFixedSize(centralWidget()->width(), kPanelsHeight + objects + notice);
    setFixedSize(width(), kWindowHeight + objects + notice);
}

// Copies a computed view into the widgets and decides nothing about the mount itself. The view's
// optional fields mean "no change" when empty: the flip button, the object read-outs' visibility
// and their contents then stay as they are.
void TMainForm::ApplyRefresh(const TRefreshView& v) {
    StaticTextRA->setText(QString::fromStdString(v.RA));
    StaticTextDEC->setText(QString::fromStdString(v.DEC));
    if (v.ErrAltzVisible) {
        StaticTextAz_err->setText(QString::fromStdString(v.ErrAz));
        StaticTextELV_Err->setText(QString::fromStdString(v.ErrElv));
        StaticTextErrAltz->setText(Tr(v.ErrAltz));
    } else {
        StaticTextErrRA->setText(QString::fromStdString(v.ErrRA));
        StaticTextErrDEC->setText(QString::fromStdString(v.ErrDEC));
    }
    StaticTextErrAltz->setVisible(v.ErrAltzVisible);
    // This caption and the two speed captions below are looked up by object name; a name that is
    // not found is simply skipped.
    if (QWidget* caption = findChild<QWidget*>(QStringLiteral("LabelErrAltz"))) caption->setVisible(v.ErrAltzVisible);
    StaticTextErrTotale->setText(QString::fromStdString(v.ErrTotal));
    StaticTextAngleHor->setText(QString::fromStdString(v.AngleHor));
    StaticTextSidTime->setText(QString::fromStdString(v.SidTime));
    StaticTextElv->setText(QString::fromStdString(v.Elevation));
    SetColour(StaticTextElv, v.ElevationColour);
    StaticTextAZ->setText(QString::fromStdString(v.Azimuth));
    if (v.AltAzCaptions) {
        if (auto* c = findChild<QLabel*>(QStringLiteral("LabelAxe1Speed"))) c->setText(tr(" Vitesse AZIMUT"));
        if (auto* c = findChild<QLabel*>(QStringLiteral("LabelAxe2Speed"))) c->setText(tr(" Vitesse HAUTEUR"));
    }
    StaticTextAxe1Speed->setText(QString::fromStdString(v.Axis1Speed));
    StaticTextAxe2Speed->setText(QString::fromStdString(v.Axis2Speed));
    if (v.FlipEnabled) ButtonFlipImmediate->setEnabled(*v.FlipEnabled);
    StaticTextWatt1->setText(QString::fromStdString(v.Watt1));
    SetBold(StaticTextWatt1, v.Watt1Bold);
    StaticTextWatt2->setText(QString::fromStdString(v.Watt2));
    SetBold(StaticTextWatt2, v.Watt2Bold);
    LabelAxis1State->setText(Tr(v.Axis1State));
    LabelAxis2State->setText(Tr(v.Axis2State));
    LabelGermanPos->setVisible(v.GermanPosVisible);
    if (v.GermanPosVisible) {
        LabelGermanPos->setText(tr(" Cté Tube") + QLatin1Char(' ') + Tr(v.GermanPos));
        SetColour(LabelGermanPos, v.GermanPosColour);
    }
    {
        // The state and its speed remark are translated apart: the module
        // knows each, not their sum.
        const std::string speeds = QT_TRANSLATE_NOOP("zarvik::TMainForm", ", + vitesses");
        // The remark is cut off only when something precedes it. A model text "X, + vitesses" is
        // looked up as "X" and ", + vitesses", and the two translations are joined; any other text
        // is looked up whole.
        const std::string& model = v.PointingModel;
        const bool withSpeeds = model.size() > speeds.size() && model.ends_with(speeds);
        LabelPOMstatus->setText(withSpeeds ? Tr(model.substr(0, model.size() - speeds.size())) + Tr(speeds)
                                           : Tr(model));
    }
    LabelGlobalStatus->setText(Tr(v.GlobalStatus));
    // Paints the label at once instead of waiting for the event loop to get to it.
    LabelGlobalStatus->repaint();
    if (v.ObjectsVisible) ShowObjectReadouts(*v.ObjectsVisible);
    if (v.Objects) {
        const TObjectReadouts& o = *v.Objects;
        StaticTextObjName->setText(Tr(o.Name));
        StaticTextRAObjC->setText(QString::fromStdString(o.RA));
        StaticTextDECObjC->setText(QString::fromStdString(o.DEC));
        StaticTextErrorPosRAobj->setText(QString::fromStdString(o.DistRA));
        StaticTextErrorPosDECobj->setText(QString::fromStdString(o.DistDEC));
        // An empty string removes the tooltip, so a hint from an earlier refresh does not linger.
        const QString hint = o.DistanceHints ? tr("Distance par rapport à la position courante") : QString();
        StaticTextErrorPosRAobj->setToolTip(hint);
        StaticTextErrorPosDECobj->setToolTip(hint);
        StaticTextRASpeedObjC->setText(QString::fromStdString(o.SpeedRA));
        StaticTextDECSpeedObjC->setText(QString::fromStdString(o.SpeedDEC));
    }
    ButtonTESTPulseGuide->setEnabled(v.PulseGuideEnabled);
}

}  // namespace zarvik
