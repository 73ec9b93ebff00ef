// The handover from the move under way to the one that replaces it, step by
// step: the command thread is held between two steps of the new move's start
// while another thread stops, brakes, stops tracking or orders, on two
// simulated drives whose clock runs faster than the wall clock.
// Afterwards every axis runs at tracking or at rest, each move has had one
// end that tells what happened, and what the clients read says what the axes do.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/logs/event_log.h"
#include "simulated_drives_fixture.h"
#include "tests/support/synthetic_satellite_pass.h"

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;
using TStep = TRunnerTestHooks::TStartStep;

// What replaces or is replaced.
// Wait: the mount waits for a pass that begins while the start is held.
enum class Move { Tracking, Hand, Slew, Park, FindHome, Calibration, PrePositioning, Pass, Wait, Unpark };
// What another thread does while the start is held (another client's
// slew, park or find home among them).
enum class Stop { Abort, Brake, StopTracking, AnotherSlew, AnotherPark, AnotherFindHome };

const char* Name(Move m) {
    switch (m) {
        case Move::Tracking: return "tracking";
        case Move::Hand: return "hand motion";
        case Move::Slew: return "slew";
        case Move::Park: return "park";
        case Move::FindHome: return "find home";
        case Move::Calibration: return "calibration";
        case Move::PrePositioning: return "pre-positioning";
        case Move::Pass: return "pass";
        case Move::Wait: return "pass beginning";
        case Move::Unpark: return "unpark";
    }
    return "?";
}
const char* Name(Stop s) {
    switch (s) {
        case Stop::Abort: return "abort";
        case Stop::Brake: return "brake";
        case Stop::StopTracking: return "stop of tracking";
        case Stop::AnotherSlew: return "another slew";
        case Stop::AnotherPark: return "another park";
        case Stop::AnotherFindHome: return "another find home";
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
void PrintTo(Move m, std::ostream* os) { *os << Name(m); }
TOrderExec OrderOf(Move m) {
    switch (m) {
        case Move::Slew: return Order_Slew;
        case Move::Park: return Order_Park;
        case Move::FindHome: return Order_FindHome;
        case Move::Calibration: return Order_CalibAbs;
        case Move::PrePositioning: return Order_PrepareSatTrack;
        // The pass begins on the loop's thread once the command thread has
        // taken the end of its pre-positioning.
        case Move::Pass: return Order_EndSlewSatellitesPrepare;
        case Move::Unpark: return Order_UnPark;
        default: return Order_None;
    }
}
bool Homing(Move m) { return m == Move::FindHome || m == Move::Calibration; }

class MoveHandover : public SimulatedDrivesHarness {
protected:
    // Drives ten times faster than the wall clock (a homing's marks are
    // read one by one at that pace), fifty times when no homing is involved.
    MoveHandover() : MoveHandover(std::make_shared<DrivePace>(10.0)) {}
    explicit MoveHandover(std::shared_ptr<DrivePace> Pace)
        : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)), pace(std::move(Pace)) {}

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        resumeEastOfTheMeridian();
        marksAllRound();
    }
    // A case that failed with a start held leaves the held thread's action
    // to end (its waits are bounded) before the runner it uses is freed: the
    // later cases still run.
    void TearDown() override {
        releasing = true;
        armed = 0;
        serveUntil([this] { return inHook.load() == 0; }, 60s);
        SimulatedDrivesHarness::TearDown();
    }

    void start() {
        {
            std::lock_guard g(lock);
            events.clear();
        }
        makeRunner();
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.1;
        const auto record = TestHooks(*runner).OrderTakenHook;
        TestHooks(*runner).OrderTakenHook = [this, record](const TPostedOrder& o) {
            record(o);
            int waiting = 1;
            if (o.Order == armedOrder.load()) armed.compare_exchange_strong(waiting, 2);
        };
        TestHooks(*runner).StartStepHook = [this](TStep step) {
            // Counted before the look at the teardown: the teardown either
            // sees this hook under way (and waits for it) or this hook sees
            // the teardown (and holds nothing).
            ++inHook;
            int ready = 2;
            if (!releasing.load() && step == armedStep.load() && armed.compare_exchange_strong(ready, 3)) {
                // Held here while another thread acts.
                std::thread other([this] { atStep(); });
                other.join();
            }
            --inHook;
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
    // Waits for that many ticks of the end-of-move watcher (it and the pass
    // loop run every 50 ms).
    void watcherTicks(std::uint64_t Ticks) {
        const std::uint64_t from = runner->EndOfMoveTicks();
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (runner->EndOfMoveTicks() < from + Ticks && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
    }

    TMoveEndReason waitEnd(std::uint64_t id, std::chrono::milliseconds timeout = 20s) {
        TMoveEndReason r = TMoveEndReason::None;
        serveUntil([&] { return (r = runner->MoveEndOf(id).Reason) != TMoveEndReason::None; }, timeout);
        return r;
    }
    // A held slew that replaced a move reaches its place: it ends reached,
    // the move it replaced has ended, and the mount tracks there.
    void expectHeldSlewReached(std::uint64_t slew, std::uint64_t replaced, double ra, double dec,
                               std::chrono::milliseconds timeout) {
        EXPECT_EQ(waitEnd(slew, timeout), TMoveEndReason::Reached) << runner->MoveEndOf(slew).Text;
        EXPECT_TRUE(held());
        EXPECT_TRUE(runner->MoveEndOf(replaced).Ended());
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        expectPointingAt(ra, dec);
    }
    std::size_t ends() {
        return count("OnEndSlew") + count("OnEndPark") + count("OnEndFindHome") + count("OnStartSlewError") +
               count("OnCompleteSatSlew");
    }
    // The end events counted once those the command thread has raised have
    // been delivered: a move's end is written before its event reaches the
    // main thread's queue, and on a busy computer the check can come between.
    std::size_t endsDelivered(std::size_t expected) {
        serveUntil([&] { return ends() >= expected; }, 5s);
        return ends();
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
            case Move::PrePositioning: {
                // A pass a minute ahead, thirty degrees away.
                handOverAPass(60.0, 30.0 * kDegToRad);
                const std::uint64_t id = runner->PrepareForSatelliteTrack();
                EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewToSatellite; }));
                return id;
            }
            case Move::Wait: {
                // A pass a second ahead, close by: its pre-positioning ends
                // well before it begins.
                handOverAPass(1.0, 0.3 * kDegToRad);
                runner->PrepareForSatelliteTrack();
                // The wait is the pass's move once the command thread has
                // taken the pre-positioning's end.
                EXPECT_TRUE(serveUntil([&] {
                    return runner->GlobalStatus.load() == Gstat_WaitForSatellite &&
                           runner->SatellitePassMoveId() != 0 && runner->PendingOrders().empty();
                }));
                return runner->SatellitePassMoveId();
            }
            case Move::Pass: {
                handOverAPass(0.5, 0.3 * kDegToRad);
                runner->PrepareForSatelliteTrack();
                EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_TrackSatellite; }, 15s));
                return runner->SatellitePassMoveId();
            }
            case Move::Unpark: break;
        }
        return 0;
    }
    // A pass starting that many seconds from now, that far in azimuth from
    // where the mount points.
    void handOverAPass(double SecondsAhead, double AwayAz) {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        runner->SetTrackingSatelliteData(
            "HANDOVER SAT",
            zarvik::testing::SyntheticPassNear(astro.AzimuthApp, astro.HauteurApp, AwayAz, SecondsAhead,
                                               param.GenParam.Latitude_Rad, param.GenParam.Longitude_Rad),
            false, UnknowSideOfPier);
    }
    std::uint64_t order(Move m) {
        double ra, dec;
        farPlace(ra, dec, -1.5);
        switch (m) {
            case Move::Slew: return runner->MoveTo(ra, dec);
            case Move::Park: return runner->ParkTo(0.0, 1.2);
            case Move::FindHome: return runner->PerformFindHome();
            case Move::Calibration: return runner->PerformAbsoluteCalibration();
            case Move::PrePositioning:
                // A pass a minute ahead, twenty degrees away.
                handOverAPass(60.0, 20.0 * kDegToRad);
                return runner->PrepareForSatelliteTrack();
            case Move::Pass:
                // A pass beginning half a second from now, close by: its
                // pre-positioning (the id returned) ends before it begins.
                handOverAPass(0.5, 0.3 * kDegToRad);
                return runner->PrepareForSatelliteTrack();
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
            case Stop::AnotherPark: another = runner->ParkTo(0.0, 1.2); break;
            case Stop::AnotherFindHome: another = runner->PerformFindHome(); break;
        }
    }

    // The replaced move under way, the start held at Step while an abort
    // comes: both moves end, stopped, with one end event each, and the
    // mount settles in the state After, its axes so.
    void abortBeforeItSetsOut(Move Starts, Move Replaced, TStep Step, TGlobalStatus After) {
        start();
        const std::uint64_t replaced = begin(Replaced);
        holdAt(OrderOf(Starts), Step, [this] { runner->DoStopSlewing(); });
        const std::size_t before = ends();
        const std::uint64_t id = order(Starts);
        EXPECT_EQ(waitEnd(id), TMoveEndReason::Stopped);
        EXPECT_EQ(waitEnd(replaced), TMoveEndReason::Stopped);
        EXPECT_TRUE(held());
        ASSERT_NO_FATAL_FAILURE(settlesAsTold(After));
        EXPECT_EQ(endsDelivered(before + 2), before + 2);
        runner->Disconnect();
    }
    // A park ordered, held as it sets out, that reaches its place before
    // another client's order sets out: the park ends reached with its own
    // end event and the mount stays parked; the order is refused, as any
    // order to a parked mount is, with that reason; each ends once.
    void parkArrivesFirst() {
        const std::size_t before = ends();
        const std::size_t parksEnded = count("OnEndPark");
        const std::uint64_t park = order(Move::Park);
        ASSERT_TRUE(serveUntil(
            [&] { return runner->MoveEndOf(park).Ended() && another.load() != 0 &&
                         runner->MoveEndOf(another.load()).Ended() && runner->PendingOrders().empty(); },
            30s));
        EXPECT_TRUE(held());
        EXPECT_EQ(runner->MoveEndOf(park).Reason, TMoveEndReason::Reached) << runner->MoveEndOf(park).Text;
        const TMoveEnd refused = runner->MoveEndOf(another.load());
        EXPECT_EQ(refused.Reason, TMoveEndReason::Refused) << refused.Text;
        EXPECT_EQ(refused.Text, "Monture parquée : seul le déparking est permis !");
        ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Parked, 200ms));
        EXPECT_EQ(endsDelivered(before + 2), before + 2) << ::testing::PrintToString(eventList());
        EXPECT_EQ(count("OnEndPark"), parksEnded + 1) << ::testing::PrintToString(eventList());
    }

    // ------------------------------------------------ a drive falling silent
    // The links' exchange time-out in the rounds where a drive falls silent:
    // each round waits for it once, and a stop held behind the silent
    // drive's exchanges would wait for it at least once more.
    static constexpr int kSilentExchangeMs = 1500;
    void shortExchanges() {
        PMDEtherTimings t = PMDEther_DefaultTimings();
        t.exchangeMs = kSilentExchangeMs;
        PMDEther_SetDefaultTimings(t);
    }
    // When the fault path began, as its first log line tells (the window's
    // queue looked at every millisecond).
    struct TFaultSeen {
        const TLogWindowForTest window;
        std::atomic<bool> seen{false};
        std::chrono::steady_clock::time_point at{};  // written before seen
        std::jthread looking{[this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                for (const TMesslog& l : TakeQueuedLogLines())
                    if (!seen.load() && l.message.find("Défaut de contrôleur :") != std::string::npos) {
                        at = std::chrono::steady_clock::now();
                        seen = true;
                    }
                std::this_thread::sleep_for(1ms);
            }
        }};
    };
    struct TSilentDrive {
        int silent = 1;
        // On the steady clock, as the drives' records and the log's watcher:
        // a step of the system clock (a time server's) is no delay.
        std::chrono::steady_clock::time_point at{};
        // The answering drive turned when the other fell silent.
        bool answeringTurned = false;
        std::unique_ptr<TFaultSeen> faultSeen = std::make_unique<TFaultSeen>();
    };
    // Drive Silent falls silent now.
    void fallSilent(TSilentDrive& fault) {
        sim::SimulatedDrive& answering = fault.silent == 1 ? sim2 : sim1;
        fault.at = std::chrono::steady_clock::now();
        fault.answeringTurned = answering.axisState(0).velocity != 0.0;
        (fault.silent == 1 ? sim1 : sim2).injectFault(sim::SimFault::Silent, 1'000'000);
    }
    static bool SetsOut(const sim::SimCommandRecord& r) {
        const bool speed = r.opcode == PMDOpcode::SetVelocity &&
                           std::any_of(r.data.begin(), r.data.end(), [](std::uint16_t w) { return w != 0; });
        return speed || r.opcode == PMDOpcode::SetPosition;
    }
    struct TFaultFigures {
        double foundMs = 0.0;    // the fault path after the drive fell silent
        double stoppedMs = 0.0;  // the answering drive's stop after the fault path began
    };
    // After a drive fell silent: the fault path begins within two exchange
    // time-outs (two unanswered exchanges in a row make a fault), two more
    // for exchanges of other threads on the silent link, and a margin for a
    // busy computer, and is told once; each move given ends
    // once, lost, with the fault's text naming the silent axis; the
    // answering drive, if it turned or was set turning, receives its stop
    // well within one exchange time-out of the fault path's start (never
    // behind the silent drive's exchanges), and no speed or go-to after it;
    // it comes to rest while clients read the mount moving; the mount is
    // stopped.
    TFaultFigures expectTheFaultTold(const TSilentDrive& fault, const std::vector<std::uint64_t>& moves,
                                     const std::atomic<int>& faults) {
        sim::SimulatedDrive& answering = fault.silent == 1 ? sim2 : sim1;
        const double asecPerCount =
            1296000.0 / (fault.silent == 1 ? param.HWParam_Axe2 : param.HWParam_Axe1).ParamsMiscION.NbStepsPerTour;
        std::string breach;
        const auto allEnded = [&] {
            return std::all_of(moves.begin(), moves.end(),
                               [&](std::uint64_t m) { return m != 0 && runner->MoveEndOf(m).Ended(); });
        };
        const bool over = serveUntil(
            [&] {
                const bool connected = runner->GlobalStatus.load() != Gstat_OFFLINE;
                const bool moving = runner->MountMovingForClients();
                const double v = std::fabs(answering.axisState(0).velocity) * asecPerCount;
                if (connected && !moving && v > 30.0 && breach.empty())
                    breach = "read at rest at " + std::to_string(v) + " arcsec/s, status " +
                             std::to_string(runner->GlobalStatus.load());
                return faults.load() > 0 && allEnded() && !moving && v == 0.0;
            },
            30s);
        EXPECT_TRUE(over) << "status " << int(runner->GlobalStatus.load()) << ", faults " << faults.load()
                          << ", moving for clients " << runner->MountMovingForClients() << ", answering drive at "
                          << answering.axisState(0).velocity << " counts/s";
        EXPECT_EQ(breach, "");
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
        const std::string& name = fault.silent == 1 ? param.HWParam_Axe1.Name : param.HWParam_Axe2.Name;
        for (const std::uint64_t m : moves) {
            const TMoveEnd end = runner->MoveEndOf(m);
            EXPECT_EQ(end.Reason, TMoveEndReason::MountLost) << end.Text;
            EXPECT_NE(end.Text.find(name), std::string::npos) << end.Text;
        }
        TFaultFigures figures;
        // The log's watcher looks every millisecond: where the mount was
        // already at rest the moves can all have ended within that time.
        serveUntil([&] { return fault.faultSeen->seen.load(); }, 5s);
        EXPECT_TRUE(fault.faultSeen->seen.load());
        if (!fault.faultSeen->seen.load()) return figures;
        const auto found = fault.faultSeen->at;
        figures.foundMs = std::chrono::duration<double, std::milli>(found - fault.at).count();
        // Two unanswered exchanges in a row make the fault; on a busy
        // computer the status tick's exchange can wait behind another
        // thread's on the same silent link, each such wait one time-out more
        // (once measured: four in all, 6.06 s). The figure is printed below.
        EXPECT_LT(figures.foundMs, 4 * kSilentExchangeMs + 900.0);
        // Nothing sets out once the fault has stopped the mount.
        serveUntil([] { return false; }, 300ms);
        EXPECT_EQ(answering.axisState(0).velocity, 0.0);
        std::optional<std::chrono::steady_clock::time_point> stopped;
        bool setOut = false;
        for (const sim::SimCommandRecord& r : answering.history()) {
            if (r.receivedSteady < fault.at) continue;
            if (!stopped) {
                if (r.opcode == PMDOpcode::SetVelocity && !SetsOut(r))
                    stopped = r.receivedSteady;
                else if (SetsOut(r))
                    setOut = true;
            } else if (SetsOut(r)) {
                ADD_FAILURE() << "set out after its stop:" << latestCommands(answering);
                break;
            }
        }
        if (fault.answeringTurned || setOut) {
            EXPECT_TRUE(stopped.has_value()) << latestCommands(answering);
            if (stopped) {
                figures.stoppedMs = std::chrono::duration<double, std::milli>(*stopped - found).count();
                EXPECT_LT(figures.stoppedMs, 1000.0);
            }
        }
        EXPECT_EQ(faults.load(), 1);
        return figures;
    }
    static void keepSlowest(TFaultFigures& slowest, const TFaultFigures& f) {
        slowest.foundMs = std::max(slowest.foundMs, f.foundMs);
        slowest.stoppedMs = std::max(slowest.stoppedMs, f.stoppedMs);
    }
    static void printFigures(const TFaultFigures& slowest) {
        std::printf("[ figure ] slowest: fault path %.0f ms after the drive fell silent, answering drive stopped "
                    "%.0f ms after the fault path began\n",
                    slowest.foundMs, slowest.stoppedMs);
    }
    // One round's end: the drive answers again and the runner goes.
    void endSilentRound(const TSilentDrive& fault) {
        (fault.silent == 1 ? sim1 : sim2).clearFaults();
        runner->Disconnect();
        runner.reset();
    }
    // A park a few arcminutes away in hour angle and forty degrees in
    // declination, under way: its right ascension axis has arrived, the
    // declination axis still slews, seconds from its place (the caller's
    // abort gives the drives back their pace).
    std::uint64_t parkWithTheHourAngleAxisArrived() {
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        double ha = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) - astro.Alpha_Apparent;
        NormalizeAnglePi(ha);
        const double dec = astro.Delta_Apparent > 0.3 ? astro.Delta_Apparent - 0.7 : astro.Delta_Apparent + 0.7;
        // The drives' clock at the wall's until the caller's abort: at their
        // usual pace the declination's way is a sixth of a second after the
        // hour angle's, which a busy computer spends before the abort's
        // first stop (the park then reaches its place first).
        pace->Set(1.0);
        const std::uint64_t park = runner->ParkTo(ha + 0.1 * kDegToRad, dec);
        EXPECT_TRUE(serveUntil([&] { return runner->Axis(1)->AxisStatus() == Axis_Parked; }, 10s));
        EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Slewing);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_ParkingTo);
        return park;
    }
    std::shared_ptr<DrivePace> pace;
    std::function<void()> atStep;
    std::atomic<TOrderExec> armedOrder{Order_None};
    std::atomic<TStep> armedStep{TStep::Planned};
    std::atomic<int> armed{0};
    std::atomic<std::uint64_t> another{0};
    std::atomic<int> inHook{0};
    std::atomic<bool> releasing{false};
};

// ---------------------------------------------------------------- the faults

// A slew replacing a find home, stopped before it sets out: both moves end,
// stopped, and the homing does not run on (it did at the homing speed, its
// time bound cleared, in the state the slew brought back).
TEST_F(MoveHandover, AStopBeforeASlewSetsOutNeverBringsBackTheHomingItReplaced) {
    for (const TStep step : {TStep::Planned, TStep::TickIdle}) {
        SCOPED_TRACE(Name(step));
        ASSERT_NO_FATAL_FAILURE(abortBeforeItSetsOut(Move::Slew, Move::FindHome, step, Gstat_Stopped));
    }
}

// A find home or a calibration replacing a slew, stopped before it sets out:
// it never starts (it did, both axes at the homing speed while its record
// read stopped); the slew is stopped and the mount tracks.
TEST_F(MoveHandover, AHomingStoppedBeforeItSetsOutNeverStarts) {
    for (const Move homing : {Move::FindHome, Move::Calibration}) {
        for (const TStep step : {TStep::Planned, TStep::TickIdle}) {
            SCOPED_TRACE(std::string(Name(homing)) + " at " + Name(step));
            ASSERT_NO_FATAL_FAILURE(abortBeforeItSetsOut(homing, Move::Slew, step, Gstat_Tracking));
        }
    }
}

// A stop of tracking as a homing replacing tracking is held at each step of
// its start, the command thread then kept busy for a while once the homing
// has set out (a loaded computer): from the stop's return on, neither drive
// turns faster than it did at that instant, the homing ends stopped with its
// one end event, and the mount rests stopped.
TEST_F(MoveHandover, AStopOfTrackingDuringAHomingSlowsTheDrivesDownFromItsReturnOn) {
    const double asecPerCount[2] = {1296000.0 / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour,
                                    1296000.0 / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour};
    const auto speeds = [&](double (&v)[2]) {
        v[0] = std::fabs(sim1.axisState(0).velocity) * asecPerCount[0];
        v[1] = std::fabs(sim2.axisState(0).velocity) * asecPerCount[1];
    };
    double worstGrowth = 0.0;
    for (const TMountType mount : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = mount;
            param.GenParam.MounType = mount;
            PublishRecords();
        }
        // Well above the horizon and away from the zenith.
        if (mount == Altaz_Mount) storeLastPosition(kPi, 0.7);
        for (const Move homing : {Move::Calibration, Move::FindHome}) {
            for (const TStep step : {TStep::Planned, TStep::TickIdle, TStep::SetOut}) {
                SCOPED_TRACE(std::string(mount == Altaz_Mount            ? "alt-az"
                                         : mount == Equatorial_ForkMount ? "fork"
                                                                         : "German") +
                             ", " + Name(homing) + " held at " + Name(step));
                ASSERT_NO_FATAL_FAILURE(start());
                std::atomic<bool> stopped{false};
                double atStop[2] = {0.0, 0.0};
                TestHooks(*runner).StartStepHook = [&, step](TStep s) {
                    if (s == step) {
                        std::thread other([&] {
                            runner->StopSideralMvt();
                            speeds(atStop);
                            stopped = true;
                        });
                        other.join();
                    }
                    if (s == TStep::SetOut && stopped.load()) watcherTicks(3);
                };
                const std::size_t before = ends();
                const std::uint64_t id = order(homing);
                double worst[2] = {0.0, 0.0};
                const bool settled = serveUntil(
                    [&] {
                        if (!stopped.load()) return false;
                        double v[2];
                        speeds(v);
                        for (int n = 0; n < 2; ++n) worst[n] = std::max(worst[n], v[n] - atStop[n]);
                        return runner->MoveEndOf(id).Ended() && runner->GlobalStatus.load() == Gstat_Stopped &&
                               bothAtRest() && runner->PendingOrders().empty();
                    },
                    20s);
                EXPECT_TRUE(settled) << "status " << int(runner->GlobalStatus.load()) << ", drives at "
                                     << sim1.axisState(0).velocity << " and " << sim2.axisState(0).velocity
                                     << " counts/s";
                // The drive's next cycle acts on the stop: a few arcseconds
                // a second more at most, where the homing's speed is 1800.
                for (int n = 0; n < 2; ++n)
                    EXPECT_LT(worst[n], 20.0) << "axis " << n + 1 << " from " << atStop[n] << " arcsec/s at the stop";
                worstGrowth = std::max({worstGrowth, worst[0], worst[1]});
                EXPECT_EQ(runner->MoveEndOf(id).Reason, TMoveEndReason::Stopped) << runner->MoveEndOf(id).Text;
                EXPECT_EQ(endsDelivered(before + 1), before + 1) << ::testing::PrintToString(eventList());
                ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Stopped, 200ms));
                runner->Disconnect();
                TestHooks(*runner).StartStepHook = nullptr;
            }
        }
    }
    std::printf("[ figure ] most a drive sped up after a stop of tracking returned: %.1f arcsec/s\n", worstGrowth);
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
        TestHooks(*runner).EndOfMoveAxisReadHook = [&](int axis, bool done) {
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
            watcherTicks(12);
        });
        ASSERT_NO_FATAL_FAILURE(expectHeldSlewReached(runner->MoveTo(ra, dec), homing, ra, dec, 60s));
        runner->Disconnect();
        TestHooks(*runner).EndOfMoveAxisReadHook = nullptr;
    }
}

// A slew planned while the slew it replaces still runs, whose declination
// axis that slew brings to the place asked before the new one sets out (a
// loaded command thread): the new slew ends, reached (the axis already there
// gave no end of motion, and the slew ran to its time bound, ended timed out).
TEST_F(MoveHandover, ASlewWhoseAxisStandsAtItsPlaceWhenItSetsOutIsReached) {
    pace->Set(50.0);
    start();
    runner->MoveEndMarginSec = 2.0;
    // Both places on the same side of the pier.
    const std::uint64_t first = order(Move::Slew);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
    holdAt(Order_Slew, TStep::Planned, [&] {
        // The first slew arrives (both places share their declination).
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!(runner->GlobalStatus.load() == Gstat_SlewCompleted && sim2.axisState(0).velocity == 0.0) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
    });
    double ra, dec;
    farPlace(ra, dec, -0.5);
    ASSERT_NO_FATAL_FAILURE(expectHeldSlewReached(runner->MoveTo(ra, dec), first, ra, dec, 30s));
    runner->Disconnect();
}

// A pass whose wait the window cancels as the pass begins, its start held
// at each step on the loop's thread: held before its first sample it never
// sends one (it did: the cancel ended the pass, then waited for the loop's
// handler, which found the mount still waiting and began the pass the cancel
// had ended); it ends once, stopped, and the mount tracks.
TEST_F(MoveHandover, APassCancelledAsItBeginsEndsOnceAndSendsNothingBeforeIt) {
    pace->Set(50.0);
    for (const TStep step : {TStep::Planned, TStep::TickIdle, TStep::SetOut}) {
        SCOPED_TRACE(Name(step));
        ASSERT_NO_FATAL_FAILURE(start());
        holdAt(Order_EndSlewSatellitesPrepare, step, [this] {
            runner->AbortPrepareForSatelliteTrack();
            watcherTicks(2);
        });
        const std::size_t before = ends();
        handOverAPass(0.5, 0.3 * kDegToRad);
        const std::uint64_t prepositioning = runner->PrepareForSatelliteTrack();
        ASSERT_TRUE(serveUntil([&] { return held(); }, 20s));
        EXPECT_EQ(waitEnd(prepositioning), TMoveEndReason::Reached);
        const std::uint64_t pass = runner->SatellitePassMoveId();
        const TMoveEndReason r = waitEnd(pass);
        EXPECT_EQ(r, TMoveEndReason::Stopped) << runner->MoveEndOf(pass).Text;
        ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Tracking));
        EXPECT_EQ(runner->SatellitePassLog().empty(), step != TStep::SetOut);
        EXPECT_EQ(endsDelivered(before + 1), before + 1) << ::testing::PrintToString(eventList());
        runner->Disconnect();
    }
}

// A slew that turns the tube to the other side of the pier, stopped as it
// sets out: the tube has not gone over the pole, so the mount reads on its
// side throughout and its log says nothing of a side change (the stopped
// slew's end took the side planned, logged "changement effectif", and the
// next reading put the side back, warning that the declination had gone
// over the pole).
TEST_F(MoveHandover, AFlipStoppedAsItSetsOutLeavesTheTubeOnItsSide) {
    pace->Set(50.0);
    ASSERT_NO_FATAL_FAILURE(start());
    holdAt(Order_Slew, TStep::SetOut, [this] { runner->DoStopSlewing(); });
    const TLogWindowForTest window;
    TakeQueuedLogLines();
    std::atomic<bool> sampling{true}, otherSide{false};
    std::thread sampler([&] {
        while (sampling.load()) {
            Tinfos_Astro_Positionner astro;
            runner->RetrieveInfos_ASTRO(astro);
            if (astro.GermanSideCurrent != EastSideOfPier) otherSide = true;
            std::this_thread::sleep_for(1ms);
        }
    });
    // Two hours east of the meridian, on the other side of the pier.
    double ra, dec;
    farPlace(ra, dec, 2.0);
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    EXPECT_EQ(waitEnd(slew), TMoveEndReason::Stopped);
    EXPECT_TRUE(held());
    ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Tracking));
    watcherTicks(4);
    sampling = false;
    sampler.join();
    EXPECT_FALSE(otherSide.load());
    const std::vector<TMesslog> lines = TakeQueuedLogLines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const TMesslog& m) { return m.message.find("Pointage terminé") != std::string::npos; }));
    for (const TMesslog& m : lines) {
        EXPECT_EQ(m.message.find("changement effectif"), std::string::npos) << m.message;
        EXPECT_EQ(m.message.find("DELTA n'est pas correct"), std::string::npos) << m.message;
    }
    runner->Disconnect();
}

// A park held as it sets out that reaches its place before another client's
// order is taken (a loaded command thread): the park ends reached and the
// mount stays parked; the order is refused, as any order to a parked mount
// is, with that reason, and each ends once.
TEST_F(MoveHandover, AnOrderTakenAfterAHeldParkHasArrivedIsRefusedAndTheMountStaysParked) {
    pace->Set(50.0);
    for (const Stop stop : {Stop::AnotherSlew, Stop::AnotherPark, Stop::AnotherFindHome}) {
        SCOPED_TRACE(Name(stop));
        another = 0;
        ASSERT_NO_FATAL_FAILURE(start());
        holdAt(Order_Park, TStep::SetOut, [this, stop] {
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (runner->GlobalStatus.load() != Gstat_Parked && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(2ms);
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
            act(stop);
        });
        ASSERT_NO_FATAL_FAILURE(parkArrivesFirst());
        runner->Disconnect();
    }
}

// A park held as it sets out while another client's order comes, that order
// taken while the park still runs and held before it sets out until the park
// has reached its place (a loaded command thread): the park ends reached,
// with its own end event, and the mount stays parked; the order is refused
// as any order to a parked mount is, with that reason (both ended stopped,
// the park told it was replaced, while the mount settled parked).
TEST_F(MoveHandover, AnOrderThatSetsOutAfterTheParkItReplacesHasArrivedIsRefused) {
    for (const Stop stop : {Stop::AnotherSlew, Stop::AnotherFindHome}) {
        SCOPED_TRACE(Name(stop));
        another = 0;
        pace->Set(stop == Stop::AnotherFindHome ? 10.0 : 50.0);
        ASSERT_NO_FATAL_FAILURE(start());
        const TOrderExec next = stop == Stop::AnotherSlew ? Order_Slew : Order_FindHome;
        std::atomic<int> holds{0};
        holdAt(Order_Park, TStep::SetOut, [this, stop, next, &holds] {
            if (holds++ == 0) {
                // The park under way: the order comes, and its start is held
                // in turn until the park has arrived.
                EXPECT_EQ(runner->GlobalStatus.load(), Gstat_ParkingTo);
                armedOrder = next;
                armedStep = TStep::Planned;
                armed = 1;
                act(stop);
                return;
            }
            const auto until = std::chrono::steady_clock::now() + 20s;
            while (runner->GlobalStatus.load() != Gstat_Parked && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(2ms);
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
        });
        ASSERT_NO_FATAL_FAILURE(parkArrivesFirst());
        EXPECT_EQ(holds.load(), 2);
        runner->Disconnect();
    }
}

// An abort of a park held between its first stop, which sends the axes that
// answer back to their tracking rates, and the lock under which it makes
// the stop whole (a busy computer), while the end-of-move watcher looks on:
// the right ascension axis has reached its park place, the declination axis
// comes to rest short of its own. The park ends stopped and the mount tracks
// where it stopped; it never reads parked away from its park place.
TEST_F(MoveHandover, AnAbortHeldAfterItsFirstStopLeavesAParkStoppedAndTheMountTracking) {
    pace->Set(50.0);
    ASSERT_NO_FATAL_FAILURE(start());
    const std::uint64_t park = parkWithTheHourAngleAxisArrived();
    ASSERT_FALSE(HasFailure());
    std::atomic<bool> heldAbort{false};
    TestHooks(*runner).AbortFirstStopHook = [&] {
        heldAbort = true;
        pace->Set(50.0);
        // The declination drive comes to rest, and the watcher looks at it.
        const auto until = std::chrono::steady_clock::now() + 5s;
        while (sim2.axisState(0).velocity != 0.0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(2ms);
        watcherTicks(6);
    };
    const std::size_t before = ends();
    std::thread abort([&] { runner->DoStopSlewing(); });
    const bool ended = serveUntil([&] { return runner->MoveEndOf(park).Ended(); }, 10s);
    abort.join();
    TestHooks(*runner).AbortFirstStopHook = nullptr;
    ASSERT_TRUE(ended);
    EXPECT_TRUE(heldAbort.load());
    EXPECT_EQ(runner->MoveEndOf(park).Reason, TMoveEndReason::Stopped) << runner->MoveEndOf(park).Text;
    ASSERT_NO_FATAL_FAILURE(settlesAsTold(Gstat_Tracking));
    EXPECT_EQ(endsDelivered(before + 1), before + 1) << ::testing::PrintToString(eventList());
    runner->Disconnect();
}

// The same abort held after its first stop while the brake comes, a stop of
// tracking, another client's slew, or while the declination drive falls
// silent: the park ends once, stopped (lost to the silent drive, or stopped
// by the abort that came first), and the mount settles as the state says:
// braked, tracking (a stop of tracking cannot reach a park under way; the
// slew arrived or was stopped by the abort); with the silent drive, the fault
// told once and the answering drive at rest.
TEST_F(MoveHandover, AnAbortHeldAfterItsFirstStopMeetsTheBrakeAStopAnotherSlewOrASilentDrive) {
    enum class Other { Brake, StopTracking, AnotherSlew, SilentDrive };
    const auto name = [](Other o) {
        switch (o) {
            case Other::Brake: return "the brake";
            case Other::StopTracking: return "a stop of tracking";
            case Other::AnotherSlew: return "another client's slew";
            case Other::SilentDrive: return "the declination drive silent";
        }
        return "";
    };
    shortExchanges();
    for (const Other other : {Other::Brake, Other::StopTracking, Other::AnotherSlew, Other::SilentDrive}) {
        SCOPED_TRACE(name(other));
        another = 0;
        pace->Set(50.0);
        ASSERT_NO_FATAL_FAILURE(start());
        std::atomic<int> faults{0};
        runner->OnDriveFault = [&faults](TAxisThreadRunner&) { ++faults; };
        const std::uint64_t park = parkWithTheHourAngleAxisArrived();
        ASSERT_FALSE(HasFailure());
        TSilentDrive fault;
        fault.silent = 2;
        std::thread braker;
        std::atomic<bool> heldAbort{false};
        TestHooks(*runner).AbortFirstStopHook = [&] {
            heldAbort = true;
            pace->Set(50.0);
            switch (other) {
                case Other::Brake: {
                    // The brake waits for the abort's step; it comes meanwhile.
                    braker = std::thread([this] { runner->EmergencyErrorBreak(); });
                    std::this_thread::sleep_for(300ms);
                    break;
                }
                case Other::StopTracking: act(Stop::StopTracking); break;
                case Other::AnotherSlew: act(Stop::AnotherSlew); break;
                case Other::SilentDrive: fallSilent(fault); break;
            }
            watcherTicks(6);
        };
        const std::size_t before = ends();
        std::thread abort([&] {
            try {
                runner->DoStopSlewing();
            } catch (const std::exception&) {
                // A silent drive may fail the abort's own stop: the fault path stops the mount.
            }
        });
        const bool ended = serveUntil([&] { return runner->MoveEndOf(park).Ended(); }, 20s);
        abort.join();
        if (braker.joinable()) braker.join();
        TestHooks(*runner).AbortFirstStopHook = nullptr;
        ASSERT_TRUE(ended);
        EXPECT_TRUE(heldAbort.load());
        const TMoveEndReason reason = runner->MoveEndOf(park).Reason;
        if (other == Other::SilentDrive) {
            EXPECT_TRUE(reason == TMoveEndReason::Stopped || reason == TMoveEndReason::MountLost)
                << runner->MoveEndOf(park).Text;
            ASSERT_TRUE(serveUntil([&] { return faults.load() > 0 && !runner->MountMovingForClients(); }, 20s));
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
            for (int i = 0; i < 10; ++i) {
                serveUntil([] { return false; }, 50ms);
                ASSERT_EQ(sim1.axisState(0).velocity, 0.0) << "\nlatest commands:" << latestCommands(sim1);
            }
            EXPECT_EQ(faults.load(), 1);
            EXPECT_EQ(endsDelivered(before + 1), before + 1) << ::testing::PrintToString(eventList());
            endSilentRound(fault);
            continue;
        }
        EXPECT_EQ(reason, TMoveEndReason::Stopped) << runner->MoveEndOf(park).Text;
        // The slew ordered while the abort is under way meets it in either
        // order: reached, or stopped by it.
        if (another.load() != 0) {
            const TMoveEndReason r = waitEnd(another.load(), 30s);
            EXPECT_TRUE(r == TMoveEndReason::Reached || r == TMoveEndReason::Stopped)
                << runner->MoveEndOf(another.load()).Text;
        }
        // A stop of tracking that comes while the park is still under way
        // cannot reach it (as everywhere else): the abort leaves the mount tracking.
        const TGlobalStatus expected = other == Other::Brake ? Gstat_Break_Emergency : Gstat_Tracking;
        ASSERT_NO_FATAL_FAILURE(settlesAsTold(expected));
        EXPECT_EQ(endsDelivered(before + 1 + (another.load() != 0)), before + 1 + (another.load() != 0))
            << ::testing::PrintToString(eventList());
        EXPECT_EQ(faults.load(), 0);
        runner->Disconnect();
    }
}

// An unpark replaces no move: held at each of its steps while a stop, the
// brake, a stop of tracking or another client's slew, park or find home
// comes, it ends once (stopped by the brake only: a stop or a stop of
// tracking that comes while the mount is parked has nothing to stop, and one
// that comes once it tracks meets tracking; an order is taken once it has
// ended), and the mount settles as the state says: braked, tracking,
// stopped, at the slew's place, parked or homed.
TEST_F(MoveHandover, AnUnparkHeldAtEachStepEndsOnceAndLeavesTheAxesAsTheStateSays) {
    for (const TStep step : {TStep::Planned, TStep::TickIdle, TStep::SetOut}) {
        for (const Stop stop : {Stop::Abort, Stop::Brake, Stop::StopTracking, Stop::AnotherSlew, Stop::AnotherPark,
                                Stop::AnotherFindHome}) {
            SCOPED_TRACE(std::string(Name(stop)) + " at " + Name(step));
            another = 0;
            pace->Set(stop == Stop::AnotherFindHome ? 10.0 : 50.0);
            ASSERT_NO_FATAL_FAILURE(start());
            ASSERT_EQ(waitEnd(runner->ParkTo(0.0, 1.2)), TMoveEndReason::Reached);
            ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Parked && ends() == 1; }));
            holdAt(Order_UnPark, step, [this, stop] { act(stop); });
            const std::size_t before = ends() + count("OnUnPark");
            const std::uint64_t id = runner->DO_UnPark();
            const TMoveEndReason r = waitEnd(id);
            EXPECT_TRUE(held());
            EXPECT_EQ(r, stop == Stop::Brake ? TMoveEndReason::Stopped : TMoveEndReason::Reached)
                << runner->MoveEndOf(id).Text;
            if (another.load() != 0) {
                EXPECT_EQ(waitEnd(another.load(), 30s), TMoveEndReason::Reached)
                    << runner->MoveEndOf(another.load()).Text;
            }
            TGlobalStatus expected = Gstat_Tracking;
            switch (stop) {
                case Stop::Brake: expected = Gstat_Break_Emergency; break;
                case Stop::StopTracking: expected = step == TStep::SetOut ? Gstat_Stopped : Gstat_Tracking; break;
                case Stop::AnotherPark: expected = Gstat_Parked; break;
                case Stop::AnotherFindHome: expected = Gstat_Homed; break;
                default: break;
            }
            ASSERT_NO_FATAL_FAILURE(settlesAsTold(expected));
            EXPECT_EQ(ends() + count("OnUnPark"), before + 1 + (another.load() != 0))
                << ::testing::PrintToString(eventList());
            runner->Disconnect();
        }
    }
}

// ---------------------------------------------------------------- a drive falling silent

// A drive falls silent while a start that replaces a move under way is held
// at a step (either axis, by turns): every move ends once, the start lost
// with the fault's text, the replaced one lost or replaced (it stayed open
// for good when the fault met the start on the command thread); the
// answering axis comes to rest, and clients read the mount slewing until it
// has (they read it at rest as soon as the fault had stopped the mount).
TEST_F(MoveHandover, ADriveFallingSilentInAStartEndsEveryMoveOnce) {
    int round = 0;
    for (const Move starts : {Move::Slew, Move::Park, Move::FindHome, Move::Calibration, Move::PrePositioning}) {
        for (const TStep step : {TStep::Planned, TStep::SetOut}) {
            const int silent = 1 + (round++ % 2);
            const Move replaced = Homing(starts) ? Move::Slew : Move::FindHome;
            SCOPED_TRACE(std::string(Name(starts)) + " replacing " + Name(replaced) + ", drive " +
                         std::to_string(silent) + " silent at " + Name(step));
            sim::SimulatedDrive& quiet = silent == 1 ? sim1 : sim2;
            sim::SimulatedDrive& answering = silent == 1 ? sim2 : sim1;
            pace->Set(10.0);
            ASSERT_NO_FATAL_FAILURE(start());
            // As in the program: the fault is the window's to weigh (the
            // connection stays, nothing moves on).
            std::atomic<int> faults{0};
            runner->OnDriveFault = [&faults](TAxisThreadRunner&) { ++faults; };
            const std::uint64_t old = begin(replaced);
            holdAt(OrderOf(starts), step, [&quiet] { quiet.injectFault(sim::SimFault::Silent, 1'000'000); });
            const std::size_t before = ends();
            const std::uint64_t id = order(starts);
            std::string breach;
            const bool over = serveUntil(
                [&] {
                    const bool connected = runner->GlobalStatus.load() != Gstat_OFFLINE;
                    const double v = std::fabs(answering.axisState(0).velocity);
                    if (connected && !runner->MountMovingForClients() && v > 1000.0 && breach.empty())
                        breach = "read at rest at " + std::to_string(v) + " counts/s";
                    return faults.load() > 0 && runner->MoveEndOf(id).Ended() && runner->MoveEndOf(old).Ended() &&
                           !runner->MountMovingForClients() && v <= 1000.0;
                },
                40s);
            EXPECT_TRUE(over) << "status " << int(runner->GlobalStatus.load()) << ", faults " << faults.load()
                              << ", moving for clients " << runner->MountMovingForClients();
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
            EXPECT_TRUE(held());
            EXPECT_EQ(breach, "");
            const TMoveEnd mine = runner->MoveEndOf(id);
            EXPECT_EQ(mine.Reason, TMoveEndReason::MountLost) << mine.Text;
            const TMoveEndReason theirs = runner->MoveEndOf(old).Reason;
            EXPECT_TRUE(theirs == TMoveEndReason::MountLost || theirs == TMoveEndReason::Stopped) << int(theirs);
            EXPECT_TRUE(serveUntil([&] { return ends() == before + 2; }, 5s)) << ::testing::PrintToString(eventList());
            serveUntil([] { return false; }, 100ms);
            EXPECT_EQ(endsDelivered(before + 2), before + 2) << ::testing::PrintToString(eventList());
            EXPECT_EQ(faults.load(), 1);
            quiet.clearFaults();
            runner->Disconnect();
            runner.reset();
        }
    }
}

// A drive falls silent at the steps of the starts the test above leaves
// out: the tracking update a slew, a park and a pre-positioning wait for,
// each step of a pass's start on the loop's thread, and the unpark's steps
// (either axis, by turns). Every move ends once, lost with the fault's text
// (an unpark that has set out tracks, reached, when the fault comes); the
// answering drive is stopped as soon as the fault is found and nothing sets
// it out afterwards.
TEST_F(MoveHandover, ADriveFallingSilentAtEveryOtherStartStepEndsEveryMoveOnceAndNothingSetsOut) {
    const std::pair<Move, TStep> rows[] = {
        {Move::Slew, TStep::TickIdle}, {Move::Park, TStep::TickIdle}, {Move::PrePositioning, TStep::TickIdle},
        {Move::Pass, TStep::Planned},  {Move::Pass, TStep::TickIdle}, {Move::Pass, TStep::SetOut},
        {Move::Unpark, TStep::Planned}, {Move::Unpark, TStep::SetOut}};
    shortExchanges();
    TFaultFigures slowest;
    int round = 0;
    for (const auto& [starts, step] : rows) {
        TSilentDrive fault;
        fault.silent = 1 + (round++ % 2);
        const bool replaces = starts == Move::Slew || starts == Move::Park || starts == Move::PrePositioning;
        const Move replaced = replaces ? Move::FindHome : Move::Tracking;
        SCOPED_TRACE(std::string(Name(starts)) + (replaces ? std::string(" replacing ") + Name(replaced) : "") +
                     ", drive " + std::to_string(fault.silent) + " silent at " + Name(step));
        pace->Set(replaces ? 10.0 : 50.0);
        ASSERT_NO_FATAL_FAILURE(start());
        std::atomic<int> faults{0};
        runner->OnDriveFault = [&faults](TAxisThreadRunner&) { ++faults; };
        std::vector<std::uint64_t> moves;
        if (starts == Move::Unpark) {
            ASSERT_EQ(waitEnd(runner->ParkTo(0.0, 1.2)), TMoveEndReason::Reached);
            ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Parked && ends() == 1; }));
        }
        if (replaces) moves.push_back(begin(replaced));
        holdAt(OrderOf(starts), step, [this, &fault] { fallSilent(fault); });
        const std::size_t before = ends() + count("OnUnPark");
        // The end events: the replaced move's and the start's own (a pass's
        // pre-positioning raises none of these).
        const std::size_t raised = moves.size() + 1;
        std::uint64_t unparked = 0;
        if (starts == Move::Unpark && step == TStep::SetOut) {
            unparked = runner->DO_UnPark();
        } else if (starts == Move::Unpark) {
            moves.push_back(runner->DO_UnPark());
        } else if (starts == Move::Pass) {
            // Its pre-positioning reaches its place, then the pass's start is held.
            const std::uint64_t prepositioning = order(starts);
            ASSERT_TRUE(serveUntil([&] { return held(); }, 20s));
            EXPECT_EQ(waitEnd(prepositioning), TMoveEndReason::Reached);
            moves.push_back(runner->SatellitePassMoveId());
            ASSERT_NE(moves.back(), 0u);
        } else {
            moves.push_back(order(starts));
        }
        ASSERT_TRUE(serveUntil([&] { return held(); }, 20s));
        keepSlowest(slowest, expectTheFaultTold(fault, moves, faults));
        if (unparked != 0) {
            EXPECT_EQ(runner->MoveEndOf(unparked).Reason, TMoveEndReason::Reached) << runner->MoveEndOf(unparked).Text;
        }
        // One end event each (an unpark's is its own).
        const auto raisedSince = [&] { return ends() + count("OnUnPark") - before; };
        serveUntil([&] { return raisedSince() >= raised; }, 5s);
        EXPECT_EQ(raisedSince(), raised) << ::testing::PrintToString(eventList());
        endSilentRound(fault);
    }
    printFigures(slowest);
}

// A drive falls silent during each kind of move (either axis, by turns):
// the move ends once, lost with the fault's text naming the silent axis;
// the answering drive is stopped within one exchange time-out of the fault,
// nothing sets it out afterwards, and clients read the mount moving until
// it has come to rest.
TEST_F(MoveHandover, ADriveFallingSilentDuringEachMoveStopsTheAnsweringAxisAndEndsTheMoveOnce) {
    shortExchanges();
    TFaultFigures slowest;
    int round = 0;
    for (const Move m : {Move::Slew, Move::Park, Move::FindHome, Move::Calibration, Move::PrePositioning, Move::Pass,
                         Move::Hand, Move::Tracking}) {
        TSilentDrive fault;
        // The hand turns axis 1: its drive answers.
        fault.silent = m == Move::Hand ? 2 : 1 + (round++ % 2);
        SCOPED_TRACE(std::string(Name(m)) + ", drive " + std::to_string(fault.silent) + " silent");
        pace->Set(Homing(m) ? 10.0 : 50.0);
        ASSERT_NO_FATAL_FAILURE(start());
        std::atomic<int> faults{0};
        runner->OnDriveFault = [&faults](TAxisThreadRunner&) { ++faults; };
        const std::uint64_t id = begin(m);
        // The drives at four times the wall clock from here: the move is still
        // under way when the fault is found, and the answering axis takes
        // a while to slow down. A pass keeps its pace.
        if (m != Move::Pass) pace->Set(4.0);
        serveUntil([] { return false; }, 100ms);
        const std::size_t before = ends();
        fallSilent(fault);
        std::vector<std::uint64_t> moves;
        if (id != 0) moves.push_back(id);
        keepSlowest(slowest, expectTheFaultTold(fault, moves, faults));
        EXPECT_EQ(endsDelivered(before + moves.size()), before + moves.size()) << ::testing::PrintToString(eventList());
        if (m == Move::Hand) runner->MoveAxis1_Speed(false, 0.0);
        endSilentRound(fault);
    }
    printFigures(slowest);
}

// ---------------------------------------------------------------- every handover

// Every kind of start against every kind of move it replaces (a pass's
// pre-positioning and the pass among them), held at each
// of its steps while each kind of stop or order comes. Afterwards: the
// start's own move and the replaced one ended, stopped unless the stop could
// not reach them (a stop of tracking meets a slew, a park or a hand motion),
// a slew ordered meanwhile reached; one end event each; the mount at rest,
// tracking, parked or homed with its axes so, and read as not slewing.
class EveryHandover : public MoveHandover, public ::testing::WithParamInterface<std::tuple<Move, Move>> {
protected:
    void round(Move starts, Move replaced, TStep step, Stop stop) {
        SCOPED_TRACE(std::string(Name(starts)) + " replacing " + Name(replaced) + ", " + Name(stop) + " at " +
                     Name(step));
        another = 0;
        pace->Set(Homing(starts) || Homing(replaced) || stop == Stop::AnotherFindHome ? 10.0 : 50.0);
        ASSERT_NO_FATAL_FAILURE(start());
        const std::uint64_t old = begin(replaced);
        holdAt(OrderOf(starts), step, [this, stop, starts, replaced, step] {
            // The pass begins meanwhile (it cannot once the start has set out).
            if (replaced == Move::Wait && step != TStep::SetOut) {
                const auto until = std::chrono::steady_clock::now() + 5s;
                while (runner->GlobalStatus.load() != Gstat_TrackSatellite && std::chrono::steady_clock::now() < until)
                    std::this_thread::sleep_for(2ms);
                EXPECT_EQ(runner->GlobalStatus.load(), Gstat_TrackSatellite);
            }
            act(stop);
            // The hand lets go once the stop has come.
            if (replaced == Move::Hand) runner->MoveAxis1_Speed(false, 0.0);
            // A move driven by the runner's timers (a homing, a pass, its
            // pre-positioning) gets their next looks while the start is held;
            // a pass's start held on the loop's thread leaves the command
            // thread that time to take the stop's order.
            if (Homing(replaced) || replaced == Move::PrePositioning || replaced == Move::Pass ||
                replaced == Move::Wait || starts == Move::Pass)
                watcherTicks(2);
        });
        const std::size_t before = ends();
        std::uint64_t id = order(starts);
        if (starts == Move::Pass) {
            // The pass's start held: its own move is the wait and the pass,
            // begun as its pre-positioning reached its place.
            ASSERT_TRUE(serveUntil([&] { return held(); }, 20s)) << [&] {
                const TMoveEnd prepositioning = runner->MoveEndOf(id);
                const TMoveEnd pass = runner->MoveEndOf(runner->SatellitePassMoveId());
                return "status " + std::to_string(int(runner->GlobalStatus.load())) + ", pre-positioning's end " +
                       std::to_string(int(prepositioning.Reason)) + " " + prepositioning.Text + ", pass's end " +
                       std::to_string(int(pass.Reason)) + " " + pass.Text;
            }();
            EXPECT_EQ(waitEnd(id), TMoveEndReason::Reached) << runner->MoveEndOf(id).Text;
            id = runner->SatellitePassMoveId();
            ASSERT_NE(id, 0u);
        }
        // A pre-positioning the stop missed waits at its place for a pass a
        // minute ahead: the wait is given up once it is there.
        if (starts == Move::PrePositioning) {
            serveUntil([&] { return runner->MoveEndOf(id).Ended(); }, 20s);
            if (runner->GlobalStatus.load() == Gstat_WaitForSatellite) runner->AbortPrepareForSatelliteTrack();
        }
        const auto ended = [&](std::uint64_t m) { return m == 0 || runner->MoveEndOf(m).Ended(); };
        const auto finalState = [&] {
            switch (runner->GlobalStatus.load()) {
                case Gstat_Tracking:
                case Gstat_Stopped:
                case Gstat_Break_Emergency:
                case Gstat_Parked:
                case Gstat_Homed: return true;
                default: return false;
            }
        };
        ASSERT_TRUE(serveUntil(
            [&] {
                return ended(id) && ended(old) && ended(another.load()) && finalState() &&
                       !runner->MountMovingForClients() && runner->PendingOrders().empty();
            },
            30s))
            << "status " << int(runner->GlobalStatus.load()) << ", moving for clients "
            << runner->MountMovingForClients() << ", ends " << int(runner->MoveEndOf(id).Reason) << " "
            << int(runner->MoveEndOf(old).Reason) << " " << int(runner->MoveEndOf(another.load()).Reason);
        // A park replaced goes on until the start sets out: on a slow
        // computer it may reach its place while the start is held, or before
        // the start's last step comes (which it then never reaches). The
        // mount is parked then, and the start finds it so: refused, as any
        // order to a parked mount is, unless a stop ended it first.
        const bool replacedParkArrived = replaced == Move::Park && (step != TStep::SetOut || !held()) &&
                                         runner->MoveEndOf(old).Reason == TMoveEndReason::Reached;
        EXPECT_TRUE(held() || (replacedParkArrived && step == TStep::SetOut));
        // A stop of tracking leaves a slew, a park and a hand motion alone:
        // the replaced move's before the start sets out, the start's after.
        const Move met = step == TStep::SetOut ? starts : replaced;
        const bool stopMissesIt =
            stop == Stop::StopTracking && (met == Move::Hand || met == Move::Slew || met == Move::Park);
        // Another client's order is taken when the start lets the command
        // thread go, and replaces it only once its own steps are through: a
        // short move may have reached its place by then once the start has
        // set out, and a park (from the mount's start, a short way from its
        // place) even when the start was held before; the order then finds
        // the mount parked.
        const bool mayArriveFirst = (step == TStep::SetOut || starts == Move::Park) &&
                                    (stop == Stop::AnotherSlew || stop == Stop::AnotherPark ||
                                     stop == Stop::AnotherFindHome);
        const TMoveEnd mine = runner->MoveEndOf(id);
        if (mayArriveFirst && mine.Reason == TMoveEndReason::Reached) {
            EXPECT_NE(starts, Move::Pass);
        } else if (replacedParkArrived) {
            EXPECT_TRUE(mine.Reason == TMoveEndReason::Refused || mine.Reason == TMoveEndReason::Stopped)
                << int(mine.Reason) << " " << mine.Text;
        } else if (!stopMissesIt) {
            EXPECT_EQ(mine.Reason, TMoveEndReason::Stopped) << mine.Text;
        }
        if (old != 0 && !replacedParkArrived) {
            EXPECT_EQ(runner->MoveEndOf(old).Reason, TMoveEndReason::Stopped) << runner->MoveEndOf(old).Text;
        }
        // A park that has arrived first leaves the mount parked: the order
        // that comes after it is refused (see the test above).
        const bool parkedFirst =
            (mayArriveFirst && starts == Move::Park && mine.Reason == TMoveEndReason::Reached) || replacedParkArrived;
        if (another.load() != 0) {
            EXPECT_EQ(runner->MoveEndOf(another.load()).Reason,
                      parkedFirst ? TMoveEndReason::Refused : TMoveEndReason::Reached)
                << runner->MoveEndOf(another.load()).Text;
        }
        // The state says what the axes do, and stays.
        const TGlobalStatus settled = runner->GlobalStatus.load();
        const bool parked = (mine.Reason == TMoveEndReason::Reached && starts == Move::Park) ||
                            (replacedParkArrived && stop != Stop::Brake) ||
                            (stop == Stop::AnotherPark && runner->MoveEndOf(another.load()).Reason ==
                                                              TMoveEndReason::Reached);
        EXPECT_EQ(settled == Gstat_Parked, parked);
        ASSERT_NO_FATAL_FAILURE(settlesAsTold(settled, 200ms));
        const std::size_t moves = 1 + (old != 0) + (another.load() != 0);
        EXPECT_EQ(endsDelivered(before + moves), before + moves) << ::testing::PrintToString(eventList());
        runner->Disconnect();
    }
};

TEST_P(EveryHandover, EndsEachMoveOnceAndLeavesTheAxesAsTheStateSays) {
    const auto [starts, replaced] = GetParam();
    for (const TStep step : {TStep::Planned, TStep::TickIdle, TStep::SetOut}) {
        for (const Stop stop : {Stop::Abort, Stop::Brake, Stop::StopTracking, Stop::AnotherSlew})
            ASSERT_NO_FATAL_FAILURE(round(starts, replaced, step, stop));
    }
}

// Another client's park or find home while a start is held at each step,
// the start replacing tracking or a slew: the start's move and the replaced
// one end, stopped (replaced), once each, and the park parks, the homing
// homes (a second order from the outside is never refused for the start
// under way: it replaces it as a slew does).
class HandoverToAnotherClient : public EveryHandover {};

TEST_P(HandoverToAnotherClient, ParksOrHomesAndEndsTheHeldStartOnce) {
    const auto [starts, replaced] = GetParam();
    for (const TStep step : {TStep::Planned, TStep::TickIdle, TStep::SetOut}) {
        for (const Stop stop : {Stop::AnotherPark, Stop::AnotherFindHome})
            ASSERT_NO_FATAL_FAILURE(round(starts, replaced, step, stop));
    }
}

std::vector<std::tuple<Move, Move>> HandoversToAnotherClient() {
    std::vector<std::tuple<Move, Move>> h{{Move::Pass, Move::Tracking}};
    for (const Move starts : {Move::Slew, Move::Park, Move::FindHome, Move::Calibration, Move::PrePositioning})
        for (const Move replaced : {Move::Tracking, Move::Slew}) h.emplace_back(starts, replaced);
    return h;
}

// Each start against each move it may replace; a pre-positioning is not
// asked while another pass is prepared or run. A pass begins from its wait,
// the mount tracking at its first place; a slew and a find home taken while
// the mount waits for a pass see it begin while they are held.
std::vector<std::tuple<Move, Move>> Handovers() {
    std::vector<std::tuple<Move, Move>> h{
        {Move::Pass, Move::Tracking}, {Move::Slew, Move::Wait}, {Move::FindHome, Move::Wait}};
    for (const Move starts : {Move::Slew, Move::Park, Move::FindHome, Move::Calibration, Move::PrePositioning})
        for (const Move replaced : {Move::Tracking, Move::Hand, Move::Slew, Move::Park, Move::FindHome,
                                    Move::Calibration, Move::PrePositioning, Move::Pass})
            if (starts != Move::PrePositioning || (replaced != Move::PrePositioning && replaced != Move::Pass))
                h.emplace_back(starts, replaced);
    return h;
}

std::string HandoverName(const ::testing::TestParamInfo<std::tuple<Move, Move>>& info) {
    std::string n = std::string(Name(std::get<0>(info.param))) + "_replacing_" + Name(std::get<1>(info.param));
    std::replace(n.begin(), n.end(), ' ', '_');
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

INSTANTIATE_TEST_SUITE_P(StartsAndReplaced, EveryHandover, ::testing::ValuesIn(Handovers()), HandoverName);
INSTANTIATE_TEST_SUITE_P(StartsAndReplaced, HandoverToAnotherClient, ::testing::ValuesIn(HandoversToAnotherClient()),
                         HandoverName);

}  // namespace
}  // namespace zarvik::test
