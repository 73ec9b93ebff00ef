/*
 * Carries an apparent place of date from the Earth's centre to the observer's horizon.
 * HorizonReduction drives the chain: sidereal time, parallax, diurnal aberration, then hour angle,
 * azimuth, elevation and refraction, with RA and Dec updated in place by the middle steps.
 * Sidereal time is produced in seconds but consumed in radians, so it is converted in between. The
 * vector routines are not part of that chain.
 */
#include "foundations/ephemeris/site_reductions.h"

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/precession_nutation.h"

namespace zarvik {

// Any positive Direction means towards J2000; 0 acts like −1.
void PrecessVector(double V[3], int Direction, double JD) {
  const TVector3 v{V[0], V[1], V[2]};
  const TVector3 r = Direction > 0 ? PrecessToJ2000(v, JD) : PrecessFromJ2000(v, JD);
  V[0] = r[0];
  V[1] = r[1];
  V[2] = r[2];
}

// The expanded product of three rotations: to the ecliptic by the mean obliquity, along it by −Δψ,
// and back by the true obliquity. The small y–z terms are built around sin(Δε) rather than left as
// differences of nearly equal products.
void NutateVector(double V[3], double JD) {
  const TObliquity ob = MeanObliquity(JD);
  const TNutation nu = ComputeNutation(JD);
  const double ce = ob.CosEps, se = ob.SinEps;
  const double epsTrue = ob.Epsilon + nu.DeltaEps;
  const double ct = std::cos(epsTrue), st = std::sin(epsTrue);
  const double cp = std::cos(nu.DeltaPsi), sp = std::sin(nu.DeltaPsi);
  const double sde = std::sin(nu.DeltaEps);
  const double x = V[0], y = V[1], z = V[2];
  V[0] = cp * x - sp * ce * y - sp * se * z;
  V[1] = sp * ct * x + (cp * ce * ct + se * st) * y - (ct * se * (1.0 - cp) + sde) * z;
  V[2] = sp * st * x + (sde + ce * st * (cp - 1.0)) * y + (cp * se * st + ce * ct) * z;
}

double LocalSiderealSeconds(double LongitudeEast_deg, double JD) {
  const double whole = std::floor(JD);
  // Julian days begin at noon, so 0h UT falls on a half: 2451545.0 gives jd0 = 2451544.5 and U =
  // 43200 s, while 2451545.75 gives 2451545.5 and 21600 s.
  const double jd0 = (JD - whole < 0.5) ? whole - 0.5 : whole + 0.5;
  const double U = DaysToSeconds(JD - jd0);
  const double T0 = (jd0 - 2451545.0) / 36525.0;
  const double gmst0 = 24110.54841 + T0 * (8640184.812866 + T0 * (0.093104 - T0 * 0.0000062));
  const double k = 1.0 + (8640184.812866 + T0 * (0.186208 - T0 * 0.0000186)) / (36525.0 * 86400.0);
  const double eqeq = EquationOfEquinoxes(JD) * 13750.987083139757;  // radians to seconds of time
  double lst = k * U + gmst0 + eqeq + LongitudeEast_deg * 240.0;
  lst -= std::floor(lst / 86400.0) * 86400.0;
  if (lst >= 86400.0) lst -= 86400.0;  // rounding of a value just below a whole day
  return lst;
}

// Subtracts the site's geocentric vector from the body's, both in Earth radii. At 0.00257 AU,
// about the Moon's distance, r is near 60.3 and the shift can approach a degree.
void TopocentricParallax(const TEphemerisSite& Site, double& RA, double& Dec, double Distance_AU, double LST) {
  if (Distance_AU > 1758.8) return;  // the site's offset is below a milliarcsecond there
  const double r = Distance_AU * 23454.78;  // Earth radii
  const double phi = Site.GeocentricLatitude_deg * kDegToRad;
  const double x = r * std::cos(Dec) * std::cos(RA) - Site.Rho * std::cos(phi) * std::cos(LST);
  const double y = r * std::cos(Dec) * std::sin(RA) - Site.Rho * std::cos(phi) * std::sin(LST);
  const double z = r * std::sin(Dec) - Site.Rho * std::sin(phi);
  RA = ArcTanQuadrant(x, y);
  Dec = std::asin(z / std::sqrt(x * x + y * y + z * z));
}

void DiurnalAberration(const TEphemerisSite& Site, double& RA, double& Dec, double LST) {
  const double H = LST - RA;
  const double k = Site.Rho * 1.5472e-6 * std::cos(Site.GeocentricLatitude_deg * kDegToRad);
  const double cd = std::cos(Dec);
  const double dRA = cd == 0.0 ? 0.0 : k * std::cos(H) / cd;
  const double dDec = k * std::sin(H) * std::sin(Dec);
  RA += dRA;
  Dec += dDec;
}

namespace {

// Refraction (degrees) of an apparent elevation x (degrees) by the
// low-elevation law, corrected for pressure and temperature.
double LowRefraction(double x, double f, double e) {
  // At x = 0 the angle is 7.31 / 4.4 = 1.661°, giving about 34.5 arcminutes. The 60 in the next
  // line turns this into degrees: 0.575° when f is 1 and e is 0.
  const double r0 = 1.0 / std::tan((x + 7.31 / (x + 4.4)) * kDegToRad);  // arcminutes
  return r0 * f / ((r0 + 39.0) * e + 60.0);
}

}  // namespace

double RefractionDegrees(const TEphemerisSite& Site, double Elevation_deg) {
  const double h = Elevation_deg;
  // The negated test also sends an elevation that is not a number to 0.
  if (!(h >= -2.0) || h >= 90.0) return 0.0;
  if (h > 15.0) return 0.00452 * Site.Pressure_hPa / ((273.0 + Site.Temperature_C) * std::tan(h * kDegToRad));
  const double f = (Site.Pressure_hPa - 80.0) / 930.0;
  const double e = 0.0048 * (Site.Temperature_C - 10.0);
  // The law is written for the apparent elevation x = h + R(x): a few secant
  // steps on x settle it well below an arcsecond.
  double xPrev = h;
  double rPrev = LowRefraction(xPrev, f, e);
  double x = h + rPrev;
  double r = LowRefraction(x, f, e);
  for (int step = 0; step < 2; ++step) {
    const double dx = x - xPrev;
    const double denom = (r - rPrev) - dx;
    // Secant step on h + R(x) − x = 0. Where it would divide by zero, plain substitution x = h +
    // R(x) is used.
    const double xNext = (dx == 0.0 || denom == 0.0) ? h + r : x - dx * (h + r - x) / denom;
    xPrev = x;
    rPrev = r;
    x = xNext;
    r = LowRefraction(x, f, e);
  }
  return r;
}

// Parallax and aberration use the geocentric latitude, the horizon the geodetic one. The longitude
// comes from the argument, not from Site.LongitudeEast_deg.
THorizonPlace HorizonReduction(const TEphemerisSite& Site, double RA, double Dec, double Distance_AU,
                               double LongitudeEast_deg, double JD) {
  const double lst = LocalSiderealSeconds(LongitudeEast_deg, JD) * kDegToRad / 240.0;
  TopocentricParallax(Site, RA, Dec, Distance_AU, lst);
  DiurnalAberration(Site, RA, Dec, lst);
  const double H = lst - RA;
  const double phi = Site.GeodeticLatitude_deg * kDegToRad;
  const double sd = std::sin(Dec), cd = std::cos(Dec);
  const double sp = std::sin(phi), cp = std::cos(phi);
  // North component first, east second. Due south the east part is 0 and the result is −π, hence
  // the folding below.
  double az = ArcTanQuadrant(sd * cp - cd * std::cos(H) * sp, -cd * std::sin(H));
  const double h_deg = std::asin(sd * sp + cd * std::cos(H) * cp) * kRadToDeg;
  THorizonPlace out;
  out.RA = RA;
  out.Dec = Dec;
  out.Elevation = (h_deg + RefractionDegrees(Site, h_deg)) * kDegToRad;
  NormalizeAngle2Pi(az);
  out.Azimuth = az;
  return out;
}

void VectorToRADec(const double V[3], double& RA, double& Dec, double& Length) {
  Length = std::sqrt(V[0] * V[0] + V[1] * V[1] + V[2] * V[2]);
  RA = ArcTanQuadrant(V[0], V[1]);
  Dec = std::asin(V[2] / Length);
}

}  // namespace zarvik
