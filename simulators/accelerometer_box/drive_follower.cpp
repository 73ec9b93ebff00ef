/*
 * Turns the counts in two drives' position files into motor angles: each call refreshes the
 * remembered counts under the lock, copies them, and adds each axis's signed share of a turn to
 * its angle at zero counts.
 */
#include "simulators/accelerometer_box/drive_follower.h"

#include <utility>

#include "foundations/astro/angle_units.h"
#include "simulators/position_file.h"

namespace zarvik::sim {

DriveFollower::DriveFollower(const BoxMotorAngles& atZero, FollowedAxis axis1, FollowedAxis axis2)
    : atZero_(atZero), axes_{std::move(axis1), std::move(axis2)} {}

BoxMotorAngles DriveFollower::MotorAngles() {
    std::array<double, 2> counts;
    {
        std::lock_guard g(lock_);
        for (std::size_t i = 0; i < axes_.size(); ++i)
            if (const auto read = ReadPositionFile(axes_[i].PositionFile)) counts_[i] = *read;
        counts = counts_;
    }
    const auto turned = [&](std::size_t i) {
        // 24000000 of 96000000 counts add pi/2, or take it off when DirPositif is set.
        const double sign = axes_[i].DirPositif ? -1.0 : 1.0;
        return sign * 2.0 * kPi * counts[i] / axes_[i].CountsPerTurn;
    };
    return {atZero_.Motor1_rad + turned(0), atZero_.Motor2_rad + turned(1)};
}

}  // namespace zarvik::sim
