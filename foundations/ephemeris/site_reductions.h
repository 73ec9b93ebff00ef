#pragma once
// Reductions from an apparent geocentric place of date to the observing site:
// precession and nutation of a rectangular vector, local apparent sidereal
// time, diurnal parallax, diurnal aberration, refraction and the horizon.
// Pure functions of their arguments; the site comes in as a record.

namespace zarvik {

// The observing site as the ephemeris uses it. Longitude counts positive to
// the East.
struct TEphemerisSite {
  double LongitudeEast_deg = 0.0;
  double GeodeticLatitude_deg = 0.0;
  double GeocentricLatitude_deg = 0.0;
  double Rho = 0.0;  // geocentric distance, equatorial Earth radii
  double Pressure_hPa = 0.0;
  double Temperature_C = 0.0;
};

// A place seen from the site: topocentric apparent right ascension and
// declination (no refraction), refracted elevation, azimuth from North through
// East in [0, 2π]. Radians.
struct THorizonPlace {
  double RA = 0.0;
  double Dec = 0.0;
  double Elevation = 0.0;
  double Azimuth = 0.0;
};

// Precesses V in place. Direction −1: from the mean equator and equinox of
// J2000 to those of JD; 1: from JD back to J2000. JD exactly 2451545.0 leaves
// V unchanged.
void PrecessVector(double V[3], int Direction, double JD);

// Mean equator and equinox of JD to the true ones (full rotation with the
// obliquity of date and the IAU 1980 nutation).
void NutateVector(double V[3], double JD);

// Local apparent sidereal time in seconds of time, in [0, 86400), for a
// longitude in degrees positive East. JD is used as UT.
double LocalSiderealSeconds(double LongitudeEast_deg, double JD);

// Moves RA and Dec (radians) from the Earth's centre to the site for a body at
// Distance_AU; bodies beyond 1758.8 AU are left alone. LST in radians. The RA
// comes back unreduced.
void TopocentricParallax(const TEphemerisSite& Site, double& RA, double& Dec, double Distance_AU, double LST);

// Adds the diurnal aberration of the site to RA and Dec as they are (no
// reduction, no folding over a pole). LST in radians.
void DiurnalAberration(const TEphemerisSite& Site, double& RA, double& Dec, double LST);

// Refraction in degrees for a geometric elevation in degrees with the site's
// pressure and temperature: 0 below −2° and from 90° up; a tangent law above
// 15°; below, a low-elevation law solved for the apparent elevation.
double RefractionDegrees(const TEphemerisSite& Site, double Elevation_deg);

// Apparent geocentric place of date (RA, Dec radians, Distance AU) to the
// place seen from the site at JD.
THorizonPlace HorizonReduction(const TEphemerisSite& Site, double RA, double Dec, double Distance_AU,
                               double LongitudeEast_deg, double JD);

// Right ascension (unreduced quadrant arc tangent), declination and length of
// a rectangular vector. A zero vector gives a declination that is not a number.
void VectorToRADec(const double V[3], double& RA, double& Dec, double& Length);

}  // namespace zarvik
