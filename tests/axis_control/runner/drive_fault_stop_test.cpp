// Stops against a drive that does not answer: the real command thread and its
// timers on two simulated drives whose clock runs 50 times faster than the
// wall clock, one of them made silent (or slow to answer) mid-move. The axis
// that answers is stopped at once whatever the other drive does, what the
// clients read says what the axes do, and every move has one end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"
#include "axis_control/runner/runner_test_hooks.h"

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;

enum class Stop { Abort, Brake };
const char* Name(Stop s) { return s == Stop::Abort ? "abort" : "brake"; }

class DriveFaultStop : public SimulatedDrivesHarness {
protected:
    DriveFaultStop() : DriveFaultStop(std::make_shared<DrivePace>(50.0)) {}
    explicit DriveFaultStop(std::shared_ptr<DrivePace> Pace)
        : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)), pace(std::move(Pace)) {}
    std::shared_ptr<DrivePace> pace;

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        resumeEastOfTheMeridian();
    }
    // Each connection resumes from the same place (a slew three hours east
    // is a long one each time).
    void start() {
        resumeEastOfTheMeridian();
        connectTracking();
    }
    // The same, the test's hooks given the command thread before it starts.
    void startWith(const std::function<void(TAxisThreadRunner&)>& Hooks) {
        resumeEastOfTheMeridian();
        events.clear();
        makeRunner();
        runner->TimerPeriodOverrideMs = watchPeriodMs;
        Hooks(*runner);
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
    sim::SimulatedDrive& drive(int n) { return n == 1 ? sim1 : sim2; }
    // A slew three hours east (a flip: both axes travel far), under way with
    // both drives turning.
    std::uint64_t slewUnderWay() {
        double ra = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) + HoursToRad(3.0);
        NormalizeAngle2Pi(ra);
        const std::uint64_t id = runner->MoveTo(ra, 0.3);
        EXPECT_TRUE(serveUntil([&] {
            return runner->GlobalStatus.load() == Gstat_SlewingTo && std::fabs(sim1.axisState(0).velocity) > 1000.0 &&
                   std::fabs(sim2.axisState(0).velocity) > 1000.0;
        })) << "status " << int(runner->GlobalStatus.load()) << ", " << runner->MoveEndOf(id).Text;
        return id;
    }
    double arcsecPerSec(int n) {
        const THardware_Parameters& hw = n == 1 ? param.HWParam_Axe1 : param.HWParam_Axe2;
        return std::fabs(drive(n).axisState(0).velocity) * 1296000.0 / hw.ParamsMiscION.NbStepsPerTour;
    }
    // The first velocity command the drive received at or after From.
    // On the steady clock: a step of the system clock is no delay.
    static std::optional<std::chrono::steady_clock::time_point> firstVelocityCommand(
        sim::SimulatedDrive& Drive, std::chrono::steady_clock::time_point From) {
        for (const sim::SimCommandRecord& r : Drive.history())
            if (r.opcode == PMDOpcode::SetVelocity && r.receivedSteady >= From) return r.receivedSteady;
        return std::nullopt;
    }
    void order(Stop s) {
        try {
            if (s == Stop::Abort)
                runner->DoStopSlewing();
            else
                runner->EmergencyErrorBreak();
        } catch (const std::exception&) {
            // The silent drive's failure, told to the caller once both were tried.
        }
    }
};

// A slew under way, one drive falls silent, and some tenths of a second
// later (the timers already waiting in an exchange with it, the end-of-move
// watcher under the brake's lock) a stop or the brake comes: the drive that
// answers receives its command at once, not behind the silent drive's
// exchange time-out (2 s here; the stop waited for the watcher's, and the
// brake braked axis 1 before axis 2, each of its steps waiting on a silent
// axis 1). Afterwards the answering axis slows to tracking or rest.
TEST_F(DriveFaultStop, AStopReachesTheAnsweringDriveAtOnceWhateverTheSilentOneDoes) {
    double slowest = 0.0;
    for (const int silent : {1, 2}) {
        for (const Stop stop : {Stop::Abort, Stop::Brake}) {
            SCOPED_TRACE(std::string(Name(stop)) + ", drive " + std::to_string(silent) + " silent");
            ASSERT_NO_FATAL_FAILURE(start());
            slewUnderWay();
            const int answering = 3 - silent;
            drive(silent).injectFault(sim::SimFault::Silent, 1'000'000);
            serveUntil([] { return false; }, 120ms);
            // Still on its way: its stop is a command it must receive.
            ASSERT_GT(arcsecPerSec(answering), 1000.0);
            const auto ordered = std::chrono::steady_clock::now();
            std::jthread stopping([&] { order(stop); });
            std::optional<std::chrono::steady_clock::time_point> received;
            serveUntil([&] { return (received = firstVelocityCommand(drive(answering), ordered)).has_value(); },
                       10s);
            ASSERT_TRUE(received.has_value());
            const double ms = std::chrono::duration<double, std::milli>(*received - ordered).count();
            slowest = std::max(slowest, ms);
            // Well under the silent drive's exchange time-out.
            EXPECT_LT(ms, 1000.0);
            // The answering axis slows down to tracking or rest.
            EXPECT_TRUE(serveUntil([&] { return arcsecPerSec(answering) <= 30.0; }, 10s))
                << arcsecPerSec(answering) << " arcsec/s";
            stopping.join();
            drive(silent).clearFaults();
            runner->Disconnect();
            runner.reset();
        }
    }
    std::printf("[ figure ] slowest stop command to the answering drive: %.1f ms after the order\n", slowest);
}

// The brake on a loaded computer, its commands slow to reach a drive (a
// late answer on drive 1 delays everything on that link): the state reads
// braked from the brake's first step, and clients read the mount at rest
// only once both drives have taken it (they read it at rest with a drive
// still at slew speed).
TEST_F(DriveFaultStop, ABrakeReadsTheMountMovingUntilBothDrivesHaveTakenIt) {
    ASSERT_NO_FATAL_FAILURE(start());
    slewUnderWay();
    drive(1).injectFault(sim::SimFault::LateReply, 1, std::nullopt, 300);
    std::atomic<bool> done{false};
    std::jthread braking([&] {
        order(Stop::Brake);
        done = true;
    });
    std::string breach;
    serveUntil(
        [&] {
            const bool braked = runner->GlobalStatus.load() == Gstat_Break_Emergency;
            const bool readMoving = runner->MountMovingForClients();
            if (braked && !readMoving && !bothAtRest() && breach.empty())
                breach = "read at rest with drives at " + std::to_string(sim1.axisState(0).velocity) + " and " +
                         std::to_string(sim2.axisState(0).velocity) + " counts/s";
            return done.load() && !readMoving;
        },
        10s);
    braking.join();
    EXPECT_EQ(breach, "");
    ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Break_Emergency, 200ms));
    runner->Disconnect();
}

// A drive falls silent mid-slew: the fault path stops the answering axis,
// and clients read the mount slewing until that axis has slowed down (they
// read it at rest as soon as the fault had stopped the mount, the axis still
// at slew speed); the slew ends once, lost, with the fault's text naming the
// silent axis.
TEST_F(DriveFaultStop, AfterAFaultClientsReadSlewingWhileTheAnsweringAxisSlowsDown) {
    for (const int silent : {1, 2}) {
        SCOPED_TRACE("drive " + std::to_string(silent) + " silent");
        ASSERT_NO_FATAL_FAILURE(start());
        const std::uint64_t slew = slewUnderWay();
        const int answering = 3 - silent;
        // The drives at twice the wall clock from here: the answering axis
        // takes a second or so to slow down from the slew's speed.
        pace->Set(2.0);
        drive(silent).injectFault(sim::SimFault::Silent, 1'000'000);
        std::string breach;
        const bool ended = serveUntil(
            [&] {
                const bool moving = runner->MountMovingForClients();
                const double v = arcsecPerSec(answering);
                // Once the links are closed the drives end their motion
                // on their own (a host gone): nothing is read from them then.
                const bool connected = runner->GlobalStatus.load() != Gstat_OFFLINE;
                if (connected && !moving && v > 30.0 && breach.empty())
                    breach = "read at rest at " + std::to_string(v) + " arcsec/s, status " +
                             std::to_string(runner->GlobalStatus.load());
                return runner->MoveEndOf(slew).Ended() && !moving;
            },
            20s);
        EXPECT_TRUE(ended);
        EXPECT_EQ(breach, "");
        const TMoveEnd end = runner->MoveEndOf(slew);
        EXPECT_EQ(end.Reason, TMoveEndReason::MountLost);
        const std::string& name = silent == 1 ? param.HWParam_Axe1.Name : param.HWParam_Axe2.Name;
        EXPECT_NE(end.Text.find(name), std::string::npos) << end.Text;
        EXPECT_TRUE(serveUntil([&] { return runner->Finished(); }, 20s));
        EXPECT_LE(count("OnEndSlew"), 1u);
        drive(silent).clearFaults();
        runner.reset();
        pace->Set(50.0);
    }
}

// A drive falls silent mid-slew and the fault path and the brake run as the
// window runs them (the brake on its own thread). At each step of both,
// held there, a press of either axis is refused within a second naming the
// silent axis (it read the drives and took the mount, or waited for the
// brake's lock behind the silent drive's time-outs), and a read comes back
// within 0.2 s; presses made all through the brake are refused as fast (they
// waited up to a time-out for the lock the brake held while the silent
// drive timed out).
TEST_F(DriveFaultStop, APressAtEachStepOfTheFaultPathAndTheBrakeIsRefusedAtOnceNamingTheSilentAxis) {
    using TStep = TRunnerTestHooks::TFaultStep;
    double slowestPress = 0.0, slowestRead = 0.0;
    for (const int silent : {1, 2}) {
        SCOPED_TRACE("drive " + std::to_string(silent) + " silent");
        const std::string name = silent == 1 ? param.HWParam_Axe1.Name : param.HWParam_Axe2.Name;
        struct TPress {
            std::string where;
            double ms = 0.0;
            std::string refusal;  // empty when the press was taken
        };
        std::mutex seenLock;
        std::vector<TPress> presses;
        std::vector<TStep> steps;
        const auto press = [&](const std::string& where, int axis) {
            TPress p;
            p.where = where + ", axis " + std::to_string(axis);
            const auto t0 = std::chrono::steady_clock::now();
            try {
                if (axis == 1)
                    runner->MoveAxis1_Speed(true, 600.0);
                else
                    runner->MoveAxis2_Speed(true, 600.0);
            } catch (const std::exception& e) {
                p.refusal = std::string("refused: ") + e.what();
            }
            p.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            std::lock_guard g(seenLock);
            presses.push_back(p);
        };
        std::atomic<bool> braked{false};
        std::jthread brake, presser;
        const char* const stepNames[] = {"fault found", "fault's stops made", "brake begun", "brake's state set"};
        const auto onFault = [&](TAxisThreadRunner&) {
            brake = std::jthread([&] {
                order(Stop::Brake);
                braked = true;
            });
        };
        const auto atStep = [&](TStep step) {
            {
                std::lock_guard g(seenLock);
                steps.push_back(step);
            }
            // Another thread presses and reads while this one is held here.
            std::jthread other([&] {
                for (int axis : {1, 2}) press(stepNames[int(step)], axis);
                const auto t0 = std::chrono::steady_clock::now();
                Tinfos_Astro_Positionner astro;
                runner->RetrieveInfos_ASTRO(astro);
                (void)runner->MountMovingForClients();
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
                std::lock_guard g(seenLock);
                slowestRead = std::max(slowestRead, ms);
            });
            other.join();
            // Through the brake's drive commands, a press every 50 ms.
            if (step == TStep::BrakeBegun)
                presser = std::jthread([&] {
                    for (int axis = 1; !braked.load(); axis = 3 - axis) {
                        press("during the brake", axis);
                        std::this_thread::sleep_for(50ms);
                    }
                });
        };
        ASSERT_NO_FATAL_FAILURE(startWith([&](TAxisThreadRunner& r) {
            r.OnDriveFault = onFault;
            TestHooks(r).FaultStepHook = atStep;
        }));
        slewUnderWay();
        drive(silent).injectFault(sim::SimFault::Silent, 1'000'000);
        ASSERT_TRUE(serveUntil([&] { return braked.load(); }, 30s));
        presser = {};
        brake = {};
        {
            std::lock_guard g(seenLock);
            EXPECT_EQ(steps.size(), 4u);
            for (const TPress& p : presses) {
                SCOPED_TRACE(p.where);
                slowestPress = std::max(slowestPress, p.ms);
                EXPECT_LT(p.ms, 1000.0);
                EXPECT_NE(p.refusal.find(name), std::string::npos) << p.refusal;
            }
        }
        // Nothing the presses asked for moved the answering axis.
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
        EXPECT_TRUE(serveUntil([&] { return arcsecPerSec(3 - silent) <= 30.0; }, 10s)) << arcsecPerSec(3 - silent);
        drive(silent).clearFaults();
        runner->Disconnect();
        runner.reset();
    }
    EXPECT_LT(slowestRead, 200.0);
    std::printf("[ figure ] slowest press %.1f ms, slowest read %.1f ms at a step of the fault path or the brake\n",
                slowestPress, slowestRead);
}

// A drive falls silent while the hand is on it: the hand's exchanges are the
// ones left unanswered. The fault path starts within two exchange time-outs
// of the silence plus the tick's period, whether the status tick waits behind
// the hand's exchanges on the same link, every core of the computer busy
// twice over, or is kept off the processor until the hand's exchange has
// gone unanswered (held at its start, as a loaded computer holds it; the
// presses after it are refused at once, the drive reading silent): the tick
// then counts that exchange with its own, without waiting out two time-outs
// of its own on the same silence.
TEST_F(DriveFaultStop, UnansweredExchangesOfAnotherThreadFindTheDriveLostWithinTwoTimeOuts) {
    using TStep = TRunnerTestHooks::TFaultStep;
    constexpr double kExchangeMs = 2000.0;  // the harness's exchange time-out
    constexpr int kTickMs = 250;
    enum class TTick { Busy, Held };
    double slowest = 0.0;
    for (const TTick tick : {TTick::Busy, TTick::Held}) {
        for (const int silent : {1, 2}) {
            SCOPED_TRACE(std::string(tick == TTick::Busy ? "every core busy" : "the status tick held") + ", drive " +
                         std::to_string(silent) + " silent");
            std::atomic<std::int64_t> foundNs{0};
            std::atomic<bool> holdTick{false}, tickHeld{false};
            ASSERT_NO_FATAL_FAILURE(startWith([&](TAxisThreadRunner& r) {
                // The status tick at an Ethernet link's own period.
                r.TimerPeriodOverrideMs = kTickMs;
                TestHooks(r).FaultStepHook = [&](TStep step) {
                    if (step == TStep::FaultFound && foundNs.load() == 0)
                        foundNs = std::chrono::steady_clock::now().time_since_epoch().count();
                };
                TestHooks(r).StatusTickHook = [&] {
                    while (holdTick.load()) {
                        tickHeld = true;
                        std::this_thread::sleep_for(1ms);
                    }
                };
            }));
            // The hand on the axis, pressed again and again (each press
            // exchanges with its drive) until the fault is found.
            std::atomic<bool> pressing{true};
            // Whatever fails below, the tick and the hand are let go before
            // the runner ends.
            const std::shared_ptr<void> letGo(nullptr, [&](void*) {
                holdTick = false;
                pressing = false;
            });
            std::jthread hand([&] {
                for (bool on = true; pressing.load() && foundNs.load() == 0; on = !on) {
                    try {
                        if (silent == 1)
                            runner->MoveAxis1_Speed(on, 600.0);
                        else
                            runner->MoveAxis2_Speed(on, 600.0);
                    } catch (const std::exception&) {
                        // Unanswered, or refused once the fault is found.
                    }
                }
            });
            std::vector<std::jthread> busy;
            if (tick == TTick::Busy)
                for (unsigned i = 0; i < 2 * std::max(1u, std::thread::hardware_concurrency()); ++i)
                    busy.emplace_back([](std::stop_token st) {
                        volatile std::uint64_t x = 0;
                        while (!st.stop_requested()) x = x + 1;
                    });
            serveUntil([] { return false; }, 300ms);
            if (tick == TTick::Held) {
                holdTick = true;
                ASSERT_TRUE(serveUntil([&] { return tickHeld.load(); }));
            }
            const auto silenced = std::chrono::steady_clock::now();
            drive(silent).injectFault(sim::SimFault::Silent, 1'000'000);
            std::optional<std::chrono::steady_clock::time_point> released;
            if (tick == TTick::Held) {
                auto* ion = dynamic_cast<TIONModuleDrive*>(&runner->Axis(silent)->DriveObject());
                ASSERT_NE(ion, nullptr);
                const PMDAxisHandle* handle = ion->Module().GetAxisHandle();
                ASSERT_NE(handle, nullptr);
                const bool unanswered = serveUntil(
                    [&] { return foundNs.load() != 0 || PMDEther_LinkSilence(*handle).UnansweredInARow >= 1; }, 20s);
                // (Another thread whose own exchange meets the silence may
                // take the fault path itself, the tick still held.)
                released = std::chrono::steady_clock::now();
                holdTick = false;
                ASSERT_TRUE(unanswered);
            }
            const bool found = serveUntil([&] { return foundNs.load() != 0; }, 20s);
            busy.clear();
            pressing = false;
            hand = {};
            ASSERT_TRUE(found);
            const auto foundAt = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(foundNs.load()));
            const double ms = std::chrono::duration<double, std::milli>(foundAt - silenced).count();
            slowest = std::max(slowest, ms);
            EXPECT_LT(ms, 2 * kExchangeMs + kTickMs);
            if (released)
                std::printf("tick held: fault path %.0f ms after the silence, %.0f ms after the tick was let go\n", ms,
                            std::chrono::duration<double, std::milli>(foundAt - *released).count());
            EXPECT_EQ(runner->DriveFaultAxis(), silent);
            drive(silent).clearFaults();
            runner->Disconnect();
            runner.reset();
        }
    }
    std::printf("[ figure ] fault path started %.0f ms after the silence at the slowest\n", slowest);
}

// A drive falls silent mid-slew and the brake follows the fault path as the
// window runs it (on its own thread): the slew has ended, the state reads
// braked and the brake's commands are over within 4 s of the fault path's
// start. The fault path sends no stop to the drive whose silence found the
// fault, and the brake tries that drive once, not one time-out at each of
// its eight steps (the fault's stop and the brake's first step each waited
// out a time-out on the silence: the commands were over at 4.03 s). Also
// with a client's stop made 0.3 s after the silence, whose commands to the
// silent drive wait for its link (the state followed 6.05 s after the fault
// path's start: the fault's stop waited for the axis's status the stop held,
// the brake for the stop's move-start lock, each through a time-out).
TEST_F(DriveFaultStop, TheBrakeOnASilentDriveEndsWithinFourSecondsOfTheFaultPath) {
    using TStep = TRunnerTestHooks::TFaultStep;
    double slowest = 0.0;
    for (const bool abort : {false, true})
    for (const int silent : {1, 2}) {
        SCOPED_TRACE(std::string(abort ? "an abort 0.3 s after the silence, " : "") + "drive " +
                     std::to_string(silent) + " silent");
        std::atomic<std::int64_t> foundNs{0}, stateNs{0}, brakedNs{0};
        std::jthread brake;
        ASSERT_NO_FATAL_FAILURE(startWith([&](TAxisThreadRunner& r) {
            r.OnDriveFault = [&](TAxisThreadRunner&) {
                brake = std::jthread([&] {
                    order(Stop::Brake);
                    brakedNs = std::chrono::steady_clock::now().time_since_epoch().count();
                });
            };
            TestHooks(r).FaultStepHook = [&](TStep step) {
                const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
                if (step == TStep::FaultFound && foundNs.load() == 0) foundNs = now;
                if (step == TStep::Braked && stateNs.load() == 0) stateNs = now;
            };
        }));
        const std::uint64_t slew = slewUnderWay();
        drive(silent).injectFault(sim::SimFault::Silent, 1'000'000);
        // A client's stop while the silence is not yet found: its first stop
        // of the slewing axes waits for the silent drive's link behind the
        // status tick's and the watcher's exchanges.
        std::jthread stopper;
        if (abort) {
            serveUntil([] { return false; }, 300ms);
            stopper = std::jthread([&] { order(Stop::Abort); });
        }
        ASSERT_TRUE(serveUntil([&] { return brakedNs.load() != 0; }, 30s));
        brake = {};
        stopper = {};
        const auto since = [&](std::int64_t ns) {
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::duration(ns - foundNs.load()))
                .count();
        };
        EXPECT_LT(since(stateNs.load()), 4000.0);
        const double ms = since(brakedNs.load());
        slowest = std::max(slowest, ms);
        EXPECT_LT(ms, 4000.0);
        EXPECT_TRUE(runner->MoveEndOf(slew).Ended());
        std::printf("state braked %.0f ms after the fault path's start\n", since(stateNs.load()));
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
        drive(silent).clearFaults();
        runner->Disconnect();
        runner.reset();
    }
    std::printf("[ figure ] the brake's commands over %.0f ms after the fault path's start at the slowest\n", slowest);
}


// A press (the panel's, a MoveAxis) made while a drive has fallen silent but
// before the fault is found, its link already waiting for an answer well
// past a drive's pace: refused at once naming the axis, never sent to wait
// out the exchange time-out on the caller's thread (the panel's press sat
// 3.1 s in the window's thread, the fault's brake waiting for it).
TEST_F(DriveFaultStop, APressWhileADriveIsSilentBeforeItsFaultIsFoundIsRefusedAtOnce) {
    double slowest = 0.0;
    for (const int silent : {1, 2}) {
        SCOPED_TRACE("drive " + std::to_string(silent) + " silent");
        ASSERT_NO_FATAL_FAILURE(startWith([&](TAxisThreadRunner& r) { r.TimerPeriodOverrideMs = 250; }));
        drive(silent).injectFault(sim::SimFault::Silent, 1'000'000);
        serveUntil([] { return false; }, 1000ms);
        ASSERT_FALSE(runner->DriveFaultPending()) << "found before the press: nothing left to show";
        std::string refusal;
        const auto pressed = std::chrono::steady_clock::now();
        try {
            if (silent == 1)
                runner->MoveAxis1_Speed(true, 600.0);
            else
                runner->MoveAxis2_Speed(true, 600.0);
        } catch (const std::exception& e) {
            refusal = e.what();
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - pressed).count();
        slowest = std::max(slowest, ms);
        EXPECT_LT(ms, 1000.0);
        EXPECT_NE(refusal.find(silent == 1 ? param.HWParam_Axe1.Name : param.HWParam_Axe2.Name), std::string::npos)
            << refusal;
        drive(silent).clearFaults();
        runner->Disconnect();
        runner.reset();
    }
    std::printf("[ figure ] slowest press %.1f ms\n", slowest);
}

// A command to the drive that falls silent holds its axis's status while it
// waits out the silence (a client's abort sent just before the fault was
// found): the fault path's stop cannot take that axis then. Once the command
// has given up the axis leaves the slew all the same: it read slewing on a
// stopped mount until a restart, and clients were told an axis still moved.
TEST_F(DriveFaultStop, AnAxisWhoseStatusAnotherCommandHeldThroughTheFaultLeavesTheSlew) {
    using TStep = TRunnerTestHooks::TFaultStep;
    for (const int silent : {1, 2}) {
        SCOPED_TRACE("drive " + std::to_string(silent) + " silent");
        std::atomic<bool> stopped{false}, holding{false};
        // The window's handler is not called: the mount stays connected.
        ASSERT_NO_FATAL_FAILURE(startWith([&](TAxisThreadRunner& r) {
            r.OnDriveFault = [](TAxisThreadRunner&) {};
            TestHooks(r).FaultStepHook = [&](TStep Step) {
                if (Step == TStep::FaultStopped) stopped = true;
            };
        }));
        slewUnderWay();
        TAxisSingle* a = runner->Axis(silent);
        ASSERT_NE(a, nullptr);
        std::jthread holder([&] {
            a->DoWhileStatus(Axis_Slewing, [&] {
                holding = true;
                while (!stopped.load()) std::this_thread::sleep_for(1ms);
            });
        });
        ASSERT_TRUE(serveUntil([&] { return holding.load(); }, 5s)) << "axis status " << int(a->AxisStatus());
        drive(silent).injectFault(sim::SimFault::Silent, 1'000'000);
        ASSERT_TRUE(serveUntil([&] { return stopped.load(); }, 20s));
        holder = {};
        EXPECT_TRUE(serveUntil([&] { return a->AxisStatus() != Axis_Slewing; }, 5s))
            << "still slewing, mount state " << int(runner->GlobalStatus.load());
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
        drive(silent).clearFaults();
        runner->Disconnect();
        runner.reset();
    }
}

}  // namespace
}  // namespace zarvik::test
