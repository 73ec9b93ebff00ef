// Numerical integration of the current body's orbit under the attraction of
// the eight planets, with the J2 term of the nearest large planets and the
// standard comet non-gravitational force, by the Dormand-Prince 5(4) pair with
// step control (on the place error a step makes, see PlaceError) and dense
// output. The osculating elements are integrated (Gauss's form of the
// planetary equations) where their equations hold; where they break down or
// cost most (an eccentricity beyond 0.7, near the parabola where a new comet's
// orbit may turn open; an orbit near the ecliptic plane; a step inside a
// planet's sphere of influence) the body's rectangular coordinates are integrated
// instead (Encke's method: the departure from a two-body motion renewed at
// each step), with the same forces and the same planets.
#pragma once

#include "orbit_library/angle_functions.h"
#include "orbit_library/coordinates.h"
#include "orbit_library/integration_span.h"

namespace pendrax {

// Integrated elements, in this order.
enum ElementIndex { kElT = 0, kElI, kElW, kElO, kElE, kElA, kElementCount };
// Rectangular coordinates in the same six places: J2000 equatorial position
// (AU) and velocity (AU/day), heliocentric.
enum StateIndex { kX = 0, kY, kZ, kVx, kVy, kVz };

// What the integrator carries from one step to the next.
enum class IntegrationForm { Elements, Rectangular };
// The form of the last step taken (Elements right after seeding).
IntegrationForm FormOfLastStep();

// Why the last INTEGRATION gave no place (None: it landed, or was not asked).
enum class IntegrationFailure {
    None,
    NotADate,          // a target or a step that is not finite
    BeyondTheSpan,     // a target beyond IntegrationSpanDays
    StepLimit,         // more steps than the call's budget
    ErrorBound,        // no step, however short, kept the error within the bound
    OutOfDomain,       // fixed steps that left the elements' domain, or a state no longer finite
    Impact,            // a path that entered a planet (its equatorial radius) or the Sun
    Capture,           // the budget spent while near a planet: a capture it cannot follow
};
IntegrationFailure LastIntegrationFailure();
const char* IntegrationFailureText(IntegrationFailure failure);
// Where the last failed INTEGRATION stopped: the date its path reached (TT;
// for an impact, the date it entered the planet or the Sun) and the planet
// concerned (1-8; 0: none, or for an impact the Sun, as COORD_PLANETE numbers
// them).
struct IntegrationStop {
    Real date;
    int planet;
};
IntegrationStop LastIntegrationStop();
// MET_ELEMENTS: a new body has no failure yet; elements it cannot follow are
// refused at once (OutOfDomain, stopped at the epoch given; 0 when it is not
// a number).
void ForgetIntegrationFailure();
void RefuseElements(Real epoch);
// Equatorial radius (AU) of planet p (1-8): a path inside it has hit it.
Real PlanetRadius(int p);
// The Sun's radius (AU, 696 000 km): a path inside it has hit the Sun.
Real SunRadius();

// Two-body conversions with Gauss's constant (massless body): elements
// (T, i, ω, Ω, e, a; elliptic) to the J2000 equatorial state at t, and a state
// to osculating elements at t (T the perihelion passage nearest t for an
// ellipse; e ≥ 1 for an open orbit, with q given, a not).
struct OsculatingElements {
    Real c_t, c_i, c_w, c_o, c_e, c_q;
};
void StateOfElements(const Real (&elements)[kElementCount], Real t, Real (&state)[kElementCount]);
OsculatingElements ElementsOfState(const Real (&state)[kElementCount], Real t);

// Places the integrator at the epoch with the given elements (T, i, ω, Ω, e, a).
void SeedIntegrator(Real epoch, const Real (&elements)[kElementCount]);
// Forgets the step left by the last integration.
void ResetRememberedStep();
Real RememberedStep();

// Integrates the current body to epo (TT); d_epo > 0 fixed steps of that
// size, otherwise automatic steps starting from |d_epo| (or the remembered
// step). The landing leaves the osculating elements at epo, which may be those
// of an open orbit (e ≥ 1). Every failure leaves non-finite elements and names
// its reason (LastIntegrationFailure): a target or a step that is not finite,
// a target beyond IntegrationSpanDays of the seeded orbit from the epoch of
// osculation (refused before any step), a call that reaches the step limit,
// an automatic step that cannot keep its error within the bound at the
// shortest step, fixed steps whose elements leave 0 < e < 1, a > 0.
void INTEGRATION(Real epo, Real d_epo);
// Tests lower the step budget's base count, and what a day near a planet
// earns; Reset restores kIntegrationStepLimit and kStepsPerDayNearPlanet.
void SetIntegrationStepLimit(long steps, double steps_per_day_near_planet = kStepsPerDayNearPlanet);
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
// Encke's form of the rectangular coordinates: the body's departure dev from
// a two-body motion (the Sun's alone, at the place conic at t) is integrated,
// the departure starting from zero at each step. The derivatives of dev at t
// under the same forces; false when they are not finite.
bool EnckeDerivatives(Real t, const Real (&conic)[kElementCount], const Real (&dev)[kElementCount],
                      Real (&dy)[kElementCount]);
// Two-body motion about the Sun (Gauss's constant, massless body) from the
// state from over dt days, any conic (universal variables); false when
// Kepler's equation does not converge.
bool KeplerMotion(const Real (&from)[kElementCount], Real dt, Real (&to)[kElementCount]);
// J2000 equatorial positions of the eight planets at t (cached within 1e-11 day).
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
// largest ratio of a sphere-of-influence radius to the distance, the last
// planet found within five radii (0: none), and the first planet one of the
// attempt's stages lay inside, with the stage's date. Reset by each step
// attempt.
struct CloseApproach {
    Real largest_ratio;
    int planet;
    int inside_planet;
    Real inside_date;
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
    long rectangular_steps = 0;  // accepted steps in rectangular coordinates
};
IntegratorCounters& Counters();
// Planet masses in solar masses (tests set them to zero); Reset restores the
// built-in single-precision values.
void SetPerturberMasses(const Real (&masses)[8]);
void ResetPerturberMasses();

}  // namespace pendrax
