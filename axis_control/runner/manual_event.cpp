/*
 * Keeps one flag under a lock: setting it wakes the waiters, and it stays set until reset, so a
 * wait begun while it is set returns at once.
 */
#include "axis_control/runner/manual_event.h"

#include "platform/dispatcher.h"

namespace zarvik {

void TManualEvent::SetEvent() {
    {
        std::lock_guard g(lock_);
        set_ = true;
    }
    cv_.notify_all();
}

void TManualEvent::ResetEvent() {
    std::lock_guard g(lock_);
    set_ = false;
}

bool TManualEvent::IsSet() const {
    std::lock_guard g(lock_);
    return set_;
}

bool TManualEvent::WaitFor(std::chrono::milliseconds Timeout) {
    std::unique_lock g(lock_);
    return cv_.wait_for(g, Timeout, [this] { return set_; });
}

void TManualEvent::Wait() {
    std::unique_lock g(lock_);
    cv_.wait(g, [this] { return set_; });
}

bool TManualEvent::WaitServing(std::chrono::milliseconds Timeout) {
    auto& d = platform::dispatcher();
    // lock_ is taken only inside IsSet, so work served here may itself set the event.
    if (d.onMainThread()) return d.serveUntil([this] { return IsSet(); }, Timeout);
    return WaitFor(Timeout);
}

}  // namespace zarvik
