// Analytic theories of the Sun (Newcomb, principal terms), the Moon and the
// planets (Astronomical Formulae for Calculators, 1979): arcseconds for the
// Sun, tens of arcseconds for the outer planets over 1900-2100. Dates are
// Julian days (TT); places refer to the mean equator and equinox of date.
#pragma once

#include <cstdint>

#include "orbit_library/coordinates.h"

namespace pendrax {

struct SunTheory {
    Vector3 geometric;  // geocentric equatorial rectangular, AU
    Real ra;            // apparent right ascension, radians
    Real dec;           // apparent declination, radians
    Real distance;      // AU
};
// The Sun at jd; the last date's results are kept.
const SunTheory& THEORIE_SOLEIL(Real jd);

struct EquatorialPlace {
    Real ra;
    Real dec;
    Real distance;  // AU
};
// Geocentric Moon (mean equinox of date).
EquatorialPlace THEORIE_LUNE(Real jd);

// Heliocentric equatorial rectangular coordinates of planet 1, 2, 4 (Mercury,
// Venus, Mars), 5, 6 (Jupiter, Saturn) or 7, 8 (Uranus, Neptune).
Vector3 THEORIE_MERCURE_VENUS_MARS(int planet, Real jd);
Vector3 THEORIE_JUPITER_SATURNE(int planet, Real jd);
Vector3 THEORIE_URANUS_NEPTUNE(int planet, Real jd);

// Heliocentric position of body 1-9 (3 the Earth, 9 the Moon); any other
// number gives (0, 0, 0).
Vector3 POSITION_PLANETE(int body, Real jd);

struct PlanetPlace {
    Real asc, dec, dist, ray;
};
// PL 0 the Sun's apparent place (RAY 0); PL 3 only RAY, the Earth-Sun
// distance; others geocentric with one light-time step (none for the Moon).
PlanetPlace COORD_PLANETE(std::uint16_t pl, Real jj);

}  // namespace pendrax
