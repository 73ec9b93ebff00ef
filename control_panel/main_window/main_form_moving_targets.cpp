// The main window's moving targets: the dialogs its commands open by default
// (minor-body search, satellite selector, pass preview and pass wait), the
// command thread's minor-body computer, the wait at the start of a satellite
// pass with its cancel, and the statistics at the end of a pass.
#include <exception>
#include <mutex>
#include <optional>
#include <string>

#include "control_panel/graph/pass_stats.h"
#include "control_panel/main_window/main_form.h"
#include "foundations/logs/event_log.h"
#include "foundations/records/mount_records.h"
#include "moving_targets/minor_bodies/orbit_aster_computer.h"
#include "moving_targets/qt/dialogs/minor_body_dialogs.h"
#include "moving_targets/qt/dialogs/satellite_selector.h"
#include "moving_targets/qt/widgets/dlg_form_wait_satellite.h"
#include "moving_targets/qt/widgets/pass_wait_runner.h"

namespace zarvik {

namespace {

TMountType StoredMountType() {
    std::lock_guard g(ProcessRecordsLock());
    return GeneralParameters.MounType;
}

// What the pass wait dialog is given of a trajectory: its first and last
// samples' dates and hour angles and the side of the first.
TSatelliteWaitRequest WaitRequestOf(const std::string& Name, const TASatelliteTrackingStruc& Pass,
                                    TMountType MountType) {
    TSatelliteWaitRequest r;
    r.NameSatellite = Name;
    r.TypeMount = MountType;
    if (!Pass.empty()) {
        r.DateStart = Pass.front().DateUTC;
        r.AHStart = Pass.front().AH;
        r.SideOfPierStart = Pass.front().SidePier;
        r.DateEnd = Pass.back().DateUTC;
        r.AHEnd = Pass.back().AH;
    }
    return r;
}

TSatellitePassChoice RunSelector(const TSatellitePassRequest& Request, QWidget* Parent) {
    TSatelliteSelectorRequest r;
    r.Site = {Request.Latitude, Request.Longitude, Request.Altitude_m};
    r.MountType = Request.MountType;
    r.Settings = Request.Settings;
    r.SiteCaption = Request.SiteCaption;
    r.Axes = Request.Axes;
    r.AsFollowed = Request.AsFollowed;
    const TSatelliteSelectorOutcome out = RunSatelliteSelector(r, Parent);
    TSatellitePassChoice choice;
    choice.Accepted = out.Accepted;
    choice.OutNameSat = out.OutNameSat;
    choice.SatelliteStr = out.SatelliteStr;
    choice.Settings = out.Settings;
    return choice;
}

}  // namespace

void TMainForm::InstallMovingTargetDefaults() {
    if (!FHooks.AsterComputerFactory) FHooks.AsterComputerFactory = &MakeOrbitAsterComputer;
    TMovingTargetDialogs& d = MovingTargetDialogs;
    if (!d.SelectMinorBody) d.SelectMinorBody = [](QWidget* Parent) { return RunSelectAster(Parent); };
    if (!d.MakeAsterComputer) d.MakeAsterComputer = &MakeOrbitAsterComputer;
    if (!d.SelectSatellitePass) d.SelectSatellitePass = &RunSelector;
    if (!d.PreviewSatellitePass)
        d.PreviewSatellitePass = [](const std::string& Name, const TASatelliteTrackingStruc& Pass, QWidget* Parent) {
            (void)ShowSatelliteWaitDialog(WaitRequestOf(Name, Pass, StoredMountType()), nullptr, Parent);
        };
    if (!d.WaitSatellitePass)
        d.WaitSatellitePass = [](const TSatelliteWaitRequest& Request, TAxisThreadRunner* Runner, QWidget* Parent) {
            std::optional<TAxisThreadRunnerPassWait> view;
            if (Runner) view.emplace(*Runner);
            return ShowSatelliteWaitDialog(Request, view ? &*view : nullptr, Parent);
        };
}

void TMainForm::WMSatelliteWait() {
    if (!MovingTargetDialogs.WaitSatellitePass) {
        AddLogMsg("Fenêtre non disponible dans cette version : SatellitePassWait");
        return;
    }
    const TSatelliteWaitRequest request =
        WaitRequestOf(FNameSatellite2Track, SatelliteTrackingStrucData, StoredMountType());
    AddLogMsg("Pointage satellite terminé, en attente...");
    bool completed = false;
    try {
        completed = MovingTargetDialogs.WaitSatellitePass(request, AxisThreadRunner.get(), this);
    } catch (const std::exception& e) {
        // Treated as a cancel: the mount must not be left waiting for a pass
        // nobody watches.
        AddLog(std::string("Attente du satellite interrompue : ") + e.what(), ErrorMessageLog, NoLevel);
    }
    // The command thread may have ended while the dialog was open.
    if (completed || !AxisThreadRunner) return;
    switch (AxisThreadRunner->GlobalStatus.load()) {
        case Gstat_WaitForSatellite:
            AxisThreadRunner->AbortPrepareForSatelliteTrack();
            AxisThreadRunner->ReturnSideralMvt();
            break;
        case Gstat_TrackSatellite:
            AxisThreadRunner->AbortSatelliteTrack();
            AxisThreadRunner->ReturnSideralMvt();
            break;
        default:
            break;
    }
}

void TMainForm::AxisThreadRunnerCompleteSatSlew(TAxisThreadRunner& Sender) {
    bool show = false;
    {
        std::lock_guard g(ProcessRecordsLock());
        show = SatelliteStatsAtEnd;
    }
    if (show) DisplayStatsEndSatellite(true, Sender.SatellitePassLog());
}

}  // namespace zarvik
