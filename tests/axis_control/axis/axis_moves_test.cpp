// Velocity and position moves reach the drive with the commanded values, and
// nothing unsafe reaches it at all.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "axis_fixture.h"

namespace zarvik::test {
namespace {

constexpr double kSidereal = 15.041068640261905;
constexpr double kInf = std::numeric_limits<double>::infinity();

// One row per velocity setter. The two references receive what the setter returns; setters with a
// single result leave the second untouched.
struct Setter {
    const char* name;
    const char* driveCall;
    std::function<void(TAxisSingle&, double, double&, double&)> call;
};

const Setter kSetters[] = {
    {"SetAxisSpeed_and_Mode", "Set_ModeCountouring_and_Velocity",
     [](TAxisSingle& a, double s, double& x, double&) { a.SetAxisSpeed_and_Mode(s, x); }},
    {"SetAxisSpeedFast", "Set_Contouring_Velocity",
     [](TAxisSingle& a, double s, double& x, double&) { a.SetAxisSpeedFast(s, x); }},
    {"SetAxisSpeedAcc_and_Mode", "Set_ModeCountouring_and_Velocity",
     [](TAxisSingle& a, double s, double& x, double& y) { a.SetAxisSpeedAcc_and_Mode(s, x, y); }},
    {"SetAxisSpeedAccFast", "Set_Contouring_Velocity",
     [](TAxisSingle& a, double s, double& x, double& y) { a.SetAxisSpeedAccFast(s, x, y); }},
};

using AxisMoves = AxisTest;

// Below 60 arcsec/s the expected acceleration is speed / 0.1 s, above it speed / 0.5 s capped at
// the 1°/s² maximum. Sidereal rate: 15.041 x 74.074 = 1114.2 counts/s, so 11141.5 counts/s². At
// -3600 arcsec/s: 266666.7 counts/s, where 533333 is capped to 266666.7. DirPositif false flips
// the velocity's sign but not the acceleration's.
TEST_F(AxisMoves, VelocitySettersSendSignedCountsAndTheBandAcceleration) {
    for (bool dirPositif : {true, false}) {
        auto p = TestAxisSettings();
        p.DirPositif = dirPositif;
        make(p);
        connect();
        const double sign = dirPositif ? 1.0 : -1.0;
        for (const auto& s : kSetters) {
            for (double asec : {kSidereal, -3600.0}) {
                drive->clear();
                double x = 0, y = 0;
                s.call(*axis, asec, x, y);
                const double v = sign * asec * kCountsPerArcsec;
                const double a = std::fabs(v) < 60 * kCountsPerArcsec ? std::fabs(v) / 0.1
                                                                      : std::min(std::fabs(v) / 0.5, kCountsPerDegree);
                const auto call = drive->last(s.driveCall);
                ASSERT_TRUE(call) << s.name;
                EXPECT_EQ(drive->commands(), std::vector<std::string>{s.driveCall}) << s.name;
                EXPECT_NEAR(call->args[0], a, 1e-9) << s.name << " " << asec;
                EXPECT_NEAR(call->args[1], v, 1e-9) << s.name << " " << asec;
                // The Acc setters return velocity and acceleration in counts; the other two return
                // the velocity in the drive's scale, about 6.711 per count/s, so 1114.2 counts/s
                // gives about 7477.
                if (std::string(s.name).find("Acc") != std::string::npos) {
                    EXPECT_NEAR(x, v, 1e-9) << s.name;
                    EXPECT_NEAR(y, a, 1e-9) << s.name;
                } else {
                    EXPECT_NEAR(x, 102.4e-6 * v * 65536.0, 1e-9) << s.name << ": drive velocity not returned";
                }
            }
        }
    }
}

// The limit is 5 x 3600 = 18000 arcsec/s in either direction, and the limit itself passes. NaN
// needs its own case because every ordered comparison with it is false, so a plain "greater than
// the maximum" test would let it through.
TEST_F(AxisMoves, UnsafeSpeedsNeverReachTheDrive) {
    connect();
    const double maxAsec = 5.0 * 3600.0;
    for (const auto& s : kSetters) {
        for (double bad : {std::nan(""), kInf, -kInf, maxAsec * 1.001, -maxAsec * 1.001}) {
            drive->clear();
            double x = 0, y = 0;
            EXPECT_THROW(s.call(*axis, bad, x, y), EAxisCommandRefused) << s.name << " " << bad;
            EXPECT_TRUE(drive->commands().empty()) << s.name << " " << bad;
        }
        double x = 0, y = 0;
        EXPECT_NO_THROW(s.call(*axis, -maxAsec, x, y)) << s.name << ": the maximum itself is allowed";
    }
}

TEST_F(AxisMoves, PositionMoveUsesTheSpeedAndTheMaximumAcceleration) {
    connect();
    // A quarter turn backwards: the sign is in the target, while speed (533333.3 counts/s) and
    // acceleration (266666.7 counts/s²) are sent as magnitudes.
    axis->GoToPosition(-24'000'000, 2.0);
    const auto call = drive->last("GotoPosition");
    ASSERT_TRUE(call);
    EXPECT_EQ(call->args[0], -24'000'000);
    EXPECT_NEAR(call->args[1], 2.0 * kCountsPerDegree, 1e-6);
    EXPECT_NEAR(call->args[2], 1.0 * kCountsPerDegree, 1e-6);
    // The acceleration is read at each use.
    maxAcc.set(0.5);
    axis->GoToPosition(0, 5.0);
    EXPECT_NEAR(drive->last("GotoPosition")->args[2], 0.5 * kCountsPerDegree, 1e-6);
}

// Here the speed is a magnitude, so zero and negative values are refused as well as those above
// 5°/s.
TEST_F(AxisMoves, UnsafePositionMovesNeverReachTheDrive) {
    connect();
    for (double bad : {std::nan(""), kInf, 0.0, -1.0, 5.01}) {
        EXPECT_THROW(axis->GoToPosition(1000, bad), EAxisCommandRefused) << bad;
    }
    // The connection already accepted 1.0, so only a check made at the move itself can catch this.
    // The speed of 1.0 is valid, which leaves the acceleration as the reason for the refusal.
    maxAcc.set(0.0);  // changed after connection
    EXPECT_THROW(axis->GoToPosition(1000, 1.0), EAxisCommandRefused);
    EXPECT_TRUE(drive->commands().empty());
}

TEST_F(AxisMoves, RawVelocityIsBoundedByTheMaximumSpeed) {
    auto p = TestAxisSettings();
    p.MaxSpeedDegSec = 0.5;
    make(p);
    connect();
    // 0.5°/s is 133333.3 counts/s, or 894784.85 in drive units. The cast truncates to 894784,
    // which is accepted, while 894786 is beyond the maximum.
    const double rawMax = 102.4e-6 * 0.5 * kCountsPerDegree * 65536.0;
    const auto limit = static_cast<std::int32_t>(rawMax);
    EXPECT_NO_THROW(axis->SetAxisSpeedDirect(limit));
    EXPECT_NO_THROW(axis->SetAxisSpeedDirect(-limit));
    EXPECT_THROW(axis->SetAxisSpeedDirect(limit + 2), EAxisCommandRefused);
    EXPECT_THROW(axis->SetAxisSpeedDirect(-limit - 2), EAxisCommandRefused);
    // Four commands were tried but only the two accepted ones may be in the record.
    std::vector<std::string> expected(2, "SetVelocityDirect");
    EXPECT_EQ(drive->commands(), expected);
}

// The configured error is raised to a floor of 10000: 2000 becomes 10000, while 50000 goes through
// unchanged. With the stop switched off both protections are disabled, and the limit of -1 only
// tells the loop that there is no argument to check.
TEST_F(AxisMoves, ErrorLimitSwitch) {
    const struct {
        bool stop;
        std::uint32_t maxError;
        std::vector<std::string> commands;
        double limit;
    } cases[] = {
        {true, 2000, {"Enable_PositionErrorLimit", "EnableController_Error_CaseOverMotion"}, 10000},
        {true, 50000, {"Enable_PositionErrorLimit", "EnableController_Error_CaseOverMotion"}, 50000},
        {false, 50000, {"Disable_PositionErrorLimit", "DisableController_Error_CaseOverMotion"}, -1},
    };
    for (const auto& c : cases) {
        auto p = TestAxisSettings();
        p.ParamsMiscION.DoStopIfErrorLarge = c.stop;
        p.ParamsMiscION.MaxTrackingError = c.maxError;
        make(p);
        connect();
        axis->SetMaxErrorMotion_If_Set();
        EXPECT_EQ(drive->commands(), c.commands) << c.maxError;
        if (c.limit > 0) {
            EXPECT_EQ(drive->last("Enable_PositionErrorLimit")->args[0], c.limit);
        }
    }
}

TEST_F(AxisMoves, EventResetsClearTheRightBits) {
    connect();
    axis->ResetEventMotionCompleted();
    // 0xFFFE has only bit 0 at zero, whereas the error reset sends 0, with every bit at zero, and
    // then clears the drive's fault status as its last command.
    EXPECT_EQ(drive->last("ResetEventStatus")->args[0], 0xFFFE);
    axis->ResetErrorFlags();
    EXPECT_EQ(drive->last("ResetEventStatus")->args[0], 0);
    EXPECT_EQ(drive->commands().back(), "ClearDriveFaultStatus");
}

}  // namespace
}  // namespace zarvik::test
