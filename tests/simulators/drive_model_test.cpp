#include <gtest/gtest.h>

#include <cmath>

#include "simulators/drive/drive_model.h"

using namespace zarvik::sim;

namespace {

// Drives the model as the control program would, with a clock the test moves.
class SimDrive : public ::testing::Test {
protected:
    std::vector<std::uint16_t> cmd(std::uint8_t op, std::vector<std::uint16_t> d = {}, int axis = 0) {
        return core.execute(axis, op, d, t);
    }
    static std::vector<std::uint16_t> longWords(std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        return {static_cast<std::uint16_t>(u >> 16), static_cast<std::uint16_t>(u & 0xFFFF)};
    }
    std::int32_t readLong(std::uint8_t op, std::vector<std::uint16_t> d = {}, int axis = 0) {
        const auto r = cmd(op, d, axis);
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(r.at(0)) << 16) | r.at(1));
    }
    void closeLoops(int axis = 0) { cmd(0x65, {0x37}, axis); }
    // A move to that count in the given profile (0 trapezoidal), started.
    void moveTo(std::int32_t target, double countsPerSec, double accel = 20000.0, std::uint16_t profile = 0) {
        cmd(0x90, longWords(rawAccel(accel)));
        cmd(0x91, longWords(rawAccel(accel)));
        cmd(0x11, longWords(rawVelocity(countsPerSec)));
        cmd(0x10, longWords(target));
        cmd(0xA0, {profile});
        cmd(0x1A);
    }
    // counts per second -> drive velocity units of a 102.4 us cycle
    static std::int32_t rawVelocity(double v) { return static_cast<std::int32_t>(std::lround(v * 102.4e-6 * 65536)); }
    static std::int32_t rawAccel(double a) {
        return static_cast<std::int32_t>(std::lround(a * 102.4e-6 * 102.4e-6 * 65536));
    }

    SimDriveCore core{SimDriveModel::ION500};
    double t = 0.0;
};

}  // namespace

TEST_F(SimDrive, ProfileTakesEffectOnlyAtUpdateAndRampsToVelocity) {
    closeLoops();
    const auto a = rawAccel(10000.0);
    auto w = longWords(a);
    cmd(0x90, w);
    cmd(0x91, w);
    cmd(0x11, longWords(rawVelocity(1000.0)));
    cmd(0xA0, {1});
    t = 1.0;
    EXPECT_EQ(readLong(0x37), 0);  // nothing moves before Update
    EXPECT_EQ(readLong(0x4B), rawVelocity(1000.0));  // but the register reads back
    cmd(0x1A);
    t = 1.05;  // half-way up the ramp (1000 / 10000 = 0.1 s)
    const double halfSpeed = readLong(0xAD) / 65536.0 / 102.4e-6;
    EXPECT_NEAR(halfSpeed, 500.0, 20.0);
    t = 3.0;  // 0.05 s ramp (about 5 counts) then 1.9 s at 1000 counts/s
    EXPECT_NEAR(readLong(0x37), 0.1 * 1000 / 2 + 1.9 * 1000, 5.0);
    EXPECT_TRUE(cmd(0xA6)[0] & 0x0400);          // in motion
    EXPECT_EQ((cmd(0xA6)[0] >> 3) & 0x7, 1);     // velocity profile
}

TEST_F(SimDrive, TrapezoidalMoveStopsOnTargetAndReportsCompletion) {
    closeLoops();
    moveTo(-12345, 5000.0);
    t = 0.5;
    EXPECT_FALSE(cmd(0x31)[0] & 0x0001);
    const auto mid = readLong(0x37);
    EXPECT_LT(mid, 0);
    EXPECT_GT(mid, -12345);
    t = 10.0;
    EXPECT_EQ(readLong(0x37), -12345);
    EXPECT_TRUE(cmd(0x31)[0] & 0x0001);    // motion complete
    EXPECT_TRUE(cmd(0xA6)[0] & 0x0080);    // settled
    cmd(0x34, {0xFFFE});                   // reset only the motion-complete bit
    EXPECT_FALSE(cmd(0x31)[0] & 0x0001);
}

// A trapezoidal move runs the profile a drive's trajectory generator runs:
// up at the acceleration, on at the top speed, down at the deceleration to
// rest on the target, at the times that profile gives, however often the
// host reads the drive. (The control program leads a slew by the time it
// takes: a drive that arrives early or late leaves the tube off its place.)
TEST_F(SimDrive, TrapezoidalMoveKeepsTheProfilesTimesWhateverTheHostsReads) {
    const struct {
        const char* name;
        double distance, speed, accel;
    } cases[] = {
        {"long triangle", 39'400'000.0, 5'333'333.0, 534'055.0},  // 148 degrees at 2 deg/s2
        {"short triangle", 115'000.0, 5'333'333.0, 534'055.0},
        {"trapezoid", 10'000'000.0, 1'000'000.0, 534'055.0},
    };
    // Reads every 50 ms, and at uneven gaps as a busy host makes them.
    const std::vector<double> gaps[] = {{0.050}, {0.013, 0.171, 0.0021, 0.097, 0.0443}};
    for (const auto& c : cases) {
        for (const auto& pattern : gaps) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << pattern.size() << " gap(s)");
            core = SimDriveCore{SimDriveModel::ION500};
            t = 0.0;
            closeLoops();
            const double accel = rawAccel(c.accel) / 65536.0 / (102.4e-6 * 102.4e-6);
            const double speed = rawVelocity(c.speed) / 65536.0 / 102.4e-6;
            moveTo(static_cast<std::int32_t>(c.distance), c.speed, c.accel);
            // The ideal profile: its end, and where it stands and how fast it
            // goes a given time before.
            const double ramp = std::min(speed, std::sqrt(c.distance * accel)) / accel;
            const double top = ramp * accel;
            const double end = 2.0 * ramp + (c.distance - top * ramp) / top;
            const auto leftAt = [&](double before) { return 0.5 * accel * before * before; };
            std::size_t k = 0;
            const auto readUntil = [&](double when) {
                while (t + pattern[k % pattern.size()] < when) {
                    t += pattern[k++ % pattern.size()];
                    readLong(0x37);
                }
                t = when;
            };
            for (const double before : {0.5, 0.1, 0.02}) {
                if (before >= ramp) continue;
                readUntil(end - before);
                EXPECT_NEAR(c.distance - readLong(0x37), leftAt(before), 0.003 * accel * before + 50.0)
                    << before << " s before the end";
                EXPECT_NEAR(readLong(0xAD) / 65536.0 / 102.4e-6, accel * before, 0.02 * accel * before + 0.002 * accel)
                    << before << " s before the end";
            }
            readUntil(end - 0.005);
            EXPECT_FALSE(cmd(0x31)[0] & 0x0001) << "arrived more than 5 ms before the profile's end";
            readUntil(end + 0.005);
            EXPECT_TRUE(cmd(0x31)[0] & 0x0001) << "not arrived 5 ms after the profile's end";
            EXPECT_EQ(readLong(0x37), static_cast<std::int32_t>(c.distance));
        }
    }
}

// A host that falls silent ends the motion of either profile where it is,
// and nothing moves afterwards until the host commands again.
TEST_F(SimDrive, LostHostEndsEveryMotionWhereItIs) {
    for (std::uint16_t profile : {0, 1}) {
        SCOPED_TRACE(profile);
        SimDriveCore fresh{SimDriveModel::ION500};
        core = std::move(fresh);
        t = 0.0;
        closeLoops();
        moveTo(1'000'000, 5000.0, 20000.0, profile);
        t = 1.0;
        const auto before = readLong(0x37);
        ASSERT_GT(before, 0);
        ASSERT_TRUE(cmd(0xA6)[0] & 0x0400);
        core.hostLost(t);
        t = 5.0;
        EXPECT_EQ(readLong(0x37), before);
        EXPECT_FALSE(cmd(0xA6)[0] & 0x0400);  // no longer in motion
        EXPECT_EQ(readLong(0xAD), 0);         // actual velocity
    }
}

TEST_F(SimDrive, OpenLoopsDoNotMove) {
    cmd(0x11, longWords(rawVelocity(1000.0)));
    cmd(0x90, longWords(rawAccel(10000.0)));
    cmd(0xA0, {1});
    cmd(0x1A);
    t = 5.0;
    EXPECT_EQ(readLong(0x37), 0);
}

TEST_F(SimDrive, PowerLossForgetsParametersMarkerAndPhase) {
    cmd(0x67, {0, 0, 250});  // Kp
    cmd(0xC2, {1, 0, 4});
    cmd(0xC4, {1, 0, 0});
    cmd(0xC8, {1, 0x1234, 0x5678});
    cmd(0x84, {100});
    cmd(0xC6, {1, 0, 0});
    EXPECT_EQ(readLong(0xC9, {1}), 0x12345678);
    EXPECT_EQ(readLong(0x68, {0}), 250);
    EXPECT_TRUE(cmd(0xA6)[0] & 0x0001);
    core.powerCycle();
    EXPECT_EQ(readLong(0x68, {0}), 0);
    EXPECT_FALSE(cmd(0xA6)[0] & 0x0001);
    EXPECT_EQ(cmd(0xA5)[0], 1);  // processor reset reported once
    EXPECT_EQ(readLong(0xC9, {1}), 0);
    EXPECT_EQ(cmd(0xA5)[0], 8);  // reading an unsized buffer is an error
}

TEST_F(SimDrive, AlgorithmicPhasingTakesItsCycles) {
    cmd(0xE4, {0});
    cmd(0x72, {9766});  // about one second
    cmd(0x7A);
    t = 0.9;
    EXPECT_FALSE(cmd(0xA6)[0] & 0x0001);
    t = 1.1;
    EXPECT_TRUE(cmd(0xA6)[0] & 0x0001);
}

TEST_F(SimDrive, ReferenceMarkIsCapturedOnceUntilRead) {
    core.axis(0).referenceMarks = {1000, 3000};
    closeLoops();
    moveTo(5000, 10000.0, 1e6);
    t = 2.0;
    EXPECT_TRUE(cmd(0x31)[0] & 0x0008);
    EXPECT_TRUE(cmd(0xA6)[0] & 0x0200);
    EXPECT_EQ(readLong(0x36), 1000);  // the first mark passed; the second found it held
    EXPECT_FALSE(cmd(0xA6)[0] & 0x0200);
}

TEST_F(SimDrive, BrakeFollowsTheAxisOutSense) {
    EXPECT_EQ(cmd(0xA4)[0] & 0x0400, 0x0400);  // engaged at power-up
    cmd(0x45, {0x0300, 0x2000, 0x2000});
    EXPECT_EQ(cmd(0xA4)[0] & 0x0400, 0);
    cmd(0x45, {0x0300, 0x2000, 0x0000});
    EXPECT_EQ(cmd(0xA4)[0] & 0x0400, 0x0400);
}

TEST_F(SimDrive, VersionWordsNameTheModel) {
    EXPECT_EQ(cmd(0x8F), (std::vector<std::uint16_t>{0x3111, 0x0021}));
    SimDriveCore ion3000(SimDriveModel::ION3000), card(SimDriveModel::PRODIGY);
    EXPECT_TRUE(ion3000.execute(0, 0x8F, {}, 0)[1] & 0x0040);  // major with bit 2
    EXPECT_EQ(card.execute(0, 0x8F, {}, 0)[0] >> 12, 5);
    EXPECT_EQ(card.axisCount(), 2);
}

TEST_F(SimDrive, UnknownOpcodeAndAxisAreInstructionErrors) {
    core.execute(0, 0xA5, {}, 0);  // clear the power-up report
    EXPECT_TRUE(cmd(0x16).empty());
    EXPECT_EQ(cmd(0xA5)[0], 2);
    EXPECT_EQ(cmd(0x37, {}, 1).size(), 2u);  // still answers the expected length
    EXPECT_EQ(cmd(0xA5)[0], 3);
}

// A modelled rotor answers a brake release after the phase it was given:
// close to its own, a low current; further off, a high current; beyond a
// quarter turn it jumps by the error, and the count moves with it.
TEST_F(SimDrive, ModelledRotorAnswersTheReleaseByThePhaseError) {
    SimRotor& r = core.axis(0).rotor;
    r.modelled = true;
    r.trueTurns = 100.0 / 360.0;
    struct Case {
        double phaseDeg;
        bool high;
        double jumpTurns;
    };
    for (const Case& c : {Case{110.0, false, 0.0}, Case{150.0, true, 0.0}, Case{300.0, false, 3333.0 / 4000.0 - 100.0 / 360.0 - 1.0}}) {
        SCOPED_TRACE(c.phaseDeg);
        r.trueTurns = 100.0 / 360.0;
        cmd(0x4D, longWords(0));
        cmd(0x84, {static_cast<std::uint16_t>(std::lround(c.phaseDeg / 360.0 * 4000.0))});
        cmd(0x45, {3, 0x2000, 0x2000});  // brake released
        EXPECT_EQ(cmd(0x3A)[0], c.high ? 16384 : 0);
        EXPECT_NEAR(readLong(0x37), c.jumpTurns * 4000.0 * 256.0, 1.0);
        cmd(0x45, {3, 0x2000, 0x0000});  // brake on again: nothing is judged
    }
}

TEST_F(SimDrive, AbsoluteCountsSurviveAResetAndCommandsCarryTheirTime) {
    core.axis(0).quirks.absoluteCounts = true;
    t = 2.5;
    cmd(0x4D, longWords(-123456));
    core.powerCycle();
    EXPECT_EQ(readLong(0x37), -123456);
    ASSERT_FALSE(core.history.empty());
    EXPECT_EQ(core.history.back().time, 2.5);
    SimDriveCore plain{SimDriveModel::ION500};
    plain.execute(0, 0x4D, longWords(777), 0.0);
    plain.powerCycle();
    EXPECT_EQ(plain.axis(0).position, 0.0);
}

// What the box follows is where the shaft points: a move and a rotor's jump
// turn it, a count set by a command or lost in a reset does not.
TEST_F(SimDrive, TurnedCountsFollowTheShaftNotTheCountRegister) {
    closeLoops();
    moveTo(-12345, 5000.0);
    t = 10.0;
    ASSERT_EQ(readLong(0x37), -12345);
    EXPECT_DOUBLE_EQ(core.axis(0).turnedCounts, -12345.0);

    cmd(0x4D, longWords(5000000));  // the count redefined where the axis stands
    EXPECT_DOUBLE_EQ(core.axis(0).turnedCounts, -12345.0);
    cmd(0x10, longWords(5000100));
    cmd(0x1A);
    t = 20.0;
    ASSERT_EQ(readLong(0x37), 5000100);
    EXPECT_DOUBLE_EQ(core.axis(0).turnedCounts, -12245.0);

    core.powerCycle();
    EXPECT_EQ(readLong(0x37), 0);
    EXPECT_DOUBLE_EQ(core.axis(0).turnedCounts, -12245.0);

    SimRotor& r = core.axis(0).rotor;
    r.modelled = true;
    r.trueTurns = 100.0 / 360.0;
    cmd(0x84, {static_cast<std::uint16_t>(std::lround(300.0 / 360.0 * 4000.0))});
    cmd(0x45, {3, 0x2000, 0x2000});  // brake released far from the rotor's field: it jumps
    const double jump = readLong(0x37);
    ASSERT_NE(jump, 0.0);
    EXPECT_NEAR(core.axis(0).turnedCounts, -12245.0 + jump, 1.0);
}
