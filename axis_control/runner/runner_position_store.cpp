// The last known position and the reference, stored in the settings store in
// one transaction, off the status tick (runner_position_store.h).
#include "axis_control/runner/runner_position_store.h"

#include <mutex>
#include <string>

#include "axis_control/runner/runner_log.h"
#include "axis_control/timer/thread_priority.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"

namespace zarvik {

void TPositionStore::Write(const TStoredPosition& P) {
    try {
        SettingsTransaction t;
        SaveLastKnownInfos(P.Axis1, P.Axis2, P.Astro);
        SavePositionReference(P.Ref, FMountType);
        t.Commit();
    } catch (const std::exception& e) {
        RunnerLogError(std::string("Enregistrement de la dernière position impossible : ") + e.what());
    }
}

void TPositionStore::Store(const TStoredPosition& P) {
    {
        std::unique_lock g(FLock);
        if (!FStopped) {
            FPending = P;
            if (!FThread.joinable()) {
                FThread = std::thread([this] {
                    SetCurrentThreadName("Zarvik_PosStore");
                    // Started from the status timer, the thread would keep its
                    // real-time class: the settings file's writes and syncs
                    // wait behind the timing work, never the other way round.
                    SetCurrentThreadPriority(TThreadPriority::tpNormal);
                    std::unique_lock l(FLock);
                    for (;;) {
                        FWake.wait(l, [this] { return FPending.has_value() || FStopped; });
                        if (FPending) {
                            const TStoredPosition job = *FPending;
                            FPending.reset();
                            l.unlock();
                            Write(job);
                            l.lock();
                            continue;
                        }
                        if (FStopped) return;
                    }
                });
            }
            FWake.notify_one();
            return;
        }
    }
    Write(P);
}

void TPositionStore::Stop() {
    {
        std::lock_guard g(FLock);
        FStopped = true;
    }
    FWake.notify_one();
    if (FThread.joinable() && FThread.get_id() != std::this_thread::get_id()) FThread.join();
}

}  // namespace zarvik
