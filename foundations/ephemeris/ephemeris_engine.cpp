/*
 * Turns UTC date-times into Julian days, solves the Earth's elliptic orbit and reverses it into
 * the apparent Sun for a site. InitEphemeridsSite comes first, since it fills the site and builds
 * the orbit record; InitOrbit_Earth_Ephemerids_Engine then solves the Earth at the date, and Dosun
 * starts from the radius this leaves in the context. Both go through SolveOrbit, which calls the
 * record's element procedure, the Kepler solver and the perturbation procedure in turn. Bad dates
 * throw, whereas a failed orbit solution comes back as a status.
 */
#include "foundations/ephemeris/ephemeris_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/precession_nutation.h"
#include "foundations/helpers/printf_text.h"

namespace zarvik {

namespace {

// Also what stops a run whose points have become NaN: NaN passes none of the solver's other exit
// tests.
constexpr int kKeplerIterMax = 100000;
constexpr double kKeplerTolerance = 1e-14;
constexpr double kSpeedOfLight_AUPerDay = 173.1446327;

std::string YearRangeText() {
  char buf[160];
  std::snprintf(buf, sizeof buf,
                "Erreur, conversion Jour Julien <-> date, la date en jours juliens doit comprise entre %1.1f et %1.1f !",
                1.0, 9999.0);
  return buf;
}

constexpr std::int64_t kMsPerDay = 86400000;

}  // namespace

// Counts whole days from 1999-03-03, whose midnight is Julian day 2451240.5, and adds the day
// fraction. For 2000-01-01 with Day 1.5 that is 304 + 0.5 + 2451240.5 = 2451545.0.
double DateToJulianDay(int Year, int Month, double Day) {
  if (Year > 9999 || Year < 1) throw EConvertError(YearRangeText());
  const double whole = std::trunc(Day);
  // The range test is negated so that a NaN day fails it too, before the conversion to int.
  if (!(whole >= 1.0 && whole <= 31.0) || !IsCivilDate(Year, Month, static_cast<int>(whole))) {
    throw EConvertError("Invalid argument to date encode");
  }
  const std::int64_t days =
      DayNumberOfCivilDate(Year, Month, static_cast<int>(whole)) - DayNumberOfCivilDate(1999, 3, 3);
  return static_cast<double>(days) + (Day - whole) + 2451240.5;
}

double DateTimeToJulianDay(TDateTime DateTime) {
  // Far outside the calendar's years: refuse before the millisecond count overflows.
  if (!std::isfinite(DateTime) || std::fabs(DateTime) > 1.0e7) throw EConvertError(YearRangeText());
  // Rounded to the millisecond first, as the date-time decoder does, so a time
  // a hair below midnight belongs to the next day.
  const std::int64_t ms = static_cast<std::int64_t>(std::nearbyint(DateTime * static_cast<double>(kMsPerDay)));
  // Example: -1.25 is -108000000 ms, giving day -1 and, from the absolute value, 21600000 ms. That
  // reads as 06:00 on 1899-12-29, not as 18:00 on the day before.
  const std::int64_t dayNumber = ms / kMsPerDay;  // toward zero; the time of day counts forward from it
  std::int64_t timeMs = (ms < 0 ? -ms : ms) % kMsPerDay;
  const TCivilDate date = CivilDateOfDayNumber(dayNumber);
  const std::int64_t year = date.Year;
  const int month = date.Month, day = date.Day;
  const int hour = static_cast<int>(timeMs / 3600000);
  timeMs %= 3600000;
  const int minute = static_cast<int>(timeMs / 60000);
  timeMs %= 60000;
  const int second = static_cast<int>(timeMs / 1000);
  const int milli = static_cast<int>(timeMs % 1000);
  // The limit of 1.0e7 days spans some 27000 years, so dates beyond year 9999 do get this far.
  if (year < 1 || year > 9999) throw EConvertError(YearRangeText());
  const double dayWithFraction = day + (hour + (minute + (second + milli / 1000.0) / 60.0) / 60.0) / 24.0;
  return DateToJulianDay(static_cast<int>(year), month, dayWithFraction);
}

// Longitude is taken positive East and stored without a sign change, so a caller holding a
// West-positive longitude must negate it first.
void InitEphemeridsSite(TEphemeridsContext& Context, double Longitude, double Latitude, double Pressure,
                        double Temperature, double Height) {
  TEphemerisSite& s = Context.Site;
  s.LongitudeEast_deg = Longitude * kRadToDeg;
  s.GeodeticLatitude_deg = Latitude * kRadToDeg;
  const double phi = Latitude;
  // Geodetic to geocentric latitude as a series in degrees: at 45° the result is about 44.80757°,
  // while at the equator and the poles the correction vanishes.
  s.GeocentricLatitude_deg = s.GeodeticLatitude_deg - 0.19242861 * std::sin(2 * phi) +
                             0.00032314 * std::sin(4 * phi) - 0.00000072 * std::sin(6 * phi);
  // Distance from the Earth's centre in equatorial radii: 1.0 at the equator and about 0.996647 at
  // the poles, at sea level. Height is in metres, hence the division by the radius in metres.
  s.Rho = 0.998327073 + 0.001676438 * std::cos(2 * phi) - 0.000003519 * std::cos(4 * phi) +
          0.000000008 * std::cos(6 * phi) + Height / 6378160.0;
  s.Pressure_hPa = Pressure;
  s.Temperature_C = Temperature;
  InitBodyTable(Context);
}

// Replaces the whole record, so values left in it by an earlier solution are dropped.
void InitBodyTable(TEphemeridsContext& Context) {
  TPlanet_orbit_Data e;
  e.Name = "Earth";
  e.FrameEpoch = 2451545.0;
  // Has no effect while EarthElements is in use, because that sets ElementEpoch to the requested
  // day and the advance in SolveOrbit becomes zero.
  e.DailyMotion = 0.985611;
  e.Elements = &EarthElements;
  e.HasElements = true;
  e.Perturbations = &EarthPerturbations;
  e.HasPerturbations = true;
  e.LatitudeCorrection = 0.0;
  Context.Earth = e;
}

// Evaluates polynomials in Julian centuries from 2415020.0, so T is 1 at J2000. The orbit plane is
// referred to the J2000 ecliptic: at T = 1 the inclination terms cancel to about 0.00000004°, and
// before that the inclination is negative.
void EarthElements(TPlanet_orbit_Data& Body, double JD) {
  const double T = (JD - 2415020.0) / 36525.0;
  const double T2 = T * T, T3 = T2 * T;
  Body.ElementEpoch = JD;
  Body.MeanAnomaly = NormalizeDegrees(358.47583 + 35999.04975 * T - 0.000150 * T2 - 0.0000033 * T3);
  Body.Eccentricity = 0.01675104 - 0.0000418 * T - 0.000000126 * T2;
  Body.SemiMajorAxis = 1.0000002;
  Body.FrameEpoch = 2451545.0;
  Body.Inclination = -0.0130762 + 0.0130855 * T - 0.00000927 * T2 + 0.000000014 * T3;
  Body.ArgumentOfPerihelion = NormalizeDegrees(287.511505 + 0.564792 * T + 0.0001361 * T2 + 0.000003333 * T3);
  Body.AscendingNode = NormalizeDegrees(175.105679 - 0.2416582 * T + 0.00000794 * T2 - 0.000000028 * T3);
  // SolveOrbit subtracts the anomaly and node again, so this sum must stay consistent with the
  // three angles above.
  Body.MeanLongitude = NormalizeDegrees(Body.ArgumentOfPerihelion + Body.MeanAnomaly + Body.AscendingNode);
}

// Adds to what SolveOrbit has just stored: MeanLongitude holds radians at this point, so the
// degree coefficients are converted. The longitude terms together stay below 0.00845°, about 30
// arcseconds.
void EarthPerturbations(TPlanet_orbit_Data& Body, double JD) {
  const double T = (JD - 2415020.0) / 36525.0;
  const double A = (153.23 + 22518.7541 * T) * kDegToRad;
  const double B = (216.57 + 45037.5082 * T) * kDegToRad;
  const double C = (312.69 + 32964.3577 * T) * kDegToRad;
  const double D = (350.74 + 445267.1142 * T - 0.00144 * T * T) * kDegToRad;
  const double E = (231.19 + 20.20 * T) * kDegToRad;
  const double H = (353.40 + 65928.7155 * T) * kDegToRad;
  Body.MeanLongitude += (0.00134 * std::cos(A) + 0.00154 * std::cos(B) + 0.00200 * std::cos(C) +
                         0.00179 * std::sin(D) + 0.00178 * std::sin(E)) *
                        kDegToRad;
  Body.RadiusVector += 0.00000543 * std::sin(A) + 0.00001575 * std::sin(B) + 0.00001627 * std::sin(C) +
                       0.00003076 * std::cos(D) + 0.00000927 * std::sin(H);
}

double KeplerResidual(double e, double M, double E) { return E - e * std::sin(E) - M; }

// Each step lays a parabola through the last three points, moves to its root nearest p2 and drops
// the oldest point.
bool IterativeSolver(const std::string& Text, int IterMax, const double Points[4], double& Root, TSolverFunction F,
                     double e, double M, double Tolerance, std::string* Failure) {
  double p0 = Points[0], p1 = Points[1], p2 = Points[2], p3 = Points[3];
  double d = 0.0;
  int count = 0;
  auto fail = [&](const char* why) {
    if (Failure) {
      *Failure = Text + " Iteration=" + std::to_string(count) + " ->" + why + " P0= " + FormatFloatGeneral(p0, 15) +
                 " " + "P1= " + FormatFloatGeneral(p1, 15) + " " + "P2= " + FormatFloatGeneral(p2, 15) + " " +
                 "P3= " + FormatFloatGeneral(p3, 15) + " " + "d= " + FormatFloatGeneral(d, 15);
    }
    Root = 0.0;
    return false;
  };
  // A starting point that already meets the tolerance is the root: the
  // parabola through coincident points (M = 0 gives 0, 0, 0) has no step.
  for (const double p : {p2, p1, p0}) {
    if (std::fabs(F(e, M, p)) <= Tolerance) {
      Root = p;
      return true;
    }
  }
  for (;;) {
    const double f0 = F(e, M, p0), f1 = F(e, M, p1), f2 = F(e, M, p2);
    d = (p0 - p2) * (p1 - p2) * (p0 - p1);
    if (d == 0.0) return fail("Points confondus");
    // A, B and C are the parabola's coefficients in the offset from p2, which is why C is simply
    // f2.
    const double B = ((p0 - p2) * (p0 - p2) * (f1 - f2) - (p1 - p2) * (p1 - p2) * (f0 - f2)) / d;
    const double A = ((p1 - p2) * (f0 - f2) - (p0 - p2) * (f1 - f2)) / d;
    const double C = f2;
    const double D = B * B - 4.0 * A * C;
    if (D < 0.0) return fail("Determinant <0");
    // Giving the root the sign of B makes the denominator as large as possible, which selects the
    // shorter step and avoids cancellation.
    const double s = B >= 0.0 ? 1.0 : -1.0;
    p3 = p2 - 2.0 * C / (B + s * std::sqrt(D));
    p0 = p1;
    p1 = p2;
    p2 = p3;
    ++count;
    if (count >= IterMax) return fail("Seuil depassé ou I>Itermax");
    // Coinciding points would make d zero in the next round, so the iteration ends here and p3 is
    // accepted as the root even if the tolerance is not met.
    if (std::fabs(F(e, M, p3)) <= Tolerance || p0 == p1 || p1 == p2 || p0 == p2) break;
  }
  Root = p3;
  return true;
}

TEphemerisStatus SolveOrbit(const std::string& CallerText, double Vector[3], TPlanet_orbit_Data& Body,
                            double Polar[3], double JD) {
  // Must run before anything is read from the record: the previous solution left MeanLongitude in
  // radians with the perturbations added, and the element procedure restores it to degrees.
  if (Body.HasElements && Body.Elements) Body.Elements(Body, JD);
  const double advance = Body.DailyMotion * (JD - Body.ElementEpoch);
  double M = (Body.MeanAnomaly + advance) * kDegToRad;
  NormalizeAngle2Pi(M);
  if (Body.MeanLongitude != 0.0) Body.MeanLongitude = NormalizeDegrees(Body.MeanLongitude + advance);
  const double e = Body.Eccentricity;

  const std::string text = "Caller : " + CallerText + "   " + "Erreur de convergence du module Klepper; Objet:" +
                           Body.Name + ", excentricité:" + FormatFloatGeneral(e, 8) +
                           " JD= " + FormatFloatGeneral(JD, 7);
  const double points[4] = {0.0, M / 2.0, M, 0.0};
  double E = 0.0;
  std::string failure;
  if (!IterativeSolver(text, kKeplerIterMax, points, E, &KeplerResidual, e, M, kKeplerTolerance, &failure)) {
    return TEphemerisStatus::Failure(failure);
  }

  // True anomaly from the half-angle formula. For E above π the tangent is negative and so is v,
  // hence the reduction: E = 3π/2 gives tan(3π/4) = -1.
  double v = 2.0 * std::atan(std::sqrt((1.0 + e) / (1.0 - e)) * std::tan(E / 2.0));
  NormalizeAngle2Pi(v);
  const double node = Body.AscendingNode * kDegToRad;
  const double incl = Body.Inclination * kDegToRad;
  // Argument of latitude, the angle from the node. With the Earth's elements the first form
  // reduces to v plus the argument of perihelion, up to whole turns; a mean longitude of exactly 0
  // counts as not given and takes the second.
  const double u = Body.MeanLongitude != 0.0 ? v + Body.MeanLongitude * kDegToRad - M - node
                                             : v + Body.ArgumentOfPerihelion * kDegToRad;
  double r = Body.SemiMajorAxis * (1.0 - e * e) / (1.0 + e * std::cos(v));
  double lambda = ArcTanQuadrant(std::cos(u), std::cos(incl) * std::sin(u)) + node;
  double beta = std::asin(std::sin(incl) * std::sin(u));

  if (Body.HasPerturbations && Body.Perturbations) {
    Body.MeanLongitude = lambda;
    Body.RadiusVector = r;
    Body.Perturbations(Body, JD);
    lambda = Body.MeanLongitude;
    r = Body.RadiusVector;
    beta += Body.LatitudeCorrection;
  }

  double vec[3] = {r * std::cos(beta) * std::cos(lambda), r * std::cos(beta) * std::sin(lambda), r * std::sin(beta)};
  const TObliquity ob = MeanObliquity(Body.FrameEpoch);
  // Rotates about the x axis by the obliquity of the frame epoch, from ecliptic to equatorial
  // axes; both results are computed before vec is overwritten because each needs the old y and z.
  const double y = vec[1] * ob.CosEps - vec[2] * ob.SinEps;
  const double z = vec[1] * ob.SinEps + vec[2] * ob.CosEps;
  vec[1] = y;
  vec[2] = z;
  PrecessVector(vec, 1, Body.FrameEpoch);

  // Checked before the first output is written, so a failure leaves Polar and Vector as they were.
  // Body has been modified by then.
  if (!std::isfinite(lambda) || !std::isfinite(beta) || !std::isfinite(r) || !std::isfinite(vec[0]) ||
      !std::isfinite(vec[1]) || !std::isfinite(vec[2])) {
    return TEphemerisStatus::Failure(CallerText + " [" + Body.Name + "]" + " ->" + "Résultat non fini");
  }
  Polar[0] = lambda;
  Polar[1] = beta;
  Polar[2] = r;
  for (int i = 0; i < 3; ++i) Vector[i] = vec[i];
  return {};
}

// An invalid date throws from the conversion before the context is touched.
TEphemerisStatus InitOrbit_Earth_Ephemerids_Engine(TEphemeridsContext& Context, TDateTime DateTime) {
  const double jd = DateTimeToJulianDay(DateTime);
  return SolveOrbit("InitOrbit_Earth_Ephemerids_Engine", Context.EarthVector, Context.Earth, Context.EarthPolar, jd);
}

TEphemerisStatus Dosun(TEphemeridsContext& Context, double JD, TApparentSun& Sun) {
  double r = Context.EarthPolar[2];
  double earthThen[3] = {0.0, 0.0, 0.0};
  double polarThen[3] = {0.0, 0.0, 0.0};
  // Light time depends on the distance at the earlier instant, so the second pass repeats the
  // solution with the first pass's radius. At 1 AU tau is about 0.00578 days, or 499 seconds. The
  // results go to local arrays, leaving EarthVector and EarthPolar at JD, but Context.Earth keeps
  // the elements of the earlier instant.
  for (int pass = 0; pass < 2; ++pass) {
    const double tau = r / kSpeedOfLight_AUPerDay;
    const auto st = SolveOrbit("Dosun", earthThen, Context.Earth, polarThen, JD - tau);
    if (!st) return st;
    r = polarThen[2];
  }
  // The Earth's place one light time earlier, reversed: the Sun's direction
  // with light time and annual aberration.
  double s[3] = {-earthThen[0], -earthThen[1], -earthThen[2]};
  // From J2000 to the mean equator of date; nutation then leads on to the true equator, so the
  // order matters.
  PrecessVector(s, -1, JD);
  NutateVector(s, JD);
  TApparentSun out;
  VectorToRADec(s, out.RA, out.Dec, out.Distance_AU);
  out.Site = HorizonReduction(Context.Site, out.RA, out.Dec, out.Distance_AU, Context.Site.LongitudeEast_deg, JD);
  Sun = out;
  return {};
}

}  // namespace zarvik
