#include "control_panel/main_window/main_faults.h"

#include <QtGlobal>

#include <cstdio>

#include "foundations/astro/angle_units.h"

namespace zarvik {

namespace {

std::string WithName(const char* Format, const std::string& Name) {
    std::string out = Format;
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, Name);
    return out;
}

}  // namespace

std::optional<std::string> ControllerFaultText(const TAxisInfosData& Data, const std::string& AxisName) {
    const TEventStatus& e = Data.EventStatus;
    const TDriveStatus& d = Data.DriveStatus;
    const char* text = nullptr;
    if (e.OvertemperatureFault)
        text = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Contrôleur (%s) : problème de surtempérature !");
    else if (e.CommutationError)
        text = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Contrôleur (%s) : problème de commutation !");
    else if (e.BusVoltageFault && d.Overvoltage)
        text = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Contrôleur (%s) : problème de sur-tension !");
    else if (e.BusVoltageFault && d.Undervoltage)
        text = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Contrôleur (%s) : problème de sous-tension !");
    else if (e.BusVoltageFault)
        text = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Contrôleur (%s) : problème de tension VBUS* !");
    else if (e.CurrentFoldback)
        text = QT_TRANSLATE_NOOP("zarvik::TMainForm", "Contrôleur (%s) : problème de surcourant !");
    else if (e.MotionError)
        text = QT_TRANSLATE_NOOP("zarvik::TMainForm",
                                 "!! ERREUR !! Contrôleur (%s) : problème de dépassement de l'erreur de trajectoire "
                                 "admissible (choc ou butée ?) !");
    if (!text) return std::nullopt;
    return WithName(text, AxisName);
}

std::optional<TAxisFault> FirstAxisFault(const TAxisInfosData& Axis1, const std::string& Name1,
                                         const TAxisInfosData& Axis2, const std::string& Name2) {
    if (auto t = ControllerFaultText(Axis1, Name1)) return TAxisFault{1, *t};
    if (auto t = ControllerFaultText(Axis2, Name2)) return TAxisFault{2, *t};
    return std::nullopt;
}

bool AutoRestartAllowed(const TGeneral_Parameters& General, bool GravitySensors, std::uint8_t AttemptsMade) {
    return (General.IsAbsoluteEnc || GravitySensors) && General.RestartAutoError &&
           AttemptsMade <= General.NbreAttemptErrorMx;
}

TstartupMountScheme RecoveryScheme(const TGeneral_Parameters& General) {
    return General.IsAbsoluteEnc ? Use_Absolute : Use_recoveryError;
}

std::string ForcedSchemeText(TstartupMountScheme Scheme) {
    switch (Scheme) {
        case Use_Marks:
            return QT_TRANSLATE_NOOP("zarvik::TMainForm",
                                     "Le prochain mode de démarrage a été forcé sur démarrage sur les marques !");
        case Do_Perform_Phasing:
            return QT_TRANSLATE_NOOP("zarvik::TMainForm",
                                     "Le prochain mode de démarrage a été forcé sur démarrage par phasing !");
        case Use_recoveryError:
            return QT_TRANSLATE_NOOP("zarvik::TMainForm",
                                     "Le prochain mode de démarrage a été forcé sur le mode \"auto-recovery\" !");
        case Use_Absolute:
            return QT_TRANSLATE_NOOP("zarvik::TMainForm",
                                     "Le prochain mode de démarrage a été forcé sur le mode \"Codeurs absolus\" !");
        default:
            return {};
    }
}

std::string MotionErrorText(const std::string& AxisRole, const std::string& Fault, bool AutoAnswer) {
    std::string t = "Une erreur est intervenue (" + AxisRole + ") : " + Fault;
    t += AutoAnswer ? " - Reprise automatique dans 10s..."
                    : "- \"Oui\" : la monture repart, \"Non\" : la monture reste déconnectée.";
    return t;
}

std::string FatalErrorText(const std::string& AxisRole, const std::string& Fault) {
    return "Une erreur fatale est intervenue (" + AxisRole +
           ") ! La connexion au système est coupée, il est recommandé de réaliser un cycle ON/OFF sur le "
           "contrôleur, de repositionner le télescope, et de se reconnecter, l'erreur est : " +
           Fault;
}

double AcceleroDistanceDeg(std::uintptr_t WParam, std::intptr_t LParam) {
    const double rad = static_cast<double>(static_cast<std::uint32_t>(WParam)) +
                       static_cast<double>(static_cast<std::int32_t>(LParam)) / 100.0;
    return rad * kRadToDeg;
}

std::string AcceleroQuestion(double DistanceDeg, double LimitDeg) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "Il y a désaccord entre la position de la monture et celle donnée par les accéléromètres "
                  "(Distance %1.1f° > %1.1f°) ! Corriger ?",
                  DistanceDeg, LimitDeg);
    return buf;
}

}  // namespace zarvik
