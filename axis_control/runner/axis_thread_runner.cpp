// Construction and destruction of the command thread, its order operations,
// its direct operations, its events and questions, and its error texts.
#include "axis_control/runner/axis_thread_runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <system_error>
#include <thread>

#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "axis_control/timer/thread_priority.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "platform/dispatcher.h"
#include "platform/ui_text.h"
#include "platform/user_prompt.h"

namespace zarvik {

void PushPendingErrorText(const std::string& Text) {
    std::lock_guard g(ProcessRecordsLock());
    PendingErrorText = Text;
}

std::optional<std::string> TakePendingErrorText() {
    std::lock_guard g(ProcessRecordsLock());
    if (PendingErrorText.empty()) return std::nullopt;
    std::string t = std::move(PendingErrorText);
    PendingErrorText.clear();
    return t;
}

// ---------------------------------------------------------------- creation

TAxisThreadRunner::TAxisThreadRunner(const TParamInitRunner& ParamInit, std::string NameThread,
                                     TDriveFactory DriveFactory)
    : TAxisThreadRunner(std::make_shared<const TSettingsSnapshot>(
                            TSettingsSnapshot{ParamInit.GenParam, ParamInit.HWParam_Axe1, ParamInit.HWParam_Axe2}),
                        std::move(NameThread), std::move(DriveFactory)) {}

TAxisThreadRunner::TAxisThreadRunner(TSettings Settings, std::string NameThread, TDriveFactory DriveFactory)
    : Sleep([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      FTestHooks(std::make_unique<TRunnerTestHooks>()),
      FNameThread(std::move(NameThread)),
      FSettings(std::move(Settings)),
      FDriveFactory(DriveFactory ? std::move(DriveFactory)
                                 : TDriveFactory([](int) { return std::make_unique<TIONModuleDrive>(); })),
      FHemSud(FSettings->GenParam.Latitude_Rad < 0.0) {
    {
        auto rd = FReadings.Hold();
        rd->Axis1.DateUTC = -1.0;
        rd->Axis2.DateUTC = -1.0;
        rd->Astro.SpeedValid = false;
        rd->Astro.InfoValid = false;
        rd->Astro.Calibrated = false;
        rd->Astro.TypeMount = FSettings->GenParam.MounType;
    }
    FPulseGuiding.SetGuideRate(1, FSettings->HWParam_Axe1.SpeedGuidage);
    FPulseGuiding.SetGuideRate(2, FSettings->HWParam_Axe2.SpeedGuidage);
    EventOrder.ResetEvent();
    OrderCompleted.ResetEvent();
}

TRunnerTestHooks& TestHooks(TAxisThreadRunner& Runner) { return *Runner.FTestHooks; }

void TAxisThreadRunner::PulseStarting(int AxisNumber) {
    if (FTestHooks->PulseStartingHook) FTestHooks->PulseStartingHook(AxisNumber);
}

TAxisThreadRunner::~TAxisThreadRunner() {
    if (FStarted.load() && FThread.joinable()) {
        Terminate();
        WaitFor();
    }
    FPositionStore.Stop();
    {
        std::vector<TOwnRun> runs;
        {
            std::lock_guard g(FOwnRunsLock);
            runs.swap(FOwnRuns);
        }
        for (TOwnRun& run : runs)
            if (run.Thread.joinable()) run.Thread.join();
    }
    *FAlive = false;
    if (EventDie) EventDie->SetEvent();
    // The thread has ended: its timers are gone and nothing it started still
    // runs. What other threads could still reach goes last.
    if (FAbsolutePosAccel) FAbsolutePosAccel->StopPooling();
    FAbsolutePosAccel.reset();
    Faxis_2 = nullptr;
    Faxis_1 = nullptr;
    FAxis2Owner.reset();
    FAxis1Owner.reset();
    RunnerLog("Thread détruit, terminé.");
}

void TAxisThreadRunner::Start() {
    if (FStarted.exchange(true)) return;
    FThread = std::thread([this] {
        SetCurrentThreadName(FNameThread);
        // One step below the timers' time-critical threads.
        SetCurrentThreadPriority(TThreadPriority::tpHighest);
        Execute();
        FFinished = true;
        // Nothing moves the mount any more: a move still under way has lost it.
        FMoveEnds.EndAll(TMoveEndReason::MountLost, "connexion terminée");
        if (OnTerminate) {
            TRunnerEvent handler = OnTerminate;
            platform::dispatcher().post([this, handler, alive = FAlive] {
                if (alive->load()) handler(*this);
            });
        }
    });
}

void TAxisThreadRunner::Terminate() {
    FTerminated = true;
    EventOrder.SetEvent();
}

void TAxisThreadRunner::WaitFor() {
    if (!FStarted.load()) return;
    auto& d = platform::dispatcher();
    if (d.onMainThread()) {
        while (!d.serveUntil([this] { return FFinished.load(); }, std::chrono::milliseconds(1000))) {
        }
    } else {
        while (!FFinished.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (FThread.joinable()) FThread.join();
}

void TAxisThreadRunner::Disconnect() {
    ChangeStateFromCurrent(Gstat_DisConnecting);
    if (EventDie) EventDie->ResetEvent();
    Terminate();
    RunnerLog("Attente de finition du thread d'axe");
    WaitFor();
    RunnerLog("Déconnection terminée !");
}

unsigned TAxisThreadRunner::DrivesSilentNow(std::chrono::milliseconds Waited) const {
    std::shared_lock links(FLinksLock, std::try_to_lock);
    if (!links.owns_lock()) return 0;
    return DrivesSilentOnLinks(Axis(1), Axis(2), Waited);
}

TAxisSingle* TAxisThreadRunner::Axis(int AxisNumber) const {
    if (AxisNumber == 1) return Faxis_1.load();
    if (AxisNumber == 2) return Faxis_2.load();
    return nullptr;
}

// ---------------------------------------------------------------- properties

void TAxisThreadRunner::SetParkInfos(const TParkInfos& Infos) { FParkInfos = Infos; }
void TAxisThreadRunner::SetPointingModelSetupEQ(const TpointingModelSetup& Setup) { FPointingModelSetupEQ = Setup; }
void TAxisThreadRunner::SetPointingModelSetupALTAZ(const TpointingModelSetupAltaz& Setup) {
    FPointingModelSetupALTAZ = Setup;
}

TReferenceAstro_Pos TAxisThreadRunner::GetReferenceCal() const {
    return FReadings.Reference();
}

// ---------------------------------------------------------------- orders

bool TAxisThreadRunner::PostOrder(TOrderExec Order, TOrderArgs Args, std::uint64_t MoveId) {
    if (FFinished.load()) {
        RunnerLogWarning(RunnerFmt("Ordre %s ignoré : le processus de suivi est terminé", OrderName(Order).c_str()));
        FMoveEnds.End(MoveId, TMoveEndReason::Refused, "le processus de suivi est terminé");
        return false;
    }
    if (OrderMovesMount(Order) && (FTerminated.load() || GlobalStatus.load() == Gstat_DisConnecting)) {
        RunnerLogWarning(RunnerFmt("Ordre %s ignoré : déconnexion en cours", OrderName(Order).c_str()));
        FMoveEnds.End(MoveId, TMoveEndReason::Refused, "déconnexion en cours");
        return false;
    }
    if (const auto replaced = FOrders.Post(Order, Args, MoveId)) {
        FMoveEnds.End(replaced->MoveId, TMoveEndReason::Stopped, "remplacé par un ordre plus récent");
        // Its end is raised on the command thread, like that of any move.
        if (replaced->MoveId != 0) {
            {
                std::lock_guard g(FReplacedLock);
                FReplacedMoves.push_back(*replaced);
            }
            ++FReplacedPending;
        }
    }
    EventOrder.SetEvent();
    return true;
}

void TAxisThreadRunner::PostOwnStopOfTracking() {
    if (FFinished.load()) {
        RunnerLogWarning("Ordre Order_StopSideralStrack ignoré : le processus de suivi est terminé");
        return;
    }
    FOrders.PostOwn(Order_StopSideralStrack);
    EventOrder.SetEvent();
}

std::uint64_t TAxisThreadRunner::PostMove(TOrderExec Order, TOrderArgs Args) {
    const std::uint64_t id = FMoveEnds.Begin(Order);
    if (FLimitActionPoster.load() == std::this_thread::get_id()) FLimitActionMove = id;
    PostOrder(Order, Args, id);
    return id;
}

bool TAxisThreadRunner::MountMovingForClients() const {
    return MountMovingState(GlobalStatus.load()) || FStoppedMoveSlowing.load() != 0 || FBrakesUnderWay.load() != 0;
}

std::exception_ptr TAxisThreadRunner::OnBothAxesAtOnce(const std::function<void(int AxisNumber)>& Action) {
    std::exception_ptr failures[2];
    const auto run = [&](int n) {
        try {
            Action(n + 1);
        } catch (...) {
            failures[n] = std::current_exception();
        }
    };
    std::thread second;
    try {
        second = std::thread(run, 1);
    } catch (const std::system_error&) {
        // No thread to be had: the axes one after the other.
        run(0);
        run(1);
        return failures[0] ? failures[0] : failures[1];
    }
    run(0);
    second.join();
    return failures[0] ? failures[0] : failures[1];
}

TMoveEnd TAxisThreadRunner::MoveEndOf(std::uint64_t MoveId) const {
    return FMoveEnds.Find(MoveId).value_or(TMoveEnd{});
}

std::uint64_t TAxisThreadRunner::MoveTo(double RA_app, double Dec_App) {
    {
        std::lock_guard g(FDestLock);
        F_RA_app_DEST = RA_app;
        F_DEC_app_DEST = Dec_App;
    }
    return PostMove(Order_Slew, {RA_app, Dec_App});
}

std::uint64_t TAxisThreadRunner::ParkTo(double AH_Park, double Dec_Park) {
    {
        std::lock_guard g(FDestLock);
        F_AH_Park = AH_Park;
        F_DEC_Park = Dec_Park;
    }
    RunnerLog(RunnerFmt("parking vers AH=%1.2fH, DEC=%1.2f°", RadToHours(AH_Park), Dec_Park * kRadToDeg));
    return PostMove(Order_Park, {AH_Park, Dec_Park});
}

std::uint64_t TAxisThreadRunner::ParkToAz(double AZ_Park, double ELV_Park) {
    {
        std::lock_guard g(FDestLock);
        F_AZ_Park = AZ_Park;
        F_ELV_Park = ELV_Park;
    }
    RunnerLog(RunnerFmt("parking vers Azimut= %1.2f°, Hauteur=%1.2f°", AZ_Park * kRadToDeg, ELV_Park * kRadToDeg));
    return PostMove(Order_ParkAZ, {AZ_Park, ELV_Park});
}

std::uint64_t TAxisThreadRunner::DO_UnPark() {
    const std::uint64_t id = FMoveEnds.Begin(Order_UnPark);
    if (GlobalStatus.load() == Gstat_Parked)
        PostOrder(Order_UnPark, {}, id);
    else
        FMoveEnds.End(id, TMoveEndReason::Refused, "la monture n'est pas parquée");
    return id;
}

void TAxisThreadRunner::HoldSatellitePass(TGlobalStatus From, bool Track) {
    // The loop sends nothing more from here, and the axes leave the
    // pre-positioning's or the pass's speeds at once, however busy the
    // command thread (which sets them again as it takes the order): to
    // tracking, as a stopped slew's do, or to rest.
    FSatellitePass.Hold();
    if (From == Gstat_WaitForSatellite) return;
    NoteStoppedMoveSlowing();
    try {
        std::shared_lock links(FLinksLock);
        if (Track) {
            ResumeTrackingAxis1();
            ResumeTrackingAxis2();
        } else {
            StopSiderealTracking();
        }
    } catch (const std::exception& e) {
        RunnerLogError(std::string("Arrêt des axes : ") + e.what());
    }
}

void TAxisThreadRunner::StopSideralMvt() {
    // Pulses under way end as the mount leaves tracking; so do what the
    // mount does on its own (a homing, a pass and its pre-positioning). A
    // pass holds from here: its loop no longer drives the axes.
    FMoveStart.Run([this] {
        const TGlobalStatus s = GlobalStatus.load();
        if (!(TrackingOrGuided(s) || s == Gstat_LimitReached || s == Gstat_LowElevationSidTrack ||
              MountMovesOnItsOwn(s)))
            return;
        if (SatellitePassState(s)) {
            HoldSatellitePass(s, false);
        } else if (MountMovesOnItsOwn(s)) {
            // A homing's axes leave its speed at once, however busy the command
            // thread (which stops them again as it takes the order): from this
            // return on they only slow down.
            NoteStoppedMoveSlowing();
            try {
                std::shared_lock links(FLinksLock);
                StopSiderealTracking();
            } catch (const std::exception& e) {
                RunnerLogError(std::string("Arrêt des axes : ") + e.what());
            }
        }
        // A homing taken but not set out finds its move ended under this lock
        // and sends nothing: the order would only stop it once it had sped up.
        // The one that has the axes (stopped above, or arrived and tracking)
        // ends as the command thread takes its order.
        FMoveEnds.EndAllOf({Order_FindHome, Order_CalibAbs}, TMoveEndReason::Stopped, "suivi arrêté",
                           FAxesMoveId.load());
        PostOrder(Order_StopSideralStrack);
    });
}

void TAxisThreadRunner::ReturnSideralMvt() {
    if (GlobalStatus.load() == Gstat_Stopped) PostOrder(Order_SideralStrack);
}

void TAxisThreadRunner::StopMountSafety() {
    RunnerLog("Limite monture, stoppé !");
    PostOrder(Order_StopLimits);
}

void TAxisThreadRunner::StopMountAtZenith() {
    RunnerLog("Limite du zénith, stoppé !");
    PostOrder(Order_StopLimits, {kStopAtZenith, 0.0});
}

std::uint64_t TAxisThreadRunner::PerformAbsoluteCalibration() {
    RunnerLogWarning("Calibration absolue va démarrer");
    return PostMove(Order_CalibAbs);
}

std::uint64_t TAxisThreadRunner::PerformFindHome() {
    RunnerLogWarning("\"Findhome\" va démarrer");
    return PostMove(Order_FindHome);
}

void TAxisThreadRunner::DoDisconnectONError() { PostOrder(Order_TerminateError); }
std::uint64_t TAxisThreadRunner::PrepareForSatelliteTrack() { return PostMove(Order_PrepareSatTrack); }
void TAxisThreadRunner::AbortPrepareForSatelliteTrack() { PostOrder(Order_AbortSatellitesWait); }
void TAxisThreadRunner::CompletedSatelliteTrack() { PostOrder(Order_CompleteSatellitesTrack); }
void TAxisThreadRunner::AbortSatelliteTrack() { PostOrder(Order_AbortSatellitesSlew); }
std::uint64_t TAxisThreadRunner::ForceFlipOntheOtherSide() { return PostMove(Order_FlipForceOtherSide); }

// ---------------------------------------------------------------- direct operations

ExceptionASTRO TAxisThreadRunner::SilentDriveRefusal(int AxisNumber) const {
    return ExceptionASTRO(ToldNamingAxis(
        QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Contrôleur (%1) : ne répond pas, commande non envoyée"),
        AxisNumber));
}

void TAxisThreadRunner::StopMovingAxesAtOnce() {
    // Before the brake's lock, which a thread in the middle of a silent
    // drive's exchange may hold until its time-out: each axis still under a
    // slew's or a park's profile goes back to its tracking rate, each axis
    // still homing comes to rest, both at once. Sent only while the axis
    // keeps that status (a brake, a fault or the move's own end that took it
    // meanwhile keeps it); the stop is made whole under the lock afterwards.
    // An axis sent back to its tracking rate no longer reads slewing: the
    // end-of-move watcher would take it, come to rest short of its place,
    // for an axis that has arrived (a park read parked where it stopped).
    std::shared_lock links(FLinksLock);
    const std::exception_ptr failure = OnBothAxesAtOnce([this](int n) {
        TAxisSingle* a = Axis(n);
        if (!a) return;
        // A drive whose link left its last exchange unanswered is sent
        // nothing here: its command would hold the axis's status (and with
        // it the fault path's stop) while it waits out its time-out.
        if (a->LinkUnansweredInARow() > 0) throw SilentDriveRefusal(n);
        double raw = 0.0;
        const double rate = n == 1 && !IsAltAzMount() ? NegateIf(FHemSud, kSiderealRateArcsecPerSec) : 0.0;
        if (a->DoWhileStatus(Axis_Slewing, [&] { a->SetAxisSpeed_and_Mode(rate, raw); }, Axis_Tracking)) {
            NoteTrackingResumed(n, raw);
            return;
        }
        for (const TAxisStatus homing : {Axis_Homing, Axis_Calibrating})
            if (a->DoWhileStatus(homing, [&] { a->SetAxisSpeed_and_Mode(0.0, raw); })) return;
    });
    // A drive that did not answer: the stop under the lock meets it again
    // and tells it.
    if (failure) RunnerLogError("Arrêt immédiat : un axe ne répond pas");
}

void TAxisThreadRunner::DoStopSlewing() {
    // First the ends, then the status: a move that sets its moving status
    // after this reads its end before its drive commands, one that set it
    // before is found moving here. A move starting meanwhile sends its drive
    // commands first, then this stops them (never the other way round).
    const std::initializer_list<TOrderExec> stopped{Order_Slew,     Order_Park,     Order_ParkAZ,
                                                    Order_FlipForceOtherSide,       Order_FindHome,
                                                    Order_CalibAbs, Order_PrepareSatTrack};
    std::size_t ended = FMoveEnds.EndAllOf(stopped, TMoveEndReason::Stopped, "arrêt demandé");
    // The axes that answer stop now, whatever the other drive does.
    StopMovingAxesAtOnce();
    if (FTestHooks->AbortFirstStopHook) FTestHooks->AbortFirstStopHook();
    FMoveStart.Run([&] {
        ended += FMoveEnds.EndAllOf(stopped, TMoveEndReason::Stopped, "arrêt demandé");
        if (ended > 0) RunnerLogWarning("Arrêt demandé : le mouvement en attente ou au départ est annulé");
        const TGlobalStatus s = GlobalStatus.load();
        // A start not yet set out leaves the mount in the state of the move it
        // replaces (tracking, a slew, a homing, a pass...): the stop acts on that
        // one, and the start finds its own move ended under the same lock.
        switch (s) {
            case Gstat_SlewingTo:
            case Gstat_ParkingTo:
            case Gstat_AboutSlewingTo: {
                RunnerLogError("Stop requis des axes");
                std::shared_lock links(FLinksLock);
                // Both axes at once, whatever happens on the other one (a silent
                // drive): the first failure is told once both were tried.
                if (const std::exception_ptr first = OnBothAxesAtOnce([this](int n) {
                        // Nothing waits under this lock on a drive known silent
                        // (the brake waits for the lock).
                        if (TAxisSingle* a = Axis(n); a && a->LinkUnansweredInARow() > 0)
                            throw SilentDriveRefusal(n);
                        if (n == 1)
                            ResumeTrackingAxis1();
                        else
                            ResumeTrackingAxis2();
                    }))
                    std::rethrow_exception(first);
                return;
            }
            case Gstat_AbsCalib:
            case Gstat_FindHome:
            case Gstat_Homing:
            case Gstat_CalibrateHOME: {
                // A homing has no place to go back to: both axes stop where they
                // are (the clients read the mount moving until they have slowed
                // down) and the homing ends, stopped, with its end event.
                RunnerLogError("Stop requis des axes : recherche des marques arrêtée");
                NoteStoppedMoveSlowing();
                if (!ChangeState(s, Gstat_Stopped)) return;
                FMoveDeadlineNs = 0;
                // The homing, and a move taken to replace it that has not set out.
                EndMoveAndTell(FCurrentMoveId.load(), TMoveEndReason::Stopped, "arrêt demandé");
                EndMoveAndTell(FReplacedMoveId.load(), TMoveEndReason::Stopped, "arrêt demandé");
                std::shared_lock links(FLinksLock);
                StopSiderealTracking();
                return;
            }
            case Gstat_SlewToSatellite:
            case Gstat_WaitForSatellite:
            case Gstat_TrackSatellite: {
                // The pre-positioning or the pass is cancelled by the command
                // thread, as by the window's cancel: the mount tracks again.
                RunnerLogError("Stop requis des axes : suivi du satellite annulé");
                HoldSatellitePass(s, true);
                PostOrder(Order_AbortSatellitesWait);
                return;
            }
            default:
                return;
        }
    });
}

void TAxisThreadRunner::RunOnItsOwn(std::function<void()> Stop) {
    std::lock_guard g(FOwnRunsLock);
    // Those that have ended are joined here, so the list stays short.
    std::erase_if(FOwnRuns, [](TOwnRun& run) {
        if (!run.Done->load()) return false;
        run.Thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    FOwnRuns.push_back({std::thread([Stop = std::move(Stop), done] {
                            Stop();
                            done->store(true);
                        }),
                        done});
}

void TAxisThreadRunner::EmergencyErrorBreak() {
    if (FTestHooks->FaultStepHook) FTestHooks->FaultStepHook(TRunnerTestHooks::TFaultStep::BrakeBegun);
    RunnerLogError("Freinage d'urgence des deux axes suite à une erreur du contrôleur");
    // Clients read the mount moving until both drives have taken the brake
    // (a start that went out just before has its axes under way until then),
    // and after it while the axes of a move slow down.
    struct TUnderWay {
        std::atomic<int>& count;
        explicit TUnderWay(std::atomic<int>& c) : count(c) { ++count; }
        ~TUnderWay() { --count; }
    } underWay(FBrakesUnderWay);
    // Both axes are braked at once, whatever happens on the other one (a
    // silent drive's exchanges wait for their time-outs). Each axis's status
    // first: a tracking step, a pulse or the hand's speed under way on it
    // goes out before the brake or not at all. An axis that did not answer
    // is not tried again.
    bool answers[2] = {true, true};
    // A drive whose link left its last exchange unanswered is tried once,
    // after the state (BeforeState: before it, it is left alone, its commands and
    // its status would hold the state for a time-out), and not while another
    // thread's command to it holds its status: that command meets the same
    // silence, and the brake's would wait for it first.
    const auto brakeAxes = [this, &answers](bool BeforeState) {
        std::shared_lock links(FLinksLock);
        return OnBothAxesAtOnce([this, &answers, BeforeState](int n) {
            TAxisSingle* a = Axis(n);
            if (!a || !answers[n - 1]) return;
            if (a->LinkUnansweredInARow() > 0) {
                if (BeforeState) return;
                if (!a->TrySetAxisStatus(Axis_FixedPoint)) {
                    answers[n - 1] = false;
                    throw SilentDriveRefusal(n);
                }
            } else {
                a->SetAxisStatus(Axis_FixedPoint);
            }
            try {
                a->Stop_and_BreakEmergency();
            } catch (...) {
                answers[n - 1] = false;
                throw;
            }
        });
    };
    // The state first, under the lock a move's start holds from its state
    // change to its drive commands: a start either went out before (and is
    // braked here) or finds the brake and sends nothing. A lock held
    // meanwhile (a start sending its commands, the watcher in a silent
    // drive's exchange) does not hold the brake: the drives are braked at
    // once, then again under the lock, after whatever its holder sent.
    std::exception_ptr first;
    FMoveStart.RunAfterMeanwhile([&] { first = brakeAxes(true); }, [&] {
        if (MountMovingState(GlobalStatus.load())) NoteStoppedMoveSlowing();
        // The one change of state made whatever the state it replaces.
        GlobalStatus.store(Gstat_Break_Emergency);
        FSatellitePass.MountStateChanged();
        FBrakes.fetch_add(1);
        // The move under way ends with its end event, raised by the command
        // thread; so does a satellite pass, whose loop has nothing left to run.
        EndMoveAndTell(FCurrentMoveId.load(), TMoveEndReason::Stopped, "freinage d'urgence");
        // So does the one a move taken but not yet set out was to replace.
        EndMoveAndTell(FReplacedMoveId.load(), TMoveEndReason::Stopped, "freinage d'urgence");
        if (FSatellitePass.EndLive())
            EndMoveAndTell(FSatellitePass.MoveId(), TMoveEndReason::Stopped, "freinage d'urgence");
    });
    // From here a start, a press or a stop that takes the lock finds the
    // brake and sends nothing: the drives are braked again without it, after
    // what its last holder sent, so that nobody waits for it behind a silent
    // drive's time-outs.
    if (FTestHooks->FaultStepHook) FTestHooks->FaultStepHook(TRunnerTestHooks::TFaultStep::Braked);
    const std::exception_ptr locked = brakeAxes(false);
    if (!first) first = locked;
    if (FAbsolutePosAccel) FAbsolutePosAccel->StopPooling();
    if (first) std::rethrow_exception(first);
}

void TAxisThreadRunner::GetDestinations(double& RA_app, double& Dec_App, double& AZ, double& ELV) const {
    {
        std::lock_guard g(FDestLock);
        RA_app = F_RA_app_DEST;
        Dec_App = F_DEC_app_DEST;
    }
    const THorizontalPlace h = RADecToAzElv(RA_app, Dec_App, TLatitude{FSettings->GenParam.Latitude_Rad},
                                            TWestLongitude{FSettings->GenParam.Longitude_Rad}, NowUTC());
    AZ = h.Azimuth;
    ELV = h.Elevation;
}

void TAxisThreadRunner::RetrieveInfosAXIS(TAxisInfosData& Infos1, TAxisInfosData& Infos2) const {
    auto rd = FReadings.Hold();
    Infos1 = rd->Axis1;
    Infos2 = rd->Axis2;
}

void TAxisThreadRunner::RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const {
    Infos = FReadings.Astro();
}

void TAxisThreadRunner::RetrieveVarSpeed(TSpeedVariableInfos& Infos) const {
    Infos = FRates.Shown();
}

bool TAxisThreadRunner::IsAltAzMount() const { return FSettings->GenParam.MounType == Altaz_Mount; }
bool TAxisThreadRunner::IsGermanMount() const { return FSettings->GenParam.MounType == Equatorial_GermanMount; }

bool TAxisThreadRunner::MustUsePOM() const {
    auto rd = FReadings.Hold();
    return rd->Astro.PointingModelEnabled || rd->Astro.PointingModelEnabledSpeed;
}

double TAxisThreadRunner::ClampToAxisSpeed(int AxisNumber, double ArcsecPerSec) const {
    if (!std::isfinite(ArcsecPerSec)) return 0.0;
    double maxAsec;
    if (const TAxisSingle* a = Axis(AxisNumber))
        maxAsec = a->MaxSpeedArcsecPerSec();
    else if (AxisNumber == 1)
        maxAsec = FSettings->HWParam_Axe1.MaxSpeedDegSec * 3600.0;
    else if (AxisNumber == 2)
        maxAsec = FSettings->HWParam_Axe2.MaxSpeedDegSec * 3600.0;
    else
        return 0.0;
    if (!(std::isfinite(maxAsec) && maxAsec > 0.0)) return 0.0;
    return std::clamp(ArcsecPerSec, -maxAsec, maxAsec);
}

bool TAxisThreadRunner::ChangeState(TGlobalStatus From, TGlobalStatus To) {
    if (From == To) return GlobalStatus.load() == From;
    if (!StateChangeListed(From, To)) {
        RunnerLogError(RunnerFmt("Changement d'état %d -> %d refusé : il n'est pas prévu", int(From), int(To)));
        return false;
    }
    TGlobalStatus expected = From;
    if (GlobalStatus.compare_exchange_strong(expected, To)) {
        FSatellitePass.MountStateChanged();
        return true;
    }
    RunnerLogWarning(RunnerFmt("Changement d'état %d -> %d non fait : la monture est passée à l'état %d entre-temps",
                               int(From), int(To), int(expected)));
    return false;
}

bool TAxisThreadRunner::ChangeStateFromCurrent(TGlobalStatus To, std::uint32_t Within) {
    for (TGlobalStatus s = GlobalStatus.load();;) {
        if (s == To) return true;
        // Outside the states the caller changes from: nothing to do.
        if (!(Within & StateBit(s))) return false;
        if (!StateChangeListed(s, To)) {
            RunnerLog(RunnerFmt("Changement d'état %d -> %d sans objet : l'état reste", int(s), int(To)));
            return false;
        }
        if (GlobalStatus.compare_exchange_weak(s, To)) {
            FSatellitePass.MountStateChanged();
            return true;
        }
    }
}

ExceptionASTRO::ExceptionASTRO(const std::string& French)
    : platform::ETold({French, TAxisThreadRunner::ShownText(French)}) {}

// ---------------------------------------------------------------- errors

std::string TAxisThreadRunner::ErrorMessage() const {
    std::lock_guard g(FErrorLock);
    return FErrorMessage;
}

std::string TAxisThreadRunner::ErrorMessageShown() const {
    std::lock_guard g(FErrorLock);
    return FErrorShown;
}

void TAxisThreadRunner::SetErrorMessage(const std::string& Text, const std::string& Shown) {
    const std::string shown = Shown.empty() ? ShownText(Text) : Shown;
    std::lock_guard g(FErrorLock);
    if (Text.empty()) return;
    // A text already there is the first cause: the new one goes after it.
    if (FErrorMessage.empty()) {
        FErrorMessage = Text;
        FErrorShown = shown;
    } else if (FErrorMessage.find(Text) == std::string::npos) {
        FErrorMessage += "\n" + Text;
        FErrorShown += "\n" + shown;
    }
}

std::string TAxisThreadRunner::NonFatalMessage() const {
    std::lock_guard g(FErrorLock);
    return FError_NonFatalMessage;
}

void TAxisThreadRunner::Global_ErrorDisp(const std::string& Text) {
    try {
        const std::string MessageE = ShownText(Text);
        auto& d = platform::dispatcher();
        if (d.onMainThread()) {
            ErrorMessageBox(MessageE);
            return;
        }
        PushPendingErrorText(MessageE);
        if (PostToMainForm) {
            PostMainFormMessage(WM_DISPLAY_ERROR_TEXT, 0, 0);
        } else {
            d.post([] {
                if (auto t = TakePendingErrorText()) platform::userPrompt().showMessage(*t);
            });
        }
    } catch (...) {
        // Showing an error must never become one.
    }
}

void TAxisThreadRunner::PostMainFormMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam) {
    if (!PostToMainForm) return;
    TMainFormPost post = PostToMainForm;
    platform::dispatcher().post([post, Msg, WParam, LParam] { post(Msg, WParam, LParam); });
}

// ---------------------------------------------------------------- events and questions

void TAxisThreadRunner::Raise(const TRunnerEvent& Event) {
    if (!Event) return;
    platform::dispatcher().invoke([&] { Event(*this); });
}

void TAxisThreadRunner::DoOnEndSlew() {
    FAskUserToFlip_Enabled = true;
    Raise(OnEndSlew);
}

void TAxisThreadRunner::AskContinueInitOnMarks() {
    FProceed_Init = platform::askYesNoOnMainThread(platform::uiText(
        kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Attention, le télescope doit être sur ses marques "
                                                                      "pour continuer l'intialisation, continuer ?")));
}

void TAxisThreadRunner::AskContinueInitOnRecovery() {
    FProceed_Init = platform::askYesNoOnMainThread(platform::uiText(
        kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Attention, le télescope va repartir sur la "
                                                                      "position où il était aprés la derniere erreur, "
                                                                      "continuer ?")));
}

void TAxisThreadRunner::ShowNonFatalError(const std::string& Shown) { platform::showNoticeOnMainThread(Shown); }

std::string TAxisThreadRunner::ShownError(const std::exception& E) { return RunnerShownError(E); }

platform::TToldText TAxisThreadRunner::ToldWithError(const char* FrenchTemplate, const std::exception& E) {
    return RunnerToldWithError(FrenchTemplate, E);
}

platform::TToldText TAxisThreadRunner::ToldWithError(const char* FrenchTemplate, const std::string& Where,
                                                     const std::exception& E) {
    return RunnerToldWithError(FrenchTemplate, Where, E);
}

bool TAxisThreadRunner::SendForPulse(int AxisNumber, const std::string& AxisName, const std::function<bool()>& Send) {
    try {
        std::shared_lock links(FLinksLock);
        return Send();
    } catch (const std::exception& e) {
        PulseSendFailed(AxisNumber, AxisName, e);
        return false;
    }
}

void TAxisThreadRunner::PulseSendFailed(int AxisNumber, const std::string& AxisName, const std::exception& E) {
    const platform::TToldText text = ToldWithError("PulseGuide (%1) : %2", AxisName, E);
    RunnerLogError(text.French);
    TakeDriveFaultPath(AxisNumber, text);
}

void TAxisThreadRunner::RefuseHandMotion(const std::string& Refusal) const {
    RunnerLogError(Refusal);
    throw ExceptionASTRO(Refusal);
}

void TAxisThreadRunner::KeepStoppedAfterFault(int AxisNumber) {
    // The refusals first: an order the command thread weighs once the state
    // below has changed finds them.
    if (const int axis = FDriveFaultAxis.load(); axis != 1 && axis != 2) FDriveFaultAxis = AxisNumber;
    FDriveFaultPending = true;
    FFaultKept = true;
    RunnerLogWarning("Redémarrage refusé : la monture reste arrêtée jusqu'à une nouvelle connexion");
    // The operator's answer, not the mount's doing: like the brake it is made
    // outside the table of changes (a brake never ends on its own). No lock:
    // nothing starts from here, and a holder may still wait on the silent
    // drive.
    TGlobalStatus braked = Gstat_Break_Emergency;
    if (GlobalStatus.compare_exchange_strong(braked, Gstat_Stopped)) FSatellitePass.MountStateChanged();
}

platform::TToldText TAxisThreadRunner::FaultKeptRefusal() const {
    return platform::toldFormat(kRunnerTexts,
                                QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                                  "Mouvement refusé : défaut du contrôleur de l'axe %1, la monture "
                                                  "reste arrêtée jusqu'à une nouvelle connexion !"),
                                {AxisRecordName(FDriveFaultAxis.load() == 2 ? 2 : 1)});
}

void TAxisThreadRunner::RefuseMotionDuringDriveFault() const {
    if (FFaultKept.load()) {
        const platform::TToldText refusal = FaultKeptRefusal();
        RunnerLogError(refusal.French);
        throw ExceptionASTRO(refusal);
    }
    if (!FDriveFaultPending.load()) {
        // A drive not yet found lost whose link waits for an answer well past
        // a drive's pace, or got none: the press would wait out the exchange
        // time-out on the caller's thread (the window's, a server worker's).
        const unsigned silent = DrivesSilentNow(std::chrono::milliseconds(300));
        if (silent == 0) return;
        const int axis = silent & 1u ? 1 : 2;
        const platform::TToldText refusal = ToldNamingAxis(
            QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Mouvement refusé : le contrôleur de l'axe %1 ne répond pas !"),
            axis);
        RunnerLogError(refusal.French);
        throw ExceptionASTRO(refusal);
    }
    const int axis = FDriveFaultAxis.load();
    const platform::TToldText refusal =
        axis == 1 || axis == 2
            ? ToldNamingAxis(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                               "Mouvement refusé : défaut du contrôleur de l'axe %1 en cours "
                                               "de traitement !"),
                             axis)
            : platform::toldText(kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                                                 "Mouvement refusé : défaut de contrôleur en cours de "
                                                                 "traitement !"));
    RunnerLogError(refusal.French);
    throw ExceptionASTRO(refusal);
}

std::string TAxisThreadRunner::ShownText(const std::string& French) { return RunnerShownText(French); }

std::string TAxisThreadRunner::AxisRecordName(int AxisNumber) const {
    // The name the connection was prepared with: it does not change before the next one.
    return AxisNumber == 1 ? FSettings->HWParam_Axe1.Name : FSettings->HWParam_Axe2.Name;
}

std::string TAxisThreadRunner::AxisShownName(int AxisNumber) const { return ShownAxisName(AxisRecordName(AxisNumber)); }

platform::TToldText TAxisThreadRunner::ToldNamingAxis(const char* FrenchTemplate, int AxisNumber) const {
    return {platform::frenchFormat(FrenchTemplate, {AxisRecordName(AxisNumber)}),
            platform::uiFormat(kRunnerTexts, FrenchTemplate, {AxisShownName(AxisNumber)})};
}

platform::TToldText TAxisThreadRunner::ToldNamingAxis(const char* FrenchTemplate, int AxisNumber,
                                                      const std::string& Second) const {
    return {platform::frenchFormat(FrenchTemplate, {AxisRecordName(AxisNumber), Second}),
            platform::uiFormat(kRunnerTexts, FrenchTemplate, {AxisShownName(AxisNumber), Second})};
}

}  // namespace zarvik
