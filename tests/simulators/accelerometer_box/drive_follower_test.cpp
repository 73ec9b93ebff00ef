// The box of the demo run following the simulated drives through their
// position files.
#include "simulators/accelerometer_box/drive_follower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

#include "simulators/accelerometer_box/accelerometer_box.h"
#include "simulators/position_file.h"

namespace zarvik::sim {
namespace {

constexpr double kPi = std::numbers::pi;

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "box-follow-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder() { std::filesystem::remove_all(path_); }
    std::string file(const char* name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

void putText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(PositionFile, OnlyOneWholeNumberIsRead) {
    const ScratchFolder scratch;
    const std::string path = scratch.file("axis");
    struct Case {
        const char* text;
        std::optional<double> counts;
    } cases[] = {
        {"123456.500\n", 123456.5},
        {"-96000000.000\n", -96000000.0},
        {"0\n", 0.0},
        {"123456.5", std::nullopt},  // cut short before its newline
        {"12", std::nullopt},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {"12 34\n", std::nullopt},
        {" 12\n", std::nullopt},
        {"abc\n", std::nullopt},
        {"nan\n", std::nullopt},
        {"1e999\n", std::nullopt},
        {"12\n\n", std::nullopt},
        {"1234567890123456789012345678901234567890123456789012345678901234567890\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        putText(path, c.text);
        EXPECT_EQ(ReadPositionFile(path), c.counts);
    }
    EXPECT_EQ(ReadPositionFile(scratch.file("missing")), std::nullopt);
}

TEST(PositionFile, WrittenWholeOrNotAtAll) {
    const ScratchFolder scratch;
    const std::string path = scratch.file("axis");
    for (const double counts : {0.0, 1.25, -48000000.0, 2147483647.0}) {
        EXPECT_EQ(WritePositionFile(path, counts), "");
        EXPECT_EQ(ReadPositionFile(path), counts);
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A failed write says why and leaves the last whole file as it was.
    EXPECT_NE(WritePositionFile(path, std::nan("")), "");
    EXPECT_NE(WritePositionFile(scratch.file("no-such-folder/axis"), 5.0).find("no-such-folder"), std::string::npos);
    EXPECT_EQ(ReadPositionFile(path), 2147483647.0);
}

// The readings the box should send for the given motor angles.
std::array<std::array<std::int16_t, 3>, 2> expectedCounts(const BoxMotorAngles& m, double latitude) {
    const BoxGravity g = GravityFromMotorAngles(m, latitude);
    return {ToCounts(g.Sensor1, kBoxCountsPerG), ToCounts(g.Sensor2, kBoxCountsPerG)};
}

TEST(DriveFollower, TheBoxTurnsWithTheDrivesCounts) {
    const ScratchFolder scratch;
    const double latitude = 45.5 * kPi / 180.0;
    const BoxMotorAngles start = MotorAnglesFromSky(0.3, 0.4, false, latitude);
    FollowedAxis axis1{scratch.file("axis1"), 96000000.0, false};
    FollowedAxis axis2{scratch.file("axis2"), 4000000.0, true};
    auto follower = std::make_shared<DriveFollower>(start, axis1, axis2);
    AccelerometerBoxSimulator box;
    box.SetMotorAngleSource([follower] { return follower->MotorAngles(); }, latitude);
    const auto reads = [&] { return std::array{box.Sensor1Counts(), box.Sensor2Counts()}; };

    // No file yet: the attitude given at the start.
    EXPECT_EQ(reads(), expectedCounts(start, latitude));

    // Axis 1 counts against its direction turn its motor angle up, axis 2
    // counts with its direction turn its angle down, a whole turn per turn's counts.
    struct Case {
        double counts1, counts2;
        double turn1, turn2;  // of each motor angle, turns
    } cases[] = {
        {24000000.0, 0.0, 0.25, 0.0},
        {24000000.0, 1000000.0, 0.25, -0.25},
        {-12000000.0, -3000000.0, -0.125, 0.75},
        {96000000.0 * 3.0, 0.0, 3.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.counts1 << " " << c.counts2);
        ASSERT_EQ(WritePositionFile(axis1.PositionFile, c.counts1), "");
        ASSERT_EQ(WritePositionFile(axis2.PositionFile, c.counts2), "");
        const BoxMotorAngles moved{start.Motor1_rad + 2 * kPi * c.turn1, start.Motor2_rad + 2 * kPi * c.turn2};
        EXPECT_EQ(reads(), expectedCounts(moved, latitude));
    }
    // Turning the axes moves the readings (a quarter turn is far from 0).
    ASSERT_EQ(WritePositionFile(axis1.PositionFile, 24000000.0), "");
    ASSERT_EQ(WritePositionFile(axis2.PositionFile, 1000000.0), "");
    const auto kept = reads();
    EXPECT_NE(kept, expectedCounts(start, latitude));

    // A file cut short, emptied, filled with anything or gone: the last
    // attitude stays, and the box goes on answering.
    for (const char* text : {"2400", "", "garbage\n"}) {
        putText(axis1.PositionFile, text);
        EXPECT_EQ(reads(), kept) << text;
    }
    std::filesystem::remove(axis1.PositionFile);
    std::filesystem::remove(axis2.PositionFile);
    EXPECT_EQ(reads(), kept);
    // Back again, it is followed again.
    ASSERT_EQ(WritePositionFile(axis1.PositionFile, 0.0), "");
    ASSERT_EQ(WritePositionFile(axis2.PositionFile, 0.0), "");
    EXPECT_EQ(reads(), expectedCounts(start, latitude));
}

}  // namespace
}  // namespace zarvik::sim
