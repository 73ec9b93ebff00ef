#include "orbit_library/integration.h"

#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "orbit_library/current_body.h"
#include "orbit_library/theories.h"

namespace pendrax {

namespace {

constexpr Real kGaussSquared = 0.0002959122082855911L;
constexpr Real kAuKm = 149597870.0L;
constexpr Real kMaximumStep = 15.0L;
constexpr Real kMinimumStep = 0.001L;
// The place error (AU) one step may make: about half a millimetre.
constexpr Real kPlaceTolerance = 3e-15L;
// Steps in rectangular coordinates may be far shorter: a passage a few Earth
// radii from the Earth lasts minutes.
constexpr Real kMinimumRectangularStep = 1e-6L;
// Where the element equations are not carried on: an orbit near a parabola
// (the osculating orbit of a new comet may turn hyperbolic), near the ecliptic
// plane (the node's rate divides by sin i), or a step that meets a planet's
// sphere of influence. Beyond an eccentricity of 0.7 the rectangular form also
// takes fewer steps (a comet of 18 years and perihelion 0.5 AU takes half the
// step budget for its century instead of more than all of it). The way back to
// the elements asks for a margin, so that an orbit near a limit does not
// switch at every step.
constexpr Real kEccentric = 0.7L;
constexpr Real kBackFromEccentric = 0.65L;
constexpr Real kFlatSine = 0.02L;  // about 1.1°
constexpr Real kBackFromFlatSine = 0.04L;
constexpr Real kBackFromSphere = 0.5L;  // twice the sphere's radius

// Planets 1-8 as single-precision numbers: 1 / mass, and the radius of the
// sphere of influence (AU).
constexpr float kInverseMass[8] = {6023600.0f, 408523.5f, 328900.5f, 3098710.0f,
                                   1047.35f,   3498.0f,   22960.0f,  19314.0f};
constexpr float kSphereRadius[8] = {0.000747f, 0.00411f, 0.00619f, 0.00387f, 0.322f, 0.365f, 0.348f, 0.581f};
// Their equatorial radii (km); those of the oblateness table below for the
// Earth, Mars, Jupiter and Saturn.
constexpr Real kPlanetRadiusKm[8] = {2439.7L, 6051.8L, 6378.14L, 3397.2L, 71492.0L, 60268.0L, 25559.0L, 24764.0L};
// The Sun's radius (km): a path inside it has hit it.
constexpr Real kSunRadiusKm = 696000.0L;
// Faster than anything falling onto the Sun from afar moves (618 km/s at its
// surface), AU/day: a step of h days from r cannot reach the Sun when
// r − R > h × this.
constexpr Real kFallSpeedBound = 0.4L;

// Oblateness of planets 3-6: equatorial radius (km), J2, node angle and
// inclination of the planet's equator in the integration frame (degrees).
struct Oblateness {
    Real radius_km, j2, node_deg, incl_deg;
};
constexpr Oblateness kOblateness[4] = {
    {6378.14L, 0.00108263L, 0.0L, 23.4392L},
    {3397.2L, 0.001964L, 47.172L, 1.85L},
    {71492.0L, 0.01475L, 99.949L, 1.306L},
    {60268.0L, 0.01645L, 168.8147L, 28.0679L},
};

Real g_mass[8];
bool g_mass_ready = false;

const Real* Masses() {
    if (!g_mass_ready) ResetPerturberMasses();
    return g_mass;
}

struct IntegratorState {
    Real t_a = 0.0L;
    Real t_b = 0.0L;
    // What y holds: the six elements, or the body's J2000 equatorial position
    // and velocity (AU, AU/day).
    IntegrationForm form = IntegrationForm::Elements;
    // Per variable: [0] value at t_a, [1] and [3]..[7] stage derivatives of
    // the last step, [2] first k2, then the value at t_b.
    Real y[kElementCount][8] = {};
    Real remembered_step = 0.0L;
    // The current call.
    Real h = 0.0L;
    bool automatic = false;
    Real a = 0.0L;
    bool failed = false;
    IntegrationFailure failure = IntegrationFailure::None;
    // Epoch of osculation the elements were given for, and how far from it
    // they are integrated.
    Real osculation_epoch = 0.0L;
    Real span_days = 0.0L;
    // Steps taken by the current call, and its budget's base count.
    long steps = 0;
    long step_limit = kIntegrationStepLimit;
    Real near_credit = kStepsPerDayNearPlanet;
    // Where the current call started, the days it has spent near a planet,
    // and the planet whose neighbourhood the last step was in (0: none).
    Real call_start = 0.0L;
    Real near_days = 0.0L;
    int near_planet = 0;
    // Close approaches met during the current step attempt.
    Real largest_ratio = 0.0L;
    int close_planet = 0;
    int ratio_planet = 0;  // the planet of the largest ratio
    // The first planet a stage of the attempt lay inside, and its date.
    int inside_planet = 0;
    Real inside_date = 0.0L;
    // Where the last failure stopped.
    Real stop_date = 0.0L;
    int stop_planet = 0;
    // The date of the stage being evaluated.
    Real stage_date = 0.0L;
} g_state;

IntegratorCounters g_counters;

PerturberPositions g_perturbers{};
bool g_perturbers_valid = false;
// About the dates of a few integrations over a year.
constexpr std::size_t kPerturberHistory = 8192;
std::unordered_map<double, PerturberPositions> g_perturber_history;

bool Finite(Real x) { return std::isfinite(static_cast<double>(x)); }

Vector3 Cross(const Vector3& u, const Vector3& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

}  // namespace

// Cross and dot products of two 3-vectors.
Vector3 PRODUIT_VECTORIEL(const Vector3& u, const Vector3& v) { return Cross(u, v); }
Real PRODUIT_SCALAIRE(const Vector3& u, const Vector3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

IntegratorCounters& Counters() { return g_counters; }

CloseApproach CloseApproachOfStep() {
    return {g_state.largest_ratio, g_state.close_planet, g_state.inside_planet, g_state.inside_date};
}

void ResetCloseApproach() {
    g_state.largest_ratio = 0.0L;
    g_state.close_planet = 0;
    g_state.ratio_planet = 0;
    g_state.inside_planet = 0;
}

Real PlanetRadius(int p) { return p >= 1 && p <= 8 ? kPlanetRadiusKm[p - 1] / kAuKm : 0.0L; }

Real SunRadius() { return kSunRadiusKm / kAuKm; }

void SetPerturberMasses(const Real (&masses)[8]) {
    for (int p = 0; p < 8; ++p) g_mass[p] = masses[p];
    g_mass_ready = true;
}

void ResetPerturberMasses() {
    for (int p = 0; p < 8; ++p) g_mass[p] = 1.0L / static_cast<Real>(kInverseMass[p]);
    g_mass_ready = true;
}

const DormandPrinceTableau& Tableau() {
    static const DormandPrinceTableau t = {
        {0.0L, 1.0L / 5, 3.0L / 10, 4.0L / 5, 8.0L / 9, 1.0L, 1.0L},
        {{},
         {1.0L / 5},
         {3.0L / 40, 9.0L / 40},
         {44.0L / 45, -56.0L / 15, 32.0L / 9},
         {19372.0L / 6561, -25360.0L / 2187, 64448.0L / 6561, -212.0L / 729},
         {9017.0L / 3168, -355.0L / 33, 46732.0L / 5247, 49.0L / 176, -5103.0L / 18656},
         {35.0L / 384, 0.0L, 500.0L / 1113, 125.0L / 192, -2187.0L / 6784, 11.0L / 84}},
        {35.0L / 384, 0.0L, 500.0L / 1113, 125.0L / 192, -2187.0L / 6784, 11.0L / 84, 0.0L},
        {71.0L / 57600, 0.0L, -71.0L / 16695, 71.0L / 1920, -17253.0L / 339200, 22.0L / 525, -1.0L / 40},
    };
    return t;
}

void DenseWeights(Real th, Real (&w)[7]) {
    const Real t2 = th * th;
    w[0] = th * (1.0L + th * (-1337.0L / 480 + th * (1039.0L / 360 - 1163.0L / 1152 * th)));
    w[1] = 0.0L;
    w[2] = 100.0L / 3 * t2 * (1054.0L / 9275 + th * (-4682.0L / 27825 + 379.0L / 5565 * th));
    w[3] = -5.0L / 2 * t2 * (27.0L / 40 + th * (-9.0L / 5 + 83.0L / 96 * th));
    w[4] = 18225.0L / 848 * t2 * (-3.0L / 250 + th * (22.0L / 375 - 37.0L / 600 * th));
    w[5] = -22.0L / 7 * t2 * (-3.0L / 10 + th * (29.0L / 30 - 17.0L / 24 * th));
    w[6] = 0.0L;
}

const PerturberPositions& POSITIONS_DES_PLANETES(Real t) {
    // The same date within a microsecond: the Earth moves 3 cm in it, where
    // it moves 26 km in the 1e-5 day between the stages of the shortest
    // steps of a close approach.
    if (g_perturbers_valid && std::fabs(t - g_perturbers.date) <= 1e-11L) return g_perturbers;
    // Integrations from one epoch with one set of elements step through the
    // same dates (a rate needs several places of one body), so the positions
    // of earlier dates are kept too, by exact date.
    const auto key = static_cast<double>(t);
    const auto known = g_perturber_history.find(key);
    if (known != g_perturber_history.end()) {
        g_perturbers = known->second;
    } else {
        g_perturbers.date = t;
        // The precession to J2000 of this very date: the shared precession
        // keeps its matrix for dates 1e-4 day apart, which moves Jupiter by
        // 3e-10 AU between the close dates of short steps, enough noise to
        // hold the steps of a close approach at the shortest.
        const PrecessionAngles angles = PrecessionAngles1976(t, 2451545.0L);
        const Real cz = Cos(angles.zeta), sz = Sin(angles.zeta);
        const Real cZ = Cos(angles.z), sZ = Sin(angles.z);
        const Real ct = Cos(angles.theta), st = Sin(angles.theta);
        const Real m[3][3] = {{cz * ct * cZ - sz * sZ, -sz * ct * cZ - cz * sZ, -st * cZ},
                              {cz * ct * sZ + sz * cZ, -sz * ct * sZ + cz * cZ, -st * sZ},
                              {cz * st, -sz * st, ct}};
        for (int p = 0; p < 8; ++p) {
            const Vector3 d = POSITION_PLANETE(p + 1, t);
            const Vector3 v{m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z, m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
                            m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
            g_perturbers.position[p] = v;
            const Real r2 = v.x * v.x + v.y * v.y + v.z * v.z;
            g_perturbers.inverse_cube[p] = 1.0L / (r2 * std::sqrt(r2));
        }
        if (g_perturber_history.size() >= kPerturberHistory) g_perturber_history.clear();
        g_perturber_history.emplace(key, g_perturbers);
    }
    g_perturbers_valid = true;
    return g_perturbers;
}

Vector3 J2Acceleration(int p, const Vector3& delta) {
    const Oblateness& o = kOblateness[p - 3];
    // The equators' orientations, computed once.
    struct Turn {
        Real cn, sn, ci, si;
    };
    static const auto turns = [] {
        std::array<Turn, 4> t{};
        for (int k = 0; k < 4; ++k) {
            const Oblateness& b = kOblateness[k];
            t[k] = {Cos(b.node_deg * kDegree), Sin(b.node_deg * kDegree), Cos(b.incl_deg * kDegree),
                    Sin(b.incl_deg * kDegree)};
        }
        return t;
    }();
    const Real cn = turns[p - 3].cn, sn = turns[p - 3].sn, ci = turns[p - 3].ci, si = turns[p - 3].si;
    // Into the planet's equatorial frame.
    const Real x = delta.x * cn + delta.y * sn;
    const Real y = (-delta.x * sn + delta.y * cn) * ci + delta.z * si;
    const Real z = (delta.x * sn - delta.y * cn) * si + delta.z * ci;
    const Real rho = std::sqrt(x * x + y * y + z * z);
    const Real radius = o.radius_km / kAuKm;
    const Real f = 1.5L * kGaussSquared * Masses()[p - 1] * o.j2 * radius * radius / (rho * rho * rho * rho);
    // The body sits at s = −Δ from the planet; the zonal acceleration is
    // −f [(1 − 5ζ²) s/ρ, with 3 − 5ζ² on the polar axis], that is (3ζ² − 1) f
    // outward along the radius and 2 sin θ cos θ f along the colatitude.
    const Real sx = -x / rho, sy = -y / rho, sz = -z / rho;
    const Real zeta2 = sz * sz;
    const Real ax = -f * (1.0L - 5.0L * zeta2) * sx;
    const Real ay = -f * (1.0L - 5.0L * zeta2) * sy;
    const Real az = -f * (3.0L - 5.0L * zeta2) * sz;
    // Back with the transposed rotation.
    return {ax * cn - ay * sn * ci + az * sn * si, ax * sn + ay * cn * ci - az * cn * si, ay * si + az * ci};
}

namespace {

// Projects the J2 acceleration of planet p on the body's radial, transverse
// and normal directions and adds it.
void TERME_J2(int p, const Vector3& delta, const Vector3& rhat, const Vector3& shat, const Vector3& what, Real& R,
              Real& S, Real& W) {
    const Vector3 a = J2Acceleration(p, delta);
    R += PRODUIT_SCALAIRE(a, rhat);
    S += PRODUIT_SCALAIRE(a, shat);
    W += PRODUIT_SCALAIRE(a, what);
}

// Notes planet k (0-7) at distance d among the close approaches of the step
// attempt; true when its J2 term applies: planets 3-6 within five sphere
// radii, once the step has been inside some sphere of influence.
bool NoteCloseApproach(int k, Real d) {
    const Real sphere = kSphereRadius[k];
    if (d > 5.0L * sphere) return false;
    g_state.close_planet = k + 1;
    if (g_state.inside_planet == 0 && d < kPlanetRadiusKm[k] / kAuKm) {
        g_state.inside_planet = k + 1;
        g_state.inside_date = g_state.stage_date;
    }
    if (sphere / d > g_state.largest_ratio) {
        g_state.largest_ratio = sphere / d;
        g_state.ratio_planet = k + 1;
    }
    return k + 1 >= 3 && k + 1 <= 6 && g_state.largest_ratio > 1.0L;
}

// Marsden's non-gravitational law, 1e-8 AU/day² per unit of A1 or A2.
Real MarsdenG(Real r) {
    ++g_counters.g_evaluations;
    const Real x = r / 2.808L;
    return 1.11262e-9L * std::pow(x, -2.15L) * std::pow(1.0L + std::pow(x, 5.093L), -4.6142L);
}

}  // namespace

void DERIVEES_GAUSS(Real t, const Real (&y)[kElementCount], Real (&dy)[kElementCount]) {
    ++g_counters.derivative_evaluations;
    g_state.stage_date = t;
    const Real T = y[kElT], i = y[kElI], w = y[kElW], node = y[kElO], e = y[kElE], a = y[kElA];
    const Real p = a * (1.0L - e * e);
    const Real n = kGauss / (a * std::sqrt(a));
    const Real m = n * (t - T);
    const Real ecc = EQUATION_KEPLER(e, m);
    // Derivatives need no more than double precision: the sines and cosines
    // of the angles run in double, several times faster than the extended
    // ones. Not those of the eccentric anomaly: near e = 1, 1 − e cos E is a
    // small difference, and a double cosine there makes the derivatives of a
    // long-period comet noisy enough to hold its steps at the shortest.
    auto dsin = [](Real x) { return static_cast<Real>(std::sin(static_cast<double>(x))); };
    auto dcos = [](Real x) { return static_cast<Real>(std::cos(static_cast<double>(x))); };
    const Real sin_ecc = std::sin(ecc), cos_ecc = std::cos(ecc);
    const Real root = std::sqrt(1.0L - e * e);
    const Real r = a * (1.0L - e * cos_ecc);
    // The true anomaly from the eccentric one: ν = 2 arctan(√((1+e)/(1−e)) tan(E/2)).
    const Real cos_nu = (cos_ecc - e) / (1.0L - e * cos_ecc);
    const Real sin_nu = root * sin_ecc / (1.0L - e * cos_ecc);

    // The orbit's unit vectors in the J2000 equator: radial r̂ at the argument
    // of latitude u = ν + ω, normal ŵ, transverse ŝ = ŵ × r̂. These are the
    // vectors of the plane's Gaussian constants, (a_G sin(A + u), ...), with
    // the constants' sines and cosines taken directly from i and Ω.
    static const Real cos_eps = Cos(0.4090928040284035L), sin_eps = Sin(0.4090928040284035L);
    const Real ci = dcos(i), si = dsin(i), co = dcos(node), so = dsin(node), cw = dcos(w), sw = dsin(w);
    const Real cos_u = cos_nu * cw - sin_nu * sw, sin_u = sin_nu * cw + cos_nu * sw;
    const Vector3 node_dir{co, so * cos_eps, so * sin_eps};
    const Vector3 in_plane{-so * ci, co * ci * cos_eps - si * sin_eps, co * ci * sin_eps + si * cos_eps};
    const Vector3 rhat{node_dir.x * cos_u + in_plane.x * sin_u, node_dir.y * cos_u + in_plane.y * sin_u,
                       node_dir.z * cos_u + in_plane.z * sin_u};
    const Vector3 what = PRODUIT_VECTORIEL(node_dir, in_plane);
    const Vector3 shat = PRODUIT_VECTORIEL(what, rhat);
    const Vector3 body{r * rhat.x, r * rhat.y, r * rhat.z};

    const PerturberPositions& planets = POSITIONS_DES_PLANETES(t);
    const Real* mass = Masses();
    Real R = 0.0L, S = 0.0L, W = 0.0L;
    for (int k = 0; k < 8; ++k) {
        const Vector3& rho = planets.position[k];
        const Vector3 delta{rho.x - body.x, rho.y - body.y, rho.z - body.z};
        const Real d = std::sqrt(PRODUIT_SCALAIRE(delta, delta));
        if (NoteCloseApproach(k, d)) TERME_J2(k + 1, delta, rhat, shat, what, R, S, W);
        const Real mu = kGaussSquared * mass[k];
        const Real inv_d3 = 1.0L / (d * d * d);
        const Real q = inv_d3 - planets.inverse_cube[k];
        R += mu * (PRODUIT_SCALAIRE(rhat, rho) * q - r * inv_d3);
        S += mu * q * PRODUIT_SCALAIRE(shat, rho);
        W += mu * q * PRODUIT_SCALAIRE(what, rho);
    }
    if (Body().non_gravitational) {
        const Real gr = MarsdenG(r);
        R += Body().elements.a_1 * gr;
        S += Body().elements.a_2 * gr;
    }

    // sin²(i/2), without cancellation near i = 0.
    const Real half_squared = ci >= 0.0L ? si * si / (2.0L * (1.0L + ci)) : (1.0L - ci) / 2.0L;
    const Real da = 2.0L / (n * root) * (e * sin_nu * R + (p / r) * S);
    const Real de = root / (n * a) * (sin_nu * R + (cos_nu + cos_ecc) * S);
    const Real di = r * cos_u * W / (n * a * a * root);
    const Real dnode = r * sin_u * W / (n * a * a * root * si);
    const Real dperi = root / (n * a * e) * (-cos_nu * R + (1.0L + r / p) * sin_nu * S) + 2.0L * half_squared * dnode;
    const Real deps = e * e / (1.0L + root) * dperi + 2.0L * root * half_squared * dnode - 2.0L * r * R / (n * a * a);
    const Real dn = -1.5L * (n / a) * da;
    dy[kElT] = ((t - T) * dn + dperi - deps) / n;
    dy[kElI] = di;
    dy[kElW] = dperi - dnode;
    dy[kElO] = dnode;
    dy[kElE] = de;
    dy[kElA] = da;
}

namespace {

// The planets' pull on the body less their pull on the Sun, their J2 terms
// and the non-gravitational force, at the heliocentric place body with
// velocity v.
Vector3 PerturbingAcceleration(Real t, const Vector3& body, const Vector3& v) {
    Vector3 acc{0.0L, 0.0L, 0.0L};
    const PerturberPositions& planets = POSITIONS_DES_PLANETES(t);
    const Real* mass = Masses();
    for (int k = 0; k < 8; ++k) {
        const Vector3& rho = planets.position[k];
        const Vector3 delta{rho.x - body.x, rho.y - body.y, rho.z - body.z};
        const Real d2 = PRODUIT_SCALAIRE(delta, delta);
        const Real d = std::sqrt(d2);
        // The J2 terms of planets 3-6 act throughout: a gate on the distance
        // would be a jump in the force that a step straddling it cannot
        // integrate (far from the planet the term is below a micrometre a day).
        NoteCloseApproach(k, d);
        if (k + 1 >= 3 && k + 1 <= 6) {
            const Vector3 j2 = J2Acceleration(k + 1, delta);
            acc = {acc.x + j2.x, acc.y + j2.y, acc.z + j2.z};
        }
        const Real mu = kGaussSquared * mass[k];
        const Real near = mu / (d2 * d), far = mu * planets.inverse_cube[k];
        acc = {acc.x + near * delta.x - far * rho.x, acc.y + near * delta.y - far * rho.y,
               acc.z + near * delta.z - far * rho.z};
    }
    if (Body().non_gravitational) {
        // Radial and transverse (in the orbit's plane, towards the motion).
        const Real r = std::sqrt(PRODUIT_SCALAIRE(body, body));
        const Vector3 rhat{body.x / r, body.y / r, body.z / r};
        Vector3 what = PRODUIT_VECTORIEL(body, v);
        const Real w = std::sqrt(PRODUIT_SCALAIRE(what, what));
        what = {what.x / w, what.y / w, what.z / w};
        const Vector3 shat = PRODUIT_VECTORIEL(what, rhat);
        const Real gr = MarsdenG(r);
        const Real radial = Body().elements.a_1 * gr, transverse = Body().elements.a_2 * gr;
        acc = {acc.x + radial * rhat.x + transverse * shat.x, acc.y + radial * rhat.y + transverse * shat.y,
               acc.z + radial * rhat.z + transverse * shat.z};
    }
    return acc;
}

// Stumpff's functions c2(z) = (1 − cos √z)/z and c3(z) = (√z − sin √z)/√z³,
// continued for z ≤ 0, by their series near 0.
void Stumpff(Real z, Real& c2, Real& c3) {
    if (std::fabs(z) < 1.0L) {
        Real term2 = 0.5L, term3 = 1.0L / 6.0L;
        c2 = c3 = 0.0L;
        for (int k = 0; k < 30 && std::fabs(term2) > 1e-22L; ++k) {
            c2 += term2;
            c3 += term3;
            term2 *= -z / ((2.0L * k + 3.0L) * (2.0L * k + 4.0L));
            term3 *= -z / ((2.0L * k + 4.0L) * (2.0L * k + 5.0L));
        }
    } else if (z > 0.0L) {
        const Real w = std::sqrt(z);
        c2 = (1.0L - std::cos(w)) / z;
        c3 = (w - std::sin(w)) / (z * w);
    } else {
        const Real w = std::sqrt(-z);
        c2 = (std::cosh(w) - 1.0L) / -z;
        c3 = (std::sinh(w) - w) / (-z * w);
    }
}

}  // namespace

bool KeplerMotion(const Real (&from)[kElementCount], Real dt, Real (&to)[kElementCount]) {
    const Vector3 r0{from[kX], from[kY], from[kZ]}, v0{from[kVx], from[kVy], from[kVz]};
    const Real r0n = std::sqrt(PRODUIT_SCALAIRE(r0, r0));
    const Real sigma = PRODUIT_SCALAIRE(r0, v0) / kGauss;
    const Real alpha = 2.0L / r0n - PRODUIT_SCALAIRE(v0, v0) / kGaussSquared;
    // Universal Kepler equation in χ, by Newton's method from the start of a
    // short arc.
    Real chi = kGauss * dt / r0n, c2 = 0.5L, c3 = 1.0L / 6.0L, r = r0n;
    bool converged = dt == 0.0L;
    for (int n = 0; n < 60 && !converged; ++n) {
        const Real z = alpha * chi * chi;
        Stumpff(z, c2, c3);
        const Real chi2 = chi * chi;
        const Real f = sigma * chi2 * c2 + (1.0L - alpha * r0n) * chi2 * chi * c3 + r0n * chi - kGauss * dt;
        r = chi2 * c2 + sigma * chi * (1.0L - z * c3) + r0n * (1.0L - z * c2);
        const Real step = f / r;
        chi -= step;
        converged = std::fabs(step) <= 1e-18L * std::fabs(chi);
    }
    if (!converged || !Finite(chi)) return false;
    const Real z = alpha * chi * chi;
    Stumpff(z, c2, c3);
    const Real chi2 = chi * chi;
    r = chi2 * c2 + sigma * chi * (1.0L - z * c3) + r0n * (1.0L - z * c2);
    const Real f = 1.0L - chi2 * c2 / r0n, g = dt - chi2 * chi * c3 / kGauss;
    const Real fdot = kGauss * chi * (z * c3 - 1.0L) / (r * r0n), gdot = 1.0L - chi2 * c2 / r;
    to[kX] = f * r0.x + g * v0.x;
    to[kY] = f * r0.y + g * v0.y;
    to[kZ] = f * r0.z + g * v0.z;
    to[kVx] = fdot * r0.x + gdot * v0.x;
    to[kVy] = fdot * r0.y + gdot * v0.y;
    to[kVz] = fdot * r0.z + gdot * v0.z;
    return true;
}

bool EnckeDerivatives(Real t, const Real (&conic)[kElementCount], const Real (&dev)[kElementCount],
                      Real (&dy)[kElementCount]) {
    ++g_counters.derivative_evaluations;
    g_state.stage_date = t;
    const Vector3 ref{conic[kX], conic[kY], conic[kZ]};
    const Vector3 dr{dev[kX], dev[kY], dev[kZ]};
    const Vector3 body{ref.x + dr.x, ref.y + dr.y, ref.z + dr.z};
    const Vector3 v{conic[kVx] + dev[kVx], conic[kVy] + dev[kVy], conic[kVz] + dev[kVz]};
    // The Sun's pull on the body less its pull on the reference point,
    // k²/ρ³ (−δ + (1 − ρ³/r³) r), with 1 − ρ³/r³ from r²/ρ² − 1 = δ·(2ρ + δ)/ρ²
    // without cancellation.
    const Real rho2 = PRODUIT_SCALAIRE(ref, ref);
    const Real u = (dr.x * (2.0L * ref.x + dr.x) + dr.y * (2.0L * ref.y + dr.y) + dr.z * (2.0L * ref.z + dr.z)) / rho2;
    const Real shrink = -std::expm1(-1.5L * std::log1p(u));
    const Real scale = kGaussSquared / (rho2 * std::sqrt(rho2));
    const Vector3 pert = PerturbingAcceleration(t, body, v);
    dy[kX] = dev[kVx];
    dy[kY] = dev[kVy];
    dy[kZ] = dev[kVz];
    dy[kVx] = scale * (shrink * body.x - dr.x) + pert.x;
    dy[kVy] = scale * (shrink * body.y - dr.y) + pert.y;
    dy[kVz] = scale * (shrink * body.z - dr.z) + pert.z;
    for (Real x : dy) {
        if (!Finite(x)) return false;
    }
    return true;
}

namespace {

constexpr Real kObliquity = 0.4090928040284035L;

// x − sin x and sinh x − x without the cancellation of small x.
Real XLessSine(Real x) {
    if (std::fabs(x) > 0.5L) return x - std::sin(x);
    Real term = x * x * x / 6.0L, sum = 0.0L;
    for (int k = 1; k < 20 && term != 0.0L; ++k) {
        sum += term;
        term *= -x * x / ((2.0L * k + 2.0L) * (2.0L * k + 3.0L));
    }
    return sum;
}
Real HyperbolicSineLessX(Real x) {
    if (std::fabs(x) > 0.5L) return std::sinh(x) - x;
    Real term = x * x * x / 6.0L, sum = 0.0L;
    for (int k = 1; k < 20 && term != 0.0L; ++k) {
        sum += term;
        term *= x * x / ((2.0L * k + 2.0L) * (2.0L * k + 3.0L));
    }
    return sum;
}

}  // namespace

void StateOfElements(const Real (&el)[kElementCount], Real t, Real (&state)[kElementCount]) {
    const Real e = el[kElE], a = el[kElA];
    const Real n = kGauss / (a * std::sqrt(a));
    const Real ecc = EQUATION_KEPLER(e, n * (t - el[kElT]));
    const Real c = std::cos(ecc), s = std::sin(ecc);
    const Real half = std::sin(ecc / 2.0L);
    // cos E − e and 1 − e cos E kept exact near a parabola's perihelion.
    const Real c_less_e = (1.0L - e) - 2.0L * half * half;
    const Real rho = (1.0L - e) + 2.0L * e * half * half;
    const Real root = std::sqrt((1.0L - e) * (1.0L + e));
    const Real x = a * c_less_e, y = a * root * s;
    const Real vx = -a * n * s / rho, vy = a * n * root * c / rho;
    const Real ci = std::cos(el[kElI]), si = std::sin(el[kElI]);
    const Real cw = std::cos(el[kElW]), sw = std::sin(el[kElW]);
    const Real co = std::cos(el[kElO]), so = std::sin(el[kElO]);
    // The perihelion direction P and the one 90° ahead Q, ecliptic.
    const Real P[3] = {cw * co - sw * so * ci, cw * so + sw * co * ci, sw * si};
    const Real Q[3] = {-sw * co - cw * so * ci, -sw * so + cw * co * ci, cw * si};
    Real pos[3], vel[3];
    for (int k = 0; k < 3; ++k) {
        pos[k] = x * P[k] + y * Q[k];
        vel[k] = vx * P[k] + vy * Q[k];
    }
    const Real ce = std::cos(kObliquity), se = std::sin(kObliquity);
    state[kX] = pos[0];
    state[kY] = pos[1] * ce - pos[2] * se;
    state[kZ] = pos[1] * se + pos[2] * ce;
    state[kVx] = vel[0];
    state[kVy] = vel[1] * ce - vel[2] * se;
    state[kVz] = vel[1] * se + vel[2] * ce;
}

OsculatingElements ElementsOfState(const Real (&state)[kElementCount], Real t) {
    const Real ce = std::cos(kObliquity), se = std::sin(kObliquity);
    const Vector3 r{state[kX], state[kY] * ce + state[kZ] * se, -state[kY] * se + state[kZ] * ce};
    const Vector3 v{state[kVx], state[kVy] * ce + state[kVz] * se, -state[kVy] * se + state[kVz] * ce};
    const Real mu = kGaussSquared;
    const Real rn = std::sqrt(PRODUIT_SCALAIRE(r, r));
    const Real v2 = PRODUIT_SCALAIRE(v, v), rv = PRODUIT_SCALAIRE(r, v);
    const Vector3 h = PRODUIT_VECTORIEL(r, v);
    const Real hn = std::sqrt(PRODUIT_SCALAIRE(h, h));
    const Vector3 hhat{h.x / hn, h.y / hn, h.z / hn};
    OsculatingElements o{};
    const Real h_xy = std::sqrt(h.x * h.x + h.y * h.y);
    o.c_i = std::atan2(h_xy, h.z);
    o.c_o = h_xy > 0.0L ? std::atan2(h.x, -h.y) : 0.0L;
    const Real f = v2 - mu / rn;
    const Vector3 evec{(f * r.x - rv * v.x) / mu, (f * r.y - rv * v.y) / mu, (f * r.z - rv * v.z) / mu};
    const Real e = std::sqrt(PRODUIT_SCALAIRE(evec, evec));
    o.c_e = e;
    o.c_q = hn * hn / mu / (1.0L + e);
    // The node line, then the perihelion and the body measured from it in
    // the orbit's plane (from the node when the orbit is a circle).
    const Vector3 node{std::cos(o.c_o), std::sin(o.c_o), 0.0L};
    auto angle_from = [&](const Vector3& from, const Vector3& to) {
        return std::atan2(PRODUIT_SCALAIRE(PRODUIT_VECTORIEL(from, to), hhat), PRODUIT_SCALAIRE(from, to));
    };
    const Real w = e > 0.0L ? angle_from(node, evec) : 0.0L;
    const Real nu = std::remainder(angle_from(node, r) - w, kTwoPi);
    o.c_w = MODULO_2PI(w);
    o.c_o = MODULO_2PI(o.c_o);
    const Real cn = std::cos(nu), sn = std::sin(nu);
    if (e < 1.0L) {
        const Real a = o.c_q / (1.0L - e);
        const Real ecc = std::atan2(std::sqrt((1.0L - e) * (1.0L + e)) * sn, e + cn);
        const Real m = (1.0L - e) * ecc + e * XLessSine(ecc);
        o.c_t = t - m / (kGauss / (a * std::sqrt(a)));
    } else if (e > 1.0L) {
        const Real a = o.c_q / (e - 1.0L);
        const Real hyp = 2.0L * std::atanh(std::sqrt((e - 1.0L) / (e + 1.0L)) * std::tan(nu / 2.0L));
        const Real m = (e - 1.0L) * hyp + e * HyperbolicSineLessX(hyp);
        o.c_t = t - m / (kGauss / (a * std::sqrt(a)));
    } else {
        const Real s = std::tan(nu / 2.0L);
        o.c_t = t - o.c_q * std::sqrt(2.0L * o.c_q) / kGauss * (s + s * s * s / 3.0L);
    }
    return o;
}

Real PlaceError(const Real (&y)[kElementCount], const Real (&dy)[kElementCount], Real t) {
    const Real T = y[kElT], e = y[kElE], a = y[kElA], i = y[kElI];
    const Real n = kGauss / (a * std::sqrt(a));
    const Real ecc = EQUATION_KEPLER(e, n * (t - T));
    const Real c = std::cos(ecc), s = std::sin(ecc);
    const Real root = std::sqrt((1.0L - e) * (1.0L + e));
    const Real rho = 1.0L - e * c;  // r / a
    // Place and velocity in the orbit's plane, x towards the perihelion.
    const Real x = a * (c - e), y_ = a * root * s;
    const Real vx = -a * n * s / rho, vy = a * n * root * c / rho;
    // With T fixed, a changes the mean anomaly n (t − T) as well as the size.
    const Real since = t - T;
    const Real ax = (x - 1.5L * since * vx) / a, ay = (y_ - 1.5L * since * vy) / a;
    // With the mean anomaly fixed, e moves the eccentric anomaly by sin E / ρ.
    const Real de_ecc = s / rho;
    const Real ex = a * (-s * de_ecc - 1.0L), ey = a * (root * c * de_ecc - e * s / root);
    // ω, and Ω's part about the plane's normal, turn the place in the plane.
    const Real turn = dy[kElW] + std::cos(i) * dy[kElO];
    const Real px = -vx * dy[kElT] + ax * dy[kElA] + ex * dy[kElE] - turn * y_;
    const Real py = -vy * dy[kElT] + ay * dy[kElA] + ey * dy[kElE] + turn * x;
    // i and the rest of Ω tilt the plane.
    const Real tilt = a * rho * (std::fabs(dy[kElI]) + std::fabs(std::sin(i) * dy[kElO]));
    return std::sqrt(px * px + py * py + tilt * tilt);
}

namespace {

// Elements the equations can carry on from.
bool Usable(const Real (&y)[kElementCount]) {
    for (Real v : y) {
        if (!Finite(v)) return false;
    }
    return y[kElE] > 0.0L && y[kElE] < 1.0L && y[kElA] > 0.0L;
}

// Elements at the start of a step that their equations should not carry on
// from: near a parabola, or near the ecliptic plane.
bool ElementsBreakDown(const Real (&y)[kElementCount]) {
    return y[kElE] > kEccentric || std::fabs(std::sin(y[kElI])) < kFlatSine;
}

// Whether a rectangular state at t can go back to the elements, with a margin
// on each limit, and every planet beyond twice its sphere of influence.
bool BackToElements(const Real (&state)[kElementCount], Real t) {
    const OsculatingElements o = ElementsOfState(state, t);
    if (!(o.c_e > 0.0L && o.c_e < kBackFromEccentric) || std::fabs(std::sin(o.c_i)) < kBackFromFlatSine) return false;
    const PerturberPositions& planets = POSITIONS_DES_PLANETES(t);
    for (int k = 0; k < 8; ++k) {
        const Vector3& rho = planets.position[k];
        const Vector3 delta{rho.x - state[kX], rho.y - state[kY], rho.z - state[kZ]};
        if (kSphereRadius[k] > kBackFromSphere * std::sqrt(PRODUIT_SCALAIRE(delta, delta))) return false;
    }
    return true;
}

// Turns the state at t_a into the other form; the last step, taken in the
// old form, no longer serves for dense output.
void SwitchForm(IntegrationForm to) {
    IntegratorState& s = g_state;
    Real from[kElementCount], into[kElementCount];
    for (int j = 0; j < kElementCount; ++j) from[j] = s.y[j][0];
    if (to == IntegrationForm::Rectangular) {
        StateOfElements(from, s.t_a, into);
    } else {
        const OsculatingElements o = ElementsOfState(from, s.t_a);
        into[kElT] = o.c_t;
        into[kElI] = o.c_i;
        into[kElW] = o.c_w;
        into[kElO] = o.c_o;
        into[kElE] = o.c_e;
        into[kElA] = o.c_q / (1.0L - o.c_e);
        s.a = into[kElA];
    }
    for (int j = 0; j < kElementCount; ++j) {
        for (Real& v : s.y[j]) v = 0.0L;
        s.y[j][0] = s.y[j][2] = into[j];
    }
    s.t_b = s.t_a;
    s.form = to;
}

// The place error that the rate errors err of a rectangular step make: the
// position's, and the velocity's over a step as long (the place error it
// makes by the end of the next step).
Real RectangularPlaceError(const Real (&err)[kElementCount], Real h) {
    const Real tau = std::fabs(h);
    const Real p2 = err[kX] * err[kX] + err[kY] * err[kY] + err[kZ] * err[kZ];
    const Real v2 = err[kVx] * err[kVx] + err[kVy] * err[kVy] + err[kVz] * err[kVz];
    return std::sqrt(p2 + tau * tau * v2);
}

// Leaves elements the host sees as not finite, and nothing more to integrate.
void StopOnDamagedElements(IntegrationFailure why) {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    Elements& el = Body().elements;
    el.c_t = el.c_i = el.c_w = el.c_o = el.c_e = el.c_q = nan;
    Body().integrable = false;
    g_state.failed = true;
    g_state.failure = why;
}

// Whether the two-body path from y at t (the elements, or the rectangular
// state) enters the Sun within the step of h days (signed), and the date it
// does. Over a step so near the Sun the planets move the path by far less
// than the Sun's radius, and a step in rectangular coordinates may cover the
// whole perihelion passage with its stages outside the Sun.
bool SunEntryWithin(const Real (&y)[kElementCount], bool rectangular, Real t, Real h, Real& entry) {
    const Real sun = SunRadius();
    Real state[kElementCount];
    if (rectangular) {
        for (int j = 0; j < kElementCount; ++j) state[j] = y[j];
    } else {
        if (!(y[kElA] * (1.0L - y[kElE]) < sun)) return false;
        StateOfElements(y, t, state);
    }
    // The distance from the Sun dt days on, and the sign of its rate along
    // the step.
    const Real sign = h < 0.0L ? -1.0L : 1.0L;
    auto distance = [&](Real dt, Real& rate) {
        Real to[kElementCount];
        rate = 0.0L;
        if (!KeplerMotion(state, dt, to)) return std::numeric_limits<Real>::infinity();
        rate = sign * (to[kX] * to[kVx] + to[kY] * to[kVy] + to[kZ] * to[kVz]);
        return std::sqrt(to[kX] * to[kX] + to[kY] * to[kY] + to[kZ] * to[kZ]);
    };
    Real rate = 0.0L;
    const Real r0 = distance(0.0L, rate);
    if (r0 <= sun) {
        entry = t;
        return true;
    }
    if (rate >= 0.0L || r0 - sun > std::fabs(h) * kFallSpeedBound) return false;
    // The closest point of the step: its end, or the perihelion within it.
    Real closest = h;
    Real end_rate = 0.0L;
    distance(h, end_rate);
    if (end_rate > 0.0L) {
        Real lo = 0.0L, hi = h;
        for (int k = 0; k < 64; ++k) {
            const Real mid = 0.5L * (lo + hi);
            Real mid_rate = 0.0L;
            distance(mid, mid_rate);
            (mid_rate < 0.0L ? lo : hi) = mid;
        }
        closest = hi;
    }
    Real unused = 0.0L;
    if (!(distance(closest, unused) < sun)) return false;
    Real lo = 0.0L, hi = closest;
    for (int k = 0; k < 64; ++k) {
        const Real mid = 0.5L * (lo + hi);
        (distance(mid, unused) > sun ? lo : hi) = mid;
    }
    entry = t + hi;
    return true;
}

// A step whose path enters the Sun: the body has hit it, and there is no path
// beyond (Entered, the failure set). An automatic step towards a target
// before the entry is shortened to end just outside the Sun instead
// (Shortened, s.h set: the next step meets the entry at its start).
enum class SunCheck { Clear, Shortened, Entered };
SunCheck CheckTheSun(Real target, Real h, bool rectangular) {
    IntegratorState& s = g_state;
    Real y_a[kElementCount];
    for (int j = 0; j < kElementCount; ++j) y_a[j] = s.y[j][0];
    Real entry = 0.0L;
    if (!SunEntryWithin(y_a, rectangular, s.t_a, h, entry)) return SunCheck::Clear;
    const Real sign = h < 0.0L ? -1.0L : 1.0L;
    if (s.automatic && sign * (target - entry) < 0.0L && std::fabs(entry - s.t_a) > kMinimumRectangularStep) {
        s.h = (entry - s.t_a) * (1.0L - 1e-9L);
        return SunCheck::Shortened;
    }
    s.failure = IntegrationFailure::Impact;
    s.stop_planet = 0;
    s.stop_date = entry;
    return SunCheck::Entered;
}

// One step from t_a (advancing first when the last step went this way),
// adapting h in automatic mode; automatic steps choose their form. False, with
// the reason in the state, when no step can be taken.
bool PAS_DORMAND_PRINCE(Real target) {
    IntegratorState& s = g_state;
    const DormandPrinceTableau& tab = Tableau();
    if ((s.t_b - s.t_a) * s.h > 0.0L) {
        for (auto& el : s.y) el[0] = el[2];
        s.t_a = s.t_b;
        if (s.form == IntegrationForm::Elements) {
            // T drifts by whole periods from the steps' dates as the
            // integration goes on, and its derivative (t − T) dn/dt grows
            // with the drift: the error of T then forces ever shorter steps.
            // A whole number of periods at the current mean motion leaves the
            // mean anomaly, hence the orbit, as it was.
            const Real a_b = s.y[kElA][0];
            const Real period = 2.0L * kPi * a_b * std::sqrt(a_b) / kGauss;
            const Real drift = s.t_a - s.y[kElT][0];
            if (std::fabs(drift) > period) s.y[kElT][0] += std::round(drift / period) * period;
        }
    }
    // Fixed steps stay in the elements, as asked.
    if (s.automatic) {
        Real start[kElementCount];
        for (int j = 0; j < kElementCount; ++j) start[j] = s.y[j][0];
        if (s.form == IntegrationForm::Elements && ElementsBreakDown(start)) {
            SwitchForm(IntegrationForm::Rectangular);
        } else if (s.form == IntegrationForm::Rectangular && BackToElements(start, s.t_a)) {
            SwitchForm(IntegrationForm::Elements);
        }
    }
    for (;;) {
        // Fixed steps have the base count alone; automatic ones earn more
        // with the time they cover, and more again near a planet
        // (IntegrationStepBudget).
        const Real budget =
            s.automatic ? kStepsPerDay * std::fabs(s.t_a - s.call_start) + s.near_credit * s.near_days : 0.0L;
        if (++s.steps > s.step_limit + budget) {
            // Spent near a planet: a capture (or a stay) it cannot follow.
            s.failure = s.near_planet != 0 ? IntegrationFailure::Capture : IntegrationFailure::StepLimit;
            s.stop_planet = s.near_planet;
            s.stop_date = s.t_a;
            return false;
        }
        ResetCloseApproach();
        const bool rectangular = s.form == IntegrationForm::Rectangular;
        const Real floor = rectangular ? kMinimumRectangularStep : kMinimumStep;
        const Real h = s.h;
        const int stages = s.automatic ? 7 : 6;
        Real k[7][kElementCount];
        Real at_b[kElementCount];
        // Rectangular steps integrate the departure from the two-body motion
        // of the state at t_a, from zero.
        Real start[kElementCount];
        for (int j = 0; j < kElementCount; ++j) start[j] = rectangular ? 0.0L : s.y[j][0];
        Real conic[kElementCount] = {};
        bool sound = true;
        for (int st = 0; st < 7 && sound; ++st) {
            Real stage[kElementCount];
            for (int j = 0; j < kElementCount; ++j) {
                Real sum = 0.0L;
                for (int m = 0; m < st; ++m) sum += tab.a[st][m] * k[m][j];
                stage[j] = start[j] + h * sum;
            }
            if (rectangular) {
                Real base[kElementCount];
                for (int j = 0; j < kElementCount; ++j) base[j] = s.y[j][0];
                sound = KeplerMotion(base, tab.c[st] * h, conic);
            } else if (!Usable(stage)) {
                sound = false;
            }
            if (st == 6 && sound) {
                for (int j = 0; j < kElementCount; ++j) at_b[j] = rectangular ? conic[j] + stage[j] : stage[j];
                for (Real v : at_b) sound = sound && Finite(v);
                if (stages == 6) break;
            }
            if (!sound) break;
            if (rectangular) {
                sound = EnckeDerivatives(s.t_a + tab.c[st] * h, conic, stage, k[st]);
            } else {
                DERIVEES_GAUSS(s.t_a + tab.c[st] * h, stage, k[st]);
                for (Real v : k[st]) sound = sound && Finite(v);
            }
        }
        // Automatic steps leave the elements where their equations break
        // down: out of their domain, or a step that meets a sphere of
        // influence. Fixed steps stop there.
        const bool breaks_down = !sound || (s.automatic && s.largest_ratio > 1.0L);
        if (!rectangular && breaks_down) {
            if (!s.automatic) {
                s.failure = IntegrationFailure::OutOfDomain;
                return false;
            }
            ++g_counters.rejected_steps;
            SwitchForm(IntegrationForm::Rectangular);
            continue;
        }
        if (!sound) {
            s.failure = IntegrationFailure::OutOfDomain;
            return false;
        }
        if (!s.automatic && CheckTheSun(target, h, rectangular) != SunCheck::Clear) return false;
        Real next_h = h;
        if (s.automatic) {
            ++g_counters.error_estimates;
            Real err[kElementCount];
            for (int j = 0; j < kElementCount; ++j) {
                Real sum = 0.0L;
                for (int m = 0; m < 7; ++m) sum += tab.error[m] * k[m][j];
                err[j] = sum;
            }
            Real norm;
            if (rectangular) {
                norm = 1.3L * RectangularPlaceError(err, h) / kPlaceTolerance;
            } else {
                const Real a = s.a;
                norm = MAXIMUM(
                    MAXIMUM(3e10L * std::fabs(err[kElE]),
                            5235987.7559829885L *
                                MAXIMUM(MAXIMUM(std::fabs(err[kElI]), std::fabs(err[kElW])), std::fabs(err[kElO]))),
                    MAXIMUM(1.3L * PlaceError(at_b, err, s.t_a + h) / kPlaceTolerance,
                            3e8L * 1.5L * std::fabs(err[kElA]) / a));
            }
            // A step is taken only when its error is within the bound; at the
            // shortest step the elements hand over to rectangular coordinates,
            // and there the integration stops.
            if (!Finite(norm) || (!(norm < 1.3L) && std::fabs(h) <= 1.01L * floor)) {
                ++g_counters.rejected_steps;
                if (rectangular) {
                    s.failure = Finite(norm) ? IntegrationFailure::ErrorBound : IntegrationFailure::OutOfDomain;
                    return false;
                }
                SwitchForm(IntegrationForm::Rectangular);
                continue;
            }
            next_h = SIGNE(target - s.t_a) *
                     MAXIMUM(floor, std::fabs(h) * MINIMUM(1.2L, 0.8L / std::pow(MAXIMUM(0.15L, norm), 0.25L)));
            s.h = next_h;
            if (!(norm < 1.3L)) {
                ++g_counters.rejected_steps;
                continue;
            }
            // A step whose path, within its error bound, entered a planet:
            // the body has hit it, and there is no path beyond.
            if (s.inside_planet != 0) {
                s.failure = IntegrationFailure::Impact;
                s.stop_planet = s.inside_planet;
                s.stop_date = s.inside_date;
                return false;
            }
            const SunCheck sun = CheckTheSun(target, h, rectangular);
            if (sun == SunCheck::Entered) return false;
            if (sun == SunCheck::Shortened) {
                ++g_counters.rejected_steps;
                continue;
            }
            // Each day spent near a planet earns steps, for as long as the
            // body stays: what a stay costs follows the steps it takes there,
            // whichever the planet and however long.
            if (s.largest_ratio * kNearPlanetSpheres >= 1.0L) {
                s.near_days += std::fabs(h);
                s.near_planet = s.ratio_planet;
            } else {
                s.near_planet = 0;
            }
        }
        ++g_counters.accepted_steps;
        for (int j = 0; j < kElementCount; ++j) {
            s.y[j][1] = k[0][j];
            for (int m = 2; m < stages; ++m) s.y[j][m + 1] = k[m][j];
            if (stages == 6) s.y[j][7] = 0.0L;
            s.y[j][2] = at_b[j];
        }
        s.t_b = s.t_a + h;
        if (rectangular) {
            ++g_counters.rectangular_steps;
            return true;
        }
        s.y[kElW][2] = MODULO_2PI(s.y[kElW][2]);
        s.y[kElO][2] = MODULO_2PI(s.y[kElO][2]);
        Elements& el = Body().elements;
        el.epo = s.t_a;
        el.c_t = s.y[kElT][0];
        el.c_i = s.y[kElI][0];
        el.c_w = s.y[kElW][0];
        el.c_o = s.y[kElO][0];
        el.c_e = s.y[kElE][0];
        s.a = s.y[kElA][0];
        return true;
    }
}

void SORTIE_DENSE(Real t) {
    IntegratorState& s = g_state;
    Real value[kElementCount];
    if (s.t_b == s.t_a) {
        if (s.form == IntegrationForm::Elements) return;
        for (int j = 0; j < kElementCount; ++j) value[j] = s.y[j][0];
    } else {
        const Real h = s.t_b - s.t_a;
        Real w[7];
        DenseWeights((t - s.t_a) / h, w);
        // A rectangular step's departure is added to the two-body motion.
        Real base[kElementCount];
        for (int j = 0; j < kElementCount; ++j) base[j] = s.y[j][0];
        if (s.form == IntegrationForm::Rectangular && !KeplerMotion(base, t - s.t_a, base)) {
            for (Real& v : base) v = std::numeric_limits<Real>::quiet_NaN();
        }
        for (int j = 0; j < kElementCount; ++j) {
            // k1 at [1], k3..k7 at [3]..[7]; k2 and k7 have weight 0.
            Real sum = w[0] * s.y[j][1];
            for (int m = 2; m < 7; ++m) sum += w[m] * s.y[j][m + 1];
            value[j] = base[j] + h * sum;
        }
    }
    Elements& el = Body().elements;
    el.epo = t;
    if (s.form == IntegrationForm::Rectangular) {
        const OsculatingElements o = ElementsOfState(value, t);
        el.c_t = o.c_t;
        el.c_i = o.c_i;
        el.c_w = o.c_w;
        el.c_o = o.c_o;
        el.c_e = o.c_e;
        el.c_q = o.c_q;
        return;
    }
    el.c_t = value[kElT];
    el.c_i = value[kElI];
    el.c_w = value[kElW];
    el.c_o = value[kElO];
    el.c_e = value[kElE];
    s.a = value[kElA];
}

}  // namespace

IntegrationForm FormOfLastStep() { return g_state.form; }

IntegrationFailure LastIntegrationFailure() { return g_state.failure; }

const char* IntegrationFailureText(IntegrationFailure failure) {
    switch (failure) {
        case IntegrationFailure::None: return "";
        case IntegrationFailure::NotADate: return "target date or step is not a number";
        case IntegrationFailure::BeyondTheSpan: return "target date beyond the integration span";
        case IntegrationFailure::StepLimit: return "more steps than the integration allows";
        case IntegrationFailure::ErrorBound: return "no step, however short, kept the error within the bound";
        case IntegrationFailure::OutOfDomain: return "the orbit left the domain of its equations";
        case IntegrationFailure::Impact: return "the path entered a planet or the Sun";
        case IntegrationFailure::Capture: return "a stay near a planet costing more steps than the budget allows";
    }
    return "";
}

IntegrationStop LastIntegrationStop() { return {g_state.stop_date, g_state.stop_planet}; }

void ForgetIntegrationFailure() {
    g_state.failure = IntegrationFailure::None;
    g_state.stop_date = 0.0L;
    g_state.stop_planet = 0;
}

void RefuseElements(Real epoch) {
    g_state.stop_date = std::isfinite(static_cast<double>(epoch)) ? epoch : 0.0L;
    g_state.stop_planet = 0;
    g_state.failed = true;
    g_state.failure = IntegrationFailure::OutOfDomain;
}

void SeedIntegrator(Real epoch, const Real (&elements)[kElementCount]) {
    g_state.osculation_epoch = epoch;
    const Real e = elements[kElE], a = elements[kElA];
    g_state.span_days = IntegrationSpanDays(static_cast<double>(a * (1.0L - e)), static_cast<double>(e));
    g_state.t_a = epoch;
    g_state.t_b = epoch;
    g_state.failed = false;
    g_state.failure = IntegrationFailure::None;
    g_state.form = IntegrationForm::Elements;
    for (int j = 0; j < kElementCount; ++j) {
        for (Real& v : g_state.y[j]) v = 0.0L;
        g_state.y[j][0] = elements[j];
        g_state.y[j][2] = elements[j];
    }
}

void ResetRememberedStep() { g_state.remembered_step = 0.0L; }

Real RememberedStep() { return g_state.remembered_step; }

void SetIntegrationStepLimit(long steps, double steps_per_day_near_planet) {
    g_state.step_limit = steps;
    g_state.near_credit = steps_per_day_near_planet;
}

void ResetIntegrationStepLimit() { SetIntegrationStepLimit(kIntegrationStepLimit, kStepsPerDayNearPlanet); }

void INTEGRATION(Real epo, Real d_epo) {
    IntegratorState& s = g_state;
    s.automatic = d_epo <= 0.0L;
    s.h = d_epo;
    if (s.remembered_step != 0.0L) s.h = s.remembered_step;
    if (Body().integrable && !s.failed) {
        s.failure = IntegrationFailure::None;
        // A target that is no date, or so far away that the host would wait
        // minutes (or for ever) under its lock, and a step that is no number.
        if (!Finite(epo) || !Finite(d_epo) || std::fabs(epo - s.osculation_epoch) > s.span_days) {
            s.stop_date = s.t_a;
            s.stop_planet = 0;
            StopOnDamagedElements(Finite(epo) && Finite(d_epo) ? IntegrationFailure::BeyondTheSpan
                                                              : IntegrationFailure::NotADate);
            s.remembered_step = Finite(s.h) ? std::fabs(s.h) : 0.0L;
            return;
        }
        s.steps = 0;
        s.call_start = s.t_a;
        s.near_days = 0.0L;
        s.near_planet = 0;
        Elements& el = Body().elements;
        s.a = el.c_q / (1.0L - el.c_e);
        // A target at the start itself keeps the step forward, so the step
        // remembered for the next call is never 0.
        s.h = (epo < s.t_a ? -1.0L : 1.0L) * std::fabs(s.h);
        while ((epo - s.t_a) * (epo - s.t_b) > 0.0L) {
            if (!PAS_DORMAND_PRINCE(epo)) {
                // The date the path reached (an impact's is the planet's entry).
                if (s.failure != IntegrationFailure::Impact && s.failure != IntegrationFailure::Capture) {
                    s.stop_date = s.t_a;
                    s.stop_planet = 0;
                }
                StopOnDamagedElements(s.failure);
                s.remembered_step = std::fabs(s.h);
                return;
            }
            s.h = SIGNE(epo - s.t_a) * (s.automatic ? MINIMUM(kMaximumStep, std::fabs(s.h)) : std::fabs(s.h));
        }
        SORTIE_DENSE(epo);
        Body().gauss = VECTEURS_GAUSS(el.c_i, el.c_o);
        if (s.form == IntegrationForm::Elements) {
            el.c_q = (1.0L - el.c_e) * s.a;
            const Real n = 0.008601049475L / (kPi * s.a * std::sqrt(s.a));
            el.c_t = el.c_t + std::round((epo - el.c_t) * n) / n;
        }
    }
    s.remembered_step = std::fabs(s.h);
}

}  // namespace pendrax
