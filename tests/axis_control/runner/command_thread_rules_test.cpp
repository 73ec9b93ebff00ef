// The command thread's own rules at the seams between its threads, on two
// simulated drives whose clock runs 50 times faster than the wall clock: one
// fault path for a failed drive exchange, aborts that stop, moves that end,
// and the end reason of every move.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/sky_geometry.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;

class CommandThreadRules : public SimulatedDrivesHarness {
protected:
    // Drives 50 times faster than the wall clock unless the test needs another pace.
    explicit CommandThreadRules(double Pace = 50.0) : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)) {}

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        resumeEastOfTheMeridian();
    }
    void TearDown() override {
        sim1.clearFaults();
        sim2.clearFaults();
        SimulatedDrivesHarness::TearDown();
    }

    // Connects; with a fault handler the window's part is played by the test.
    void start(bool faultHandler = false, TMountType mount = Equatorial_GermanMount) {
        if (mount != Equatorial_GermanMount) {
            {
                std::lock_guard g(ProcessRecordsLock());
                GeneralParameters.MounType = mount;
                param.GenParam = GeneralParameters;
                PublishRecords();
            }
            // Last seen at azimuth 2.5 rad, elevation 0.6 rad.
            storeLastPosition(2.5, 0.6);
        }
        allStarted.ResetEvent();
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.1;
        if (faultHandler)
            runner->OnDriveFault = [this](TAxisThreadRunner& r) {
                std::lock_guard g(lock);
                events.push_back("OnDriveFault");
                faultAxes.push_back(r.DriveFaultAxis());
            };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
    bool zeroVelocitySent(sim::SimulatedDrive& s) {
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetVelocity && r.data.size() == 2 && r.data[0] == 0 && r.data[1] == 0)
                return true;
        return false;
    }
    // A place some hours east of the meridian: a German mount on the east
    // side flips west to reach it.
    void eastTarget(double& ra, double& dec, double hours = 2.0) {
        ra = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) + HoursToRad(hours);
        NormalizeAngle2Pi(ra);
        dec = 0.3;
    }
    // Until the status read gives a valid place.
    void waitValidPlace() {
        ASSERT_TRUE(serveUntil([&] {
            Tinfos_Astro_Positionner a;
            runner->RetrieveInfos_ASTRO(a);
            return a.InfoValid;
        }));
    }
    TMoveEndReason waitEnd(std::uint64_t id, std::chrono::milliseconds timeout = 20s) {
        TMoveEndReason r = TMoveEndReason::None;
        serveUntil([&] { return (r = runner->MoveEndOf(id).Reason) != TMoveEndReason::None; }, timeout);
        return r;
    }

    // A move the mount ends by itself with a stop of tracking (past its time
    // bound, or a homing whose marks are not found), and a client's slew
    // posted while the command thread is held as that move sets out: before
    // the move's end posts its stop, or after, the stop not yet taken. Once
    // let go, the command thread takes the stop first (the window and the
    // clients learn that tracking has stopped), then the slew, which sets out:
    // neither order is lost, and the slew's caller is not told it was
    // replaced.
    void aSystemStopBesideAPendingSlew(const std::function<std::uint64_t()>& Start, TMoveEndReason Ends) {
        for (const bool slewFirst : {true, false}) {
            SCOPED_TRACE(slewFirst ? "slew posted before the stop" : "slew posted after the stop");
            start();
            ASSERT_NO_FATAL_FAILURE(waitValidPlace());
            std::atomic<bool> armed{true}, held{false}, release{false};
            const struct Release {
                std::atomic<bool>& r;
                ~Release() { r = true; }
            } letGo{release};
            TestHooks(*runner).StartStepHook = [&](TRunnerTestHooks::TStartStep step) {
                if (step != TRunnerTestHooks::TStartStep::SetOut || !armed.exchange(false)) return;
                held = true;
                while (!release.load()) std::this_thread::sleep_for(1ms);
            };
            const std::uint64_t move = Start();
            ASSERT_TRUE(serveUntil([&] { return held.load(); }));
            double ra, dec;
            eastTarget(ra, dec);
            std::uint64_t slew = 0;
            if (slewFirst) slew = runner->MoveTo(ra, dec);
            const bool stopWaits = serveUntil(
                [&] {
                    const auto p = runner->PendingOrders();
                    return std::find(p.begin(), p.end(), Order_StopSideralStrack) != p.end();
                },
                60s);
            if (!slewFirst) slew = runner->MoveTo(ra, dec);
            std::vector<std::string> pending;
            for (const TOrderExec o : runner->PendingOrders()) pending.push_back(OrderName(o));
            const TMoveEnd slewEnd = runner->MoveEndOf(slew);
            // The slew, once let go, runs to its end unhurried.
            runner->MoveEndMarginSec = 600.0;
            const std::size_t from = eventList().size();
            release = true;
            EXPECT_TRUE(stopWaits) << "the move's end posted no stop of tracking";
            EXPECT_EQ(runner->MoveEndOf(move).Reason, Ends) << runner->MoveEndOf(move).Text;
            EXPECT_EQ(pending, (std::vector<std::string>{"Order_StopSideralStrack", "Order_Slew"}));
            EXPECT_FALSE(slewEnd.Ended()) << slewEnd.Text;
            EXPECT_TRUE(serveUntil([&] { return runner->AxesMoveId() == slew; }))
                << "the slew did not set out: " << runner->MoveEndOf(slew).Text;
            // Then, after the held move's own start and end: the stop, then
            // the slew's start.
            std::vector<std::string> after;
            const auto slewStartAfterStop = [&] {
                const auto stop = std::find(after.begin(), after.end(), "OnStopSideralTrack");
                return stop != after.end() && std::find(stop, after.end(), "OnStartSlew") != after.end();
            };
            EXPECT_TRUE(serveUntil([&] {
                const auto ev = eventList();
                after.assign(ev.begin() + static_cast<std::ptrdiff_t>(from), ev.end());
                return slewStartAfterStop();
            })) << ::testing::PrintToString(after);
            EXPECT_EQ(std::count(after.begin(), after.end(), "OnStopSideralTrack"), 1);
            runner->Disconnect();
            runner.reset();
            std::lock_guard g(lock);
            events.clear();
            taken.clear();
        }
    }

    std::vector<int> faultAxes;
};

// ---------------------------------------------------------------- one fault path

// A failed drive exchange on any thread stops what still answers and hands
// the fault, naming its axis, to the window's restart budget; the connection
// stays for the restart to use.
TEST_F(CommandThreadRules, AFailedDriveExchangeTakesTheFaultPathNamingItsAxis) {
    struct Case {
        const char* name;
        bool midSlew;  // else: a power loss while tracking
    };
    const Case cases[] = {
        {"drive falls silent mid-slew (end-of-move watcher)", true},
        {"drive loses its power while tracking (status tick)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(true);
        std::uint64_t id = 0;
        if (c.midSlew) {
            double ra, dec;
            eastTarget(ra, dec);
            id = runner->MoveTo(ra, dec);
            ASSERT_TRUE(serveUntil([&] {
                return runner->GlobalStatus.load() == Gstat_SlewingTo && sim1.axisState(0).velocity != 0.0 &&
                       sim2.axisState(0).velocity != 0.0;
            }));
        } else {
            ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity > 0.0; }));
        }
        sim1.clearHistory();
        if (c.midSlew)
            sim2.injectFault(sim::SimFault::Silent, 1'000'000);
        else
            sim2.powerCycle();
        ASSERT_TRUE(serveUntil([&] { return count("OnDriveFault") == 1; }, 30s));
        {
            std::lock_guard g(lock);
            EXPECT_EQ(faultAxes, std::vector<int>{2});
        }
        EXPECT_TRUE(runner->DriveFaultPending());
        EXPECT_NE(runner->DriveFaultText(), "");
        // The axis that still answers was stopped, and nothing ended the connection.
        EXPECT_TRUE(zeroVelocitySent(sim1));
        EXPECT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity == 0.0; }));
        EXPECT_FALSE(runner->Finished());
        EXPECT_EQ(count("OnDisConnectError"), 0u);
        if (id != 0) {
            EXPECT_EQ(runner->MoveEndOf(id).Reason, TMoveEndReason::MountLost);
        }
        // Reported once: the next ticks do not report it again.
        serveUntil([] { return false; }, 300ms);
        EXPECT_EQ(count("OnDriveFault"), 1u);

        sim2.clearFaults();
        runner.reset();
        {
            std::lock_guard g(lock);
            events.clear();
            faultAxes.clear();
        }
        markPoweredAndPhased();
    }
}

// ---------------------------------------------------------------- aborts

// Drives at the wall clock's pace: a slew of tens of degrees takes seconds.
class CommandThreadRulesRealTime : public CommandThreadRules {
protected:
    CommandThreadRulesRealTime() : CommandThreadRules(1.0) {}
};

// An abort stops a slew or a park at any instant after the order was given:
// waiting in the slot, being planned, between the moving status and the drive
// commands, or just started. The move ends as stopped and the declination
// axis, which a slew or a park moves and tracking does not, stays where it was.
TEST_F(CommandThreadRulesRealTime, AnAbortStopsASlewOrAParkFromTheMomentItIsOrdered) {
    start();
    const double oneDegreeCounts = param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour / 360.0;
    for (const bool park : {false, true}) {
        for (const int delayMs : {0, 2, 5, 10, 20, 30, 45}) {
            SCOPED_TRACE(std::string(park ? "park" : "slew") + " aborted after " + std::to_string(delayMs) + " ms");
            ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
            const double before = sim2.axisState(0).position;
            double ra, dec;
            eastTarget(ra, dec);
            const std::uint64_t id = park ? runner->ParkTo(0.0, 1.2) : runner->MoveTo(ra, dec);
            // The command thread may wait on an event meanwhile: it waits.
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            runner->DoStopSlewing();
            EXPECT_EQ(waitEnd(id), TMoveEndReason::Stopped) << runner->MoveEndOf(id).Text;
            ASSERT_TRUE(serveUntil(
                [&] { return runner->GlobalStatus.load() == Gstat_Tracking && sim2.axisState(0).velocity == 0.0; }));
            // Nothing sets it moving again afterwards.
            serveUntil([] { return false; }, 300ms);
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
            EXPECT_EQ(sim2.axisState(0).velocity, 0.0);
            EXPECT_LT(std::fabs(sim2.axisState(0).position - before), oneDegreeCounts);
        }
    }
}

// Drives ten times faster than the wall clock: a slew at 5°/s stops within
// 5 s of the drives' time at their 1°/s², half a second here.
class CommandThreadRulesTenfold : public CommandThreadRules {
protected:
    CommandThreadRulesTenfold() : CommandThreadRules(10.0) {}
};

// An abort in the middle of a fast slew stops the axes at the slew's own
// deceleration. The tracking that takes over at once (its updates every
// 0.1 s here) does not slow that stop down to the tracking's gentle pace:
// at 300″/s² a 5°/s axis would run on for a minute of its time.
TEST_F(CommandThreadRulesTenfold, TrackingThatTakesOverAfterAnAbortLetsTheAxesStopAtTheSlewsPace) {
    for (const TMountType mount : {Equatorial_GermanMount, Altaz_Mount}) {
        SCOPED_TRACE(mount == Altaz_Mount ? "alt-azimuth" : "German");
        start(false, mount);
        runner->MoveEndMarginSec = 120.0;
        ASSERT_NO_FATAL_FAILURE(waitValidPlace());
        double ra, dec;
        eastTarget(ra, dec, mount == Altaz_Mount ? -5.0 : 4.0);
        if (mount == Altaz_Mount) dec = 1.0;
        const std::uint64_t id = runner->MoveTo(ra, dec);
        // In arc seconds per second of the drive's own time.
        const auto speedAsec = [](sim::SimulatedDrive& s, const THardware_Parameters& hw) {
            return std::fabs(s.axisState(0).velocity) * 1296000.0 / double(hw.ParamsMiscION.NbStepsPerTour);
        };
        // An axis well under way.
        ASSERT_TRUE(serveUntil([&] {
            return std::max(speedAsec(sim1, param.HWParam_Axe1), speedAsec(sim2, param.HWParam_Axe2)) > 3.0 * 3600.0;
        }));
        runner->DoStopSlewing();
        EXPECT_EQ(waitEnd(id), TMoveEndReason::Stopped);
        // 5 s of the drives' time at most, plus a margin: 1 s of the wall clock.
        const auto aborted = std::chrono::steady_clock::now();
        EXPECT_TRUE(serveUntil(
            [&] {
                return speedAsec(sim1, param.HWParam_Axe1) <= 600.0 && speedAsec(sim2, param.HWParam_Axe2) <= 600.0;
            },
            5s))
            << "still at " << speedAsec(sim1, param.HWParam_Axe1) << " and " << speedAsec(sim2, param.HWParam_Axe2)
            << " arcsec/s";
        EXPECT_LT(std::chrono::steady_clock::now() - aborted, 1s);
        runner->Disconnect();
        runner.reset();
        markPoweredAndPhased();
    }
}

// ---------------------------------------------------------------- moves that end

// An axis with nothing to travel has ended its move: an offset on right
// ascension alone, and a park after an unpark from the same park position,
// end as reached (long before their time bound).
TEST_F(CommandThreadRules, AMoveWithAnAxisThatHasNothingToTravelEnds) {
    start();
    runner->MoveEndMarginSec = 120.0;
    ASSERT_NO_FATAL_FAILURE(waitValidPlace());
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    double ra = astro.Alpha_Apparent + ArcsecToRad(30.0 * 60.0);
    NormalizeAngle2Pi(ra);
    const std::uint64_t offset = runner->MoveTo(ra, astro.Delta_Apparent);
    EXPECT_EQ(waitEnd(offset), TMoveEndReason::Reached) << runner->MoveEndOf(offset).Text;
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));

    for (const char* step : {"park", "unpark", "park again"}) {
        SCOPED_TRACE(step);
        const bool unpark = std::string(step) == "unpark";
        const std::uint64_t id = unpark ? runner->DO_UnPark() : runner->ParkTo(0.0, 1.2);
        EXPECT_EQ(waitEnd(id), TMoveEndReason::Reached) << runner->MoveEndOf(id).Text;
        ASSERT_TRUE(serveUntil([&] {
            return runner->GlobalStatus.load() == (unpark ? Gstat_Tracking : Gstat_Parked) && bothAtRest() == !unpark;
        }));
    }
}

// An elevation-limit stop taken after a move that started since the limit
// was seen (the tracking check had already stopped tracking) leaves that move
// alone: a park goes on to its end, and ends reached.
TEST_F(CommandThreadRules, ALimitStopTakenAfterAMoveStartedLeavesItGoing) {
    start();
    runner->MoveEndMarginSec = 120.0;
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    const std::uint64_t id = runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_ParkingTo; }));
    runner->StopMountSafety();
    EXPECT_EQ(waitEnd(id), TMoveEndReason::Reached) << runner->MoveEndOf(id).Text;
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Parked && bothAtRest(); }));
    EXPECT_EQ(count("OnStopOnlimits"), 0u);
}

// Drives whose clock runs at a tenth of the wall clock: every move takes ten
// times what the command thread reckons.
class CommandThreadRulesSlowDrives : public CommandThreadRules {
protected:
    CommandThreadRulesSlowDrives() : CommandThreadRules(0.1) {}
};

// A move whose end does not come within its bound ends timed out, both axes
// stopped and the user told; its end event goes out (with its reason) before
// the stop of tracking's.
TEST_F(CommandThreadRulesSlowDrives, AMovePastItsTimeBoundEndsTimedOutWithBothAxesStopped) {
    start();
    runner->MoveEndMarginSec = 0.5;
    ASSERT_NO_FATAL_FAILURE(waitValidPlace());
    // Two degrees on each axis: some 3 s reckoned, some 30 s taken.
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    double ra = astro.Alpha_Apparent + 2.0 * kDegToRad;
    NormalizeAngle2Pi(ra);
    const double dec = astro.Delta_Apparent + (astro.Delta_Apparent > 0.0 ? -2.0 : 2.0) * kDegToRad;
    const std::uint64_t id = runner->MoveTo(ra, dec);
    EXPECT_EQ(waitEnd(id, 60s), TMoveEndReason::TimedOut);
    EXPECT_NE(runner->MoveEndOf(id).Text, "");
    // The axes slow down from the slew's speed after the end: the clients
    // read the mount moving until they rest.
    expectMovingForClientsUntilAtRest(30s);
    ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }, 30s));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
    EXPECT_TRUE(serveUntil([&] { return !shownErrorList().empty(); }));
    // The window and the clients learn that tracking has stopped.
    EXPECT_TRUE(serveUntil([&] { return count("OnStopSideralTrack") == 1; }));
    EXPECT_EQ(count("OnEndSlew"), 1u);
    const auto ev = eventList();
    EXPECT_LT(std::find(ev.begin(), ev.end(), "OnEndSlew"), std::find(ev.begin(), ev.end(), "OnStopSideralTrack"));
}

TEST_F(CommandThreadRulesSlowDrives, AStopOfAMovePastItsBoundLosesNoOrderPostedBesideIt) {
    aSystemStopBesideAPendingSlew(
        [&] {
            runner->MoveEndMarginSec = 0.5;
            Tinfos_Astro_Positionner astro;
            runner->RetrieveInfos_ASTRO(astro);
            double ra = astro.Alpha_Apparent + 2.0 * kDegToRad;
            NormalizeAngle2Pi(ra);
            return runner->MoveTo(ra, astro.Delta_Apparent + (astro.Delta_Apparent > 0.0 ? -2.0 : 2.0) * kDegToRad);
        },
        TMoveEndReason::TimedOut);
}

// No reference marks on the rings: the homing gives up.
TEST_F(CommandThreadRules, AStopOfAHomingWithoutMarksLosesNoOrderPostedBesideIt) {
    aSystemStopBesideAPendingSlew([&] { return runner->PerformFindHome(); }, TMoveEndReason::Stopped);
}

// A slew told arrived has left the mount tracking: the hand pad (or a
// client's MoveAxis) pressed as its end is told is taken, not refused as
// over a move under way.
TEST_F(CommandThreadRules, ASlewToldArrivedLeavesTheMountTrackingForThePress) {
    std::atomic<std::uint64_t> slew{0};
    TGlobalStatus stateAtEnd = Gstat_OFFLINE;
    std::string refusal = "no end told";
    makeRunner();
    runner->TimerPeriodOverrideMs = 50;
    runner->RateUpdatePeriodSec = 0.1;
    const TRunnerEvent record = runner->OnEndSlew;
    runner->OnEndSlew = [&, record](TAxisThreadRunner& r) {
        record(r);
        if (!r.MoveEndOf(slew.load()).Ended()) return;
        stateAtEnd = r.GlobalStatus.load();
        refusal.clear();
        try {
            r.MoveAxis2_Speed(true, 600.0);
            r.MoveAxis2_Speed(false, 0.0);
        } catch (const ExceptionASTRO& e) {
            refusal = e.what();
        }
    };
    ASSERT_TRUE(connect());
    ASSERT_NO_FATAL_FAILURE(waitValidPlace());
    double ra, dec;
    eastTarget(ra, dec, -0.5);
    slew = runner->MoveTo(ra, dec);
    EXPECT_EQ(waitEnd(slew.load()), TMoveEndReason::Reached) << runner->MoveEndOf(slew.load()).Text;
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }));
    EXPECT_EQ(int(stateAtEnd), int(Gstat_Tracking));
    EXPECT_EQ(refusal, "");
    EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    runner->Disconnect();
}

// A new slew takes the axes from the one under way, which ends as stopped; a
// new slew refused leaves it going, and it ends as reached.
TEST_F(CommandThreadRules, AReplacedMoveEndsStoppedAndOneLeftGoingEndsReached) {
    start();
    double ra, dec;
    eastTarget(ra, dec);
    const auto slewing = [&] {
        return runner->GlobalStatus.load() == Gstat_SlewingTo && sim2.axisState(0).velocity != 0.0;
    };
    const std::uint64_t first = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil(slewing));
    const std::uint64_t refused = runner->MoveTo(std::nan(""), dec);
    EXPECT_EQ(waitEnd(refused), TMoveEndReason::Refused);
    EXPECT_EQ(waitEnd(first), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));

    eastTarget(ra, dec, -2.0);
    const std::uint64_t second = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil(slewing));
    eastTarget(ra, dec, 1.0);
    const std::uint64_t third = runner->MoveTo(ra, 0.5);
    EXPECT_EQ(waitEnd(second), TMoveEndReason::Stopped);
    EXPECT_EQ(waitEnd(third), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
}

// A slew ended while it waited in the order slot, stopped as it set out, or
// replaced there by a newer one raises its end like a slew stopped under way,
// once per move.
TEST_F(CommandThreadRules, EveryMoveEndedBeforeItSetsOutRaisesItsEndOnce) {
    start();
    double ra, dec;
    eastTarget(ra, dec);
    // Stopped at once: in the slot, or as the command thread takes it.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE("stop " + std::to_string(i));
        const std::size_t before = count("OnEndSlew") + count("OnStartSlewError");
        const std::uint64_t id = runner->MoveTo(ra, dec);
        if (i % 2) std::this_thread::sleep_for(std::chrono::milliseconds(i));
        runner->DoStopSlewing();
        EXPECT_EQ(waitEnd(id), TMoveEndReason::Stopped);
        ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") + count("OnStartSlewError") == before + 1; }));
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    }
    // Replaced in the slot before the command thread took it: the command
    // thread is held on an order that waits for a status read.
    const std::size_t ends = count("OnEndSlew");
    const std::size_t starts = count("OnStartSlew");
    for (sim::SimulatedDrive* s : {&sim1, &sim2})
        s->injectFault(sim::SimFault::LateReply, 1'000'000, PMDOpcode::GetActualPosition, 150);
    const std::uint64_t first = runner->MoveTo(ra, dec);
    // Taken: its planning now waits for a status read.
    ASSERT_TRUE(serveUntil([&] {
        std::lock_guard g(lock);
        return std::any_of(taken.begin(), taken.end(), [&](const TPostedOrder& o) { return o.MoveId == first; });
    }));
    const std::uint64_t waiting = runner->MoveTo(ra, dec);
    const std::uint64_t newest = runner->MoveTo(ra, 0.4);
    EXPECT_EQ(runner->MoveEndOf(waiting).Reason, TMoveEndReason::Stopped);
    sim1.clearFaults();
    sim2.clearFaults();
    EXPECT_EQ(waitEnd(first), TMoveEndReason::Stopped);
    EXPECT_EQ(waitEnd(newest), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    // Every one of the three ended once: the first replaced under way, the
    // one replaced in the slot, the newest arrived.
    EXPECT_EQ(count("OnStartSlew"), starts + 2);
    EXPECT_TRUE(serveUntil([&] { return count("OnEndSlew") >= ends + 3; }));
    serveUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(count("OnEndSlew"), ends + 3);
}

// A park under way replaced by a slew that an abort stops as it sets out
// (after the park's end went out, before the slew's drive commands): the park
// and the slew each raise one end, and the watcher that then sees the axes
// back on tracking raises none of its own.
TEST_F(CommandThreadRules, AParkReplacedByASlewStoppedAsItSetsOutRaisesOneEndEach) {
    // 1: the next slew taken arms the abort; 2: armed; 3: the abort landed.
    std::atomic<int> phase{0};
    makeRunner();
    runner->TimerPeriodOverrideMs = 50;
    runner->RateUpdatePeriodSec = 0.1;
    TestHooks(*runner).OrderTakenHook = [this, &phase](const TPostedOrder& o) {
        {
            std::lock_guard g(lock);
            taken.push_back(o);
        }
        int waiting = 1;
        if (o.Order == Order_Slew) phase.compare_exchange_strong(waiting, 2);
    };
    // The slew is held once planned and the tracking update idle, just
    // before it takes the axes from the park: the abort lands there.
    TestHooks(*runner).StartStepHook = [this, &phase](TRunnerTestHooks::TStartStep step) {
        int armed = 2;
        if (step != TRunnerTestHooks::TStartStep::TickIdle || !phase.compare_exchange_strong(armed, 3)) return;
        std::thread abort([this] { runner->DoStopSlewing(); });
        abort.join();
    };
    ASSERT_TRUE(connect());
    ASSERT_NO_FATAL_FAILURE(waitValidPlace());
    const std::uint64_t park = runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_ParkingTo; }));
    const auto ends = [&] { return count("OnEndSlew") + count("OnEndPark") + count("OnStartSlewError"); };
    const std::size_t before = ends();
    double ra, dec;
    eastTarget(ra, dec);
    phase = 1;
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    EXPECT_EQ(waitEnd(park), TMoveEndReason::Stopped);
    EXPECT_EQ(waitEnd(slew), TMoveEndReason::Stopped);
    EXPECT_EQ(phase.load(), 3) << "the abort did not land as the slew set out";
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    ASSERT_TRUE(serveUntil([&] { return runner->PendingOrders().empty(); }));
    serveUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(ends(), before + 2);
    runner->Disconnect();
}

// A find home that takes the axes from a slew under way: the slew's end goes
// out before the find home's start, as when a slew replaces a slew.
TEST_F(CommandThreadRules, AFindHomeReplacingASlewEndsTheSlewBeforeItStarts) {
    start();
    double ra, dec;
    eastTarget(ra, dec);
    const std::size_t starts = count("OnStartSlew");
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    // Under way, and its start shown.
    ASSERT_TRUE(serveUntil(
        [&] { return runner->GlobalStatus.load() == Gstat_SlewingTo && count("OnStartSlew") == starts + 1; }));
    const std::size_t from = eventList().size();
    runner->PerformFindHome();
    EXPECT_EQ(waitEnd(slew), TMoveEndReason::Stopped);
    ASSERT_TRUE(serveUntil([&] {
        const auto ev = eventList();
        return std::find(ev.begin() + from, ev.end(), "OnStartFindHome") != ev.end() &&
               std::find(ev.begin() + from, ev.end(), "OnEndSlew") != ev.end();
    }));
    const auto ev = eventList();
    const std::vector<std::string> step(ev.begin() + static_cast<std::ptrdiff_t>(from), ev.end());
    const auto at = [&](const char* name) { return std::find(step.begin(), step.end(), name) - step.begin(); };
    EXPECT_LT(at("OnEndSlew"), at("OnStartSlew"));
    EXPECT_LT(at("OnEndSlew"), at("OnStartFindHome"));
    EXPECT_EQ(std::count(step.begin(), step.end(), "OnEndSlew"), 1);
    runner->Disconnect();
}

// Orders that would start tracking or a pass are looked up in the table too:
// parked or braked, a cancel or the end of a satellite pass, a stop of
// tracking or a limit stop find nothing to do and are dropped silently;
// nothing moves and no brake is released. An abort while parked does nothing.
TEST_F(CommandThreadRules, OrdersOutsideTheMovesNeverMoveAParkedOrBrakedMount) {
    start();
    // The command thread has handled every order posted before a refused
    // find home (orders are handled one at a time, in turn).
    const auto settle = [&](TGlobalStatus state) {
        ASSERT_TRUE(serveUntil([&] { return runner->PendingOrders().empty(); }));
        EXPECT_EQ(waitEnd(runner->PerformFindHome()), TMoveEndReason::Refused);
        EXPECT_EQ(runner->GlobalStatus.load(), state);
    };
    const auto nothingMoves = [&](TGlobalStatus state) {
        SCOPED_TRACE(std::to_string(state));
        const std::size_t tracking = count("OnStartSideralTrack") + count("OnStopSideralTrack");
        const std::size_t refusals = count("OnStartSlewError");
        sim1.clearHistory();
        sim2.clearHistory();
        runner->AbortPrepareForSatelliteTrack();
        ASSERT_NO_FATAL_FAILURE(settle(state));
        runner->CompletedSatelliteTrack();
        runner->StopMountSafety();
        ASSERT_NO_FATAL_FAILURE(settle(state));
        runner->AbortSatelliteTrack();
        runner->DoStopSlewing();
        ASSERT_NO_FATAL_FAILURE(settle(state));
        EXPECT_TRUE(bothAtRest());
        for (auto* s : {&sim1, &sim2})
            for (const auto& r : s->history()) {
                EXPECT_NE(r.opcode, PMDOpcode::SetVelocity);
                EXPECT_NE(r.opcode, PMDOpcode::SetPosition);
                EXPECT_NE(r.opcode, PMDOpcode::SetOperatingMode);
            }
        EXPECT_EQ(count("OnStartSideralTrack") + count("OnStopSideralTrack"), tracking);
        // Only the find homes of the checks were refused.
        EXPECT_TRUE(serveUntil([&] { return count("OnStartSlewError") >= refusals + 3; }));
        EXPECT_EQ(count("OnStartSlewError"), refusals + 3);
    };
    ASSERT_EQ(waitEnd(runner->ParkTo(0.0, 1.2)), TMoveEndReason::Reached);
    // The park's end (brakes on) is done once the window has its event.
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1 && bothAtRest(); }));
    nothingMoves(Gstat_Parked);
    ASSERT_EQ(waitEnd(runner->DO_UnPark()), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    runner->EmergencyErrorBreak();
    ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }));
    nothingMoves(Gstat_Break_Emergency);
}

// An emergency brake that lands while the end of a slew or a stop of
// tracking waits for the command thread stays: neither puts its own state
// over it.
TEST_F(CommandThreadRules, AnEmergencyBrakeIsNeverOverwrittenByALateEndOrStop) {
    std::atomic<bool> braked{false};
    for (const TOrderExec late : {Order_EndSlew, Order_StopSideralStrack}) {
        SCOPED_TRACE(OrderName(late));
        braked = false;
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        TestHooks(*runner).OrderTakenHook = [this, &braked, late](const TPostedOrder& o) {
            {
                std::lock_guard g(lock);
                taken.push_back(o);
            }
            if (o.Order == late && !braked.exchange(true)) runner->EmergencyErrorBreak();
        };
        ASSERT_TRUE(connect());
        ASSERT_NO_FATAL_FAILURE(waitValidPlace());
        if (late == Order_EndSlew) {
            double ra, dec;
            eastTarget(ra, dec);
            EXPECT_EQ(waitEnd(runner->MoveTo(ra, dec)), TMoveEndReason::Stopped);
        } else {
            runner->StopSideralMvt();
        }
        ASSERT_TRUE(serveUntil([&] { return braked.load() && runner->PendingOrders().empty(); }));
        EXPECT_EQ(waitEnd(runner->PerformFindHome()), TMoveEndReason::Refused);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
        runner->Disconnect();
    }
}

// ---------------------------------------------------------------- tracking rates

// A rate no tracking needs is a failed rate computation: the drives go on at
// the last good rates under the tracking status, never at slew speed. And the
// tracking updates change the velocity at their own acceleration, not at the
// last slew's.
TEST_F(CommandThreadRules, AnAbsurdRateKeepsTheLastGoodRatesAndTrackingHasItsOwnAcceleration) {
    start();
    double ra, dec;
    eastTarget(ra, dec);
    const std::uint64_t id = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] { return sim2.axisState(0).velocity != 0.0; }));
    const double slewAcceleration = sim2.axisState(0).active.acceleration;
    ASSERT_EQ(waitEnd(id), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    ASSERT_TRUE(serveUntil([&] {
        return sim2.axisState(0).active.acceleration <=
               slewAcceleration * TAxisThreadRunner::kTrackingAccelArcsecPerSec2 / 3600.0 * 1.01;
    })) << sim2.axisState(0).active.acceleration << " against the slew's " << slewAcceleration;

    const double sidereal = kSiderealRateArcsecPerSec * param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour / 1296000.0;
    for (const double absurd : {1e300, 1000.0}) {
        SCOPED_TRACE(absurd);
        runner->SetSpeedType(nullptr, Custom_speed, absurd, absurd);
        TSpeedVariableInfos v;
        runner->RetrieveVarSpeed(v);
        const TDateTime asked = v.LastDate;
        // Several updates after the absurd rate.
        ASSERT_TRUE(serveUntil([&] {
            runner->RetrieveVarSpeed(v);
            return (v.LastDate - asked) * 86400.0 > 1.0;
        }));
        // The fast drives' clock: a second of the wall clock is fifty of theirs.
        EXPECT_LT(std::fabs(sim1.axisState(0).velocity), 2.0 * sidereal);
        EXPECT_LT(std::fabs(sim2.axisState(0).velocity), 2.0 * sidereal);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
}

// ---------------------------------------------------------------- elevation limit

// An alt-azimuth mount checks the live elevation limit while it tracks, as
// the equatorial mounts do: tracking stops there with the limit's event.
TEST_F(CommandThreadRules, AnAltazMountStopsTrackingAtTheLiveElevationLimit) {
    start(false, Altaz_Mount);
    ASSERT_NO_FATAL_FAILURE(waitValidPlace());
    serveUntil([] { return false; }, 700ms);
    EXPECT_EQ(count("OnStopOnlimits"), 0u);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = 0.8;  // above the 0.6 rad the mount points at
        PublishRecords();
    }
    ASSERT_TRUE(serveUntil([&] { return count("OnStopOnlimits") == 1; }));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_LowElevationSidTrack);
    EXPECT_TRUE(serveUntil([&] { return bothAtRest(); }));
}

// ---------------------------------------------------------------- state rules

// The table is the rule: every state has its row and every order its
// verdict there; the states an operator recovers from keep their slews; the
// stops, the brake and the ends of moves are never refused, and a stop with
// nothing to stop is dropped silently; a parked, braked or unconnected mount
// takes nothing that would set it moving but the unpark and the restart.
TEST(CommandThreadStateRules, EveryOrderInEveryStateIsDecidedByTheTable) {
    const std::uint32_t neverRefused = kAlwaysTakenOrders | kStopOrders | kSatelliteEndOrders;
    // The end of a pass is handed over in every connected state, the rest
    // of the pass's orders only in its states.
    for (int st = Gstat_OFFLINE; st <= Gstat_Unknown; ++st) {
        const auto status = static_cast<TGlobalStatus>(st);
        int rows = 0;
        for (const TStateRule& r : kStateRules) rows += r.Status == status;
        EXPECT_EQ(rows, 1) << "state " << st;
        const TStateRule* row = StateRule(status);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->Taken & row->Ignored, 0u) << "state " << st;
        const bool resting = status == Gstat_Parked || status == Gstat_Break_Emergency || status == Gstat_OFFLINE ||
                             status == Gstat_Connecting || status == Gstat_DisConnecting ||
                             status == Gstat_ConnexionErr || status == Gstat_Unknown;
        for (int o = 0; o < kOrderCount; ++o) {
            const auto order = static_cast<TOrderExec>(o);
            SCOPED_TRACE(OrderName(order) + " in state " + std::to_string(st));
            std::string text;
            const TOrderVerdict v = OrderVerdict(status, order, &text);
            EXPECT_EQ(OrderRefusal(status, order).has_value(), v == TOrderVerdict::Refused);
            if (v == TOrderVerdict::Refused) {
                EXPECT_NE(text, "");
            }
            if (neverRefused & OrderBit(order)) {
                EXPECT_NE(v, TOrderVerdict::Refused);
            }
            if (kAlwaysTakenOrders & OrderBit(order)) {
                EXPECT_EQ(v, TOrderVerdict::Taken);
            }
            if (resting && (kStopOrders & OrderBit(order))) {
                EXPECT_EQ(v, TOrderVerdict::Ignored);
            }
            if (resting && v == TOrderVerdict::Taken && !(kAlwaysTakenOrders & OrderBit(order))) {
                EXPECT_TRUE(order == Order_UnPark || order == Order_AutoRestartErr ||
                            order == Order_CompleteSatellitesTrack);
            }
        }
    }
    for (const TGlobalStatus recoverable : {Gstat_LowElevationSidTrack, Gstat_LimitReached, Gstat_Stopped, Gstat_Tracking})
        EXPECT_EQ(OrderVerdict(recoverable, Order_Slew), TOrderVerdict::Taken) << recoverable;
    EXPECT_FALSE(OrderRefusal(Gstat_Parked, Order_UnPark));
    EXPECT_TRUE(OrderRefusal(Gstat_Parked, Order_Slew));
    EXPECT_TRUE(OrderRefusal(Gstat_Parked, Order_FindHome));
    EXPECT_TRUE(OrderRefusal(Gstat_Parked, Order_SideralStrack));
    EXPECT_TRUE(OrderRefusal(Gstat_Break_Emergency, Order_Slew));
    EXPECT_FALSE(OrderRefusal(Gstat_Break_Emergency, Order_AutoRestartErr));
    EXPECT_TRUE(OrderRefusal(Gstat_Tracking, Order_UnPark));
    // Manual motion from a mount at rest or tracking, or already moved by
    // hand; never over a move, a park, a pulse, a limit stop or a brake.
    for (const TGlobalStatus s : {Gstat_Tracking, Gstat_Stopped, Gstat_PaddleActive})
        EXPECT_FALSE(OrderRefusal(s, Order_Raquette)) << s;
    for (const TGlobalStatus s : {Gstat_SlewingTo, Gstat_ParkingTo, Gstat_Parked, Gstat_PulseGuide, Gstat_Homing,
                                  Gstat_LowElevationSidTrack, Gstat_LimitReached, Gstat_Break_Emergency,
                                  Gstat_TrackSatellite, Gstat_OFFLINE})
        EXPECT_TRUE(OrderRefusal(s, Order_Raquette)) << s;
    // The system's own orders and the stops are never refused.
    for (const TOrderExec o : {Order_EndSlew, Order_EndPark, Order_StopSideralStrack, Order_StopLimits, Order_TerminateError})
        EXPECT_FALSE(OrderRefusal(Gstat_Parked, o)) << OrderName(o);
    // A pass's ends are carried out only in the step they end.
    EXPECT_EQ(OrderVerdict(Gstat_WaitForSatellite, Order_EndSlewSatellitesPrepare), TOrderVerdict::Taken);
    EXPECT_EQ(OrderVerdict(Gstat_Tracking, Order_EndSlewSatellitesPrepare), TOrderVerdict::Ignored);
    EXPECT_EQ(OrderVerdict(Gstat_TrackSatellite, Order_AbortSatellitesWait), TOrderVerdict::Taken);
    EXPECT_EQ(OrderVerdict(Gstat_Tracking, Order_AbortSatellitesWait), TOrderVerdict::Ignored);
    EXPECT_EQ(OrderVerdict(Gstat_Parked, Order_AbortSatellitesWait), TOrderVerdict::Ignored);
    EXPECT_EQ(OrderVerdict(Gstat_Tracking, Order_StopSideralStrack), TOrderVerdict::Taken);
    EXPECT_EQ(OrderVerdict(Gstat_Parked, Order_StopSideralStrack), TOrderVerdict::Ignored);
}

// A moving order the mount's state does not allow is refused by the command
// thread (the refused-slew event, a text, the move ended as refused) and
// nothing moves; so is a park the planning refuses. The connection goes on.
TEST_F(CommandThreadRules, OrdersTheStateDoesNotAllowAreRefusedAndNothingMoves) {
    start();
    ASSERT_NO_FATAL_FAILURE(waitValidPlace());
    double ra, dec;
    eastTarget(ra, dec);
    const auto refused = [&](std::uint64_t id, TGlobalStatus stays) {
        const std::size_t before = count("OnStartSlewError");
        EXPECT_EQ(waitEnd(id), TMoveEndReason::Refused);
        EXPECT_NE(runner->MoveEndOf(id).Text, "");
        EXPECT_TRUE(serveUntil([&] { return count("OnStartSlewError") == before + 1; }));
        EXPECT_EQ(runner->GlobalStatus.load(), stays);
        EXPECT_FALSE(runner->Finished());
        EXPECT_EQ(count("OnDisConnectError"), 0u);
    };

    // Parks the planning refuses: not a place, and below the elevation limit.
    {
        SCOPED_TRACE("park to no place");
        refused(runner->ParkTo(std::nan(""), 0.5), Gstat_Tracking);
    }
    {
        // Finite but on no place of the sky, whoever asks: through the pole,
        // more than half a turn of hour angle, an elevation past the zenith.
        SCOPED_TRACE("park beyond the sky");
        refused(runner->ParkTo(0.0, -200.0 * kDegToRad), Gstat_Tracking);
        refused(runner->ParkTo(0.0, 90.01 * kDegToRad), Gstat_Tracking);
        refused(runner->ParkTo(HoursToRad(12.01), 0.5), Gstat_Tracking);
        refused(runner->ParkTo(HoursToRad(-13.0), 0.5), Gstat_Tracking);
        refused(runner->ParkToAz(0.0, 100.0 * kDegToRad), Gstat_Tracking);
    }
    {
        SCOPED_TRACE("park below the live elevation limit");
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = true;
            GeneralParameters.ELEV_Min_rad = 0.2;
            PublishRecords();
        }
        // Hour angle 12 h, declination -60°: far below the horizon at 46° north.
        refused(runner->ParkTo(kPi, -60.0 * kDegToRad), Gstat_Tracking);
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = false;
        PublishRecords();
    }

    // Parked: only the unpark.
    ASSERT_EQ(waitEnd(runner->ParkTo(0.0, 1.2)), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Parked && bothAtRest(); }));
    sim1.clearHistory();
    sim2.clearHistory();
    {
        SCOPED_TRACE("slew while parked");
        refused(runner->MoveTo(ra, dec), Gstat_Parked);
    }
    {
        SCOPED_TRACE("find home while parked");
        refused(runner->PerformFindHome(), Gstat_Parked);
    }
    // Nothing reached the drives meanwhile.
    for (auto* s : {&sim1, &sim2})
        for (const auto& r : s->history()) EXPECT_NE(r.opcode, PMDOpcode::SetPosition);
    EXPECT_TRUE(bothAtRest());
    ASSERT_EQ(waitEnd(runner->DO_UnPark()), TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));

    // Braked: nothing until the restart releases the brakes.
    runner->EmergencyErrorBreak();
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
    sim2.clearHistory();
    {
        SCOPED_TRACE("slew while braked");
        refused(runner->MoveTo(ra, dec), Gstat_Break_Emergency);
    }
    for (const auto& r : sim2.history()) EXPECT_NE(r.opcode, PMDOpcode::SetPosition);
    EXPECT_EQ(sim2.axisState(0).velocity, 0.0);
}

}  // namespace
}  // namespace zarvik::test
