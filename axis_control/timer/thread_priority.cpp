#include "axis_control/timer/thread_priority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zarvik {

namespace {

// Per-thread nice value (Linux applies PRIO_PROCESS with a thread id to that thread only).
bool setNice(int nice) { return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice) == 0; }

bool setRealTime(int level) {
    sched_param p{};
    p.sched_priority = level;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
}

}  // namespace

bool SetCurrentThreadPriority(TThreadPriority priority) {
    switch (priority) {
        case TThreadPriority::tpIdle: return setNice(19);
        case TThreadPriority::tpLowest: return setNice(10);
        case TThreadPriority::tpLower: return setNice(5);
        case TThreadPriority::tpNormal: return true;
        case TThreadPriority::tpHigher: return setNice(-5);
        // Modest real-time levels: enough to beat ordinary load, far below the
        // kernel's own threads, so a handler that blocks on a drive link cannot
        // starve the system.
        case TThreadPriority::tpHighest: return setRealTime(10) || setNice(-10);
        case TThreadPriority::tpTimeCritical: return setRealTime(20) || setNice(-15);
    }
    return false;
}

}  // namespace zarvik
