#pragma once
// The motor angles of a simulated mount whose drives run in other processes:
// each drive keeps a position file with the counts its axis has turned (see
// simulators/position_file.h), and the box turns its attitude by as much, the
// way the mount's own attitude computation turns counts into motor angles.
#include <array>
#include <mutex>
#include <string>

#include "simulators/accelerometer_box/box_geometry.h"

namespace zarvik::sim {

struct FollowedAxis {
    std::string PositionFile;
    double CountsPerTurn = 96000000.0;  // counts for one turn of the axis
    // As the axis's setting of that name: with it, growing counts turn the
    // motor angle down (the counts' direction as defined on the east side of
    // the pier).
    bool DirPositif = false;
};

class DriveFollower {
public:
    // `atZero`: the motor angles while both axes stand at 0 counts turned.
    DriveFollower(const BoxMotorAngles& atZero, FollowedAxis axis1, FollowedAxis axis2);

    // Reads both files. An axis whose file is missing, or holds no number,
    // keeps the counts last read (0 before any).
    BoxMotorAngles MotorAngles();

private:
    BoxMotorAngles atZero_;
    std::array<FollowedAxis, 2> axes_;
    std::mutex lock_;
    std::array<double, 2> counts_{};
};

}  // namespace zarvik::sim
