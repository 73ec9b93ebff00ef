#pragma once
// THiResTimer: the periodic timer of the mount's real-time work.
//
// Each open timer owns one worker thread that sleeps to absolute CLOCK_MONOTONIC
// deadlines (open time + k x Interval, so the period never drifts) and runs the
// handler there, never on a system thread. Hence a handler may take locks, talk
// to the drives and overrun its period:
//   - it is never re-entered by its own timer;
//   - ticks that fall due while it runs collapse into one: after an overrun the
//     handler runs once more at once, then again on the original grid;
//   - an exception it raises is swallowed (and logged), the next tick runs it again;
//   - it may change its own timer (disable it, change the interval) without a
//     deadlock: the worker then ends when the handler returns.
//
// Usage: assign OnTimer, Interval and Resolution first, set Enabled to true last.
// Changing Enabled, Interval or Resolution closes the running worker (waiting
// for a handler in progress to return) and opens a new one with the new values.
// Closing from the main thread keeps serving the main-thread dispatcher while it
// waits, so a handler that is inside an invoke to the main thread can finish.
//
// Every worker is joined by the timer (at the next close or open, or in the
// destructor). Owners disable a timer before destroying it; the destructor must
// not run on the timer's own worker.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "axis_control/timer/thread_priority.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank TimerSwitch;
extern const TLockRank TimerHandler;
extern const TLockRank TimerGate;
extern const TLockRank TimerWorkerEnd;
}  // namespace platform::lock_rank

namespace zarvik {

class EHiResTimer : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class THiResTimer {
public:
    using TNotifyEvent = std::function<void(THiResTimer& Sender)>;

    // Disabled, Interval 1000 ms, Resolution 100 ms, no handler, no thread.
    explicit THiResTimer(std::string name = {});
    ~THiResTimer();
    THiResTimer(const THiResTimer&) = delete;
    THiResTimer& operator=(const THiResTimer&) = delete;

    bool Enabled() const { return FEnabled.load(); }
    // Unchanged value: nothing. Otherwise the timer is closed and reopened; an
    // open that fails raises EHiResTimer (a negative Resolution std::range_error)
    // and leaves the timer closed.
    void SetEnabled(bool value);

    // Milliseconds; 0 or less keeps the timer closed without an error.
    int Interval() const { return FInterval.load(); }
    void SetInterval(int ms);

    // Milliseconds; kept for the callers' settings (the deadlines are exact
    // whatever its value), a negative value makes the next open fail.
    int Resolution() const { return FResolution.load(); }
    void SetResolution(int ms);

    // A null handler first disables the timer (closing a running one), then is
    // stored. Storing a handler never opens the timer.
    void SetOnTimer(TNotifyEvent handler);
    bool HasOnTimer() const;

    const std::string& Name() const { return name_; }

    // Priority given to each new worker (read at open).
    std::atomic<TThreadPriority> TimerTHPriority{TThreadPriority::tpHighest};

    // True while a worker is open.
    bool IsRunning() const { return running_.load(); }

    // Inside the handler: the monotonic time at which the tick being handled was
    // due (the latest of collapsed ticks). Lateness = now - ScheduledTime().
    std::chrono::steady_clock::time_point ScheduledTime() const;

private:
    struct Worker;

    void UpdateTimer();
    void OpenTimer();
    void CloseTimer();
    void WorkerLoop(Worker* w);
    void waitEnded(Worker& w);
    void joinRetired(bool onlyEnded);

    const std::string name_;
    std::atomic<int> FInterval{1000};
    std::atomic<int> FResolution{100};
    std::atomic<bool> FEnabled{false};

    // Shared so that a tick takes the handler without copying it.
    mutable platform::TRankedMutex handlerLock_{platform::lock_rank::TimerHandler};
    std::shared_ptr<const TNotifyEvent> FOnTimer;

    // Serialises close-and-reopen; held while waiting for a worker to end.
    platform::TRankedMutex TimerCriticalSection{platform::lock_rank::TimerSwitch};
    std::unique_ptr<Worker> current_;
    // Workers closed from inside their own handler, still to be joined.
    std::vector<std::unique_ptr<Worker>> retired_;
    std::atomic<bool> running_{false};

    // Keeps a new worker from calling the handler while a closed one (closed from
    // inside its own handler) is still in it.
    platform::TRankedMutex gateLock_{platform::lock_rank::TimerGate};
    platform::TRankedCondition gateCv_;
    bool handlerBusy_ = false;

    std::atomic<std::int64_t> scheduledNs_{0};
};

}  // namespace zarvik
