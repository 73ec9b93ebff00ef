#pragma once
// THandLimitWatch: the elevation, zenith and pier limits while the mount is
// moved by hand. At each tick of the tracking update it measures its own pace
// (the intervals between its ticks and between the readings it acts on);
// while the hand moves the mount it looks ahead of the latest reading by what
// a stop ordered at its next look would take to hold, and stops the hand
// short of a limit; a press asks it how fast it may go towards a limit.
//
// Owns: what it has seen of the hand motion under way and its pace (the
// tracking update's thread only), and the pace as a press reads it (atomics,
// any thread). It reads the hand's state (its speeds, its motions, where the
// press stood) from THandMotion directly. The mount's state, its axes and
// readings, and the stops and actions of the limits stay the runner's,
// reached through THandLimitWatchHost.
//
// Locks: none of its own. A look takes the runner's readings' locks each
// alone, tries the hand's lock (THandMotion::TryPressSeen), and makes a
// limit's change of state and its stop one step of the runner's move-start
// gate, only tried (StopHandAtLimit).
#include <atomic>
#include <chrono>
#include <functional>

#include "axis_control/runner/hand_motion.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

class TAxisSingle;

// What the hand's limit watch needs of the runner, which implements it (the
// same names are the runner's own functions).
class THandLimitWatchHost {
public:
    virtual TAxisSingle* Axis(int AxisNumber) const = 0;
    virtual void RetrieveInfosAXIS(TAxisInfosData& Infos1, TAxisInfosData& Infos2) const = 0;
    virtual void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const = 0;
    // The pier limit is watched (the window turns it off while it flips).
    virtual bool SafetyFlipMountEnabled() const = 0;
    // The hand's stop at a limit: the mount from Gstat_PaddleActive to To and
    // Stop, as one step of the move-start gate (the lock only tried; the
    // change and the stop made whether or not it was got; Stop only if the
    // state was set); true if it was.
    virtual bool StopHandAtLimit(TGlobalStatus To, const std::function<void()>& Stop) = 0;
    // The stop of tracking's first step, before any drive command: the axes
    // leave tracking and rest is the rate they settle at.
    virtual void TakeAxesOffTracking() = 0;
    virtual void StopSiderealTracking() = 0;
    // The axes slow down from a stopped move's speeds: the mount reads as
    // moving until they have.
    virtual void NoteStoppedMoveSlowing() = 0;
    virtual void StopMountSafety() = 0;
    virtual void StopMountAtZenith() = 0;
    // The pier limit met: the tube goes no further, then the configured
    // action.
    virtual void PierLimitStop(const Tinfos_Astro_Positionner& Copy, double West, double East) = 0;
    virtual void PierLimitAction(const TGeneral_Parameters& General, const Tinfos_Astro_Positionner& Copy) = 0;

protected:
    ~THandLimitWatchHost() = default;
};

// The watch's timer, milliseconds: its own tick's period.
struct THandWatchPeriods {
    int TickMs = 0;
};

class THandLimitWatch {
public:
    // How much deeper past a limit than the shallowest place since the press
    // a hand motion may read before it is stopped, arc seconds.
    static constexpr double kHandLimitMarginArcsec = 3.0;
    // The elevation axis of an alt-azimuth mount is stopped by hand that much
    // short of the zenith.
    static constexpr double kZenithLimit = kPi / 2.0 - kHandLimitMarginArcsec * kPi / 648000.0;
    // How far below the zenith line a hand moving up is stopped, beyond its
    // look-ahead and its slowing down.
    static constexpr double kZenithBandArcsec = 15.0;

    // AltAz, German: the mount's kind; Southern: its site is south of the
    // equator.
    THandLimitWatch(THandLimitWatchHost& Runner, const THandMotion& Hand, bool AltAz, bool German, bool Southern)
        : FRunner(Runner), FHand(Hand), FAltAz(AltAz), FGerman(German), FSouthern(Southern) {}

    // Each tick of the watch, whatever the mount does: its pace measured.
    void NoteTick(const THandWatchPeriods& Periods);
    // The elevation and pier limits while the mount is moved by hand.
    // Lateness: how late the watch's tick came, seconds.
    void Look(double Lateness, const THandWatchPeriods& Periods);
    // The speed (on the axis, signed, arcseconds per second) a press may give
    // an axis: Direct, or slower where a stop ordered at the watch's next
    // look would not hold the mount short of a limit the press goes towards;
    // 0 where even a crawl would not. Any thread.
    // Before: the speed the axis had until the press (the same way), which
    // it ran at from the latest reading.
    double SpeedWithinLimits(int AxisNumber, double Direct, double Before) const;

private:
    // The watch's own pace, measured on its tick thread (and only read there):
    // the latest intervals between its ticks, the latest reading's date and
    // its age when the watch first saw it.
    struct TWatchPace {
        static constexpr int kKept = 8;
        // No reading is counted older than this (the reads paused by a
        // reconnection, or a clock that stepped).
        static constexpr double kReadingGapSec = 30.0;
        std::chrono::steady_clock::time_point LastTick{};
        double TickIntervals[kKept] = {};
        int NextTick = 0;
        TDateTime Reading = 0.0;
        double AgeSeen = 0.0;
    };

    // How far ahead, seconds, the watch looks from the date Date of the
    // reading it acts on: until a stop it would order at its next tick has
    // reached the drives.
    double LookAhead(double Period, double Lateness, TDateTime Date) const;
    // How old the reading dated Date is, seconds: never younger than the
    // latest reading was when the watch first saw it.
    double ReadingAge(TDateTime Date) const;
    // How far the axis goes at most, arcseconds of its turn, the way Toward
    // (+1 or -1 on its speed as the hand's) from its reading Read until a
    // stop that takes hold Seconds after it has brought it to rest
    // (HandTravelToRest, at the speed read and the hand's, on the ramp the
    // drive took for the faster). Past: the seconds from the reading to the
    // axis's last press (0 for a reading taken after it), which the axis ran
    // at the speed it had before the press.
    double HandAxisTravel(int AxisNumber, const TAxisInfosData& Read, double Seconds, double Past,
                          double Toward) const;
    // The seconds from a reading Age seconds old to the axis's last press (0
    // where the press came first or the hand does not move the axis).
    double BeforePress(int AxisNumber, double Age) const;
    // An axis's speed on the sky as the hand gave it (0 for an axis it does
    // not move) and as read, arcseconds per second, signed as the hand's.
    double HandAxisSpeed(int AxisNumber) const;
    double ReadAxisSpeed(int AxisNumber, const TAxisInfosData& Read) const;
    // The rates at which the axes' speeds Speed1, Speed2 (as the hand's)
    // move the place's elevation and hour angle, at the place Copy (signs
    // exact, sizes only as the elevation's cosine scales them).
    void PlaceRates(const Tinfos_Astro_Positionner& Copy, double Speed1, double Speed2, double& ElevationRate,
                    double& HourAngleRate) const;
    // An equatorial mount's place as its axes turn it: its elevation with
    // the axes turned by Turn1, Turn2 (radians, as the hand's speeds run
    // them) from where it stands.
    struct TPlaceTurns {
        double SinLat, CosLat, HourAngle, Declination, HourAngleSense, DeclinationSense;
        double Elevation(double Turn1, double Turn2) const;
    };
    TPlaceTurns PlaceTurns(const Tinfos_Astro_Positionner& Copy) const;
    // How much lower the place Copy goes at most, arcseconds, with each axis
    // n anywhere between Low[n-1] and High[n-1] arcseconds of turn.
    double ElevationDrop(const Tinfos_Astro_Positionner& Copy, const double (&Low)[2], const double (&High)[2]) const;
    // How far, arcseconds, the axis AxisNumber of an equatorial mount turns
    // the way Way (+1 or -1) before the place has come Above radians lower
    // (infinite if never).
    double TurnBeforeElevationDrop(const Tinfos_Astro_Positionner& Copy, int AxisNumber, double Way,
                                   double Above) const;
    // The runner's IsRevsMount: the declination axis's sense where the mount
    // stands now (DeclinationAxisSense).
    double DeclinationSense() const;
    // The axes the hand moves get rest, first, by the hand's own command.
    void StopHandAxes();
    bool ZenithLimitHit(const Tinfos_Astro_Positionner& Copy, double Margin, double Travel);

    THandLimitWatchHost& FRunner;
    const THandMotion& FHand;
    const bool FAltAz, FGerman, FSouthern;
    // What the watch has seen of the hand motion under way (the tracking
    // update's thread).
    THandLimitsSeen FSeen;
    TWatchPace FPace;
    // The same pace as the press reads it (any thread): the longest of the
    // latest intervals between ticks, seconds.
    std::atomic<double> FPaceTickSpan{0.0};
};

}  // namespace zarvik
