#pragma once
// Scalar and vector routines of the satellite propagator. Angles in radians.
// Pure functions, callable from any thread.
#include <array>

namespace zarvik {

// Position or velocity: x, y, z and, in [3], the length (VectorMagnitude).
// Geodetic: latitude, east longitude (rad), altitude (km) and, in [3], a
// sidereal angle. Observation: azimuth or right ascension, elevation or
// declination, range (km), range rate (km/s).
using Tvector4 = std::array<double, 4>;

// 1 for x > 0, −1 for x < 0, 0 otherwise.
double SignOfReal(double x);
double CubeOf(double x);
// exp(exponent ln base); a base of zero or less throws std::domain_error
// "s_power error".
double PowerOf(double base, double exponent);
double DegToRad(double deg);
double RadToDeg(double rad);
double TangentOf(double x);
// arcsin through arctan; |x| ≥ 1 gives ±π/2 by the sign of x (0 for NaN).
double ArcSineSafe(double x);
double ArcCosineSafe(double x);
// value − trunc(value/divisor)·divisor, plus divisor when that is negative:
// [0, divisor) for a positive divisor.
double ModuloPositive(double value, double divisor);
double ModuloTwoPi(double x);
// Angle whose sine and cosine are proportional to sinx and cosx, between −π/2
// and 3π/2 (not reduced to [0, 2π)); cosx = 0 gives π/2 for sinx > 0, else
// 3π/2.
double ArcTanOfSinCos(double sinx, double cosx);
// v[3] := |v|.
void VectorMagnitude(Tvector4& v);
// r := a − b, with its length.
void VectorDifference(const Tvector4& a, const Tvector4& b, Tvector4& r);
// r := k a, r[3] := |k| a[3].
void VectorScale(double k, const Tvector4& a, Tvector4& r);
double VectorDot(const Tvector4& a, const Tvector4& b);
// Fills both lengths, then gives the angle between the vectors.
double VectorAngle(Tvector4& a, Tvector4& b);

}  // namespace zarvik
