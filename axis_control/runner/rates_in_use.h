#pragma once
// TRatesInUse: the tracking rates the axes run at and what the window is shown
// of them, under one lock of their own.
//
// What it holds: the rate state (TSpeed_Variable: the rate chosen, the base
// velocity each axis settles at, the ten-step sequences and where each axis is
// in its sequence, the tracked object's rate), the copy the window is shown
// with its note, the star's computer of an asteroid's rate, and whether an
// update has computed rates since tracking (re)started.
//
// Who writes: the runner creates the rate state once, before its timers start
// (until then none: every step that needs it checks); the rate choice (any
// thread) sets the kind chosen and the star's computer; tracking's start,
// stop and resume after a move or a stop (the command thread, a hand's
// release, the hand limits' watch) set the bases and restart the sequences;
// the rate updates (the tracking timer) store the rates, the steps, the copy
// shown and its note; the status read stores the tracked object's rate on an
// alt-azimuth mount and publishes the copy; a new locked target clears the
// note.
// Who reads: the window's copy (RetrieveVarSpeed, any thread), the rate
// choice's read-back, the end-of-move watcher (where an axis may settle), the
// tracking timer (when the last update was), the status read (the rate chosen
// on an alt-azimuth mount).
//
// Locks: its own (RunnerSpeed, platform/lock_ranks.cpp), taken by every
// routine below for the routine alone. A step run under it sends nothing to a
// drive and waits for nothing; it may take only locks ranked after it.
#include <memory>
#include <mutex>
#include <utility>

#include "axis_control/axis/speed_variable.h"
#include "platform/lock_ranks.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

class TAsterComputer;

class TRatesInUse {
public:
    struct TState {
        // Null until the runner creates it.
        std::unique_ptr<TSpeed_Variable> Rates;
        // What the window is shown of them.
        TSpeedVariableInfos Shown;
        std::shared_ptr<TAsterComputer> Aster;
        // Rates that could be computed since tracking (re)started (kept when
        // a computation fails).
        bool HasGoodRates = false;
    };

    TRatesInUse() = default;
    TRatesInUse(const TRatesInUse&) = delete;
    TRatesInUse& operator=(const TRatesInUse&) = delete;

    // Runs Step(TState&) under the lock, whole, and returns what it returns.
    template <class F>
    decltype(auto) With(F&& Step) {
        std::lock_guard g(FLock);
        return Step(FState);
    }
    template <class F>
    decltype(auto) With(F&& Step) const {
        std::lock_guard g(FLock);
        return Step(static_cast<const TState&>(FState));
    }

    // A copy of what the window is shown.
    TSpeedVariableInfos Shown() const;
    void SetNote(TTrackingNote Note);
    // Back to none, if that note is the one told.
    void ClearNote(TTrackingNote Note);
    std::shared_ptr<TAsterComputer> Aster() const;

private:
    mutable platform::TRankedMutex FLock{platform::lock_rank::RunnerSpeed};
    TState FState;
};

}  // namespace zarvik
