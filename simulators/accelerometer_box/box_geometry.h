#pragma once
// Gravity as the box's two sensors see it, from the mount's attitude.
//
// Sensor 1 turns with the polar axis, sensor 2 with the declination axis. The
// mount is described by its two motor angles (radians, the convention of the
// mount's own attitude computation: axis 1 at pi/2 minus the mechanical hour
// angle, axis 2 at pi/2 minus the tube's angle about the declination axis) and
// the site latitude. A southern site is the mirror image of a northern one, so
// only |latitude| enters the frames.
#include <array>
#include <cstdint>

namespace zarvik::sim {

struct BoxVector {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// Unit "up" vectors (what an accelerometer at rest reads) in each sensor's frame.
struct BoxGravity {
    BoxVector Sensor1;
    BoxVector Sensor2;
};

struct BoxMotorAngles {
    double Motor1_rad = 0.0;
    double Motor2_rad = 0.0;
};

BoxGravity GravityFromMotorAngles(const BoxMotorAngles& motors, double latitude_rad);

// Motor angles of a German mount pointing at the given hour angle and
// declination with its tube on the given side of the pier.
BoxMotorAngles MotorAnglesFromSky(double hourAngle_rad, double declination_rad, bool westSideOfPier,
                                  double latitude_rad);

// Scales a unit vector to the box's counts, rounded and kept within int16.
std::array<std::int16_t, 3> ToCounts(const BoxVector& v, double countsPerG);

}  // namespace zarvik::sim
