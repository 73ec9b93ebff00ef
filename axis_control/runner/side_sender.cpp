#include "axis_control/runner/side_sender.h"

#include <cstddef>
#include <memory>
#include <utility>

namespace zarvik {

namespace {

// The stack the side thread touches at its start: some times what a drive
// change's calls take.
constexpr std::size_t kStackTouched = 64 * 1024;

}  // namespace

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
    // A new thread's first allocation sets up its share of the heap, and its
    // stack's pages are mapped as they are first touched: both now, not in
    // its first job, at a sample's date.
    {
        auto block = std::make_unique<char[]>(256);
        volatile char* const touch = block.get();
        touch[0] = 0;
        volatile char stack[kStackTouched];
        for (std::size_t i = 0; i < sizeof stack; i += 1024) stack[i] = 0;
    }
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
