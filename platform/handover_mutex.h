#pragma once
// A mutex for the locks the timed work (guide pulses, the pass loop's speed
// changes, the timers' ticks) shares with other threads, two ways unlike
// std::mutex:
//   - hand-over: when it is let go while threads wait, it goes to the waiter
//     first in line (the highest priority, then the first to ask); the thread
//     that let go, asking again at no higher priority, queues behind that
//     waiter instead of taking it back before the waiter has even run (which,
//     on a busy computer, would keep the waiter out for as long as the other
//     thread goes on locking and unlocking: a whole drive read);
//   - priority inheritance: an ordinary thread holding it while a timed
//     thread waits runs at the waiter's priority until it lets go, so the
//     computer's load cannot keep it, and the waiter, off the processor.
// Recursive when asked (a thread may then take it again while it holds it).
// Meets the standard's Lockable requirements (std::lock_guard, unique_lock).
#include <pthread.h>

#include <mutex>
#include <system_error>

namespace platform {

class THandOverMutex {
public:
    explicit THandOverMutex(bool Recursive = false) {
        pthread_mutexattr_t a;
        pthread_mutexattr_init(&a);
        pthread_mutexattr_setprotocol(&a, PTHREAD_PRIO_INHERIT);
        pthread_mutexattr_settype(&a, Recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
        const int e = pthread_mutex_init(&m_, &a);
        pthread_mutexattr_destroy(&a);
        if (e != 0) throw std::system_error(e, std::generic_category(), "pthread_mutex_init");
    }
    ~THandOverMutex() { pthread_mutex_destroy(&m_); }
    THandOverMutex(const THandOverMutex&) = delete;
    THandOverMutex& operator=(const THandOverMutex&) = delete;

    void lock() {
        if (const int e = pthread_mutex_lock(&m_); e != 0)
            throw std::system_error(e, std::generic_category(), "pthread_mutex_lock");
    }
    bool try_lock() { return pthread_mutex_trylock(&m_) == 0; }
    void unlock() { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};

// The recursive form, default-constructible as a class member.
class THandOverRecursiveMutex : public THandOverMutex {
public:
    THandOverRecursiveMutex() : THandOverMutex(true) {}
};

}  // namespace platform
