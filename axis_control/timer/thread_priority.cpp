#include "axis_control/timer/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "foundations/logs/event_log.h"

namespace zarvik {

namespace {

std::atomic<bool> gRefused{false}, gRefuseForTests{false};

// Per-thread nice value (Linux applies PRIO_PROCESS with a thread id to that thread only).
bool setNice(int nice) { return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0; }

// An ordinary level: out of the real-time class first (a thread started from
// a real-time one inherits its class), then the nice value.
bool setOrdinary(int nice) {
    sched_param p{};
    p.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &p);
    return setNice(nice);
}

bool setRealTime(int level) {
    sched_param p{};
    p.sched_priority = level;
    const int error = gRefuseForTests.load() ? EPERM : pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
    if (error == 0) return true;
    // Said once: every timing thread asks, and each would say the same.
    if (!gRefused.exchange(true))
        AddLog("Priorité temps réel refusée (" + std::string(std::strerror(error)) +
                   ") : les impulsions de guidage, les passages et les minuteries attendent derrière les autres "
                   "programmes de l'ordinateur (voir le README pour l'accorder)",
               WarningMessageLog, NoLevel);
    return false;
}

// The kernel's scheduling attributes (sched_setattr), as far as they are used.
struct TSchedAttr {
    std::uint32_t size = sizeof(TSchedAttr), policy = SCHED_OTHER;
    std::uint64_t flags = 0;
    std::int32_t nice = 0;
    std::uint32_t priority = 0;
    std::uint64_t runtime = 0, deadline = 0, period = 0;
};

// A short time slice in the ordinary class (any user may ask for one): the
// scheduler then lets the thread in as soon as it wakes, ahead of threads
// that use their whole slices, instead of after the slice under way. A
// kernel without custom slices refuses it and nothing changes.
void askShortSlice() {
    TSchedAttr a;
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno != 0) return;
    a.nice = nice;
    a.runtime = kShortSliceNs;
    syscall(SYS_sched_setattr, 0, &a, 0u);
}

// A refused real-time level: the best nice value the system allows, a short
// slice and no timer slack (an ordinary thread's sleeps may otherwise end up
// to 50 us late, which the real-time class never allows), and false (the
// thread is not at the level asked).
bool fallBack(int nice) {
    setNice(nice);
    askShortSlice();
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    return false;
}

}  // namespace

bool SetCurrentThreadPriority(TThreadPriority priority) {
    switch (priority) {
        case TThreadPriority::tpIdle: return setOrdinary(19);
        case TThreadPriority::tpLowest: return setOrdinary(10);
        case TThreadPriority::tpLower: return setOrdinary(5);
        case TThreadPriority::tpNormal: return setOrdinary(0);
        case TThreadPriority::tpHigher: return setOrdinary(-5);
        // Modest real-time levels: enough to beat ordinary load, far below the
        // kernel's own threads, so a handler that blocks on a drive link cannot
        // starve the system. Refused, the thread takes the best nice value it
        // may (none below 0 without the right) and reports the refusal.
        case TThreadPriority::tpHighest: return setRealTime(10) || fallBack(-10);
        case TThreadPriority::tpTimeCritical: return setRealTime(20) || fallBack(-15);
    }
    return false;
}

std::uint64_t CurrentThreadSliceNs() {
    TSchedAttr a;
    return syscall(SYS_sched_getattr, 0, &a, sizeof a, 0u) == 0 ? a.runtime : 0;
}

bool RealTimePriorityRefused() { return gRefused.load(); }

void RefuseRealTimePriorityForTests(bool Refuse) {
    gRefuseForTests = Refuse;
    gRefused = false;
}

}  // namespace zarvik
