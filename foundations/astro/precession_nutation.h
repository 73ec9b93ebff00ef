#pragma once
// Precession, nutation and obliquity shared by the apparent-place chain and the
// ephemeris reductions. Julian dates are used as they come (the callers pass
// the UTC Julian date; the difference from TT is far below these theories'
// own errors for pointing). Angles in radians.
#include <array>

namespace zarvik {

using TVector3 = std::array<double, 3>;
using TMatrix3 = std::array<TVector3, 3>;

inline constexpr double kJ2000 = 2451545.0;
inline constexpr double kDaysPerJulianCentury = 36525.0;

// Julian centuries from J2000.0.
inline double JulianCenturiesJ2000(double jd) { return (jd - kJ2000) / kDaysPerJulianCentury; }

struct TObliquity {
    double Epsilon;  // rad
    double CosEps;
    double SinEps;
};

// Mean obliquity of the ecliptic at the Julian date jd: the IAU 1980
// polynomial within two centuries of J2000.0, Laskar's long-term polynomial
// beyond (valid for ±10000 years).
TObliquity MeanObliquity(double jd);

struct TNutation {
    double DeltaPsi;  // nutation in longitude, rad
    double DeltaEps;  // nutation in obliquity, rad
};

// IAU 1980 theory of nutation, all 106 terms. Agrees with the published series
// to well below a microarcsecond.
TNutation ComputeNutation(double jd);

// Equation of the equinoxes Δψ cos ε (rad): apparent minus mean sidereal time.
double EquationOfEquinoxes(double jd);

// Sines and cosines of k × angle for k = 0..highest (highest at most 4), built
// by the angle-addition recurrence from one sine and one cosine.
struct TSinCosMultiples {
    std::array<double, 5> Sin;
    std::array<double, 5> Cos;
};
TSinCosMultiples SinCosMultiples(double angle, int highest);

// Angle whose tangent is y / x over the whole circle, in (−π/2, 3π/2]; x = 0,
// y < 0 gives 3π/2 and x < 0, y = 0 gives −π. Callers reduce the result.
double ArcTanQuadrant(double x, double y);

// Rotation from the mean equator and equinox of J2000.0 to those of the date
// jd: the IAU 1976 precession angles within two centuries, the route through
// the ecliptic with Laskar's long-term quantities beyond. Identity at J2000.0.
TMatrix3 PrecessionMatrixFromJ2000(double jd);

TVector3 MultiplyMatrix(const TMatrix3& m, const TVector3& v);
TVector3 MultiplyTransposed(const TMatrix3& m, const TVector3& v);

// Precesses a rectangular vector from J2000.0 to the date and back.
TVector3 PrecessFromJ2000(const TVector3& v, double jd);
TVector3 PrecessToJ2000(const TVector3& v, double jd);

// Unit vector of a right ascension and declination, and back (right ascension
// in [0, 2π); 0 at the poles).
TVector3 UnitVectorOfRADec(double ra, double dec);
void RADecOfVector(const TVector3& v, double& ra, double& dec);

}  // namespace zarvik
