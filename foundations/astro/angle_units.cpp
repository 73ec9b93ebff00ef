#include "foundations/astro/angle_units.h"

#include <cmath>

namespace zarvik {

void NormalizeAngle2Pi(double& x) {
    if (std::fabs(x) > 100.0) {
        x -= std::trunc(x / kTwoPi) * kTwoPi;
        // Far beyond a turn the product above misses by many turns (1.2345e30
        // leaves about 1e14), which the loops below would take forever to remove.
        if (std::fabs(x) > 100.0) x = std::fmod(x, kTwoPi);
    }
    while (x < 0.0) x += kTwoPi;
    while (x >= kTwoPi) x -= kTwoPi;
}

void NormalizeAnglePi(double& x) {
    if (std::fabs(x) > 100.0) NormalizeAngle2Pi(x);
    while (x < -kPi) x += kTwoPi;
    while (x >= kPi) x -= kTwoPi;
}

double NormalizeDegrees(double x) {
    x -= std::trunc(x / 360.0) * 360.0;
    // As in NormalizeAngle2Pi: a huge value must not leave the loops many turns to remove.
    if (std::fabs(x) > 36000.0) x = std::fmod(x, 360.0);
    while (x < 0.0) x += 360.0;
    while (x > 360.0) x -= 360.0;
    return x;
}

double AngleDiffPi(double a, double b) {
    const double d = a - b;
    if (d < -kPi) return a + kTwoPi - b;
    if (d > kPi) return a - (b + kTwoPi);
    return d;
}

double AbsAngleDiffDeg(double a, double b) {
    const double gap = std::fabs(a - b);
    return gap <= 180.0 ? gap : 360.0 - gap;
}

}  // namespace zarvik
