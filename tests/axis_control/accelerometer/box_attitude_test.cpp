// The whole road: the simulated box at a known attitude, its readings fetched
// over loopback, the attitude computed from the snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "axis_control/accelerometer/compute_accelerometer.h"
#include "axis_control/accelerometer/tcp_talker_accelero.h"
#include "simulators/accelerometer_box/accelerometer_box.h"

namespace zarvik {
namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

TEST(BoxAttitude, SnapshotFromTheBoxGivesBackItsAttitude) {
    sim::AccelerometerBoxSimulator box;
    TAcceleroLinkSettings settings;
    settings.Port = box.Port();
    TTalkerTCPAccelero talker({127, 0, 0, 1}, settings);

    struct Case {
        double lat, ha, dec;
        bool west;
    };
    for (const Case& c : {Case{48.0, -40.0, 22.0, true}, Case{48.0, 75.0, -10.0, false},
                          Case{-31.0, 120.0, -50.0, true}, Case{-31.0, -5.0, 10.0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.lat << " " << c.ha << " " << c.dec << " " << c.west);
        box.SetSky(c.ha * kDeg, c.dec * kDeg, c.west, c.lat * kDeg);
        talker.GetImmediateDatas();
        TDataSetPeriodicAbsPos snap;
        ASSERT_TRUE(talker.GetAllData(snap));
        ASSERT_TRUE(snap.ValidData);

        TComputeAccelerometer compute;
        compute.Init(float(c.lat * kDeg));
        TParamOutAcceleroAbsPos r;
        compute.ComputeAllParams(snap.AcceleroDatas.Axe1, snap.AcceleroDatas.Axe2, r);
        ASSERT_TRUE(r.DataValid) << r.ErrorStr;
        EXPECT_EQ(r.WestSideOfPier, c.west);
        EXPECT_NEAR(std::remainder(r.AHCalcul - c.ha * kDeg, 2 * std::numbers::pi), 0.0, 0.005 * kDeg);
        EXPECT_NEAR(r.DecliCalcul, c.dec * kDeg, 0.005 * kDeg);
    }
}

}  // namespace
}  // namespace zarvik
