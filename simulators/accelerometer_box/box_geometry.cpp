#include "simulators/accelerometer_box/box_geometry.h"

#include <algorithm>
#include <cmath>

#include "foundations/astro/angle_units.h"

namespace zarvik::sim {

namespace {

double wrapPi(double a) {
    a = std::remainder(a, 2.0 * kPi);
    return a;
}

double wrap2Pi(double a) {
    a = std::fmod(a, 2.0 * kPi);
    return a < 0.0 ? a + 2.0 * kPi : a;
}

// Right-hand rotation of v by angle about the unit axis u (Rodrigues).
BoxVector rotate(const BoxVector& u, const BoxVector& v, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    const double dot = u.x * v.x + u.y * v.y + u.z * v.z;
    const BoxVector cross{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return {v.x * c + cross.x * s + u.x * dot * (1.0 - c), v.y * c + cross.y * s + u.y * dot * (1.0 - c),
            v.z * c + cross.z * s + u.z * dot * (1.0 - c)};
}

}  // namespace

BoxGravity GravityFromMotorAngles(const BoxMotorAngles& motors, double latitude_rad) {
    // Local frame: z up, the polar axis rises at the latitude in the x-z plane.
    const double phi = std::fabs(latitude_rad);
    const BoxVector polarAxis{-std::cos(phi), 0.0, std::sin(phi)};
    const BoxVector decAxis{0.0, 1.0, 0.0};
    const BoxVector up{0.0, 0.0, 1.0};

    const double hourAngle = kPi / 2.0 - motors.Motor1_rad;
    const double tubeAngle = kPi / 2.0 - motors.Motor2_rad;

    // "Up" in the polar-axis frame turned by the hour angle.
    const BoxVector polar{std::cos(phi) * std::cos(hourAngle), std::cos(phi) * std::sin(hourAngle), std::sin(phi)};
    // "Up" in the tube frame: undo the hour-angle turn, then the tube's turn
    // about the declination axis.
    const BoxVector tube = rotate(decAxis, rotate(polarAxis, up, hourAngle), -(phi - tubeAngle - kPi / 2.0));

    // Each sensor sits in its own orientation on its axis.
    BoxGravity g;
    g.Sensor1 = {-polar.x, polar.y, -polar.z};
    g.Sensor2 = {tube.z, -tube.x, -tube.y};
    return g;
}

BoxMotorAngles MotorAnglesFromSky(double hourAngle_rad, double declination_rad, bool westSideOfPier,
                                  double latitude_rad) {
    double mechHourAngle = 0.0;
    double tubeAngle = 0.0;
    if (latitude_rad >= 0.0) {
        if (westSideOfPier) {
            mechHourAngle = wrapPi(hourAngle_rad - kPi);
            tubeAngle = -declination_rad + kPi;
        } else {
            mechHourAngle = hourAngle_rad;
            tubeAngle = declination_rad;
        }
    } else {
        if (westSideOfPier) {
            mechHourAngle = wrapPi(-hourAngle_rad);
            tubeAngle = -declination_rad;
        } else {
            mechHourAngle = wrapPi(-hourAngle_rad - kPi);
            tubeAngle = declination_rad + kPi;
        }
    }
    return {wrap2Pi(kPi / 2.0 - mechHourAngle), wrap2Pi(kPi / 2.0 - tubeAngle)};
}

std::array<std::int16_t, 3> ToCounts(const BoxVector& v, double countsPerG) {
    const auto one = [&](double c) {
        const double n = std::nearbyint(c * countsPerG);
        return static_cast<std::int16_t>(std::clamp(n, -32768.0, 32767.0));
    };
    return {one(v.x), one(v.y), one(v.z)};
}

}  // namespace zarvik::sim
