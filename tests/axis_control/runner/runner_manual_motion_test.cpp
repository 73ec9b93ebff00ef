// Manual motion of one axis over recording drives: the speed each press and
// release sends, the states it goes through, and the presses it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "../axis/fake_axis_drive.h"
#include "axis_control/runner/order_rules.h"
#include "runner_fixture.h"

namespace zarvik::test {
namespace {

constexpr double kSidereal = 15.041068640261905;

class ManualMotion : public RunnerHarness {
protected:
    void connect(double latitude) {
        param.GenParam.Latitude_Rad = latitude;
        makeRunner([this](int n) {
            auto d = std::make_unique<FakeAxisDrive>();
            d->resetOccured = false;
            d->phased = true;
            // Each speed reached at once, unless a test says otherwise.
            d->commandedVelocity = 0.0;
            (n == 1 ? d1 : d2) = d.get();
            return d;
        });
        ASSERT_TRUE(RunnerHarness::connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
    }
    // Counts per second of the last velocity the axis sent by hand.
    static double lastSpeed(FakeAxisDrive* d) {
        const auto c = d->last("Set_Contouring_Velocity");
        return c ? c->args[1] : std::nan("");
    }
    // Counts per second of the last velocity the axis sent, by hand or with its mode.
    static double lastVelocity(FakeAxisDrive* d) {
        const std::vector<DriveCall> calls = d->calls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->name == "Set_Contouring_Velocity" || it->name == "Set_ModeCountouring_and_Velocity")
                return it->args[1];
        return std::nan("");
    }
    double countsOf(double arcsec) const {
        return arcsec * param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour / 1296000.0;
    }
    // The drive's profile running at that speed (counts per cycle).
    void profileAt(FakeAxisDrive* d, double arcsec) const { d->commandedVelocity = countsOf(arcsec) * d->cycleSec; }
    FakeAxisDrive* d1 = nullptr;
    FakeAxisDrive* d2 = nullptr;
};

TEST_F(ManualMotion, SouthernSiteNegatesAxisOneAndItsSiderealRate) {
    connect(-0.5);
    runner->GlobalStatus = Gstat_Tracking;
    runner->Axis(1)->SetAxisStatus(Axis_Tracking);
    runner->MoveAxis1_Speed(true, 60.0);
    EXPECT_NEAR(lastSpeed(d1), countsOf(-(60.0 + kSidereal)), 1e-6);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Racketing);
    runner->MoveAxis2_Speed(true, 30.0);  // axis 2 is never negated
    EXPECT_NEAR(lastSpeed(d2), countsOf(30.0), 1e-6);
    runner->MoveAxis1_Speed(false, 0.0);
    EXPECT_NEAR(lastSpeed(d1), countsOf(-kSidereal), 1e-6);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    // Axis 2 still held: still moving by hand.
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    runner->MoveAxis2_Speed(false, 0.0);
    EXPECT_NEAR(lastSpeed(d2), 0.0, 1e-9);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

TEST_F(ManualMotion, NorthernOffsetsAddToTheSiderealRate) {
    connect(0.8);
    runner->GlobalStatus = Gstat_Tracking;
    runner->MoveAxis1_Speed(true, -60.0);
    EXPECT_NEAR(lastSpeed(d1), countsOf(-60.0 + kSidereal), 1e-6);
    runner->MoveAxis1_Speed(false, 0.0);
    EXPECT_NEAR(lastSpeed(d1), countsOf(kSidereal), 1e-6);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

TEST_F(ManualMotion, ReleaseGivesBackAStoppedMountAtRest) {
    connect(0.8);
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
    const TAxisStatus before = runner->Axis(1)->AxisStatus();
    runner->MoveAxis1_Speed(true, 120.0);
    EXPECT_NEAR(lastSpeed(d1), countsOf(120.0), 1e-6);
    runner->MoveAxis1_Speed(false, 0.0);
    EXPECT_NEAR(lastSpeed(d1), 0.0, 1e-9);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), before);
}

TEST_F(ManualMotion, RefusedPressesSendNothingAndAParkedMountStaysParked) {
    connect(0.8);
    runner->GlobalStatus = Gstat_Parked;
    d1->clear();
    EXPECT_THROW(runner->MoveAxis1_Speed(true, 60.0), ExceptionASTRO);
    runner->MoveAxis1_Speed(false, 0.0);
    EXPECT_FALSE(d1->last("Set_Contouring_Velocity"));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);

    runner->GlobalStatus = Gstat_Tracking;
    const double max = runner->Axis(1)->MaxSpeedArcsecPerSec();
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), max * 1.01})
        EXPECT_THROW(runner->MoveAxis1_Speed(true, bad), ExceptionASTRO) << bad;
    EXPECT_FALSE(d1->last("Set_Contouring_Velocity"));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    // The largest offset is accepted; with the sidereal rate on top the axis
    // still gets no more than its maximum.
    runner->MoveAxis1_Speed(true, max);
    EXPECT_NEAR(lastSpeed(d1), countsOf(max), 1e-6);
    runner->MoveAxis1_Speed(false, 0.0);
}

// A brake (or a fault) that lands while the hand pad's release goes out is
// never undone by the release putting back the state it saw before.
TEST_F(ManualMotion, AReleaseNeverUndoesABrakeThatLandedMeanwhile) {
    connect(0.8);
    runner->GlobalStatus = Gstat_Tracking;
    runner->MoveAxis2_Speed(true, 60.0);
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    d2->onCommand = [this](const std::string& c) {
        if (c == "Set_Contouring_Velocity") runner->GlobalStatus = Gstat_Break_Emergency;
    };
    runner->MoveAxis2_Speed(false, 0.0);
    d2->onCommand = nullptr;
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
    // And a press refused there says why, from the table of allowed orders.
    try {
        runner->MoveAxis1_Speed(true, 60.0);
        ADD_FAILURE() << "a press taken while braked";
    } catch (const ExceptionASTRO& e) {
        EXPECT_EQ(std::string(e.what()), OrderRefusal(Gstat_Break_Emergency, Order_Raquette).value_or(""));
    }
}

// Released, the hand's axis still slows down from its speed: the mount stays
// moved by hand (what the clients read as slewing) until the drive's profile
// is back within 15"/s of rest, and a press meanwhile is taken as a press.
// Then the mount is given back in the state it had before the first press.
TEST_F(ManualMotion, AReleasedMountStaysMovedByHandUntilItsAxisHasSlowed) {
    connect(0.8);
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
    const TAxisStatus before = runner->Axis(2)->AxisStatus();
    runner->MoveAxis2_Speed(true, 3600.0);
    profileAt(d2, 3600.0);
    runner->MoveAxis2_Speed(false, 0.0);
    EXPECT_NEAR(lastSpeed(d2), 0.0, 1e-9);  // the release's speed goes out at once
    serveUntil([] { return false; }, std::chrono::milliseconds(300));  // the watcher's ticks
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    EXPECT_TRUE(MountMovingState(runner->GlobalStatus.load()));

    runner->MoveAxis2_Speed(true, -1800.0);
    EXPECT_NEAR(lastSpeed(d2), countsOf(-1800.0), 1e-6);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
    runner->MoveAxis2_Speed(false, 0.0);
    profileAt(d2, 500.0);  // a tracking rate's speed, but 500"/s from the rest it slows down to
    serveUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
    profileAt(d2, 14.0);  // within 15"/s of rest
    EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }))
        << runner->GlobalStatus.load();
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), before);
}

// What lands on the mount while the hand's axis slows down keeps it: the end
// of the manual motion never puts back the state it saw before over a brake
// or a limit.
TEST_F(ManualMotion, ABrakeOrALimitDuringTheSlowdownIsNeverUndone) {
    connect(0.8);
    for (const TGlobalStatus landed : {Gstat_Break_Emergency, Gstat_LowElevationSidTrack, Gstat_LimitReached}) {
        SCOPED_TRACE(int(landed));
        runner->GlobalStatus = Gstat_Tracking;
        runner->Axis(1)->SetAxisStatus(Axis_Tracking);
        profileAt(d1, 0.0);
        runner->MoveAxis1_Speed(true, 3600.0);
        profileAt(d1, 3600.0);
        runner->MoveAxis1_Speed(false, 0.0);
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
        runner->GlobalStatus = landed;
        profileAt(d1, 0.0);
        serveUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(runner->GlobalStatus.load(), landed);
    }
}

// A press that comes while the command thread stops or starts the tracking,
// its state changed and its drive commands under way (held in the first
// axis's), is not undone by the second axis's command that follows: the
// press waits for the change to be whole, then moves its axis by hand, and
// its release gives back the state the change left.
TEST_F(ManualMotion, APressWhileTheTrackingStopsOrStartsIsNotUndoneByTheChange) {
    connect(0.8);
    const struct {
        const char* what;
        TGlobalStatus from, to;
    } cases[] = {{"stop of tracking", Gstat_Tracking, Gstat_Stopped}, {"start of tracking", Gstat_Stopped, Gstat_Tracking}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (runner->GlobalStatus.load() != c.from) {
            c.from == Gstat_Stopped ? runner->StopSideralMvt() : runner->ReturnSideralMvt();
            ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == c.from; }));
        }
        std::atomic<bool> armed{true}, pressed{false};
        std::thread press;
        d1->onCommand = [&](const std::string& command) {
            if (command != "Set_ModeCountouring_and_Velocity" || runner->GlobalStatus.load() != c.to || !armed.exchange(false))
                return;
            // Held in the change's first drive command while the hand presses.
            press = std::thread([&] {
                try {
                    runner->MoveAxis2_Speed(true, 60.0);
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "press refused: " << e.what();
                }
                pressed = true;
            });
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (!pressed.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        c.to == Gstat_Stopped ? runner->StopSideralMvt() : runner->ReturnSideralMvt();
        ASSERT_TRUE(serveUntil([&] { return pressed.load(); }, std::chrono::seconds(10)));
        press.join();
        d1->onCommand = nullptr;
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
        EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Racketing);
        serveUntil([] { return false; }, std::chrono::milliseconds(200));  // the watcher's ticks
        EXPECT_NEAR(lastVelocity(d2), countsOf(60.0), 1e-6) << "the hand's speed overwritten";
        runner->MoveAxis2_Speed(false, 0.0);
        EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == c.to; })) << runner->GlobalStatus.load();
        EXPECT_EQ(runner->Axis(2)->AxisStatus(), c.to == Gstat_Tracking ? Axis_Tracking : Axis_FixedPoint);
    }
}

// The slew speed set from the window reaches every later slew; a value that
// is not a speed is ignored.
TEST_F(ManualMotion, ForcedSlewSpeedReachesTheNextSlew) {
    connect(0.8);
    runner->ForceSpeedTo(std::nan(""));
    runner->ForceSpeedTo(-1.0);
    runner->ForceSpeedTo(2.0);
    runner->MoveTo(1.0, 0.5);
    ASSERT_TRUE(serveUntil([&] { return d1->last("GotoPosition") && d2->last("GotoPosition"); }));
    const double perDegree = param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour / 360.0;
    EXPECT_NEAR(d1->last("GotoPosition")->args[1], 2.0 * perDegree, 1e-6);
    EXPECT_NEAR(d2->last("GotoPosition")->args[1], 2.0 * perDegree, 1e-6);
}


// A pass pre-positioning without a trajectory is refused like a slew: shown,
// and the connection goes on.
TEST_F(ManualMotion, PassPrePositioningWithoutATrajectoryIsRefused) {
    connect(0.8);
    const TGlobalStatus before = runner->GlobalStatus.load();
    runner->PrepareForSatelliteTrack();
    ASSERT_TRUE(serveUntil([&] {
        const auto ev = eventList();
        return std::find(ev.begin(), ev.end(), "OnStartSlewError") != ev.end();
    }));
    EXPECT_NE(runner->NonFatalMessage().find("aucune trajectoire"), std::string::npos);
    EXPECT_EQ(runner->GlobalStatus.load(), before);
    EXPECT_FALSE(d1->last("GotoPosition"));
    EXPECT_FALSE(runner->Finished());
}

}  // namespace
}  // namespace zarvik::test
