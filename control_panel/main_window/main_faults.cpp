/*
 * Words the controller faults for the operator and decides how the mount may recover from them.
 * Messages start as French sources, go through the caller's lookup, and only then receive axis
 * names and fault texts, so the lookup is made with the unfilled source. The functions keep no
 * state: showing a message, counting attempts and restarting are left to the caller. Two more
 * helpers decode the accelerometer distance from a message's parameters and phrase the question
 * about it.
 */
#include "control_panel/main_window/main_faults.h"

#include <QtGlobal>

#include <cstdio>

#include "foundations/astro/angle_units.h"

namespace zarvik {

namespace {

std::string WithName(const std::string& Format, const std::string& Name) {
    // Replaces only the first %s and returns a text without one unchanged. The name is inserted as
    // plain text, so a percent sign in it does no harm.
    std::string out = Format;
    const auto at = out.find("%s");
    if (at != std::string::npos) out.replace(at, 2, Name);
    return out;
}

// An empty lookup is allowed and yields the French source.
std::string Look(const TTextLookup& Lookup, const char* French) { return Lookup ? Lookup(French) : French; }

// The format with %1 and %2 replaced, in one pass (a value may hold a "%").
std::string WithArgs(const std::string& Format, const std::string& First, const std::string& Second) {
    std::string out;
    for (std::size_t i = 0; i < Format.size(); ++i) {
        // Only %1 and %2 are placeholders: a percent sign at the end or before another character
        // is copied. Inserted values are not scanned again, so a fault text containing "%1" stays
        // as it is.
        if (Format[i] == '%' && i + 1 < Format.size() && (Format[i + 1] == '1' || Format[i + 1] == '2')) {
            out += Format[i + 1] == '1' ? First : Second;
            // Steps over the digit, which would otherwise be copied after the value.
            ++i;
        } else {
            out += Format[i];
        }
    }
    return out;
}

// What the operator is told of a forced scheme, in French; none for others.
const char* ForcedSchemeSource(TstartupMountScheme Scheme) {
    switch (Scheme) {
        case Use_Marks:
            // The macro only marks the text for Qt's translation tools under this context and
            // returns it unchanged; the translation happens later, in Look.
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
            return nullptr;
    }
}

}  // namespace

std::optional<std::string> ControllerFaultText(const TAxisInfosData& Data, const std::string& AxisName,
                                               const TTextLookup& Lookup) {
    // The chain reports one fault, the first that matches: with both a current foldback and a
    // motion error set, the operator reads about the current. The drive's overvoltage and
    // undervoltage flags only refine a bus voltage fault and report nothing without it.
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
    // No value means that none of the flags tested above is set.
    if (!text) return std::nullopt;
    return WithName(Look(Lookup, text), AxisName);
}

std::optional<TAxisFault> FirstAxisFault(const TAxisInfosData& Axis1, const std::string& Name1,
                                         const TAxisInfosData& Axis2, const std::string& Name2,
                                         const TTextLookup& Lookup) {
    // Axis 1 has priority: when both axes are faulty, axis 2 is reported only once axis 1 no
    // longer has a fault.
    if (auto t = ControllerFaultText(Axis1, Name1, Lookup)) return TAxisFault{1, *t};
    if (auto t = ControllerFaultText(Axis2, Name2, Lookup)) return TAxisFault{2, *t};
    return std::nullopt;
}

bool AutoRestartAllowed(const TGeneral_Parameters& General, bool GravitySensors, std::uint8_t AttemptsMade) {
    // Requires absolute encoders or gravity sensors as well as the operator's setting. The bound
    // is inclusive: with a maximum of 3, an AttemptsMade of 3 still passes and 4 does not.
    return (General.IsAbsoluteEnc || GravitySensors) && General.RestartAutoError &&
           AttemptsMade <= General.NbreAttemptErrorMx;
}

TstartupMountScheme RecoveryScheme(const TGeneral_Parameters& General) {
    // Absolute encoders take precedence; gravity sensors play no part in this choice.
    return General.IsAbsoluteEnc ? Use_Absolute : Use_recoveryError;
}

std::string ForcedSchemeText(TstartupMountScheme Scheme, const TTextLookup& Lookup) {
    const char* text = ForcedSchemeSource(Scheme);
    // An empty string tells the caller that the scheme has no announcement.
    return text ? Look(Lookup, text) : std::string();
}

std::string MotionErrorText(const std::string& AxisRole, const std::string& Fault, bool AutoAnswer,
                            const TTextLookup& Lookup) {
    // The sentence is filled before the ending is appended, so the ending is never searched for
    // placeholders. AutoAnswer only selects the wording; the 10 s delay it mentions is not timed
    // here.
    return WithArgs(Look(Lookup, QT_TRANSLATE_NOOP("zarvik::TMainForm", "Une erreur est intervenue (%1) : %2")),
                    AxisRole, Fault) +
           Look(Lookup, AutoAnswer ? QT_TRANSLATE_NOOP("zarvik::TMainForm", " - Reprise automatique dans 10s...")
                                   : QT_TRANSLATE_NOOP("zarvik::TMainForm",
                                                       "- \"Oui\" : la monture repart, \"Non\" : la monture reste "
                                                       "déconnectée."));
}

std::string FatalErrorText(const std::string& AxisRole, const std::string& Fault, const TTextLookup& Lookup) {
    // Numbered placeholders let a translation put the axis and the fault in a different order.
    return WithArgs(Look(Lookup, QT_TRANSLATE_NOOP("zarvik::TMainForm",
                                                   "Une erreur fatale est intervenue (%1) ! La connexion au système "
                                                   "est coupée, il est recommandé de réaliser un cycle ON/OFF sur le "
                                                   "contrôleur, de repositionner le télescope, et de se reconnecter, "
                                                   "l'erreur est : %2")),
                    AxisRole, Fault);
}

double AcceleroDistanceDeg(std::uintptr_t WParam, std::intptr_t LParam) {
    // WParam carries whole radians, unsigned, and LParam signed hundredths. The values 1 and 25
    // give 1.25 rad, about 71.6 degrees. The casts keep the low 32 bits, so a negative LParam
    // retains its sign.
    const double rad = static_cast<double>(static_cast<std::uint32_t>(WParam)) +
                       static_cast<double>(static_cast<std::int32_t>(LParam)) / 100.0;
    return rad * kRadToDeg;
}

std::string AcceleroQuestion(double DistanceDeg, double LimitDeg) {
    char buf[256];
    // Both angles are rounded to one decimal, so 2.86 shows as 2.9. The size argument bounds the
    // write to the buffer, terminator included.
    std::snprintf(buf, sizeof buf,
                  "Il y a désaccord entre la position de la monture et celle donnée par les accéléromètres "
                  "(Distance %1.1f° > %1.1f°) ! Corriger ?",
                  DistanceDeg, LimitDeg);
    return buf;
}

}  // namespace zarvik
