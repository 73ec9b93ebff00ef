#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundations/helpers/command_line.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/logs/log_folder.h"
#include "foundations/records/mount_records.h"
#include "ion_fixture.h"
#include "platform/clock.h"

using namespace zarvik;
using namespace zarvik::testing;
using sim::SimDriveModel;

namespace {

class DriveScenario : public DriveObjectTest {
protected:
    void SetUp() override {
        DriveObjectTest::SetUp();
        drive = startDrive(SimDriveModel::ION500);
        m = makeModule(nAxis1);
        m->InitializeION(Interf_ETH_ION, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
    }
    void TearDown() override {
        m->CloseAllComs();
        DriveObjectTest::TearDown();
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
    std::unique_ptr<T_IONModule> m;
};

platform::UtcTimePoint utcAt(double seconds) {
    return platform::UtcTimePoint(std::chrono::nanoseconds(static_cast<std::int64_t>(
        (1.8e9 + seconds) * 1e9)));
}

}  // namespace

TEST_F(DriveScenario, VelocityMoveThenStop) {
    double scaled = 0;
    m->Set_ModeCountouring_and_Velocity(100000.0, 2000.0, scaled);
    clockSeconds = 10.0;  // 0.02 s ramp then steady
    const auto pos = m->GetActualPositionEncoders();
    EXPECT_NEAR(pos, 2000.0 * 10.0 - 20.0, 5.0);
    double perCycle = 0, perSecond = 0;
    m->GetActualVelocity(perCycle, perSecond);
    EXPECT_NEAR(perSecond, 2000.0, 0.2);
    EXPECT_TRUE(m->GetActivityStatus().ProfileVelocity);
    EXPECT_TRUE(m->GetActivityStatus().InMotion);
    m->Set_Contouring_Velocity(100000.0, 0.0, scaled);
    clockSeconds = 11.0;
    EXPECT_FALSE(m->GetActivityStatus().InMotion);
    EXPECT_TRUE(m->GetStatusEvent().Motion_Complete);
}

// A pass's run of speed changes: the profile's speed is read only when the
// changes before leave open whether the axis speeds up, and the drive ends
// each change with the ramps and velocity that reading it every time gives
// (the drive's own profile, at the test's clock, is the reference). Each
// change has one update.
TEST_F(DriveScenario, SpeedChangesAskTheProfileOnlyWhenTheyMust) {
    double scaled = 0;
    m->Set_ModeCountouring_and_Velocity(100000.0, 2000.0, scaled);
    struct Step {
        double at;      // clock, s
        double speed;   // counts/s
        bool asks;      // reads the profile's speed
        const char* why;
    };
    const Step steps[] = {
        {0.0, 3000.0, false, "faster after a speed-up, the profile still at rest"},
        {1.0, 2500.0, true, "slower after a speed-up"},
        {1.0, 2400.0, false, "slower again, the profile still at 3000"},
        {1.0, 2450.0, true, "faster than the word, slower than the profile"},
        {2.0, 2450.0, true, "the same word again"},
        {2.0, -100.0, true, "a change of sign"},
        {3.0, -50.0, true, "after a change of sign"},
        {3.0, -20.0, false, "slower again, same sign"},
        {3.0, -20.0 - 2.0 * m->GetQuantumStepSec(), true, "a step faster than the word"},
        {3.0, 0.0, false, "a stop, the profile wherever it is"},
    };
    int k = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.why);
        clockSeconds = s.at;
        const auto before = drive->axisState(0);
        const bool speedsUp = std::fabs(before.velocity) < std::fabs(s.speed);
        const double acceleration = 100000.0 * (1 + ++k);  // each its own word
        drive->clearHistory();
        m->Set_Contouring_Velocity(acceleration, s.speed, scaled);
        int reads = 0, updates = 0, ramps = 0;
        for (const auto& c : drive->history()) {
            reads += c.opcode == PMDOpcode::GetCommandedVelocity;
            updates += c.opcode == PMDOpcode::Update;
            ramps += c.opcode == PMDOpcode::SetAcceleration || c.opcode == PMDOpcode::SetDeceleration;
        }
        EXPECT_EQ(reads, s.asks ? 1 : 0);
        EXPECT_EQ(updates, 1);
        EXPECT_EQ(ramps, speedsUp ? 2 : 0);
        const auto after = drive->axisState(0);
        EXPECT_EQ(after.active.velocity, static_cast<std::int32_t>(NearestEven(m->ComputeSpeedION(s.speed))));
        if (speedsUp) {
            EXPECT_NE(after.active.acceleration, before.active.acceleration);
            EXPECT_EQ(after.active.deceleration, after.active.acceleration);
        } else {
            EXPECT_EQ(after.active.acceleration, before.active.acceleration);
            EXPECT_EQ(after.active.deceleration, before.active.deceleration);
        }
    }
    // A pulse's direct velocity: the next change asks again.
    m->SetVelocityDirect(static_cast<std::int32_t>(NearestEven(m->ComputeSpeedION(-30.0))));
    drive->clearHistory();
    m->Set_Contouring_Velocity(100000.0, -10.0, scaled);
    int reads = 0;
    for (const auto& c : drive->history()) reads += c.opcode == PMDOpcode::GetCommandedVelocity;
    EXPECT_EQ(reads, 1);
}

TEST_F(DriveScenario, TrapezoidalMoveToAPosition) {
    m->ResetEventStatus(0);
    m->GotoPosition(-250000, 50000.0, 200000.0);
    clockSeconds = 1.0;
    EXPECT_FALSE(m->GetStatusEvent().Motion_Complete);
    EXPECT_TRUE(m->GetActivityStatus().ProfileTrapezo);
    clockSeconds = 10.0;
    EXPECT_TRUE(m->GetStatusEvent().Motion_Complete);
    EXPECT_EQ(m->GetActualPositionEncoders(), -250000);
    EXPECT_EQ(m->GetCommandedPositionEncoders(), -250000);
}

TEST_F(DriveScenario, MarkerSurvivesUntilPowerIsLost) {
    EXPECT_FALSE(m->GetPhasing_as_Established());
    m->SetPhasing_as_Established();
    EXPECT_TRUE(m->GetPhasing_as_Established());
    drive->powerCycle();
    EXPECT_FALSE(m->GetPhasing_as_Established());
    SetProgramArguments(std::vector<std::string>{"zarvik", "/nophase_check"});
    EXPECT_TRUE(m->GetPhasing_as_Established());
    SetProgramArguments(std::vector<std::string>{"zarvik", "/NOPHASE_CHECK"});
    EXPECT_FALSE(m->GetPhasing_as_Established());
    SetProgramArguments(std::vector<std::string>{"zarvik"});

    // After the power loss an automatic reset finds the gain gone and
    // initialises the drive again.
    m->CloseAllComs();
    m = makeModule(nAxis1);
    m->InitializeION(Interf_ETH_ION, drive->endpoint(), 0, "AXE_1", AutoReset, nullptr);
    EXPECT_TRUE(m->ResetOccured);
    EXPECT_EQ(drive->axisState(0).positionLoop[0], 250);
}

TEST_F(DriveScenario, KnownPhaseIsRestoredAndMarked) {
    m->InitPhaseFromValue(90.0, 123456);
    EXPECT_EQ(m->GetActualPositionEncoders(), 123456);
    EXPECT_NEAR(m->GetPhaseAngle(), 90.0, 0.1);
    EXPECT_TRUE(m->IsPhased());
    EXPECT_TRUE(m->GetPhasing_as_Established());
    double offset = 7.0;
    EXPECT_FALSE(m->GetPhaseOffset(offset));  // the drive knows no index offset
    EXPECT_EQ(offset, 7.0);
}

// On absolute encoders the counts are the mount's own: a restored phase leaves
// them, as the axis hands in, whatever the process-wide record says.
TEST_F(DriveScenario, AKnownPhaseOnAbsoluteEncodersKeepsTheCounts) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.IsAbsoluteEnc = false;
        PublishRecords();
    }
    m->SetAbsoluteEncoders(true);
    const std::int32_t before = m->GetActualPositionEncoders();
    ASSERT_NE(before, 123456);
    m->InitPhaseFromValue(90.0, 123456);
    EXPECT_EQ(m->GetActualPositionEncoders(), before);
    EXPECT_NEAR(m->GetPhaseAngle(), 90.0, 0.1);
    EXPECT_TRUE(m->GetPhasing_as_Established());
}

TEST_F(DriveScenario, BrakeFollowsItsCommand) {
    EXPECT_EQ(m->GetBrakeStatus(), Break_enabled);
    m->SetBrakeStatus(Break_Disabled);
    EXPECT_EQ(m->GetBrakeStatus(), Break_Disabled);
    m->SetBrakeStatus(Break_enabled);
    EXPECT_EQ(m->GetBrakeStatus(), Break_enabled);
}

TEST_F(DriveScenario, RingMarksCapturedWhileMoving) {
    // Two marks of sector 2 of the ring: 502 units apart.
    drive->withCore([](sim::SimDriveCore& core) { core.axis(0).referenceMarks = {100000, 100000 + 502 * 2000}; });
    m->GotoPosition(2000000, 500000.0, 1e7);
    clockSeconds = 0.5;
    ASSERT_TRUE(m->GetStatusEvent().Capturereceived);
    m->GetCaptureValue();
    m->ResetEventStatus(0);
    clockSeconds = 5.0;
    ASSERT_TRUE(m->GetActivityStatus().PositionCapture);
    m->GetCaptureValue();
    EXPECT_EQ(m->IndexCapturePrevious, (TIntBool{true, 100000}));
    EXPECT_EQ(m->IndexCapture, (TIntBool{true, 100000 + 502 * 2000}));
    const auto delta = m->IndexCapture.Value - m->IndexCapturePrevious.Value;
    ASSERT_LT(static_cast<std::uint32_t>(delta), m->MaxIndexMark);
    const auto sector = m->FindSector(delta);
    EXPECT_EQ(sector, 2);
    // Moving forwards, the last mark passed ends sector 2: 501 + 499 + 502 units.
    EXPECT_EQ(m->ComputeAbsPosition(48000000, 2000000, m->IndexCapture.Value, 1, sector),
              1502 * 2000 + 2000000 - (100000 + 502 * 2000));
}

// The phasing ends when the drive reports its phase, no sooner than 15 s.
TEST_F(DriveScenario, AlgorithmicPhasingEndsWhenTheDriveSaysSo) {
    double now = 0;
    platform::ScopedUtcSource utc([&] { return utcAt(now); });
    TPhasingALGOParameters p;
    p.ChangeKP = true;
    p.KpCurrent = 0x12345;
    p.PhaseInitSec = 2;
    p.PuissancePhasingPrct = 100;
    m->DoPhaseAlgoRythmic(p);
    auto s = drive->axisState(0);
    EXPECT_EQ(s.motorCommand, 32767);  // 100 % held to the word
    EXPECT_EQ(s.phaseInitTime, 19531);
    EXPECT_EQ(s.operatingMode, 0x03);
    EXPECT_EQ(s.registers.at(0x73), (std::vector<std::uint16_t>{0x0200, 0x2345}));
    EXPECT_EQ(m->GetBrakeStatus(), Break_Disabled);

    TAxisStatus status = Axis_Phasing;
    clockSeconds = 14.9;
    now = 14.9;
    m->OnPhasing_End(status);
    EXPECT_EQ(status, Axis_Phasing);
    clockSeconds = 15.1;
    now = 15.1;
    m->OnPhasing_End(status);
    EXPECT_EQ(status, Axis_Off);
    s = drive->axisState(0);
    EXPECT_EQ(s.motorCommand, 0);
    EXPECT_EQ(s.operatingMode, 0x03);
    EXPECT_EQ(s.registers.at(0x73), (std::vector<std::uint16_t>{0x0202, 300}));  // current loop restored
}

TEST_F(DriveScenario, PhasingTheDriveNeverConfirmsIsNotTakenAsDone) {
    double now = 0;
    platform::ScopedUtcSource utc([&] { return utcAt(now); });
    drive->withCore([](sim::SimDriveCore& core) { core.axis(0).quirks.phasingNeverCompletes = true; });
    TPhasingALGOParameters p;
    p.PhaseInitSec = 2;
    p.PuissancePhasingPrct = 30;
    m->DoPhaseAlgoRythmic(p);
    TAxisStatus status = Axis_Phasing;
    now = clockSeconds = 15.1;
    m->OnPhasing_End(status);
    EXPECT_EQ(status, Axis_Phasing);
    now = clockSeconds = 29.0;
    m->OnPhasing_End(status);
    EXPECT_EQ(status, Axis_Phasing);
    now = clockSeconds = 30.1;
    try {
        m->OnPhasing_End(status);
        ADD_FAILURE();
    } catch (const EIONError& e) {
        EXPECT_STREQ(e.what(), "[OnPhasing_End->AXE_1] : le phasing n'a pas abouti !");
    }
    EXPECT_EQ(status, Axis_Off);
    EXPECT_EQ(drive->axisState(0).motorCommand, 0);
}

TEST_F(DriveScenario, PrescaleIgnoredByTheDriveStopsCommutationSetUp) {
    m->ParamMiscION.TI4000 = true;
    drive->withCore([](sim::SimDriveCore& core) { core.axis(0).quirks.keepsPrescale3 = true; });
    EXPECT_THROW(m->InitCommutationModes(), EIONError);
    drive->withCore([](sim::SimDriveCore& core) { core.axis(0).quirks.keepsPrescale3 = false; });
    EXPECT_NO_THROW(m->InitCommutationModes());
}

// Two threads changing one axis's speed across the slow-speed threshold at
// the same moment: the drive must end each round with the gain that belongs
// to the velocity it ends with.
TEST_F(DriveScenario, ConcurrentSpeedChangesKeepGainAndVelocityTogether) {
    TPositionLoopPID pid = m->PositionLoopPID;
    pid.EnableLowS = true;
    pid.LowSpeed = 100;
    pid.KpSlow = 40;
    m->PositionLoopPID = pid;
    // The link set up again with the exchange time-out of a real drive's
    // (2 s): the fixture's 150 ms, meant for the tests of a drive that does
    // not answer, ran out now and then on a loaded computer (one change in
    // some 20 000 beside eight busy processes, none in 27 000 with 3 s).
    m->CloseAllComs();
    PMDEther_SetDefaultTimings({500, 2000, 0});
    m->InitializeION(Interf_ETH_ION, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
    int mismatches = 0;
    for (int round = 0; round < 100; ++round) {
        std::atomic<int> ready{0};
        // A drive error in a worker is this test's failure (told with its
        // text), not the end of the test program.
        std::string failed[2];
        auto worker = [&](double speed, std::string& error) {
            ++ready;
            while (ready.load() < 2) {
            }
            try {
                double scaled = 0;
                m->SetVelocity(speed, scaled);
            } catch (const std::exception& e) {
                error = e.what();
            }
        };
        std::thread slow(worker, round % 2 ? 20.0 : -20.0, std::ref(failed[0]));
        std::thread fast(worker, 5000.0, std::ref(failed[1]));
        slow.join();
        fast.join();
        ASSERT_EQ(failed[0], "") << "slow change, round " << round;
        ASSERT_EQ(failed[1], "") << "fast change, round " << round;
        const auto s = drive->axisState(0);
        const bool lastSlow = std::fabs(m->FCurrent_Speed) < 100;
        const auto raw = static_cast<std::int32_t>(std::nearbyint(m->ComputeSpeedION(m->FCurrent_Speed)));
        if (s.positionLoop[0] != (lastSlow ? 40 : 250) || s.pending.velocity != raw) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0);
}

namespace {

// A drive object whose exchanges wait long enough for a reply held back on
// purpose (the status read held inside its exchange).
class DriveSeriesOnOneLink : public DriveObjectTest {
protected:
    void SetUp() override {
        DriveObjectTest::SetUp();
        PMDEther_SetDefaultTimings({500, 5000, 0});
        drive = startDrive(SimDriveModel::ION500);
        m = makeModule(nAxis1);
        m->InitializeION(Interf_ETH_ION, drive->endpoint(), 0, "AXE_1", ForceReset, nullptr);
        double scaled = 0;
        m->Set_ModeCountouring_and_Velocity(100000.0, 2000.0, scaled);
    }
    void TearDown() override {
        m->CloseAllComs();
        DriveObjectTest::TearDown();
    }
    std::unique_ptr<sim::SimulatedDrive> drive;
    std::unique_ptr<T_IONModule> m;
};

}  // namespace

// A pass's speed change never waits behind a status read on its drive's
// link: a read held inside its first exchange while the change asks for the
// link lets the change's whole series through before its next exchange,
// instead of taking the link back between two of the change's commands.
TEST_F(DriveSeriesOnOneLink, ASpeedChangeGoesAheadOfAStatusReadUnderWay) {
    drive->clearHistory();
    // The read's first reply comes 1 s late: the change asks for the link
    // meanwhile.
    drive->injectFault(sim::SimFault::LateReply, 1, PMDOpcode::GetActualPosition, 1000);
    std::thread status([&] {
        (void)m->GetActualPositionEncoders();
        (void)m->GetErrorPositionEncoders();
        (void)m->GetCommandedPositionEncoders();
        (void)m->GetActivityStatus();
        (void)m->GetStatusEvent();
    });
    auto arrived = [&](std::uint8_t opcode) {
        for (const auto& c : drive->history())
            if (c.opcode == opcode) return true;
        return false;
    };
    while (!arrived(PMDOpcode::GetActualPosition)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread change([&] {
        double scaled = 0;
        m->Set_Contouring_Velocity(100000.0, 3000.0, scaled);
    });
    change.join();
    status.join();

    const auto history = drive->history();
    auto at = [&](std::uint8_t opcode) {
        for (std::size_t i = 0; i < history.size(); ++i)
            if (history[i].opcode == opcode) return static_cast<int>(i);
        return -1;
    };
    std::string order;
    for (const auto& c : history) {
        char hex[8];
        std::snprintf(hex, sizeof hex, " %02X", c.opcode);
        order += hex;
    }
    const int heldRead = at(PMDOpcode::GetActualPosition);
    // A speed-up after a speed-up: its ramps open the series, the profile's
    // speed is not read.
    const int changeStart = at(PMDOpcode::SetAcceleration);
    const int changeEnd = at(PMDOpcode::Update);
    ASSERT_EQ(heldRead, 0) << order;
    ASSERT_GT(changeStart, heldRead) << order;
    ASSERT_GT(changeEnd, changeStart) << order;
    EXPECT_EQ(at(PMDOpcode::SetVelocity) > changeStart && at(PMDOpcode::SetVelocity) < changeEnd, true) << order;
    for (const std::uint8_t read : {PMDOpcode::GetPositionError, PMDOpcode::GetCommandedPosition,
                                    PMDOpcode::GetActivityStatus, PMDOpcode::GetEventStatus}) {
        SCOPED_TRACE(static_cast<int>(read));
        EXPECT_GT(at(read), changeEnd) << order;
    }
}

namespace {

// Milliseconds from the first command of `opcodes` the drive took (in the
// history from `from` on) to the last of them; -1 when one is missing.
double SpreadMs(const std::vector<sim::SimCommandRecord>& history, std::size_t from,
                std::initializer_list<std::uint8_t> opcodes) {
    std::optional<std::chrono::steady_clock::time_point> first, last;
    for (const std::uint8_t op : opcodes) {
        bool found = false;
        for (std::size_t i = from; i < history.size(); ++i) {
            if (history[i].opcode != op) continue;
            found = true;
            if (!first || history[i].receivedSteady < *first) first = history[i].receivedSteady;
            if (!last || history[i].receivedSteady > *last) last = history[i].receivedSteady;
            break;
        }
        if (!found) return -1.0;
    }
    return std::chrono::duration<double, std::milli>(*last - *first).count();
}

}  // namespace

// A speed change reaches the drive whole before its first reply is back: on
// a link whose every reply comes 400 ms late, the change's commands are all
// taken within a fraction of one reply's delay (one after the other, the
// last would come two to four replies later), they take effect together, and
// the change waits for one reply, two when it reads the profile first: only
// when the profile may not have reached the earlier change's speed yet.
TEST_F(DriveSeriesOnOneLink, ASpeedChangeReachesTheDriveWholeBeforeItsFirstReply) {
    constexpr int lateMs = 400;
    struct Case {
        const char* what;
        double to, ramp;
        bool reads;  // the profile's speed is read first
        std::initializer_list<std::uint8_t> series;
    };
    // After the fixture's speed-up to 2 000 counts/s, each change with the
    // profile at its speed (the drive's clock moved on a second): a
    // speed-up sets its ramps; a slow-down keeps them. The last one comes
    // at once after a speed-up whose ramp lasts minutes: the profile's
    // speed is read first (a second into the ramp, it is still below the
    // new speed: the ramps are set).
    const Case cases[] = {
        {"speed-up", 3000.0, 100000.0, false,
         {PMDOpcode::SetAcceleration, PMDOpcode::SetDeceleration, PMDOpcode::SetVelocity,
          PMDOpcode::ClearPositionError, PMDOpcode::Update}},
        {"slow-down after a speed-up", 2500.0, 100000.0, false,
         {PMDOpcode::SetVelocity, PMDOpcode::ClearPositionError, PMDOpcode::Update}},
        {"slow-down after a slow-down", 2000.0, 100000.0, false,
         {PMDOpcode::SetVelocity, PMDOpcode::ClearPositionError, PMDOpcode::Update}},
        {"long speed-up", 200000.0, 1000.0, false,
         {PMDOpcode::SetAcceleration, PMDOpcode::SetDeceleration, PMDOpcode::SetVelocity,
          PMDOpcode::ClearPositionError, PMDOpcode::Update}},
        {"slow-down during it", 150000.0, 1000.0, true,
         {PMDOpcode::SetAcceleration, PMDOpcode::SetDeceleration, PMDOpcode::SetVelocity,
          PMDOpcode::ClearPositionError, PMDOpcode::Update}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clockSeconds = clockSeconds.load() + 1.0;
        // The earlier change's ramp (10 ms at most, but for the long one) is
        // over on this computer's clock too.
        if (!c.reads) std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const std::size_t from = drive->history().size();
        drive->injectFault(sim::SimFault::LateReply, 100, {}, lateMs);
        double scaled = 0;
        const auto t0 = std::chrono::steady_clock::now();
        m->Set_Contouring_Velocity(c.ramp, c.to, scaled);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        drive->clearFaults();
        const auto history = drive->history();
        std::string order;
        for (std::size_t i = from; i < history.size(); ++i) order += PrintfText(" %02X", history[i].opcode);
        const double spread = SpreadMs(history, from, c.series);
        ASSERT_GE(spread, 0.0) << order;
        EXPECT_LT(spread, lateMs / 2) << order;
        EXPECT_EQ(history.size() - from, c.series.size() + (c.reads ? 1 : 0)) << order;
        // The replies are all waited for: the change is not told done early.
        const int waits = c.reads ? 2 : 1;
        EXPECT_GE(took, waits * lateMs) << order;
        EXPECT_LT(took, (waits + 1) * lateMs) << order;
        const auto s = drive->axisState(0);
        EXPECT_EQ(s.active.velocity, static_cast<std::int32_t>(std::nearbyint(scaled))) << order;
    }
}

// A change whose mode is set first reads the drive twice (its mode, then the
// profile's speed with the mode's commands): with the change's own write it
// waits for three replies instead of eight, and the drive takes the change's
// speed and its update together.
TEST_F(DriveSeriesOnOneLink, AModeAndSpeedChangeWaitsForItsTwoReadsOnly) {
    constexpr int lateMs = 300;
    const std::size_t from = drive->history().size();
    drive->injectFault(sim::SimFault::LateReply, 100, {}, lateMs);
    double scaled = 0;
    const auto t0 = std::chrono::steady_clock::now();
    m->Set_ModeCountouring_and_Velocity(100000.0, -1500.0, scaled);
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    drive->clearFaults();
    const auto history = drive->history();
    std::string order;
    for (std::size_t i = from; i < history.size(); ++i) order += PrintfText(" %02X", history[i].opcode);
    EXPECT_LT(took, 4 * lateMs) << order;
    EXPECT_GE(took, 3 * lateMs) << order;
    const double spread = SpreadMs(history, from, {PMDOpcode::SetVelocity, PMDOpcode::ClearPositionError, PMDOpcode::Update});
    ASSERT_GE(spread, 0.0) << order;
    EXPECT_LT(spread, lateMs / 2) << order;
    EXPECT_EQ(drive->axisState(0).active.velocity, static_cast<std::int32_t>(std::nearbyint(scaled))) << order;
}

// A mode-and-speed change that may take a recent reading of the drive's mode
// (the status read's, at the satellite pass's first sample) asks the drive
// nothing first when that reading, of the last second, found the loops
// closed and nothing but speed changes went to the drive since velocity
// contouring was set (or the axis found at rest at the end of a move to a
// position): on a link whose replies come 300 ms late it waits for its own
// reply only. Any other command since, an older reading, loops found open or
// an axis still moving to its position, and the drive is asked again, as a
// change that does not take the reading always does.
TEST_F(DriveSeriesOnOneLink, AModeChangeTakesARecentReadingOfTheModeOnlyWhileItStands) {
    constexpr int lateMs = 300;
    struct Case {
        const char* what;
        std::function<void()> before;  // after contouring was set, with the profile at its speed
        TModeCheck check;
        int waits;  // replies waited for
    };
    // A move of 100 counts to a position, over on the drive's clock.
    const auto moveToRest = [&] {
        m->GotoPosition(m->GetActualPositionEncoders() + 100, 2000.0, 100000.0);
        clockSeconds = clockSeconds.load() + 1.0;
        ASSERT_FALSE(m->GetActivityStatus().InMotion);
    };
    const Case cases[] = {
        {"read just now", [&] { (void)m->GetActiveOperatingMode(); }, ModeRecentReading, 1},
        {"read, then a speed change",
         [&] {
             (void)m->GetActiveOperatingMode();
             double scaled = 0;
             m->Set_Contouring_Velocity(100000.0, 2200.0, scaled);
             std::this_thread::sleep_for(std::chrono::milliseconds(60));
         },
         ModeRecentReading, 1},
        {"read just now, the reading not taken", [&] { (void)m->GetActiveOperatingMode(); }, ModeAsked, 3},
        {"at rest after a move to a position, read so",
         [&] {
             moveToRest();
             (void)m->GetActiveOperatingMode();
         },
         ModeRecentReading, 1},
        {"at rest after a move to a position, the mode read before it",
         [&] {
             (void)m->GetActiveOperatingMode();
             moveToRest();
         },
         ModeRecentReading, 3},
        {"read during a move to a position",
         [&] {
             m->GotoPosition(m->GetActualPositionEncoders() + 100000, 2000.0, 100000.0);
             clockSeconds = clockSeconds.load() + 1.0;
             ASSERT_TRUE(m->GetActivityStatus().InMotion);
             (void)m->GetActiveOperatingMode();
         },
         ModeRecentReading, 3},
        {"read, then a move to a position",
         [&] {
             (void)m->GetActiveOperatingMode();
             m->GotoPosition(m->GetActualPositionEncoders() + 10, 2000.0, 100000.0);
         },
         ModeRecentReading, 3},
        {"read more than a second ago",
         [&] {
             (void)m->GetActiveOperatingMode();
             std::this_thread::sleep_for(std::chrono::milliseconds(1100));
         },
         ModeRecentReading, 3},
        {"loops open when read",
         [&] {
             drive->withCore([](sim::SimDriveCore& d) { d.axis(0).operatingMode = 0x0001; });
             (void)m->GetActiveOperatingMode();
         },
         ModeRecentReading, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double scaled = 0;
        m->Set_ModeCountouring_and_Velocity(100000.0, 2000.0, scaled);
        // The change's ramp is over on both clocks.
        clockSeconds = clockSeconds.load() + 1.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        c.before();
        const std::size_t from = drive->history().size();
        drive->injectFault(sim::SimFault::LateReply, 100, {}, lateMs);
        const auto t0 = std::chrono::steady_clock::now();
        m->Set_ModeCountouring_and_Velocity(100000.0, 2600.0, scaled, c.check);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        drive->clearFaults();
        const auto history = drive->history();
        std::string order;
        for (std::size_t i = from; i < history.size(); ++i) order += PrintfText(" %02X", history[i].opcode);
        EXPECT_GE(took, c.waits * lateMs) << order;
        EXPECT_LT(took, (c.waits + 1) * lateMs) << order;
        const auto s = drive->axisState(0);
        EXPECT_EQ(s.active.velocity, static_cast<std::int32_t>(std::nearbyint(scaled))) << order;
        EXPECT_EQ(s.active.profileMode, 1) << order;
        // Every loop closed, as before the change or made so by it.
        const TOperatingMode mode = m->GetActiveOperatingMode();
        EXPECT_TRUE(mode.AxisEnabled && mode.MotorOutEnabled && mode.PositionLoopEnabled && mode.TrajectoryLoopEnabled)
            << order;
    }
}

// A series whose drive leaves one command unanswered fails with that
// command's text, the link is taken again by the next change, and that
// change takes effect.
TEST_F(DriveSeriesOnOneLink, ASeriesWithAnUnansweredCommandFailsAndTheNextChangeGoesThrough) {
    drive->injectFault(sim::SimFault::NoReply, 1, PMDOpcode::SetVelocity);
    PMDEther_SetLinkTimings(*m->GetAxisHandle(), {500, 300, 0});
    double scaled = 0;
    try {
        m->Set_Contouring_Velocity(100000.0, 2600.0, scaled);
        ADD_FAILURE() << "the change was told done";
    } catch (const EIONError& e) {
        EXPECT_NE(std::string(e.what()).find("ne peut établir la vitesse"), std::string::npos) << e.what();
    }
    drive->clearFaults();
    m->Set_Contouring_Velocity(100000.0, 2700.0, scaled);
    EXPECT_EQ(drive->axisState(0).active.velocity, static_cast<std::int32_t>(std::nearbyint(scaled)));
}

// A drive's detail lines never stand between a speed change and its drive:
// with them logged (the most detailed level) into an event log that does not
// take its lines (a file on a stalled disk: here a pipe nobody reads yet),
// the change's whole series, and a mode change's, reaches the drive; its
// lines follow once the log takes them, none lost.
TEST_F(DriveSeriesOnOneLink, ASpeedChangeReachesItsDriveWhileItsLogLinesWait) {
    // A log folder of its own (the event log is replaced below, and test
    // programs started in the same second share one), and the log on at its
    // most detailed level; all as before at the end.
    struct StalledLogSetting {
        const char* documents = std::getenv("XDG_DOCUMENTS_DIR");
        std::string savedDocuments = documents ? documents : "";
        char folder[40] = "/tmp/zarvik_stalled_log_XXXXXX";
        TGeneral_Parameters saved;
        T_IONModule& module;
        explicit StalledLogSetting(T_IONModule& M) : module(M) {
            if (::mkdtemp(folder)) ::setenv("XDG_DOCUMENTS_DIR", folder, 1);
            InitLogFolder();
            std::lock_guard g(ProcessRecordsLock());
            saved = GeneralParameters;
            GeneralParameters.DoLogFile = true;
            GeneralParameters.LevelLog = Level_4;
            PublishRecords();
            module.SetLogLevelSource([] { return Level_4; });
        }
        ~StalledLogSetting() {
            module.SetLogLevelSource({});
            {
                std::lock_guard g(ProcessRecordsLock());
                GeneralParameters = saved;
                PublishRecords();
            }
            if (documents)
                ::setenv("XDG_DOCUMENTS_DIR", savedDocuments.c_str(), 1);
            else
                ::unsetenv("XDG_DOCUMENTS_DIR");
            InitLogFolder();
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        }
    } const setting(*m);
    ASSERT_EQ(LogDirectory().rfind(setting.folder, 0), 0u) << LogDirectory();
    const std::string logPath = LogDirectory() + EventLogFileName();
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* line;  // one of its detail lines
    };
    const Case cases[] = {
        {"speed change",
         [&] {
             double scaled = 0;
             m->Set_Contouring_Velocity(100000.0, 2400.0, scaled);
         },
         "Setvelocity="},
        {"mode and speed change",
         [&] {
             double scaled = 0;
             m->Set_ModeCountouring_and_Velocity(100000.0, 2900.0, scaled);
         },
         "Acceleration="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clockSeconds = clockSeconds.load() + 1.0;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        ::unlink(logPath.c_str());
        ASSERT_EQ(::mkfifo(logPath.c_str(), 0600), 0) << logPath;
        drive->clearHistory();
        std::atomic<bool> done{false};
        std::thread changing([&] {
            c.change();
            done = true;
        });
        const auto updated = [&] {
            for (const auto& r : drive->history())
                if (r.opcode == PMDOpcode::Update) return true;
            return false;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!updated() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const bool reached = updated();
        // The log takes its lines again: the writer's open goes through.
        const int reader = ::open(logPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(reader, 0) << logPath;
        ::unlink(logPath.c_str());
        std::string taken;
        while (!done.load()) {
            char buf[4096];
            const ssize_t n = ::read(reader, buf, sizeof buf);
            if (n > 0) taken.append(buf, static_cast<std::size_t>(n));
            else std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        changing.join();
        for (char buf[4096];;) {
            const ssize_t n = ::read(reader, buf, sizeof buf);
            if (n <= 0) break;
            taken.append(buf, static_cast<std::size_t>(n));
        }
        ::close(reader);
        std::ifstream in(logPath, std::ios::binary);
        taken.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_TRUE(reached) << "the change waited for its log lines";
        EXPECT_NE(taken.find(std::string("AXE_1 : ") + c.line), std::string::npos) << taken;
    }
}
