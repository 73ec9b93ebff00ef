// Pulse guiding (pulse_guiding.h).
//
// A pulse guides only a tracking mount and gives back only what is still its
// own: when a stop, a slew, a park, a limit, an emergency brake or a
// disconnection takes over the mount or the axis during the pulse, the pulse
// neither puts the tracking velocity back nor the states it found.
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "axis_control/runner/pulse_guiding.h"

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/tracking_bounds.h"
#include "axis_control/timer/thread_priority.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {

void TPulseGuiding::Install(TAxisSingle& Axis) {
    Axis.SetPulseGuideThreadBody([this](TPulseGuide Pulse) { RunPulse(std::move(Pulse)); });
}

bool TPulseGuiding::Guiding() const {
    const TAxisSingle* a1 = FRunner.Axis(1);
    const TAxisSingle* a2 = FRunner.Axis(2);
    // A pulse counts from its acceptance (a client asks right after the call
    // returns) to the end of its thread, queued behind another one included.
    return a1 && a2 && (FPulsesInFlight.load() > 0 || a1->IsPulseGuide() || a2->IsPulseGuide());
}

void TPulseGuiding::TrackingUpdateEnded() {
    { std::lock_guard l(FTickIdleLock); }
    FTickIdle.notify_all();
}

bool TPulseGuiding::Pulse(int AxisNumber, std::int32_t Msec) {
    TAxisSingle* a = FRunner.Axis(AxisNumber);
    if (!a) return false;
    // A pulse guides a tracking mount: asked while the hand (or anything
    // else) moves it, even on the other axis, it would never run, and is
    // refused now rather than accepted and dropped.
    if (const TGlobalStatus s = FRunner.MountState(); !TrackingOrGuided(s)) {
        RunnerLogWarning(RunnerFmt("PulseGuide refusé : la monture ne suit pas (état %d)", int(s)));
        return false;
    }
    // The status read takes the alt-azimuth target again from the place
    // reached half a second later.
    if (FAltAz) FRunner.ReleaseAltazTarget(0.5, AZRes_PulseGuide);
    FPulsesInFlight.fetch_add(1);
    const bool accepted = a->PulseGuide(GuideRate(AxisNumber), Msec, FRunner.TrackingUpdatesUnderWay());
    if (!accepted) FPulsesInFlight.fetch_sub(1);
    // Said once the pulse thread has the pulse (the caller's thread runs at
    // the client's priority: a log line's write would hold the start).
    if (!FAltAz)
        RunnerLog(RunnerFmt(AxisNumber == 1 ? "Requis Pulseguide EO (%d)" : "Requis Pulseguide NS (%d)", Msec));
    return accepted;
}

bool TPulseGuiding::PulseOnSky(bool Declination, std::int32_t Msec) {
    TAxisSingle* a1 = FRunner.Axis(1);
    TAxisSingle* a2 = FRunner.Axis(2);
    if (!a1 || !a2) return false;
    if (const TGlobalStatus s = FRunner.MountState(); !TrackingOrGuided(s)) {
        RunnerLogWarning(RunnerFmt("PulseGuide refusé : la monture ne suit pas (état %d)", int(s)));
        return false;
    }
    const double rate = (Msec < 0 ? -1.0 : 1.0) * GuideRate(Declination ? 2 : 1);
    const double raRate = Declination ? 0.0 : rate, decRate = Declination ? rate : 0.0;
    double az = 0.0, elv = 0.0;
    if (!FRunner.AltazAxisRatesOfSkyRates(raRate, decRate, az, elv)) {
        RunnerLogWarning("PulseGuide refusé : vitesses des axes non calculables");
        return false;
    }
    const std::int32_t ms = Msec < 0 ? -Msec : Msec;
    // Each axis applies its own direction to the share it is given; a pulse
    // of a positive length adds its rate to the tracking velocity.
    const double share1 = DirectionSign(a1->DirPositif()) * az, share2 = DirectionSign(a2->DirPositif()) * elv;
    FPulsesInFlight.fetch_add(2);
    const bool first = a1->PulseGuide(share1, ms, FRunner.TrackingUpdatesUnderWay());
    if (!first) FPulsesInFlight.fetch_sub(1);
    const bool second = first && a2->PulseGuide(share2, ms, FRunner.TrackingUpdatesUnderWay());
    if (!second) FPulsesInFlight.fetch_sub(1);
    if (!second) {
        // Half a pulse moves the place off both coordinates: the one that
        // went ends at once.
        if (first) RunnerLogError("PulseGuide : impulsion de l'axe 2 refusée, celle de l'axe 1 part seule");
        if (first) FRunner.ReleaseAltazTarget(0.5, AZRes_PulseGuide);
        return false;
    }
    // The place moves by the pulse: the locked target with it (the
    // correction holds the mount there after the pulse); without one, the
    // target is taken again where the mount stands half a second after.
    const double seconds = ms / 1000.0;
    if (!FRunner.GuideAltazTarget(ArcsecToRad(raRate * seconds), ArcsecToRad(decRate * seconds)))
        FRunner.ReleaseAltazTarget(0.5, AZRes_PulseGuide);
    RunnerLog(RunnerFmt(Declination ? "Requis Pulseguide NS (%d) : AZ %1.3f\"/s ELV %1.3f\"/s"
                                    : "Requis Pulseguide EO (%d) : AZ %1.3f\"/s ELV %1.3f\"/s",
                        Msec, az, elv));
    return true;
}

void TPulseGuiding::RunPulse(TPulseGuide P) {
    // A pulse's edges are timed work, as the timers' ticks are: the thread
    // runs at their priority, so a busy computer (imaging, plate solving) does
    // not hold its wake-up at the pulse's start and end.
    SetCurrentThreadPriority(TThreadPriority::tpHighest);
    struct TInFlight {
        std::atomic<std::int32_t>& count;
        ~TInFlight() { count.fetch_sub(1); }
    } inFlight{FPulsesInFlight};
    std::unique_lock pulseLock(*P.CriticalSec);
    const auto mountGuided = [&] { return TrackingOrGuided(FRunner.MountState()); };
    // Gstat_PulseGuide only over a tracking mount (or one already guided on
    // the other axis).
    const auto enter = [&] {
        return FRunner.ChangeStateFromCurrent(Gstat_PulseGuide, StateBits({Gstat_Tracking, Gstat_PulseGuide}));
    };
    const auto leave = [&] { FRunner.ChangeStateFromCurrent(Gstat_Tracking, StateBit(Gstat_PulseGuide)); };
    if (!enter()) {
        RunnerLog(RunnerFmt("PulseGuide (%s) ignoré : la monture ne suit plus", P.AxisName.c_str()));
        return;
    }
    if (P.TimeMs == 0) {
        leave();
        return;
    }
    // No velocity change while a tracking update runs; the pulse starts as
    // soon as it ends (its end wakes this wait; the bound only looks at the
    // end of the thread again). Ticks may run back to back (an alt-azimuth
    // mount's, on a slow link): those that begin while the pulse waits leave
    // their update out, as for a move's start, so the pulse waits for one
    // update at most.
    const auto waitFrom = std::chrono::steady_clock::now();
    {
        std::atomic<std::int32_t>& held = FRunner.TrackingUpdatesHeld();
        held.fetch_add(1);
        struct TRelease {
            std::atomic<std::int32_t>& Held;
            ~TRelease() { Held.fetch_sub(1); }
        } release{held};
        std::unique_lock idle(FTickIdleLock);
        while (P.PSpinLockTimer->load() > 0 && !FRunner.Terminated())
            FTickIdle.wait_for(idle, std::chrono::milliseconds(50));
    }
    const double waitedMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - waitFrom).count();
    TAxisStatus expected = P.PreviousStatus;
    if (FRunner.Terminated() || !mountGuided() ||
        !P.PAxisStatus->compare_exchange_strong(expected, Axis_PulseGuidePending)) {
        leave();
        return;
    }
    struct TCounted {
        std::atomic<std::int32_t>& count;
        explicit TCounted(std::atomic<std::int32_t>& c) : count(c) { count.fetch_add(1); }
        ~TCounted() { count.fetch_sub(1); }
    } counted(*P.Cpt);

    // Each velocity goes out under the links' lock: the links are never closed
    // under a pulse, and a pulse never reaches a closed link. It goes out only
    // while the axis is still the pulse's: a stop of tracking, a limit or a
    // brake that took the axis over first is never overtaken by the pulse.
    const int axisNumber = P.AxisName == FAxis2Name ? 2 : 1;
    const auto send = [&](std::int32_t raw) {
        return FRunner.SendForPulse(axisNumber, P.AxisName, [&] { return P.ProcDo(raw); });
    };
    const std::int32_t applied = P.TimeMs > 0 ? P.SpeedNormCyc + P.diff_SpeedCyc : P.SpeedNormCyc - P.diff_SpeedCyc;
    // The drive reaches the pulse's velocity at the acceleration its profile
    // holds. A start of tracking at rest sets none (a speed of 0 is no
    // speeding up), and a drive just connected holds 0: the velocity would
    // never change, and the pulse, answered as made, would move nothing. The
    // pulse runs at the tracking updates' acceleration, but on an axis still
    // slowing down from a move, which keeps that move's.
    const auto setAcceleration = [&] {
        TAxisSingle* axis = FRunner.Axis(axisNumber);
        if (!axis) return false;
        return FRunner.SendForPulse(axisNumber, P.AxisName, [&] {
            return axis->DoWhileStatus(Axis_PulseGuidePending, [&] {
                if (AtTrackingSpeed(axis->ProfileSpeedArcsec()))
                    axis->SetProfileAccelerationArcsec(kTrackingAccelArcsecPerSec2);
            });
        });
    };
    // The pulse's time runs from the moment its velocity has gone out: a
    // slow drive link or a busy computer makes a pulse late, never short
    // (the drive applies the velocity before it answers, so the drive sees
    // at least the whole length).
    FRunner.PulseStarting(axisNumber);
    const bool started = setAcceleration() && send(applied);
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(P.TimeMs > 0 ? P.TimeMs : -std::int64_t(P.TimeMs));
    RunnerLog(RunnerFmt("PulseGuide (%s) actif", P.AxisName.c_str()));
    RunnerLog(RunnerFmt("Wait=%1.1f ms Time_ms=%d Diff=%d NormSpeed=%d SpeedApplied=%d", waitedMs, P.TimeMs,
                        P.diff_SpeedCyc, P.SpeedNormCyc, applied));
    if (started) {
        // A disconnection (or the end of the command thread) cuts the pulse
        // short, and so does a slew or a stop that takes the mount over: the
        // slew's start waits for this pulse to let the axis go, and no
        // tracking velocity comes back after it.
        while (!FRunner.Terminated() && !FRunner.Finished() && mountGuided()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) break;
            std::this_thread::sleep_until(std::min(end, now + std::chrono::milliseconds(20)));
        }
        // The tracking velocity comes back only while the mount and the axis
        // are still the pulse's own.
        if (!FRunner.Terminated() && mountGuided()) send(P.SpeedNormCyc);
    }
    expected = Axis_PulseGuidePending;
    P.PAxisStatus->compare_exchange_strong(expected, P.PreviousStatus);
    RunnerLog(RunnerFmt("PulseGuide (%s) inactif", P.AxisName.c_str()));
    leave();
}

}  // namespace zarvik
