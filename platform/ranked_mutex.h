#pragma once
// A mutex with a rank (platform/lock_ranks.h): in a build with ZARVIK_LOCK_RANKS
// (all but Release), taking one while holding a lock of the same or a higher
// rank is a fault named with both locks and where each was taken: the tests
// stop at it, so an order that could deadlock fails the first test that runs
// it; the program logs it once and goes on (platform/lock_order_faults.h).
// A lock only tried (try_lock) may be taken out of order:
// it cannot wait, so it cannot close a circle; re-entering a recursive one the
// thread already holds is allowed. Without ZARVIK_LOCK_RANKS it is the mutex it
// wraps and nothing more.
//
// Meets the standard's Lockable requirements (std::lock_guard, unique_lock,
// scoped_lock; shared_lock for a shared one). TRankedCondition is the
// condition variable of a TRankedMutex.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>

#include "platform/handover_mutex.h"
#include "platform/lock_ranks.h"

namespace platform {

#if ZARVIK_LOCK_RANKS
namespace lock_rank_check {
// Before a blocking take: a fault (lock_order_faults.h) when it holds a lock whose
// rank is not below Rank (Lock itself aside when Recursive). Where: the code
// address the take was asked from.
void BeforeTake(const TLockRank& Rank, const void* Lock, bool Recursive, const void* Where);
// Records a lock taken (blocking or tried) and its release.
void Taken(const TLockRank& Rank, const void* Lock, const void* Where);
void Released(const void* Lock);
}  // namespace lock_rank_check
#endif

template <class TMutex, bool Recursive = false>
class TRanked {
public:
    explicit constexpr TRanked([[maybe_unused]] const TLockRank& Rank)
#if ZARVIK_LOCK_RANKS
        : rank_(&Rank)
#endif
    {
    }
    // The rank is kept by address: a row of the table, never a temporary.
    TRanked(const TLockRank&&) = delete;
    TRanked(const TRanked&) = delete;
    TRanked& operator=(const TRanked&) = delete;

#if ZARVIK_LOCK_RANKS
    // Not inlined, so that the return address is the code that asked for the
    // lock (the guard's constructor is inlined there).
    [[gnu::noinline]] void lock() {
        const void* where = __builtin_return_address(0);
        lock_rank_check::BeforeTake(*rank_, this, Recursive, where);
        m_.lock();
        lock_rank_check::Taken(*rank_, this, where);
    }
    [[gnu::noinline]] bool try_lock() {
        if (!m_.try_lock()) return false;
        lock_rank_check::Taken(*rank_, this, __builtin_return_address(0));
        return true;
    }
    void unlock() {
        lock_rank_check::Released(this);
        m_.unlock();
    }
    [[gnu::noinline]] void lock_shared()
        requires requires(TMutex& m) { m.lock_shared(); }
    {
        const void* where = __builtin_return_address(0);
        lock_rank_check::BeforeTake(*rank_, this, Recursive, where);
        m_.lock_shared();
        lock_rank_check::Taken(*rank_, this, where);
    }
    [[gnu::noinline]] bool try_lock_shared()
        requires requires(TMutex& m) { m.try_lock_shared(); }
    {
        if (!m_.try_lock_shared()) return false;
        lock_rank_check::Taken(*rank_, this, __builtin_return_address(0));
        return true;
    }
    void unlock_shared()
        requires requires(TMutex& m) { m.unlock_shared(); }
    {
        lock_rank_check::Released(this);
        m_.unlock_shared();
    }
#else
    void lock() { m_.lock(); }
    bool try_lock() { return m_.try_lock(); }
    void unlock() { m_.unlock(); }
    void lock_shared()
        requires requires(TMutex& m) { m.lock_shared(); }
    {
        m_.lock_shared();
    }
    bool try_lock_shared()
        requires requires(TMutex& m) { m.try_lock_shared(); }
    {
        return m_.try_lock_shared();
    }
    void unlock_shared()
        requires requires(TMutex& m) { m.unlock_shared(); }
    {
        m_.unlock_shared();
    }
#endif

    // The mutex itself, for TRankedCondition's wait (the rank was checked when
    // the lock was taken; the wait gives it back and takes it again).
    TMutex& Native() { return m_; }

private:
    TMutex m_;
#if ZARVIK_LOCK_RANKS
    const TLockRank* rank_;
#endif
};

using TRankedMutex = TRanked<std::mutex>;
using TRankedRecursiveMutex = TRanked<std::recursive_mutex, true>;
using TRankedSharedMutex = TRanked<std::shared_mutex>;
using TRankedHandOverMutex = TRanked<THandOverMutex>;
using TRankedHandOverRecursiveMutex = TRanked<THandOverRecursiveMutex, true>;

// std::condition_variable for a std::unique_lock<TRankedMutex>: it waits on the
// mutex inside, so it costs what std::condition_variable costs; the lock
// stays recorded as held through the wait (the thread takes nothing else
// meanwhile, and takes back the very lock it gave).
class TRankedCondition {
public:
    void notify_one() noexcept { cv_.notify_one(); }
    void notify_all() noexcept { cv_.notify_all(); }

    void wait(std::unique_lock<TRankedMutex>& Lock) {
        Adopted inner(Lock);
        cv_.wait(inner.lock);
    }
    template <class Predicate>
    void wait(std::unique_lock<TRankedMutex>& Lock, Predicate Ready) {
        Adopted inner(Lock);
        cv_.wait(inner.lock, std::move(Ready));
    }
    template <class Rep, class Period>
    std::cv_status wait_for(std::unique_lock<TRankedMutex>& Lock, const std::chrono::duration<Rep, Period>& Time) {
        Adopted inner(Lock);
        return cv_.wait_for(inner.lock, Time);
    }
    template <class Rep, class Period, class Predicate>
    bool wait_for(std::unique_lock<TRankedMutex>& Lock, const std::chrono::duration<Rep, Period>& Time,
                  Predicate Ready) {
        Adopted inner(Lock);
        return cv_.wait_for(inner.lock, Time, std::move(Ready));
    }
    template <class Clock, class Duration>
    std::cv_status wait_until(std::unique_lock<TRankedMutex>& Lock,
                              const std::chrono::time_point<Clock, Duration>& Time) {
        Adopted inner(Lock);
        return cv_.wait_until(inner.lock, Time);
    }
    template <class Clock, class Duration, class Predicate>
    bool wait_until(std::unique_lock<TRankedMutex>& Lock, const std::chrono::time_point<Clock, Duration>& Time,
                    Predicate Ready) {
        Adopted inner(Lock);
        return cv_.wait_until(inner.lock, Time, std::move(Ready));
    }

private:
    // The held lock seen as a lock of the mutex inside, for the wait, then
    // left held (the caller's unique_lock still owns it).
    struct Adopted {
        explicit Adopted(std::unique_lock<TRankedMutex>& Outer) : lock(Outer.mutex()->Native(), std::adopt_lock) {}
        ~Adopted() { lock.release(); }
        Adopted(const Adopted&) = delete;
        Adopted& operator=(const Adopted&) = delete;
        std::unique_lock<std::mutex> lock;
    };
    std::condition_variable cv_;
};

}  // namespace platform
