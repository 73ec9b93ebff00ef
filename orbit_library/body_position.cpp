/*
 * Turns orbital elements into a place in the sky and magnitudes. POSITION_HELIO solves the orbit
 * for one date, rotates the result with the body's Gauss constants and precesses it; COORD_OBJET
 * calls it twice, the second time for the moment the light left, and subtracts the Earth's
 * position. Both work on the shared current body, so its elements and Gauss constants must belong
 * together.
 */
#include "orbit_library/body_position.h"

#include <cmath>
#include <limits>

#include "orbit_library/elements.h"
#include "orbit_library/theories.h"

namespace pendrax {

Vector3 POSITION_HELIO(int n, Real t) {
    if (n != LoadedRecordIndex()) CHARGE_ELEMENTS(n);
    const CurrentBody& body = Body();
    const Elements& el = body.elements;
    const Real c = kGauss * (t - el.c_t);
    Real nu, r;
    if (el.c_e != 1.0L) {
        // The absolute value keeps a positive for a hyperbola too, as the square root below needs:
        // with c_q = 1, c_e = 0.5 and c_e = 1.5 both give 2.
        const Real a = el.c_q / std::fabs(1.0L - el.c_e);
        const Real m = c / (a * std::sqrt(a));
        const Real x = EQUATION_KEPLER(el.c_e, m);
        if (el.c_e > 1.0L) {
            nu = ARCTAN2(0.5L * (x - 1.0L / x) * std::sqrt(el.c_e * el.c_e - 1.0L), el.c_e - 0.5L * (x + 1.0L / x));
            r = a * (0.5L * el.c_e * (x + 1.0L / x) - 1.0L);
        } else {
            nu = 2.0L * std::atan(std::sqrt((1.0L + el.c_e) / (1.0L - el.c_e)) * TANGENTE(x / 2.0L));
            r = a * (1.0L - el.c_e * Cos(x));
        }
    } else {
        const Real w = 3.0L * c / (el.c_q * std::sqrt(2.0L * el.c_q));
        const Real s = EQUATION_PARABOLIQUE(w);
        nu = 2.0L * std::atan(s);
        r = el.c_q * (1.0L + s * s);
    }
    const GaussConstants& g = body.gauss;
    const Real u = el.c_w + nu;
    Real x = r * g.a_g * Sin(g.A + u);
    Real y = r * g.b_g * Sin(g.B + u);
    Real z = r * g.c_g * Sin(g.C + u);
    PRECESSION_XYZ(x, y, z, 2451545.0L, t);
    return {x, y, z};
}

BodyPlace COORD_OBJET(Real jj) {
    // Refused elements have no place: not numbers, as a failed integration's.
    if (Body().refused) {
        const Real nan = std::numeric_limits<Real>::quiet_NaN();
        return {nan, nan, nan, nan, nan, nan};
    }
    const Vector3 earth = POSITION_PLANETE(3, jj);
    auto from_earth = [&](const Vector3& p) {
        const Real dx = p.x - earth.x, dy = p.y - earth.y, dz = p.z - earth.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    Vector3 p = POSITION_HELIO(0, jj);
    BodyPlace out{};
    out.dist = from_earth(p);
    // One light-time step; the Earth stays at jj.
    p = POSITION_HELIO(0, jj - 0.0057756L * out.dist);
    out.ray = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const Elements& el = Body().elements;
    if (el.c_c != 0.0L) {
        // Moves the body along its radius by an amount falling as 1/ray². Vector and ray take the
        // same factor to stay consistent, and dist has to be recomputed afterwards.
        const Real f = 1.0L - el.c_c * 6.684587153547039e-9L / (out.ray * out.ray * out.ray);
        out.ray *= f;
        p = {p.x * f, p.y * f, p.z * f};
    }
    out.dist = from_earth(p);
    out.asc = ARCTAN2(p.y - earth.y, p.x - earth.x);
    out.dec = ARCSIN((p.z - earth.z) / out.dist);

    // A zero m_h yields no magnitude. Otherwise an m_g strictly between -1 and 1 selects the H-G
    // law, and a value such as 10 the plain power law in ray.
    if (el.m_h == 0.0L) {
        out.mt = 0.0L;
    } else if (INT(el.m_g) == 0.0L) {
        // H-G law with the phase angle from the Sun-body-Earth triangle.
        const Real sun_earth = std::sqrt(earth.x * earth.x + earth.y * earth.y + earth.z * earth.z);
        const Real cos_phase =
            (out.ray * out.ray + out.dist * out.dist - sun_earth * sun_earth) / (2.0L * out.ray * out.dist);
        if (cos_phase <= -0.98L) {
            out.mt = 0.0L;
        } else {
            // The ratio equals tan² of half the phase angle. At zero phase the log is minus
            // infinity, phi1 and phi2 become 1 and the phase term vanishes; the cut at -0.98 keeps
            // the denominator away from 0.
            const Real u = std::log((1.0L - cos_phase) / (1.0L + cos_phase));
            const Real phi1 = std::exp(-3.33L * std::exp(0.315L * u));
            const Real phi2 = std::exp(-1.87L * std::exp(0.61L * u));
            out.mt = el.m_h + 5.0L * std::log10(out.ray * out.dist) -
                     2.5L * std::log10((1.0L - el.m_g) * phi1 + el.m_g * phi2);
        }
    } else {
        out.mt = el.m_h + 5.0L * std::log10(out.dist) + el.m_g * std::log10(out.ray);
    }
    if (el.m_n != 0.0L) {
        out.mn = el.m_n + 5.0L * std::log10(out.ray * out.dist);
        // Larger magnitudes are fainter, so the total is held at least as bright as the nucleus.
        if (out.mt > out.mn) out.mt = out.mn;
    }
    return out;
}

}  // namespace pendrax
