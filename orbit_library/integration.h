// Numerical integration of the current body's osculating elements under the
// attraction of the eight planets (Gauss's form of the planetary equations),
// with the J2 term of the nearest large planets and the standard comet
// non-gravitational force, by the Dormand-Prince 5(4) pair with step control
// (on the place error a step makes, see PlaceError) and dense output.
#pragma once

#include "orbit_library/angle_functions.h"
#include "orbit_library/coordinates.h"
#include "orbit_library/integration_span.h"

namespace pendrax {

// Integrated elements, in this order.
enum ElementIndex { kElT = 0, kElI, kElW, kElO, kElE, kElA, kElementCount };

// Places the integrator at the epoch with the given elements (T, i, ω, Ω, e, a).
void SeedIntegrator(Real epoch, const Real (&elements)[kElementCount]);
// Forgets the step left by the last integration.
void ResetRememberedStep();
Real RememberedStep();

// Integrates the current body to epo (TT); d_epo > 0 fixed steps of that
// size, otherwise automatic steps starting from |d_epo| (or the remembered
// step). Elements that leave 0 < e < 1, a > 0 or turn non-finite stop the
// integration and leave non-finite elements; so does a target or a step that
// is not finite, a target beyond IntegrationSpanDays of the seeded orbit
// from the epoch of osculation (refused before any step) and a call that
// reaches the step limit.
void INTEGRATION(Real epo, Real d_epo);
// Tests lower the step limit; Reset restores kIntegrationStepLimit.
void SetIntegrationStepLimit(long steps);
void ResetIntegrationStepLimit();

// The Dormand-Prince 5(4) tableau: nodes c, rows a (stage s uses a[s][0..s-1]),
// the solution weights b (also the seventh row) and b − b̂.
struct DormandPrinceTableau {
    Real c[7];
    Real a[7][6];
    Real b[7];
    Real error[7];
};
const DormandPrinceTableau& Tableau();
// Weights of the order-4 continuous extension at θ in [0, 1].
void DenseWeights(Real theta, Real (&w)[7]);

// Derivatives of (T, i, ω, Ω, e, a) at t; the planets' positions come from the
// perturber cache.
void DERIVEES_GAUSS(Real t, const Real (&y)[kElementCount], Real (&dy)[kElementCount]);
// J2000 equatorial positions of the eight planets at t (cached within 1e-5 day).
struct PerturberPositions {
    Real date;
    Vector3 position[8];
    Real inverse_cube[8];
};
const PerturberPositions& POSITIONS_DES_PLANETES(Real t);

// First-order change of the body's heliocentric place (AU) at t that the
// element changes dy (T, i, ω, Ω, e, a) make to the elements y: what the step
// control bounds. The elements' errors are taken together, since they are
// strongly tied (a long period's perihelion time moves with a).
Real PlaceError(const Real (&y)[kElementCount], const Real (&dy)[kElementCount], Real t);

// Cross and dot products of two 3-vectors.
Vector3 PRODUIT_VECTORIEL(const Vector3& u, const Vector3& v);
Real PRODUIT_SCALAIRE(const Vector3& u, const Vector3& v);

// Acceleration (AU/day², integration frame) that the J2 zonal harmonic of
// planet p (3-6) exerts on a body at −delta from the planet.
Vector3 J2Acceleration(int p, const Vector3& delta);

// Close approaches met since the start of the current step attempt: the
// largest ratio of a sphere-of-influence radius to the distance, and the last
// planet found within five radii (0: none). Reset by each step attempt.
struct CloseApproach {
    Real largest_ratio;
    int planet;
};
CloseApproach CloseApproachOfStep();
void ResetCloseApproach();

// What tests observe of the integrator.
struct IntegratorCounters {
    long derivative_evaluations = 0;
    long g_evaluations = 0;  // of the non-gravitational law
    long accepted_steps = 0;
    long rejected_steps = 0;
    long error_estimates = 0;
};
IntegratorCounters& Counters();
// Planet masses in solar masses (tests set them to zero); Reset restores the
// built-in single-precision values.
void SetPerturberMasses(const Real (&masses)[8]);
void ResetPerturberMasses();

}  // namespace pendrax
