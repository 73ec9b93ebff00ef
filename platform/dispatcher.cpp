#include "platform/dispatcher.h"

#include <atomic>
#include <exception>

namespace platform {

bool DirectDispatcher::serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

QueueDispatcher::QueueDispatcher() : mainThread_(std::this_thread::get_id()) {}

void QueueDispatcher::post(std::function<void()> call) {
    {
        std::lock_guard g(lock_);
        queue_.push_back(std::move(call));
    }
    queued_.notify_all();
}

void QueueDispatcher::invoke(const std::function<void()>& call) {
    if (onMainThread()) {
        call();
        return;
    }
    // The completion lives on this (the waiting) thread, and the main thread
    // touches it only under its lock and never after it has said "done": the
    // exception travels back in one hand-over, and only this thread ever
    // releases it, so nothing of it is freed under a caller still reading it.
    struct Completion {
        TRankedMutex m{lock_rank::DispatcherCompletion};
        TRankedCondition cv;
        bool done = false;
        std::exception_ptr error;
    } completion;
    post([&completion, &call] {
        std::exception_ptr error;
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard g(completion.m);
        completion.error = std::move(error);
        completion.done = true;
        // Under the lock: the waiter cannot leave (and free the completion)
        // before this call is over.
        completion.cv.notify_all();
    });
    std::exception_ptr error;
    {
        std::unique_lock g(completion.m);
        completion.cv.wait(g, [&] { return completion.done; });
        error = std::move(completion.error);
    }
    if (error) std::rethrow_exception(error);
}

int QueueDispatcher::runPending() {
    // The calls queued now, taken one at a time: a call that waits and
    // serves the queue meanwhile runs those queued behind it (taken as a
    // batch, they would wait for it, and it for them).
    std::size_t queued = 0;
    {
        std::lock_guard g(lock_);
        queued = queue_.size();
    }
    int n = 0;
    for (; queued > 0; --queued) {
        std::function<void()> call;
        {
            std::lock_guard g(lock_);
            if (queue_.empty()) break;
            call = std::move(queue_.front());
            queue_.pop_front();
        }
        // A posted call that throws must not take the other queued calls with it.
        try {
            call();
        } catch (...) {
        }
        ++n;
    }
    return n;
}

std::size_t QueueDispatcher::pendingCount() const {
    std::lock_guard g(lock_);
    return queue_.size();
}

bool QueueDispatcher::serveUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        runPending();
        if (condition()) return true;
        std::unique_lock g(lock_);
        if (queued_.wait_until(g, std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5)),
                               [&] { return !queue_.empty(); }))
            continue;
        if (std::chrono::steady_clock::now() >= deadline) {
            g.unlock();
            runPending();
            return condition();
        }
    }
}

namespace {
DirectDispatcher directDispatcher;
std::atomic<MainThreadDispatcher*> installed{nullptr};
}  // namespace

MainThreadDispatcher& dispatcher() {
    MainThreadDispatcher* d = installed.load();
    return d ? *d : directDispatcher;
}

void setDispatcher(MainThreadDispatcher* d) { installed.store(d); }

}  // namespace platform
