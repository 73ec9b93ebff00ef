// The last known position and the reference, stored in the settings store in
// one transaction, off the status tick: a store rewrites the settings file,
// which costs far more than reading both drives.
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/timer/thread_priority.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"

namespace zarvik {

void TAxisThreadRunner::WriteStoredPosition(const TStoredPosition& P) {
    try {
        SettingsTransaction t;
        SaveLastKnownInfos(P.Axis1, P.Axis2, P.Astro);
        SavePositionReference(P.Ref, FSettings->GenParam.MounType);
        t.Commit();
    } catch (const std::exception& e) {
        RunnerLogError(std::string("Enregistrement de la dernière position impossible : ") + e.what());
    }
}

void TAxisThreadRunner::StorePosition(const TStoredPosition& P) {
    {
        std::unique_lock g(FStoreLock);
        if (!FStoreStopped) {
            FStorePending = P;
            if (!FStoreThread.joinable()) {
                FStoreThread = std::thread([this] {
                    SetCurrentThreadName("Zarvik_PosStore");
                    // Started from the status timer, the thread would keep its
                    // real-time class: the settings file's writes and syncs
                    // wait behind the timing work, never the other way round.
                    SetCurrentThreadPriority(TThreadPriority::tpNormal);
                    std::unique_lock l(FStoreLock);
                    for (;;) {
                        FStoreWake.wait(l, [this] { return FStorePending.has_value() || FStoreStopped; });
                        if (FStorePending) {
                            const TStoredPosition job = *FStorePending;
                            FStorePending.reset();
                            l.unlock();
                            WriteStoredPosition(job);
                            l.lock();
                            continue;
                        }
                        if (FStoreStopped) return;
                    }
                });
            }
            FStoreWake.notify_one();
            return;
        }
    }
    WriteStoredPosition(P);
}

void TAxisThreadRunner::StopPositionWriter() {
    {
        std::lock_guard g(FStoreLock);
        FStoreStopped = true;
    }
    FStoreWake.notify_one();
    if (FStoreThread.joinable() && FStoreThread.get_id() != std::this_thread::get_id()) FStoreThread.join();
}

}  // namespace zarvik
