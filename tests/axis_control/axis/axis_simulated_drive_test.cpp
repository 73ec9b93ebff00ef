// The axis over the real drive object, against the simulated drive on loopback.
#include <gtest/gtest.h>

#include <cmath>

#include "axis_control/axis/axis_single.h"
#include "axis_control/axis/ion_module_drive.h"
#include "axis_fixture.h"
#include "simulators/drive/drive_server.h"

namespace zarvik::test {
namespace {

class AxisOnSimulatedDrive : public ::testing::Test {
protected:
    // The pauses are static, shared by every T_IONModule in the process, so the old ones are saved
    // before the 1 ms values go in. The simulator has to be running before its endpoint is copied
    // into the settings and InitAXIS connects.
    void SetUp() override {
        T_IONModule::Pauses p;
        p.brakeReleaseMs = p.brakeEngageMs = p.prodigySetupMs = p.prodigyOutputModeMs = 1;
        savedPauses = T_IONModule::GetPauses();
        T_IONModule::SetPauses(p);
        sim.start();
        auto settings = TestAxisSettings();
        settings.IPStr = sim.endpoint();
        settings.CurrentLoopParam.TypeCurrentLoop = Classic_loop;
        axis = std::make_unique<TAxisSingle>(settings, 1, std::make_unique<TIONModuleDrive>());
        axis->InitAXIS(NoReset);
    }
    // The axis is ended and destroyed while the simulator still listens, so its closing exchanges
    // have a partner. The pauses go back last, once no drive object of this test is left to use
    // them.
    void TearDown() override {
        axis->EndAxis();
        axis.reset();
        sim.stop();
        T_IONModule::SetPauses(savedPauses);
    }
    // Raw velocity word for counts per second on an ION 500 (102.4 µs cycle).
    static std::int32_t rawVelocity(double ctsPerSec) {
        // The word is 16.16 fixed point in counts per cycle: 1°/s is about 266666.67 counts/s,
        // times 102.4e-6 times 65536 gives 1789569.7, rounded to 1789570.
        return static_cast<std::int32_t>(std::nearbyint(102.4e-6 * ctsPerSec * 65536.0));
    }
    // Acceleration is per cycle squared, so the cycle time enters twice: 1°/s² gives 183.25,
    // rounded to 183.
    static std::uint32_t rawAcceleration(double ctsPerSec2) {
        return static_cast<std::uint32_t>(std::nearbyint(102.4e-6 * 102.4e-6 * ctsPerSec2 * 65536.0));
    }

    ScopedMaxAcc maxAcc{1.0};
    T_IONModule::Pauses savedPauses;
    sim::SimulatedDrive sim{sim::SimulatedDrive::Options{}};
    std::unique_ptr<TAxisSingle> axis;
};

TEST_F(AxisOnSimulatedDrive, VelocityMoveReachesTheDriveWithTheCommandedValues) {
    ASSERT_TRUE(axis->Connected());
    const double asec = 3600.0;  // 1°/s: 0.5 s band, capped at 1°/s²
    double countPerCyc = 0.0;
    axis->SetAxisSpeed_and_Mode(asec, countPerCyc);
    const auto state = sim.axisState(0);
    EXPECT_EQ(state.active.profileMode, 1);
    EXPECT_EQ(state.active.velocity, rawVelocity(kCountsPerDegree));
    // The 0.5 s band alone would ask for 2°/s²; maxAcc halves it.
    EXPECT_EQ(state.active.acceleration, rawAcceleration(kCountsPerDegree));
    // The returned value is the scaled speed before rounding, unlike the whole number in the
    // drive's register.
    EXPECT_NEAR(countPerCyc, 102.4e-6 * kCountsPerDegree * 65536.0, 1e-6);
    EXPECT_EQ(state.operatingMode & 0x0037, 0x0037) << "loops not closed";

    // Reversed direction flag: same speed, opposite sign; once the axis runs
    // at its 1°/s, a slowdown keeps the ramp.
    sim.withCore([](sim::SimDriveCore& c) { c.axis(0).velocity = kCountsPerDegree; });
    // The target is only 15"/s, but the axis still has 1°/s to lose, so the ramp expected is that
    // of the faster speed.
    axis->SetAxisSpeedFast(-15.0, countPerCyc);
    EXPECT_EQ(sim.axisState(0).active.velocity, rawVelocity(-15.0 * kCountsPerArcsec));
    EXPECT_EQ(sim.axisState(0).active.acceleration, rawAcceleration(kCountsPerDegree));

    // A refused speed leaves the drive as it was.
    EXPECT_THROW(axis->SetAxisSpeedFast(NAN, countPerCyc), EAxisCommandRefused);
    EXPECT_EQ(sim.axisState(0).active.velocity, rawVelocity(-15.0 * kCountsPerArcsec));
}

TEST_F(AxisOnSimulatedDrive, PositionMoveReachesTheDriveWithTheCommandedValues) {
    // The destination is in counts and the speed in degrees per second, not arcseconds as in the
    // speed commands. Both ramps are expected at the 1°/s² maximum.
    axis->GoToPosition(-1'234'567, 2.0);
    const auto state = sim.axisState(0);
    EXPECT_EQ(state.active.profileMode, 0);
    EXPECT_EQ(state.active.position, -1'234'567);
    EXPECT_EQ(state.active.velocity, rawVelocity(2.0 * kCountsPerDegree));
    EXPECT_EQ(state.active.acceleration, rawAcceleration(kCountsPerDegree));
    EXPECT_EQ(state.active.deceleration, rawAcceleration(kCountsPerDegree));

    axis->RetrieveInfoAxis();
    const auto infos = axis->AxisInfosData();
    EXPECT_EQ(infos.AxisStatus, Axis_Off);
    EXPECT_GT(infos.DateUTC, 40000.0);
}

}  // namespace
}  // namespace zarvik::test
