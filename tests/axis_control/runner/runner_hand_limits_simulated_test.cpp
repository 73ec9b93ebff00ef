// Manual motion against the elevation and pier limits, on two simulated
// drives on loopback: at any hand speed the mount stops at the limit with the
// limit's action, a press further into the limit goes no further, and the
// hand may bring the mount back from beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/slew_planning.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

class HandLimitsOnSimulatedDrives : public SimulatedDrivesHarness {
protected:
    explicit HandLimitsOnSimulatedDrives(double Pace = 1.0)
        : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)) {}
    Tinfos_Astro_Positionner astro() {
        Tinfos_Astro_Positionner a;
        runner->RetrieveInfos_ASTRO(a);
        return a;
    }
    void pause(int Ms) {
        serveUntil([] { return false; }, std::chrono::milliseconds(Ms));
    }
};

// A fork mount lowered by its declination into the elevation limit, a German
// mount turned west by its hour angle into the pier limit, each at hand speeds
// from a few arcseconds per second (less per tick than the sky turns) to
// 2°/s: the limit stops the motion with its action close to the limit (the
// fast one within its slowing distance). Pressed again further into the limit
// the mount goes no further than a tick's travel; pressed back it goes back.
TEST_F(HandLimitsOnSimulatedDrives, ManualMotionAtAnySpeedStopsAtTheLimit) {
    const struct {
        const char* what;
        TMountType mount;
        bool elevation;
        double speed;   // arcseconds per second, towards the limit
        double beyond;  // how far past the limit the stop may leave the tube, arcseconds
    } cases[] = {
        // The fast case of each mount first: the sign towards the limit found
        // there holds for the slow ones.
        {"fork mount down at 2°/s", Equatorial_ForkMount, true, 7200.0, 3.5 * 3600.0},
        {"fork mount down at 5\"/s", Equatorial_ForkMount, true, 5.0, 5.0},
        {"fork mount down at 25\"/s", Equatorial_ForkMount, true, 25.0, 8.0},
        {"German mount west at 2°/s", Equatorial_GermanMount, false, 7200.0, 3.5 * 3600.0},
        {"German mount west at 2\"/s", Equatorial_GermanMount, false, 2.0, 8.0},
    };
    double towardsSign[2] = {0.0, 0.0};  // fork, German
    const double westLimit = HoursToRad(40.0 / 60.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool fast = c.speed > 1000.0;
        disarmedLimitsForHandMotion(c.mount);
        // Tube west, twenty degrees below the equator (some 24° high on the
        // meridian); the German mount a little east of its pier limit.
        resumeTubeWestAt(c.elevation ? 0.0 : westLimit - ArcsecToRad(fast ? 4.0 * 3600.0 : 150.0),
                         -20.0 * kDegToRad);
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        // Grows towards the limit, in arcseconds.
        const auto measure = [&] {
            const Tinfos_Astro_Positionner a = astro();
            return RadToArcsec(c.elevation ? -a.HauteurApp : a.AngleHorBeforePOM);
        };
        const auto press = [&](double asec) {
            if (c.elevation)
                runner->MoveAxis2_Speed(true, asec);
            else
                runner->MoveAxis1_Speed(true, asec);
        };
        const auto release = [&] {
            runner->MoveAxis1_Speed(false, 0.0);
            runner->MoveAxis2_Speed(false, 0.0);
        };
        // Which sign goes towards the limit, found by looking at 2°/s.
        const double sky = c.elevation ? 0.0 : kSiderealRateArcsecPerSec;
        double& sign = towardsSign[c.elevation ? 0 : 1];
        if (fast) {
            const double from = measure();
            press(c.speed);
            pause(1000);
            sign = measure() > from ? 1.0 : -1.0;
        }
        ASSERT_NE(sign, 0.0);
        const double towards = sign * c.speed;
        press(towards);
        pause(200);
        // The limit is armed ahead of the tube.
        // Read before the settings' lock: the status read takes that lock
        // under its own.
        double limit = measure() + (fast ? 3600.0 : 20.0);
        {
            std::lock_guard g(ProcessRecordsLock());
            if (c.elevation) {
                GeneralParameters.ELEV_Min_rad = ArcsecToRad(-limit);
                GeneralParameters.Enable_ElvChk = true;
                PublishRecords();
            } else {
                limit = RadToArcsec(westLimit);
                GeneralParameters.GermanSetup.Enable_Safety_TubeW = true;
                PublishRecords();
            }
            param.GenParam = GeneralParameters;
        }
        const TGlobalStatus after = c.elevation ? Gstat_LowElevationSidTrack : Gstat_Stopped;
        const double gap = limit - measure();
        ASSERT_GT(gap, 0.0) << "started past the limit";
        const double rate = std::fabs(c.speed) + sky;
        const auto bound = std::chrono::milliseconds(static_cast<int>(1000.0 * (gap / rate + 10.0)));
        EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == after; }, bound))
            << "status " << static_cast<int>(runner->GlobalStatus.load()) << ", " << measure() - limit
            << "\" past the limit";
        EXPECT_TRUE(serveUntil([&] { return bothAtRest(); }));
        pause(300);
        const double stoppedAt = measure();
        EXPECT_LT(stoppedAt - limit, c.beyond);
        EXPECT_EQ(runner->GlobalStatus.load(), after);
        release();
        EXPECT_EQ(runner->GlobalStatus.load(), after);

        // The hand moves a mount stopped by the user (the elevation limit's
        // own state takes no hand motion).
        const auto stopTracking = [&] {
            if (runner->GlobalStatus.load() == Gstat_Stopped) return;
            runner->StopSideralMvt();
            EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        };
        stopTracking();

        // Further into the limit, at 2°/s: refused, leaving the mount as it
        // stood, or let go at the speed that fits the room left before the
        // limit (a busy computer's watch, slower to stop it, leaves it less,
        // or none) and stopped with the limit's action before that speed has
        // taken the mount to the limit, or at the first looks after the press
        // where that room is none.
        bool refused = false;
        const double room = limit - measure();
        try {
            press(std::copysign(7200.0, towards));
        } catch (const std::exception&) {
            refused = true;
        }
        if (!refused) {
            // The speed the press got, the fastest its axis ran at (the
            // other one stands still).
            double fastest = 0.0;
            const auto pressed = std::chrono::steady_clock::now();
            const auto due = [&] {
                const double toLimit = fastest > 0.0 ? std::max(room, 0.0) / fastest : 0.0;
                return pressed + std::chrono::milliseconds(static_cast<int>(1000.0 * (2.0 + std::min(toLimit, 60.0))));
            };
            serveUntil(
                [&] {
                    fastest = std::max(fastest, fastestAxisArcsecPerSec());
                    return runner->GlobalStatus.load() == after || std::chrono::steady_clock::now() > due();
                },
                std::chrono::seconds(70));
            EXPECT_EQ(runner->GlobalStatus.load(), after)
                << "status " << static_cast<int>(runner->GlobalStatus.load()) << " after " << fastest
                << "\"/s with " << room << "\" left before the limit";
            EXPECT_TRUE(serveUntil([&] { return bothAtRest(); }));
            release();
        }
        pause(300);
        // A stop short of the limit leaves the press the room to it.
        EXPECT_LT(measure() - std::max(stoppedAt, limit), 0.05 * 3600.0) << "went on into the limit";
        EXPECT_EQ(runner->GlobalStatus.load(), refused ? Gstat_Stopped : after);
        stopTracking();

        // Back towards the allowed side the hand goes on, even slowly.
        const double back = measure();
        ASSERT_NO_THROW(press(std::copysign(30.0, -towards)));
        // Some 10" in a second and a half; waited for up to ten on a busy computer.
        EXPECT_TRUE(serveUntil([&] { return measure() < back - 10.0; })) << "at " << back - measure() << "\" back";
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive) << static_cast<int>(runner->GlobalStatus.load());
        release();
        EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner->Disconnect();
        runner.reset();
    }
}

// At the watch's own period (a quarter of a second, half a degree at 2°/s),
// a fast hand motion towards the elevation limit is stopped before the limit:
// the watch looks ahead by the hand's speed over its period and its lateness,
// so the mount goes past the limit by no more than its axes take to slow down
// from the hand's speed.
TEST_F(HandLimitsOnSimulatedDrives, AFastHandIsStoppedBeforeTheLimitAtTheWatchsOwnPeriod) {
    watchPeriodMs = 250;
    disarmedLimitsForHandMotion(Equatorial_ForkMount);
    resumeTubeWestAt(0.0, -20.0 * kDegToRad);
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const auto elevation = [&] { return RadToArcsec(astro().HauteurApp); };
    // Which way lowers the tube.
    const double from = elevation();
    runner->MoveAxis2_Speed(true, 7200.0);
    pause(600);
    const double sign = elevation() < from ? 1.0 : -1.0;
    runner->MoveAxis2_Speed(true, sign * 7200.0);
    pause(1200);
    const double limit = elevation() - 2.0 * 3600.0;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ELEV_Min_rad = ArcsecToRad(limit);
        GeneralParameters.Enable_ElvChk = true;
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_LowElevationSidTrack; },
                           std::chrono::seconds(20)));
    ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }));
    pause(600);
    // The axes slow down from 2°/s at the mount's 1°/s²: 2° (the tube's
    // elevation changes no faster than its axes turn). Without the look-ahead
    // the stop came up to a period and a reading's age later: some 2.9°.
    const double slowing = 7200.0 * 7200.0 / (2.0 * 3600.0);
    EXPECT_LT(limit - elevation(), slowing);
    runner->MoveAxis2_Speed(false, 0.0);
    runner->Disconnect();
}

// Every drive reply held back (a slow link, or a computer too busy to read
// it): the watch's looks come no faster than the readings they act on, and
// its stop reaches the drives only after the exchanges before it. A fast
// hand towards each limit the watch guards (a fork mount's elevation, a
// German mount's pier, an alt-azimuth mount's zenith), on a prompt link and
// on slow ones, is still stopped short of the limit, its slowing down from
// 2°/s at 1°/s² included (the zenith's, short of 90°), the drives' own
// counts telling where it went; and not further short than that slowing
// plus what the axis runs between two readings.
TEST_F(HandLimitsOnSimulatedDrives, AFastHandIsStoppedBeforeTheLimitWhenEveryDriveReplyComesLate) {
    const struct {
        const char* what;
        TMountType mount;
        int replyMs;  // each reply held back that long
    } cases[] = {
        {"German mount west into the pier limit, prompt link", Equatorial_GermanMount, 0},
        {"fork mount down into the elevation limit, replies 30 ms late", Equatorial_ForkMount, 30},
        {"German mount west into the pier limit, replies 30 ms late", Equatorial_GermanMount, 30},
        {"alt-azimuth mount up towards the zenith, replies 30 ms late", Altaz_Mount, 30},
        {"fork mount down into the elevation limit, replies 100 ms late", Equatorial_ForkMount, 100},
        {"German mount west into the pier limit, replies 100 ms late", Equatorial_GermanMount, 100},
        {"alt-azimuth mount up towards the zenith, replies 100 ms late", Altaz_Mount, 100},
    };
    const double speed = 7200.0;
    const double slowing = speed * speed / (2.0 * 3600.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        watchPeriodMs = 250;
        disarmedLimitsForHandMotion(c.mount);
        const bool zenith = c.mount == Altaz_Mount, pier = c.mount == Equatorial_GermanMount;
        if (zenith) {
            markPoweredAndPhased();
            storeLastPosition(kPi, 75.0 * kDegToRad);
        } else {
            resumeTubeWestAt(pier ? 2.0 * kDegToRad : 0.0, -20.0 * kDegToRad);
        }
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        // The place the program reads, growing towards the limit: the fork's
        // depth under the horizon (on the meridian it follows the declination
        // axis), the German mount's hour angle, the alt-azimuth mount's
        // elevation axis (unfolded past the zenith).
        const auto place = [&] {
            const Tinfos_Astro_Positionner a = astro();
            const double axisElevation = a.PastTheZenith ? kPi - a.HauteurAppBeforePOM : a.HauteurAppBeforePOM;
            return RadToArcsec(zenith ? axisElevation : pier ? a.AngleHorBeforePOM : -a.HauteurApp);
        };
        // The moved axis's travel from its drive's counts, arcseconds from
        // where it stood at rest, towards the limit: the place the counts
        // give, against which the limit is judged, not the program's read.
        sim::SimulatedDrive& drive = pier ? sim1 : sim2;
        const THardware_Parameters& hw = pier ? param.HWParam_Axe1 : param.HWParam_Axe2;
        const double asecPerCount = 1296000.0 / hw.ParamsMiscION.NbStepsPerTour;
        const double count0 = drive.axisState(0).position, place0 = place();
        double sign = 0.0;
        const auto travel = [&] { return sign * (drive.axisState(0).position - count0) * asecPerCount; };
        const auto press = [&](double asec) {
            if (pier)
                runner->MoveAxis1_Speed(true, asec);
            else
                runner->MoveAxis2_Speed(true, asec);
        };
        // Which way of the hand goes towards the limit, found by a short
        // press (the counts against the place read).
        press(speed);
        pause(600);
        const double towards = place() > place0 ? 1.0 : -1.0;
        // Up is the elevation axis's positive speed.
        if (zenith) {
            ASSERT_EQ(towards, 1.0);
        }
        const double start = place0;
        sign = drive.axisState(0).position > count0 ? towards : -towards;
        // Every reply from now on comes late, on both drives.
        if (c.replyMs > 0)
            for (sim::SimulatedDrive* d : {&sim1, &sim2})
                d->injectFault(sim::SimFault::LateReply, 1'000'000, std::nullopt, c.replyMs);
        press(towards * speed);
        pause(1500);
        // The limit ten degrees ahead of the axis as its counts stand now
        // (the watch has to look far ahead); the zenith's is 90°, some eleven
        // degrees ahead.
        double limitTravel = zenith ? 90.0 * 3600.0 - start : travel() + 10.0 * 3600.0;
        if (!zenith) {
            std::lock_guard g(ProcessRecordsLock());
            if (pier) {
                // The pier limit is set in whole minutes of hour angle.
                const long minutes = std::lround((start + limitTravel) / 3600.0 / 15.0 * 60.0);
                limitTravel = RadToArcsec(HoursToRad(static_cast<double>(minutes) / 60.0)) - start;
                GeneralParameters.GermanSetup.Degt_West_Min = 0;
                GeneralParameters.GermanSetup.Min_AfterTubeWest = static_cast<int>(minutes);
                GeneralParameters.GermanSetup.Enable_Safety_TubeW = true;
                PublishRecords();
            } else {
                GeneralParameters.ELEV_Min_rad = ArcsecToRad(-(start + limitTravel));
                GeneralParameters.Enable_ElvChk = true;
                PublishRecords();
            }
            param.GenParam = GeneralParameters;
        }
        ASSERT_GT(limitTravel - travel(), 8.0 * 3600.0);
        const TGlobalStatus after = pier ? Gstat_Stopped : Gstat_LowElevationSidTrack;
        double furthest = travel();
        // The longest interval between the program's readings from the
        // limit's arming to the rest.
        double longestReading = 0.0;
        TDateTime lastReading = astro().DateUTC;
        EXPECT_TRUE(serveUntil(
            [&] {
                furthest = std::max(furthest, travel());
                const TDateTime reading = astro().DateUTC;
                if (reading != lastReading) longestReading = std::max(longestReading, (reading - lastReading) * 86400.0);
                lastReading = reading;
                return runner->GlobalStatus.load() == after && bothAtRest();
            },
            std::chrono::seconds(120)))
            << "status " << static_cast<int>(runner->GlobalStatus.load());
        furthest = std::max(furthest, travel());
        // The pace of the readings, at rest, if none came during the motion.
        for (int n = 0; n < 2; ++n) {
            const TDateTime from = astro().DateUTC;
            serveUntil([&] { return astro().DateUTC != from; });
            if (n > 0) longestReading = std::max(longestReading, (astro().DateUTC - from) * 86400.0);
        }
        const double past = furthest - limitTravel;
        std::printf("[ figures ] %s: rest %.0f\" from the limit (past if positive; the bound short of it %.0f\"), "
                    "readings %.2f s apart\n",
                    c.what, past, slowing + speed * longestReading, longestReading);
        if (zenith)
            EXPECT_LT(past, 0.0) << past << "\" past the zenith";
        else
            EXPECT_LT(past, 3.0) << past << "\" past the limit";
        EXPECT_GT(past, -(slowing + speed * longestReading))
            << -past << "\" short of the limit, readings up to " << longestReading << " s apart";
        for (sim::SimulatedDrive* d : {&sim1, &sim2}) d->clearFaults();
        runner->MoveAxis1_Speed(false, 0.0);
        runner->MoveAxis2_Speed(false, 0.0);
        runner->Disconnect();
        runner.reset();
    }
}

// The elevation axis of an alt-azimuth mount pressed up towards the zenith,
// with the elevation check off (the zenith's limit is always on): fast from
// 80° or slowly from a few arcminutes under it, the hand is stopped with the
// elevation limit's own state before the axis passes 90°, its slowing down
// included; a press further up is refused in that state or stopped again
// below 90°, and the hand brings the tube back down.
struct ZenithHandCase {
    const char* what;
    double fromDeg;
    double speed;        // arcseconds per second, up
    double notBelowDeg;  // the stop leaves the axis above this
    int replyMs;         // each drive reply held back that long
};

// Names the case in a failure's report instead of dumping its bytes.
void PrintTo(const ZenithHandCase& c, std::ostream* os) { *os << c.what; }

const ZenithHandCase kZenithHandCases[] = {
    {"2°/s from 80°", 80.0, 7200.0, 85.0, 0},
    {"30\"/s from 89.95°", 89.95, 30.0, 89.97, 0},
    // On a slow link the press itself must fit the room left: the
    // watch's first look comes after the axis has run up to a degree.
    {"2°/s from 80°, replies 100 ms late", 80.0, 7200.0, 85.0, 100},
    {"2°/s from 89.9°, replies 100 ms late", 89.9, 7200.0, 89.9, 100},
    {"0.5°/s from 89.9°, replies 100 ms late", 89.9, 1800.0, 89.9, 100},
    {"2°/s from 89.7°, replies 70 ms late", 89.7, 7200.0, 89.7, 70},
};

// Each case its own test: the slow links' cases creep the last arcminutes
// and together would outlast one test's time.
class HandLimitsTowardsTheZenith : public HandLimitsOnSimulatedDrives,
                                   public ::testing::WithParamInterface<ZenithHandCase> {};

TEST_P(HandLimitsTowardsTheZenith, AnAltazHandStopsBeforeTheAxisPassesIt) {
    {
        const ZenithHandCase& c = GetParam();
        SCOPED_TRACE(c.what);
        disarmedLimitsForHandMotion(Altaz_Mount);
        markPoweredAndPhased();
        storeLastPosition(kPi, c.fromDeg * kDegToRad);
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        if (c.replyMs > 0) {
            for (sim::SimulatedDrive* d : {&sim1, &sim2})
                d->injectFault(sim::SimFault::LateReply, 1'000'000, std::nullopt, c.replyMs);
            // The watch measures the slow link's pace before the press.
            pause(3000);
        }
        // The axis's angle from its counts, unfolded: the elevation read at
        // the start, and which way the counts go up found by a press below.
        const double k = kTwoPi / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour;
        const double e0 = astro().HauteurApp, c0 = sim2.axisState(0).position;
        ASSERT_NEAR(e0, c.fromDeg * kDegToRad, 0.01);
        const double sign = DirectionSign(param.HWParam_Axe2.DirPositif);
        double highest = e0;
        const auto axisAngle = [&] {
            const double e = e0 + sign * (sim2.axisState(0).position - c0) * k;
            highest = std::max(highest, e);
            return e;
        };
        // The place tracked, which the axis follows under the hand's speed:
        // on the meridian at the connection, it sinks as it leaves it (near
        // the zenith tens of arcseconds in the seconds a busy computer takes
        // from the press to the stop).
        const Tinfos_Astro_Positionner tracked = astro();
        const auto trackedElevation = [&] {
            return RADecToAzElv(tracked.Alpha_Apparent, tracked.Delta_Apparent,
                                TLatitude{param.GenParam.Latitude_Rad}, TWestLongitude{param.GenParam.Longitude_Rad},
                                NowUTC())
                .Elevation;
        };
        const double trackedAtPress = trackedElevation();
        runner->MoveAxis2_Speed(true, c.speed);
        // A press slowed to fit a slow link's room creeps the last arcminutes.
        const double gapSec = (kPi / 2.0 - e0) / ArcsecToRad(c.speed) + (c.replyMs > 0 ? 30.0 : 0.0);
        EXPECT_TRUE(serveUntil(
            [&] {
                axisAngle();
                return runner->GlobalStatus.load() == Gstat_LowElevationSidTrack;
            },
            std::chrono::milliseconds(static_cast<int>(1000.0 * (gapSec + 10.0)))))
            << "status " << static_cast<int>(runner->GlobalStatus.load()) << ", axis at "
            << axisAngle() / kDegToRad << "°";
        EXPECT_TRUE(serveUntil([&] {
            axisAngle();
            return bothAtRest();
        }));
        serveUntil(
            [&] {
                axisAngle();
                return false;
            },
            std::chrono::milliseconds(300));
        EXPECT_LT(highest, kPi / 2.0) << (highest - kPi / 2.0) / kDegToRad * 3600.0 << "\" past the zenith";
        std::printf("[ figures ] zenith, %s: highest %.1f\" under 90°, rest at %.4f°\n", c.what,
                    RadToArcsec(kPi / 2.0 - highest), axisAngle() / kDegToRad);
        const double sunk = std::max(trackedAtPress - trackedElevation(), 0.0);
        EXPECT_GT(axisAngle(), c.notBelowDeg * kDegToRad - sunk)
            << "stopped early, at " << axisAngle() / kDegToRad << "°, the place tracked " << RadToArcsec(sunk)
            << "\" lower than at the press";
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_LowElevationSidTrack);
        runner->MoveAxis2_Speed(false, 0.0);
        // Further up: refused in the limit's state; from a stopped mount,
        // stopped again before the zenith.
        EXPECT_THROW(runner->MoveAxis2_Speed(true, 7200.0), std::exception);
        runner->StopSideralMvt();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        bool refused = false;
        try {
            runner->MoveAxis2_Speed(true, 7200.0);
        } catch (const std::exception&) {
            refused = true;
        }
        if (!refused) {
            // Slowed to fit the room left, the press may creep.
            EXPECT_TRUE(serveUntil(
                [&] {
                    axisAngle();
                    return runner->GlobalStatus.load() == Gstat_LowElevationSidTrack && bothAtRest();
                },
                std::chrono::seconds(c.replyMs > 0 ? 60 : 10)));
            runner->MoveAxis2_Speed(false, 0.0);
            runner->StopSideralMvt();
            ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        }
        EXPECT_LT(highest, kPi / 2.0) << (highest - kPi / 2.0) / kDegToRad * 3600.0 << "\" past the zenith";
        // Down again, even slowly, the hand goes on.
        const double back = axisAngle();
        ASSERT_NO_THROW(runner->MoveAxis2_Speed(true, -60.0));
        // Some 30" in a second and a half; waited for up to ten on a busy computer.
        EXPECT_TRUE(serveUntil([&] { return axisAngle() < back - ArcsecToRad(30.0); }))
            << "at " << RadToArcsec(back - axisAngle()) << "\" back";
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive) << static_cast<int>(runner->GlobalStatus.load());
        runner->MoveAxis2_Speed(false, 0.0);
        EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        EXPECT_EQ(runner->ErrorMessage(), "");
        for (sim::SimulatedDrive* d : {&sim1, &sim2}) d->clearFaults();
        runner->Disconnect();
        runner.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HandLimitsTowardsTheZenith, ::testing::ValuesIn(kZenithHandCases));

// The status reads held up for seconds (a slow or silent link, a busy
// computer) and the hand pressed at 2°/s 0.3 s before they come back: until
// the press the axis stood at its rate, so the latest reading's age is no
// distance run at the press's speed. An alt-azimuth elevation up towards the
// zenith, and down into a 10° limit: each stops short of its limit, and not
// far short (counted at the press's speed from the old reading, the press
// was slowed to 348"/s and stopped within a minute of arc).
TEST_F(HandLimitsOnSimulatedDrives, APressAfterTheReadingsPausedIsWeighedFromThePress) {
    struct TCase {
        const char* what;
        double fromDeg, speed, limitDeg;
    };
    const TCase cases[] = {{"up from 80° towards the zenith", 80.0, 7200.0, 90.0},
                           {"down from 20° into a 10° limit", 20.0, -7200.0, 10.0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool up = c.speed > 0.0;
        disarmedLimitsForHandMotion(Altaz_Mount);
        if (!up) {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.ELEV_Min_rad = c.limitDeg * kDegToRad;
            GeneralParameters.Enable_ElvChk = true;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        markPoweredAndPhased();
        storeLastPosition(kPi, c.fromDeg * kDegToRad);
        std::atomic<bool> holdReads{false}, readsHeld{false};
        events.clear();
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = watchPeriodMs;
        TestHooks(*runner).StatusTickHook = [&] {
            if (!holdReads.load()) return;
            readsHeld = true;
            while (holdReads.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        pause(1000);
        const double k = kTwoPi / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour;
        const double e0 = astro().HauteurApp, c0 = sim2.axisState(0).position;
        ASSERT_NEAR(e0, c.fromDeg * kDegToRad, 0.01);
        const double sign = DirectionSign(param.HWParam_Axe2.DirPositif);
        double furthest = e0, fastest = 0.0;
        const double asecPerCount = 1296000.0 / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour;
        const auto axisAngle = [&] {
            const double e = e0 + sign * (sim2.axisState(0).position - c0) * k;
            furthest = up ? std::max(furthest, e) : std::min(furthest, e);
            fastest = std::max(fastest, std::fabs(sim2.axisState(0).velocity) * asecPerCount);
            return e;
        };
        holdReads = true;
        ASSERT_TRUE(serveUntil([&] { return readsHeld.load(); }));
        pause(6000);
        try {
            runner->MoveAxis2_Speed(true, c.speed);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "refused: " << e.what();
        }
        // The watch looks a few times before a reading comes.
        serveUntil(
            [&] {
                axisAngle();
                return false;
            },
            std::chrono::milliseconds(300));
        holdReads = false;
        EXPECT_TRUE(serveUntil(
            [&] {
                axisAngle();
                return runner->GlobalStatus.load() == Gstat_LowElevationSidTrack && bothAtRest();
            },
            std::chrono::seconds(30)))
            << "status " << static_cast<int>(runner->GlobalStatus.load()) << ", axis at " << axisAngle() / kDegToRad
            << "°";
        const double rest = axisAngle(), limit = c.limitDeg * kDegToRad;
        // Within its slowing down from the fastest it ran, and a second at
        // that speed (the looks' reach on a loaded computer).
        const double allowed = fastest * fastest / (2.0 * 3600.0) + fastest;
        const double shortBy = RadToArcsec(up ? limit - rest : rest - limit);
        std::printf("[ figures ] %s, reads held 6 s: rest at %.4f°, %.0f\" short (allowed %.0f\"), at most %.0f\"/s\n",
                    c.what, rest / kDegToRad, shortBy, allowed, fastest);
        if (up)
            EXPECT_LT(furthest, limit) << RadToArcsec(furthest - limit) << "\" past the zenith";
        else
            EXPECT_GT(RadToArcsec(furthest - limit), -3.0) << "past the limit";
        EXPECT_LT(shortBy, allowed) << "stopped early, at " << rest / kDegToRad << "°";
        runner->MoveAxis2_Speed(false, 0.0);
        runner->Disconnect();
        runner.reset();
    }
}

// A limit's stop is one step with its change of state: held between the two
// (a busy computer), the operator's stop and a press back out of the limit
// come after the limit's stop commands, never before them, and the press
// moves the tube. An alt-azimuth mount pressed up to the zenith, and one
// tracking under the elevation limit.
TEST_F(HandLimitsOnSimulatedDrives, APressAfterALimitsStopIsNotUndoneByThatStop) {
    const struct {
        const char* what;
        double fromDeg;
        bool elevationCheck;
        double upArcsec;  // the press towards the limit (none: tracking meets it)
        double backArcsec;
    } cases[] = {
        // Slowly, so that the second the limit is held takes the axis no
        // further than the zenith's band.
        {"the hand at the zenith", 89.97, false, 10.0, -60.0},
        {"tracking under the elevation limit", 3.0, true, 0.0, 60.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        disarmedLimitsForHandMotion(Altaz_Mount);
        if (c.elevationCheck) {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = true;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        markPoweredAndPhased();
        storeLastPosition(kPi, c.fromDeg * kDegToRad);
        events.clear();
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = watchPeriodMs;
        // Held once, until the press back has gone out or for a second.
        std::atomic<bool> armed{true}, pressed{false}, handedOver{false};
        std::thread operatorThread;
        TestHooks(*runner).LimitStopHook = [&] {
            if (!armed.exchange(false)) return;
            operatorThread = std::thread([&] {
                try {
                    runner->StopSideralMvt();
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                    while (runner->GlobalStatus.load() != Gstat_Stopped && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    runner->MoveAxis2_Speed(true, c.backArcsec);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "refused: " << e.what();
                }
                pressed = true;
            });
            handedOver = true;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (!pressed.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        if (c.upArcsec != 0.0) runner->MoveAxis2_Speed(true, c.upArcsec);
        ASSERT_TRUE(serveUntil([&] { return pressed.load() && handedOver.load(); }, std::chrono::seconds(30)))
            << "no limit met";
        operatorThread.join();
        const double k = RadToArcsec(kTwoPi / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour) *
                         DirectionSign(param.HWParam_Axe2.DirPositif);
        pause(300);  // whatever the limit still had to send
        const double from = sim2.axisState(0).position;
        const bool moved = serveUntil(
            [&] { return (sim2.axisState(0).position - from) * k * (c.backArcsec > 0.0 ? 1.0 : -1.0) > 30.0; });
        EXPECT_TRUE(moved) << (sim2.axisState(0).position - from) * k << "\" moved in 10 s by a press at "
                           << c.backArcsec << "\"/s";
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive) << static_cast<int>(runner->GlobalStatus.load());
        EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
        runner->MoveAxis2_Speed(false, 0.0);
        EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        runner->Disconnect();
        runner.reset();
    }
}

// The hand stopped before the zenith on a tracking alt-azimuth mount: the
// azimuth slows down from its tracking rate there (hundreds of arcseconds a
// second), and clients read the mount moving until it has. Held between the
// limit's change of state and its stop (a busy computer), the end-of-move
// watcher finds both axes at their rates and forgets the slowing noted as
// the limit was seen; the elevation drive answers its rest late (a slow
// link), so the azimuth slows down while the limit's step is still under way.
TEST_F(HandLimitsOnSimulatedDrives, AnAltazHandStoppedAtTheZenithReadsMovingUntilTheAzimuthHasSlowedDown) {
    disarmedLimitsForHandMotion(Altaz_Mount);
    markPoweredAndPhased();
    storeLastPosition(kPi, 89.97 * kDegToRad);
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const double asecPerCount1 = 1296000.0 / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
    std::atomic<bool> armed{true}, held{false}, forgotten{false};
    std::atomic<double> azimuthAtStop{0.0};
    TestHooks(*runner).LimitStopHook = [&] {
        if (!armed.exchange(false)) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (runner->MountMovingForClients() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        forgotten = !runner->MountMovingForClients();
        azimuthAtStop = std::fabs(sim1.axisState(0).velocity) * asecPerCount1;
        // The elevation's rest is the stop's only change of profile mode on
        // that drive (the hand's own stop keeps the mode).
        sim2.injectFault(sim::SimFault::LateReply, 1, PMDOpcode::SetProfileMode, 1500);
        held = true;
    };
    // Slowly up, within the rates the watcher takes for settled.
    runner->MoveAxis2_Speed(true, 10.0);
    std::string breach;
    const bool rested = serveUntil(
        [&] {
            if (!held.load()) return false;
            // The azimuth's rest gone out first, then the clients' look, then
            // its speed (which only falls from there).
            if (sim1.axisState(0).active.velocity != 0) return false;
            const bool moving = runner->MountMovingForClients();
            const double v = std::fabs(sim1.axisState(0).velocity) * asecPerCount1;
            if (!moving && v > 15.5 && breach.empty())
                breach = "read at rest with the azimuth at " + std::to_string(v) + " arcsec/s, status " +
                         std::to_string(int(runner->GlobalStatus.load()));
            return !moving && bothAtRest();
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(held.load()) << "no limit met";
    EXPECT_TRUE(forgotten.load()) << "the watcher kept the slowing noted before the limit";
    EXPECT_GT(azimuthAtStop.load(), 100.0) << "the azimuth's tracking rate as the limit stopped the mount";
    EXPECT_TRUE(rested) << "the azimuth never came to rest";
    EXPECT_EQ(breach, "");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_LowElevationSidTrack);
    runner->MoveAxis2_Speed(false, 0.0);
    runner->Disconnect();
    runner.reset();
}

// The brake, or a drive falling silent, while a limit's stop is held
// between its change of state and its stop commands (a busy computer): an
// alt-azimuth mount tracking under the elevation limit. The brake holds
// after the limit's stop and whatever the limit left the command thread to
// do; a silent drive is found once, and the answering drive comes to rest
// and stays there. The mount reads at rest, as the state says.
TEST_F(HandLimitsOnSimulatedDrives, TheBrakeOrASilentDriveDuringALimitsStopLeavesTheAxesAsTheStateSays) {
    for (const bool brake : {true, false}) {
        SCOPED_TRACE(brake ? "the brake" : "the elevation drive silent");
        disarmedLimitsForHandMotion(Altaz_Mount);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = true;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        markPoweredAndPhased();
        storeLastPosition(kPi, 3.0 * kDegToRad);
        if (!brake) {
            PMDEtherTimings t = PMDEther_DefaultTimings();
            t.exchangeMs = 1500;
            PMDEther_SetDefaultTimings(t);
        }
        events.clear();
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = watchPeriodMs;
        std::atomic<int> faults{0};
        runner->OnDriveFault = [&faults](TAxisThreadRunner&) { ++faults; };
        std::atomic<bool> armed{true}, acted{false};
        std::thread other;
        TestHooks(*runner).LimitStopHook = [&] {
            if (!armed.exchange(false)) return;
            other = std::thread([&] {
                if (brake) {
                    try {
                        runner->EmergencyErrorBreak();
                    } catch (const std::exception& e) {
                        ADD_FAILURE() << "brake: " << e.what();
                    }
                } else {
                    sim2.injectFault(sim::SimFault::Silent, 1'000'000);
                }
                acted = true;
            });
            // The brake waits for the limit's step; the silence is at once.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_TRUE(serveUntil([&] { return acted.load(); }, std::chrono::seconds(30))) << "no limit met";
        other.join();
        if (brake) {
            ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Break_Emergency));
        } else {
            ASSERT_TRUE(serveUntil([&] { return faults.load() > 0 && !runner->MountMovingForClients(); },
                                   std::chrono::seconds(20)));
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
            // The answering drive at rest, and nothing sets it out again.
            for (int i = 0; i < 10; ++i) {
                pause(50);
                ASSERT_EQ(sim1.axisState(0).velocity, 0.0) << "\nlatest commands:" << latestCommands(sim1);
            }
            EXPECT_EQ(faults.load(), 1);
            sim2.clearFaults();
        }
        runner->Disconnect();
        runner.reset();
        PMDEther_SetDefaultTimings({2000, 2000, 0});
    }
}

// A slew stopped at full speed (5°/s, slowing down at 1°/s²): the mount goes
// back to tracking, but reads as moving for clients until each drive runs
// within 15"/s of rest or of the sidereal rate it was given back, then it
// tracks.
TEST_F(HandLimitsOnSimulatedDrives, AnAbortedSlewReadsAsMovingUntilEachAxisIsWithin15ArcsecPerSecond) {
    resumeEastOfTheMeridian();
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const Tinfos_Astro_Positionner from = astro();
    double ra = from.Alpha_Apparent + 25.0 * kDegToRad;
    NormalizeAngle2Pi(ra);
    runner->MoveTo(ra, std::min(from.Delta_Apparent + 20.0 * kDegToRad, 1.2));
    ASSERT_TRUE(serveUntil([&] { return fastestAxisArcsecPerSec() > 4.0 * 3600.0; }, std::chrono::seconds(15)));
    runner->DoStopSlewing();
    const double bound = 15.0411 + 15.0 + 0.5;
    std::string breach;
    ASSERT_TRUE(serveUntilTrackingReadAtRest(bound, breach));
    EXPECT_EQ(breach, "");
    EXPECT_LE(fastestAxisArcsecPerSec(), bound);
    runner->Disconnect();
}

// The limits' actions on drives that run ten times the wall clock (a park
// across the sky takes seconds).
class LimitActionsOnFastDrives : public HandLimitsOnSimulatedDrives {
protected:
    LimitActionsOnFastDrives() : HandLimitsOnSimulatedDrives(10.0) {}
};

// A German mount tracking west of the meridian meets its pier limit at 100°
// of hour angle; the limit's park (100° east, declination 60°, some 34° high)
// swings the tube under the pole, some 16° high there. With the elevation
// check on and a 20° limit the park does not go: the mount stops where the
// limit stopped it, and the user is told why. With the check off the park
// goes its way (and under 20°: the case is the one the check is for).
TEST_F(LimitActionsOnFastDrives, ALimitsActionWhosePathGoesBelowTheElevationLimitStopsTheMountInstead) {
    const double elevationLimit = 20.0 * kDegToRad;
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "elevation check on" : "elevation check off");
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Equatorial_GermanMount;
            GeneralParameters.Latitude_Rad = 0.8;
            GeneralParameters.Enable_ElvChk = check;
            GeneralParameters.ELEV_Min_rad = elevationLimit;
            GeneralParameters.GermanSetup.Enable_Safety_TubeW = true;
            GeneralParameters.GermanSetup.Degt_West_Min = 390;
            GeneralParameters.GermanSetup.Min_AfterTubeWest = 10;
            GeneralParameters.GermanSetup.Degt_Est_Min = -30;
            GeneralParameters.GermanSetup.Action_OnPillarHit = DoParkTelescope_onHitPillar;
            GeneralParameters.ParkInfos.AHPark = -100.0 * kDegToRad;
            GeneralParameters.ParkInfos.DecPark = 60.0 * kDegToRad;
            GeneralParameters.ParkInfos.WasParked = false;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        resumeTubeWestAt((100.0 - 0.3) * kDegToRad, 60.0 * kDegToRad);
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        double lowest = astro().HauteurApp;
        ASSERT_GT(lowest, elevationLimit);
        const TGlobalStatus end = check ? Gstat_Stopped : Gstat_Parked;
        EXPECT_TRUE(serveUntil(
            [&] {
                lowest = std::min(lowest, astro().HauteurApp);
                return runner->GlobalStatus.load() == end && bothAtRest();
            },
            std::chrono::seconds(30)))
            << "status " << static_cast<int>(runner->GlobalStatus.load());
        if (check) {
            EXPECT_GE(lowest, elevationLimit - 0.2 * kDegToRad) << lowest / kDegToRad << "°";
            pause(500);
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
            EXPECT_TRUE(bothAtRest());
            EXPECT_NE(runner->NonFatalMessage().find("hauteur limite"), std::string::npos) << runner->NonFatalMessage();
        } else {
            EXPECT_LT(lowest, elevationLimit) << lowest / kDegToRad << "°";
        }
        runner->Disconnect();
        runner.reset();
    }
}

// A client's MoveAxis at 2°/s into the elevation limit set ahead of the
// tube, every drive reply held back 100 ms (the readings then come seconds
// apart): the press is weighed against the room left and the watch stops it
// before the limit, and not further short than the axes' slowing down from
// the speed they ran at plus what they run between two readings, or in
// three seconds where the readings come further apart (the watch's ticks
// and its stop's exchanges take less), both counted in elevation (an hour
// angle near the meridian moves the elevation at a fraction of its own
// speed). Judged against the elevation's usual formula from the place read
// at rest.
struct LowLimitCase {
    const char* what;
    TMountType mount;
    int axis;          // the axis pressed: 1 hour angle (azimuth), 2 declination (elevation)
    double hourAngleDeg, declinationDeg;  // equatorial: where the tube starts (west of the pier)
    double fromDeg;    // alt-azimuth: the elevation it starts at
    double limitDeg;
};

void PrintTo(const LowLimitCase& c, std::ostream* os) { *os << c.what; }

const LowLimitCase kLowLimitCases[] = {
    {"German mount, declination down from 44.5° to a 10° limit", Equatorial_GermanMount, 2, 0.0, 0.34, 0.0, 10.0},
    {"German mount, hour angle west from 7.5° to a 30° limit", Equatorial_GermanMount, 1, 7.5, 0.0, 0.0, 30.0},
    {"fork mount, hour angle west from 7.5° to a 30° limit", Equatorial_ForkMount, 1, 7.5, 0.0, 0.0, 30.0},
    {"alt-azimuth mount, elevation down from 44.5° to a 10° limit", Altaz_Mount, 2, 0.0, 0.0, 44.5, 10.0},
};

class HandLimitsIntoTheLowLimitOnASlowLink : public HandLimitsOnSimulatedDrives,
                                            public ::testing::WithParamInterface<LowLimitCase> {};

TEST_P(HandLimitsIntoTheLowLimitOnASlowLink, AMoveAxisStopsBeforeTheLimitAndNotFarShortOfIt) {
    const LowLimitCase& c = GetParam();
    watchPeriodMs = 250;
    disarmedLimitsForHandMotion(c.mount);
    const bool altaz = c.mount == Altaz_Mount;
    if (altaz) {
        markPoweredAndPhased();
        storeLastPosition(kPi, c.fromDeg * kDegToRad);
    } else {
        resumeTubeWestAt(c.hourAngleDeg * kDegToRad, c.declinationDeg * kDegToRad);
    }
    ASSERT_NO_FATAL_FAILURE(connectTracking());
    const auto elevation = [&] { return astro().HauteurApp; };
    const auto press = [&](double asec) {
        if (c.axis == 1)
            runner->MoveAxis1_Speed(true, asec);
        else
            runner->MoveAxis2_Speed(true, asec);
    };
    const auto release = [&] {
        runner->MoveAxis1_Speed(false, 0.0);
        runner->MoveAxis2_Speed(false, 0.0);
    };
    // Which way lowers the tube, from a short press on the prompt link (an
    // alt-azimuth mount's elevation axis goes up with its positive speed).
    double towards = -1.0;
    if (!altaz) {
        const double from = elevation();
        press(1800.0);
        pause(800);
        towards = elevation() < from ? 1.0 : -1.0;
        release();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    }
    for (sim::SimulatedDrive* d : {&sim1, &sim2}) d->injectFault(sim::SimFault::LateReply, 1'000'000, std::nullopt, 100);
    // The watch measures the slow link's pace before the press.
    pause(3000);
    const double limit = c.limitDeg * kDegToRad;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ELEV_Min_rad = limit;
        GeneralParameters.Enable_ElvChk = true;
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    ASSERT_GT(elevation(), limit + 10.0 * kDegToRad);
    sim::SimulatedDrive& drive = c.axis == 1 ? sim1 : sim2;
    const THardware_Parameters& hw = c.axis == 1 ? param.HWParam_Axe1 : param.HWParam_Axe2;
    const double asecPerCount = 1296000.0 / hw.ParamsMiscION.NbStepsPerTour;
    double fastest = 0.0, lowest = elevation(), longestReading = 0.0;
    TDateTime lastReading = astro().DateUTC;
    const auto watch = [&] {
        fastest = std::max(fastest, std::fabs(drive.axisState(0).velocity) * asecPerCount);
        const Tinfos_Astro_Positionner a = astro();
        lowest = std::min(lowest, a.HauteurApp);
        if (a.DateUTC != lastReading) longestReading = std::max(longestReading, (a.DateUTC - lastReading) * 86400.0);
        lastReading = a.DateUTC;
    };
    bool refused = false;
    try {
        press(towards * 7200.0);
    } catch (const std::exception& e) {
        refused = true;
        ADD_FAILURE() << "refused with " << (elevation() - limit) * kRadToDeg << "° left: " << e.what();
    }
    if (!refused) {
        EXPECT_TRUE(serveUntil(
            [&] {
                watch();
                return runner->GlobalStatus.load() == Gstat_LowElevationSidTrack && bothAtRest();
            },
            std::chrono::seconds(120)))
            << "status " << static_cast<int>(runner->GlobalStatus.load()) << ", at "
            << elevation() * kRadToDeg << "°";
    }
    // Two readings of the mount at rest.
    for (int n = 0; n < 2; ++n) {
        const TDateTime from = astro().DateUTC;
        serveUntil([&] {
            watch();
            return astro().DateUTC != from;
        });
    }
    const Tinfos_Astro_Positionner rest = astro();
    // How fast the elevation changes per arc second of the pressed axis
    // between the rest and the limit (the greatest on the way).
    double rate = 1.0;
    if (!altaz) {
        const double lat = param.GenParam.Latitude_Rad;
        const auto elev = [&](double x) {
            const double H = rest.AngleHorBeforePOM + (c.axis == 1 ? x : 0.0);
            const double d = rest.DEC_BeforePOM + (c.axis == 2 ? x : 0.0);
            return std::asin(std::sin(lat) * std::sin(d) + std::cos(lat) * std::cos(d) * std::cos(H));
        };
        const double way = elev(1e-4) < elev(0.0) ? 1.0 : -1.0, step = 0.01 * kDegToRad;
        rate = 0.0;
        for (double x = 0.0; x < 30.0 * kDegToRad; x += step) {
            rate = std::max(rate, std::fabs(elev(way * (x + step)) - elev(way * x)) / step);
            if (elev(way * x) < elev(0.0) - (rest.HauteurApp - limit)) break;
        }
    }
    const double slowing = fastest * fastest / (2.0 * 3600.0);
    const double allowed = rate * (slowing + fastest * std::min(longestReading, 3.0));
    const double shortBy = RadToArcsec(rest.HauteurApp - limit);
    EXPECT_GT(RadToArcsec(lowest - limit), -3.0) << "past the limit";
    EXPECT_LT(shortBy, allowed) << "ran at " << fastest << "\"/s, readings up to " << longestReading
                                << " s apart, the elevation moving " << rate << " times the axis";
    std::printf("[ figures ] %s: rest %.0f\" short of the limit (allowed %.0f\"), at most %.0f\"/s, readings %.2f s apart, rate %.3f\n",
                c.what, shortBy, allowed, fastest, longestReading, rate);
    for (sim::SimulatedDrive* d : {&sim1, &sim2}) d->clearFaults();
    release();
    runner->Disconnect();
    runner.reset();
}

INSTANTIATE_TEST_SUITE_P(Cases, HandLimitsIntoTheLowLimitOnASlowLink, ::testing::ValuesIn(kLowLimitCases));

// Every drive reply held back 100 ms, the status read busy with its
// exchanges: each press and release of the hand reaches its drive within the
// exchange under way and its own few, never after a read of the drives.
TEST_F(HandLimitsOnSimulatedDrives, APressReachesItsDriveWithinTheExchangesUnderWayOnASlowLink) {
    for (const TMountType mount : {Equatorial_GermanMount, Altaz_Mount}) {
        SCOPED_TRACE(mount == Altaz_Mount ? "alt-azimuth mount" : "German mount");
        watchPeriodMs = 250;
        disarmedLimitsForHandMotion(mount);
        if (mount == Altaz_Mount) {
            markPoweredAndPhased();
            storeLastPosition(kPi, 45.0 * kDegToRad);
        } else {
            resumeTubeWestAt(0.0, 0.0);
        }
        ASSERT_NO_FATAL_FAILURE(connectTracking());
        // Stopped: no tracking update sends a speed meanwhile.
        runner->StopSideralMvt();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        for (sim::SimulatedDrive* d : {&sim1, &sim2})
            d->injectFault(sim::SimFault::LateReply, 1'000'000, std::nullopt, 100);
        pause(3000);
        const struct {
            const char* what;
            int axis;
            bool rotate;
            double speed;
        } steps[] = {
            {"first axis pressed", 1, true, 600.0},  {"second axis pressed too", 2, true, 600.0},
            {"first axis released", 1, false, 0.0}, {"second axis released", 2, false, 0.0},
            {"second axis pressed again", 2, true, -600.0}, {"second axis released again", 2, false, 0.0},
        };
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            sim::SimulatedDrive& drive = s.axis == 1 ? sim1 : sim2;
            const auto t0 = std::chrono::steady_clock::now();
            if (s.axis == 1)
                runner->MoveAxis1_Speed(s.rotate, s.speed);
            else
                runner->MoveAxis2_Speed(s.rotate, s.speed);
            const auto returned = std::chrono::steady_clock::now();
            std::optional<std::chrono::steady_clock::time_point> reached;
            // The drive's commands from the call to the speed.
            int before = 0;
            serveUntil([&] {
                before = 0;
                for (const sim::SimCommandRecord& r : drive.history()) {
                    if (r.receivedSteady < t0) continue;
                    if (r.opcode == PMDOpcode::SetVelocity) {
                        reached = r.receivedSteady;
                        return true;
                    }
                    ++before;
                }
                return false;
            });
            ASSERT_TRUE(reached.has_value()) << "no speed reached the drive";
            const double seconds = std::chrono::duration<double>(*reached - t0).count();
            const double call = std::chrono::duration<double>(returned - t0).count();
            std::printf("[ figures ] %s, %s: speed at the drive after %.3f s and %d other commands, call returned "
                        "after %.3f s\n",
                        mount == Altaz_Mount ? "alt-azimuth" : "German", s.what, seconds, before, call);
            // The exchange under way and the command's own before its speed
            // (the profile's speed read, the ramps), a few of the status
            // read's between them: three to six seen, up to twelve on an
            // alt-azimuth mount (likely while the end-of-move watcher reads
            // the profiles; a read of both drives first let dozens go ahead).
            // At 100 ms each, 0.3 to 1.3 s; two allow for a busy computer
            // (a read first took 8 to 12 s).
            EXPECT_LE(before, 16);
            EXPECT_LT(seconds, 2.0);
            pause(s.rotate ? 700 : 2500);
        }
        for (sim::SimulatedDrive* d : {&sim1, &sim2}) d->clearFaults();
        runner->Disconnect();
        runner.reset();
    }
}

}  // namespace
}  // namespace zarvik::test
