// The mount's state has one owner: every change goes from the state it
// expects to the next one listed in the table of changes, and the emergency
// brake, the one change allowed from every state, is never undone by a long
// action that was under way when it came (an unpark, a restart, the start of
// a homing or of a pass). On two simulated drives whose clock runs faster
// than the wall clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kEveryState = (std::uint32_t{1} << (Gstat_Unknown + 1)) - 1;

// ---------------------------------------------------------------- the table

// Every change the table lists is taken from each of its states, every other
// one is refused and leaves the state as it was; only the brake is listed
// from every state.
TEST(MountStateChanges, EveryListedChangeIsTakenAndNoOther) {
    TParamInitRunner param;
    TAxisThreadRunner runner(param);
    int everyState = 0;
    for (const TStateChange& c : kStateChanges) {
        EXPECT_NE(c.From, 0u) << c.On;
        EXPECT_NE(c.To, 0u) << c.On;
        if ((c.From & kEveryState) == kEveryState) {
            ++everyState;
            EXPECT_EQ(c.To, StateBit(Gstat_Break_Emergency)) << c.On;
        }
    }
    EXPECT_EQ(everyState, 1);
    for (int f = Gstat_OFFLINE; f <= Gstat_Unknown; ++f)
        for (int t = Gstat_OFFLINE; t <= Gstat_Unknown; ++t) {
            if (f == t) continue;
            const auto from = static_cast<TGlobalStatus>(f);
            const auto to = static_cast<TGlobalStatus>(t);
            SCOPED_TRACE(std::to_string(f) + " -> " + std::to_string(t));
            bool listed = false;
            for (const TStateChange& c : kStateChanges)
                listed = listed || ((c.From & StateBit(from)) && (c.To & StateBit(to)));
            EXPECT_EQ(StateChangeListed(from, to), listed);
            runner.GlobalStatus = from;
            EXPECT_EQ(runner.ChangeState(from, to), listed);
            EXPECT_EQ(runner.GlobalStatus.load(), listed ? to : from);
            // A change from another state than the one the mount is in is
            // never made, listed or not.
            const auto other = static_cast<TGlobalStatus>((f + 1) % (Gstat_Unknown + 1));
            if (other == to) continue;
            runner.GlobalStatus = other;
            EXPECT_FALSE(runner.ChangeState(from, to));
            EXPECT_EQ(runner.GlobalStatus.load(), other);
        }
    // What the mount did never comes back after a brake on its own (only the
    // restart tracks again).
    for (const TGlobalStatus to : {Gstat_SlewingTo, Gstat_ParkingTo, Gstat_Homing, Gstat_FindHome, Gstat_TrackSatellite,
                                   Gstat_Stopped, Gstat_PaddleActive, Gstat_PulseGuide, Gstat_Parked})
        EXPECT_FALSE(StateChangeListed(Gstat_Break_Emergency, to)) << to;
    // The unpark and the restart are the only ways out of a park.
    EXPECT_TRUE(StateChangeListed(Gstat_Parked, Gstat_Tracking));
    EXPECT_FALSE(StateChangeListed(Gstat_Parked, Gstat_SlewingTo));
    EXPECT_FALSE(StateChangeListed(Gstat_Parked, Gstat_Homing));
}

// ---------------------------------------------------------------- on simulated drives

class MountStateOwner : public SimulatedDrivesHarness {
protected:
    explicit MountStateOwner(double Pace = 50.0) : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)) {}

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        resumeEastOfTheMeridian();
    }

    void start() {
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.1;
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
    TMoveEndReason waitEnd(std::uint64_t id, std::chrono::milliseconds timeout = 20s) {
        TMoveEndReason r = TMoveEndReason::None;
        serveUntil([&] { return (r = runner->MoveEndOf(id).Reason) != TMoveEndReason::None; }, timeout);
        return r;
    }
    // A brake release (the brake output set inactive) among the commands a
    // drive took since its history was cleared.
    static bool brakeReleased(sim::SimulatedDrive& s) {
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetAxisOutMask && r.data.size() >= 3 && (r.data.back() & 0x2000) != 0)
                return true;
        return false;
    }
    // The braked mount stays braked, its drives at rest, for a while of the
    // wall clock (a minute of the drives' own).
    void staysBrakedAtRest() {
        const auto until = std::chrono::steady_clock::now() + 1200ms;
        while (std::chrono::steady_clock::now() < until) {
            serveUntil([] { return false; }, 50ms);
            ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
            ASSERT_TRUE(bothAtRest()) << sim1.axisState(0).velocity << " " << sim2.axisState(0).velocity;
        }
    }
};

// An emergency brake halfway through the unpark of the first axis (the
// unpark waits two seconds per axis): the unpark stops there, the second
// axis's brake is never released, nothing tracks, and the mount stays braked
// with its drives at rest. The unpark ends, stopped, with its one end event.
TEST_F(MountStateOwner, AnEmergencyBrakeDuringAnUnparkStays) {
    start();
    ASSERT_EQ(waitEnd(runner->ParkTo(0.0, 1.2)), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1 && bothAtRest(); }));
    std::atomic<bool> armed{true};
    std::atomic<int> longWaits{0};
    const auto pause = runner->Sleep;
    // 1.5 s into the unpark: in the middle of the second second-long wait
    // of the first axis, its brake just released.
    runner->Sleep = [&, pause](int ms) {
        if (ms == 1000 && armed.load() && ++longWaits == 2) {
            armed = false;
            pause(ms / 2);
            sim2.clearHistory();
            std::thread brake([&] { runner->EmergencyErrorBreak(); });
            brake.join();
            pause(ms / 2);
            return;
        }
        pause(ms);
    };
    const std::size_t endsBefore = count("OnEndPark") + count("OnUnPark") + count("OnEndSlew");
    const std::uint64_t unpark = runner->DO_UnPark();
    EXPECT_EQ(waitEnd(unpark), TMoveEndReason::Stopped);
    EXPECT_FALSE(armed.load());
    ASSERT_NO_FATAL_FAILURE(staysBrakedAtRest());
    EXPECT_FALSE(brakeReleased(sim2));
    EXPECT_EQ(count("OnEndPark") + count("OnUnPark") + count("OnEndSlew"), endsBefore + 1);
    EXPECT_EQ(count("OnStartSideralTrack"), 0u);
    // The brake holds until the operator's restart.
    EXPECT_EQ(waitEnd(runner->MoveTo(1.0, 0.3)), TMoveEndReason::Refused);
    runner->Disconnect();
}

// A brake or a drive fault ends the move under way with its end event and
// its reason, whatever move it is: the window's and the clients' controls
// never stay those of a moving mount (a braked slew kept them until another
// move replaced it, a braked find home never ended).
TEST_F(MountStateOwner, ABrakeOrADriveFaultEndsTheMoveWithItsEndEvent) {
    struct Case {
        const char* name;
        bool findHome;  // else a slew
        bool fault;     // a drive falling silent, else the brake
        const char* endEvent;
        TMoveEndReason reason;
    };
    const Case cases[] = {
        {"slew braked", false, false, "OnEndSlew", TMoveEndReason::Stopped},
        {"find home braked", true, false, "OnEndFindHome", TMoveEndReason::Stopped},
        {"slew, drive fault", false, true, "OnEndSlew", TMoveEndReason::MountLost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim1.clearFaults();
        sim2.clearFaults();
        start();
        runner->OnDriveFault = [](TAxisThreadRunner&) {};
        std::uint64_t id = 0;
        if (c.findHome) {
            id = runner->PerformFindHome();
            ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_FindHome; }));
        } else {
            Tinfos_Astro_Positionner astro;
            runner->RetrieveInfos_ASTRO(astro);
            id = runner->MoveTo(astro.Alpha_Apparent - HoursToRad(1.0), astro.Delta_Apparent + 0.3);
            ASSERT_TRUE(serveUntil([&] {
                return runner->GlobalStatus.load() == Gstat_SlewingTo && sim1.axisState(0).velocity != 0.0;
            }));
        }
        const std::size_t before = count(c.endEvent);
        if (c.fault)
            sim2.injectFault(sim::SimFault::Silent, 1'000'000);
        else
            runner->EmergencyErrorBreak();
        EXPECT_EQ(waitEnd(id), c.reason);
        EXPECT_TRUE(serveUntil([&] { return count(c.endEvent) == before + 1; })) << c.endEvent;
        // Once only.
        serveUntil([] { return false; }, 300ms);
        EXPECT_EQ(count(c.endEvent), before + 1);
        runner->Disconnect();
        std::lock_guard g(lock);
        events.clear();
    }
}

// ---------------------------------------------------------------- the watcher's homing branch

class HomingStateOwner : public MountStateOwner {
protected:
    // Slower drives: no two marks may pass between two checks of the watcher.
    HomingStateOwner() : MountStateOwner(10.0) {}
    void SetUp() override {
        MountStateOwner::SetUp();
        for (sim::SimulatedDrive* s : {&sim1, &sim2})
            s->withCore([](sim::SimDriveCore& core) {
                core.axis(0).referenceMarks = {400'000, 1'402'000, 2'400'000, 3'404'000};
            });
    }
};

// A slew ordered just as the end-of-move watcher finds a find home's marks:
// the watcher acts only on the homing it read, never on the slew's axes (it
// used to put them back on tracking and the slew ended "reached" far from
// its place).
TEST_F(HomingStateOwner, ASlewReplacingAFindHomeAsTheWatcherEndsItArrives) {
    start();
    ASSERT_EQ(waitEnd(runner->PerformAbsoluteCalibration(), 30s), TMoveEndReason::Reached);
    runner->SetRetSidSpeedHome(true);
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    const double ra = astro.Alpha_Apparent - HoursToRad(0.5);
    const double dec = astro.Delta_Apparent + 0.2;
    std::atomic<bool> armed{true};
    std::atomic<std::uint64_t> slew{0};
    TestHooks(*runner).EndOfMoveAxisReadHook = [&](int axis, bool done) {
        if (axis != 1 || !done || runner->GlobalStatus.load() != Gstat_FindHome || !armed.exchange(false)) return;
        slew = runner->MoveTo(ra, dec);
        // Every chance for the slew to set out before the watcher goes on.
        const auto until = std::chrono::steady_clock::now() + 2s;
        while (runner->GlobalStatus.load() != Gstat_SlewingTo && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
    };
    const std::uint64_t findHome = runner->PerformFindHome();
    ASSERT_TRUE(serveUntil([&] { return slew.load() != 0; }, 60s));
    EXPECT_EQ(waitEnd(slew.load(), 60s), TMoveEndReason::Reached);
    TestHooks(*runner).EndOfMoveAxisReadHook = nullptr;
    EXPECT_TRUE(runner->MoveEndOf(findHome).Ended());
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    // Where the slew was asked to go, not where the homing's end left it.
    expectPointingAt(ra, dec);
    runner->Disconnect();
}

// ---------------------------------------------------------------- stops

// The operator's stop (STOP, a client's AbortSlew) and the stop of tracking
// stop a homing or a calibration, which nothing stopped before: the mount
// rests where it is, the move ends stopped with its one end event, and the
// mount reads as moving until its axes have slowed down.
TEST_F(MountStateOwner, StopsEndAHomingOrACalibration) {
    struct Case {
        const char* name;
        bool findHome;        // else a calibration
        bool stopOfTracking;  // else the operator's stop
    };
    const Case cases[] = {
        {"stop during a find home", true, false},
        {"stop of tracking during a find home", true, true},
        {"stop during a calibration", false, false},
        {"stop of tracking during a calibration", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        const TGlobalStatus runs = c.findHome ? Gstat_FindHome : Gstat_AbsCalib;
        const std::uint64_t id = c.findHome ? runner->PerformFindHome() : runner->PerformAbsoluteCalibration();
        ASSERT_TRUE(serveUntil([&] {
            return runner->GlobalStatus.load() == runs && sim1.axisState(0).velocity != 0.0;
        }));
        EXPECT_TRUE(runner->MountMovingForClients());
        if (c.stopOfTracking)
            runner->StopSideralMvt();
        else
            runner->DoStopSlewing();
        EXPECT_EQ(waitEnd(id), TMoveEndReason::Stopped);
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        EXPECT_TRUE(serveUntil([&] { return count("OnEndFindHome") == 1; }));
        EXPECT_TRUE(serveUntil([&] { return bothAtRest() && !runner->MountMovingForClients(); }));
        serveUntil([] { return false; }, 300ms);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
        EXPECT_EQ(count("OnEndFindHome"), 1u);
        EXPECT_TRUE(bothAtRest());
        runner->Disconnect();
        std::lock_guard g(lock);
        events.clear();
    }
}

}  // namespace
}  // namespace zarvik::test
