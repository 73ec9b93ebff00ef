#include "axis_control/runner/side_sender.h"

#include <utility>

namespace zarvik {

TSideSender::~TSideSender() {
    if (!FThread.joinable()) return;
    std::uint32_t s;
    while ((s = FState.load(std::memory_order_acquire)) == kJob) FState.wait(s, std::memory_order_acquire);
    FState.store(kStop, std::memory_order_release);
    FState.notify_all();
    FThread.join();
}

void TSideSender::Ready(TThreadPriority Priority) {
    if (!FThread.joinable()) FThread = std::thread([this, Priority] { Run(Priority); });
}

void TSideSender::Start(std::function<void()> Job, TThreadPriority Priority) {
    FJob = std::move(Job);
    FFailure = nullptr;
    Ready(Priority);
    FState.store(kJob, std::memory_order_release);
    FState.notify_all();
}

void TSideSender::Wait() {
    std::uint32_t s;
    while ((s = FState.load(std::memory_order_acquire)) == kJob) FState.wait(s, std::memory_order_acquire);
    FJob = nullptr;
    if (FFailure) std::rethrow_exception(std::exchange(FFailure, nullptr));
}

void TSideSender::Run(TThreadPriority Priority) {
    SetCurrentThreadPriority(Priority);
    for (;;) {
        std::uint32_t s;
        while ((s = FState.load(std::memory_order_acquire)) == kIdle || s == kDone)
            FState.wait(s, std::memory_order_acquire);
        if (s == kStop) return;
        try {
            FJob();
        } catch (...) {
            FFailure = std::current_exception();
        }
        FState.store(kDone, std::memory_order_release);
        FState.notify_all();
    }
}

}  // namespace zarvik
