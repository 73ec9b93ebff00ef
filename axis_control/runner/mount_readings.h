#pragma once
// TMountReadings: what the mount was last read to be, under one lock of its
// own: both axes' snapshots, the sky position computed from them (with the
// pointing model's and the refraction's switches, the pier side and the
// alt-azimuth target) and the reference the counts are read against.
//
// Who writes: the status read (the status timer, a read asked by an order)
// writes the snapshots and the sky position, through its view below; a sync
// or a homing's end writes the reference, the pier side and the calibration;
// the end of a turn over the pier writes the pier side; the model's load,
// the window's switches and the start-up write the switches; the alt-azimuth
// tracking moves its target.
// Who reads: every order (the place a slew starts from, the pier side), the
// window's and the clients' copies (any thread), the tracking updates, the
// pass loop, the hand, and the limits' checks (copies through the runner's
// RetrieveInfos_ASTRO and RetrieveInfosAXIS).
//
// Locks: its own (RunnerAxisInfos, platform/lock_ranks.cpp), recursive: a
// step that holds it may call one that takes it again. Taken by the timed
// work (the status read, the pass loop) and by ordinary threads (the window's
// and the clients' copies): handed over to the waiter, and an ordinary thread
// holding it runs at the priority of a timed one waiting, so the computer's
// load cannot hold the pass loop there. Nothing under it waits for a drive's
// exchange or for the main thread.
#include <mutex>

#include "foundations/records/mount_records.h"
#include "platform/lock_ranks.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

class TMountReadings {
public:
    struct TState {
        TAxisInfosData Axis1, Axis2;
        Tinfos_Astro_Positionner Astro;
        TReferenceAstro_Pos Reference;
    };

    // The state, reached only while the lock is held: the lock is let go
    // when this goes out of scope.
    template <class S>
    class THeldT {
    public:
        S* operator->() const noexcept { return &FState; }
        S& operator*() const noexcept { return FState; }

    private:
        friend class TMountReadings;
        THeldT(platform::TRankedHandOverRecursiveMutex& Lock, S& State) : FLock(Lock), FState(State) {}
        std::lock_guard<platform::TRankedHandOverRecursiveMutex> FLock;
        S& FState;
    };
    using THeld = THeldT<TState>;
    using TConstHeld = THeldT<const TState>;

    // The status read's view: it takes the lock itself across a read (the
    // host's calls it makes meanwhile take it again) and writes the
    // snapshots and the sky position in place.
    struct TWriterView {
        platform::TRankedHandOverRecursiveMutex& Lock;
        TAxisInfosData& Axis1;
        TAxisInfosData& Axis2;
        Tinfos_Astro_Positionner& Astro;
        const TReferenceAstro_Pos& Reference;
    };

    TMountReadings() = default;
    TMountReadings(const TMountReadings&) = delete;
    TMountReadings& operator=(const TMountReadings&) = delete;

    THeld Hold() { return THeld(FLock, FState); }
    TConstHeld Hold() const { return TConstHeld(FLock, FState); }

    // Copies, each under the lock.
    Tinfos_Astro_Positionner Astro() const { return Hold()->Astro; }
    TReferenceAstro_Pos Reference() const { return Hold()->Reference; }

    TWriterView WriterView() { return {FLock, FState.Axis1, FState.Axis2, FState.Astro, FState.Reference}; }

private:
    mutable platform::TRankedHandOverRecursiveMutex FLock{platform::lock_rank::RunnerAxisInfos};
    TState FState;
};

}  // namespace zarvik
