/*
 * Decides how the mount starts from a set of facts, and gives the reset policy and French texts
 * that go with the decision. ChooseStartup tries its rules from top to bottom and returns at the
 * first match, so each rule relies on the cases already taken above it. When it ends in
 * InvalidConfiguration, StartupRefusalHint reads the same facts to name the setting to change, so
 * a new rule there can make its texts wrong. No function here keeps state or talks to a drive.
 */
#include "axis_control/runner/startup_choice.h"

#include "platform/ui_text.h"

namespace zarvik {

TStartupRun ChooseStartup(const TStartupFacts& f) {
    const TstartupMountScheme s = f.Scheme;
    // Axes with absolute rings are kept out of Resume, even when still phased, and are left to the
    // accelerometer and ring rules below.
    if (!f.ResetBothAxes && !f.WasParked && (s == Use_Unpark || s == Use_Absolute) && f.BothPhased &&
        !f.AbsoluteEncoders)
        return TStartupRun::Resume;
    if (s == Use_Unpark && f.WasParked && !f.AbsoluteEncoders) return TStartupRun::Unpark;
    if (s == Use_Marks || s == Use_recoveryError) return TStartupRun::MarksOrRecovery;
    // Without the double reset, an unparked Use_Unpark start that is not phased and has neither
    // rings nor accelerometers falls through to InvalidConfiguration.
    if (s == Do_Perform_Phasing || (s == Use_Unpark && !f.WasParked && f.ResetBothAxes && !f.Accelerometers))
        return TStartupRun::AutoPhasing;
    // Must stay ahead of the ring rule: Use_Absolute with both rings and accelerometers gives
    // AccelerometersFirst when not parked, but AbsoluteEncoders when parked.
    if (f.Accelerometers && (!f.WasParked || s == Use_Acceleros)) return TStartupRun::AccelerometersFirst;
    if (f.AbsoluteEncoders && (s == Use_Absolute || s == Use_Unpark)) return TStartupRun::AbsoluteEncoders;
    // Only a parked mount whose scheme is not Use_Acceleros gets this far with accelerometers, for
    // example Use_Absolute without rings.
    if (f.Accelerometers) return TStartupRun::AccelerometersLast;
    return TStartupRun::InvalidConfiguration;
}

TResetType ResetPolicyFor(TstartupMountScheme Scheme) {
    switch (Scheme) {
        case Do_Perform_Phasing:
        case Use_Marks:
        case Use_recoveryError:
            return ForceReset;
        default:
            return AutoReset;
    }
}

std::string StartupRunName(TStartupRun Run) {
    switch (Run) {
        case TStartupRun::Resume: return "reprise sur l'état actuel";
        case TStartupRun::Unpark: return "déparking";
        case TStartupRun::MarksOrRecovery: return "marques ou dernière erreur";
        case TStartupRun::AutoPhasing: return "phasing automatique";
        case TStartupRun::AccelerometersFirst:
        case TStartupRun::AccelerometersLast: return "accéléromètres";
        case TStartupRun::AbsoluteEncoders: return "codeurs absolus";
        case TStartupRun::InvalidConfiguration: return "configuration invalide";
    }
    return "?";
}

const char* StartupRefusalHint(const TStartupFacts& f) {
    switch (f.Scheme) {
        case Use_Acceleros:
            // Tested before the missing module, so that an alt-azimuth user is not told to
            // activate a module this mount cannot start with.
            if (f.AltAzMount)
                return QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                         "Une monture altazimutale ne peut démarrer avec le module de positionnement "
                                         "absolu : choisissez un autre mode dans Configuration > « Mode de démarrage "
                                         "de la monture ».");
            if (!f.Accelerometers)
                return QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                         "Le démarrage avec le module de positionnement absolu demande ce module, qui "
                                         "n'est pas activé : activez-le, ou choisissez un autre mode dans "
                                         "Configuration > « Mode de démarrage de la monture ».");
            break;
        case Use_Absolute:
            if (!f.AbsoluteEncoders)
                return QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                         "Le démarrage sur les codeurs absolus demande des codeurs absolus, que la "
                                         "configuration de la monture n'a pas : choisissez un autre mode dans "
                                         "Configuration > « Mode de démarrage de la monture ».");
            break;
        case Unknow_startup:
            return QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                     "Aucun mode de démarrage n'est choisi : choisissez-en un dans Configuration > "
                                     "« Mode de démarrage de la monture ».");
        default:
            break;
    }
    // Fits a refused Use_Unpark: ChooseStartup refuses that scheme only when the mount was not
    // parked and the phasing marker is missing.
    return QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                             "Les variateurs ont perdu leur phasing et la monture n'était pas parkée : choisissez "
                             "« Executer un \"phasing\" des axes » dans Configuration > « Mode de démarrage de la "
                             "monture ».");
}

}  // namespace zarvik
