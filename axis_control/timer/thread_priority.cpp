#include "axis_control/timer/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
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

// A refused real-time level: the best nice value the system allows, and
// false (the thread is not at the level asked, whatever nice it got).
bool fallBack(int nice) {
    setNice(nice);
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

bool RealTimePriorityRefused() { return gRefused.load(); }

void RefuseRealTimePriorityForTests(bool Refuse) {
    gRefuseForTests = Refuse;
    gRefused = false;
}

}  // namespace zarvik
