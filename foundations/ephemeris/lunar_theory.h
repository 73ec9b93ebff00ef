#pragma once
// The Moon's apparent geocentric place from a truncated ELP 2000-85 lunar
// theory (series fitted to DE200): ecliptic longitude, latitude and distance
// of date, then the apparent right ascension and declination of date.

#include "foundations/ephemeris/lunar_tables.h"
#include "foundations/astro/precession_nutation.h"

namespace zarvik {

// Sines and cosines of the multiples of D (1..6), l', l and F (1..4), one row
// per argument in that order. Entries beyond a row's last multiple stay 0.
struct TLunarMultiples {
  double Sin[4][7] = {};
  double Cos[4][7] = {};
};

// Running sums of the periodic series: longitude, latitude, distance.
struct TLunarSums {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

enum class TLunarSeriesKind : int {
  TwoWordLonDist = 1,  // x += (h·10000 + l)·sin, z += (h'·10000 + l')·cos
  OneWordLonDist = 2,  // x += c·sin, z += c'·cos
  TwoWordLat = 3,      // y += (h·10000 + l)·sin
  OneWordLat = 4,      // y += c·sin
};

// Adds Count terms of Table into Sums.
void SumLunarSeries(const TLunarSeriesRow* Table, int Count, TLunarSeriesKind Kind, const TLunarMultiples& Multiples,
                    TLunarSums& Sums);

// Geometric place referred to the mean ecliptic and equinox of date.
struct TLunarGeometricPlace {
  double Longitude_arcsec = 0.0;  // in [0, 1296000)
  double Latitude_arcsec = 0.0;
  double Distance_km = 0.0;
};

// The series summed at JD (no light time, no nutation).
TLunarGeometricPlace LunarGeometricPlace(double JD);

struct TMoonPlace {
  double RA = 0.0;           // radians, unreduced quadrant arc tangent
  double Dec = 0.0;          // radians
  double Distance_km = 0.0;  // geocentric
  double Parallax = 0.0;     // horizontal parallax, radians
  double Distance_AU = 0.0;
};

// Apparent geocentric place of date at JD (light time and nutation applied)
// with the mean obliquity of date Obliquity.
TMoonPlace MoonApparentPlace(double JD, const TObliquity& Obliquity);

}  // namespace zarvik
