#pragma once
// The ephemeris engine: Julian days, the site constants, the Earth's orbit
// (elements, perturbations, Kepler solution) and the apparent Sun.
//
// All working state of one computation lives in a TEphemeridsContext that the
// caller owns, so computations on different threads never share anything.
// Julian days come straight from UTC and serve as the time argument of every
// theory: the missing step to dynamical time (about a minute today) moves the
// Sun by a few arcseconds and the Moon by about half an arcminute along their
// paths, and changes their rates by nothing measurable.

#include <stdexcept>
#include <string>

#include "foundations/ephemeris/site_reductions.h"
#include "foundations/helpers/convert_error.h"
#include "foundations/records/drive_records.h"

namespace zarvik {

// Outcome of a computation that can fail for a known reason; Message holds
// the failure text when Ok is false.
struct TEphemerisStatus {
  bool Ok = true;
  std::string Message;
  explicit operator bool() const { return Ok; }
  static TEphemerisStatus Failure(std::string text) { return {false, std::move(text)}; }
};

struct TPlanet_orbit_Data;
// Writes the elements of the body for the Julian day.
using TOrbitElementsProc = void (*)(TPlanet_orbit_Data& Body, double JD);
// Adds corrections to MeanLongitude (carrying the longitude, radians),
// RadiusVector and LatitudeCorrection for the Julian day.
using TOrbitPerturbationsProc = void (*)(TPlanet_orbit_Data& Body, double JD);

// The orbit record of a body. Angles in degrees unless noted.
struct TPlanet_orbit_Data {
  std::string Name;               // at most 23 characters
  double ElementEpoch = 0.0;      // Julian day at which MeanAnomaly holds
  double Inclination = 0.0;
  double AscendingNode = 0.0;
  double ArgumentOfPerihelion = 0.0;
  double SemiMajorAxis = 0.0;     // AU
  double DailyMotion = 0.0;       // degrees per day
  double Eccentricity = 0.0;
  double MeanAnomaly = 0.0;       // at ElementEpoch
  double FrameEpoch = 0.0;        // Julian day of the equinox of the elements
  TOrbitElementsProc Elements = nullptr;
  bool HasElements = false;
  TOrbitPerturbationsProc Perturbations = nullptr;
  bool HasPerturbations = false;
  // Mean longitude in degrees (0: none given); during the perturbation step
  // it carries the computed longitude in radians.
  double MeanLongitude = 0.0;
  double RadiusVector = 0.0;        // AU, carried through the perturbation step
  double LatitudeCorrection = 0.0;  // radians, added by the perturbation step
};

// Working state of one computation.
struct TEphemeridsContext {
  TEphemerisSite Site;
  TPlanet_orbit_Data Earth;
  double EarthVector[3] = {0.0, 0.0, 0.0};  // heliocentric, equatorial J2000, AU
  double EarthPolar[3] = {0.0, 0.0, 0.0};   // ecliptic longitude, latitude (rad), radius (AU)
};

// The apparent Sun: geocentric apparent place of date and the place seen from
// the site.
struct TApparentSun {
  double RA = 0.0;           // radians, unreduced
  double Dec = 0.0;          // radians
  double Distance_AU = 0.0;
  THorizonPlace Site;
};

// Julian day of a calendar date; Day may carry a day fraction.
// Throws EConvertError for a year outside 1..9999 or an invalid month or day.
double DateToJulianDay(int Year, int Month, double Day);

// Julian day of a UTC date-time (days since 1899-12-30), decoded to the
// millisecond. Throws EConvertError as DateToJulianDay does.
double DateTimeToJulianDay(TDateTime DateTime);

// Fills the site of Context (longitude radians positive East, geodetic
// latitude radians, pressure hPa, temperature °C, height m) and rebuilds the
// Earth's orbit record.
void InitEphemeridsSite(TEphemeridsContext& Context, double Longitude, double Latitude, double Pressure,
                        double Temperature, double Height);

// Rebuilds the Earth's orbit record of Context.
void InitBodyTable(TEphemeridsContext& Context);

// Element and perturbation procedures of the Earth's record.
void EarthElements(TPlanet_orbit_Data& Body, double JD);
void EarthPerturbations(TPlanet_orbit_Data& Body, double JD);

// E − e·sin E − M.
double KeplerResidual(double e, double M, double E);

using TSolverFunction = double (*)(double e, double M, double x);

// Root of F(e, M, ·) by Muller's method from the first three Points (the
// fourth is only quoted in the failure text). On failure Root is 0, the
// result false and *Failure (when given) receives the text Text + "
// Iteration=" ... naming the cause and the points.
bool IterativeSolver(const std::string& Text, int IterMax, const double Points[4], double& Root, TSolverFunction F,
                     double e, double M, double Tolerance, std::string* Failure = nullptr);

// Solves Body's elliptic orbit at JD: Polar gets the heliocentric ecliptic
// longitude, latitude (radians) and radius vector (AU), Vector the rectangular
// equatorial J2000 coordinates (AU). A Kepler solution that does not converge
// is returned as a failure and leaves Vector and Polar untouched.
TEphemerisStatus SolveOrbit(const std::string& CallerText, double Vector[3], TPlanet_orbit_Data& Body,
                            double Polar[3], double JD);

// Solves the Earth's orbit of Context at the date into EarthVector and
// EarthPolar.
TEphemerisStatus InitOrbit_Earth_Ephemerids_Engine(TEphemeridsContext& Context, TDateTime DateTime);

// The apparent Sun at JD, with light time and annual aberration. Expects
// EarthVector and EarthPolar of Context to hold the Earth at the same JD.
TEphemerisStatus Dosun(TEphemeridsContext& Context, double JD, TApparentSun& Sun);


}  // namespace zarvik
