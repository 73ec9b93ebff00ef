#pragma once
// TSatellitePassLoop: the satellite pass loop. Every 10 ms, on the runner's
// satellite timer, it looks at the clock (and waits there for a 0.25 s
// sample of the pass trajectory that falls due before its next look); at each
// sample it sets both axes' speeds to the sample's rates plus a PID
// correction on the error the status read measured, keeps one pass-log entry
// per sample and one line of its CSV log, and at the last sample (or on an
// abort, an early end, a fault) hands the mount back to the command thread.
//
// Owns:
//   - under its own FLock (rank RunnerSatPass): the trajectory handed over,
//     its name, start-side options and reach, the dates of its first applied
//     sample, and both pass CSV logs (the status read interpolates the
//     trajectory and appends to its log under it; the logs are written to
//     disk outside every lock);
//   - the loop's own memory (PID terms, error histories, each axis's lead
//     and lag, the start error, the timer's re-entries): the loop's thread
//     only (the re-entries are counted again from each pre-positioning, the
//     timer off);
//   - the side sender's thread, which sends the second axis's change of each
//     sample while the loop's thread sends the first's (the loop waits for
//     it within the same step);
//   - FLogLock (rank RunnerSatLog): the pass log, against the window's copy;
//   - FEndLock (rank RunnerSatEnd): why the loop ended the pass early;
//   - FSentLock (a leaf, RunnerSatSent) and its condition: a status read
//     stepping aside for a sample waits on it, woken when the sample's
//     speeds have gone out, the pass ends or is held or aborted, or the
//     mount's state changes;
//   - as atomics (any thread): the sample indexes, the pass's move id, whether
//     the pass is live, held by a stop, or aborted.
// The mount's state stays the runner's: the loop changes it only through the
// runner's ChangeState (waiting to tracking the satellite, at the pass's
// start), and the pass starts through the runner's one start (StartPass, once,
// the lock only tried), all through TSatellitePassLoopHost.
//
// Locks, in rank order (platform/lock_ranks.cpp): a tick's look at the
// mount's state and what it sends (the pass's start, a sample's speeds, the
// axes' stop of an early end) make one step of the runner's move-start gate
// (RunnerMoveStart), only tried, so that no sample goes out between a stop's
// or a move's change of state and its drive commands. Within that step the
// loop takes its own FLock (RunnerSatPass) for as long as it reads or moves
// its samples, never across a drive's exchange (the status read takes it
// holding CAxisInfosData, RunnerAxisInfos, and alone before its read, to see
// whether a sample is due); under FLock only the move ends'
// lock and FLogLock (the pass's start clears the pass log). Then, each
// alone, CAxisInfosData (the runner's sky snapshot), FEndLock (RunnerSatEnd),
// FLogLock (RunnerSatLog), ProcessRecordsLock (the gains and the elevation
// limit, read at each sample) and the drives' locks (the second axis's by the
// side sender's thread, which holds nothing else, while the loop's waits for
// it). The command thread and
// the window take FLock, FEndLock or FLogLock holding at most the move-start
// lock or CAxisInfosData. Under FEndLock only the runner's FErrorLock is
// taken (the drive fault's text); nothing under FLogLock. FSentLock, a leaf,
// is taken under any of these for a notification, and by the status read
// alone for its wait.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "axis_control/runner/move_end.h"
#include "axis_control/runner/move_start_gate.h"
#include "axis_control/runner/satellite_pass_math.h"
#include "axis_control/runner/side_sender.h"
#include "axis_control/timer/thread_priority.h"
#include "foundations/logs/realtime_log.h"
#include "foundations/records/mount_records.h"
#include "foundations/records/satellite_pass_log.h"
#include "platform/ranked_mutex.h"
#include "platform/ui_text.h"

namespace zarvik {

class TAxisSingle;
class THiResTimer;

// What the pass loop needs of the runner, which implements it (the same names
// are the runner's own functions): what it cannot own, the axes (made at the
// connection), the mount's state and place, the one start, the drive fault
// path and the command thread's orders.
class TSatellitePassLoopHost {
public:
    virtual TAxisSingle* Axis(int AxisNumber) const = 0;
    virtual TGlobalStatus MountState() const = 0;
    virtual bool ChangeState(TGlobalStatus From, TGlobalStatus To) = 0;
    virtual void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const = 0;
    // The runner's one start, for the tick in which the pass begins: the
    // steps Planned, Await, TickIdle, then SetOut in a step of the move-start
    // gate only tried (held by a stop or a move's start, SetOut does not run
    // and the tick is looked at again next time); true from SetOut: the pass
    // has set out. No replaced move ends.
    virtual void StartPass(const std::function<void()>& Await, const std::function<bool()>& SetOut) = 0;
    // A tick has looked at the pass waited for (Begins: it begins in this
    // tick), before anything is waited for or sent (the tests' hold).
    virtual void PassLooked(bool Begins) = 0;
    virtual bool DriveFaultPending() const = 0;
    // What the drive fault says, in French and in the interface language,
    // read together.
    virtual platform::TToldText DriveFaultTold() const = 0;
    // A drive exchange of the loop failed (AxisNumber 0: not known): the
    // runner's drive fault path, with the loop's fatal text.
    virtual void PassDriveFailed(int AxisNumber, const std::exception& E) = 0;
    // Posts the order that hands the end of the pass to the command thread.
    virtual void CompletedSatelliteTrack() = 0;
    // Tells the window something of the pass that goes on (in its language).
    virtual void PassNotice(const platform::TToldText& Text) = 0;
    // The folder of the pass CSV logs.
    virtual std::string SatellitePassesFolder() const = 0;

protected:
    ~TSatellitePassLoopHost() = default;
};

// The mount the loop drives, as the connection's settings make it.
struct TSatellitePassMount {
    bool AltAz = false;
    bool German = false;
    // The site is south of the equator.
    bool Southern = false;
    // The pier side the declination encoder's direction was defined on.
    TGermanSide EncoderSideDefined = UnknowSideOfPier;
};

// Why the loop ended the pass early (Reason None: it did not), and whether
// the pass was aborted, as the command thread takes the pass's end.
struct TSatellitePassEnd {
    TMoveEndReason Reason = TMoveEndReason::None;
    std::string Text, Shown;
    bool Aborted = false;
};

class TSatellitePassLoop {
public:
    // MoveStart: the runner's move-start gate, in which each tick's step
    // runs; Ends: the runner's record of move ends, in which the pass's move
    // ends.
    TSatellitePassLoop(TSatellitePassLoopHost& Runner, TMoveStartGate& MoveStart, TMoveEnds& Ends,
                       const TSatellitePassMount& Mount)
        : FRunner(Runner), FMoveStart(MoveStart), FEnds(Ends), FMount(Mount) {}

    // ---- The trajectory (the window, before the pre-positioning) ----
    // Keeps a copy of the pass trajectory and its start-side options, and
    // where it goes beyond the axes' reach Limits (logged).
    void SetTrajectory(const std::string& SatelliteName, const TASatelliteTrackingStruc& Data, bool ForceSidePierDepart,
                       TGermanSide SidePierStartForce, const TSatelliteAxesReach& Limits);
    TASatelliteTrackingStruc Trajectory() const;
    // The first sample, none when no trajectory was handed over.
    std::optional<TSatelliteTrackingStruc> FirstSample() const;
    bool ForceStartSide() const { return FForceSidePierDepart; }
    TGermanSide StartSide() const { return FSidePierStartForce; }

    // ---- The status read's view (each under the loop's lock) ----
    // Where the trajectory puts the satellite at the dates the axes were read
    // at (Date1, Date2): on an equatorial mount between the sample the loop
    // is at and the next, on an alt-azimuth mount between the samples that
    // bracket each axis's date; from the last sample on (the loop at it, a
    // date past it), on the trajectory's last interval carried on. The
    // loop's sample stays where the pass ended until the next
    // pre-positioning: what is read until the mount leaves the pass is
    // measured against the pass's end. None: fewer than two samples.
    std::optional<TSatelliteTarget> Target(TDateTime Date1, TDateTime Date2, bool AltAz) const;
    TDateTime FirstSpeedDate() const;
    bool StatusLogOpen() const;
    void AppendStatusLine(const std::string& Line);
    // Called before a status read's first exchange, holding no lock: while
    // the next sample's speeds are due within half the time between samples
    // (or due already and not yet out), waits until they have gone out, the
    // pass has ended or been stopped, or half that time has passed beyond
    // the sample's date. The read's exchanges (some fifty on the two links)
    // then never stand between a sample and its drives: a change waits for
    // the exchange under way on each link, and on a busy computer one of
    // them may take as long as the whole change should. The loop wakes the
    // read as each of these comes (MountStateChanged for the mount's state).
    void StepAsideForSample() const;

    // ---- The satellite timer's tick (the loop's thread) ----
    void OnTimer(THiResTimer& Sender);

    // ---- The command thread's orders ----
    // A pre-positioning begins: no pass move, no hold, no early end yet, the
    // loop back at the first sample.
    void Prepare();
    // The wait and the pass begin as the move Pass.
    void Begin(std::uint64_t Pass);
    // The command thread took the mount from the pass (a stop, a cancel):
    // no longer live; the logs of a pass that began are written.
    void Left();
    // The pass is aborted: it ends at the loop's next tick.
    void Abort();
    // Why the pass ended (the loop's early end, an abort); the abort is
    // forgotten.
    TSatellitePassEnd TakeEnd();
    // Takes both pass CSV logs over (none is appended to afterwards) and
    // writes them; nothing when no pass has its logs open.
    void WriteLogs();

    // ---- Any thread ----
    // A stop asked for during the pass or its wait (under the brake's lock):
    // the loop sends the drives nothing more.
    void Hold() {
        FSatPassHeld = true;
        WakeStatusRead();
    }
    bool Held() const { return FSatPassHeld.load(); }
    bool Live() const { return FSatPassLive.load(); }
    // Ends the pass's live span (a brake): true when it was live, once.
    bool EndLive() {
        const bool was = FSatPassLive.exchange(false);
        WakeStatusRead();
        return was;
    }
    // The runner changed the mount's state: a status read stepping aside for
    // a sample looks again whether the mount is still in the pass.
    void MountStateChanged() { WakeStatusRead(); }
    std::uint64_t MoveId() const { return FSatelliteMoveId.load(); }
    // Why the loop itself ended the pass early, in the interface language
    // (empty when it did not).
    std::string EndShown() const;
    TALogTracSatellite Log() const;

private:
    // A sample whose speeds went out, for its traces and its log line, which
    // follow the gate's step.
    struct TSampleSent {
        int Index = 0;
        TDateTime Now = 0.0;
        std::chrono::steady_clock::time_point Steady{};
        TSatelliteTrackingStruc Sample;
        Tinfos_Astro_Positionner Copy;
        TSatelliteSampleInput In;
        TSatelliteSampleSpeeds Out;
        TLogTracSatellite Log;
        TPIDStd PID;
        bool AltAz = false;
    };
    void Tick(THiResTimer& Sender);
    // Wakes a status read stepping aside for a sample (StepAsideForSample)
    // to look again: after a sample sent, an end of the pass's live span, a
    // hold, an abort or a change of the mount's state.
    void WakeStatusRead();
    // Ends the pass's live span and wakes a status read stepping aside.
    void NotLive() {
        FSatPassLive = false;
        WakeStatusRead();
    }
    // A tick's step in the move-start gate: the mount's state looked at, the
    // pass begun (MayBegin: the step is the pass's start's), a sample's
    // speeds sent (Sent), or the pass ended; true when the pass has begun in
    // it. LogStart: the start is logged after Sent's log line.
    bool Step(THiResTimer& Sender, std::optional<TSampleSent>& Sent, bool& LogStart, bool MayBegin);
    void StartSequence();
    void ResetIndexes();
    // Empty when the sample was applied (Sent, when its speeds went out);
    // otherwise why the pass must end.
    platform::TToldText ProcessSample(int Index, std::optional<TSampleSent>& Sent);
    // What follows a sample's speeds, out of the gate's step: its traces, its
    // CSV log line, the loop's memory of its date.
    void LogSample(const TSampleSent& S);
    // The steps of ProcessSample.
    TLogTracSatellite RecordSample(const TSatelliteSampleInput& In, const TSatelliteSampleSpeeds& Out, TDateTime Now);
    void ApplySpeeds(int Index, TAxisSingle* const (&Axes)[2], const TSatelliteSampleSpeeds& Out,
                     TDateTime SampleDate);
    void WriteTimerLine(int Index, TDateTime Now, const TSatelliteTrackingStruc& Sample,
                        const Tinfos_Astro_Positionner& Copy, const TSatelliteSampleInput& In,
                        const TSatelliteSampleSpeeds& Out, const TLogTracSatellite& L, bool AltAz);
    // Why the pass must end now (empty: it goes on): the sample beyond the
    // axes' reach, the mount or the next sample below the elevation limit, or
    // the error beyond its bound.
    platform::TToldText Breach(const Tinfos_Astro_Positionner& Copy, int Index, double CorrMaxArcmin);
    // The last sample reached, or an abort.
    void EndSequence(THiResTimer& Sender);
    // Why a pass at its last sample is not complete (off the satellite by
    // more than SeuilArcMax), or nothing.
    platform::TToldText OffAtTheEnd() const;
    // Ends the pass before its last sample: both axes stopped at once, the
    // end handed over with its reason.
    void EndEarly(THiResTimer& Sender, TMoveEndReason Reason, const platform::TToldText& Text);
    // The mount was taken from the pass by another order.
    void EndLeft(THiResTimer& Sender);
    // Ends the pass after a drive fault (the fault path has stopped what
    // answers): no sample more, the pass's move ended as mount lost.
    void EndOnFault(THiResTimer& Sender);
    std::string PassesFolder() const { return FRunner.SatellitePassesFolder(); }

    TSatellitePassLoopHost& FRunner;
    TMoveStartGate& FMoveStart;
    TMoveEnds& FEnds;
    const TSatellitePassMount FMount;

    // Guards what follows, to the CSV logs.
    mutable platform::TRankedMutex FLock{platform::lock_rank::RunnerSatPass};
    TASatelliteTrackingStruc FSatelliteTrackingData;
    std::string FSatelliteName;
    bool FForceSidePierDepart = false;
    TGermanSide FSidePierStartForce = UnknowSideOfPier;
    // The first sample of the trajectory beyond the axes' reach (-1: none)
    // and what is told of it: the pass ends there.
    int FSatReachFirst = -1;
    platform::TToldText FSatReachText;
    TDateTime FDateStartSat = 0.0, FDateFirstSpeed = 0.0;
    std::unique_ptr<TLogRealTime> FLogsat_GetStatus, FLogsat_TimerExec;

    // The loop's thread.
    std::atomic<std::int32_t> FSpinlockSatosTimer{0};
    std::uint32_t FCollideTimerSatos = 0;
    TDateTime FPreviousDate_UTC = 0.0;
    std::int32_t FindexPidSat = 0;
    double FIntegralAxeSat_1 = 0.0, FIntegralAxeSat_2 = 0.0, FDerivativeAxeSat_1 = 0.0, FDerivativeAxeSat_2 = 0.0;
    std::vector<double> FErr_Axe1_prevs, FErr_Axe2_prevs;
    std::int32_t FiDx1 = 0, FiDx2 = 0;
    double FSatStartError = 0.0;  // the error at the pass's first sample, radians
    // The program's clock against the steady clock at the loop's last look
    // and at its last sample: a step of the program's clock (a time
    // server's correction) is told, the samples a step forward passed are
    // passed at once, and the correction's time step is the time elapsed.
    TDateTime FLastLookUtc = 0.0;
    std::chrono::steady_clock::time_point FLastLookSteady{}, FPreviousSampleSteady{};
    bool FClockStepped = false;  // since the last sample
    // Each axis takes a sample's speed some milliseconds after its date (the
    // commands' round trips, then the drive's ramp): the trajectory rates of
    // the previous sample and each axis's lag behind its sample's date.
    double FSatPrevBase[2] = {0.0, 0.0};
    double FSatAxisLagSec[2] = {0.0, 0.0};
    // The speed each axis was last given: a sample's change starts from it.
    double FSatPrevSpeed[2] = {0.0, 0.0};
    // The satellite timer's priority, the side sender's.
    TThreadPriority FLoopPriority = TThreadPriority::tpHighest;

    std::atomic<std::int32_t> FindexSpeedTableSat{0}, FindexSpeedTableSatPrev{0};
    // The latest sample whose speeds have gone out to both drives (-1: none
    // yet of this pass).
    std::atomic<std::int32_t> FSampleSent{-1};
    std::atomic<bool> FSatelliteTrackAborted{false};
    // The pass's move.
    std::atomic<std::uint64_t> FSatelliteMoveId{0};
    // From the start of the wait until the first end of the pass (its last
    // sample, a cancel, an early end, a fault): one end only is handed over.
    std::atomic<bool> FSatPassLive{false};
    // A stop asked for during the pass or its wait (set under the brake's
    // lock): the loop sends the drives nothing more while the command thread
    // comes to the order that ends it.
    std::atomic<bool> FSatPassHeld{false};

    // A status read stepping aside for a sample waits on FSentChanged under
    // FSentLock (a leaf): the atomics above and the mount's state are its
    // condition, each change of them notified after it is made.
    mutable platform::TRankedMutex FSentLock{platform::lock_rank::RunnerSatSent};
    mutable platform::TRankedCondition FSentChanged;

    mutable platform::TRankedMutex FEndLock{platform::lock_rank::RunnerSatEnd};
    TMoveEndReason FSatEndReason = TMoveEndReason::None;
    std::string FSatEndText;
    std::string FSatEndShown;  // FSatEndText in the interface language

    // Guards the pass log against the window's copy.
    mutable platform::TRankedMutex FLogLock{platform::lock_rank::RunnerSatLog};
    TALogTracSatellite FLogTracSatellite;

    // Sends the second axis's change of each sample beside the first's (the
    // loop's thread only); last, so that its thread ends first.
    TSideSender FSideSender;
};

}  // namespace zarvik
