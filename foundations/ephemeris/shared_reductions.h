#pragma once
// The reductions the ephemeris shares with the apparent place of the site:
// mean obliquity, IAU 1980 nutation, the table of sines and cosines of
// multiples, the quadrant arc tangent and the precession rotation of a vector.
// The ephemeris reaches them only through this header so that one
// implementation serves both.

namespace zarvik::ephemeris_shared {

struct TObliquity {
  double Eps;  // radians
  double CosEps;
  double SinEps;
};

struct TNutation {
  double DeltaPsi;  // radians
  double DeltaEps;  // radians
};

// Mean obliquity of the ecliptic at the Julian day JD (IAU 1976 within two
// centuries of J2000, Laskar's polynomial beyond).
TObliquity MeanObliquity(double JD);

// IAU 1980 nutation in longitude and obliquity at JD.
TNutation ComputeNutation(double JD);

// Angle whose tangent is Y / X over the whole circle; (−1, 0) gives −π. The
// caller reduces the result.
double ArcTanQuadrant(double X, double Y);

// Fills Sines[k] and Cosines[k] with sin(k·Angle) and cos(k·Angle) for
// k = 1..Count by the angle-addition recurrence (index 0 is left alone).
void SinCosMultiples(double Angle, int Count, double* Sines, double* Cosines);

// Rotates the rectangular vector V between the mean equator and equinox of
// J2000 and those of JD: ToJ2000 false goes from J2000 to JD, true back.
// IAU 1976 within two centuries, the ecliptic route with Laskar's long-term
// quantities beyond. JD exactly 2451545.0 leaves V unchanged.
void PrecessionRotate(double V[3], double JD, bool ToJ2000);

}  // namespace zarvik::ephemeris_shared
