#pragma once
// A manual-reset event: stays signalled until reset. WaitServing, for the main
// thread, keeps serving the main-thread dispatcher while it waits, so a worker
// that is inside an invoke to the main thread is never left hanging by it.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/ranked_mutex.h"

namespace zarvik {

class TManualEvent {
public:
    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    // True when signalled within the time-out.
    bool WaitFor(std::chrono::milliseconds Timeout);
    void Wait();
    // As WaitFor; on the main thread the dispatcher's queue is served meanwhile.
    bool WaitServing(std::chrono::milliseconds Timeout);

private:
    mutable platform::TRankedMutex lock_{platform::lock_rank::RunnerManualEvent};
    platform::TRankedCondition cv_;
    bool set_ = false;
};

}  // namespace zarvik
