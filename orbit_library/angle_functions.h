// Small angle and number functions every unit of the orbit library uses.
// All arithmetic runs in the x86 80-bit extended format (long double).
#pragma once

namespace pendrax {

using Real = long double;

inline constexpr Real kPi = 3.14159265358979323846264338327950288L;
inline constexpr Real kTwoPi = 2.0L * kPi;
inline constexpr Real kDegree = kPi / 180.0L;
inline constexpr Real kArcsecond = kPi / 648000.0L;

// Truncation toward zero and the signed fractional part (FRAC(-0.25) = -0.25).
Real INT(Real x);
Real FRAC(Real x);

// Sine and cosine in extended precision, reduced to |x| ≤ π/4 first: the C
// library's extended routines are slow beyond π/4.
Real Sin(Real x);
Real Cos(Real x);

struct SinCos {
    Real sin;
    Real cos;
};
SinCos SINCOS(Real x);
Real TANGENTE(Real x);
// Clamped: |x| ≥ 1 gives ±π/2 (ARCSIN), 0 or π (ARCCOS).
Real ARCSIN(Real x);
Real ARCCOS(Real x);
// Angle of the vector (x, y) in [0, 2π); (0, 0) gives 0.
Real ARCTAN2(Real y, Real x);
Real MODULO_2PI(Real x);
Real MODULO_360(Real x);
signed char SIGNE(Real x);
Real MINIMUM(Real a, Real b);
Real MAXIMUM(Real a, Real b);

}  // namespace pendrax
