// The hand's limit watch (hand_limit_watch.h): its pace, its look while the
// hand moves the mount, and the speed a press may take towards a limit.
#include "axis_control/runner/hand_limit_watch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <limits>

#include "axis_control/axis/axis_single.h"
#include "axis_control/runner/runner_log.h"
#include "axis_control/runner/sky_geometry.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"

namespace zarvik {

// The watch's pace, measured at each of its ticks: a tick that comes after a
// pause of the timers (a reconnection) is no measure of it; a reading is
// dated, and its age as the watch first sees it kept.
void THandLimitWatch::NoteTick(const THandWatchPeriods& Periods) {
    constexpr double kPauseSec = 5.0;
    TWatchPace& p = FPace;
    const auto now = std::chrono::steady_clock::now();
    const double tick = std::chrono::duration<double>(now - p.LastTick).count();
    if (p.LastTick != std::chrono::steady_clock::time_point{} && tick < kPauseSec) {
        p.TickIntervals[p.NextTick] = tick;
        p.NextTick = (p.NextTick + 1) % TWatchPace::kKept;
    }
    p.LastTick = now;
    Tinfos_Astro_Positionner copy;
    FRunner.RetrieveInfos_ASTRO(copy);
    if (copy.DateUTC != p.Reading) {
        p.Reading = copy.DateUTC;
        p.AgeSeen = std::clamp((NowUTC() - copy.DateUTC) * 86400.0, 0.0, TWatchPace::kReadingGapSec);
    }
    const auto longest = [](const double (&Intervals)[TWatchPace::kKept]) {
        return *std::max_element(std::begin(Intervals), std::end(Intervals));
    };
    FPaceTickSpan = std::max(longest(p.TickIntervals), Periods.TickMs / 1000.0);
}

// A look acts on the latest reading: a stop it orders reaches the axes the
// hand moves after their speed commands have gone one after the other (the
// hand's own command, StopHandAxes), each as long as the axis's latest such
// commands took (the link's waits and this computer's load included). Not
// stopped now, the mount is looked at again at the next tick, at most the
// longest of the latest intervals between ticks (never less than the period
// and the greatest lateness of the ticks during the motion), on the same
// reading or a newer one: the axes' way from the reading is known from their
// speeds, so the watch need not wait for a newer reading (seconds apart on a
// slow link) to stop them. The reach runs from the reading's date (Date) to
// where a stop ordered at that look takes hold, one tick more for a look a
// busy computer makes late.
double THandLimitWatch::LookAhead(double Period, double Lateness, TDateTime Date) const {
    const TWatchPace& p = FPace;
    const auto longest = [](const double (&Intervals)[TWatchPace::kKept]) {
        return *std::max_element(std::begin(Intervals), std::end(Intervals));
    };
    const double tick = std::max(longest(p.TickIntervals), Period + Lateness);
    const double age = ReadingAge(Date);
    double stop = 0.0;
    for (int n : {1, 2})
        if (TAxisSingle* a = FRunner.Axis(n); a && FHand.HandSpeed(n) != 0.0) stop += a->SpeedCommandSeconds();
    // The stop's own commands counted twice: on a busy computer they take
    // longer than the latest ones did.
    return age + 2.0 * tick + 2.0 * stop;
}

double THandLimitWatch::ReadingAge(TDateTime Date) const {
    return std::max(std::clamp((NowUTC() - Date) * 86400.0, 0.0, TWatchPace::kReadingGapSec),
                    Date == FPace.Reading ? FPace.AgeSeen : 0.0);
}

// The axes the hand moves are stopped first, each by the command the hand
// moves it with (whose time LookAhead counts): the stop of tracking
// that follows sends both axes their rest in their mode, the other axis's
// first.
void THandLimitWatch::StopHandAxes() {
    for (int n : {1, 2}) {
        TAxisSingle* a = FRunner.Axis(n);
        if (!a || FHand.HandSpeed(n) == 0.0) continue;
        double raw = 0.0;
        try {
            a->SetAxisSpeedFast(0.0, raw);
        } catch (const std::exception& e) {
            AddLogLevel(RunnerFmt("[TP] Arrêt de l'axe %d : %s", n, e.what()), Level_4);
        }
    }
}

// Moved by hand, the mount is stopped at the elevation limit and at the pier
// limit as a tracking mount is, with the same actions, at any hand speed:
// beyond a limit, a motion that takes the tube deeper than the shallowest
// place it has reached since the press is stopped; one that brings it back
// towards the allowed side goes on. The margin covers what the reading of a
// mount at rest wanders by (its hour angle is taken as it is computed, not as
// the drives were read), and bounds how far past the limit a slow motion
// goes before it is stopped.
//
// A fast hand goes far between two looks (2°/s is half a degree in a 250 ms
// period, and on a slow link the readings come seconds apart): a motion is
// stopped as soon as its way from the latest reading would take it past the
// limit before a stop ordered at the next look could take hold (LookAhead,
// from each axis's own reading: the first axis is read before the second). At any
// hand speed the mount then stops at the limit (less what its axes take to
// slow down), early rather than late, on a slow link or a busy computer as
// on an idle one.
void THandLimitWatch::Look(double Lateness, const THandWatchPeriods& Periods) {
    // The axes' readings before the place: a reading that comes between
    // leaves them older than the place, never newer.
    TAxisInfosData read1, read2;
    FRunner.RetrieveInfosAXIS(read1, read2);
    Tinfos_Astro_Positionner copy;
    FRunner.RetrieveInfos_ASTRO(copy);
    if (!copy.InfoValid) return;
    const double elevation = copy.HauteurApp, ah = copy.AngleHorBeforePOM;
    THandLimitsSeen& seen = FSeen;
    const std::uint64_t motion = FHand.MotionsBegun();
    if (seen.Motion != motion) {
        // A press under way has the hand's lock: looked at next tick.
        const std::optional<THandLimitsSeen> press = FHand.TryPressSeen();
        if (!press) return;
        const bool fromPress = press->Motion == motion && press->Valid;
        seen = fromPress ? *press : THandLimitsSeen{motion, true, elevation, ah, ah, elevation, ah, 0.0};
        if (!fromPress) seen.AxisElevationLow = seen.LastAxisElevation = AxisElevation(copy);
    }
    seen.Elevation = std::max(seen.Elevation, elevation);
    seen.HourAngleLow = std::min(seen.HourAngleLow, ah);
    seen.HourAngleHigh = std::max(seen.HourAngleHigh, ah);
    const double margin = ArcsecToRad(kHandLimitMarginArcsec);
    // How far the hand can take the tube before a later look's stop would
    // hold: the second axis's from its reading, the first's from its own.
    seen.Lateness = std::max(seen.Lateness, std::clamp(Lateness, 0.0, 1.0));
    const double ahead = LookAhead(Periods.TickMs / 1000.0, seen.Lateness, copy.DateUTC);
    const double firstRead = std::clamp((copy.DateUTC - read1.DateUTC) * 86400.0, 0.0, TWatchPace::kReadingGapSec);
    const double ahead1 = ahead + firstRead;
    // A reading older than a press saw the axis at the speed before it: a
    // press made after the reads paused (a slow or silent link, a busy
    // computer) runs at its speed only from the press on.
    const double age = ReadingAge(copy.DateUTC);
    const double past1 = BeforePress(1, age + firstRead), past2 = BeforePress(2, age);
    // Each axis's way to rest from its reading towards each limit, its
    // slowing down included (HandAxisTravel: on a slow link two readings
    // come seconds apart, and a press that turned the motion round since
    // shows only in the speeds): the hour angle follows the first axis's
    // turn; the elevation, an alt-azimuth mount's by its second axis alone,
    // an equatorial one's by both turns as the place's geometry moves it
    // (near the meridian an hour angle's turn hardly lowers it): the lowest
    // it reaches anywhere within the axes' ways either side.
    double down = 0.0;
    if (FAltAz) {
        down = HandAxisTravel(2, read2, ahead, past2, copy.PastTheZenith ? 1.0 : -1.0);
    } else {
        double lo[2], hi[2];
        for (int n : {1, 2}) {
            const TAxisInfosData& read = n == 1 ? read1 : read2;
            const double seconds = n == 1 ? ahead1 : ahead, past = n == 1 ? past1 : past2;
            lo[n - 1] = -HandAxisTravel(n, read, seconds, past, -1.0);
            hi[n - 1] = HandAxisTravel(n, read, seconds, past, 1.0);
        }
        down = ElevationDrop(copy, lo, hi);
    }
    const double westward = NegateIf(FSouthern, 1.0);
    const double elevationAhead = elevation - ArcsecToRad(down);
    const double ahAheadWest = ah + ArcsecToRad(HandAxisTravel(1, read1, ahead1, past1, westward));
    const double ahAheadEast = ah - ArcsecToRad(HandAxisTravel(1, read1, ahead1, past1, -westward));
    const TSettings live = CurrentSettings();
    const TGeneral_Parameters& general = live->GenParam;
    const bool low = general.Enable_ElvChk && elevationAhead < general.ELEV_Min_rad &&
                     elevationAhead < seen.Elevation - margin;
    // The hand's axes slow down from its speed after the limit's stop: noted
    // before the limit's state (clients read the mount as moving throughout),
    // and again once rest is the rate the axes settle at, before the stop's
    // first command (the end-of-move watcher may have found them at the
    // rates they ran at before, an alt-azimuth azimuth's thousands of
    // arcseconds a second by the zenith among them, and forgotten the first
    // note: noted only after the commands, the azimuth slowed down meanwhile
    // with Slewing False).
    if (low) FRunner.NoteStoppedMoveSlowing();
    const auto stopHand = [&](const char* Why, bool AtZenith) {
        return FRunner.StopHandAtLimit(Gstat_LowElevationSidTrack, [&] {
            RunnerLogError(Why);
            FRunner.TakeAxesOffTracking();
            FRunner.NoteStoppedMoveSlowing();
            StopHandAxes();
            FRunner.StopSiderealTracking();
            if (AtZenith)
                FRunner.StopMountAtZenith();
            else
                FRunner.StopMountSafety();
        });
    };
    if (low && stopHand("[TP] Surveillance active : mouvement manuel stoppé, télescope trop bas", false)) return;
    if (FAltAz && ZenithLimitHit(copy, margin, HandAxisTravel(2, read2, ahead, past2, 1.0))) {
        FRunner.NoteStoppedMoveSlowing();
        if (stopHand("[TP] Surveillance active : mouvement manuel stoppé avant le zénith", true)) return;
    }
    const TGermanInfoSetup& G = general.GermanSetup;
    if (!FGerman || !G.Enable_Safety_TubeW || !FRunner.SafetyFlipMountEnabled()) return;
    const double west = HoursToRad((G.Degt_West_Min + G.Min_AfterTubeWest) / 60.0);
    const double east = HoursToRad(G.Degt_Est_Min / 60.0);
    const bool hit =
        (ahAheadWest > west && ahAheadWest > seen.HourAngleLow + margin && copy.GermanSideCurrent == WestSideOfPier) ||
        (ahAheadEast < east && ahAheadEast < seen.HourAngleHigh - margin && copy.GermanSideCurrent == EastSideOfPier);
    if (hit) FRunner.NoteStoppedMoveSlowing();
    if (hit && FRunner.StopHandAtLimit(Gstat_LimitReached, [&] {
            FRunner.PierLimitStop(copy, west, east);
            FRunner.NoteStoppedMoveSlowing();
        }))
        FRunner.PierLimitAction(general, copy);
}

// The elevation axis of an alt-azimuth mount is stopped by hand before it
// passes the zenith, whatever the elevation check: beyond it the azimuth read
// turns half round and the elevation read falls back. As at the low limit, a
// motion going further up than the lowest the axis stood since the press is
// stopped once its way to rest from the reading (Travel, arcseconds: what it
// runs until a later look's stop holds, and its slowing down) would take it
// past the limit, so the axis stops short of 90°; one going back down goes
// on. Only the elevation axis's own motion counts (an azimuth press by the
// zenith goes on).
bool THandLimitWatch::ZenithLimitHit(const Tinfos_Astro_Positionner& Copy, double Margin, double Travel) {
    THandLimitsSeen& Seen = FSeen;
    const double axis = AxisElevation(Copy);
    Seen.AxisElevationLow = std::min(Seen.AxisElevationLow, axis);
    Seen.LastAxisElevation = axis;
    // The hand's way, on the tracking rate: one going down goes on (what the
    // axis still runs up as it turns round is within the look-ahead that let
    // it run up).
    const double up = FHand.HandSpeed(2) + std::fabs(Copy.ELVspeed_arcsec_sec);
    if (!(up > 0.0 && Travel > 0.0)) return axis > kZenithLimit && axis > Seen.AxisElevationLow + Margin;
    // A band of its own below the line: a hand overrunning the zenith turns
    // the place over and the tube with it.
    const double ahead = axis + ArcsecToRad(Travel + kZenithBandArcsec);
    return ahead > kZenithLimit && ahead > Seen.AxisElevationLow + Margin;
}

// The place's elevation (its usual formula, on the hour angle and the
// declination before the pointing model) with the first axis turned by
// Turn1 and the second by Turn2 (radians, as the hand's speeds run them):
// the hour angle follows the first (its sign by the hemisphere), the
// declination the second (turned round on a German mount's other side, as
// the tracking rates are); past the pole the declination read turns back
// and the hour angle half round, which the formula gives as it is.
double THandLimitWatch::TPlaceTurns::Elevation(double Turn1, double Turn2) const {
    const double H = HourAngle + HourAngleSense * Turn1, dec = Declination + DeclinationSense * Turn2;
    return std::asin(std::clamp(SinLat * std::sin(dec) + CosLat * std::cos(dec) * std::cos(H), -1.0, 1.0));
}

THandLimitWatch::TPlaceTurns THandLimitWatch::PlaceTurns(const Tinfos_Astro_Positionner& Copy) const {
    const double lat = CurrentSettings()->GenParam.Latitude_Rad;
    return {std::sin(lat), std::cos(lat), Copy.AngleHorBeforePOM, Copy.DEC_BeforePOM, NegateIf(FSouthern, 1.0),
            DeclinationSense()};
}

// How much lower than now, arcseconds, the place of an equatorial mount goes
// at most while each axis n turns anywhere between Low[n-1] and High[n-1]
// arcseconds: the lowest of the elevations over a grid of the turns fine
// enough that the elevation between two of its points falls no lower than
// an arcsecond or two below them.
double THandLimitWatch::ElevationDrop(const Tinfos_Astro_Positionner& Copy, const double (&Low)[2],
                                      const double (&High)[2]) const {
    constexpr double kStep = 0.25 * kDegToRad;
    constexpr int kMostSteps = 256;
    const TPlaceTurns place = PlaceTurns(Copy);
    const double from = place.Elevation(0.0, 0.0);
    int steps[2];
    for (int n = 0; n < 2; ++n)
        steps[n] = std::clamp(static_cast<int>(std::ceil(ArcsecToRad(High[n] - Low[n]) / kStep)), 1, kMostSteps);
    double lowest = from;
    for (int i = 0; i <= steps[0]; ++i) {
        const double turn1 = ArcsecToRad(Low[0] + (High[0] - Low[0]) * i / steps[0]);
        for (int j = 0; j <= steps[1]; ++j) {
            const double turn2 = ArcsecToRad(Low[1] + (High[1] - Low[1]) * j / steps[1]);
            lowest = std::min(lowest, place.Elevation(turn1, turn2));
        }
    }
    return RadToArcsec(from - lowest);
}

// How far, arcseconds, an equatorial mount's axis AxisNumber may turn the
// way Way (+1 or -1, as the hand's speeds run it) before its place has gone
// Above (radians) lower than now: walked in small steps, the crossing then
// found by halving; infinite where a whole turn never goes that low.
double THandLimitWatch::TurnBeforeElevationDrop(const Tinfos_Astro_Positionner& Copy, int AxisNumber, double Way,
                                                double Above) const {
    constexpr double kStep = 0.05 * kDegToRad;
    const TPlaceTurns place = PlaceTurns(Copy);
    const double from = place.Elevation(0.0, 0.0);
    const auto below = [&](double Turn) {
        const double t = Way * Turn;
        return from - place.Elevation(AxisNumber == 1 ? t : 0.0, AxisNumber == 2 ? t : 0.0) > Above;
    };
    for (double turn = kStep; turn <= kTwoPi + kStep; turn += kStep) {
        if (!below(turn)) continue;
        double lo = turn - kStep, hi = turn;
        for (int k = 0; k < 30; ++k) {
            const double mid = (lo + hi) / 2.0;
            (below(mid) ? hi : lo) = mid;
        }
        return RadToArcsec(lo);
    }
    return std::numeric_limits<double>::infinity();
}

double THandLimitWatch::HandAxisSpeed(int AxisNumber) const {
    return FHand.HandSpeed(AxisNumber) != 0.0 ? FHand.AxisSpeed(AxisNumber) : 0.0;
}

double THandLimitWatch::ReadAxisSpeed(int AxisNumber, const TAxisInfosData& Read) const {
    TAxisSingle* a = FRunner.Axis(AxisNumber);
    const double countsPerArcsec = a ? a->ArcsecToCounts(1.0) : 0.0;
    if (!(countsPerArcsec > 0.0)) return 0.0;
    return DirectionSign(a->DirPositif()) * Read.SpeedSec / countsPerArcsec;
}

// The hour angle follows the first axis (its sign by the hemisphere), the
// declination the second (turned round on a German mount's other side, as
// the tracking rates are); the elevation moves by both as the place's
// partial derivatives say (over the cosine of the elevation, which only
// scales it). An alt-azimuth mount's elevation follows its second axis, the
// other way past the zenith.
void THandLimitWatch::PlaceRates(const Tinfos_Astro_Positionner& Copy, double Speed1, double Speed2,
                                 double& ElevationRate, double& HourAngleRate) const {
    if (FAltAz) {
        ElevationRate = Copy.PastTheZenith ? -Speed2 : Speed2;
        HourAngleRate = 0.0;
        return;
    }
    const double lat = CurrentSettings()->GenParam.Latitude_Rad, H = Copy.AngleHorBeforePOM, dec = Copy.DEC_BeforePOM;
    HourAngleRate = NegateIf(FSouthern, Speed1);
    const double decRate = Speed2 == 0.0 ? 0.0 : Speed2 * DeclinationSense();
    ElevationRate = -std::cos(lat) * std::cos(dec) * std::sin(H) * HourAngleRate +
                    (std::sin(lat) * std::cos(dec) - std::cos(lat) * std::sin(dec) * std::cos(H)) * decRate;
}

double THandLimitWatch::DeclinationSense() const {
    if (!FGerman) return 1.0;
    Tinfos_Astro_Positionner astro;
    FRunner.RetrieveInfos_ASTRO(astro);
    return DeclinationAxisSense(true, astro.GermanSideCurrent,
                                CurrentSettings()->GenParam.GermanSetup.GermanSideDefineEncDir);
}

namespace {

// HandTravelToRest from a reading taken Past seconds before the press: until
// the press the axis ran at the faster (the way it goes) of the speed read
// and the one it was given before the press (Before), from the press on as
// HandTravelToRest has it. Where it went away meanwhile it is counted as
// having stood.
double HandTravelFrom(double Read, double Before, double Hand, double Seconds, double Past, double Ramp) {
    if (!(Past > 0.0)) return HandTravelToRest(Read, Hand, Seconds, Ramp, Ramp);
    const double past = std::min(Past, std::max(Seconds, 0.0)), u = std::max(Read, Before);
    return std::max(u, 0.0) * past + HandTravelToRest(u, Hand, Seconds - past, Ramp, Ramp);
}

}  // namespace

double THandLimitWatch::BeforePress(int AxisNumber, double Age) const {
    if (FHand.HandSpeed(AxisNumber) == 0.0) return 0.0;
    return std::max(Age - FHand.SecondsSincePress(AxisNumber), 0.0);
}

double THandLimitWatch::HandAxisTravel(int AxisNumber, const TAxisInfosData& Read, double Seconds, double Past,
                                       double Toward) const {
    TAxisSingle* a = FRunner.Axis(AxisNumber);
    if (!a) return 0.0;
    // The hand's speed on the axis while it moves it; an axis it leaves runs
    // at its rate, which the reading has.
    const double read = Toward * ReadAxisSpeed(AxisNumber, Read), hand = Toward * HandAxisSpeed(AxisNumber);
    const double before = Past > 0.0 ? Toward * FHand.AxisSpeedBeforePress(AxisNumber) : read;
    double ramp = 0.0;
    a->ComputeArcsecForAcceleration(std::max({std::fabs(read), std::fabs(hand), std::fabs(before)}), ramp);
    ramp = std::fabs(ramp);
    return HandTravelFrom(read, before, hand, Seconds, Past, ramp);
}

// A press is looked at against each limit it goes towards as the watch would
// look at it, from the latest reading: the axis runs at the press's speed
// until a stop ordered at the watch's first look after the press holds it
// (that look's time, the press's own command before it), then slows down on
// the press's ramp. Where that way to rest is longer than the room left
// (the axis's turn until the limit: for the low limit, until the place has
// come down to it as the geometry lowers it along that turn), the press
// goes as fast as fits; a press towards a limit the mount is at or past goes
// not at all. Which way the press takes the place is the geometry's at the
// reading: the elevation's from the hour angle's and the declination's
// rates, the hour angle's from the first axis's (its sign by the
// hemisphere).
double THandLimitWatch::SpeedWithinLimits(int AxisNumber, double Direct, double Before) const {
    TAxisSingle* a = FRunner.Axis(AxisNumber);
    if (!a || Direct == 0.0) return Direct;
    Tinfos_Astro_Positionner copy;
    FRunner.RetrieveInfos_ASTRO(copy);
    if (!copy.InfoValid) return Direct;
    TAxisInfosData read1, read2;
    FRunner.RetrieveInfosAXIS(read1, read2);
    const TAxisInfosData& read = AxisNumber == 1 ? read1 : read2;
    const TSettings live = CurrentSettings();
    const TGeneral_Parameters& general = live->GenParam;
    constexpr double kNone = std::numeric_limits<double>::infinity();
    double room = kNone;
    if (FAltAz) {
        if (AxisNumber == 2) {
            if (Direct > 0.0) room = RadToArcsec(kZenithLimit - AxisElevation(copy)) - kZenithBandArcsec;
            // Up past the zenith the elevation falls.
            if (general.Enable_ElvChk && (Direct < 0.0) != copy.PastTheZenith)
                room = std::min(room, RadToArcsec(copy.HauteurApp - general.ELEV_Min_rad));
        }
    } else {
        double elevationRate = 0.0, hourAngleRate = 0.0;
        PlaceRates(copy, AxisNumber == 1 ? Direct : 0.0, AxisNumber == 2 ? Direct : 0.0, elevationRate, hourAngleRate);
        // The room before the low limit is the axis's turn until the place
        // has come down to it, as the geometry lowers it along that turn.
        if (general.Enable_ElvChk) {
            const double above = copy.HauteurApp - general.ELEV_Min_rad;
            if (!(above > 0.0))
                room = elevationRate < 0.0 ? 0.0 : room;
            else
                room = std::min(room, TurnBeforeElevationDrop(copy, AxisNumber, Direct > 0.0 ? 1.0 : -1.0, above));
        }
        const TGermanInfoSetup& G = general.GermanSetup;
        if (AxisNumber == 1 && FGerman && G.Enable_Safety_TubeW && FRunner.SafetyFlipMountEnabled()) {
            const double west = HoursToRad((G.Degt_West_Min + G.Min_AfterTubeWest) / 60.0);
            const double east = HoursToRad(G.Degt_Est_Min / 60.0);
            const double ah = copy.AngleHorBeforePOM;
            if (hourAngleRate > 0.0 && copy.GermanSideCurrent == WestSideOfPier)
                room = std::min(room, RadToArcsec(west - ah));
            if (hourAngleRate < 0.0 && copy.GermanSideCurrent == EastSideOfPier)
                room = std::min(room, RadToArcsec(ah - east));
        }
    }
    if (room == kNone) return Direct;
    if (!(room > 0.0)) return 0.0;
    // The watch's look after the press: at its next tick once the press's
    // command is out, from the latest reading; the stop it may order there
    // reaches the drives after the speed commands before it and its own
    // (LookAhead): two ticks and the commands counted twice, as a busy
    // computer may make the looks late, one tick more for the press's.
    // Until the press, from the reading on, the axis runs at the speed it
    // had (HandTravelFrom): the press's speed counts from now.
    const double age = std::clamp((NowUTC() - copy.DateUTC) * 86400.0, 0.0, TWatchPace::kReadingGapSec) +
                       std::clamp((copy.DateUTC - read.DateUTC) * 86400.0, 0.0, TWatchPace::kReadingGapSec);
    double stop = a->SpeedCommandSeconds();
    for (int n : {1, 2})
        if (TAxisSingle* other = FRunner.Axis(n); other && n != AxisNumber && FHand.HandSpeed(n) != 0.0)
            stop += other->SpeedCommandSeconds();
    const double tick = FPaceTickSpan.load();
    const double seconds = age + 3.0 * tick + 2.0 * stop;
    // The axis's speed read and the one before the press, counted towards
    // the press's way.
    const double way = std::copysign(1.0, Direct);
    const double now = way * ReadAxisSpeed(AxisNumber, read), before = way * Before;
    const auto travel = [&](double Speed) {
        double ramp = 0.0;
        a->ComputeArcsecForAcceleration(std::max({std::fabs(now), std::fabs(before), Speed}), ramp);
        ramp = std::fabs(ramp);
        return HandTravelFrom(now, before, Speed, seconds, age, ramp);
    };
    if (travel(std::fabs(Direct)) <= room) return Direct;
    // The fastest speed whose way fits, found by halving (the way grows with
    // the speed).
    double lo = 0.0, hi = std::fabs(Direct);
    for (int k = 0; k < 40; ++k) {
        const double mid = (lo + hi) / 2.0;
        (travel(mid) <= room ? lo : hi) = mid;
    }
    // A crawl is no press.
    if (lo < std::min(std::fabs(Direct), 1.0)) return 0.0;
    return std::copysign(lo, Direct);
}

}  // namespace zarvik
