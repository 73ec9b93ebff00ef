#pragma once
// The core's only road to the user interface's thread.
//
// invoke: run a call on the main thread and wait for it; an exception thrown by
//         the call is rethrown in the caller. Called on the main thread itself,
//         the call runs at once.
// post:   queue a call for the main thread and return.
// serveUntil: on the main thread, keep running queued calls until the
//         condition holds or the time-out passes (the message pumping waits).
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank DispatcherQueue;
extern const TLockRank DispatcherCompletion;
}  // namespace platform::lock_rank

namespace platform {

class MainThreadDispatcher {
public:
    virtual ~MainThreadDispatcher() = default;
    virtual void invoke(const std::function<void()>& call) = 0;
    virtual void post(std::function<void()> call) = 0;
    // Returns the condition's last value.
    virtual bool serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) = 0;
    virtual bool onMainThread() const = 0;
};

// Runs everything at once on the calling thread: the program without a user
// interface, and the default before one is installed.
class DirectDispatcher final : public MainThreadDispatcher {
public:
    void invoke(const std::function<void()>& call) override { call(); }
    void post(std::function<void()> call) override { call(); }
    bool serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) override;
    bool onMainThread() const override { return true; }
};

// A queue drained by the thread that created it (a test's thread stands for the
// main thread).
class QueueDispatcher final : public MainThreadDispatcher {
public:
    QueueDispatcher();
    void invoke(const std::function<void()>& call) override;
    void post(std::function<void()> call) override;
    bool serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) override;
    bool onMainThread() const override { return std::this_thread::get_id() == mainThread_; }

    // Runs the calls queued so far; returns how many ran. Main thread only.
    int runPending();
    std::size_t pendingCount() const;

private:
    std::thread::id mainThread_;
    mutable TRankedMutex lock_{lock_rank::DispatcherQueue};
    TRankedCondition queued_;
    std::deque<std::function<void()>> queue_;
};

// The process-wide dispatcher (a DirectDispatcher until one is installed).
MainThreadDispatcher& dispatcher();
// Installs a dispatcher; nullptr restores the direct one. The caller keeps it alive.
void setDispatcher(MainThreadDispatcher* d);

}  // namespace platform
