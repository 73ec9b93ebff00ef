#pragma once
// THomingCalibration: the homings of the runner's mount on the encoder rings'
// marks. Both axes turn at the homing speed until each stops on its marks;
// then a calibration (Gstat_AbsCalib) records the marks' counts with the place
// the mount stands at as the home position, and a find-home (Gstat_FindHome)
// finds the mount's place again from the counts it meets against that record
// and makes it the reference. Also the random order of the automatic
// phasing's trial angles at start-up.
//
// Owns, under FHomeLock (rank RunnerHomingMarks): the marks the last homing
// met and what its find-home made of them (shown by the window's find-home
// status), and the calibration's record (the home position as loaded or last
// calibrated); as atomics (any thread): whether the mount is calibrated and
// whether a homing's end goes back to tracking; under FPhasingRandomLock
// (RunnerPhasingRandom): the phasing's random source.
//
// The mount's state stays the runner's: a homing changes it only through the
// runner's ChangeState (into Gstat_Homing, Gstat_AbsCalib or Gstat_FindHome,
// then Gstat_Homed, Gstat_Tracking or Gstat_Stopped). Its start goes through
// the runner's one start of every move (StartOneMove) and its end through the
// runner's move ends and order slot, all through THomingCalibrationHost; the
// stops of a homing (DoStopSlewing, the stop of tracking) are the runner's.
//
// Locks, in rank order (platform/lock_ranks.cpp): a homing's locked step runs
// through the runner's move-start gate (RunnerMoveStart), and so does the
// end-of-move watcher's tick (the lock only tried); under it the axes' status
// locks (AxisStatus), the runner's readings (RunnerAxisInfos), the
// drives' locks, and FHomeLock alone for each copy in or out. Nothing is taken
// under FHomeLock or FPhasingRandomLock.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>

#include "axis_control/runner/move_end.h"
#include "axis_control/runner/runner_orders.h"
#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

class TAxisSingle;

// What a homing needs of the runner, which implements it: the axes, the
// mount's state, its readings and reference, its pointing model, and the
// runner's one start and move ends (the move's bound, its ids, its end order).
class THomingCalibrationHost {
public:
    virtual TAxisSingle* Axis(int AxisNumber) const = 0;
    virtual bool ChangeState(TGlobalStatus From, TGlobalStatus To) = 0;
    // Both axes and the place, from a read of both axes begun after this
    // call began.
    virtual void ReadMountFromNow(TAxisInfosData& Infos1, TAxisInfosData& Infos2, Tinfos_Astro_Positionner& Astro) = 0;
    virtual void SetReferenceAstro_Infos(const TReferenceAstro_Pos& Requested, bool ForceUpdatePier) = 0;
    // The start of the command thread's move through the runner's one start.
    // In its locked step the mount goes from the state it is in to
    // Gstat_Homing (the parked mount's refusal raised when a park has
    // reached its place since the order was taken), then SetOut runs (true:
    // set out); true when it set out.
    virtual bool StartHoming(const char* EndedBefore, const std::function<bool()>& SetOut) = 0;
    // The axes' drive commands are the command thread's move's (set with
    // them), the move bounded in time from its longest duration, Seconds.
    virtual void TakeAxesForCurrentMove(double Seconds) = 0;
    // Both axes run within a tracking rate, the watcher has read them
    // finished, and MoveId (the move whose drive commands are out) is still
    // the command thread's move: this tick ends it.
    virtual bool MoveEndsAtRest(TAxisSingle* const (&Axes)[2], std::uint64_t MoveId) = 0;
    // The move's bound cleared, the mount from Moving to Ended (Gstat_Tracking:
    // both axes back on tracking) and the end order posted for MoveId;
    // nothing changed or posted when another writer changed the state.
    virtual void EndMoveReached(TGlobalStatus Moving, TGlobalStatus Ended, TOrderExec EndOrder,
                                std::uint64_t MoveId) = 0;
    // The move ended for Reason (French: the logs' and the clients' text,
    // Shown: the operator's), its bound cleared, tracking stopped, the mount
    // from Moving to Gstat_Stopped and the user told; the clients read it
    // moving until its axes have slowed down.
    virtual void EndMoveStoppedOnTheWay(TGlobalStatus Moving, TMoveEndReason Reason, const std::string& French,
                                        const std::string& Shown) = 0;
    // The equatorial pointing model's correction of a place for a pier side;
    // false (outputs untouched) when the mount has no such model.
    virtual bool ModelCorrectionSide(TGermanSide Side, double RA, double Dec, double& RAOut, double& DecOut,
                                     double& dRA, double& dDec) = 0;

protected:
    ~THomingCalibrationHost() = default;
};

class THomingCalibration {
public:
    // Settings: the connection's (the axes' counts per turn, the site, the
    // side that defines the encoders' direction).
    THomingCalibration(THomingCalibrationHost& Runner, TSettings Settings)
        : FRunner(Runner),
          FSettings(std::move(Settings)),
          FAltAz(FSettings->GenParam.MounType == Altaz_Mount),
          FSouthern(FSettings->GenParam.Latitude_Rad < 0.0) {}

    // ---- The homing's start (command thread) ----
    // False (nothing sent) when the mount left the state the order was taken
    // in (a brake) before the drives were commanded, or the move was stopped
    // before its locked step. Raises the parked mount's refusal.
    bool StartAbsCalibration() { return StartHomingMove(Gstat_AbsCalib, Axis_Calibrating); }
    bool StartFindHome() { return StartHomingMove(Gstat_FindHome, Axis_Homing); }

    // The end-of-move watcher's tick in Gstat_AbsCalib or Gstat_FindHome
    // (under the move-start lock, the move within its bound): its marks not
    // found, or its marks found and its axes at rest. Tick: the watcher's
    // count of ticks of the move under way, this one included; MoveId: the
    // move whose drive commands are out.
    void EndOfHomingTick(TGlobalStatus s, TAxisSingle* const (&axes)[2], std::uint32_t Tick, std::uint64_t MoveId);

    // ---- The calibration's record (any thread) ----
    // Loads the home position from the settings store and logs it.
    void ReportAbsoluteMarks();
    // Loads it again while none is known.
    bool IsAbsCalibrated();
    // The marks the last homing met, and what its find-home made of them.
    void GetFindHomeInfos(TAbsMark_FindHome& AxeAbsInfos) const;
    // A homing's end goes back to tracking instead of Gstat_Homed.
    void SetRetSidSpeedHome(bool v) { FRetSidSpeedHome = v; }

    // ---- The automatic phasing ----
    static constexpr int kPhasingTrials = 12;
    // The trials' angle numbers (0 to kPhasingTrials - 1) in a random order.
    std::array<int, kPhasingTrials> PhasingTrialOrder();
    // The order of those trials (seeded from the system otherwise).
    void SeedPhasing(std::uint32_t Seed);

private:
    // From the state the order was taken in to Runs (through Homing) and
    // the homing speed on both axes, under the brake's lock.
    bool StartHomingMove(TGlobalStatus Runs, TAxisStatus AxisRuns);
    bool CheckAbsPosBothAxes();
    // The homing's results, from the counts read after the marks were found.
    void EndAbsCalibration();
    void EndFindHome();
    // A homing whose marks were not found: ended as stopped, both axes
    // stopped, the user told.
    void EndHomingWithoutMarks(TGlobalStatus Moving);

    THomingCalibrationHost& FRunner;
    const TSettings FSettings;
    const bool FAltAz, FSouthern;
    mutable platform::TRankedMutex FHomeLock{platform::lock_rank::RunnerHomingMarks};
    TAbsMark_FindHome FAbsMark;
    TAbsRecordInfos FAbsRecordInfos;
    std::atomic<bool> FAbsCalibrated{false};
    std::atomic<bool> FRetSidSpeedHome{false};
    platform::TRankedMutex FPhasingRandomLock{platform::lock_rank::RunnerPhasingRandom};
    std::mt19937 FPhasingRandom{std::random_device{}()};
};

}  // namespace zarvik
