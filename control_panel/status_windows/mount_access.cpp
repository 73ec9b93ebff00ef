/*
 * Wraps the axis runner in a set of callables, so that the status windows can reach the mount
 * without depending on the runner class. Each callable looks the runner up again when invoked and
 * forwards its arguments unchanged.
 */
#include "control_panel/status_windows/mount_access.h"

#include "axis_control/runner/axis_thread_runner.h"

namespace zarvik {

// Field points to the owner's unique_ptr, not to the runner, so a runner created, replaced or
// destroyed later is noticed. The unique_ptr itself must outlive the returned access and its
// copies.
TMountAccess RunnerAccess(const std::unique_ptr<TAxisThreadRunner>* Field) {
    auto runner = [Field]() -> TAxisThreadRunner& {
        // Covers both a null Field and an empty unique_ptr.
        if (!Field || !*Field) throw ENoCommandThread();
        return **Field;
    };
    TMountAccess a;
    // Tests for the runner without throwing, unlike the forwarding calls below.
    a.Present = [Field] { return Field && *Field; };
    a.RetrieveInfos_ASTRO = [runner](Tinfos_Astro_Positionner& i) { runner().RetrieveInfos_ASTRO(i); };
    a.RetrieveInfosAXIS = [runner](TAxisInfosData& a1, TAxisInfosData& a2) { runner().RetrieveInfosAXIS(a1, a2); };
    a.GlobalStatus = [runner] { return runner().GlobalStatus.load(); };
    a.GetDestinations = [runner](double& ra, double& dec, double& az, double& elv) {
        runner().GetDestinations(ra, dec, az, elv);
    };
    a.MoveTo = [runner](double ra, double dec) { runner().MoveTo(ra, dec); };
    a.GetFindHomeInfos = [runner](TAbsMark_FindHome& i) { runner().GetFindHomeInfos(i); };
    a.LastMoveEnd = [runner] { return runner().LastMoveEnd(); };
    a.MoveEndOf = [runner](std::uint64_t id) { return runner().MoveEndOf(id); };
    a.RetrieveInfosAbsPos = [runner](TParamOutAcceleroAbsPos& o) { runner().RetrieveInfosAbsPos(o); };
    a.SetReferenceAstro_Infos = [runner](const TReferenceAstro_Pos& r, bool force) {
        runner().SetReferenceAstro_Infos(r, force);
    };
    a.SetRefracSpeed = [runner](bool e) { runner().SetRefracSpeed(e); };
    a.SetPOMSpeed = [runner](bool e) { runner().SetPOMSpeed(e); };
    a.SetPOMposition = [runner](bool e) { runner().SetPOMposition(e); };
    a.SetPidAltaz = [runner](bool e) { runner().SetPidAltaz(e); };
    a.SetPID_Altaz = [runner](float a1, float a2, float a3, float e1, float e2, float e3) {
        runner().SetPID_Altaz(a1, a2, a3, e1, e2, e3);
    };
    a.GetPID_Altaz = [runner](float& a1, float& a2, float& a3, float& e1, float& e2, float& e3) {
        runner().GetPID_Altaz(a1, a2, a3, e1, e2, e3);
    };
    return a;
}

}  // namespace zarvik
