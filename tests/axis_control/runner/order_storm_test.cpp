// The order storm: seeded random sequences of what the window's user and the
// astronomy clients do (slews, aborts at any instant, offsets, rates absurd
// ones included, parks, unparks, syncs, tracking on and off, hand pad, guide
// pulses, limit changes, the elevation and pier limits met by the hand pad
// at speeds from the slowest to the fastest, a pulse during manual motion, a
// sync as a stopped slew settles, absolute calibrations and find-homes on the rings' reference marks and
// their stops, a drive that falls silent or loses power, disconnect and
// reconnect) played against the real command thread on two simulated
// drives whose clock runs 50 times faster than the wall clock, on German, fork
// and alt-azimuth mounts. After every step the mount is checked:
//   - the step's move ended within its bound, with a recorded end;
//   - after a stop or an abort the drives never go faster than at the stop
//     and are at rest or at a tracking rate within the deceleration time at
//     the configured acceleration plus a margin;
//   - the reported state matches the drives' velocities (a parked or stopped
//     mount's drives at rest, a tracking one's at a tracking rate: the
//     sidereal rate plus the bound the command thread holds its rates to);
//   - what the clients see holds whenever it is looked at: Slewing reads
//     False only with both drives at rest or at a tracking rate, and each
//     within 15"/s of where a stop, an abort, a release or a limit leaves it
//     (rest or a rate near the sidereal one), AtPark only parked and a park
//     reached leaves the mount parked;
//   - every slew and park move a step began raised one end event (its end,
//     or the slew-refused event), and a slew reached ends on its place;
//   - no command word from a non-finite or absurd value reached a drive;
//   - at the end of a connection no thread of the command thread is left.
// A failure names the seed, the step and the check, and lists the steps so
// far; the sequence stops there and the next seed is played.
//
// The test command plays a fixed set of seeds per mount type (fewer under
// ThreadSanitizer); ZARVIK_STORM_SEED=n replays one seed instead.
// ZARVIK_STORM_SOAK_MINUTES=n plays new seeds for n minutes in
// OrderStorm.Soak (skipped otherwise) and prints how many sequences ran;
// scripts/soak.sh runs it.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "axis_control/runner/order_rules.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"
#include "tests/support/synthetic_satellite_pass.h"

#if defined(__SANITIZE_THREAD__)
#define ZARVIK_STORM_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZARVIK_STORM_TSAN 1
#endif
#endif

namespace zarvik::test {
namespace {

constexpr double kDriveSpeedUp = 50.0;  // drive seconds per wall second

// ---- Figures of the checks (drive-clock seconds unless said) ----
constexpr double kCountsPerTurn = 96'000'000.0;  // the test axes
constexpr double kAsecPerCount = 1296000.0 / kCountsPerTurn;
constexpr double kSlewDegSec = 5.0;  // the test axes' maximum
constexpr double kAccDegSec2 = 1.0;  // the configured acceleration
// A tracking rate: the sidereal rate plus the bound the command thread holds
// every tracking rate to (a planet's or a user's rate, a guide pulse on top).
constexpr double kTrackingBoundAsec = 15.0411 + TAxisThreadRunner::kMaxTrackingRateArcsecPerSec;
// A slew reached ends this close to its place: the lead the planning adds is
// reckoned for the drives' own time, which the fast clock shortens (a few
// thousandths of a radian), and the reading may lag by a status period.
constexpr double kReachedPlaceRad = 0.03;
// Faster than this a drive is moving at no speed the mount can have.
constexpr double kAbsurdAsec = 2.0 * kSlewDegSec * 3600.0;
// The longest move the mount can make: 400° on one axis at the slew speed,
// plus reaching and leaving that speed at the configured acceleration.
constexpr double kLongestMoveSec = 400.0 / kSlewDegSec + 2.0 * kSlewDegSec / kAccDegSec2;
// Wall-clock margins for a loaded machine (timer ticks, the command thread
// getting to the order, 2 cores shared with other tests).
constexpr auto kMoveMargin = std::chrono::seconds(8);
constexpr auto kStopMargin = std::chrono::seconds(3);

std::chrono::milliseconds WallOf(double driveSeconds) {
    return std::chrono::milliseconds(static_cast<long long>(std::ceil(driveSeconds / kDriveSpeedUp * 1000.0)));
}
const std::chrono::milliseconds kMoveBound = WallOf(kLongestMoveSec) + kMoveMargin;

double AsecOf(double countsPerSec) { return std::fabs(countsPerSec) * kAsecPerCount; }

// Threads of this process by name (/proc/self/task/*/comm).
std::map<std::string, int> ProcessThreads() {
    std::map<std::string, int> out;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            ++out[name];
        }
        ::closedir(d);
    }
    return out;
}
int Total(const std::map<std::string, int>& threads) {
    int n = 0;
    for (const auto& [name, count] : threads) n += count;
    return n;
}

// A released hand pad's motion lasts until its axes have slowed down.
bool IsMovingStatus(TGlobalStatus s) {
    return s == Gstat_SlewingTo || s == Gstat_ParkingTo || s == Gstat_AboutSlewingTo || s == Gstat_SlewCompleted ||
           s == Gstat_FindHome || s == Gstat_AbsCalib || s == Gstat_Homing || s == Gstat_PaddleActive;
}
bool IsRestStatus(TGlobalStatus s) {
    return s == Gstat_Parked || s == Gstat_Stopped || s == Gstat_LowElevationSidTrack || s == Gstat_LimitReached ||
           s == Gstat_Homed || s == Gstat_Break_Emergency;
}

const char* StatusName(TGlobalStatus s) {
    static const char* const names[] = {
        "OFFLINE",      "Connecting",   "DisConnecting",    "Tracking",         "PulseGuide",   "Stopped",
        "ParkingTo",    "Parked",       "Break_Emergency",  "SlewingTo",        "AboutSlewingTo", "AbsCalib",
        "SlewCompleted", "ConnexionErr", "FindHome",        "CalibrateHOME",    "Homed",        "Homing",
        "LimitReached", "LowElevationSidTrack", "PaddleActive", "SlewToSatellite", "WaitForSatellite",
        "TrackSatellite", "Unknown"};
    const auto i = static_cast<std::size_t>(s);
    return i < std::size(names) ? names[i] : "?";
}

class StormFailure : public std::exception {};

class OrderStorm : public SimulatedDrivesHarness {
protected:
    OrderStorm() : OrderStorm(std::make_shared<DrivePace>(kDriveSpeedUp)) {}
    explicit OrderStorm(std::shared_ptr<DrivePace> Pace)
        : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)), pace_(std::move(Pace)) {}

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        marksAllRound();
        markPoweredAndPhased();
    }

    // ---- One sequence ----

    // Plays one seeded sequence on that mount; true when every check held.
    bool playSequence(std::uint64_t seed, TMountType mount, int stepCount) {
        seed_ = seed;
        mount_ = mount;
        rng_.seed(seed);
        homingRng_.seed(seed ^ 0x9E3779B97F4A7C15u);
        draw_ = &rng_;
        steps_.clear();
        failures_ = 0;
        limitOn_ = false;
        calibrated_ = false;
        syncedWhileParked_ = false;
        fastestUserRate_ = 0.0;
        stepMoves_.clear();
        homingMoves_.clear();
        pace_->Set(kDriveSpeedUp);
        {
            std::lock_guard g(lock);
            taken.clear();
            shownErrors.clear();
        }
        try {
            prepareSettings();
            connectRunner("connect");
            for (int i = 0; i < stepCount; ++i) playStep();
            step("disconnect at the end");
            endConnection();
        } catch (const StormFailure&) {
        }
        // Whatever happened, the next sequence starts without this connection.
        if (runner) {
            runner->Disconnect();
            runner.reset();
        }
        sim1.clearFaults();
        sim2.clearFaults();
        while (queue.runPending() > 0) {
        }
        while (TakePendingErrorText()) {
        }
        return failures_ == 0;
    }

    // The drives set up and phased by an earlier connection, which left the
    // mount at their counts (0) on a place of its own: every sequence starts
    // from the same counts, so a seed plays the same on replay.
    void setUpDrivesAfresh() {
        markPoweredAndPhased();
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.GermanSideCurrent = EastSideOfPier;
        last.Alpha_AppNFlip = LocalSiderealTime(NowUTC(), TWestLongitude{-0.1});
        last.Delta_AppNFlip = 0.5;
        last.AzimuthAppBeforePOM = kPi;
        last.HauteurAppBeforePOM = 0.7;
        TAxisInfosData a1, a2;
        a1.CodeurCount = static_cast<std::int32_t>(sim1.axisState(0).position);
        a2.CodeurCount = static_cast<std::int32_t>(sim2.axisState(0).position);
        SaveLastKnownInfos(a1, a2, last);
    }

    void prepareSettings() {
        setUpDrivesAfresh();
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = mount_;
        GeneralParameters.GermanSetup.Degt_Est_Min = 0;
        GeneralParameters.GermanSetup.Degt_West_Min = 0;
        GeneralParameters.ParkInfos.AHPark = 0.0;
        GeneralParameters.ParkInfos.DecPark = 1.2;
        GeneralParameters.ParkInfos.AZPark = kPi;
        GeneralParameters.ParkInfos.ELVPark = 0.5;
        GeneralParameters.ParkInfos.WasParked = false;
        GeneralParameters.Enable_ElvChk = false;
        GeneralParameters.ELEV_Min_rad = 0.0;
        GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
        GeneralParameters.GermanSetup.Min_AfterTubeWest = 0;
        GeneralParameters.startupMount = Use_Unpark;
        GeneralParameters.NoUnParkOnConnect = false;
        param.GenParam = GeneralParameters;
        param.GenParam.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        PublishRecords();
    }

    // As the window connects: the stored park record handed over, the settings
    // as they stand.
    void connectRunner(const std::string& what) {
        TParkInfos park;
        {
            std::lock_guard g(ProcessRecordsLock());
            park = GeneralParameters.ParkInfos;
            const auto side = param.GenParam.GermanSetup.GermanSideDefineEncDir;
            param.GenParam = GeneralParameters;
            param.GenParam.GermanSetup.GermanSideDefineEncDir = side;
        }
        threadsBefore_ = ProcessThreads();
        {
            std::lock_guard g(lock);
            taken.clear();
            events.clear();
            statusAtTake_.clear();
        }
        eventsAtStep_ = 0;
        makeRunner();
        {
            // The state each order is taken in (what the table is looked up with).
            TAxisThreadRunner* r = runner.get();
            auto recorded = r->OrderTakenHook;
            r->OrderTakenHook = [this, r, recorded](const TPostedOrder& o) {
                if (recorded) recorded(o);
                std::lock_guard g(lock);
                if (o.MoveId != 0) statusAtTake_[o.MoveId] = r->GlobalStatus.load();
            };
        }
        {
            // A slew ordered as the watcher ends a homing, when a step arms it
            // (installed before the connection: the watcher reads it as is).
            TAxisThreadRunner* r = runner.get();
            r->EndOfMoveAxisReadHook = [this, r](int axis, bool done) {
                const TGlobalStatus st = r->GlobalStatus.load();
                if (axis != 1 || !done || (st != Gstat_FindHome && st != Gstat_AbsCalib) || !hookArmed_.exchange(false))
                    return;
                hookSlew_ = r->MoveTo(hookSlewRA_, hookSlewDec_);
                // Every chance for the slew to set out before the watcher goes on.
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
                while (r->GlobalStatus.load() != Gstat_SlewingTo && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            };
        }
        runner->SetParkInfos(park);
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.1;
        if (!connect() || runner->ErrorMessage() != "")
            failHard(what, "the connection did not start: " + runner->ErrorMessage());
        sim1.clearHistory();
        sim2.clearHistory();
    }

    void endConnection() {
        runner->Disconnect();
        const std::string error = runner->ErrorMessage();
        runner.reset();
        if (error != "") fail("disconnect", "the disconnection reported an error: " + error);
        // The links closed: the drives end their own motion.
        if (!serveUntil([&] { return bothAtRest(); }, kMoveBound))
            fail("drives at rest after the disconnection", velocities());
        checkNoThreadLeft();
    }

    void checkNoThreadLeft() {
        // A pulse or timer thread may take a moment to be joined.
        std::map<std::string, int> now;
        const bool gone = serveUntil(
            [&] {
                now = ProcessThreads();
                return Total(now) <= Total(threadsBefore_);
            },
            std::chrono::seconds(10));
        if (gone) return;
        std::ostringstream extra;
        for (const auto& [name, count] : now) {
            const auto it = threadsBefore_.find(name);
            const int before = it == threadsBefore_.end() ? 0 : it->second;
            if (count > before) extra << " " << name << " x" << (count - before);
        }
        fail("no thread of the command thread left", "threads still running:" + extra.str());
    }

    // ---- Steps ----

    void playStep() {
        struct Action {
            int weight;
            void (OrderStorm::*play)();
        };
        static const Action actions[] = {
            {14, &OrderStorm::slew},           {16, &OrderStorm::slewAndAbort}, {8, &OrderStorm::offset},
            {6, &OrderStorm::userRate},        {4, &OrderStorm::objectRate},    {6, &OrderStorm::park},
            {6, &OrderStorm::unpark},          {4, &OrderStorm::sync},          {5, &OrderStorm::stopTracking},
            {5, &OrderStorm::startTracking},   {6, &OrderStorm::handPad},       {6, &OrderStorm::guidePulses},
            {4, &OrderStorm::limitChange},     {2, &OrderStorm::driveFault},    {3, &OrderStorm::reconnect},
            {5, &OrderStorm::satelliteOrders}, {3, &OrderStorm::emergencyBrake}, {6, &OrderStorm::slewThenPark},
            // Steps that overlap: pulses, the hand pad and manual motion.
            {4, &OrderStorm::pulseTrainAcross}, {4, &OrderStorm::handPadAcrossSlew}, {3, &OrderStorm::handPadIntoLimit},
        };
        // Now and then, before the step, a homing move or (on a German mount,
        // the only one with a pier) the pier limit met by hand.
        draw_ = &homingRng_;
        const int extra = uniformInt(0, 39);
        if (extra == 0 || (extra == 1 && mount_ == Equatorial_GermanMount)) {
            if (extra == 0)
                homing();
            else
                handPadIntoPierLimit();
            checkAfterStep();
            if (!steps_.empty()) steps_.back() += std::string(" -> ") + status();
        } else if (playOverlapStep(extra)) {
            checkAfterStep();
            if (!steps_.empty()) steps_.back() += std::string(" -> ") + status();
        }
        playOwnMotionStep(extra);
        draw_ = &rng_;
        int total = 0;
        for (const auto& a : actions) total += a.weight;
        int pick = uniformInt(0, total - 1);
        for (const auto& a : actions) {
            if (pick < a.weight) {
                (this->*a.play)();
                break;
            }
            pick -= a.weight;
        }
        checkAfterStep();
        // The step list a failure prints tells how each step left the mount.
        if (!steps_.empty()) steps_.back() += std::string(" -> ") + status();
    }

    // A place well above the horizon now (and below the zenith, where an
    // alt-azimuth mount's rates grow without bound).
    void skyPlace(double& ra, double& dec) {
        const double az = uniform(0.0, kTwoPi), elv = uniform(25.0, 70.0) * kDegToRad;
        runner->ReturnDate_RADECPosit(NowUTC(), az, elv, ra, dec);
    }

    void slew() {
        double ra, dec;
        std::string what;
        const int kind = uniformInt(0, 9);
        if (kind == 0) {
            ra = std::numeric_limits<double>::quiet_NaN(), dec = 0.3, what = "slew to a non-finite place";
        } else if (kind == 1) {
            const double az = uniform(0.0, kTwoPi);
            runner->ReturnDate_RADECPosit(NowUTC(), az, -0.5, ra, dec);
            what = "slew below the horizon";
        } else {
            skyPlace(ra, dec);
            what = "slew";
        }
        step(what + " " + placeText(ra, dec));
        const std::uint64_t id = track(runner->MoveTo(ra, dec));
        waitMoveEnd(id);
        checkReachedPlace(id, ra, dec);
    }

    // An abort at a random instant: at once, within the first milliseconds
    // (the order queued or the move starting), once the move runs, or just
    // after it started.
    void slewAndAbort() {
        double ra, dec;
        skyPlace(ra, dec);
        const int when = uniformInt(0, 3);
        const int ms = when == 1 ? uniformInt(0, 40) : when == 2 ? uniformInt(0, 400) : uniformInt(0, 5);
        const char* instants[] = {"at once", "ms after the order", "ms into the move", "ms after the start"};
        step("slew " + placeText(ra, dec) + ", abort " + (when == 0 ? "" : std::to_string(ms) + " ") + instants[when]);
        const std::uint64_t id = track(runner->MoveTo(ra, dec));
        if (when == 1) pause(std::chrono::milliseconds(ms));
        if (when >= 2) {
            serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }, std::chrono::seconds(5));
            pause(std::chrono::milliseconds(ms));
        }
        stopAndWatch([&] { runner->DoStopSlewing(); }, "abort");
        waitMoveEnd(id);
    }

    // An offset of a few arc minutes on one axis only (the other's distance 0).
    void offset() {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        const double arcmin = uniform(-60.0, 60.0);
        const bool onRA = uniformInt(0, 2) != 0;
        double ra = astro.Alpha_Apparent, dec = astro.Delta_Apparent;
        (onRA ? ra : dec) += arcmin / 60.0 * kDegToRad;
        if (std::fabs(dec) > 1.5) dec = std::copysign(1.5, dec);
        NormalizeAngle2Pi(ra);
        step(std::string("offset ") + (onRA ? "RA " : "Dec ") + numberText(arcmin) + "'");
        const std::uint64_t id = track(runner->MoveTo(ra, dec));
        waitMoveEnd(id);
    }

    void userRate() {
        static const double absurd[] = {1e300, -1e300, std::numeric_limits<double>::infinity(),
                                        std::numeric_limits<double>::quiet_NaN(), 1e9, -5e6};
        double ra, dec;
        if (uniformInt(0, 2) == 0) {
            ra = absurd[uniformInt(0, 5)];
            dec = uniformInt(0, 1) ? absurd[uniformInt(0, 5)] : uniform(-30.0, 30.0);
        } else {
            ra = uniform(-300.0, 300.0);
            dec = uniform(-300.0, 300.0);
        }
        step("user rate " + numberText(ra) + ", " + numberText(dec) + " arcsec/s");
        for (double r : {ra, dec})
            if (std::isfinite(r)) fastestUserRate_ = std::max(fastestUserRate_, std::fabs(r));
        runner->SetSpeedType(nullptr, Custom_speed, ra, dec);
        pause(std::chrono::milliseconds(uniformInt(100, 400)));
    }

    void objectRate() {
        const TSpeedvariable kinds[] = {Sidereal_Speed, Moon_Speed, Sun_Speed};
        const TSpeedvariable k = kinds[uniformInt(0, 2)];
        step(std::string("object rate ") + (k == Sidereal_Speed ? "sidereal" : k == Moon_Speed ? "Moon" : "Sun"));
        runner->SetSpeedType(nullptr, k, 0.0, 0.0);
        pause(std::chrono::milliseconds(uniformInt(100, 400)));
    }

    void park() {
        double a, b;
        {
            std::lock_guard g(ProcessRecordsLock());
            const TParkInfos& p = GeneralParameters.ParkInfos;
            a = mount_ == Altaz_Mount ? p.AZPark : p.AHPark;
            b = mount_ == Altaz_Mount ? p.ELVPark : p.DecPark;
        }
        const int kind = uniformInt(0, 9);
        if (kind == 0) b = std::numeric_limits<double>::quiet_NaN();
        if (kind == 1) b = mount_ == Altaz_Mount ? -0.3 : -1.2;  // below the horizon at this site
        const bool wasParked = runner->GlobalStatus.load() == Gstat_Parked;
        step(std::string(wasParked ? "park again " : "park ") + placeText(a, b));
        const std::uint64_t id = track(mount_ == Altaz_Mount ? runner->ParkToAz(a, b) : runner->ParkTo(a, b));
        waitMoveEnd(id);
        // A park that may stop on the way: sometimes aborted at once.
        if (uniformInt(0, 3) == 0) {
            step("park, abort within 30 ms");
            const std::uint64_t again =
                track(mount_ == Altaz_Mount ? runner->ParkToAz(a, b) : runner->ParkTo(a, b));
            pause(std::chrono::milliseconds(uniformInt(0, 30)));
            stopAndWatch([&] { runner->DoStopSlewing(); }, "abort of a park");
            waitMoveEnd(again);
        }
    }

    // The unparked mount stands where it was parked: the place read after the
    // unpark is the place read before it (the axes have not moved). A sync
    // while parked said otherwise; the unpark takes the park record's place
    // back, and the check is left out.
    void unpark() {
        step("unpark");
        const bool parked = runner->GlobalStatus.load() == Gstat_Parked;
        const bool synced = std::exchange(syncedWhileParked_, false);
        Tinfos_Astro_Positionner before;
        if (parked) before = freshPlace();
        const std::uint64_t id = runner->DO_UnPark();
        waitMoveEnd(id);
        if (!parked || synced || !before.InfoValid || !TrackingOrGuided(runner->GlobalStatus.load())) return;
        const Tinfos_Astro_Positionner after = freshPlace();
        const double apart = std::acos(std::clamp(
            std::sin(before.HauteurApp) * std::sin(after.HauteurApp) +
                std::cos(before.HauteurApp) * std::cos(after.HauteurApp) * std::cos(before.AzimuthApp - after.AzimuthApp),
            -1.0, 1.0));
        if (apart > 1.0 * kDegToRad)
            fail("the unpark starts from where the mount was parked",
                 "parked at azimuth " + numberText(before.AzimuthApp / kDegToRad) + "°, elevation " +
                     numberText(before.HauteurApp / kDegToRad) + "°; unparked at " +
                     numberText(after.AzimuthApp / kDegToRad) + "°, " + numberText(after.HauteurApp / kDegToRad) + "°");
    }
    // The mount's place from a reading taken from now on.
    Tinfos_Astro_Positionner freshPlace() {
        const TDateTime from = NowUTC();
        Tinfos_Astro_Positionner a;
        serveUntil(
            [&] {
                runner->RetrieveInfos_ASTRO(a);
                return a.DateUTC > from;
            },
            std::chrono::seconds(5));
        return a;
    }

    // A client's sync at the current counts on a place near the current one.
    void sync() {
        TAxisInfosData a1, a2;
        runner->RetrieveInfosAXIS(a1, a2);
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        TReferenceAstro_Pos ref;
        ref.DateRef = a1.DateUTC;
        ref.Alpha_App = astro.Alpha_Apparent + uniform(-0.01, 0.01);
        ref.Delta_App = std::clamp(astro.Delta_Apparent + uniform(-0.01, 0.01), -1.5, 1.5);
        NormalizeAngle2Pi(ref.Alpha_App);
        ref.Axes1_Encoder = a1.CodeurCount;
        ref.Axes2_Encoder = a2.CodeurCount;
        step("sync " + placeText(ref.Alpha_App, ref.Delta_App));
        if (runner->GlobalStatus.load() == Gstat_Parked) syncedWhileParked_ = true;
        runner->SetReferenceAstro_Infos(ref, false);
    }

    // The axes slow down from the rates they track at, which on an
    // alt-azimuth mount near the zenith are far above the sidereal rate: the
    // fastest rate either axis runs or is sent to until the command thread
    // takes a stop of tracking (a tracking step may raise it meanwhile, or an
    // axis may still be reaching the rate of a place just reached), noted by
    // every step that stops tracking, a limit's included.
    double trackedRateNowAsec() {
        double fastest = 0.0;
        for (sim::SimulatedDrive* d : {&sim1, &sim2}) {
            double cycle = 0.0;
            d->withCore([&](sim::SimDriveCore& c) { cycle = c.cycleSeconds(); });
            const sim::SimAxisState a = d->axisState(0);
            fastest = std::max(fastest, AsecOf(a.velocity));
            if (a.active.profileMode == 1)
                fastest = std::max(fastest, std::fabs(a.active.velocity / 65536.0 / cycle * kAsecPerCount));
        }
        return std::min(std::max(trackingBoundAsec(1), trackingBoundAsec(2)), fastest);
    }
    void noteTrackedRateAtStop() { trackedAtStopAsec_ = std::max(trackedAtStopAsec_, trackedRateNowAsec()); }

    void stopTracking() {
        step("stop tracking");
        const bool tracking = runner->GlobalStatus.load() == Gstat_Tracking;
        if (tracking) noteTrackedRateAtStop();
        // The stop is an order: watched from the moment the command thread
        // has taken it and says so.
        stopAndWatch(
            [&] {
                runner->StopSideralMvt();
                if (tracking && !serveUntil(
                                    [&] {
                                        if (runner->GlobalStatus.load() != Gstat_Tracking) return true;
                                        noteTrackedRateAtStop();
                                        return false;
                                    },
                                    std::chrono::seconds(5)))
                    fail("the stop of tracking took effect", "status still Tracking 5 s after the order");
            },
            "stop of tracking");
    }

    void startTracking() {
        step("start tracking");
        runner->ReturnSideralMvt();
        pause(std::chrono::milliseconds(uniformInt(50, 300)));
    }

    void handPad() {
        const int axis = uniformInt(1, 2);
        const double speed = uniform(-3600.0, 3600.0);
        const int ms = uniformInt(20, 400);
        step("hand pad axis " + std::to_string(axis) + " at " + numberText(speed) + " arcsec/s for " +
             std::to_string(ms) + " ms");
        auto press = [&](bool down, double v) { pressHandPad(axis, down, v); };
        try {
            press(true, speed);
        } catch (const ExceptionASTRO&) {
            return;  // refused in this state: nothing was sent
        }
        pause(std::chrono::milliseconds(ms));
        stopAndWatch([&] { press(false, 0.0); }, "hand pad release");
    }

    void guidePulses() {
        const int p1 = uniformInt(-600, 600), p2 = uniformInt(-600, 600);
        step("guide pulses " + std::to_string(p1) + " ms, " + std::to_string(p2) + " ms");
        if (p1 != 0) runner->DO_PulseGuideAxe1(p1);
        if (uniformInt(0, 1)) pause(std::chrono::milliseconds(uniformInt(0, 50)));
        if (p2 != 0) runner->DO_PulseGuideAxe2(p2);
        if (!serveUntil([&] { return !runner->IsPulseGuiding(); }, std::chrono::seconds(10)))
            fail("guide pulses end", "still guiding 10 s after pulses of at most 600 ms");
    }

    void limitChange() {
        if (limitOn_ && uniformInt(0, 1)) {
            step("elevation limit off");
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = false;
            limitOn_ = false;
            PublishRecords();
            return;
        }
        const double deg = uniform(0.0, 80.0);
        step("elevation limit on at " + numberText(deg) + "°");
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = true;
            GeneralParameters.ELEV_Min_rad = deg * kDegToRad;
            PublishRecords();
        }
        limitOn_ = true;
        // A few tracking checks see it.
        pause(std::chrono::milliseconds(300));
    }

    // A drive falls silent or loses its power: the connection ends, both
    // drives end at rest; then the drives come back and the mount reconnects.
    void driveFault() {
        const bool silent = uniformInt(0, 1);
        sim::SimulatedDrive& d = uniformInt(0, 1) ? sim2 : sim1;
        step(std::string(&d == &sim1 ? "RA" : "Dec") + " drive " + (silent ? "falls silent" : "loses power"));
        if (silent)
            d.injectFault(sim::SimFault::Silent, 1'000'000);
        else
            d.powerCycle();
        // A silent drive is found at the next exchange; a drive that lost its
        // power, at the tracking timer's power check.
        if (!serveUntil([&] { return runner->Finished(); }, std::chrono::seconds(30)))
            failHard("the connection ends on the drive fault",
                 "the command thread still runs 30 s after it; status " + status());
        if (!serveUntil([&] { return bothAtRest(); }, kMoveBound))
            fail("drives at rest after the drive fault", velocities());
        runner->WaitFor();
        runner.reset();
        checkNoThreadLeft();
        d.clearFaults();
        // Setting the drives up again resets their counts: the last position
        // stored before the fault no longer matches them.
        setUpDrivesAfresh();
        sim1.clearHistory();
        sim2.clearHistory();
        connectRunner("reconnect after the drive fault");
    }

    void reconnect() {
        step("disconnect and reconnect");
        endConnection();
        connectRunner("reconnect");
    }

    // ---- Steps that overlap: pulses, the hand pad and manual motion ----

    // A train of pulses on both axes, and while it runs a stop of tracking or
    // an elevation limit above the mount: either ends the pulses and tracking,
    // and nothing gives tracking back afterwards.
    void pulseTrainAcross() {
        const bool byLimit = uniformInt(0, 1);
        const int ms = uniformInt(200, 600);
        step("pulse train of 4 x " + std::to_string(ms) + " ms on both axes across " +
             (byLimit ? "an elevation limit above the mount" : "a stop of tracking"));
        const bool guided = TrackingOrGuided(runner->GlobalStatus.load());
        for (int i = 0; i < 4; ++i) {
            runner->DO_PulseGuideAxe1(i % 2 ? -ms : ms);
            runner->DO_PulseGuideAxe2(i % 2 ? ms : -ms);
        }
        pause(std::chrono::milliseconds(uniformInt(0, ms)));
        if (guided) noteTrackedRateAtStop();
        if (byLimit) {
            Tinfos_Astro_Positionner astro;
            runner->RetrieveInfos_ASTRO(astro);
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = true;
            GeneralParameters.ELEV_Min_rad = astro.HauteurApp + 5.0 * kDegToRad;
            limitOn_ = true;
            PublishRecords();
        } else {
            stopAndWatch([&] { runner->StopSideralMvt(); }, "stop of tracking during pulses");
        }
        if (guided && !serveUntil(
                          [&] {
                              if (!TrackingOrGuided(runner->GlobalStatus.load())) return true;
                              noteTrackedRateAtStop();
                              return false;
                          },
                          std::chrono::seconds(5)))
        {
            Tinfos_Astro_Positionner now;
            runner->RetrieveInfos_ASTRO(now);
            fail("a stop or a limit during pulses ends tracking",
                 "status " + status() + " 5 s after it (elevation " + numberText(now.HauteurApp / kDegToRad) +
                     "°, limit " + numberText(CurrentSettings()->GenParam.ELEV_Min_rad / kDegToRad) + "°)");
        }
        if (!serveUntil([&] { return !runner->IsPulseGuiding(); }, std::chrono::seconds(5)))
            fail("the pulses end with tracking", "still guiding 5 s after the stop or the limit");
        pause(std::chrono::milliseconds(200));
        if (guided && TrackingOrGuided(runner->GlobalStatus.load()))
            fail("tracking stays stopped after the pulses", "status " + status());
    }

    // The hand pad held while a slew is ordered; pressed again while the slew
    // runs (a client's MoveAxis during a slew), it is refused; its release
    // leaves the slew alone, and the mount is not left moved by hand.
    void handPadAcrossSlew() {
        const int axis = uniformInt(1, 2);
        const double speed = uniform(-3600.0, 3600.0);
        double ra, dec;
        skyPlace(ra, dec);
        step("hand pad axis " + std::to_string(axis) + " at " + numberText(speed) + " arcsec/s held across a slew " +
             placeText(ra, dec) + ", pressed again during it");
        auto press = [&](bool down, double v) { pressHandPad(axis, down, v); };
        try {
            press(true, speed);
        } catch (const ExceptionASTRO&) {
        }
        pause(std::chrono::milliseconds(uniformInt(0, 200)));
        const std::uint64_t id = track(runner->MoveTo(ra, dec));
        serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo || runner->MoveEndOf(id).Ended(); },
                   std::chrono::seconds(2));
        const bool slewing = runner->GlobalStatus.load() == Gstat_SlewingTo;
        bool taken = true;
        try {
            press(true, -speed);
        } catch (const ExceptionASTRO&) {
            taken = false;
        }
        if (slewing && taken) fail("manual motion is refused during a slew", "a press was taken; status " + status());
        press(false, 0.0);
        waitMoveEnd(id);
        if (!serveUntil([&] { return runner->GlobalStatus.load() != Gstat_PaddleActive; }, std::chrono::seconds(2)))
            fail("the slew and the release leave no manual motion", "status PaddleActive after both");
    }

    // Manual motion of the declination (elevation) axis with an elevation
    // limit a few degrees below the mount: a motion down is stopped at the
    // limit, less what it travels until a check sees it and it stops.
    void handPadIntoLimit() {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        const double speed = (uniformInt(0, 1) ? 1.0 : -1.0) * uniform(360.0, 720.0);
        const double limit = astro.HauteurApp - uniform(2.0, 6.0) * kDegToRad;
        step("hand pad axis 2 at " + numberText(speed) + " arcsec/s, elevation limit at " +
             numberText(limit / kDegToRad) + "° (mount at " + numberText(astro.HauteurApp / kDegToRad) + "°)");
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = true;
            GeneralParameters.ELEV_Min_rad = limit;
            PublishRecords();
        }
        limitOn_ = true;
        try {
            runner->MoveAxis2_Speed(true, speed);
        } catch (const ExceptionASTRO&) {
            return;  // refused in this state: nothing was sent
        }
        double lowest = astro.HauteurApp;
        serveUntil(
            [&] {
                Tinfos_Astro_Positionner a;
                runner->RetrieveInfos_ASTRO(a);
                lowest = std::min(lowest, a.HauteurApp);
                return false;
            },
            std::chrono::milliseconds(2500));
        stopAndWatch([&] { runner->MoveAxis2_Speed(false, 0.0); }, "hand pad release");
        // Half a second of the wall clock to see it and stop, at the drives' pace.
        const double travel = std::fabs(speed) / 3600.0 * 0.5 * kDriveSpeedUp + 0.5;
        if (lowest < limit - travel * kDegToRad)
            fail("manual motion stops at the elevation limit", "down to " + numberText(lowest / kDegToRad) +
                                                                   "° for a limit at " +
                                                                   numberText(limit / kDegToRad) + "°");
    }

    // On a German mount, manual motion of the right-ascension axis towards
    // the pier with the pier limit a few degrees of hour angle ahead: the
    // limit stops the motion (less what it travels until a check sees it and
    // it stops) and its action follows (a park or a stop of tracking).
    void handPadIntoPierLimit() {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        const double ahMin = RadToHours(astro.AngleHorBeforePOM) * 60.0;
        // Far round the sky the hour angle would wrap on the way.
        if (std::fabs(ahMin) > 600.0) {
            handPadIntoLimit();
            return;
        }
        const bool west = astro.GermanSideCurrent == WestSideOfPier;
        // Hour angle grows westwards: towards the pier on the west side, and
        // falls towards it on the east side.
        const double ahead = uniform(8.0, 24.0);  // minutes of time
        const int limitMin = static_cast<int>(west ? std::floor(ahMin + ahead) : std::ceil(ahMin - ahead));
        const double speed = (west ? 1.0 : -1.0) * uniform(360.0, 720.0);
        const bool park = uniformInt(0, 1);
        step("hand pad axis 1 at " + numberText(speed) + " arcsec/s, " + (west ? "west" : "east") +
             " pier limit at " + numberText(limitMin / 60.0) + " h (mount at " + numberText(ahMin / 60.0) + " h), " +
             (park ? "park" : "stop of tracking") + " on reaching it");
        {
            std::lock_guard g(ProcessRecordsLock());
            TGermanInfoSetup& G = GeneralParameters.GermanSetup;
            G.Enable_Safety_TubeW = true;
            G.Min_AfterTubeWest = 0;
            (west ? G.Degt_West_Min : G.Degt_Est_Min) = limitMin;
            G.Action_OnPillarHit = park ? DoParkTelescope_onHitPillar : DoSimpleStopSidereal_onHitPillar;
            PublishRecords();
        }
        const auto restore = [&] {
            std::lock_guard g(ProcessRecordsLock());
            TGermanInfoSetup& G = GeneralParameters.GermanSetup;
            G.Enable_Safety_TubeW = false;
            G.Degt_West_Min = G.Degt_Est_Min = 0;
            PublishRecords();
        };
        const std::uint64_t lastMoveBefore = lastMoveTaken();
        try {
            runner->MoveAxis1_Speed(true, speed);
        } catch (const ExceptionASTRO&) {
            restore();
            return;  // refused in this state: nothing was sent
        }
        // How far the hand took it (the limit's action may move it on).
        double farthest = ahMin;
        TGlobalStatus leftTo = Gstat_PaddleActive;
        const bool stopped = serveUntil(
            [&] {
                Tinfos_Astro_Positionner a;
                runner->RetrieveInfos_ASTRO(a);
                leftTo = runner->GlobalStatus.load();
                if (leftTo != Gstat_PaddleActive) return true;
                const double m = RadToHours(a.AngleHorBeforePOM) * 60.0;
                farthest = west ? std::max(farthest, m) : std::min(farthest, m);
                return false;
            },
            std::chrono::milliseconds(2500));
        stopAndWatch([&] { runner->MoveAxis1_Speed(false, 0.0); }, "hand pad release");
        // The action (an order the limit check posts) is taken and its park
        // runs to its end before the limit goes.
        serveUntil(
            [&] {
                const TGlobalStatus st = runner->GlobalStatus.load();
                return runner->PendingOrders().empty() && !IsMovingStatus(st) &&
                       (leftTo != Gstat_LimitReached || st != Gstat_LimitReached);
            },
            kMoveBound);
        // The park the limit's action ordered is a move of this step: its end
        // event comes once its records are written, and is counted here.
        for (const std::uint64_t id : movesTakenAfter(lastMoveBefore))
            if (runner->MoveEndOf(id).Order == Order_Park) {
                track(id);
                waitMoveEnd(id);
            }
        if (leftTo == Gstat_LimitReached && park)
            serveUntil(
                [&] {
                    const auto ev = eventList();
                    return std::any_of(ev.begin() + static_cast<std::ptrdiff_t>(std::min(eventsAtStep_, ev.size())), ev.end(),
                                       [](const std::string& e) {
                                           return e == "OnEndPark" || e == "OnEndSlew" || e == "OnStartSlewError";
                                       });
                },
                std::chrono::seconds(5));
        restore();
        if (!stopped)
            fail("the pier limit stops manual motion", "still moved by hand 2.5 s after setting out");
        // Half a second of the wall clock to see it and stop, at the drives'
        // pace, in minutes of time (4 a degree).
        const double travel = (std::fabs(speed) / 3600.0 * 0.5 * kDriveSpeedUp + 0.5) * 4.0;
        if (west ? farthest > limitMin + travel : farthest < limitMin - travel)
            fail("manual motion stops at the pier limit",
                 "hour angle " + numberText(farthest / 60.0) + " h for a limit at " + numberText(limitMin / 60.0) + " h");
        // Stopped at the pier limit, the mount is left as its action says; a
        // park the command thread refuses (its place below an elevation limit
        // set by an earlier step) leaves it at the limit, and one whose path
        // would go below that limit leaves it stopped there.
        const auto ev = eventList();
        const bool parkRefused =
            park && std::find(ev.begin() + static_cast<std::ptrdiff_t>(std::min(eventsAtStep_, ev.size())), ev.end(),
                              "OnStartSlewError") != ev.end();
        const bool pathRefused = parkRefused && runner->NonFatalMessage().find("Action de la limite annulée") != std::string::npos;
        const TGlobalStatus expected =
            park ? (pathRefused ? Gstat_Stopped : parkRefused ? Gstat_LimitReached : Gstat_Parked) : Gstat_Stopped;
        if (leftTo == Gstat_LimitReached && runner->GlobalStatus.load() != expected)
            fail("the pier limit's action follows", std::string("status ") + status() + " after " +
                                                         (park ? "a park" : "a stop of tracking") + " on the limit");
    }

    // A homing move on the rings' marks: an absolute calibration, or a
    // find-home once this sequence has calibrated. The drives run at a
    // slower pace meanwhile, so that the watcher's checks of the marks (every
    // 250 ms) see each mark as on a real ring. The move runs to its end, or
    // at a random instant:
    //  - is stopped by what stops it: the emergency brake or the end of the
    //    connection (AbortSlew stops only slews and parks, a stop of
    //    tracking is taken only while tracking);
    //  - gets a client's AbortSlew: it stops nothing and the move goes on
    //    (the client is answered an error naming the move);
    //  - gets a slew order, taken or refused as the table of orders says in
    //    the state the command thread takes it in.
    void homing() {
        const bool findHome = calibrated_ && uniformInt(0, 1);
        const bool resume = uniformInt(0, 1);
        const int how = uniformInt(0, 3);
        const int ms = uniformInt(0, 300);
        const bool brake = uniformInt(0, 1);
        const char* hows[] = {"to its end", brake ? "stopped by the emergency brake" : "stopped by a disconnection",
                              "with an AbortSlew", "with a slew order"};
        step(std::string(findHome ? "find home" : "absolute calibration") + (resume ? " resuming tracking, " : ", ") +
             hows[how] + (how != 0 ? " " + std::to_string(ms) + " ms after the start" : ""));
        pace_->Set(kHomingPace);
        runner->SetRetSidSpeedHome(resume);
        const std::uint64_t id = track(findHome ? runner->PerformFindHome() : runner->PerformAbsoluteCalibration());
        homingMoves_.push_back(id);
        bool stopped = false;
        const auto homingNow = [&] {
            const TGlobalStatus st = runner->GlobalStatus.load();
            return (st == Gstat_Homing || st == Gstat_FindHome || st == Gstat_AbsCalib) && !runner->MoveEndOf(id).Ended();
        };
        if (how != 0) {
            serveUntil([&] { return homingNow() || runner->MoveEndOf(id).Ended(); }, std::chrono::seconds(5));
            pause(std::chrono::milliseconds(ms));
        }
        if (how == 1) {
            // The emergency brake or the end of the connection stops a
            // homing (the brake with its end event); the mount reconnects.
            const bool homing = homingNow();
            if (brake) {
                try {
                    runner->EmergencyErrorBreak();
                } catch (const std::exception& e) {
                    fail("the emergency brake", e.what());
                }
                if (homing && runner->MoveEndOf(id).Reason != TMoveEndReason::Stopped)
                    fail("the emergency brake stops the homing", "status " + status());
                if (!serveUntil([&] { return bothAtRest(); }, WallOf(kSlewDegSec / kAccDegSec2) + kStopMargin))
                    fail("drives at rest after the emergency brake", velocities());
                serveUntil([&] { return runner->PendingOrders().empty(); }, kMoveBound);
            }
            stepMoves_.clear();
            homingMoves_.clear();
            pace_->Set(kDriveSpeedUp);
            endConnection();
            connectRunner(brake ? "reconnect after the emergency brake" : "reconnect after the homing");
            return;
        } else if (how == 2) {
            // AbortSlew stops a homing under way: it ends stopped, the mount
            // rests where it is.
            const bool homing = homingNow();
            stopAndWatch([&] { runner->DoStopSlewing(); }, "AbortSlew during the homing");
            if (homing) {
                waitMoveEnd(id);
                const TMoveEnd e = runner->MoveEndOf(id);
                if (e.Reason != TMoveEndReason::Stopped && e.Reason != TMoveEndReason::Reached)
                    fail("AbortSlew stops a homing", "the homing ended otherwise: " + e.Text + "; status " + status());
                if (e.Reason == TMoveEndReason::Stopped &&
                    !serveUntil([&] { return bothAtRest(); }, WallOf(kSlewDegSec / kAccDegSec2) + kStopMargin))
                    fail("drives at rest after AbortSlew stopped the homing", velocities());
                stopped = e.Reason == TMoveEndReason::Stopped;
            }
        } else if (how == 3) {
            double ra, dec;
            skyPlace(ra, dec);
            const std::uint64_t slew = track(runner->MoveTo(ra, dec));
            waitMoveEnd(slew);
            const auto at = statusAtTake(slew);
            const TMoveEnd e = runner->MoveEndOf(slew);
            if (at && OrderVerdict(*at, Order_Slew) == TOrderVerdict::Refused && e.Reason != TMoveEndReason::Refused)
                fail("a slew order during the homing follows the table",
                     std::string("taken in state ") + StatusName(*at) + ", which refuses it");
            if (at && (*at == Gstat_FindHome || *at == Gstat_AbsCalib) &&
                OrderVerdict(*at, Order_Slew) == TOrderVerdict::Taken && e.Reason != TMoveEndReason::Refused &&
                runner->MoveEndOf(id).Reason == TMoveEndReason::None)
                fail("a slew order during the homing follows the table",
                     "the slew was taken and ended, the homing goes on; status " + status());
        }
        waitMoveEnd(id);
        pace_->Set(kDriveSpeedUp);
        const TMoveEnd e = runner->MoveEndOf(id);
        if (e.Reason == TMoveEndReason::Reached && !findHome) calibrated_ = true;
        // Left alone, a homing finds the marks and ends there.
        if ((how == 0 || (how == 2 && !stopped)) && e.Order != Order_None && e.Reason != TMoveEndReason::Reached &&
            e.Reason != TMoveEndReason::Refused)
            fail("a homing left alone ends on the marks", "it ended otherwise: " + e.Text + "; status " + status());
    }

    // ---- The brake and the stops inside what the mount does ----

    // Now and then (drawn from the homing generator, so that a seed's other
    // steps play as before): a brake inside a move of any kind, a stop of
    // what the mount does on its own, or a slew replacing a homing as the
    // watcher ends it.
    void playOwnMotionStep(int Extra) {
        if (Extra < 2 || Extra > 5) return;
        draw_ = &homingRng_;
        if (Extra == 2)
            brakeInsideAMove();
        else if (Extra == 3)
            stopWhatMovesOnItsOwn();
        else if (Extra == 4)
            slewReplacingAHomingAsTheWatcherEndsIt();
        else
            stopAfterAnOrderThatReplacesAMove();
        draw_ = &rng_;
        checkAfterStep();
        if (!steps_.empty()) steps_.back() += std::string(" -> ") + status();
    }

    // The end events a move of any kind raises.
    std::size_t endEventsSince(std::size_t From) {
        const auto ev = eventList();
        std::size_t n = 0;
        for (std::size_t i = From; i < ev.size(); ++i)
            n += ev[i] == "OnEndSlew" || ev[i] == "OnEndPark" || ev[i] == "OnUnPark" || ev[i] == "OnStartSlewError" ||
                 ev[i] == "OnEndFindHome" || ev[i] == "OnEndSlewSatPrepare" || ev[i] == "OnCompleteSatSlew";
        return n;
    }
    void checkOneEndEventEach(std::size_t From, std::size_t Moves) {
        serveUntil([&] { return endEventsSince(From) >= Moves; }, std::chrono::seconds(5));
        pause(std::chrono::milliseconds(100));
        if (endEventsSince(From) != Moves)
            fail("every move has exactly one end event",
                 std::to_string(Moves) + " moves, " + std::to_string(endEventsSince(From)) + " end events");
    }

    // A satellite pass a little away from where the mount points, starting
    // that many seconds from now.
    void handOverAPass(double SecondsAhead) {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        runner->SetTrackingSatelliteData("STORM SAT",
                                         zarvik::testing::SyntheticPassNear(astro.AzimuthApp, astro.HauteurApp,
                                                                            0.3 * kDegToRad, SecondsAhead,
                                                                            param.GenParam.Latitude_Rad,
                                                                            param.GenParam.Longitude_Rad),
                                         false, UnknowSideOfPier);
    }

    std::uint64_t parkOrder() {
        double a, b;
        {
            std::lock_guard g(ProcessRecordsLock());
            const TParkInfos& p = GeneralParameters.ParkInfos;
            a = mount_ == Altaz_Mount ? p.AZPark : p.AHPark;
            b = mount_ == Altaz_Mount ? p.ELVPark : p.DecPark;
        }
        return mount_ == Altaz_Mount ? runner->ParkToAz(a, b) : runner->ParkTo(a, b);
    }

    // An emergency brake at a random instant inside a move of any kind: the
    // mount stays braked, its drives at rest, until the operator acts (here a
    // new connection), and every move of the step has exactly one end event.
    void brakeInsideAMove() {
        const int kind = uniformInt(0, 6);
        const int ms = uniformInt(0, 400);
        static const char* const kinds[] = {"an unpark", "a park", "a slew", "a homing", "a hand motion",
                                            "a pulse train", "a satellite pass's pre-positioning or start"};
        step("emergency brake " + std::to_string(ms) + " ms into " + kinds[kind]);
        if (kind == 0) {
            // Parked first: the park's own end event comes before the count.
            const std::size_t before = eventList().size();
            const std::uint64_t p = parkOrder();
            waitMoveEnd(p);
            serveUntil([&] { return runner->PendingOrders().empty(); }, kMoveBound);
            if (runner->GlobalStatus.load() != Gstat_Parked) return;
            if (!serveUntil([&] { return endEventsSince(before) >= 1; }, std::chrono::seconds(5)))
                fail("every move has exactly one end event", "the park reached raised none");
        }
        const std::size_t eventsFrom = eventList().size();
        std::vector<std::uint64_t> moves;
        int handAxis = 0;
        switch (kind) {
            case 0: moves.push_back(runner->DO_UnPark()); break;
            case 1: moves.push_back(parkOrder()); break;
            case 2: {
                double ra, dec;
                skyPlace(ra, dec);
                moves.push_back(runner->MoveTo(ra, dec));
                break;
            }
            case 3:
                pace_->Set(kHomingPace);
                moves.push_back(calibrated_ && uniformInt(0, 1) ? runner->PerformFindHome()
                                                                : runner->PerformAbsoluteCalibration());
                break;
            case 4:
                handAxis = uniformInt(1, 2);
                try {
                    pressHandPad(handAxis, true, uniform(-3000.0, 3000.0));
                } catch (const ExceptionASTRO&) {
                    handAxis = 0;  // refused in this state: nothing moves
                }
                break;
            case 5:
                for (int k = 0; k < 4; ++k) {
                    runner->DO_PulseGuideAxe1(uniformInt(-400, 400));
                    runner->DO_PulseGuideAxe2(uniformInt(-400, 400));
                    pause(std::chrono::milliseconds(uniformInt(0, 60)));
                }
                break;
            default:
                handOverAPass(uniform(0.2, 1.5));
                moves.push_back(runner->PrepareForSatelliteTrack());
                break;
        }
        pause(std::chrono::milliseconds(ms));
        try {
            runner->EmergencyErrorBreak();
        } catch (const std::exception& e) {
            fail("the emergency brake", e.what());
        }
        if (handAxis != 0) {
            // The operator lets go: nothing of the hand's comes back.
            try {
                pressHandPad(handAxis, false, 0.0);
            } catch (const std::exception& e) {
                fail("the release of the hand pad after the brake", e.what());
            }
        }
        for (const std::uint64_t id : moves) waitMoveEnd(id);
        if (!serveUntil([&] { return bothAtRest(); }, WallOf(kSlewDegSec / kAccDegSec2) + kStopMargin))
            fail("drives at rest after the emergency brake", velocities());
        serveUntil([&] { return runner->PendingOrders().empty() && !runner->IsPulseGuiding(); }, kMoveBound);
        // Nothing lifts the brake, nothing moves, while the operator waits
        // (several seconds of the drives' clock).
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < until) {
            pause(std::chrono::milliseconds(20));
            if (runner->GlobalStatus.load() != Gstat_Break_Emergency) {
                fail("the brake stays until the operator acts", "status " + status() + " after the brake");
                break;
            }
            if (!bothAtRest()) {
                fail("the drives stay at rest under the brake", velocities());
                break;
            }
        }
        // A pass begun after its pre-positioning is a move of its own.
        if (kind == 6 && runner->SatellitePassMoveId() > moves.front()) moves.push_back(runner->SatellitePassMoveId());
        checkOneEndEventEach(eventsFrom, moves.size());
        pace_->Set(kDriveSpeedUp);
        endConnection();
        connectRunner("reconnect after the emergency brake");
    }

    // AbortSlew (the panel's STOP) or the stop of tracking during a homing,
    // a pass's pre-positioning or the pass itself: the move ends stopped with
    // its one end event and the drives settle.
    void stopWhatMovesOnItsOwn() {
        const int kind = uniformInt(0, 2);
        const bool abort = uniformInt(0, 1);
        const int ms = uniformInt(0, 300);
        static const char* const kinds[] = {"a homing", "a pass's pre-positioning", "a satellite pass"};
        const std::string what = std::string(abort ? "AbortSlew" : "stop of tracking") + " during " + kinds[kind];
        step(what + ", " + std::to_string(ms) + " ms in");
        const std::size_t eventsFrom = eventList().size();
        std::uint64_t id = 0;
        TGlobalStatus runs = Gstat_Unknown;
        if (kind == 0) {
            pace_->Set(kHomingPace);
            runner->SetRetSidSpeedHome(uniformInt(0, 1));
            id = calibrated_ && uniformInt(0, 1) ? runner->PerformFindHome() : runner->PerformAbsoluteCalibration();
            homingMoves_.push_back(id);
            serveUntil([&] {
                const TGlobalStatus st = runner->GlobalStatus.load();
                return st == Gstat_FindHome || st == Gstat_AbsCalib || runner->MoveEndOf(id).Ended();
            }, std::chrono::seconds(5));
        } else {
            handOverAPass(kind == 1 ? 60.0 : 0.5);
            id = runner->PrepareForSatelliteTrack();
            runs = kind == 1 ? Gstat_SlewToSatellite : Gstat_TrackSatellite;
            serveUntil([&] {
                const TGlobalStatus st = runner->GlobalStatus.load();
                return st == runs || (kind == 1 && st == Gstat_WaitForSatellite) ||
                       (runner->MoveEndOf(id).Ended() && st != Gstat_SlewToSatellite && st != Gstat_WaitForSatellite);
            }, std::chrono::seconds(10));
        }
        pause(std::chrono::milliseconds(ms));
        const TGlobalStatus at = runner->GlobalStatus.load();
        const bool onItsOwn = MountMovesOnItsOwn(at);
        if (!abort && TrackingOrGuided(at)) noteTrackedRateAtStop();
        stopAndWatch([&] { abort ? runner->DoStopSlewing() : runner->StopSideralMvt(); }, what);
        waitMoveEnd(id);
        serveUntil([&] { return runner->PendingOrders().empty(); }, kMoveBound);
        // A pass begun after its pre-positioning is a move of its own.
        const std::uint64_t pass = runner->SatellitePassMoveId();
        std::size_t moves = 1;
        if (kind != 0 && pass > id) {
            ++moves;
            waitMoveEnd(pass);
        }
        if (onItsOwn) {
            const std::uint64_t stopped = kind != 0 && pass > id ? pass : id;
            const TMoveEnd e = runner->MoveEndOf(stopped);
            if (e.Reason != TMoveEndReason::Stopped && e.Reason != TMoveEndReason::Reached)
                fail("the stop ends what the mount does on its own", "the move ended otherwise: " + e.Text);
            if (!serveUntil([&] { return !runner->MountMovingForClients() && !MountMovesOnItsOwn(runner->GlobalStatus.load()); },
                            kMoveBound))
                fail("the stop ends what the mount does on its own", "status " + status() + " after the " + what);
        }
        checkOneEndEventEach(eventsFrom, moves);
        pace_->Set(kDriveSpeedUp);
    }

    // A stop 0-50 ms after an order that replaces a move under way (a slew,
    // a park, a homing, a pre-positioning): the AbortSlew, the stop of
    // tracking or the brake lands in the handover. Every move ends with its
    // one end event, the drives slow down from the stop on to tracking or
    // rest, and nothing moves on its own afterwards.
    void stopAfterAnOrderThatReplacesAMove() {
        const int under = uniformInt(0, 3);
        const int replacing = uniformInt(0, 2);
        const int how = uniformInt(0, 2);
        const int ms = uniformInt(0, 50);
        static const char* const unders[] = {"a slew", "a park", "a homing", "a pass's pre-positioning"};
        static const char* const replacings[] = {"a slew", "a park", "a homing"};
        static const char* const hows[] = {"AbortSlew", "stop of tracking", "emergency brake"};
        const std::string what = std::string(hows[how]) + " " + std::to_string(ms) + " ms after " +
                                 replacings[replacing] + " replacing " + unders[under];
        step(what);
        const bool homingInvolved = under == 2 || replacing == 2;
        if (homingInvolved) pace_->Set(kHomingPace);
        const std::size_t eventsFrom = eventList().size();
        std::vector<std::uint64_t> moves;
        const auto homingOrder = [&] {
            const std::uint64_t id =
                calibrated_ && uniformInt(0, 1) ? runner->PerformFindHome() : runner->PerformAbsoluteCalibration();
            homingMoves_.push_back(id);
            return id;
        };
        double ra, dec;
        skyPlace(ra, dec);
        switch (under) {
            case 0: moves.push_back(runner->MoveTo(ra, dec)); break;
            case 1: moves.push_back(parkOrder()); break;
            case 2: moves.push_back(homingOrder()); break;
            default:
                handOverAPass(60.0);
                moves.push_back(runner->PrepareForSatelliteTrack());
                break;
        }
        serveUntil([&] { return IsMovingStatus(runner->GlobalStatus.load()) || runner->MoveEndOf(moves[0]).Ended(); },
                   std::chrono::seconds(5));
        skyPlace(ra, dec);
        switch (replacing) {
            case 0: moves.push_back(runner->MoveTo(ra, dec)); break;
            case 1: moves.push_back(parkOrder()); break;
            default: moves.push_back(homingOrder()); break;
        }
        pause(std::chrono::milliseconds(ms));
        if (how == 2) {
            try {
                runner->EmergencyErrorBreak();
            } catch (const std::exception& e) {
                fail("the emergency brake", e.what());
            }
        } else if (how == 0) {
            stopAndWatch([&] { runner->DoStopSlewing(); }, what);
        } else {
            // A stop of tracking leaves a slew and a park alone: one met in
            // the handover goes on, or its replacement sets out.
            runner->StopSideralMvt();
        }
        for (const std::uint64_t id : moves) waitMoveEnd(id);
        serveUntil([&] { return runner->PendingOrders().empty(); }, kMoveBound);
        // A pass begun after its pre-positioning is a move of its own.
        if (under == 3 && runner->SatellitePassMoveId() > moves.front()) {
            moves.push_back(runner->SatellitePassMoveId());
            waitMoveEnd(moves.back());
        }
        // The mount rests, tracks or is parked, and the clients read it so;
        // each move ended stopped, or reached (one that arrived before the
        // order that replaces it was taken, one a stop of tracking leaves
        // alone), never lost or past its bound.
        if (!serveUntil([&] { return !runner->MountMovingForClients() && !IsMovingStatus(runner->GlobalStatus.load()); },
                        kMoveBound))
            fail("a stop in a handover leaves nothing moving", "status " + status() + " after the " + what + "; " +
                                                                   velocities());
        for (const std::uint64_t id : moves) {
            const TMoveEnd e = runner->MoveEndOf(id);
            if (e.Reason != TMoveEndReason::Stopped && e.Reason != TMoveEndReason::Reached &&
                e.Reason != TMoveEndReason::Refused)
                fail("a stop in a handover ends each move", "ended otherwise: " + e.Text);
        }
        checkOneEndEventEach(eventsFrom, moves.size());
        if (homingInvolved) pace_->Set(kDriveSpeedUp);
        if (how == 2) {
            endConnection();
            connectRunner("reconnect after the emergency brake");
        }
    }

    // A slew ordered just as the end-of-move watcher finds a homing's marks
    // (its step held there): the slew reaches its place, the homing ends.
    void slewReplacingAHomingAsTheWatcherEndsIt() {
        const bool findHome = calibrated_ && uniformInt(0, 1);
        double ra, dec;
        skyPlace(ra, dec);
        step(std::string("slew to ") + placeText(ra, dec) + " as the watcher ends a " +
             (findHome ? "find home" : "calibration"));
        pace_->Set(kHomingPace);
        runner->SetRetSidSpeedHome(uniformInt(0, 1));
        hookSlewRA_ = ra;
        hookSlewDec_ = dec;
        hookSlew_ = 0;
        hookArmed_ = true;
        const std::uint64_t id = track(findHome ? runner->PerformFindHome() : runner->PerformAbsoluteCalibration());
        homingMoves_.push_back(id);
        waitMoveEnd(id);
        hookArmed_ = false;
        const std::uint64_t slew = hookSlew_.load();
        if (slew == 0) {
            pace_->Set(kDriveSpeedUp);
            return;
        }
        track(slew);
        waitMoveEnd(slew);
        pace_->Set(kDriveSpeedUp);
        checkReachedPlace(slew, ra, dec);
        if (!findHome && runner->MoveEndOf(id).Reason == TMoveEndReason::Reached) calibrated_ = true;
    }

    // The satellite pass's cancel, end and abort orders with no pass under
    // way: nothing to stop, nothing moves, whatever the mount was doing (a
    // slew sometimes under way).
    void satelliteOrders() {
        const int which = uniformInt(0, 2);
        const bool duringSlew = uniformInt(0, 1);
        const char* names[] = {"cancel of the satellite wait", "end of the satellite pass", "abort of the pass"};
        step(std::string(names[which]) + (duringSlew ? " during a slew" : ""));
        std::uint64_t id = 0;
        if (duringSlew) {
            double ra, dec;
            skyPlace(ra, dec);
            id = track(runner->MoveTo(ra, dec));
            pause(std::chrono::milliseconds(uniformInt(0, 200)));
        }
        if (which == 0) runner->AbortPrepareForSatelliteTrack();
        if (which == 1) runner->CompletedSatelliteTrack();
        if (which == 2) runner->AbortSatelliteTrack();
        if (id != 0) waitMoveEnd(id);
    }

    // The emergency brake, at rest or at a random instant of a slew: the
    // move ends, the drives stop, and nothing lifts the brake (the ends and
    // stops that follow find it in place); then the mount reconnects.
    void emergencyBrake() {
        const bool duringSlew = uniformInt(0, 1);
        const int ms = uniformInt(0, 400);
        step(duringSlew ? "emergency brake " + std::to_string(ms) + " ms after a slew order" : "emergency brake");
        std::uint64_t id = 0;
        if (duringSlew) {
            double ra, dec;
            skyPlace(ra, dec);
            id = runner->MoveTo(ra, dec);
            pause(std::chrono::milliseconds(ms));
        }
        try {
            runner->EmergencyErrorBreak();
        } catch (const std::exception& e) {
            fail("the emergency brake", e.what());
        }
        if (id != 0) waitMoveEnd(id);
        if (!serveUntil([&] { return bothAtRest(); }, WallOf(kSlewDegSec / kAccDegSec2) + kStopMargin))
            fail("drives at rest after the emergency brake", velocities());
        // The orders under way when it landed are taken and end.
        serveUntil([&] { return runner->PendingOrders().empty(); }, kMoveBound);
        pause(std::chrono::milliseconds(200));
        if (runner->GlobalStatus.load() != Gstat_Break_Emergency)
            fail("the brake stays until a restart", "status " + status() + " after the brake");
        endConnection();
        connectRunner("reconnect after the emergency brake");
    }

    // A slew, then a park ordered while it runs (or a slew while a park
    // runs), at a short delay; sometimes aborted.
    void slewThenPark() {
        double ra, dec;
        skyPlace(ra, dec);
        double a, b;
        {
            std::lock_guard g(ProcessRecordsLock());
            const TParkInfos& p = GeneralParameters.ParkInfos;
            a = mount_ == Altaz_Mount ? p.AZPark : p.AHPark;
            b = mount_ == Altaz_Mount ? p.ELVPark : p.DecPark;
        }
        const bool parkFirst = uniformInt(0, 1);
        const int ms = uniformInt(0, 300);
        const bool abort = uniformInt(0, 2) == 0;
        step(std::string(parkFirst ? "park, then a slew " : "slew, then a park ") + std::to_string(ms) + " ms later" +
             (abort ? ", aborted" : ""));
        const auto park = [&] { return track(mount_ == Altaz_Mount ? runner->ParkToAz(a, b) : runner->ParkTo(a, b)); };
        const auto slewTo = [&] { return track(runner->MoveTo(ra, dec)); };
        const std::uint64_t first = parkFirst ? park() : slewTo();
        pause(std::chrono::milliseconds(ms));
        const std::uint64_t second = parkFirst ? slewTo() : park();
        if (abort) {
            pause(std::chrono::milliseconds(uniformInt(0, 100)));
            stopAndWatch([&] { runner->DoStopSlewing(); }, "abort");
        }
        waitMoveEnd(first);
        waitMoveEnd(second);
    }

    // ---- Manual motion at any speed, a pulse under the hand, a sync as a stop settles ----

    // One of these steps for the extra draw's values 2 to 4; false for the others.
    bool playOverlapStep(int Extra) {
        switch (Extra) {
            case 2: handPadAtAnySpeedIntoALimit(); return true;
            case 3: pulseDuringHandPad(); return true;
            case 4: syncAsAStopSettles(); return true;
            default: return false;
        }
    }

    // The hand pad from a stopped mount at a speed drawn from a fifth of an
    // arc second per second to 1.5°/s, towards a limit met within about a
    // second: the elevation limit (declination or elevation axis), or on a
    // German mount the pier limit (hour-angle axis, the limit at the next
    // whole minute of time). Whatever the speed, the motion stops at the
    // limit, less what the drive covers in half a second of the wall clock
    // and its slowing down.
    void handPadAtAnySpeedIntoALimit() {
        const bool pier = mount_ == Equatorial_GermanMount && uniformInt(0, 1);
        const double magnitude = std::exp(uniform(std::log(pier ? 10.0 : 0.2), std::log(5400.0)));
        const double wallRate = magnitude * kDriveSpeedUp;  // arcsec of the sky per wall second
        const double sign = uniformInt(0, 1) ? 1.0 : -1.0;
        const double speed = sign * magnitude;
        // The sky's turn (tracking at the drives' pace) would swamp a slow hand.
        if (runner->GlobalStatus.load() == Gstat_Tracking) {
            noteTrackedRateAtStop();
            runner->StopSideralMvt();
            serveUntil([&] { return runner->GlobalStatus.load() != Gstat_Tracking; }, std::chrono::seconds(5));
        }
        // The axes slow down from the rate they tracked at (a user's rate may
        // be far above the sky's): the limit is placed from where they come
        // to rest, not from a place they have already left.
        serveUntil([&] { return bothAtRest(); }, std::chrono::seconds(5));
        // A reading taken from now on (a sync just before moves the place read).
        Tinfos_Astro_Positionner astro;
        const TDateTime from = NowUTC();
        serveUntil(
            [&] {
                runner->RetrieveInfos_ASTRO(astro);
                return astro.DateUTC > from;
            },
            std::chrono::seconds(2));
        const double slowing = std::pow(magnitude / 3600.0, 2) / (2.0 * kAccDegSec2) * 3600.0;  // arcsec
        const double tolerance = wallRate * 0.5 + slowing + 2.0;
        const auto restore = [&] {
            std::lock_guard g(ProcessRecordsLock());
            TGermanInfoSetup& G = GeneralParameters.GermanSetup;
            G.Enable_Safety_TubeW = false;
            G.Degt_West_Min = G.Degt_Est_Min = 0;
            PublishRecords();
        };
        double limit = 0.0;  // arcsec: the elevation, or the hour angle
        bool west = false;
        if (pier) {
            const double ahMin = RadToHours(astro.AngleHorBeforePOM) * 60.0;
            if (std::fabs(ahMin) > 600.0) return;  // far round, the hour angle would wrap
            west = astro.GermanSideCurrent == WestSideOfPier;
            const int limitMin = static_cast<int>(west ? std::ceil(ahMin + 0.05) : std::floor(ahMin - 0.05));
            limit = RadToArcsec(HoursToRad(limitMin / 60.0));
            step("hand pad axis 1 at " + numberText(speed) + " arcsec/s, " + (west ? "west" : "east") +
                 " pier limit at " + numberText(limitMin / 60.0) + " h (mount at " + numberText(ahMin / 60.0) + " h)");
            std::lock_guard g(ProcessRecordsLock());
            TGermanInfoSetup& G = GeneralParameters.GermanSetup;
            G.Enable_Safety_TubeW = true;
            G.Min_AfterTubeWest = 0;
            (west ? G.Degt_West_Min : G.Degt_Est_Min) = limitMin;
            G.Action_OnPillarHit = DoSimpleStopSidereal_onHitPillar;
            PublishRecords();
        } else {
            const double below = std::clamp(wallRate * uniform(0.2, 1.2), 2.0, 6.0 * 3600.0);
            limit = RadToArcsec(astro.HauteurApp) - below;
            step("hand pad axis 2 at " + numberText(speed) + " arcsec/s, elevation limit " + numberText(below) +
                 "\" below the mount (at " + numberText(astro.HauteurApp / kDegToRad) + "°)");
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = true;
            GeneralParameters.ELEV_Min_rad = ArcsecToRad(limit);
            limitOn_ = true;
            PublishRecords();
        }
        try {
            pressHandPad(pier ? 1 : 2, true, speed);
        } catch (const ExceptionASTRO&) {
            restore();
            return;  // refused in this state: nothing was sent
        }
        // How far past the limit the tube went (positive: beyond it). The
        // hour angle is followed across its wrap at 12 h: a fast hand going
        // away from the limit would otherwise seem to come round past it.
        double deepest = -1e9;
        double hourAngle = astro.AngleHorBeforePOM, lastRead = astro.AngleHorBeforePOM;
        serveUntil(
            [&] {
                Tinfos_Astro_Positionner a;
                runner->RetrieveInfos_ASTRO(a);
                hourAngle += AngleDiffPi(a.AngleHorBeforePOM, lastRead);
                lastRead = a.AngleHorBeforePOM;
                const double past = pier ? (west ? 1.0 : -1.0) * (RadToArcsec(hourAngle) - limit)
                                         : limit - RadToArcsec(a.HauteurApp);
                deepest = std::max(deepest, past);
                return false;
            },
            std::chrono::milliseconds(2000));
        stopAndWatch([&] { pressHandPad(pier ? 1 : 2, false, 0.0); }, "hand pad release");
        restore();
        if (deepest > tolerance)
            fail(pier ? "manual motion at any speed stops at the pier limit"
                      : "manual motion at any speed stops at the elevation limit",
                 numberText(deepest) + "\" past the limit (" + numberText(tolerance) + "\" allowed)");
    }

    // A guide pulse on one axis while the hand moves the other: refused
    // (the mount does not track then), never accepted and dropped.
    void pulseDuringHandPad() {
        const int axis = uniformInt(1, 2);
        const double speed = uniform(-1800.0, 1800.0);
        const int ms = uniformInt(50, 500);
        step("hand pad axis " + std::to_string(axis) + " at " + numberText(speed) + " arcsec/s, a " +
             std::to_string(ms) + " ms pulse on the other axis");
        try {
            pressHandPad(axis, true, speed);
        } catch (const ExceptionASTRO&) {
            return;  // refused in this state: nothing was sent
        }
        pause(std::chrono::milliseconds(uniformInt(0, 100)));
        const bool byHand = runner->GlobalStatus.load() == Gstat_PaddleActive;
        const bool accepted = axis == 1 ? runner->DO_PulseGuideAxe2(ms) : runner->DO_PulseGuideAxe1(ms);
        if (byHand && accepted) fail("a pulse during manual motion is refused", "the pulse was accepted");
        stopAndWatch([&] { pressHandPad(axis, false, 0.0); }, "hand pad release");
        if (!serveUntil([&] { return !runner->IsPulseGuiding(); }, std::chrono::seconds(10)))
            fail("guide pulses end", "still guiding 10 s after the release");
    }

    // A slew stopped under way, and a client's sync as soon as Slewing reads
    // False (refused before): the drives must be within 15"/s of where the
    // stop leaves them then, or the sync ties the place to a moving mount.
    void syncAsAStopSettles() {
        double ra, dec;
        skyPlace(ra, dec);
        const int ms = uniformInt(0, 400);
        step("slew " + placeText(ra, dec) + ", abort " + std::to_string(ms) + " ms into the move, sync once settled");
        const std::uint64_t id = track(runner->MoveTo(ra, dec));
        serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }, std::chrono::seconds(5));
        pause(std::chrono::milliseconds(ms));
        runner->DoStopSlewing();
        if (!serveUntil(
                [&] {
                    lookAsAClient();
                    return !clientsSeeSlewing();
                },
                kMoveBound))
            fail("a stopped slew ends", "Slewing still True; " + velocities());
        if (!settledAfterAStop())
            fail("a sync as Slewing reads False finds the mount settled", velocities() + "; status " + status());
        sync();
        waitMoveEnd(id);
    }

    // Each drive within 15"/s (and the rounding of a reading) of where its
    // profile is going, when that is rest or a rate near the sidereal one (a
    // stop, an abort, a release, a limit, a homing's end), or within 15"/s of
    // a rate near the sidereal one (a stop of tracking slows down from
    // there); a tracking rate far from those is the state check's.
    bool settledAfterAStop() {
        // A stop of tracking slows down from a user's rate too (not a move),
        // and from a guide pulse's rate on top of it.
        const double guide = std::max(std::fabs(runner->Guiderate_Axis1()), std::fabs(runner->Guiderate_Axis2()));
        const double bound = 15.0 + 0.5,
                     nearSidereal = std::max(15.0411 + fastestUserRate_ + guide, trackedAtStopAsec_) + bound;
        for (sim::SimulatedDrive* d : {&sim1, &sim2}) {
            double cycle = 0.0;
            d->withCore([&](sim::SimDriveCore& c) { cycle = c.cycleSeconds(); });
            const sim::SimAxisState a = d->axisState(0);
            const double target = a.active.velocity / 65536.0 / cycle * kAsecPerCount;  // signed arcsec/s
            const double v = a.velocity * kAsecPerCount;
            if (std::fabs(v) <= nearSidereal || a.active.profileMode != 1) continue;
            if (std::fabs(target) <= nearSidereal && std::fabs(v - target) > bound) return false;
        }
        return true;
    }

    // ---- Checks ----

    // The hand pad's button of that axis pressed at a speed, or released.
    void pressHandPad(int axis, bool down, double speed) {
        if (axis == 1)
            runner->MoveAxis1_Speed(down, speed);
        else
            runner->MoveAxis2_Speed(down, speed);
    }

    // A slew or park move of this step: its end event is counted.
    std::uint64_t track(std::uint64_t id) {
        stepMoves_.push_back(id);
        return id;
    }

    // The moves the command thread has taken since the connection, by id.
    std::uint64_t lastMoveTaken() {
        std::lock_guard g(lock);
        return statusAtTake_.empty() ? 0 : statusAtTake_.rbegin()->first;
    }
    std::vector<std::uint64_t> movesTakenAfter(std::uint64_t id) {
        std::lock_guard g(lock);
        std::vector<std::uint64_t> out;
        for (auto it = statusAtTake_.upper_bound(id); it != statusAtTake_.end(); ++it) out.push_back(it->first);
        return out;
    }

    // What a client reads as Slewing: the mount in a moving state or a move
    // cut short still slowing down, or a slew or park of the step not ended
    // yet.
    bool clientsSeeSlewing() {
        if (runner->MountMovingForClients()) return true;
        // A homing move is not a client's: clients read the mount's state.
        for (const std::uint64_t id : stepMoves_)
            if (!runner->MoveEndOf(id).Ended() &&
                std::find(homingMoves_.begin(), homingMoves_.end(), id) == homingMoves_.end())
                return true;
        return false;
    }

    // The fastest tracking rate of an axis. An alt-azimuth mount follows a
    // place near the zenith with its azimuth far above the sidereal rate
    // (about 15"/s times the tangent of the elevation, up to the axis's top
    // speed): its azimuth's bound follows the elevation read, with a margin
    // for the reading's age. Within a degree of the zenith the place's
    // azimuth swings round faster than the elevation read tells (the rates
    // are those of the place a moment ahead, and a mount behind it catches
    // up): there the bound is the axis's top speed.
    double trackingBoundAsec(int axis) {
        if (mount_ != Altaz_Mount || axis != 1) return kTrackingBoundAsec;
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        const double topSpeed = kSlewDegSec * 3600.0 * 1.05;
        if (std::fabs(astro.HauteurApp) > 89.0 * kDegToRad) return topSpeed;
        const double tanElevation = std::fabs(std::tan(std::fabs(astro.HauteurApp)));
        return std::min(topSpeed, kTrackingBoundAsec + 2.0 * 15.0411 * (1.0 + tanElevation));
    }
    bool atTrackingRates(double v1, double v2) { return v1 <= trackingBoundAsec(1) && v2 <= trackingBoundAsec(2); }

    // Looked at as a client would at any moment: Slewing False only with
    // both drives at rest or at a tracking rate (the first breach of the
    // step is reported).
    void lookAsAClient() {
        if (!runner || clientBreach_) return;
        if (clientsSeeSlewing()) return;
        const double v1 = AsecOf(sim1.axisState(0).velocity), v2 = AsecOf(sim2.axisState(0).velocity);
        // The drives read after the state: a move may have begun since.
        if ((!atTrackingRates(v1, v2) || !settledAfterAStop()) && !clientsSeeSlewing()) {
            clientBreach_ = true;
            Tinfos_Astro_Positionner astro;
            runner->RetrieveInfos_ASTRO(astro);
            fail("Slewing reads False only with both axes at rest or tracking",
                 "Slewing False, status " + status() + ", " + velocities() + " (tracking bounds " +
                     numberText(trackingBoundAsec(1)) + " and " + numberText(trackingBoundAsec(2)) +
                     " arcsec/s, elevation read " + numberText(astro.HauteurApp * kRadToDeg) + "°)");
        }
    }

    // A slew that reached its place ends on it (read after the end).
    void checkReachedPlace(std::uint64_t id, double ra, double dec) {
        if (runner->MoveEndOf(id).Reason != TMoveEndReason::Reached) return;
        TAxisInfosData i1, i2;
        runner->RetrieveInfosAXIS(i1, i2);
        const double endRead = i1.DateUTC;
        if (!serveUntil(
                [&] {
                    runner->RetrieveInfosAXIS(i1, i2);
                    return i1.DateUTC > endRead;
                },
                std::chrono::seconds(5)))
            return;
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        const double dRA = AngleDiffPi(astro.Alpha_Apparent, ra) * std::cos(dec);
        const double dDec = astro.Delta_Apparent - dec;
        const double off = std::hypot(dRA, dDec);
        if (!(off <= kReachedPlaceRad))
            fail("a slew reached ends on its place",
                 "ended " + numberText(off * kRadToDeg * 3600.0) + "\" off (" +
                     placeText(astro.Alpha_Apparent, astro.Delta_Apparent) + " for " + placeText(ra, dec) + ")");
    }

    // Every slew, park and homing of the step ended with one end event: the
    // end of a slew, a park or a homing, or the slew-refused event (a move lost with the
    // connection or past its bound raises other events and is not counted).
    void checkEndEvents() {
        std::size_t expected = 0;
        for (const std::uint64_t id : stepMoves_) {
            const TMoveEndReason r = runner->MoveEndOf(id).Reason;
            if (r == TMoveEndReason::Reached || r == TMoveEndReason::Stopped || r == TMoveEndReason::Refused)
                ++expected;
            else if (r != TMoveEndReason::None)
                return;
        }
        const auto ends = [&] {
            const auto ev = eventList();
            std::size_t n = 0;
            for (std::size_t i = eventsAtStep_; i < ev.size(); ++i)
                n += ev[i] == "OnEndSlew" || ev[i] == "OnEndPark" || ev[i] == "OnStartSlewError" ||
                     ev[i] == "OnEndFindHome";
            return n;
        };
        serveUntil([&] { return ends() >= expected; }, std::chrono::seconds(5));
        pause(std::chrono::milliseconds(50));
        if (ends() != expected)
            fail("every move raised one end event",
                 std::to_string(expected) + " slews and parks ended, " + std::to_string(ends()) + " end events");
    }

    // After a park reached, the mount is parked; parked, both axes are.
    void checkParkedState() {
        for (const std::uint64_t id : stepMoves_) {
            const TMoveEnd e = runner->MoveEndOf(id);
            if ((e.Order == Order_Park || e.Order == Order_ParkAZ) && e.Reason == TMoveEndReason::Reached &&
                id == stepMoves_.back() && runner->GlobalStatus.load() != Gstat_Parked)
                fail("AtPark exactly when parked", "a park reached, status " + status());
        }
        if (runner->GlobalStatus.load() == Gstat_Parked &&
            (runner->Axis(1)->AxisStatus() != Axis_Parked || runner->Axis(2)->AxisStatus() != Axis_Parked))
            fail("AtPark exactly when parked", "status Parked with an axis not parked");
    }

    // The move of that id ended within the bound of the longest move. An end
    // that has not come 3 s after the command thread took the order and left
    // every moving state will not come: the wait stops there.
    void waitMoveEnd(std::uint64_t id) {
        using clock = std::chrono::steady_clock;
        std::optional<clock::time_point> quietSince;
        const bool ended = serveUntil(
            [&] {
                lookAsAClient();
                if (runner->MoveEndOf(id).Ended()) return true;
                const bool quiet = orderTaken(id) && !IsMovingStatus(runner->GlobalStatus.load());
                if (!quiet) quietSince.reset();
                else if (!quietSince) quietSince = clock::now();
                return quietSince && clock::now() - *quietSince > std::chrono::seconds(3);
            },
            kMoveBound);
        const TMoveEnd e = runner->MoveEndOf(id);
        if (!ended || !e.Ended())
            fail("the move ended within its bound, with an end reason",
                 "move " + std::to_string(id) + " (" + OrderName(e.Order) + ") has no end" +
                     (ended ? " (the mount is no longer moving)" : " after " + std::to_string(kMoveBound.count()) + " ms") +
                     "; status " + status() + ", " + velocities());
    }

    std::optional<TGlobalStatus> statusAtTake(std::uint64_t id) {
        std::lock_guard g(lock);
        const auto it = statusAtTake_.find(id);
        if (it == statusAtTake_.end()) return std::nullopt;
        return it->second;
    }

    bool orderTaken(std::uint64_t id) {
        std::lock_guard g(lock);
        return std::any_of(taken.begin(), taken.end(), [&](const TPostedOrder& o) { return o.MoveId == id; });
    }

    // A stop of any kind: from the stop on the drives never go faster than
    // they went at the stop (a tracking rate allowed on top), and within the
    // deceleration time at the configured acceleration plus a margin they are
    // at rest or at a tracking rate.
    void stopAndWatch(const std::function<void()>& stop, const std::string& what) {
        stop();
        const double v0[2] = {AsecOf(sim1.axisState(0).velocity), AsecOf(sim2.axisState(0).velocity)};
        const double decelSec = std::max(v0[0], v0[1]) / 3600.0 / kAccDegSec2;
        const auto bound = WallOf(decelSec) + kStopMargin;
        std::string faster;
        const bool settled = serveUntil(
            [&] {
                lookAsAClient();
                const double v[2] = {AsecOf(sim1.axisState(0).velocity), AsecOf(sim2.axisState(0).velocity)};
                for (int n = 0; n < 2; ++n)
                    if (v[n] > v0[n] * 1.01 + trackingBoundAsec(n + 1) && faster.empty())
                        faster = "axis " + std::to_string(n + 1) + " went from " + std::to_string(v0[n]) +
                                 " to " + std::to_string(v[n]) + " arcsec/s after the " + what;
                return !faster.empty() || atTrackingRates(v[0], v[1]);
            },
            bound);
        if (!faster.empty()) fail("drives decelerate from the stop on", faster + "; status " + status());
        if (!settled)
            fail("drives at rest or tracking after the stop",
                 "not within " + std::to_string(bound.count()) + " ms of the " + what + ": " + velocities() +
                     "; status " + status());
    }

    void checkAfterStep() {
        if (!runner) return;
        // Orders posted by the step are taken first.
        if (!serveUntil([&] { return runner->PendingOrders().empty(); }, kMoveBound))
            failHard("the command thread takes its orders", "orders still waiting after " +
                                                                 std::to_string(kMoveBound.count()) + " ms");
        // Nothing stays moving beyond the longest move.
        // A mount stuck in a move makes every later step fail the same way:
        // the sequence stops there.
        if (!serveUntil([&] { return !IsMovingStatus(runner->GlobalStatus.load()); }, kMoveBound))
            failHard("the order ended within its bound",
                 "status still " + status() + " after " + std::to_string(kMoveBound.count()) + " ms; " +
                     velocities());
        lookAsAClient();
        if (!stepMoves_.empty()) {
            checkEndEvents();
            checkParkedState();
            stepMoves_.clear();
        }
        // The reported state and the drives agree (a status change may come
        // just before the drives have decelerated into it).
        const auto bound = WallOf(kSlewDegSec / kAccDegSec2) + kStopMargin;
        std::string why;
        if (!serveUntil([&] { return stateMatchesDrives(why); }, bound)) {
            if (runner->Finished()) failHard("the connection stays up", why);
            fail("reported state matches the drives", why);
        }
        checkDriveCommands();
    }

    bool stateMatchesDrives(std::string& why) {
        const TGlobalStatus s = runner->GlobalStatus.load();
        const double v1 = AsecOf(sim1.axisState(0).velocity), v2 = AsecOf(sim2.axisState(0).velocity);
        const double fastest = std::max(v1, v2);
        why = std::string("status ") + StatusName(s) + ", " + velocities();
        if (runner->Finished()) {
            why = "the command thread ended: " + runner->ErrorMessage();
            return false;
        }
        if (IsRestStatus(s)) return fastest < 1.0;
        if (s == Gstat_Tracking || s == Gstat_PulseGuide) return atTrackingRates(v1, v2);
        return fastest <= kSlewDegSec * 3600.0 * 1.05;
    }

    // Every velocity and position word the drives received since the last
    // check came from a finite value within what the mount can do.
    void checkDriveCommands() {
        for (int n = 0; n < 2; ++n) {
            sim::SimulatedDrive& d = n == 0 ? sim1 : sim2;
            double cycle = 0.0;
            d.withCore([&](sim::SimDriveCore& c) { cycle = c.cycleSeconds(); });
            for (const auto& r : d.history()) {
                if (r.data.size() != 2) continue;
                const std::int32_t v = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.data[0]) << 16) | r.data[1]);
                const bool velocity = r.opcode == static_cast<std::uint8_t>(PMDOpcode::SetVelocity);
                const bool position = r.opcode == static_cast<std::uint8_t>(PMDOpcode::SetPosition);
                if (!velocity && !position) continue;
                const bool saturated = v == INT32_MIN || v == INT32_MAX;
                const double asec = velocity ? AsecOf(v / 65536.0 / cycle) : 0.0;
                if (saturated || asec > kAbsurdAsec)
                    fail("no non-finite value reached a drive",
                         std::string(n == 0 ? "RA" : "Dec") + " drive received " + (velocity ? "velocity " : "position ") +
                             std::to_string(v) + (velocity ? " (" + std::to_string(asec) + " arcsec/s)" : ""));
            }
            d.clearHistory();
        }
        for (sim::SimulatedDrive* d : {&sim1, &sim2}) {
            const sim::SimAxisState a = d->axisState(0);
            if (!std::isfinite(a.position) || !std::isfinite(a.velocity))
                fail("no non-finite value reached a drive", "a drive's motion is not finite");
        }
    }

    // ---- Helpers ----

    void step(const std::string& what) {
        // A step of several parts: the moves of the part before are counted
        // before the next part begins.
        if (runner && !stepMoves_.empty()) checkEndEvents();
        steps_.push_back(what);
        stepMoves_.clear();
        clientBreach_ = false;
        // A stop of tracking's step ends once the drives run within their
        // tracking bounds, which near the zenith is at once: the azimuth
        // drive may still slow down from its rate of hundreds of arcseconds
        // a second while the next step begins. That rate stays allowed until
        // both drives have slowed down below the usual bound.
        const double stoppedFrom = trackedAtStopAsec_;
        trackedAtStopAsec_ = 0.0;
        if (runner && !settledAfterAStop()) trackedAtStopAsec_ = stoppedFrom;
        eventsAtStep_ = eventList().size();
        // The soak keeps the command thread's log of the step under way.
        if (keepStepLog_) TakeQueuedLogLines();
    }

    // A check that failed: reported with the seed, the step and the steps so
    // far; the sequence goes on (a later check may tell more) until it has
    // failed kFailuresPerSequence times.
    void fail(const std::string& check, const std::string& detail) {
        ++failures_;
        std::ostringstream o;
        o << "order storm: seed " << seed_ << " (" << mountName() << "), step " << steps_.size() << " \""
          << (steps_.empty() ? "connect" : steps_.back()) << "\": check \"" << check << "\" failed: " << detail
          << "\n  steps:";
        for (std::size_t i = 0; i < steps_.size(); ++i) o << "\n    " << i + 1 << ". " << steps_[i];
        o << "\n  orders taken by the command thread since the connection:";
        for (const TOrderExec order : takenOrders()) o << " " << OrderName(order);
        o << "\n  events since the connection:";
        for (const std::string& e : eventList()) o << " " << e;
        o << "\n" << driveDetails();
        if (keepStepLog_) {
            const std::vector<TMesslog> lines = TakeQueuedLogLines();
            o << "the command thread's log of the step (last 60 lines):\n";
            for (std::size_t i = lines.size() > 60 ? lines.size() - 60 : 0; i < lines.size(); ++i)
                o << "    " << lines[i].message << "\n";
        }
        ADD_FAILURE() << o.str();
        if (failures_ >= kFailuresPerSequence) throw StormFailure();
    }
    // A failure after which the sequence cannot go on.
    [[noreturn]] void failHard(const std::string& check, const std::string& detail) {
        fail(check, detail);
        throw StormFailure();
    }
    static constexpr int kFailuresPerSequence = 3;
    bool keepStepLog_ = false;

    void pause(std::chrono::milliseconds ms) { serveUntil([] { return false; }, ms); }
    std::string velocities() {
        return "drives at " + std::to_string(AsecOf(sim1.axisState(0).velocity)) + " and " +
               std::to_string(AsecOf(sim2.axisState(0).velocity)) + " arcsec/s";
    }
    // Where each drive is and where its profile leads (a failure's details).
    std::string driveDetails() {
        std::string out;
        for (int n = 0; n < 2; ++n) {
            const sim::SimAxisState a = (n == 0 ? sim1 : sim2).axisState(0);
            out += std::string(n == 0 ? "RA" : "Dec") + " drive: at " + std::to_string(std::llround(a.position)) +
                   " counts, " + std::to_string(a.velocity) + " counts/s, " +
                   (a.active.profileMode == 0 ? "position profile to " : "velocity profile, destination ") +
                   std::to_string(a.active.position) + ", profile velocity " + std::to_string(a.active.velocity) +
                   (a.inMotion ? ", in motion" : "") + "\n";
            // The commands with data this step sent it (opcode: words), but
            // the status reads' selectors.
            const auto h = (n == 0 ? sim1 : sim2).history();
            std::vector<std::string> sent;
            for (const auto& r : h) {
                if (r.data.empty()) continue;
                switch (r.opcode) {
                    case PMDOpcode::GetPositionLoopValue:
                    case PMDOpcode::GetCurrentLoopValue:
                    case PMDOpcode::GetPositionLoop:
                    case PMDOpcode::BufferSetReadIndex:
                    case PMDOpcode::BufferRead: continue;
                    default: break;
                }
                std::ostringstream o;
                o << "      " << r.time << " s: 0x" << std::hex << int(r.opcode) << std::dec << ":";
                for (const std::uint16_t w : r.data) o << " " << w;
                sent.push_back(o.str());
            }
            // The step's first commands (its order's) and its last ones.
            for (std::size_t i = 0; i < sent.size(); ++i)
                if (i < 24 || i + 12 >= sent.size()) out += sent[i] + "\n";
                else if (i == 24) out += "      ...\n";
        }
        // The reference the counts are read against, and the last read.
        if (runner) {
            const TReferenceAstro_Pos ref = runner->GetReferenceCal();
            TAxisInfosData i1, i2;
            runner->RetrieveInfosAXIS(i1, i2);
            Tinfos_Astro_Positionner astro;
            runner->RetrieveInfos_ASTRO(astro);
            std::ostringstream o;
            o << "reference: RA " << ref.Alpha_App << " Dec " << ref.Delta_App << " AH " << ref.AHBeforePOM
              << " at counts " << ref.Axes1_Encoder << ", " << ref.Axes2_Encoder << ", side " << int(ref.PierSideRef)
              << "\nlast read: counts " << i1.CodeurCount << ", " << i2.CodeurCount << ": RA " << astro.Alpha_Apparent
              << " Dec " << astro.Delta_Apparent << " side " << int(astro.GermanSideCurrent) << "\n";
            out += o.str();
        }
        return out;
    }
    std::string status() { return runner ? StatusName(runner->GlobalStatus.load()) : "no connection"; }
    static std::string numberText(double v) {
        std::ostringstream o;
        o.precision(4);
        o << v;
        return o.str();
    }
    std::string placeText(double a, double b) {
        std::ostringstream o;
        o.precision(4);
        o << "(" << a << ", " << b << ")";
        return o.str();
    }
    const char* mountName() const {
        return mount_ == Altaz_Mount ? "alt-az" : mount_ == Equatorial_GermanMount ? "German" : "fork";
    }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(*draw_); }
    int uniformInt(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*draw_); }

    // Plays the seeds; the number of sequences played.
    int playSeeds(TMountType mount, const std::vector<std::uint64_t>& seeds, int steps) {
        int played = 0;

        for (std::uint64_t s : seeds) {
            playSequence(s, mount, steps);
            ++played;
        }
        return played;
    }

    std::uint64_t seed_ = 0;
    TMountType mount_ = Equatorial_GermanMount;
    std::mt19937_64 rng_;
    // The homing and pier steps draw from a generator of their own, so that
    // a seed plays the other steps as it always did, with these in between.
    std::mt19937_64 homingRng_;
    std::mt19937_64* draw_ = &rng_;
    std::vector<std::string> steps_;
    int failures_ = 0;
    bool limitOn_ = false;
    double fastestUserRate_ = 0.0;  // the largest user rate of the sequence, arcsec/s
    double trackedAtStopAsec_ = 0.0;  // the faster axis's tracking rate at a stop of tracking, arcsec/s
    std::map<std::string, int> threadsBefore_;
    // The slews and parks the step began, the events before it, and whether
    // a client's look already failed in it.
    std::vector<std::uint64_t> stepMoves_;
    std::size_t eventsAtStep_ = 0;
    bool clientBreach_ = false;
    // The drives' clock; slower during homing moves.
    std::shared_ptr<DrivePace> pace_;
    static constexpr double kHomingPace = 10.0;
    // This sequence calibrated the rings (a find-home has a place to find).
    bool calibrated_ = false;
    // A sync since the mount was last parked (until the next unpark).
    bool syncedWhileParked_ = false;
    // The slew the watcher's hook orders once armed (see connectRunner).
    std::atomic<bool> hookArmed_{false};
    std::atomic<std::uint64_t> hookSlew_{0};
    double hookSlewRA_ = 0.0, hookSlewDec_ = 0.0;
    std::vector<std::uint64_t> homingMoves_;
    std::map<std::uint64_t, TGlobalStatus> statusAtTake_;
};

#ifdef ZARVIK_STORM_TSAN
constexpr int kSeedsPerMount = 2;
#else
// Fewer than before the seeds found were added, for the same run time.
constexpr int kSeedsPerMount = 3;
#endif
constexpr int kStepsPerSequence = 14;

// ZARVIK_STORM_SEED=n plays that seed alone (a failure's seed, to replay it).
// Found: seeds a soak once failed on, played after the fixed ones.
std::vector<std::uint64_t> FixedSeeds(std::uint64_t base, [[maybe_unused]] std::vector<std::uint64_t> found = {}) {
    if (const char* one = std::getenv("ZARVIK_STORM_SEED")) return {std::strtoull(one, nullptr, 10)};
    std::vector<std::uint64_t> seeds;
    for (int i = 0; i < kSeedsPerMount; ++i) seeds.push_back(base + static_cast<std::uint64_t>(i) * 7919u);
#ifndef ZARVIK_STORM_TSAN
    seeds.insert(seeds.end(), found.begin(), found.end());
#endif
    return seeds;
}

// Most seeds found since the manual motion's steps came: a released hand pad
// (or a limit that stopped it) left Slewing False while the axis still slowed
// down from the hand's speed.
TEST_F(OrderStorm, GermanMount) {
    // 1204996673402545711: pulses, then a stop of tracking: a tracking step
    // under way started the right-ascension drive again after the stop.
    // 13900508424504411108: the pier limit's park refused (its place below
    // the elevation limit) leaves the mount stopped at the limit.
    // 8659603081726808886: the same park refused for its path (below the
    // elevation limit) leaves the mount stopped.
    // 7883183085150061285: a pass ending early as a stop of tracking came:
    // Slewing read False while the axes slowed down from the pass's speeds.
    // 15277036409456209942: AbortSlew during a pre-positioning with a user's
    // rates in force: Slewing stayed True for good, the axes tracking at the
    // user's rates never read as settled.
    // 315287339724526476: a fast hand going away from the pier limit, read
    // as past it when the hour angle wrapped at 12 h.
    // 256710367065275732: a stop of tracking during a homing on a busy
    // computer: the axes sped up to the homing speed until the command
    // thread took the stop.
    playSeeds(Equatorial_GermanMount,
              FixedSeeds(1001, {1204996673402545711u, 5760761168624811597u, 8333153275075801982u,
                                8333153275075802057u, 2209153847433955849u, 2209153847433955784u,
                                13900508424504411108u, 8659603081726808886u, 7883183085150061285u,
                                15277036409456209942u, 315287339724526476u, 256710367065275732u}),
              kStepsPerSequence);
}
TEST_F(OrderStorm, ForkMount) {
    // 2209153847433955850: a hand motion stopped at the elevation limit.
    // 5104202057148952946: a slew from a declination axis a calibration left
    // past the pole.
    // 1000071006236344136: the elevation limit placed from a reading taken
    // while the axes still slowed down from a user's rate.
    // 4082946708838216360: a park below the horizon, elsewhere than the park
    // settings' place: the unpark started from the settings' place, 137°
    // away from where the axes stood.
    playSeeds(Equatorial_ForkMount,
              FixedSeeds(2002, {8333153275075802034u, 2209153847433955850u, 8333153275075801989u,
                                5760761168624811624u, 5104202057148952946u, 1000071006236344136u,
                                4082946708838216360u}),
              kStepsPerSequence);
}
TEST_F(OrderStorm, AltAzMount) {
    // 8376562332105224961: an emergency brake as a slew set out: the slew's
    // drive commands went out after the brake's, and the slew never ended.
    // 10394364113667240346: a hand motion released near the zenith, the
    // azimuth tracking at the bound.
    // 7883183085150061339: AbortSlew during a pass the loop was ending early.
    // 7258944255590254927: AbortSlew as a pass's pre-positioning set out: the
    // axes went on speeding up until the command thread took the cancel.
    // 17207359994563772142: a stop of tracking near the zenith, the azimuth
    // slowing down from its tracking rate.
    // 17086162766610728207: the hand pad took the elevation axis past the
    // zenith; the next slew, planned from the place read folded back over it,
    // ended 14° off and was told reached.
    // 11723895318620803004: a calibration by the zenith on a busy computer:
    // its start waited on a tracking tick the command thread kept off the
    // processor; marks missed, the calibration gave up and Slewing read
    // False while the axes still slowed down from the homing speed.
    // 13032644893993316133: the zenith's limit met as the hand let the
    // azimuth go back to its tracking rate: the watcher found the axes at
    // their rates before the limit's stop went out and forgot that they slow
    // down from them, and Slewing read False.
    // 10637739187064866799: the same limit as the hand let the elevation go
    // back to its rate: the watcher forgot the slowing just before the stop,
    // which noted it again only once its commands had gone out, and Slewing
    // read False while the azimuth slowed down from its rate by the zenith.
    playSeeds(Altaz_Mount,
              FixedSeeds(3003, {8376562332105224961u, 5760761168624811607u, 8333153275075802004u,
                                2209153847433955847u, 10394364113667240346u, 7883183085150061339u,
                                7258944255590254927u, 17207359994563772142u, 17086162766610728207u,
                                11723895318620803004u, 13032644893993316133u,
                                10637739187064866799u}),
              kStepsPerSequence);
}

// The soak: new seeds for ZARVIK_STORM_SOAK_MINUTES minutes, every mount type
// in turn; prints the number of sequences played.
TEST_F(OrderStorm, Soak) {
    const char* minutesText = std::getenv("ZARVIK_STORM_SOAK_MINUTES");
    if (!minutesText) GTEST_SKIP() << "set ZARVIK_STORM_SOAK_MINUTES to soak (scripts/soak.sh)";
    const double minutes = std::atof(minutesText);
    std::random_device device;
    const std::uint64_t first = (static_cast<std::uint64_t>(device()) << 32) | device();
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(minutes * 60.0);
    const TMountType mounts[] = {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount};
    int played = 0, failures = 0;
    std::printf("order storm soak: %.1f min from seed %llu\n", minutes, static_cast<unsigned long long>(first));
    {
        // A failure prints the command thread's log of its step.
        const TLogWindowForTest window;
        keepStepLog_ = true;
        while (std::chrono::steady_clock::now() < end) {
            const std::uint64_t seed = first + static_cast<std::uint64_t>(played);
            if (!playSequence(seed, mounts[played % 3], kStepsPerSequence)) ++failures;
            ++played;
        }
    }
    std::printf("order storm soak: %d sequences played, %d failed\n", played, failures);
    std::fflush(stdout);
}

}  // namespace
}  // namespace zarvik::test
