#pragma once
// TSideSender: a thread that runs one job beside its caller's, for the pass
// loop to send one axis's speed change while it sends the other's itself,
// each on its own drive's link: neither change waits for the other's
// replies (one to three each, any of which a busy computer may hold for
// milliseconds).
//
// One job at a time, handed over and waited for by one thread (the loop's).
// The hand-over takes no lock: the job and its end pass through one atomic
// word (a futex wait), so the side thread holds nothing but what its job
// takes, and the caller may hold any lock its job's takes allow.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

#include "axis_control/timer/thread_priority.h"

namespace zarvik {

class TSideSender {
public:
    TSideSender() = default;
    // Waits for a job under way, then ends the thread.
    ~TSideSender();
    TSideSender(const TSideSender&) = delete;
    TSideSender& operator=(const TSideSender&) = delete;

    // Makes the side thread, at Priority (the caller's own, so that its jobs
    // are not left behind the computer's other work), unless it is made
    // already: a caller that knows a job is near makes it ahead of time
    // instead of at that job (a thread takes some tenths of a millisecond
    // to make).
    void Ready(TThreadPriority Priority);
    // Starts Job on the side thread (made now unless Ready made it) and
    // returns at once. Wait for it before the next.
    void Start(std::function<void()> Job, TThreadPriority Priority);
    // Waits for the job started last to end, and rethrows what it threw.
    void Wait();

private:
    enum : std::uint32_t { kIdle, kJob, kDone, kStop };
    void Run(TThreadPriority Priority);

    std::atomic<std::uint32_t> FState{kIdle};
    // Written by the caller before kJob, read by the side thread after it;
    // the failure the other way round with kDone.
    std::function<void()> FJob;
    std::exception_ptr FFailure;
    std::thread FThread;
};

}  // namespace zarvik
