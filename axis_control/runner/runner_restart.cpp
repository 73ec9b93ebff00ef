// The restart after a motion fault: the window, having braked both axes on a
// controller fault, asks for it; the command thread clears the drives' faults,
// sets the phases and the reference again from the accelerometers (or the
// absolute rings) and tracks again, without a new connection.
#include <chrono>
#include <stdexcept>
#include <thread>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "platform/dispatcher.h"

namespace zarvik {

void TAxisThreadRunner::PerformAutoRestartMountAfterError() {
    RunnerLogWarning("Démarrage de l'AUTO-START' aprés erreur");
    FLastRestartDone = false;
    const std::uint32_t before = FRestartsEnded.load();
    OrderCompleted.ResetEvent();
    if (!PostOrder(Order_AutoRestartErr))
        throw platform::ETold(platform::toldText(
            kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner",
                                            "Erreur fatale : pas de redémarrage possible, le processus de suivi est "
                                            "terminé")));
    // Waits for this restart itself (an order that was running when it was
    // posted completes first), or for the end of the thread. The main thread
    // keeps serving the command thread's events meanwhile: an event the
    // restart raises never holds it until the time-out.
    const auto ended = [this, before] { return FRestartsEnded.load() != before || Finished(); };
    bool done;
    auto& d = platform::dispatcher();
    if (d.onMainThread()) {
        done = d.serveUntil(ended, AutoRestartWait);
    } else {
        const auto deadline = std::chrono::steady_clock::now() + AutoRestartWait;
        while (!(done = ended()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!done)
        throw platform::ETold(platform::toldFormat(
            kRunnerTexts, QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Erreur fatale : pas de redémarrage aprés %1 sec"),
            {std::to_string(AutoRestartWait.count() / 1000)}));
    // A restart that failed ends the command thread: the caller hears of it
    // here, at once, not only from the events that follow.
    if (!FLastRestartDone.load()) {
        std::string text;
        {
            std::lock_guard g(FErrorLock);
            text = FLastRestartError;
        }
        if (text.empty())
            throw platform::ETold(platform::toldText(
                kRunnerTexts,
                QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Erreur fatale : le redémarrage automatique a échoué")));
        throw platform::ETold({text, ShownText(text)});
    }
}

void TAxisThreadRunner::AutoRestartMount() {
    struct TEnded {
        std::atomic<std::uint32_t>& count;
        ~TEnded() { count.fetch_add(1); }
    } ended{FRestartsEnded};
    {
        std::lock_guard g(FErrorLock);
        FLastRestartError.clear();
    }
    try {
        if (!RestartAxes()) {
            // A brake came under way: the mount stays braked, the restart
            // has not happened (the window hears of it as of a failure).
            std::lock_guard g(FErrorLock);
            FLastRestartError =
                QT_TRANSLATE_NOOP("zarvik::TAxisThreadRunner", "Redémarrage interrompu par un freinage d'urgence");
            return;
        }
    } catch (const std::exception& e) {
        std::lock_guard g(FErrorLock);
        FLastRestartError = e.what();
        throw;
    }
    FLastRestartDone = true;
    // The fault that led here is over: the timers take the drives again.
    FDriveFaultPending = false;
    if (EventAllStarted) EventAllStarted->SetEvent();
}

bool TAxisThreadRunner::RestartAxes() {
    RunnerLogWarning("Autorestart, en cours...");
    TAxisSingle* a1 = Faxis_1.load();
    TAxisSingle* a2 = Faxis_2.load();
    const TGlobalStatus from = GlobalStatus.load();
    // The restart's waits (phases, brakes) look for a brake after each one;
    // the mount tracks again only when none came.
    const std::uint64_t brakes = BrakesSoFar();
    FActionPause = WatchfulSleep(Gstat_Unknown, brakes);
    struct TPausesBack {
        TAxisThreadRunner& r;
        ~TPausesBack() {
            r.FActionPause = nullptr;
            for (TAxisSingle* a : {r.Faxis_1.load(), r.Faxis_2.load()})
                if (a) a->Sleep = r.Sleep;
        }
    } back{*this};
    const TSettings live = CurrentSettings();
    const TGeneral_Parameters& general = live->GenParam;
    try {
        a1->ResetErrorFlags();
        a2->ResetErrorFlags();
        a1->ZeroErrPosition();
        a2->ZeroErrPosition();
        GetinfosAxesFromNow(false);
        if (!general.IsAbsoluteEnc) {
            StartFromAccelerometers(true);
        } else {
            GetinfosAxesFromNow(false);
            StartFromAbsoluteEncoders();
        }
    } catch (const TActionInterrupted&) {
        RunnerLogError("Redémarrage interrompu : la monture a été freinée");
        return false;
    }
    TMoveStart restart;
    restart.SetOut = [&](auto&) {
        if (ActionInterrupted(Gstat_Unknown, brakes) || !ChangeState(from, Gstat_Tracking)) {
            RunnerLogError("Redémarrage interrompu : la monture a été freinée");
            return TSetOut::NotStarted;
        }
        StartSiderealTracking();
        return TSetOut::Started;
    };
    restart.Replaces = false;
    if (StartOneMove(restart) != TSetOut::Started) return false;
    if (!general.IsAbsoluteEnc) {
        std::lock_guard g(FAccelLock);
        if (FAbsolutePosAccel) FAbsolutePosAccel->StartPooling(general.AbsAccelePosParams.PoolTimeMs);
    }
    return true;
}

}  // namespace zarvik
