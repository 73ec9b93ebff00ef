#include "axis_control/timer/hires_timer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <system_error>
#include <thread>

#include "axis_control/timer/timer_log.h"
#include "platform/dispatcher.h"

namespace zarvik {

namespace {

const char* const kNoTimerText = "THiResTimer-> Unable to create a timer: Out of resources!";

constexpr std::int64_t kNsPerMs = 1'000'000;

// A handler that fails on every tick must not flood the log: one line per second at most.
constexpr std::int64_t kErrorLogSpacingNs = 1'000'000'000;

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

timespec toTimespec(std::int64_t ns) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    ts.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return ts;
}

}  // namespace

struct THiResTimer::Worker {
    std::thread thread;
    int timerFd = -1;
    // Written by a close so that a worker waiting for its next tick wakes at once.
    int wakeFd = -1;
    std::atomic<bool> terminated{false};
    std::int64_t firstDueNs = 0;
    std::int64_t periodNs = 0;
    TThreadPriority priority = TThreadPriority::tpHighest;

    platform::TRankedMutex endLock{platform::lock_rank::TimerWorkerEnd};
    platform::TRankedCondition endCv;
    bool ended = false;

    bool hasEnded() {
        std::lock_guard g(endLock);
        return ended;
    }

    void wake() {
        const std::uint64_t one = 1;
        // The counter cannot overflow from a few closes; a failure only means the
        // worker wakes at its next tick instead.
        [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }

    ~Worker() {
        if (timerFd >= 0) ::close(timerFd);
        if (wakeFd >= 0) ::close(wakeFd);
    }
};

namespace {
// Which timer and worker the calling thread is, when it is a timer worker.
thread_local const THiResTimer* tlTimer = nullptr;
thread_local const void* tlWorker = nullptr;
}  // namespace

THiResTimer::THiResTimer(std::string name) : name_(std::move(name)) {}

THiResTimer::~THiResTimer() {
    FEnabled = false;
    try {
        UpdateTimer();
    } catch (...) {
    }
    std::lock_guard lock(TimerCriticalSection);
    joinRetired(false);
}

void THiResTimer::SetEnabled(bool value) {
    if (FEnabled.exchange(value) == value) return;
    UpdateTimer();
}

void THiResTimer::SetInterval(int ms) {
    if (FInterval.exchange(ms) == ms) return;
    UpdateTimer();
}

void THiResTimer::SetResolution(int ms) {
    if (FResolution.exchange(ms) == ms) return;
    UpdateTimer();
}

void THiResTimer::SetOnTimer(TNotifyEvent handler) {
    if (!handler) SetEnabled(false);
    auto stored = handler ? std::make_shared<const TNotifyEvent>(std::move(handler)) : nullptr;
    std::lock_guard g(handlerLock_);
    FOnTimer = std::move(stored);
}

bool THiResTimer::HasOnTimer() const {
    std::lock_guard g(handlerLock_);
    return static_cast<bool>(FOnTimer);
}

std::chrono::steady_clock::time_point THiResTimer::ScheduledTime() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(scheduledNs_.load()));
}

void THiResTimer::UpdateTimer() {
    std::unique_lock lock(TimerCriticalSection, std::defer_lock);
    if (tlTimer == this) {
        // Called from inside our own handler. Another thread may hold the lock
        // while it waits for this very worker to end: once that close has marked
        // us terminated, it will reopen from the fields we have just written, so
        // there is nothing left to do here.
        const auto* self = static_cast<const Worker*>(tlWorker);
        while (!lock.try_lock()) {
            if (self->terminated.load()) return;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    } else {
        lock.lock();
    }
    CloseTimer();
    OpenTimer();
}

void THiResTimer::OpenTimer() {
    joinRetired(true);
    if (FInterval.load() <= 0 || !FEnabled.load() || !HasOnTimer()) return;
    if (FResolution.load() < 0) throw std::range_error("THiResTimer-> Resolution out of range");

    auto w = std::make_unique<Worker>();
    w->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    w->timerFd = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (w->wakeFd < 0 || w->timerFd < 0) throw EHiResTimer(kNoTimerText);

    w->periodNs = std::int64_t(FInterval.load()) * kNsPerMs;
    w->firstDueNs = monotonicNs() + w->periodNs;
    w->priority = TimerTHPriority.load();
    // The kernel keeps the absolute grid first + k x period and counts the
    // expirations we miss, which is exactly the collapse we want.
    itimerspec schedule{};
    schedule.it_value = toTimespec(w->firstDueNs);
    schedule.it_interval = toTimespec(w->periodNs);
    if (::timerfd_settime(w->timerFd, TFD_TIMER_ABSTIME, &schedule, nullptr) != 0) throw EHiResTimer(kNoTimerText);

    try {
        w->thread = std::thread(&THiResTimer::WorkerLoop, this, w.get());
    } catch (const std::system_error&) {
        throw EHiResTimer(kNoTimerText);
    }
    current_ = std::move(w);
    running_ = true;
}

void THiResTimer::CloseTimer() {
    if (!current_) {
        if (tlTimer != this) joinRetired(false);
        return;
    }
    std::unique_ptr<Worker> w = std::move(current_);
    running_ = false;
    w->terminated = true;
    w->wake();
    {
        std::lock_guard g(gateLock_);
    }
    gateCv_.notify_all();

    if (tlWorker == w.get()) {
        // Closed from inside its own handler: the worker leaves its loop when the
        // handler returns, and is joined later from another thread.
        retired_.push_back(std::move(w));
        return;
    }
    waitEnded(*w);
    w->thread.join();
    if (tlTimer != this) joinRetired(false);
}

void THiResTimer::waitEnded(Worker& w) {
    auto& d = platform::dispatcher();
    // On the main thread a handler may be waiting for it (an invoke): keep serving.
    if (d.onMainThread() && dynamic_cast<platform::DirectDispatcher*>(&d) == nullptr) {
        while (!d.serveUntil([&] { return w.hasEnded(); }, std::chrono::milliseconds(200))) {
        }
        return;
    }
    std::unique_lock g(w.endLock);
    w.endCv.wait(g, [&] { return w.ended; });
}

void THiResTimer::joinRetired(bool onlyEnded) {
    for (auto it = retired_.begin(); it != retired_.end();) {
        Worker& w = **it;
        if (&w == tlWorker || (onlyEnded && !w.hasEnded())) {
            ++it;
            continue;
        }
        waitEnded(w);
        w.thread.join();
        it = retired_.erase(it);
    }
}

void THiResTimer::WorkerLoop(Worker* w) {
    tlTimer = this;
    tlWorker = w;
    SetCurrentThreadPriority(w->priority);

    pollfd fds[2] = {{w->timerFd, POLLIN, 0}, {w->wakeFd, POLLIN, 0}};
    std::uint64_t ticks = 0;
    std::int64_t lastErrorLogNs = -kErrorLogSpacingNs;
    while (!w->terminated.load()) {
        fds[0].revents = fds[1].revents = 0;
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            TimerLog(name_, std::string("poll : ") + std::strerror(errno));
            break;
        }
        if (w->terminated.load()) break;
        std::uint64_t expired = 0;
        if (::read(w->timerFd, &expired, sizeof expired) != sizeof expired || expired == 0) continue;
        ticks += expired;

        {
            std::unique_lock g(gateLock_);
            gateCv_.wait(g, [&] { return !handlerBusy_ || w->terminated.load(); });
            if (w->terminated.load()) break;
            handlerBusy_ = true;
        }
        scheduledNs_ = w->firstDueNs + std::int64_t(ticks - 1) * w->periodNs;
        std::shared_ptr<const TNotifyEvent> handler;
        {
            std::lock_guard g(handlerLock_);
            handler = FOnTimer;
        }
        if (handler) {
            try {
                (*handler)(*this);
            } catch (const std::exception& e) {
                const auto now = monotonicNs();
                if (now - lastErrorLogNs >= kErrorLogSpacingNs) {
                    lastErrorLogNs = now;
                    TimerLog(name_, e.what());
                }
            } catch (...) {
                const auto now = monotonicNs();
                if (now - lastErrorLogNs >= kErrorLogSpacingNs) {
                    lastErrorLogNs = now;
                    TimerLog(name_, "exception inconnue");
                }
            }
        }
        {
            std::lock_guard g(gateLock_);
            handlerBusy_ = false;
        }
        gateCv_.notify_all();
    }
    {
        std::lock_guard g(w->endLock);
        w->ended = true;
    }
    w->endCv.notify_all();
}

}  // namespace zarvik
