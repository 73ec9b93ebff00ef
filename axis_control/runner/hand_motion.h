#pragma once
// THandMotion: the mount moved by hand (hand pad, direction buttons, MoveAxis):
// a signed offset in arcseconds per second added to an axis's tracking rate
// while it is held, and the release that puts back the state and speeds the
// mount had before.
//
// Owns, under FLock (rank RunnerManual): what the mount was doing before the
// first press, which axes are held and which the hand has moved, the velocity
// words given back at their release, and where the mount stood at the press
// that began the motion; as atomics (any thread): the motions begun and the
// hand's speed of each axis. The mount's state stays the runner's: the hand
// changes it only through the runner's ChangeState (into Gstat_PaddleActive
// and back to the state it had), reached through THandMotionHost, and the
// limits' watch (the runner's tracking update) reads the press through
// TryPressSeen.
//
// Locks, in rank order (platform/lock_ranks.cpp): a press first holds the
// runner's move-start lock (RunnerMoveStart, through its TMoveStartGate), so
// that it comes before or after a change of state and its drive commands,
// never between them; a press or a
// release holds the runner's FLinksLock shared (RunnerLinks), then FLock; under it the axes'
// status locks (AxisStatus), the runner's CAxisInfosData (RunnerAxisInfos) and
// the drives' locks. The end-of-move watcher and the limits' watch only try
// FLock.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "axis_control/runner/tracking_bounds.h"
#include "foundations/astro/angle_units.h"
#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

class TAxisSingle;

// What the limits' watch sees of a hand motion: the shallowest place it has
// reached past each limit since the press (the highest elevation, the lowest
// and highest hour angles), the previous look's place and the watch's greatest
// lateness during the motion (seconds), which give the look-ahead its
// direction and its reach.
struct THandLimitsSeen {
    std::uint64_t Motion = 0;
    bool Valid = false;
    double Elevation = 0.0, HourAngleLow = 0.0, HourAngleHigh = 0.0;
    double LastElevation = 0.0, LastHourAngle = 0.0;
    double Lateness = 0.0;
    // An alt-azimuth mount's elevation axis, unfolded past the zenith:
    // the lowest it stood since the press, and its last look.
    double AxisElevationLow = 0.0, LastAxisElevation = 0.0;
};

// How far an axis goes at most towards a limit, arcseconds, from a reading
// where it ran at Read (arcseconds per second, positive towards the limit)
// under a hand that drives it at Hand (the same way), until a stop that takes
// hold Seconds after the reading has brought it to rest: its speed changing
// towards Hand at SpeedUp, running on at the faster of the two, then slowing
// down at SlowDown (arcseconds per second squared; an axis with no ramp of
// its own is taken as stopping at once). Counted from the speed the axis has,
// not the hand's: a press seen while its axis speeds up, or turns round, goes
// no further than the ramp takes it. 0 for an axis that goes away throughout.
double HandTravelToRest(double Read, double Hand, double Seconds, double SpeedUp, double SlowDown);

// The elevation axis's angle of an alt-azimuth mount at the place Astro
// (past π/2 beyond the zenith).
inline double AxisElevation(const Tinfos_Astro_Positionner& Astro) {
    return Astro.PastTheZenith ? kPi - Astro.HauteurAppBeforePOM : Astro.HauteurAppBeforePOM;
}

// The axis's profile runs within kSettledArcsecPerSec of rest or of the
// velocity word Word (read from its drive).
bool AxisSettledAt(TAxisSingle* Axis, double Word);

// What the hand needs of the runner, which implements it (the same names are
// the runner's own functions).
class THandMotionHost {
public:
    virtual TAxisSingle* Axis(int AxisNumber) const = 0;
    // Runs Use with the axis, connected, for a direct drive operation, under
    // the drive links' lock held shared (null for an unknown number); raises
    // when it is not connected.
    virtual void WithConnectedAxis(int AxisNumber, const char* Operation,
                                   const std::function<void(TAxisSingle* Axis)>& Use) = 0;
    // Runs Press through the gate in which a change of the mount's state and
    // its drive commands make one step (a stop or a start of tracking, a
    // move's start, the brake, a press): the lock tried until got, Between
    // running between tries (it may throw to give up: Press does not run).
    virtual void RunPress(const std::function<void()>& Between, const std::function<void()>& Press) = 0;
    virtual TGlobalStatus MountState() const = 0;
    virtual bool ChangeState(TGlobalStatus From, TGlobalStatus To) = 0;
    virtual void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const = 0;
    virtual double ClampToAxisSpeed(int AxisNumber, double ArcsecPerSec) const = 0;
    virtual void SetLockedRA_DEC2CurrentPos(double TimeSec) = 0;
    // The speed (on the axis, signed, arcseconds per second) a press may give
    // an axis: Direct, or slower where a stop ordered at the limits' watch's
    // next look would not hold the mount short of a limit the press goes
    // towards; 0 where even a crawl would not. Before: the speed the axis was
    // given before the press (the same way), which it runs at from the
    // latest reading until the press.
    virtual double HandSpeedWithinLimits(int AxisNumber, double Direct, double Before) = 0;
    // Logs the refusal and raises it as the runner's refusals are raised.
    [[noreturn]] virtual void RefuseHandMotion(const std::string& Refusal) const = 0;
    // While a drive fault is handled (from the fault path's start until a
    // restart clears it), through the brake: raises why nothing may be moved,
    // naming the axis whose drive failed; else returns.
    virtual void RefuseMotionDuringDriveFault() const = 0;

protected:
    ~THandMotionHost() = default;
};

class THandMotion {
public:
    // AltAz: the mount is an alt-azimuth one; Southern: its site is south of
    // the equator.
    THandMotion(THandMotionHost& Runner, bool AltAz, bool Southern)
        : FRunner(Runner), FAltAz(AltAz), FSouthern(Southern) {}

    // A press (DoRotateAxis) or a release of one axis (1 or 2; any other does
    // nothing), on the caller's thread. Raises ExceptionASTRO (nothing sent)
    // when the mount is neither tracking, stopped nor already moved by hand,
    // or the offset is not a finite speed within the axis's maximum. A press
    // the state refuses, or made while a drive fault is handled, is refused
    // before anything is read from the drives or waited for. Drive errors
    // pass to the caller.
    void Move(int AxisNumber, bool DoRotateAxis, double Speed_ArcSec);
    // The end-of-move watcher's look at a released motion: nothing held and
    // both axes back within a tracking rate, the mount goes back to the state
    // it had before the first press. A press or a release under way has the
    // axes: then nothing, looked at next tick.
    void EndIfSlowedUnlessBusy();

    // Motions begun so far (a press from another state).
    std::uint64_t MotionsBegun() const { return FMotionsBegun.load(); }
    // The hand's speed of an axis (1 or 2), arcseconds per second: the last
    // press's, kept while the axis slows down after its release.
    double HandSpeed(int AxisNumber) const { return FHandSpeed[AxisNumber == 2 ? 1 : 0].load(); }
    // The state the mount goes back to at the motion's end.
    TGlobalStatus StatusBefore() const {
        std::lock_guard manual(FLock);
        return FStatusBefore;
    }
    // The speed the last press sent the axis (its rate included), arcseconds
    // per second: the ramp the drive took for it.
    double AxisSpeed(int AxisNumber) const { return FAxisSpeed[AxisNumber == 2 ? 1 : 0].load(); }
    // The speed the axis was given before the last press (its rate, or an
    // earlier press's speed), arcseconds per second, and the seconds since
    // that press sent its own (infinite before any): a reading older than the
    // press saw the axis at the speed before it.
    double AxisSpeedBeforePress(int AxisNumber) const { return FSpeedBefore[AxisNumber == 2 ? 1 : 0].load(); }
    double SecondsSincePress(int AxisNumber) const;
    // Where the mount stood at the press that began the motion; nullopt when
    // a press or a release holds the lock (the limits' watch looks next tick).
    std::optional<THandLimitsSeen> TryPressSeen() const;

private:
    // Nothing held and both axes back within a tracking rate: the mount goes
    // back to the state it had before the first press (FLock held).
    void EndIfSlowed();
    // Move's press (under the move-start lock) or release (no lock).
    void MoveAxis(int AxisNumber, bool DoRotateAxis, double Speed_ArcSec);
    // The same on the axis a, connected (the links' lock held shared).
    void MoveConnectedAxis(TAxisSingle* a, int AxisNumber, bool DoRotateAxis, double Speed_ArcSec);

    THandMotionHost& FRunner;
    const bool FAltAz, FSouthern;
    mutable platform::TRankedMutex FLock{platform::lock_rank::RunnerManual};
    TGlobalStatus FStatusBefore = Gstat_Tracking;
    TAxisStatus FAxisStatusBefore[2] = {Axis_Tracking, Axis_Tracking};
    bool FHeld[2] = {false, false};
    // The axes the hand has moved since the motion began (the others keep
    // their speeds: their tracking rates, whatever they are).
    bool FMoved[2] = {false, false};
    // The velocity word each moved axis was given back at its release.
    double FReleaseWord[2] = {0.0, 0.0};
    std::atomic<std::uint64_t> FMotionsBegun{0};
    std::atomic<double> FHandSpeed[2] = {0.0, 0.0};
    std::atomic<double> FAxisSpeed[2] = {0.0, 0.0};
    std::atomic<double> FSpeedBefore[2] = {0.0, 0.0};
    // When each axis's last press went out (the steady clock's count, 0
    // before any).
    std::atomic<std::int64_t> FPressedAt[2] = {0, 0};
    THandLimitsSeen FPressSeen;
};

}  // namespace zarvik
