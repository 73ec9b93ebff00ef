#include "axis_control/runner/startup_choice.h"

namespace zarvik {

TStartupRun ChooseStartup(const TStartupFacts& f) {
    const TstartupMountScheme s = f.Scheme;
    if (!f.ResetBothAxes && !f.WasParked && (s == Use_Unpark || s == Use_Absolute) && f.BothPhased &&
        !f.AbsoluteEncoders)
        return TStartupRun::Resume;
    if (s == Use_Unpark && f.WasParked && !f.AbsoluteEncoders) return TStartupRun::Unpark;
    if (s == Use_Marks || s == Use_recoveryError) return TStartupRun::MarksOrRecovery;
    if (s == Do_Perform_Phasing || (s == Use_Unpark && !f.WasParked && f.ResetBothAxes && !f.Accelerometers))
        return TStartupRun::AutoPhasing;
    if (f.Accelerometers && (!f.WasParked || s == Use_Acceleros)) return TStartupRun::AccelerometersFirst;
    if (f.AbsoluteEncoders && (s == Use_Absolute || s == Use_Unpark)) return TStartupRun::AbsoluteEncoders;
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

}  // namespace zarvik
