// Settings the runner changes while the axis is connected.
#include <gtest/gtest.h>

#include <cmath>

#include "axis_fixture.h"

namespace zarvik::test {
namespace {

using AxisSettingsChange = AxisTest;

// The speed calls take arcseconds per second, so 6.0 * 3600.0 asks for 6°/s. The first refusal
// shows the maximum really lay below that; without it, the later acceptance would prove nothing.
TEST_F(AxisSettingsChange, RaisedMaximumSpeedIsTakenAtOnce) {
    connect();
    double cpc = 0.0;
    EXPECT_THROW(axis->SetAxisSpeedFast(6.0 * 3600.0, cpc), EAxisCommandRefused);
    axis->SetMaxSpeedDegSec(8.0);
    EXPECT_EQ(axis->MaxSpeedDegSec(), 8.0);
    EXPECT_EQ(axis->MaxSpeedArcsecPerSec(), 8.0 * 3600.0);
    EXPECT_NO_THROW(axis->SetAxisSpeedFast(6.0 * 3600.0, cpc));
    EXPECT_NEAR(drive->last("Set_Contouring_Velocity")->args[1], 6.0 * kCountsPerDegree, 1e-6);
    EXPECT_EQ(axis->Settings().MaxSpeedDegSec, 8.0);
    for (double bad : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_THROW(axis->SetMaxSpeedDegSec(bad), EAxisCommandRefused) << bad;
    // A refused value must leave the accepted 8°/s in force, not zero or the last value tried.
    EXPECT_EQ(axis->MaxSpeedDegSec(), 8.0);
}

TEST_F(AxisSettingsChange, RewrittenDirectionTurnsTheCommandedSense) {
    connect();
    double cpc = 0.0;
    axis->SetAxisSpeed_and_Mode(15.0, cpc);
    // The fake drive records acceleration in args[0] and velocity in args[1].
    const double forward = drive->last("Set_ModeCountouring_and_Velocity")->args[1];
    EXPECT_GT(forward, 0.0);
    axis->SetDirPositif(false);
    EXPECT_FALSE(axis->DirPositif());
    EXPECT_FALSE(axis->Settings().DirPositif);
    // The same 15"/s is commanded again because the check reads a newly sent command. Only the
    // sign may differ, hence the exact comparison.
    axis->SetAxisSpeed_and_Mode(15.0, cpc);
    EXPECT_EQ(drive->last("Set_ModeCountouring_and_Velocity")->args[1], -forward);
}

}  // namespace
}  // namespace zarvik::test
