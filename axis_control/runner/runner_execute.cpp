// The command thread's body: connection of both axes, choice and run of the
// start-up scheme, completion of the start-up, the order loop, and the end,
// normal or on an error.
#include <atomic>
#include <chrono>
#include <exception>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/settings/general_settings.h"
#include "motion_link/ion_module.h"
#include "platform/dispatcher.h"
#include "platform/ui_text.h"

namespace zarvik {

void TAxisThreadRunner::Execute() {
    bool speedObjects = false;
    bool closed = false;
    try {
        ChangeStateFromCurrent(Gstat_Connecting);
        RunnerLog("- Init - Démarrage Thread de commandes\r\n");
        FHomingCalibration.ReportAbsoluteMarks();

        {
            auto rd = FReadings.Hold();
            rd->Astro.PointingModelLoaded = false;
            if (IsAltAzMount()) {
                rd->Astro.PointingModelEnabled = FPointingModelSetupALTAZ.Enabled;
                rd->Astro.PointingModelEnabledSpeed = !FPointingModelSetupALTAZ.DisableSpeeds;
                rd->Astro.TargetCpt.ValidTarget = false;
            } else {
                rd->Astro.PointingModelEnabled = FPointingModelSetupEQ.Enabled;
                rd->Astro.PointingModelEnabledSpeed = !FPointingModelSetupEQ.DisableSpeedModel;
            }
            rd->Astro.TargetCpt.TypeResetAZ = AZRes_None;
        }
        FSafetyFlipMountEnabled = true;

        const TGeneral_Parameters& general = FSettings->GenParam;
        const TResetType policy = ResetPolicyFor(general.startupMount);

        // The window's connect waits for this first signal.
        EventOrder.SetEvent();

        if (!IsAltAzMount()) {
            ComputeAbsPos = std::make_unique<TComputeAccelerometer>();
            ComputeAbsPos->Init(static_cast<float>(FSettings->GenParam.Latitude_Rad),
                                static_cast<float>(general.AbsAccelePosParams.OneGCounts));
        }

        ConnectAxes(policy);

        CreateSpeedObjects();
        speedObjects = true;
        FResetBothAxesOccured = Faxis_1.load()->ResetOccured() && Faxis_2.load()->ResetOccured();

        bool unparkPerformed = false;
        RunStartupScheme(unparkPerformed);
        CompleteStartup(unparkPerformed);

        OrderLoop();

        GetinfosAxesFromNow(true);
        RunnerLogWarning("Fin de la boucle d'ordre du processus de suivi");
        if (IsAltAzMount()) {
            WaitPeriodicTimerIdle();
            StopSiderealTracking();
            RunnerLog("ALTAZ stoppé sur les deux axes !");
        }
        closed = true;
        CloseDown();
    } catch (...) {
        std::string text = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Erreur inconnue du processus de suivi");
        std::string shown;
        try {
            throw;
        } catch (const std::exception& e) {
            text = e.what();
            shown = ShownError(e);
        } catch (...) {
        }
        // The ends of the moves the failure ended, not yet told (the order
        // loop tells them as it goes round): told now, once each.
        try {
            RaiseEndsOfReplacedMoves();
        } catch (...) {
        }
        if (speedObjects) {
            if (!closed) {
                closed = true;
                try {
                    CloseDown(true);
                } catch (...) {
                    // An event handler failing now cannot stop the end.
                }
            }
            RunnerLogWarning("Exception sur 548 (thread-axis)");
            try {
                Raise(OnDisConnectError);
            } catch (...) {
            }
        } else {
            // Connection failed: whatever link was opened is closed here.
            try {
                CloseLinks();
            } catch (...) {
            }
        }
        RunnerLogError("Processus de suivi : " + text);
        RunnerLogWarning("Exception (thread-axis) Final");
        SetErrorMessage(text, shown);
        if (EventAllStarted) EventAllStarted->SetEvent();
    }
    if (FAbsolutePosAccel) FAbsolutePosAccel->StopPooling();
}

void TAxisThreadRunner::ConnectAxes(TResetType Policy) {
    ConnectAxis(1, Policy, nullptr);
    // A two-axis card's second axis rides on the first axis's link.
    ConnectAxis(2, Policy, FAxis1Owner->GetHandlerAxis());
}

void TAxisThreadRunner::ConnectAxis(int AxisNumber, TResetType Policy, TDriveHandle FirstAxisLink) {
    const bool first = AxisNumber == 1;
    std::unique_ptr<TAxisSingle>& owner = first ? FAxis1Owner : FAxis2Owner;
    owner = std::make_unique<TAxisSingle>(first ? FSettings->HWParam_Axe1 : FSettings->HWParam_Axe2,
                                          static_cast<std::uint8_t>(AxisNumber), FDriveFactory(AxisNumber));
    FPulseGuiding.Install(*owner);
    (first ? Faxis_1 : Faxis_2) = owner.get();
    try {
        owner->InitAXIS(Policy, FirstAxisLink);
    } catch (...) {
        AxisConError = static_cast<std::uint8_t>(AxisNumber);
        ChangeState(Gstat_Connecting, Gstat_ConnexionErr);
        Raise(OnConnect_Error);
        throw;
    }
    Raise(first ? OnConnect_Axis1 : OnConnect_Axis2);
}

void TAxisThreadRunner::RunStartupScheme(bool& UnparkPerformed) {
    const TGeneral_Parameters& general = FSettings->GenParam;
    TStartupFacts facts;
    facts.Scheme = general.startupMount;
    facts.ResetBothAxes = FResetBothAxesOccured;
    facts.WasParked = FParkInfos.WasParked;
    facts.AbsoluteEncoders = general.IsAbsoluteEnc;
    facts.Accelerometers = AccelerometerBoxUsed(general);
    facts.AltAzMount = IsAltAzMount();
    if (general.AbsAccelePosParams.Enabled && !facts.Accelerometers)
        RunnerLogWarning("- Init - Monture altazimutale : le boîtier des accéléromètres est ignoré");
    facts.BothPhased = Faxis_1.load()->hasPhasing_be_Established() && Faxis_2.load()->hasPhasing_be_Established();

    switch (ChooseStartup(facts)) {
        case TStartupRun::Resume:
            StartResume();
            break;
        case TStartupRun::Unpark:
            StartUnpark(UnparkPerformed);
            break;
        case TStartupRun::MarksOrRecovery:
            StartMarksOrRecovery();
            break;
        case TStartupRun::AutoPhasing:
            StartAutoPhasing();
            break;
        case TStartupRun::AccelerometersFirst:
            RunnerLog("- Init - **** Démarrage avec les capteurs de position absolue ****");
            StartFromAccelerometers(true);
            break;
        case TStartupRun::AbsoluteEncoders:
            RunnerLog("- Init - **** Démarrage avec les codeurs de position absolue ****");
            GetinfosAxesFromNow(false);
            Faxis_1.load()->SetMaxErrorMotion_If_Set();
            Faxis_2.load()->SetMaxErrorMotion_If_Set();
            StartFromAbsoluteEncoders();
            break;
        case TStartupRun::AccelerometersLast:
            StartFromAccelerometers(true);
            break;
        case TStartupRun::InvalidConfiguration:
            RunnerLog("- Init - **** Démarrage avec conditions inconnues ****");
            RunnerLog("Pas démarré, problème de configuration !");
        {
            // Said with what to change, naming the setting.
            const char* invalid = QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                                    "Erreur, ne peut démarrer, la configuration de démarrage est invalide !");
            const char* hint = StartupRefusalHint(facts);
            throw platform::ETold({std::string(invalid) + '\n' + hint,
                                   platform::uiText(kRunnerTexts, invalid) + '\n' + platform::uiText(kRunnerTexts, hint)});
        }
    }
}

void TAxisThreadRunner::CompleteStartup(bool UnparkPerformed) {
    Check_Axis_are_OK();

    const TGeneral_Parameters& general = FSettings->GenParam;
    if (AccelerometerBoxUsed(general)) {
        bool createdHere = false;
        try {
            if (!FAbsolutePosAccel) {
                createdHere = true;
                EnsureAccelerometerClient();
            }
            RunnerLog("Démarrage interrogation régulière des positions absolues par gravité");
            FAbsolutePosAccel->GetImmediateDatas();
            FAbsolutePosAccel->StartPooling(general.AbsAccelePosParams.PoolTimeMs);
        } catch (const std::exception& e) {
            if (createdHere || !FAbsolutePosAccel) Global_ErrorDisp(ShownError(e));
        }
    }

    InitAXISes_Timers();

    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    const bool stayParked = general.NoUnParkOnConnect &&
                            ((UnparkPerformed && !general.IsAbsoluteEnc) || (FParkInfos.WasParked && general.IsAbsoluteEnc));
    if (stayParked) {
        ChangeState(Gstat_Connecting, Gstat_Parked);
        a1->SetAxisStatus(Axis_Parked);
        a2->SetAxisStatus(Axis_Parked);
        if (EventAllStarted) EventAllStarted->SetEvent();
        Raise(OnEndPark);
        RunnerLogWarning("Pas de suivi apres un Dépark");
    } else {
        {
            // A brake during the start-up stays: nothing tracks then.
            FMoveStart.Run([&] {
                if (ChangeState(Gstat_Connecting, Gstat_Tracking) && a1->AxisStatus() == Axis_Off &&
                    a2->AxisStatus() == Axis_Off)
                    StartSiderealTracking();
            });
        }
        if (EventAllStarted) EventAllStarted->SetEvent();
        Raise(OnReadyToSlew);
        RunnerLogWarning("Mise en route du suivi sidéral");
    }
    RunnerLog("- Init - Initialisation terminée\r\n");

    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.startupMount = GeneralParameters.IsAbsoluteEnc ? Use_Absolute : Use_Unpark;
    }
    PublishRecords();
    SaveGeneralParameters();
}

void TAxisThreadRunner::Check_Axis_are_OK() {
    RunnerLog("Validation de boucle d'asservissement");
    for (int i = 0; i < 5; ++i) {
        Sleep(200);
        GetinfosAxesFromNow(false);
        TAxisInfosData i1, i2;
        RetrieveInfosAXIS(i1, i2);
        for (int axis : {1, 2}) {
            const TAxisInfosData& infos = axis == 1 ? i1 : i2;
            if (!infos.EventStatus.MotionError) continue;
            EmergencyErrorBreak();
            throw platform::ETold(ToldNamingAxis(
                QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                  "!! ERREUR !! Contrôleur (%1) : problème de dépassement de l'erreur de trajectoire "
                                  "admissible (choc ou butée ?) !"),
                axis));
        }
    }
    RunnerLog("Boucle d'asservissement validée");
}

void TAxisThreadRunner::InitAXISes_Timers() {
    const TInterface_COM_PMD link = FSettings->HWParam_Axe1.TypeInterface;
    const int period = TimerPeriodOverrideMs > 0 ? TimerPeriodOverrideMs : link == Interf_Serie_ION ? 1000 / 2 : 250;
    FTimerGetStatus_Interval = period;

    auto make = [this](const char* name, int interval, int resolution, void (TAxisThreadRunner::*handler)(THiResTimer&)) {
        auto t = std::make_unique<THiResTimer>(name);
        t->SetInterval(interval);
        t->SetResolution(resolution);
        t->SetOnTimer([this, handler](THiResTimer& sender) { (this->*handler)(sender); });
        return t;
    };
    TimerGetStatus = make("Status", period, 1, &TAxisThreadRunner::OnTimerGetStatus);
    TimerGetStatus->SetEnabled(true);
    RunnerLogLevel3(RunnerFmt("Timer status : %d ms", TimerGetStatus->Interval()));
    TimerPeriodic = make("Periodic", period, 10, &TAxisThreadRunner::OnTimerPeriodic);
    TimerPeriodic->SetEnabled(true);
    TimerSlew = make("Slew", 50, 1, &TAxisThreadRunner::OnTimerSlewStatus);
    TimerSlew->SetEnabled(true);
    RunnerLogLevel3(RunnerFmt("Timer rapide : %d ms", TimerSlew->Interval()));
    RunnerLogLevel3(RunnerFmt("Timer Action : %d ms", TimerPeriodic->Interval()));
    TimerSatellites = make("Satellites", 10, 1, &TAxisThreadRunner::OnTimerSatellites);
}

void TAxisThreadRunner::DestroyTimers() {
    auto destroy = [](std::unique_ptr<THiResTimer>& t, const char* text) {
        if (!t) return;
        t->SetEnabled(false);
        t.reset();
        if (text) RunnerLogLevel3(text);
    };
    destroy(TimerGetStatus, "Timer d'état détruit");
    destroy(TimerSlew, "Timer rapide détruit");
    destroy(TimerPeriodic, "Timer d'action détruit");
    destroy(TimerSatellites, nullptr);
    // A pass cut short by the disconnection keeps its logs.
    FSatellitePass.WriteLogs();
}

void TAxisThreadRunner::CloseDown(bool StopAxes) {
    // Timers first: no tick may run while the links close.
    DestroyTimers();
    FPositionStore.Stop();
    RunnerLog("Timers détruits.");
    if (StopAxes) StopReachableAxes();
    std::exception_ptr failure;
    try {
        CloseLinks();
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing more is known of the axes once their links are closed (a drive
    // whose host has gone ends its motion).
    FStoppedMoveSlowing = 0;
    ChangeStateFromCurrent(Gstat_OFFLINE);
    Raise(OnDisConnect);
    RunnerLogWarning("Axes deconnectés !");
    if (failure) std::rethrow_exception(failure);
}

int TAxisThreadRunner::StopReachableAxes() {
    // Each axis on its own thread, at once: one that does not answer (its
    // exchanges wait for their time-outs) neither keeps the other moving nor
    // delays its stop.
    std::atomic<bool> silent[2] = {false, false};
    std::shared_lock links(FLinksLock);
    OnBothAxesAtOnce([&](int n) {
        TAxisSingle* a = Axis(n);
        if (!a) return;
        const std::string& name = n == 1 ? FSettings->HWParam_Axe1.Name : FSettings->HWParam_Axe2.Name;
        // Only an axis under way: one at rest on its brake, open-loop or not
        // yet set up is left as it is (a stop would close its loops).
        switch (a->AxisStatus()) {
            case Axis_initializing:
            case Axis_Off:
            case Axis_Phasing:
            case Axis_Parked:
            case Axis_FixedPoint:
            case Axis_MoveOpenLoop: return;
            default: break;
        }
        // A drive whose link's last exchange went unanswered (the one that
        // found the fault, say) is not sent a stop that would wait out its
        // time-out on the same silence, nor is its status waited for while
        // another thread's command to it holds it (that command meets the
        // silence too): the fault's event, and the brake that tries that
        // drive again, would follow seconds later.
        if (a->LinkUnansweredInARow() > 0) {
            // Held by a command meeting the silence (a client's abort, a
            // tracking step), the axis takes its rest once that command has
            // given up, unless it was given another status meanwhile: left
            // as it was, a silent axis would read slewing on a stopped mount
            // until a restart.
            if (!a->TrySetAxisStatus(Axis_FixedPoint)) {
                const TAxisStatus held = a->AxisStatus();
                RunOnItsOwn([a, held] { a->ExchangeAxisStatus(held, Axis_FixedPoint); });
            }
            silent[n - 1] = true;
            RunnerLogError(RunnerFmt("Arrêt impossible de l'axe %s : le contrôleur ne répond pas", name.c_str()));
            return;
        }
        // The status first: a tracking step or a pulse under way on this axis
        // goes out before the stop or not at all.
        a->SetAxisStatus(Axis_FixedPoint);
        try {
            double countPerCyc = 0.0;
            a->SetAxisSpeed_and_Mode(0.0, countPerCyc);
            RunnerLogWarning("Axe arrêté : " + name);
        } catch (const std::exception& e) {
            silent[n - 1] = true;
            RunnerLogError(RunnerFmt("Arrêt impossible de l'axe %s : %s", name.c_str(), e.what()));
        }
    });
    return silent[0] ? 1 : silent[1] ? 2 : 0;
}

std::string TAxisThreadRunner::DriveFaultText() const {
    std::lock_guard g(FErrorLock);
    return FDriveFaultText;
}

std::string TAxisThreadRunner::DriveFaultShown() const {
    std::lock_guard g(FErrorLock);
    return FDriveFaultShown;
}

void TAxisThreadRunner::TakeDriveFaultPath(int AxisNumber, const platform::TToldText& Told) {
    const std::string& Text = Told.French;
    if (FDriveFaultPending.exchange(true)) {
        RunnerLogError("Défaut de contrôleur déjà signalé : " + Text);
        // A start taken since meets the same fault: it and the move it was
        // to replace end lost too (each end told once).
        std::string told = DriveFaultText();
        if (told.empty()) told = Text;
        EndMoveAndTell(FCurrentMoveId.load(), TMoveEndReason::MountLost, told);
        EndMoveAndTell(FReplacedMoveId.load(), TMoveEndReason::MountLost, told);
        return;
    }
    // The fault's axis is known from here until a restart: the one the
    // failure names (the drive's own texts carry the axis name,
    // "[...->Delta ..."), else the one whose stop below gets no answer.
    const std::string& n1 = FSettings->HWParam_Axe1.Name;
    const std::string& n2 = FSettings->HWParam_Axe2.Name;
    const auto named = [&](const std::string& n, const std::string& prefix) {
        return !n.empty() && Text.find(prefix + n) != std::string::npos;
    };
    int axis = AxisNumber == 1 || AxisNumber == 2 ? AxisNumber
               : named(n2, "->")                  ? 2
               : named(n1, "->")                  ? 1
                                                  : 0;
    FDriveFaultAxis = axis;
    try {
        RunnerLogError("Défaut de contrôleur : " + Text);
        if (FTestHooks->FaultStepHook) FTestHooks->FaultStepHook(TRunnerTestHooks::TFaultStep::FaultFound);
        // Clients read the mount moving while the axes a move or the hand
        // left turning slow down, the silent one until the moves have ended
        // (the watcher, which stops here, then looks at the answering ones
        // only).
        if (const TGlobalStatus s = GlobalStatus.load(); MountMovingState(s) || s == Gstat_Break_Emergency)
            NoteStoppedMoveSlowing();
        const int silent = StopReachableAxes();
        // Nothing tracks, slews or guides on until a restart says so; a
        // brake already applied stays.
        ChangeStateFromCurrent(Gstat_Stopped);
        if (axis == 0) axis = silent != 0 ? silent : named(n2, "") ? 2 : 1;
        FDriveFaultAxis = axis;
        {
            std::lock_guard g(FErrorLock);
            FDriveFaultText = Text;
            FDriveFaultShown = Told.Shown;
        }
        // Every move the fault lands in ends lost, once each: the one under
        // way (or the start the command thread is making), the one that
        // start was to replace, and a pass under way.
        EndMoveAndTell(FCurrentMoveId.load(), TMoveEndReason::MountLost, Text);
        EndMoveAndTell(FReplacedMoveId.load(), TMoveEndReason::MountLost, Text);
        if (FSatellitePass.Live()) EndMoveAndTell(FSatellitePass.MoveId(), TMoveEndReason::MountLost, Text);
        if (FTestHooks->FaultStepHook) FTestHooks->FaultStepHook(TRunnerTestHooks::TFaultStep::FaultStopped);
        if (OnDriveFault) {
            TRunnerEvent handler = OnDriveFault;
            platform::dispatcher().post([this, handler, alive = FAlive] {
                if (alive->load()) handler(*this);
            });
        } else {
            // Nobody to weigh a restart: the connection ends on the error.
            SetErrorMessage(Text, Told.Shown);
            DoDisconnectONError();
        }
    } catch (...) {
        // The fault path itself never fails its caller.
    }
}

void TAxisThreadRunner::CloseLinks() {
    // The axes' pulse threads end with the links (before the links' lock is
    // taken: a pulse under way sends under it).
    for (TAxisSingle* a : {Faxis_1.load(), Faxis_2.load()})
        if (a) a->StopPulseThread();
    std::unique_lock links(FLinksLock);
    std::exception_ptr first;
    for (TAxisSingle* a : {Faxis_1.load(), Faxis_2.load()}) {
        if (!a) continue;
        try {
            a->EndAxis();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    }
    if (first) std::rethrow_exception(first);
}

// ---------------------------------------------------------------- order loop

void TAxisThreadRunner::RaiseEndOfUntakenMove(const TPostedOrder& Order) {
    if (Order.MoveId == 0 || !OrderMovesMount(Order.Order)) return;
    if (!FMoveEnds.TakeEndEvent(Order.MoveId)) return;
    const TMoveEnd end = FMoveEnds.Find(Order.MoveId).value_or(TMoveEnd{});
    if (end.Reason == TMoveEndReason::Refused) {
        {
            std::lock_guard g(FErrorLock);
            FError_NonFatalMessage = end.Text;
        }
        Raise(OnStartSlewError);
    } else if (Order.Order == Order_UnPark) {
        // The mount stays parked.
        Raise(OnEndPark);
    } else {
        DoOnEndSlew();
    }
}

void TAxisThreadRunner::RaiseEndsOfReplacedMoves() {
    std::deque<TPostedOrder> replaced, ended;
    {
        std::lock_guard g(FReplacedLock);
        replaced.swap(FReplacedMoves);
        ended.swap(FEndsToTell);
    }
    for (const TPostedOrder& o : replaced) RaiseEndOfUntakenMove(o);
    for (const TPostedOrder& o : ended) RaiseEndOfEndedMove(o);
}

void TAxisThreadRunner::EndMoveAndTell(std::uint64_t MoveId, TMoveEndReason Reason, const std::string& Text) {
    if (MoveId == 0) return;
    FMoveEnds.End(MoveId, Reason, Text);
    const std::optional<TMoveEnd> m = FMoveEnds.Find(MoveId);
    if (!m || m->EndEventRaised) return;
    {
        std::lock_guard g(FReplacedLock);
        FEndsToTell.push_back(TPostedOrder{m->Order, {}, MoveId});
    }
    ++FReplacedPending;
    EventOrder.SetEvent();
}

void TAxisThreadRunner::RaiseEndOfEndedMove(const TPostedOrder& Order) {
    if (!FMoveEnds.TakeEndEvent(Order.MoveId)) return;
    switch (Order.Order) {
        case Order_UnPark:
            // Not unparked: the park's record stands.
            Raise(OnEndPark);
            break;
        case Order_FindHome:
        case Order_CalibAbs:
            Raise(OnEndFindHome);
            break;
        case Order_CompleteSatellitesTrack:
            Raise(OnCompleteSatSlew);
            break;
        default:
            DoOnEndSlew();
            break;
    }
}

std::function<void(int)> TAxisThreadRunner::WatchfulSleep(TGlobalStatus Runs, std::uint64_t Brakes) {
    return [this, Runs, Brakes, pause = Sleep](int Ms) {
        if (pause) pause(Ms);
        if (ActionInterrupted(Runs, Brakes)) throw TActionInterrupted{};
    };
}

void TAxisThreadRunner::OrderLoop() {
    while (!Terminated()) {
        if (FOrders.Empty() && FReplacedPending.load() == 0) EventOrder.Wait();
        EventOrder.ResetEvent();
        if (FReplacedPending.exchange(0) != 0) RaiseEndsOfReplacedMoves();
        const TPostedOrder order = FOrders.Take();
        // A move stopped while it waited is not started at all.
        // The end of a move (the watcher's orders) carries that move's id too.
        const bool newMove = order.MoveId != 0 && !IsInternalOrder(order.Order);
        const bool endedWaiting = newMove && FMoveEnds.HasEnded(order.MoveId);
        std::uint64_t replaced = 0;
        if (newMove && !endedWaiting) {
            replaced = FCurrentMoveId.exchange(order.MoveId);
            if (replaced == order.MoveId) replaced = 0;
        }
        try {
            if (FTestHooks->OrderTakenHook) FTestHooks->OrderTakenHook(order);
            if (endedWaiting) {
                RunnerLogWarning(RunnerFmt("Ordre %s ignoré : %s", OrderName(order.Order).c_str(),
                                           FMoveEnds.Find(order.MoveId).value_or(TMoveEnd{}).Text.c_str()));
                RaiseEndOfUntakenMove(order);
            } else if (OrderMovesMount(order.Order) &&
                       (Terminated() || GlobalStatus.load() == Gstat_DisConnecting)) {
                RunnerLogWarning(RunnerFmt("Ordre %s ignoré : déconnexion en cours", OrderName(order.Order).c_str()));
                FMoveEnds.End(order.MoveId, TMoveEndReason::Refused, "déconnexion en cours");
                RaiseEndOfUntakenMove(order);
            } else {
                FReplacedMoveId = replaced;
                HandleOrder(order);
            }
            if (replaced != 0) {
                // A new move that set out took the axes from the one under way;
                // a refused one left it going, and its end is still its own.
                if (FMoveEnds.Find(order.MoveId).value_or(TMoveEnd{}).Reason == TMoveEndReason::Refused) {
                    FReplacedMoveId = 0;
                    std::uint64_t expected = order.MoveId;
                    FCurrentMoveId.compare_exchange_strong(expected, replaced);
                } else {
                    EndReplacedMove();
                }
            }
        } catch (const EIONError& e) {
            // A drive that failed an exchange of an order takes the fault path
            // of every thread when the window weighs restarts; a failed restart
            // or the order to end still ends the thread.
            if (!OnDriveFault || order.Order == Order_AutoRestartErr || order.Order == Order_TerminateError) {
                OrderCompleted.SetEvent();
                throw;
            }
            TakeDriveFaultPath(0, ToldWithError(QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "%1 -> Erreur fatale : %2"),
                                                 OrderName(order.Order), e));
        } catch (...) {
            OrderCompleted.SetEvent();
            throw;
        }
        OrderCompleted.SetEvent();
        if (!FOrders.Empty()) EventOrder.SetEvent();
    }
}

void TAxisThreadRunner::HandleOrder(const TPostedOrder& o) {
    if (OrderSetAside(o)) return;
    switch (o.Order) {
        case Order_None:
        case Order_Offset:
        case Order_Raquette:
            break;
        case Order_Slew:
        case Order_FlipForceOtherSide:
            StartSlewOrder(o);
            break;
        case Order_EndSlew:
            // The mount tracks before the end is recorded: a client that
            // reads it (a synchronous slew's answer) or the window in the end
            // event may press or order at once, and finds a tracking mount.
            ChangeState(Gstat_SlewCompleted, Gstat_Tracking);
            EndCurrentMove(TMoveEndReason::Reached);
            // A move stopped before it set out, or replaced, has had its end
            // raised by the path that ended it.
            if (FMoveEnds.TakeEndEvent(EndedMoveId(o))) DoOnEndSlew();
            break;
        case Order_SideralStrack: {
            if (!StartTrackingFrom(GlobalStatus.load())) break;
            Raise(OnStartSideralTrack);
            break;
        }
        case Order_StopSideralStrack:
            StopTrackingOrder();
            break;
        case Order_StopLimits: {
            // The limit was seen while tracking, and that check has already
            // stopped the axes. A move ordered before it and taken since
            // (planned within the limits, or a homing on the rings' marks,
            // which the stop would leave waiting for marks that never pass)
            // is not stopped by it.
            const TGlobalStatus s = GlobalStatus.load();
            if (s == Gstat_SlewingTo || s == Gstat_ParkingTo || s == Gstat_AboutSlewingTo ||
                s == Gstat_SlewToSatellite || s == Gstat_AbsCalib || s == Gstat_FindHome || s == Gstat_Homing) {
                RunnerLogWarning("Limite d'élévation vue avant le mouvement en cours : le mouvement continue");
                break;
            }
            StopSiderealTracking();
            // The zenith's stop has its own event: nothing below the tube to
            // be saved from, so no safe place to offer.
            Raise(o.Args.A == kStopAtZenith ? OnStopAtZenith : OnStopOnlimits);
            break;
        }
        case Order_Park:
        case Order_ParkAZ:
            // A park the planning refuses (below the elevation limit, not a
            // place) is a refused order like a refused slew.
            try {
                if (o.Order == Order_Park ? ParkEquatorial(o.Args.A, o.Args.B) : ParkAltaz(o.Args.A, o.Args.B)) {
                    FParkPlace = TParkPlace{o.Order == Order_ParkAZ, o.Args.A, o.Args.B};
                    Raise(OnStartPark);
                }
                else if (FMoveEnds.TakeEndEvent(o.MoveId))
                    DoOnEndSlew();
            } catch (const ExceptionASTRO& e) {
                RefuseMove(o, e);
            }
            break;
        case Order_EndPark:
            // The watcher has set the parked state; a brake or a fault since
            // leaves the park unfinished.
            // The park's own record: a move that was to replace it and
            // stopped before it set out has left it to this end.
            if (GlobalStatus.load() != Gstat_Parked) {
                FMoveEnds.End(EndedMoveId(o), TMoveEndReason::Stopped, "parking interrompu");
                break;
            }
            // Reached once its record is written: a client whose Park has
            // returned reads the park's resting place, not the last park's.
            EndParkActions();
            FMoveEnds.End(EndedMoveId(o), TMoveEndReason::Reached);
            if (FMoveEnds.TakeEndEvent(EndedMoveId(o))) Raise(OnEndPark);
            break;
        case Order_UnPark:
            if (!UnparkActions()) {
                // A brake came under way: the unpark stops where it was.
                EndCurrentMove(TMoveEndReason::Stopped, "déparking interrompu");
                RaiseEndOfEndedMove(o);
                break;
            }
            EndCurrentMove(TMoveEndReason::Reached);
            if (FMoveEnds.TakeEndEvent(FCurrentMoveId.load())) Raise(OnUnPark);
            break;
        case Order_CalibAbs:
        case Order_FindHome:
            try {
                if (!(o.Order == Order_CalibAbs ? FHomingCalibration.StartAbsCalibration()
                                                : FHomingCalibration.StartFindHome())) {
                    EndCurrentMove(TMoveEndReason::Stopped, "état de la monture changé avant le départ");
                    RaiseEndOfEndedMove(o);
                    break;
                }
            } catch (const ExceptionASTRO& e) {
                RefuseMove(o, e);
                break;
            }
            // The move under way has ended as this one set out, before its start is shown.
            Raise(OnStartSlew);
            if (o.Order == Order_FindHome) Raise(OnStartFindHome);
            break;
        case Order_EndHomed:
            EndCurrentMove(TMoveEndReason::Reached);
            if (FMoveEnds.TakeEndEvent(EndedMoveId(o))) Raise(OnEndFindHome);
            break;
        case Order_Break:
            EmergencyErrorBreak();
            break;
        case Order_AutoRestartErr:
            AutoRestartMount();
            break;
        case Order_PrepareSatTrack:
            PrepareSatellitePass(o);
            break;
        case Order_EndSlewSatellitesPrepare:
            // A pre-positioning a stop ended reaches its place with its axes
            // put back on tracking: no pass begins, the stop's own order
            // (taken after this one) ends it.
            if (FSatellitePass.Held() || FMoveEnds.HasEnded(o.MoveId)) {
                RunnerLogWarning("Pré-positionnement arrêté : le passage ne commence pas");
                break;
            }
            BeginSatellitePass();
            break;
        case Order_AbortSatellitesWait:
            AbortSatelliteWait();
            break;
        case Order_CompleteSatellitesTrack:
            CompleteSatellitePass();
            break;
        case Order_AbortSatellitesSlew:
            // It ends at the loop's next tick; the indexes are rewound.
            FSatellitePass.Abort();
            RunnerLogWarning("Sequence suivi des satellites annulé !");
            break;
        case Order_TerminateError:
            Terminate();
            throw std::runtime_error(ErrorMessage());
    }
}

bool TAxisThreadRunner::OrderSetAside(const TPostedOrder& o) {
    // The mount's state decides first: a refused order is shown, never
    // fatal; one with nothing to do in this state is dropped silently.
    std::string refusal;
    const TGlobalStatus state = GlobalStatus.load();
    // A mount kept stopped on a drive fault sets out on nothing (the restart
    // the operator declined included).
    if (FFaultKept.load() && (kRequestedMovingOrders & OrderBit(o.Order)) != 0) {
        const platform::TToldText kept = FaultKeptRefusal();
        RunnerLogWarning(RunnerFmt("Ordre %s refusé : %s", OrderName(o.Order).c_str(), kept.French.c_str()));
        RefuseMove(o, ExceptionASTRO(kept));
        return true;
    }
    switch (OrderVerdict(state, o.Order, &refusal)) {
        case TOrderVerdict::Taken:
            break;
        case TOrderVerdict::Ignored:
            RunnerLog(RunnerFmt("Ordre %s sans objet dans l'état %d : ignoré", OrderName(o.Order).c_str(), int(state)));
            return true;
        case TOrderVerdict::Refused:
            RunnerLogWarning(RunnerFmt("Ordre %s refusé : %s", OrderName(o.Order).c_str(), refusal.c_str()));
            RefuseMove(o, ExceptionASTRO(refusal));
            return true;
    }
    // The end of a move another move has replaced since (it was posted before
    // the new one set out) is not the end of what now moves.
    if (IsInternalOrder(o.Order) && o.MoveId != 0) {
        const std::uint64_t current = FCurrentMoveId.load();
        if (current != o.MoveId && !FMoveEnds.HasEnded(current)) {
            RunnerLogWarning(RunnerFmt("%s d'un mouvement remplacé : ignoré", OrderName(o.Order).c_str()));
            return true;
        }
    }
    return false;
}

void TAxisThreadRunner::RefuseMove(const TPostedOrder& o, const ExceptionASTRO& e) {
    FMoveEnds.End(o.MoveId, TMoveEndReason::Refused, e.what());
    // A move refused before it began leaves the mount as it was.
    if (GlobalStatus.load() == Gstat_AboutSlewingTo) ChangeState(Gstat_AboutSlewingTo, Gstat_Tracking);
    {
        std::lock_guard g(FErrorLock);
        FError_NonFatalMessage = e.what();
    }
    // A notice the operator closes when they like: the command thread never
    // waits on it (the client whose order it was gets the refusal from the
    // move's end).
    ShowNonFatalError(e.Shown());
    if (FMoveEnds.TakeEndEvent(o.MoveId)) Raise(OnStartSlewError);
    RunnerLogError(std::string("Pointage, erreur : ") + e.what());
}

// A slew to the place asked, or to where the mount points now on the other
// side of the pier.
void TAxisThreadRunner::StartSlewOrder(const TPostedOrder& o) {
    try {
        bool started;
        if (o.Order == Order_FlipForceOtherSide) {
            Tinfos_Astro_Positionner astro;
            RetrieveInfos_ASTRO(astro);
            started = MoveToExe(true, astro.Alpha_Apparent, astro.Delta_Apparent);
        } else {
            started = MoveToExe(false, o.Args.A, o.Args.B);
        }
        if (started)
            Raise(OnStartSlew);
        else if (FMoveEnds.TakeEndEvent(o.MoveId))
            DoOnEndSlew();
    } catch (const ExceptionASTRO& e) {
        RefuseMove(o, e);
    } catch (const std::exception& e) {
        RunnerLogError(std::string("Pointage, erreur fatale : ") + e.what());
        throw;
    }
}

// ---------------------------------------------------------------- satellite pass orders

void TAxisThreadRunner::PrepareSatellitePass(const TPostedOrder& o) {
    FSatellitePass.Prepare();
    try {
        // One stopped before it set out has ended: its caller is told so.
        if (!SlewToSatelliteStart()) RaiseEndOfEndedMove(o);
    } catch (const ExceptionASTRO& e) {
        RefuseMove(o, e);
    }
}

void TAxisThreadRunner::BeginSatellitePass() {
    EndCurrentMove(TMoveEndReason::Reached);
    // Its end event is the one below.
    FMoveEnds.TakeEndEvent(FCurrentMoveId.load());
    // The wait and the pass are a move of their own: a cancel, an early end
    // of the loop or a drive fault under way ends it with its reason.
    const std::uint64_t pass = FMoveEnds.Begin(Order_CompleteSatellitesTrack);
    FSatellitePass.Begin(pass);
    FCurrentMoveId = pass;
    Raise(OnEndSlewSatPrepare);
    if (TimerSatellites) TimerSatellites->SetEnabled(true);
}

void TAxisThreadRunner::StopTrackingOrder() {
    const TGlobalStatus from = GlobalStatus.load();
    // A move or a pass under way stops with the tracking.
    const std::uint64_t current = FCurrentMoveId.load();
    EndCurrentMove(TMoveEndReason::Stopped, "suivi arrêté");
    if (from == Gstat_AbsCalib || from == Gstat_FindHome || from == Gstat_Homing || from == Gstat_CalibrateHOME)
        FMoveDeadlineNs = 0;
    if (SatellitePassState(from)) {
        if (TimerSatellites) TimerSatellites->SetEnabled(false);
        FSatellitePass.Left();
    }
    if (MountMovingState(from)) NoteStoppedMoveSlowing();
    {
        // The state first, then the drives, under the brake's lock: a brake
        // that came meanwhile keeps the mount (and has stopped the drives).
        // Guide pulses starting or ending meanwhile move the mount between
        // tracking and guided, the watcher a move to its end: whatever free
        // state the mount is in now is the one this order stops.
        FMoveStart.Run([this] {
            if (ChangeStateFromCurrent(Gstat_Stopped, state_changes_detail::kFree)) StopSiderealTracking();
        });
    }
    // The move it ended ends for the window and the clients first.
    if (const std::optional<TMoveEnd> m = FMoveEnds.Find(current); m && m->Ended())
        RaiseEndOfEndedMove({m->Order, {}, current});
    Raise(OnStopSideralTrack);
}

bool TAxisThreadRunner::StartTrackingFrom(TGlobalStatus From) {
    // The mount stood still (a stop, a limit's): the target locked before
    // lies where the sky has turned away from, and is no object lost.
    // Tracking follows from where the tube stands.
    if (IsAltAzMount() && !TrackingOrGuided(From)) SetLockedRA_DEC2CurrentPos(2.0);
    return FMoveStart.Run([&] {
        if (!ChangeState(From, Gstat_Tracking)) return false;
        StartSiderealTracking();
        return true;
    });
}

void TAxisThreadRunner::AbortSatelliteWait() {
    const TGlobalStatus from = GlobalStatus.load();
    // The axes slow down from the pass's or the pre-positioning's speeds.
    if (MountMovingState(from)) NoteStoppedMoveSlowing();
    RunnerLogWarning("Va annuler de la séquence de suivi des satellites !");
    const std::uint64_t current = FCurrentMoveId.load();
    EndCurrentMove(TMoveEndReason::Stopped, "attente du satellite annulée");
    if (TimerSatellites) TimerSatellites->SetEnabled(false);
    FSatellitePass.Left();  // the logs of a pass that began meanwhile
    // Its end event once (a brake or the loop's end may have raised it).
    if (FMoveEnds.TakeEndEvent(current)) DoOnEndSlew();
    // From whichever step of the pass the mount is in now: the watcher may
    // have ended the pre-positioning meanwhile.
    bool tracks = false;
    {
        FMoveStart.Run([&] {
            if (ChangeStateFromCurrent(Gstat_Tracking, kSatellitePassStates)) {
                StartSiderealTracking();
                tracks = true;
            }
        });
    }
    if (tracks) {
        AnchorAltazTargetAfterPass();
        Raise(OnStartSideralTrack);
    }
}

void TAxisThreadRunner::AnchorAltazTargetAfterPass() {
    // The target locked before the pass lies where the pass began: tracking
    // goes on from where the pass left the mount, its target anchored there
    // once the axes have settled, as after a hand-pad move.
    if (IsAltAzMount()) SetLockedRA_DEC2CurrentPos(2.0);
}

void TAxisThreadRunner::CompleteSatellitePass() {
    const TGlobalStatus from = GlobalStatus.load();
    const TSatellitePassEnd end = FSatellitePass.TakeEnd();
    const TMoveEndReason reason = end.Reason;
    const std::string& why = end.Text;
    const std::string& whyShown = end.Shown;
    const bool aborted = end.Aborted;
    const std::uint64_t pass = FSatellitePass.MoveId();
    if (from != Gstat_WaitForSatellite && from != Gstat_TrackSatellite) {
        // The mount left the pass meanwhile (a fault, a brake, a stop): the
        // end is handed over, nothing moves.
        if (reason == TMoveEndReason::None) return;
        FMoveEnds.End(pass, reason, why);
        if (FMoveEnds.TakeEndEvent(pass)) Raise(OnCompleteSatSlew);
        return;
    }
    if (reason == TMoveEndReason::MountLost) {
        // A drive fault: its path has stopped what answers and tells the
        // window; no exchange here would reach the silent drive.
        FMoveEnds.End(pass, reason, why);
        if (FMoveEnds.TakeEndEvent(pass)) Raise(OnCompleteSatSlew);
        return;
    }
    // The axes slow down from the pass's speeds: clients read the mount as
    // moving until they have.
    NoteStoppedMoveSlowing();
    if (reason != TMoveEndReason::None) {
        // Ended early: the loop has stopped both axes; the mount stays
        // stopped where it is, and the window is told why.
        {
            FMoveStart.Run([&] {
                if (ChangeState(from, Gstat_Stopped)) {
                    try {
                        StopSiderealTracking();
                    } catch (const std::exception& e) {
                        RunnerLogError(std::string("Arrêt des axes en fin de passage : ") + e.what());
                    }
                }
            });
        }
        FMoveEnds.End(pass, reason, why);
        Global_ErrorDisp(platform::uiFormat(
            kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Suivi du satellite interrompu : %1"),
            {whyShown}));
        if (FMoveEnds.TakeEndEvent(pass)) Raise(OnCompleteSatSlew);
        return;
    }
    bool tracks = false;
    {
        FMoveStart.Run([&] {
            if (ChangeState(from, Gstat_Tracking)) {
                ResumeTrackingAxis2();
                ResumeTrackingAxis1();
                tracks = true;
            }
        });
    }
    if (tracks) AnchorAltazTargetAfterPass();
    FMoveEnds.End(pass, aborted ? TMoveEndReason::Stopped : TMoveEndReason::Reached,
                  aborted ? "suivi du satellite annulé" : "");
    if (FMoveEnds.TakeEndEvent(pass)) Raise(OnCompleteSatSlew);
}

}  // namespace zarvik
