// Ecliptic and equatorial coordinates, precession (IAU 1976 / Lieske 1979),
// parallax, geocentric site coordinates, Kepler's equation and observatory
// sites.
#pragma once

#include <cstdint>

#include "orbit_library/angle_functions.h"

namespace pendrax {

// Mean obliquity of the ecliptic of date (radians), from 1900.0:
// 23° 27′ 08.26″ − 46.845″ T − 0.0059″ T² + 0.00181″ T³. Cached for one date.
Real OBLIQUITE(Real jj);

struct Vector3 {
    Real x;
    Real y;
    Real z;
};

// Equatorial rectangular coordinates of date of a point at distance r,
// ecliptic longitude lambda and latitude beta of date.
Vector3 ECLIPTIQUE_A_EQUATEUR(Real jj, Real r, Real lambda, Real beta);

// Inclination, argument of perihelion and node referred to the ecliptic and
// equinox jj_a instead of jj_d (Lieske's η, Π, p). Cached per epoch pair.
void PRECESSION_ELEMENTS(Real& i, Real& w, Real& o, Real jj_d, Real jj_a);

// IAU 1976 precession angles ζ, z, θ (radians) from epoch jj_d to jj_a.
struct PrecessionAngles {
    Real zeta;
    Real z;
    Real theta;
};
PrecessionAngles PrecessionAngles1976(Real jj_d, Real jj_a);

// Rectangular equatorial coordinates precessed from jj_d to jj_a.
void PRECESSION_XYZ(Real& x, Real& y, Real& z, Real jj_d, Real jj_a);
// Right ascension (reduced to [0, 2π)) and declination precessed.
void PRECESSION_AD(Real jj_d, Real jj_a, Real& asc, Real& dec);

// Topocentric right ascension and declination. jj is UT (for the sidereal
// time), lon east longitude, rsin/rcos the site's ρ sin φ′ and ρ cos φ′, par the
// horizontal parallax. rsin = rcos = 0 leaves the place untouched.
void PARALLAXE_AD(Real jj, Real lon, Real rsin, Real rcos, Real par, Real& asc, Real& dec);

// ρ sin φ′ and ρ cos φ′ (Earth equatorial radii) of a geodetic latitude and
// an altitude in metres, with the polar/equatorial radius ratio 0.99664719.
struct RhoSinCos {
    Real rsin;
    Real rcos;
};
RhoSinCos LATALT_A_RSINRCOS(Real lat, Real alt_m);

// Site of a Minor Planet Center observatory code: east longitude and geodetic
// latitude in radians, altitude in metres; an unknown code, or one without a
// fixed terrestrial position, gives 0, 0, −6378140 (the geocentre).
struct Site {
    Real lon;
    Real lat;
    Real alt;
};
Site LIEU_A_LONLATALT(std::int16_t code);

// Eccentric anomaly (e < 1), exp of the hyperbolic anomaly (e > 1) or 0
// (e = 1) for eccentricity e and mean anomaly m.
Real EQUATION_KEPLER(Real e, Real m);
// s = tan(ν/2) solving s³ + 3s = w (Barker's equation).
Real EQUATION_PARABOLIQUE(Real w);

// One row of the observatory table: code, then a, b, c (see the lookup).
struct ObservatoryRow {
    std::int16_t code;
    float a;
    float b;
    float c;
};
extern const ObservatoryRow kObservatories[];
extern const int kObservatoryCount;

}  // namespace pendrax
