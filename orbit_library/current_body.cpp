/*
 * Keeps the single current body that callers read and change through one reference, and computes
 * Gauss constants from an inclination and a node.
 */
#include "orbit_library/current_body.h"

#include <cmath>

namespace pendrax {

namespace {

// J2000 mean obliquity (23.4392911°).
constexpr Real kObliquityJ2000 = 0.4090928040284035L;

CurrentBody g_body{};

}  // namespace

CurrentBody& Body() { return g_body; }

GaussConstants VECTEURS_GAUSS(Real i, Real o) {
    static const Real cos_eps = Cos(kObliquityJ2000);
    static const Real sin_eps = Sin(kObliquityJ2000);
    const Real co = Cos(o), so = Sin(o), ci = Cos(i), si = Sin(i);
    // Each axis has the form F cos u + P sin u, which equals √(F² + P²) sin(A + u). With i = o =
    // 0, F = 1 and P = 0, so A = π/2 and x follows cos u.
    const Real F = co, G = so * cos_eps, H = so * sin_eps;
    const Real P = -so * ci, Q = co * ci * cos_eps - si * sin_eps, R = co * ci * sin_eps + si * cos_eps;
    return {ARCTAN2(F, P), ARCTAN2(G, Q), ARCTAN2(H, R),
            std::sqrt(F * F + P * P), std::sqrt(G * G + Q * Q), std::sqrt(H * H + R * R)};
}

}  // namespace pendrax
