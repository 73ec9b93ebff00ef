// The mount moved by hand (hand_motion.h).
#include "axis_control/runner/hand_motion.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/slew_planning.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {

// The hand-pad speed rides on the plain sidereal rate (axis 1) while tracking,
// on nothing while stopped. The speeds the mount had before the first press
// come back when each held axis is released, its state once the last one has
// slowed down to them; a release that finds the mount doing something else (a
// slew started meanwhile, a park) leaves the axes alone.
void THandMotion::Move(int AxisNumber, bool DoRotateAxis, double Speed_ArcSec) {
    if (AxisNumber != 1 && AxisNumber != 2) return;
    if (!DoRotateAxis) {
        MoveAxis(AxisNumber, DoRotateAxis, Speed_ArcSec);
        return;
    }
    // A press waits for a stop or a start of tracking (or a move's start)
    // that has changed the state to send its drive commands: taken between
    // them, the press's speed would be overwritten by the change's next one
    // and the mount read moved by hand with its axis still. Nothing is read
    // from the drives first: on a slow link a read of both takes seconds,
    // and the press reaches its drive after the exchange under way and its
    // own (where the mount stood as a motion begins is the latest reading).
    // What the state allows is looked at first: a press over a move or a
    // brake, or while a drive fault is handled, is refused at once, never
    // after a wait for the lock behind a silent drive's time-outs (the
    // brake's, a start's).
    FRunner.RefuseMotionDuringDriveFault();
    if (const TGlobalStatus s = FRunner.MountState(); s != Gstat_PaddleActive)
        if (const auto refusal = OrderRefusal(s, Order_Raquette)) FRunner.RefuseHandMotion(*refusal);
    // The lock only tried, the fault looked at between tries: a holder
    // waiting on a silent drive holds the press only until the fault
    // is found.
    const auto betweenTries = [&] {
        FRunner.RefuseMotionDuringDriveFault();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    FRunner.RunPress(betweenTries, [&] {
        // A fault found meanwhile (the state it leaves allows a press).
        FRunner.RefuseMotionDuringDriveFault();
        MoveAxis(AxisNumber, DoRotateAxis, Speed_ArcSec);
    });
}

void THandMotion::MoveAxis(int AxisNumber, bool DoRotateAxis, double Speed_ArcSec) {
    FRunner.WithConnectedAxis(AxisNumber, AxisNumber == 1 ? "MoveAxis1_Speed" : "MoveAxis2_Speed",
                              [&](TAxisSingle* a) {
                                  if (a) MoveConnectedAxis(a, AxisNumber, DoRotateAxis, Speed_ArcSec);
                              });
}

void THandMotion::MoveConnectedAxis(TAxisSingle* a, int AxisNumber, bool DoRotateAxis, double Speed_ArcSec) {
    const int i = AxisNumber - 1;
    const bool altaz = FAltAz;
    std::lock_guard manual(FLock);

    auto trackingRate = [&]() {
        if (FStatusBefore != Gstat_Tracking) return 0.0;
        if (altaz) {
            Tinfos_Astro_Positionner astro;
            FRunner.RetrieveInfos_ASTRO(astro);
            return AxisNumber == 1 ? astro.AZspeed_arcsec_sec : astro.ELVspeed_arcsec_sec;
        }
        return AxisNumber == 1 ? NegateIf(FSouthern, kSiderealRateArcsecPerSec) : 0.0;
    };

    double countPerCyc = 0.0;
    if (DoRotateAxis) {
        const TGlobalStatus status = FRunner.MountState();
        if (const auto refusal = ManualMotionRefusal(status, Speed_ArcSec, a->MaxSpeedArcsecPerSec())) {
            FRunner.RefuseHandMotion(*refusal);
        }
        if (status != Gstat_PaddleActive) {
            FStatusBefore = status;
            FHeld[0] = FHeld[1] = false;
            FMoved[0] = FMoved[1] = false;
            FReleaseWord[0] = FReleaseWord[1] = 0.0;
            // Where the mount stands as the motion begins: the latest
            // reading, which the limits check's first look compares with.
            const std::uint64_t motion = FMotionsBegun.fetch_add(1) + 1;
            Tinfos_Astro_Positionner astro;
            FRunner.RetrieveInfos_ASTRO(astro);
            FPressSeen = {motion,
                                astro.InfoValid,
                                astro.HauteurApp,
                                astro.AngleHorBeforePOM,
                                astro.AngleHorBeforePOM,
                                astro.HauteurApp,
                                astro.AngleHorBeforePOM,
                                0.0};
            FPressSeen.AxisElevationLow = FPressSeen.LastAxisElevation = AxisElevation(astro);
            FHandSpeed[1 - i] = 0.0;
            FAxisSpeed[1 - i] = 0.0;
        }
        // The speed the axis gets, looked at against the limits before the
        // mount changes hands: a press that a stop at the watch's next look
        // could not hold short of a limit goes slower, or not at all.
        const double rate = trackingRate();
        const double asked = FRunner.ClampToAxisSpeed(
            AxisNumber, (!altaz && AxisNumber == 1 ? NegateIf(FSouthern, Speed_ArcSec) : Speed_ArcSec) +
                            rate);
        // Until now the axis ran at its rate, or at an earlier press's speed
        // in this motion (held, or still slowing down from it).
        const double before = FMoved[i] ? FAxisSpeed[i].load() : rate;
        const double direct = FRunner.HandSpeedWithinLimits(AxisNumber, asked, before);
        if (direct == 0.0 && asked != 0.0) FRunner.RefuseHandMotion(kHandAtLimitRefused);
        if (direct != asked) {
            Speed_ArcSec = direct - rate;
            if (!altaz && AxisNumber == 1) Speed_ArcSec = NegateIf(FSouthern, Speed_ArcSec);
            RunnerLog(RunnerFmt("Mouvement manuel ralenti avant la limite : %1.1f\"/sec au lieu de %1.1f\"/sec", direct,
                                asked));
        }
        // From the state seen to manual motion in one step: a slew, a limit
        // or a brake that came meanwhile keeps the mount.
        if (!FRunner.ChangeState(status, Gstat_PaddleActive)) {
            const TGlobalStatus seen = FRunner.MountState();
            const std::string refusal = OrderRefusal(seen, Order_Raquette).value_or(kManualMotionRefused);
            FRunner.RefuseHandMotion(refusal);
        }
        if (!FHeld[i]) FAxisStatusBefore[i] = a->AxisStatus();
        if (altaz) {
            // Both axes of an alt-azimuth mount run at their tracking rate
            // plus the asked speed: the press moves the tube that much against
            // the sky, in the asked direction, whatever the rate (it reaches
            // hundreds of arcseconds a second by the zenith).
            RunnerLog(RunnerFmt(AxisNumber == 1
                                    ? "MoveAxis Speed AZ (arcsec/sec): Curspeed=%1.1f OffsetSpeed=%1.1f DirectSpeed=%1.1f"
                                    : "MoveAxis Speed ELV (arcsec/sec): Curspeed=%1.1f OffsetSpeed=%1.1f DirectSpeed=%1.1f",
                                rate, Speed_ArcSec, direct));
        }
        if (!FHeld[i] && !a->ExchangeAxisStatus(FAxisStatusBefore[i], Axis_Racketing)) {
            // Another took the axis between the look and now.
            const std::string refusal = RunnerFmt("%s (axe pris par un autre mouvement)", kManualMotionRefused);
            if (!FHeld[1 - i]) FRunner.ChangeState(Gstat_PaddleActive, FStatusBefore);
            FRunner.RefuseHandMotion(refusal);
        }
        FHeld[i] = true;
        FMoved[i] = true;
        // The press's moment and the speed before it first: the watch that
        // sees the new speed sees from when it runs.
        FSpeedBefore[i] = before;
        FPressedAt[i] = std::chrono::steady_clock::now().time_since_epoch().count();
        FHandSpeed[i] = Speed_ArcSec;
        FAxisSpeed[i] = direct;
        // The speed goes out only while the axis is still the hand's: a limit
        // or a brake that stopped it first is never overtaken.
        a->DoWhileStatus(Axis_Racketing, [&] { a->SetAxisSpeedFast(direct, countPerCyc); });
        return;
    }

    if (!FHeld[i]) return;
    FHeld[i] = false;
    if (FRunner.MountState() != Gstat_PaddleActive) return;
    // Only what is still the hand's own comes back: an axis or a mount that a
    // limit, a slew, a brake or a fault took meanwhile keeps its new state.
    const bool sent = a->DoWhileStatus(
        Axis_Racketing, [&] { a->SetAxisSpeedFast(FRunner.ClampToAxisSpeed(AxisNumber, trackingRate()), countPerCyc); });
    if (sent) FReleaseWord[i] = countPerCyc;
    if (sent && altaz && FStatusBefore == Gstat_Tracking) FRunner.SetLockedRA_DEC2CurrentPos(5.0);
    a->ExchangeAxisStatus(Axis_Racketing, FAxisStatusBefore[i]);
    if (!FHeld[0] && !FHeld[1]) EndIfSlowed();
}

// The axes let go still slow down from the hand's speed: like a stopped slew,
// the manual motion ends (and the clients stop reading the mount as slewing)
// only once each axis the hand moved runs within 15"/s of rest or of the rate
// its release gave back (the others kept theirs). Until then the mount stays moved
// by hand, and a new press is taken as such. Called with FLock held,
// at the release and by the end-of-move watcher.
void THandMotion::EndIfSlowed() {
    if (FHeld[0] || FHeld[1] || FRunner.MountState() != Gstat_PaddleActive) return;
    TAxisSingle* const axes[2] = {FRunner.Axis(1), FRunner.Axis(2)};
    if (!axes[0] || !axes[1]) return;
    for (int n = 0; n < 2; ++n)
        if (FMoved[n] && !AxisSettledAt(axes[n], FReleaseWord[n])) return;
    // A brake, a fault, a limit or a move that took the mount meanwhile keeps it.
    FRunner.ChangeState(Gstat_PaddleActive, FStatusBefore);
}

double HandTravelToRest(double Read, double Hand, double Seconds, double SpeedUp, double SlowDown) {
    const double u = Read, v = Hand, t = std::max(Seconds, 0.0);
    double travel, top;
    if (u >= v) {
        // Slowing down to the hand's speed at the drive's ramp; one turning
        // away goes no further than its slowing down to rest.
        if (u <= 0.0) return 0.0;
        if (!(SlowDown > 0.0)) return u * t;
        if (v <= 0.0) return u * u / (2.0 * SlowDown);
        const double ramp = (u - v) / SlowDown;
        if (ramp >= t) {
            top = u - SlowDown * t;
            travel = (u + top) / 2.0 * t;
        } else {
            top = v;
            travel = (u + v) / 2.0 * ramp + v * (t - ramp);
        }
    } else if (!(SpeedUp > 0.0)) {
        top = v;
        travel = v * t;
    } else if (const double ramp = (v - u) / SpeedUp; ramp >= t) {
        top = u + SpeedUp * t;
        travel = (u + top) / 2.0 * t;
    } else {
        top = v;
        travel = (u + v) / 2.0 * ramp + v * (t - ramp);
    }
    const double slowing = top > 0.0 && SlowDown > 0.0 ? top * top / (2.0 * SlowDown) : 0.0;
    return std::max(travel + slowing, 0.0);
}

bool AxisSettledAt(TAxisSingle* Axis, double Word) {
    const double now = Axis->ProfileVelocityWord();
    return Axis->VelocityWordToArcsec(now) <= kSettledArcsecPerSec ||
           Axis->VelocityWordToArcsec(now - Word) <= kSettledArcsecPerSec;
}

void THandMotion::EndIfSlowedUnlessBusy() {
    std::unique_lock manual(FLock, std::try_to_lock);
    if (manual.owns_lock()) EndIfSlowed();
}

double THandMotion::SecondsSincePress(int AxisNumber) const {
    const std::int64_t at = FPressedAt[AxisNumber == 2 ? 1 : 0].load();
    if (at == 0) return std::numeric_limits<double>::infinity();
    const std::chrono::steady_clock::duration since =
        std::chrono::steady_clock::now().time_since_epoch() - std::chrono::steady_clock::duration(at);
    return std::max(std::chrono::duration<double>(since).count(), 0.0);
}

std::optional<THandLimitsSeen> THandMotion::TryPressSeen() const {
    std::unique_lock manual(FLock, std::try_to_lock);
    if (!manual.owns_lock()) return std::nullopt;
    return FPressSeen;
}

}  // namespace zarvik
