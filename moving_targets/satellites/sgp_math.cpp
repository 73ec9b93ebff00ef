/*
 * Supplies the scalar and vector arithmetic of the satellite code, with vectors that carry their
 * length in a fourth slot. The inverse functions build on one another, so the clamping in the
 * arcsine also covers the arccosine and the angle between two vectors.
 */
#include "moving_targets/satellites/sgp_math.h"
#include "foundations/astro/angle_units.h"

#include <cmath>
#include <stdexcept>

namespace zarvik {

namespace {
}  // namespace

double SignOfReal(double x) {
    if (x > 0.0) return 1.0;
    if (x < 0.0) return -1.0;
    return 0.0;
}

double CubeOf(double x) { return x * x * x; }

double PowerOf(double base, double exponent) {
    if (!(base > 0.0)) throw std::domain_error("s_power error");
    return std::exp(exponent * std::log(base));
}

double DegToRad(double deg) { return deg * kPi / 180.0; }

double RadToDeg(double rad) { return rad * 180.0 / kPi; }

double TangentOf(double x) { return std::sin(x) / std::cos(x); }

double ArcSineSafe(double x) {
    if (std::fabs(x) < 1.0) return std::atan(x / std::sqrt(1.0 - x * x));
    return SignOfReal(x) * kPi / 2.0;
}

double ArcCosineSafe(double x) { return kPi / 2.0 - ArcSineSafe(x); }

// For −30 and 360 the truncated quotient is 0, the remainder stays −30 and the correction gives
// 330.
double ModuloPositive(double value, double divisor) {
    double r = value - std::trunc(value / divisor) * divisor;
    if (r < 0.0) r += divisor;
    return r;
}

double ModuloTwoPi(double x) { return ModuloPositive(x, kTwoPi); }

double ArcTanOfSinCos(double sinx, double cosx) {
    if (cosx == 0.0) return sinx > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    if (cosx > 0.0) return std::atan(sinx / cosx);
    // The arctangent can't tell opposite directions apart: (1, −1) gives −π/4, and adding π gives
    // 3π/4.
    return std::atan(sinx / cosx) + kPi;
}

void VectorMagnitude(Tvector4& v) { v[3] = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

void VectorDifference(const Tvector4& a, const Tvector4& b, Tvector4& r) {
    for (int i = 0; i < 3; ++i) r[i] = a[i] - b[i];
    VectorMagnitude(r);
}

void VectorScale(double k, const Tvector4& a, Tvector4& r) {
    for (int i = 0; i < 3; ++i) r[i] = k * a[i];
    // Scales the stored length instead of measuring again, so a[3] must be filled beforehand.
    r[3] = std::fabs(k) * a[3];
}

double VectorDot(const Tvector4& a, const Tvector4& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double VectorAngle(Tvector4& a, Tvector4& b) {
    VectorMagnitude(a);
    VectorMagnitude(b);
    // A vector of length zero makes this quotient NaN, which the arcsine turns into 0, so the
    // angle comes out as π/2.
    return ArcCosineSafe(VectorDot(a, b) / (a[3] * b[3]));
}

}  // namespace zarvik
