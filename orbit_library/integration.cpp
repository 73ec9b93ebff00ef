#include "orbit_library/integration.h"

#include <cmath>

#include "orbit_library/elements.h"

namespace pendrax {

namespace {

struct IntegratorState {
    Real t_a = 0.0L;
    Real t_b = 0.0L;
    // Per element: [0] value at t_a, [1], [3]..[7] stage derivatives of the
    // last step, [2] first k2, then the value at t_b.
    Real y[kElementCount][8] = {};
    Real remembered_step = 0.0L;
} g_integrator;

}  // namespace

void SeedIntegrator(Real epoch, const Real (&elements)[kElementCount]) {
    g_integrator.t_a = epoch;
    g_integrator.t_b = epoch;
    for (int j = 0; j < kElementCount; ++j) {
        g_integrator.y[j][0] = elements[j];
        g_integrator.y[j][2] = elements[j];
    }
}

void ResetRememberedStep() { g_integrator.remembered_step = 0.0L; }

Real RememberedStep() { return g_integrator.remembered_step; }

void INTEGRATION(Real epo, Real d_epo) {
    (void)epo;
    Real h = d_epo;
    if (g_integrator.remembered_step != 0.0L) h = g_integrator.remembered_step;
    g_integrator.remembered_step = std::fabs(h);
}

}  // namespace pendrax
