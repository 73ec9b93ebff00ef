// Two-body position of the current body and its geocentric place with
// distances and magnitudes.
#pragma once

#include "orbit_library/coordinates.h"
#include "orbit_library/current_body.h"

namespace pendrax {


// Heliocentric equatorial rectangular position (AU, mean equinox of t) of the
// current body at TT date t from its elements (ellipse, parabola or
// hyperbola); record n other than the loaded one is loaded first.
Vector3 POSITION_HELIO(int n, Real t);

struct BodyPlace {
    Real asc, dec, dist, ray, mt, mn;
};
// Geocentric place (mean equinox of jj), distances, total and nuclear
// magnitudes of the current body (0 when not computable).
BodyPlace COORD_OBJET(Real jj);

}  // namespace pendrax
