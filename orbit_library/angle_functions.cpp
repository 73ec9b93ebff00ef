#include "orbit_library/angle_functions.h"

#include <cmath>

namespace pendrax {

Real INT(Real x) { return std::trunc(x); }

Real FRAC(Real x) { return x - std::trunc(x); }

SinCos SINCOS(Real x) { return {std::sin(x), std::cos(x)}; }

Real TANGENTE(Real x) { return std::sin(x) / std::cos(x); }

Real ARCSIN(Real x) {
    if (std::fabs(x) >= 1.0L) return x > 0.0L ? kPi / 2.0L : -kPi / 2.0L;
    return std::atan(x / std::sqrt(1.0L - x * x));
}

Real ARCCOS(Real x) {
    if (std::fabs(x) >= 1.0L) return x > 0.0L ? 0.0L : kPi;
    return kPi / 2.0L - std::atan(x / std::sqrt(1.0L - x * x));
}

Real ARCTAN2(Real y, Real x) {
    if (y > 0.0L) return kPi / 2.0L - std::atan(x / y);
    if (y < 0.0L) return 3.0L * kPi / 2.0L - std::atan(x / y);
    return x >= 0.0L ? 0.0L : kPi;
}

Real MODULO_2PI(Real x) { return FRAC(FRAC(x / kTwoPi) + 1.0L) * kTwoPi; }

Real MODULO_360(Real x) { return FRAC(FRAC(x / 360.0L) + 1.0L) * 360.0L; }

signed char SIGNE(Real x) { return x > 0.0L ? 1 : (x < 0.0L ? -1 : 0); }

Real MINIMUM(Real a, Real b) { return b > a ? a : b; }

Real MAXIMUM(Real a, Real b) { return b >= a ? b : a; }

}  // namespace pendrax
