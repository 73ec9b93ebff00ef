/*
 * Gives the library its extended-precision trigonometry. Sine and cosine share one reduction to an
 * eighth turn either side of zero, SINCOS and TANGENTE build on them, and the inverse functions
 * rest on atan, with arguments that would divide by zero kept apart.
 */
#include "orbit_library/angle_functions.h"

#include <cmath>

namespace pendrax {

Real INT(Real x) { return std::trunc(x); }

Real FRAC(Real x) { return x - std::trunc(x); }

namespace {

// x within [-π/4, π/4] and its quadrant.
Real Reduce(Real x, int& quadrant) {
    const Real r = std::remainder(x, kTwoPi);
    const Real t = r * (2.0L / kPi);
    // Rounds to the nearest quarter turn. For x = 3, t is about 1.91 and q is 2, leaving 3 - π =
    // -0.1416; Sin then returns -sin(-0.1416) = 0.1411. The mask below maps a negative q such as
    // -1 to quadrant 3.
    const int q = t >= 0.0L ? static_cast<int>(t + 0.5L) : -static_cast<int>(0.5L - t);
    quadrant = q & 3;
    return r - q * (kPi / 2.0L);
}

}  // namespace

Real Sin(Real x) {
    // Infinity and NaN must not reach Reduce, where converting a NaN to int is undefined.
    if (!std::isfinite(x)) return std::sin(x);
    int quadrant = 0;
    const Real y = Reduce(x, quadrant);
    switch (quadrant) {
        case 0:
            return std::sin(y);
        case 1:
            return std::cos(y);
        case 2:
            return -std::sin(y);
        default:
            return -std::cos(y);
    }
}

Real Cos(Real x) {
    if (!std::isfinite(x)) return std::cos(x);
    int quadrant = 0;
    const Real y = Reduce(x, quadrant);
    switch (quadrant) {
        case 0:
            return std::cos(y);
        case 1:
            return -std::sin(y);
        case 2:
            return -std::cos(y);
        default:
            return std::sin(y);
    }
}

SinCos SINCOS(Real x) { return {Sin(x), Cos(x)}; }

Real TANGENTE(Real x) { return Sin(x) / Cos(x); }

Real ARCSIN(Real x) {
    if (std::fabs(x) >= 1.0L) return x > 0.0L ? kPi / 2.0L : -kPi / 2.0L;
    return std::atan(x / std::sqrt(1.0L - x * x));
}

Real ARCCOS(Real x) {
    if (std::fabs(x) >= 1.0L) return x > 0.0L ? 0.0L : kPi;
    return kPi / 2.0L - std::atan(x / std::sqrt(1.0L - x * x));
}

Real ARCTAN2(Real y, Real x) {
    // atan covers only half a turn, so the sign of y picks the half: x = -1, y = -1 gives 3π/2 -
    // π/4 = 5π/4.
    if (y > 0.0L) return kPi / 2.0L - std::atan(x / y);
    if (y < 0.0L) return 3.0L * kPi / 2.0L - std::atan(x / y);
    return x >= 0.0L ? 0.0L : kPi;
}

Real MODULO_2PI(Real x) { return FRAC(FRAC(x / kTwoPi) + 1.0L) * kTwoPi; }

// Adding 1 lifts negative fractions: -90 gives -0.25, then 0.75, hence 270.
Real MODULO_360(Real x) { return FRAC(FRAC(x / 360.0L) + 1.0L) * 360.0L; }

signed char SIGNE(Real x) { return x > 0.0L ? 1 : (x < 0.0L ? -1 : 0); }

Real MINIMUM(Real a, Real b) { return b > a ? a : b; }

Real MAXIMUM(Real a, Real b) { return b >= a ? b : a; }

}  // namespace pendrax
