// The handover from the move under way to the one that replaces it, step by
// step: the command thread is held between two steps of the new move's start
// while another thread stops, brakes, stops tracking or orders, on two
// simulated drives whose clock runs ten times faster than the wall clock.
// Afterwards every axis runs at tracking or at rest, each move has had one
// end that tells what happened, and what the clients read says what the axes do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "axis_control/runner/order_rules.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;
using TStep = TAxisThreadRunner::TStartStep;

// What replaces or is replaced.
enum class Move { Tracking, Hand, Slew, Park, FindHome, Calibration };
// What another thread does while the start is held.
enum class Stop { Abort, Brake, StopTracking, AnotherSlew };

const char* Name(Move m) {
    switch (m) {
        case Move::Tracking: return "tracking";
        case Move::Hand: return "hand motion";
        case Move::Slew: return "slew";
        case Move::Park: return "park";
        case Move::FindHome: return "find home";
        case Move::Calibration: return "calibration";
    }
    return "?";
}
[[maybe_unused]] const char* Name(Stop s) {
    switch (s) {
        case Stop::Abort: return "abort";
        case Stop::Brake: return "brake";
        case Stop::StopTracking: return "stop of tracking";
        case Stop::AnotherSlew: return "another slew";
    }
    return "?";
}
const char* Name(TStep s) {
    switch (s) {
        case TStep::Planned: return "planned";
        case TStep::TickIdle: return "tick idle";
        case TStep::SetOut: return "set out";
    }
    return "?";
}
TOrderExec OrderOf(Move m) {
    switch (m) {
        case Move::Slew: return Order_Slew;
        case Move::Park: return Order_Park;
        case Move::FindHome: return Order_FindHome;
        case Move::Calibration: return Order_CalibAbs;
        default: return Order_None;
    }
}
[[maybe_unused]] bool Homing(Move m) { return m == Move::FindHome || m == Move::Calibration; }

class MoveHandover : public SimulatedDrivesHarness {
protected:
    MoveHandover() : SimulatedDrivesHarness(DriveAtPace(10.0), DriveAtPace(10.0)) {}

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        resumeEastOfTheMeridian();
        // Marks a homing meets within a few degrees wherever the axes stand.
        for (sim::SimulatedDrive* s : {&sim1, &sim2})
            s->withCore([](sim::SimDriveCore& core) {
                core.axis(0).referenceMarks = RingReferenceMarks(-480'000'000, 480'000'000);
            });
    }

    void start() {
        {
            std::lock_guard g(lock);
            events.clear();
        }
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.1;
        const auto record = runner->OrderTakenHook;
        runner->OrderTakenHook = [this, record](const TPostedOrder& o) {
            record(o);
            int waiting = 1;
            if (o.Order == armedOrder.load()) armed.compare_exchange_strong(waiting, 2);
        };
        runner->StartStepHook = [this](TStep step) {
            int ready = 2;
            if (step != armedStep.load() || !armed.compare_exchange_strong(ready, 3)) return;
            // Held here while another thread acts.
            std::thread other([this] { atStep(); });
            other.join();
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
    // The next start of that order is held at that step while Action runs.
    void holdAt(TOrderExec order, TStep step, std::function<void()> action) {
        atStep = std::move(action);
        armedOrder = order;
        armedStep = step;
        armed = 1;
    }
    bool held() const { return armed.load() == 3; }

    TMoveEndReason waitEnd(std::uint64_t id, std::chrono::milliseconds timeout = 20s) {
        TMoveEndReason r = TMoveEndReason::None;
        serveUntil([&] { return (r = runner->MoveEndOf(id).Reason) != TMoveEndReason::None; }, timeout);
        return r;
    }
    std::size_t ends() {
        return count("OnEndSlew") + count("OnEndPark") + count("OnEndFindHome") + count("OnStartSlewError") +
               count("OnCompleteSatSlew");
    }
    // A place some hours east of where the mount points.
    void farPlace(double& ra, double& dec, double hours = 2.0) {
        ra = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) + HoursToRad(hours);
        NormalizeAngle2Pi(ra);
        dec = 0.3;
    }
    // The move is under way (its id, 0 for tracking and the hand).
    std::uint64_t begin(Move m) {
        double ra, dec;
        farPlace(ra, dec);
        switch (m) {
            case Move::Tracking: return 0;
            case Move::Hand:
                runner->MoveAxis1_Speed(true, 1800.0);
                EXPECT_EQ(runner->GlobalStatus.load(), Gstat_PaddleActive);
                return 0;
            case Move::Slew: {
                const std::uint64_t id = runner->MoveTo(ra, dec);
                EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
                return id;
            }
            case Move::Park: {
                const std::uint64_t id = runner->ParkTo(0.0, 1.2);
                EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_ParkingTo; }));
                return id;
            }
            case Move::FindHome: {
                const std::uint64_t id = runner->PerformFindHome();
                EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_FindHome; }));
                return id;
            }
            case Move::Calibration: {
                const std::uint64_t id = runner->PerformAbsoluteCalibration();
                EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_AbsCalib; }));
                return id;
            }
        }
        return 0;
    }
    std::uint64_t order(Move m) {
        double ra, dec;
        farPlace(ra, dec, -1.5);
        switch (m) {
            case Move::Slew: return runner->MoveTo(ra, dec);
            case Move::Park: return runner->ParkTo(0.0, 1.2);
            case Move::FindHome: return runner->PerformFindHome();
            case Move::Calibration: return runner->PerformAbsoluteCalibration();
            default: return 0;
        }
    }
    void act(Stop s) {
        switch (s) {
            case Stop::Abort: runner->DoStopSlewing(); break;
            case Stop::Brake: runner->EmergencyErrorBreak(); break;
            case Stop::StopTracking: runner->StopSideralMvt(); break;
            case Stop::AnotherSlew: {
                double ra, dec;
                farPlace(ra, dec, -0.5);
                another = runner->MoveTo(ra, dec);
                break;
            }
        }
    }

    // Afterwards: the axes at tracking or at rest within their deceleration
    // time, the clients reading what they do.
    void settlesAsTold(TGlobalStatus expected) {
        ASSERT_TRUE(serveUntil(
            [&] {
                const TGlobalStatus s = runner->GlobalStatus.load();
                return s == expected && !runner->MountMovingForClients() && runner->PendingOrders().empty();
            },
            20s))
            << "status " << int(runner->GlobalStatus.load()) << ", expected " << int(expected)
            << ", moving for clients " << runner->MountMovingForClients() << ", fastest axis "
            << fastestAxisArcsecPerSec() << " arcsec/s";
        // Both drives at the speeds the state says, and they stay there.
        const auto until = std::chrono::steady_clock::now() + 400ms;
        do {
            serveUntil([] { return false; }, 50ms);
            ASSERT_EQ(int(runner->GlobalStatus.load()), int(expected));
            EXPECT_FALSE(runner->MountMovingForClients());
            if (expected == Gstat_Tracking)
                ASSERT_LE(fastestAxisArcsecPerSec(), 30.0);
            else
                ASSERT_TRUE(bothAtRest()) << sim1.axisState(0).velocity << " " << sim2.axisState(0).velocity;
        } while (std::chrono::steady_clock::now() < until);
    }

    std::function<void()> atStep;
    std::atomic<TOrderExec> armedOrder{Order_None};
    std::atomic<TStep> armedStep{TStep::Planned};
    std::atomic<int> armed{0};
    std::atomic<std::uint64_t> another{0};
};

// ---------------------------------------------------------------- the faults

// A slew replacing a find home, stopped before it sets out: both moves end,
// stopped, and the homing does not run on (it did at the homing speed, its
// time bound cleared, in the state the slew brought back).
TEST_F(MoveHandover, AStopBeforeASlewSetsOutNeverBringsBackTheHomingItReplaced) {
    for (const TStep step : {TStep::Planned, TStep::TickIdle}) {
        SCOPED_TRACE(Name(step));
        start();
        const std::uint64_t homing = begin(Move::FindHome);
        holdAt(Order_Slew, step, [this] { runner->DoStopSlewing(); });
        const std::size_t before = ends();
        const std::uint64_t slew = order(Move::Slew);
        EXPECT_EQ(waitEnd(slew), TMoveEndReason::Stopped);
        EXPECT_EQ(waitEnd(homing), TMoveEndReason::Stopped);
        EXPECT_TRUE(held());
        ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Stopped));
        EXPECT_EQ(ends(), before + 2);
        runner->Disconnect();
    }
}

// A find home or a calibration replacing a slew, stopped before it sets out:
// it never starts (it did, both axes at the homing speed while its record
// read stopped); the slew is stopped and the mount tracks.
TEST_F(MoveHandover, AHomingStoppedBeforeItSetsOutNeverStarts) {
    for (const Move homing : {Move::FindHome, Move::Calibration}) {
        SCOPED_TRACE(Name(homing));
        start();
        const std::uint64_t slew = begin(Move::Slew);
        holdAt(OrderOf(homing), TStep::Planned, [this] { runner->DoStopSlewing(); });
        const std::size_t before = ends();
        const std::uint64_t id = order(homing);
        EXPECT_EQ(waitEnd(id), TMoveEndReason::Stopped);
        EXPECT_EQ(waitEnd(slew), TMoveEndReason::Stopped);
        EXPECT_TRUE(held());
        ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Tracking));
        EXPECT_EQ(ends(), before + 2);
        runner->Disconnect();
    }
}

// A slew planned while a find home runs, whose marks the watcher finds
// before the slew sets out, or while a sync moves the reference: the slew
// reaches the place asked in the reference in force when it arrives (it was
// reported reached degrees away, set out on the old reference).
TEST_F(MoveHandover, ASlewPlannedOnAReferenceThatChangedReachesItsPlace) {
    for (const bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "sync" : "the homing's end");
        start();
        ASSERT_EQ(waitEnd(runner->PerformAbsoluteCalibration(), 30s), TMoveEndReason::Reached);
        runner->SetRetSidSpeedHome(true);
        std::atomic<bool> marksFound{false};
        runner->EndOfMoveAxisReadHook = [&](int axis, bool done) {
            if (axis == 1 && done && runner->GlobalStatus.load() == Gstat_FindHome) marksFound = true;
        };
        const std::uint64_t homing = begin(Move::FindHome);
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        const double ra = astro.Alpha_Apparent - HoursToRad(0.5);
        const double dec = astro.Delta_Apparent + 0.2;
        holdAt(Order_Slew, TStep::Planned, [&] {
            if (sync) {
                // The mount found to point 10° further east in right ascension.
                Tinfos_Astro_Positionner now;
                runner->RetrieveInfos_ASTRO(now);
                syncAt(now.Alpha_Apparent + 10.0 * kDegToRad, now.Delta_Apparent);
                return;
            }
            // The marks found, and the watcher given every chance to end the homing.
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (!marksFound.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
            const std::uint64_t ticks = runner->EndOfMoveTicks();
            while (runner->EndOfMoveTicks() < ticks + 12 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(2ms);
        });
        const std::uint64_t slew = runner->MoveTo(ra, dec);
        EXPECT_EQ(waitEnd(slew, 60s), TMoveEndReason::Reached) << runner->MoveEndOf(slew).Text;
        runner->EndOfMoveAxisReadHook = nullptr;
        EXPECT_TRUE(held());
        EXPECT_TRUE(runner->MoveEndOf(homing).Ended());
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        runner->RetrieveInfos_ASTRO(astro);
        EXPECT_NEAR(astro.Delta_Apparent, dec, 0.1 * kDegToRad);
        double dra = astro.Alpha_Apparent - ra;
        NormalizeAnglePi(dra);
        EXPECT_NEAR(dra, 0.0, 0.5 * kDegToRad);
        runner->Disconnect();
    }
}

}  // namespace
}  // namespace zarvik::test
