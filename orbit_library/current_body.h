// The current minor body: its elements and the orientation constants of its
// orbital plane, shared by the element catalogue and the integrator.
#pragma once

#include "orbit_library/angle_functions.h"

namespace pendrax {

// Gauss's gravitational constant (AU^1.5 / day, solar masses).
inline constexpr Real kGauss = 0.01720209895L;

// The thirteen values of MET_ELEMENTS, in its order.
struct Elements {
    Real epo;  // epoch of osculation, TT; 0 or less: none
    Real c_t;  // perihelion time, TT
    Real c_i;  // inclination, argument of perihelion, node (J2000 ecliptic)
    Real c_w;
    Real c_o;
    Real c_e;  // eccentricity
    Real c_q;  // perihelion distance, AU
    Real m_g;  // slope G, or comet coefficient K when its integer part is not 0
    Real m_h;  // absolute magnitude, 0: none
    Real m_n;  // nuclear absolute magnitude, 0: none
    Real a_1;  // non-gravitational parameters, 1e-8 AU/day²
    Real a_2;
    Real c_c;  // coefficient of the heliocentric distance correction
};

// Gaussian constants of the orbital plane in the J2000 equatorial frame:
// the unit vector at argument of latitude u is
// (a_g sin(A + u), b_g sin(B + u), c_g sin(C + u)).
struct GaussConstants {
    Real A, B, C;
    Real a_g, b_g, c_g;
};

// Orientation constants of inclination i and node o (J2000 ecliptic) with the
// J2000 obliquity.
GaussConstants VECTEURS_GAUSS(Real i, Real o);

struct CurrentBody {
    Elements elements;
    GaussConstants gauss;
    bool integrable;
    bool non_gravitational;
    // Elements with no place, refused by MET_ELEMENTS: kept as given, but
    // COORD_OBJET gives no place for them.
    bool refused;
};

// The process-wide current body.
CurrentBody& Body();

}  // namespace pendrax
