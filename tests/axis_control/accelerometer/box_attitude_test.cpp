// The whole road: the simulated box at a known attitude, its readings fetched
// over loopback, the attitude computed from the snapshot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

#include "axis_control/accelerometer/compute_accelerometer.h"
#include "axis_control/accelerometer/tcp_talker_accelero.h"
#include "axis_control/runner/sky_geometry.h"
#include "simulators/accelerometer_box/accelerometer_box.h"
#include "simulators/accelerometer_box/drive_follower.h"
#include "simulators/position_file.h"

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

// The box of the demo run, following the drives' turned counts, and the
// mount's own reckoning of those counts from a reference taken on the box
// agree: same hour angle, declination and pier side, on either side, across
// the pole, north and south, for the axes' default directions.
TEST(BoxAttitude, TheBoxFollowingTheDrivesAgreesWithTheMountsCounts) {
    char folder[] = "/tmp/box-agrees-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file1 = std::string(folder) + "/axis1", file2 = std::string(folder) + "/axis2";
    constexpr double kCountsPerTurn = 96000000.0;
    constexpr double kPi = std::numbers::pi;

    struct Case {
        double lat, ha, dec;  // degrees, where the box starts
        bool west;
        double counts1, counts2;
    };
    const Case cases[] = {
        {45.5, 20.0, 30.0, false, 10000000.0, 0.0},
        {45.5, 20.0, 30.0, false, 0.0, 8000000.0},
        {45.5, 20.0, 30.0, false, -20000000.0, -30000000.0},
        {45.5, 20.0, 30.0, false, 5000000.0, 20000000.0},  // over the pole
        {45.5, -60.0, 10.0, true, 12000000.0, 9000000.0},
        {45.5, -60.0, 10.0, true, -7000000.0, -40000000.0},
        {-33.0, 40.0, -20.0, false, 11000000.0, 6000000.0},
        {-33.0, -30.0, -50.0, true, -9000000.0, -5000000.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.lat << " " << c.ha << " " << c.dec << " " << c.west << " "
                                          << c.counts1 << " " << c.counts2);
        const double lat = c.lat * kDeg;
        const sim::BoxMotorAngles start = sim::MotorAnglesFromSky(c.ha * kDeg, c.dec * kDeg, c.west, lat);
        sim::DriveFollower follower(start, {file1, kCountsPerTurn, false}, {file2, kCountsPerTurn, true});
        ASSERT_EQ(sim::WritePositionFile(file1, c.counts1), "");
        ASSERT_EQ(sim::WritePositionFile(file2, c.counts2), "");
        const sim::BoxGravity g = sim::GravityFromMotorAngles(follower.MotorAngles(), lat);
        const auto counts = [](const sim::BoxVector& v) {
            const auto a = sim::ToCounts(v, sim::kBoxCountsPerG);
            return TAcceleroData{a[0], a[1], a[2]};
        };
        TComputeAccelerometer compute;
        compute.Init(float(lat));
        TParamOutAcceleroAbsPos box;
        compute.ComputeAllParams(counts(g.Sensor1), counts(g.Sensor2), box);
        ASSERT_TRUE(box.DataValid) << box.ErrorStr;

        // The mount, synchronised on the box's start with its drives at 0
        // counts, at sidereal time 0 (right ascension = -hour angle).
        TMountGeometry geometry;
        geometry.Mount = Equatorial_GermanMount;
        geometry.HemSud = lat < 0.0;
        geometry.SideDefineEncDir = EastSideOfPier;
        geometry.Axis1 = {2.0 * kPi / kCountsPerTurn, -1.0};
        geometry.Axis2 = {2.0 * kPi / kCountsPerTurn, 1.0};
        TReferenceAstro_Pos ref;
        ref.DateRef = 47000.25;
        ref.Alpha_App = std::remainder(-c.ha * kDeg, 2 * kPi);
        ref.Delta_App = c.dec * kDeg;
        ref.PierSideRef = c.west ? WestSideOfPier : EastSideOfPier;
        const TEquatorialReading mount =
            EquatorialFromCounts(geometry, ref, ref.PierSideRef, std::int32_t(c.counts1), std::int32_t(c.counts2),
                                 ref.DateRef);

        EXPECT_NEAR(std::remainder(-double(box.AHCalcul) - mount.Alpha, 2 * kPi), 0.0, 0.02 * kDeg);
        EXPECT_NEAR(double(box.DecliCalcul), mount.Delta, 0.02 * kDeg);
        EXPECT_EQ(box.WestSideOfPier ? WestSideOfPier : EastSideOfPier, mount.Side);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace zarvik
