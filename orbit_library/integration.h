// Numerical integration of the current body's osculating elements under the
// planets' attraction (Gauss's equations, Dormand-Prince 5(4)).
#pragma once

#include "orbit_library/angle_functions.h"

namespace pendrax {

// Integrated elements, in this order.
enum ElementIndex { kElT = 0, kElI, kElW, kElO, kElE, kElA, kElementCount };

// Places the integrator at the epoch with the given elements (T, i, ω, Ω, e, a).
void SeedIntegrator(Real epoch, const Real (&elements)[kElementCount]);
// Forgets the step left by the last integration.
void ResetRememberedStep();
Real RememberedStep();

// Integrates the current body to epo; d_epo > 0 fixed steps, otherwise
// automatic steps starting from |d_epo| (or the remembered step).
void INTEGRATION(Real epo, Real d_epo);

}  // namespace pendrax
