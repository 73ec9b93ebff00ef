// Guide pulses against two simulated drives: the velocity each drive receives
// (with the drive's own receive times) during and after a pulse. The time
// bounds are generous: a loaded two-core machine must pass; the accuracy of
// the edges is measured by the benchmark.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"
#include "axis_control/runner/runner_test_hooks.h"

namespace zarvik::test {
namespace {

struct TVelocity {
    double time;
    std::int32_t value;
};

// A pulse as the drive saw it: the velocity it changed to, when, and when
// the next velocity came.
struct TSeenPulse {
    std::int32_t applied = 0, restored = 0;
    double start = 0.0, end = -1.0;
};

// A German mount last seen east of the pier, its drives powered and phased:
// the runner is made, not yet connected.
class PulseGuidingMount : public SimulatedDrivesHarness {
protected:
    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.Delta_AppNFlip = 0.3;
        last.GermanSideCurrent = EastSideOfPier;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        markPoweredAndPhased();
        makeRunner();
    }
};

class PulseGuiding : public PulseGuidingMount {
protected:
    void SetUp() override {
        PulseGuidingMount::SetUp();
        if (HasFatalFailure()) return;
        runner->TimerPeriodOverrideMs = 50;
        runner->RateUpdatePeriodSec = 0.2;
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        // The tracking velocity is known once a rate update has run.
        ASSERT_TRUE(serveUntil([&] {
            TSpeedVariableInfos v;
            runner->RetrieveVarSpeed(v);
            return v.LastDate > 0.0;
        }));
        pause(100);
        diff = static_cast<std::int32_t>(std::nearbyint(runner->Axis(1)->ConvertToRawSpeed(7.5)));
    }

    void pause(int ms) { serveUntil([] { return false; }, std::chrono::milliseconds(ms)); }

    static std::vector<TVelocity> velocities(sim::SimulatedDrive& s) {
        std::vector<TVelocity> out;
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetVelocity)
                out.push_back({r.time, static_cast<std::int32_t>((std::uint32_t(r.data[0]) << 16) | r.data[1])});
        return out;
    }
    // Velocities that differ from the one before (Base before the first) by
    // more than a third of the pulse offset start a pulse; the next velocity
    // ends it.
    std::vector<TSeenPulse> pulses(sim::SimulatedDrive& s, std::int32_t Base) {
        const auto v = velocities(s);
        std::vector<TSeenPulse> out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            const std::int32_t before = i == 0 ? Base : v[i - 1].value;
            if (std::abs(v[i].value - before) <= diff / 3) continue;
            if (!out.empty() && out.back().end < 0.0) {
                out.back().end = v[i].time;
                out.back().restored = v[i].value;
                continue;
            }
            out.push_back({v[i].value, 0, v[i].time, -1.0});
        }
        return out;
    }
    bool waitNoPulse(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return serveUntil([&] { return !runner->IsPulseGuiding(); }, timeout);
    }
    std::int32_t lastVelocity(sim::SimulatedDrive& s) {
        const auto v = velocities(s);
        return v.empty() ? 0 : v.back().value;
    }

    std::int32_t diff = 0;
};

// Connected, the mount tracks at the sidereal rate before its first rate
// update (the tracking timer's first tick): a pulse asked then starts from
// the velocity the tracking start sent, as one asked later starts from the
// update's.
class PulseGuidingBeforeTheFirstUpdate : public PulseGuidingMount {
protected:
    void SetUp() override {
        PulseGuidingMount::SetUp();
        if (HasFatalFailure()) return;
        // No tick within the test: no rate update.
        runner->TimerPeriodOverrideMs = 600'000;
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    }
};

TEST_F(PulseGuidingBeforeTheFirstUpdate, APulseStartsFromTheVelocityTheTrackingStartSent) {
    TSpeedVariableInfos v;
    runner->RetrieveVarSpeed(v);
    ASSERT_EQ(v.LastDate, 0.0) << "a rate update ran";
    const double diff = runner->Axis(1)->ConvertToRawSpeed(runner->Guiderate_Axis1());
    const double sidereal = runner->Axis(1)->ConvertToRawSpeed(15.041068640261905);
    for (const int axis : {1, 2}) {
        SCOPED_TRACE(axis);
        sim::SimulatedDrive& s = axis == 1 ? sim1 : sim2;
        s.clearHistory();
        EXPECT_TRUE(axis == 1 ? runner->DO_PulseGuideAxe1(200) : runner->DO_PulseGuideAxe2(-200));
        ASSERT_TRUE(serveUntil([&] { return !runner->IsPulseGuiding(); }, std::chrono::seconds(10)));
        // The pulse's velocity, then the tracking one back.
        std::vector<std::int32_t> sent;
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetVelocity)
                sent.push_back(static_cast<std::int32_t>((std::uint32_t(r.data[0]) << 16) | r.data[1]));
        ASSERT_EQ(sent.size(), 2u);
        const double tracking = axis == 1 ? std::fabs(sidereal) : 0.0;
        EXPECT_NEAR(std::fabs(double(sent[1])), tracking, 1.0);
        EXPECT_NEAR(std::fabs(double(sent[0] - sent[1])), std::fabs(diff), 1.0);
    }
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

// A pulse may be late but never short: its time runs from its start
// command's answer, so the drive sees at least its whole length (both edges
// are read on the drive's steady clock; the slack is that clock's resolution
// in seconds as a double). What comes on top is the load: a wide bound.
constexpr double kShortBy = 1e-6, kLongBy = 0.4;

// Either way, and with its start command held on its way (a slow link, a
// busy computer): the pulse is then late, not cut by the time its start took.
TEST_F(PulseGuiding, APulseChangesTheVelocityForItsDurationEitherWay) {
    const struct {
        int axis;
        std::int32_t ms;
        int heldMs;  // the start command held back before it goes out
    } cases[] = {{1, 300, 0}, {2, -500, 0}, {1, 200, 150}, {2, -300, 150}};
    int held = 0;
    TestHooks(*runner).PulseStartingHook = [&held](int) { std::this_thread::sleep_for(std::chrono::milliseconds(held)); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        SCOPED_TRACE(c.heldMs);
        held = c.heldMs;
        sim::SimulatedDrive& s = c.axis == 1 ? sim1 : sim2;
        const std::int32_t before = lastVelocity(s);
        s.clearHistory();
        if (c.axis == 1)
            runner->DO_PulseGuideAxe1(c.ms);
        else
            runner->DO_PulseGuideAxe2(c.ms);
        // Guiding from the moment the call returns.
        EXPECT_TRUE(runner->IsPulseGuiding());
        ASSERT_TRUE(waitNoPulse());
        const auto seen = pulses(s, before);
        ASSERT_EQ(seen.size(), 1u);
        const double length = std::abs(c.ms) / 1000.0;
        EXPECT_GE(seen[0].end - seen[0].start, length - kShortBy);
        EXPECT_LE(seen[0].end - seen[0].start, length + kLongBy);
        const std::int32_t normal = seen[0].restored;
        EXPECT_EQ(seen[0].applied, c.ms > 0 ? normal + diff : normal - diff);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        EXPECT_EQ(runner->Axis(c.axis)->AxisStatus(), Axis_Tracking);
    }
}

TEST_F(PulseGuiding, PulsesInARowRunOneAfterTheOtherAndBothAxesAtOnce) {
    const std::int32_t base1 = lastVelocity(sim1), base2 = lastVelocity(sim2);
    sim1.clearHistory();
    sim2.clearHistory();
    const auto t0 = std::chrono::steady_clock::now();
    runner->DO_PulseGuideAxe1(200);
    runner->DO_PulseGuideAxe1(-200);
    runner->DO_PulseGuideAxe2(300);
    // IsPulseGuiding stays True until the last pulse has ended: axis 1's two
    // pulses last 400 ms from after t0, so a reading finished within 350 ms of
    // t0 must say True (a reading a loaded machine delays past that proves nothing).
    bool seenFalse = false;
    for (;;) {
        const bool guiding = runner->IsPulseGuiding();
        if (std::chrono::steady_clock::now() - t0 >= std::chrono::milliseconds(350)) break;
        if (!guiding) seenFalse = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(seenFalse);
    ASSERT_TRUE(waitNoPulse());
    const auto one = pulses(sim1, base1);
    const auto two = pulses(sim2, base2);
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(two.size(), 1u);
    // One after the other on axis 1, each for its own duration.
    EXPECT_GE(one[1].start, one[0].end - 1e-6);
    for (const auto& p : one) {
        EXPECT_GE(p.end - p.start, 0.2 - kShortBy);
        EXPECT_LE(p.end - p.start, 0.2 + kLongBy);
    }
    EXPECT_EQ(std::abs(one[0].applied - one[1].applied), 2 * diff);  // one up, one down
    // Axis 2 at the same time as axis 1's first.
    EXPECT_LT(two[0].start, one[0].end);
    EXPECT_GE(two[0].end - two[0].start, 0.3 - kShortBy);
    EXPECT_LE(two[0].end - two[0].start, 0.3 + kLongBy);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

// Pulses queued on one axis run in the order they were asked for, each for
// its own length: first come, first served.
TEST_F(PulseGuiding, PulsesQueuedOnOneAxisRunInTheOrderAsked) {
    const std::int32_t base = lastVelocity(sim2);
    sim2.clearHistory();
    const std::int32_t asked[] = {80, -100, 120, -140, 160, -180, 200, -220};
    for (const std::int32_t ms : asked) runner->DO_PulseGuideAxe2(ms);
    ASSERT_TRUE(waitNoPulse(std::chrono::seconds(20)));
    const auto seen = pulses(sim2, base);
    ASSERT_EQ(seen.size(), std::size(asked));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(asked[i]);
        EXPECT_EQ(seen[i].applied, asked[i] > 0 ? seen[i].restored + diff : seen[i].restored - diff);
        EXPECT_GE(seen[i].end - seen[i].start, std::abs(asked[i]) / 1000.0 - kShortBy);
        EXPECT_LE(seen[i].end - seen[i].start, std::abs(asked[i]) / 1000.0 + kLongBy);
        if (i > 0) {
            EXPECT_GE(seen[i].start, seen[i - 1].end - 1e-6);
        }
    }
}

// The status read reads a drive exchange after exchange; a pulse asked while
// it holds a slow link goes out after the exchange under way, not once the
// whole read lets go of the link.
TEST_F(PulseGuiding, APulseStartsWhileStatusReadsHoldASlowLink) {
    // No tracking update meanwhile: the pulse waits for one that runs, and
    // its drive commands would be slow too.
    runner->RateUpdatePeriodSec = 1000.0;
    pause(100);
    const std::int32_t base = lastVelocity(sim1);
    // For the next 60 commands, axis 1's drive answers 80 ms late: a status
    // read (some fifteen exchanges on each drive) then holds its link for
    // more than a second, and the reads run back to back.
    sim1.clearHistory();
    sim1.injectFault(sim::SimFault::LateReply, 60, std::nullopt, 80);
    // A read is under way on the slow link.
    ASSERT_TRUE(serveUntil([&] { return sim1.history().size() >= 3; }));
    const double asked = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    runner->DO_PulseGuideAxe1(300);
    ASSERT_TRUE(waitNoPulse());
    sim1.clearFaults();
    const auto seen = pulses(sim1, base);
    ASSERT_EQ(seen.size(), 1u);
    // A few slow exchanges (the read's under way, the pulse's own), not the
    // rest of the read (a second or more).
    EXPECT_LT(seen[0].start - asked, 0.8);
    EXPECT_GE(seen[0].end - seen[0].start, 0.3 - kShortBy);
    EXPECT_LE(seen[0].end - seen[0].start, 0.3 + kLongBy);
}

// A slew ordered during a long pulse starts at once (the pulse lets its axis
// go) and no tracking velocity of the pulse comes back over the slew.
TEST_F(PulseGuiding, ASlewDuringAPulseStartsAtOnceAndIsNotUndone) {
    runner->DO_PulseGuideAxe2(5000);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_PulseGuide; }));
    pause(100);
    const double ra = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad}) - 0.2;
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t id = runner->MoveTo(ra < 0 ? ra + kTwoPi : ra, 0.5);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
    ASSERT_TRUE(waitNoPulse());
    ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(id).Ended(); }, std::chrono::seconds(60)));
    EXPECT_EQ(runner->MoveEndOf(id).Reason, TMoveEndReason::Reached) << runner->MoveEndOf(id).Text;
}

TEST_F(PulseGuiding, ZeroLengthOrZeroRateLeavesTheVelocityAlone) {
    const std::int32_t base = lastVelocity(sim1);
    sim1.clearHistory();
    runner->DO_PulseGuideAxe1(0);
    ASSERT_TRUE(waitNoPulse());
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->SetGuiderate_Axis1(0.0);
    runner->DO_PulseGuideAxe1(200);
    EXPECT_TRUE(runner->IsPulseGuiding());
    ASSERT_TRUE(waitNoPulse());
    EXPECT_TRUE(pulses(sim1, base).empty());
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

TEST_F(PulseGuiding, APulseAskedWhileNotTrackingIsDropped) {
    runner->StopSideralMvt();
    // Stopped, and the stop's own commands sent (the window has its event).
    ASSERT_TRUE(serveUntil([&] {
        const auto ev = eventList();
        return runner->GlobalStatus.load() == Gstat_Stopped &&
               std::find(ev.begin(), ev.end(), "OnStopSideralTrack") != ev.end();
    }));
    sim1.clearHistory();
    runner->DO_PulseGuideAxe1(200);
    EXPECT_FALSE(runner->IsPulseGuiding());
    pause(300);
    EXPECT_TRUE(velocities(sim1).empty());
}

// An emergency brake during a pulse is not undone by its end: no velocity is
// sent again and the mount stays braked.
TEST_F(PulseGuiding, ABrakeDuringAPulseIsNotUndone) {
    runner->DO_PulseGuideAxe1(400);
    ASSERT_TRUE(serveUntil([&] { return runner->Axis(1)->AxisStatus() == Axis_PulseGuidePending; }));
    runner->EmergencyErrorBreak();
    sim1.clearHistory();
    ASSERT_TRUE(waitNoPulse());
    pause(100);
    EXPECT_TRUE(velocities(sim1).empty());
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
    EXPECT_NE(runner->Axis(1)->AxisStatus(), Axis_PulseGuidePending);
}

// Guiding is tracking with a correction: the elevation limit keeps watch
// while pulses run and wait, and meeting it stops tracking and ends them (the
// pulses queued here last 6 s; the limit is checked every 0.2 s).
TEST_F(PulseGuiding, AnElevationLimitMetDuringQueuedPulsesStopsTrackingAndEndsThePulses) {
    for (int i = 0; i < 6; ++i) runner->DO_PulseGuideAxe2(i % 2 ? -1000 : 1000);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_PulseGuide; }));
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    ASSERT_TRUE(astro.InfoValid);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        GeneralParameters.ELEV_Min_rad = astro.HauteurApp + 10.0 * kDegToRad;
        PublishRecords();
    }
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_LowElevationSidTrack; },
                           std::chrono::seconds(4)))
        << runner->GlobalStatus.load();
    ASSERT_TRUE(waitNoPulse(std::chrono::seconds(3)));
    pause(300);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_LowElevationSidTrack);
    EXPECT_EQ(sim1.axisState(0).active.velocity, 0);
    EXPECT_EQ(sim2.axisState(0).active.velocity, 0);
}

// A stop of tracking asked while pulses run and wait (a client's
// Tracking=False) stops tracking and ends the pulses; none gives the
// tracking back afterwards.
TEST_F(PulseGuiding, AStopOfTrackingDuringPulsesEndsThemAndTrackingStaysStopped) {
    for (int i = 0; i < 6; ++i) runner->DO_PulseGuideAxe1(i % 2 ? -1000 : 1000);
    runner->DO_PulseGuideAxe2(3000);
    ASSERT_TRUE(serveUntil([&] { return runner->Axis(1)->AxisStatus() == Axis_PulseGuidePending; }));
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }, std::chrono::seconds(3)))
        << runner->GlobalStatus.load();
    ASSERT_TRUE(waitNoPulse(std::chrono::seconds(3)));
    pause(300);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
    EXPECT_EQ(sim1.axisState(0).active.velocity, 0);
    EXPECT_EQ(sim2.axisState(0).active.velocity, 0);
    // And tracking comes back on demand.
    runner->ReturnSideralMvt();
    EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
}

// Each axis holds a bounded number of pulses (the one running and those
// waiting behind it); one beyond is refused, the other axis is not affected,
// and the queue takes pulses again once it has room.
TEST_F(PulseGuiding, PulsesBeyondTheBoundOfAnAxisAreRefused) {
    for (int i = 0; i < TAxisSingle::kMaxPulsesPerAxis; ++i) EXPECT_TRUE(runner->DO_PulseGuideAxe2(400)) << i;
    EXPECT_FALSE(runner->DO_PulseGuideAxe2(400));
    EXPECT_FALSE(runner->DO_PulseGuideAxe2(-400));
    EXPECT_TRUE(runner->DO_PulseGuideAxe1(100));
    ASSERT_TRUE(waitNoPulse(std::chrono::seconds(20)));
    EXPECT_TRUE(runner->DO_PulseGuideAxe2(100));
    ASSERT_TRUE(waitNoPulse());
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

TEST_F(PulseGuiding, DisconnectingDuringALongPulseEndsItAtOnce) {
    runner->DO_PulseGuideAxe2(-20000);
    ASSERT_TRUE(serveUntil([&] { return runner->Axis(2)->AxisStatus() == Axis_PulseGuidePending; }));
    const auto t0 = std::chrono::steady_clock::now();
    runner->Disconnect();
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_OFFLINE);
    runner.reset();  // joins the pulse thread
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
}

}  // namespace
}  // namespace zarvik::test
