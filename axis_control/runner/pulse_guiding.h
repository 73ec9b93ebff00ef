#pragma once
// TPulseGuiding: the guide pulses of the runner's mount. A guide pulse moves
// one axis slightly faster or slower than its tracking velocity for a number
// of milliseconds, on the axis's pulse thread (which waits for its pulses), so
// the caller returns at once. On an alt-azimuth mount a pulse moves the place
// on the sky in right ascension or declination: both axes run their share of
// it at once.
//
// Owns the guide rates of both axes, the count of pulses accepted whose thread
// has not ended, and the wait for the tracking update's end (FTickIdleLock,
// FTickIdle). The pulse records, their queue and thread and SecPulsG are the
// axis's (TAxisSingle). The mount's state stays the runner's: a pulse changes
// it only through the runner's ChangeStateFromCurrent (into and out of
// Gstat_PulseGuide), its alt-azimuth target only through the runner's
// ReleaseAltazTarget, and a failed send goes the runner's drive fault path,
// all through TPulseGuidingHost.
//
// Locks, in rank order (platform/lock_ranks.cpp): a pulse's thread holds its
// axis's SecPulsG (AxisPulseGuide) for the whole pulse; under it it waits on
// FTickIdleLock (RunnerTickIdle, released before anything is sent), then sends
// each velocity under the runner's FLinksLock held shared (RunnerLinks). The
// tracking update takes FTickIdleLock alone, to wake the waiting pulses.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

class TAxisSingle;

// What a pulse needs of the runner, which implements it (the same names are
// the runner's own functions).
class TPulseGuidingHost {
public:
    virtual TAxisSingle* Axis(int AxisNumber) const = 0;
    virtual TGlobalStatus MountState() const = 0;
    virtual bool ChangeStateFromCurrent(TGlobalStatus To, std::uint32_t Within) = 0;
    // The command thread is told to end, or has ended.
    virtual bool Terminated() const = 0;
    virtual bool Finished() const = 0;
    // The tracking updates under way (a pulse's velocity waits for none).
    virtual std::atomic<std::int32_t>& TrackingUpdatesUnderWay() = 0;
    // Raised while something waits for the updates to be idle: the ticks
    // that begin meanwhile leave their update out.
    virtual std::atomic<std::int32_t>& TrackingUpdatesHeld() = 0;
    virtual void ReleaseAltazTarget(double TimeSec, TResetTypeAZ Why) = 0;
    // An alt-azimuth mount: the rates of both axes (arcseconds per second,
    // azimuth and elevation axis angles) that move the place the mount
    // points at by these rates in right ascension and declination
    // (arcseconds per second); false when they cannot be computed.
    virtual bool AltazAxisRatesOfSkyRates(double RARate, double DecRate, double& AzRate, double& ElvRate) const = 0;
    // An alt-azimuth mount: the locked target moves by this much (radians)
    // and its correction waits for the pulse's end; false when there is no
    // target to move (the target is then taken again after the pulse).
    virtual bool GuideAltazTarget(double dRA, double dDec) = 0;
    // Right before a pulse's start command goes out (the tests' hook).
    virtual void PulseStarting(int AxisNumber) = 0;
    // Runs Send under the drive links' lock held shared (not re-entrant);
    // a send that fails is logged and taken down the drive fault path, and
    // the answer is false.
    virtual bool SendForPulse(int AxisNumber, const std::string& AxisName, const std::function<bool()>& Send) = 0;

protected:
    ~TPulseGuidingHost() = default;
};

class TPulseGuiding {
public:
    // Axis2Name: the name of axis 2 (the pulse records name their axis);
    // AltAz: the mount is an alt-azimuth one.
    TPulseGuiding(TPulseGuidingHost& Runner, std::string Axis2Name, bool AltAz)
        : FRunner(Runner), FAxis2Name(std::move(Axis2Name)), FAltAz(AltAz) {}

    // Guide rate of an axis (1 or 2), arcseconds per second (any thread).
    double GuideRate(int AxisNumber) const { return FGuideRate[AxisNumber == 2 ? 1 : 0].load(); }
    void SetGuideRate(int AxisNumber, double ArcsecPerSec) { FGuideRate[AxisNumber == 2 ? 1 : 0] = ArcsecPerSec; }

    // Gives the axis's pulse thread its body (at the axis's creation).
    void Install(TAxisSingle& Axis);
    // A guide pulse of |Msec| ms on one axis at its guide rate, the sign
    // giving the direction; returns at once: false when the axis refused it
    // (no axis, not tracking, a guide rate the axis cannot follow).
    bool Pulse(int AxisNumber, std::int32_t Msec);
    // An alt-azimuth mount's guide pulse of |Msec| ms on the sky, in
    // declination (North for a positive Msec) or in right ascension (East)
    // at that coordinate's guide rate: both axes run the rates that move the
    // place so, for the same time. Returns at once, false when refused.
    bool PulseOnSky(bool Declination, std::int32_t Msec);
    // Both axes exist and a pulse runs on either.
    bool Guiding() const;
    // The tracking update has ended: the pulses waiting for it start.
    void TrackingUpdateEnded();

private:
    void RunPulse(TPulseGuide Pulse);

    TPulseGuidingHost& FRunner;
    const std::string FAxis2Name;
    const bool FAltAz;
    std::atomic<double> FGuideRate[2] = {0.0, 0.0};
    // Guide pulses asked for and accepted whose thread has not ended yet.
    std::atomic<std::int32_t> FPulsesInFlight{0};
    // Notified at the end of each tracking update (a pulse waiting for it
    // starts at once).
    platform::TRankedMutex FTickIdleLock{platform::lock_rank::RunnerTickIdle};
    platform::TRankedCondition FTickIdle;
};

}  // namespace zarvik
