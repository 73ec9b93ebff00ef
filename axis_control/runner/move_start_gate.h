#pragma once
// The move-start gate: the one owner of the lock under which a change of the
// mount's state and the drive commands that go with it make one step (a
// move's start, a stop, a start or stop of tracking, a hand press, the brake,
// a limit's stop, the end-of-move watcher's look, a pass's sample).
//
// What it guarantees: the lock is private here, so a step that changes the
// state and sends its commands runs only through one of the routines below,
// whole: another step runs before it or after it, never between its change
// of state and its commands. Each routine names how the lock is taken
// (waited for, tried once, tried until got) and what happens when it is held
// elsewhere; the lock is let go when the routine returns, or earlier by the
// step itself (THeld::Release, once its commands are out), never taken again
// within the same step.
//
// What a caller may hold when calling it: only locks ranked before
// RunnerMoveStart (platform/lock_ranks.cpp), i.e. the Alpaca server's. A step
// may take any lock ranked after it (the drive links, the axes, the runner's
// data); the rank check (ZARVIK_LOCK_RANKS) sees every take made here as the
// caller's. A routine that waits may wait for a drive's exchange under way in
// another step: the command thread's periodic ticks (the watcher, a limit, a
// pass's sample) only try the lock, as their holder may be waiting for them.
#include <mutex>
#include <type_traits>
#include <utility>

#include "platform/lock_ranks.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

class TMoveStartGate {
public:
    // The lock as a step holds it.
    class THeld {
    public:
        THeld(const THeld&) = delete;
        THeld& operator=(const THeld&) = delete;
        // Whether the step runs under the lock (false only for a step of
        // RunTriedOrNot that did not get it, or once released).
        bool Held() const noexcept { return FLock.owns_lock(); }
        // Lets the lock go before the step ends, once its commands are out
        // (what follows holds neither them nor another step).
        void Release() {
            if (FLock.owns_lock()) FLock.unlock();
        }

    private:
        friend class TMoveStartGate;
        explicit THeld(platform::TRankedMutex& Lock) : FLock(Lock, std::defer_lock) {}
        std::unique_lock<platform::TRankedMutex> FLock;
    };

    TMoveStartGate() = default;
    TMoveStartGate(const TMoveStartGate&) = delete;
    TMoveStartGate& operator=(const TMoveStartGate&) = delete;

    // Waits for the lock, then runs Step (Step() or Step(THeld&)) and returns
    // what it returns.
    template <class F>
    decltype(auto) Run(F&& Step) {
        THeld held(FLock);
        held.FLock.lock();
        return Call(Step, held);
    }

    // Tries the lock once: got, Step runs under it and this returns true;
    // held elsewhere, Step does not run and this returns false.
    template <class F>
    bool TryRun(F&& Step) {
        THeld held(FLock);
        if (!held.FLock.try_lock()) return false;
        Call(Step, held);
        return true;
    }

    // Tries the lock once, then runs Step whether or not it was got (the
    // step's THeld::Held tells), and returns what Step returns: a step that
    // must act at once (a limit) rather than wait for the holder.
    template <class F>
    decltype(auto) RunTriedOrNot(F&& Step) {
        THeld held(FLock);
        static_cast<void>(held.FLock.try_lock());
        return Call(Step, held);
    }

    // Tries the lock once; held elsewhere, Meanwhile runs without it before
    // the lock is waited for. Then Step runs under it, and this returns what
    // it returns (the brake: the drives braked at once, then again after
    // whatever the holder sent).
    template <class M, class F>
    decltype(auto) RunAfterMeanwhile(M&& Meanwhile, F&& Step) {
        THeld held(FLock);
        if (!held.FLock.try_lock()) {
            Meanwhile();
            held.FLock.lock();
        }
        return Call(Step, held);
    }

    // Tries the lock until got, Between running between tries (it may throw
    // to give up: Step does not run then); then Step runs under it, and this
    // returns what it returns (a press, which must not wait behind a silent
    // drive's time-outs once the fault is found).
    template <class B, class F>
    decltype(auto) RunTryingUntilTaken(B&& Between, F&& Step) {
        THeld held(FLock);
        while (!held.FLock.try_lock()) Between();
        return Call(Step, held);
    }

private:
    template <class F>
    static decltype(auto) Call(F& Step, THeld& Held) {
        if constexpr (std::is_invocable_v<F&, THeld&>)
            return Step(Held);
        else
            return Step();
    }

    platform::TRankedMutex FLock{platform::lock_rank::RunnerMoveStart};
};

}  // namespace zarvik
