#include "orbit_library/integration.h"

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

// Planets 1-8 as single-precision numbers: 1 / mass, and the radius of the
// sphere of influence (AU).
constexpr float kInverseMass[8] = {6023600.0f, 408523.5f, 328900.5f, 3098710.0f,
                                   1047.35f,   3498.0f,   22960.0f,  19314.0f};
constexpr float kSphereRadius[8] = {0.000747f, 0.00411f, 0.00619f, 0.00387f, 0.322f, 0.365f, 0.348f, 0.581f};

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
    // Per element: [0] value at t_a, [1] and [3]..[7] stage derivatives of
    // the last step, [2] first k2, then the value at t_b.
    Real y[kElementCount][8] = {};
    Real remembered_step = 0.0L;
    // The current call.
    Real h = 0.0L;
    bool automatic = false;
    Real a = 0.0L;
    bool failed = false;
    // Epoch of osculation the elements were given for, and how far from it
    // they are integrated.
    Real osculation_epoch = 0.0L;
    Real span_days = 0.0L;
    // Steps taken by the current call, and the most it may take.
    long steps = 0;
    long step_limit = kIntegrationStepLimit;
    // Close approaches met during the current step attempt.
    Real largest_ratio = 0.0L;
    int close_planet = 0;
} g_state;

IntegratorCounters g_counters;

PerturberPositions g_perturbers{};
bool g_perturbers_valid = false;
// About the dates of a few integrations over a year.
constexpr std::size_t kPerturberHistory = 8192;
std::unordered_map<double, PerturberPositions> g_perturber_history;

Vector3 Cross(const Vector3& u, const Vector3& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

}  // namespace

// Cross and dot products of two 3-vectors.
Vector3 PRODUIT_VECTORIEL(const Vector3& u, const Vector3& v) { return Cross(u, v); }
Real PRODUIT_SCALAIRE(const Vector3& u, const Vector3& v) { return u.x * v.x + u.y * v.y + u.z * v.z; }

IntegratorCounters& Counters() { return g_counters; }

CloseApproach CloseApproachOfStep() { return {g_state.largest_ratio, g_state.close_planet}; }

void ResetCloseApproach() {
    g_state.largest_ratio = 0.0L;
    g_state.close_planet = 0;
}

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
    if (g_perturbers_valid && std::fabs(t - g_perturbers.date) <= 1e-5L) return g_perturbers;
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
    const Real cn = Cos(o.node_deg * kDegree), sn = Sin(o.node_deg * kDegree);
    const Real ci = Cos(o.incl_deg * kDegree), si = Sin(o.incl_deg * kDegree);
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

// Marsden's non-gravitational law, 1e-8 AU/day² per unit of A1 or A2.
Real MarsdenG(Real r) {
    ++g_counters.g_evaluations;
    const Real x = r / 2.808L;
    return 1.11262e-9L * std::pow(x, -2.15L) * std::pow(1.0L + std::pow(x, 5.093L), -4.6142L);
}

}  // namespace

void DERIVEES_GAUSS(Real t, const Real (&y)[kElementCount], Real (&dy)[kElementCount]) {
    ++g_counters.derivative_evaluations;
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
        const Real sphere = kSphereRadius[k];
        if (d <= 5.0L * sphere) {
            g_state.close_planet = k + 1;
            if (sphere / d > g_state.largest_ratio) g_state.largest_ratio = sphere / d;
            if (k + 1 >= 3 && k + 1 <= 6 && g_state.largest_ratio > 1.0L) {
                TERME_J2(k + 1, delta, rhat, shat, what, R, S, W);
            }
        }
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

bool Finite(Real x) { return std::isfinite(static_cast<double>(x)); }

// Elements the equations can carry on from.
bool Usable(const Real (&y)[kElementCount]) {
    for (Real v : y) {
        if (!Finite(v)) return false;
    }
    return y[kElE] > 0.0L && y[kElE] < 1.0L && y[kElA] > 0.0L;
}

// One step from t_a (advancing first when the last step went this way),
// adapting h in automatic mode. False when the elements became unusable.
bool PAS_DORMAND_PRINCE(Real target) {
    IntegratorState& s = g_state;
    const DormandPrinceTableau& tab = Tableau();
    if ((s.t_b - s.t_a) * s.h > 0.0L) {
        for (auto& el : s.y) el[0] = el[2];
        s.t_a = s.t_b;
        // T drifts by whole periods from the steps' dates as the integration
        // goes on, and its derivative (t − T) dn/dt grows with the drift: the
        // error of T then forces ever shorter steps. A whole number of
        // periods at the current mean motion leaves the mean anomaly, hence
        // the orbit, as it was.
        const Real a_b = s.y[kElA][0];
        const Real period = 2.0L * kPi * a_b * std::sqrt(a_b) / kGauss;
        const Real drift = s.t_a - s.y[kElT][0];
        if (std::fabs(drift) > period) s.y[kElT][0] += std::round(drift / period) * period;
    }
    for (;;) {
        if (++s.steps > s.step_limit) return false;
        ResetCloseApproach();
        const Real h = s.h;
        const int stages = s.automatic ? 7 : 6;
        Real k[7][kElementCount];
        Real at_b[kElementCount];
        bool sound = true;
        for (int st = 0; st < 7 && sound; ++st) {
            Real stage[kElementCount];
            for (int j = 0; j < kElementCount; ++j) {
                Real sum = 0.0L;
                for (int m = 0; m < st; ++m) sum += tab.a[st][m] * k[m][j];
                stage[j] = s.y[j][0] + h * sum;
            }
            if (st == 6) {
                for (int j = 0; j < kElementCount; ++j) at_b[j] = stage[j];
                sound = Usable(at_b);
                if (stages == 6) break;
            }
            if (!sound) break;
            DERIVEES_GAUSS(s.t_a + tab.c[st] * h, stage, k[st]);
            for (Real v : k[st]) sound = sound && Finite(v);
        }
        if (!sound) {
            // Elements out of their domain: a shorter automatic step may stay
            // inside it; at the shortest step, or in fixed steps, stop.
            if (!s.automatic || std::fabs(h) <= 0.00101L) return false;
            ++g_counters.rejected_steps;
            s.h = SIGNE(h) * MAXIMUM(kMinimumStep, std::fabs(h) / 4.0L);
            continue;
        }
        Real next_h = h;
        bool accepted = true;
        if (s.automatic) {
            ++g_counters.error_estimates;
            Real err[kElementCount];
            for (int j = 0; j < kElementCount; ++j) {
                Real sum = 0.0L;
                for (int m = 0; m < 7; ++m) sum += tab.error[m] * k[m][j];
                err[j] = sum;
            }
            const Real a = s.a;
            const Real norm = MAXIMUM(
                MAXIMUM(3e10L * std::fabs(err[kElE]),
                        5235987.7559829885L *
                            MAXIMUM(MAXIMUM(std::fabs(err[kElI]), std::fabs(err[kElW])), std::fabs(err[kElO]))),
                MAXIMUM(1.3L * PlaceError(at_b, err, s.t_a + h) / kPlaceTolerance,
                        3e8L * 1.5L * std::fabs(err[kElA]) / a));
            if (!Finite(norm)) return false;
            accepted = norm < 1.3L || std::fabs(h) <= 0.00101L;
            next_h = SIGNE(target - s.t_a) *
                     MAXIMUM(kMinimumStep,
                             std::fabs(h) * MINIMUM(1.2L, 0.8L / std::pow(MAXIMUM(0.15L, norm), 0.25L)));
        }
        s.h = next_h;
        if (!accepted) {
            ++g_counters.rejected_steps;
            continue;
        }
        ++g_counters.accepted_steps;
        for (int j = 0; j < kElementCount; ++j) {
            s.y[j][1] = k[0][j];
            for (int m = 2; m < stages; ++m) s.y[j][m + 1] = k[m][j];
            if (stages == 6) s.y[j][7] = 0.0L;
            s.y[j][2] = at_b[j];
        }
        s.y[kElW][2] = MODULO_2PI(s.y[kElW][2]);
        s.y[kElO][2] = MODULO_2PI(s.y[kElO][2]);
        s.t_b = s.t_a + h;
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
    if (s.t_b == s.t_a) return;
    const Real h = s.t_b - s.t_a;
    Real w[7];
    DenseWeights((t - s.t_a) / h, w);
    Real value[kElementCount];
    for (int j = 0; j < kElementCount; ++j) {
        // k1 at [1], k3..k7 at [3]..[7]; k2 and k7 have weight 0.
        Real sum = w[0] * s.y[j][1];
        for (int m = 2; m < 7; ++m) sum += w[m] * s.y[j][m + 1];
        value[j] = s.y[j][0] + h * sum;
    }
    Elements& el = Body().elements;
    el.epo = t;
    el.c_t = value[kElT];
    el.c_i = value[kElI];
    el.c_w = value[kElW];
    el.c_o = value[kElO];
    el.c_e = value[kElE];
    s.a = value[kElA];
}

// Leaves elements the host sees as not finite, and nothing more to integrate.
void StopOnDamagedElements() {
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    Elements& el = Body().elements;
    el.c_t = el.c_i = el.c_w = el.c_o = el.c_e = el.c_q = nan;
    Body().integrable = false;
    g_state.failed = true;
}

}  // namespace

void SeedIntegrator(Real epoch, const Real (&elements)[kElementCount]) {
    g_state.osculation_epoch = epoch;
    const Real e = elements[kElE], a = elements[kElA];
    g_state.span_days = IntegrationSpanDays(static_cast<double>(a * (1.0L - e)), static_cast<double>(e));
    g_state.t_a = epoch;
    g_state.t_b = epoch;
    g_state.failed = false;
    for (int j = 0; j < kElementCount; ++j) {
        for (Real& v : g_state.y[j]) v = 0.0L;
        g_state.y[j][0] = elements[j];
        g_state.y[j][2] = elements[j];
    }
}

void ResetRememberedStep() { g_state.remembered_step = 0.0L; }

Real RememberedStep() { return g_state.remembered_step; }

void SetIntegrationStepLimit(long steps) { g_state.step_limit = steps; }

void ResetIntegrationStepLimit() { g_state.step_limit = kIntegrationStepLimit; }

void INTEGRATION(Real epo, Real d_epo) {
    IntegratorState& s = g_state;
    s.automatic = d_epo <= 0.0L;
    s.h = d_epo;
    if (s.remembered_step != 0.0L) s.h = s.remembered_step;
    if (Body().integrable && !s.failed) {
        // A target that is no date, or so far away that the host would wait
        // minutes (or for ever) under its lock, and a step that is no number.
        if (!Finite(epo) || !Finite(d_epo) || std::fabs(epo - s.osculation_epoch) > s.span_days) {
            StopOnDamagedElements();
            s.remembered_step = Finite(s.h) ? std::fabs(s.h) : 0.0L;
            return;
        }
        s.steps = 0;
        Elements& el = Body().elements;
        s.a = el.c_q / (1.0L - el.c_e);
        // A target at the start itself keeps the step forward, so the step
        // remembered for the next call is never 0.
        s.h = (epo < s.t_a ? -1.0L : 1.0L) * std::fabs(s.h);
        while ((epo - s.t_a) * (epo - s.t_b) > 0.0L) {
            if (!PAS_DORMAND_PRINCE(epo)) {
                StopOnDamagedElements();
                s.remembered_step = std::fabs(s.h);
                return;
            }
            s.h = SIGNE(epo - s.t_a) * (s.automatic ? MINIMUM(kMaximumStep, std::fabs(s.h)) : std::fabs(s.h));
        }
        SORTIE_DENSE(epo);
        Body().gauss = VECTEURS_GAUSS(el.c_i, el.c_o);
        el.c_q = (1.0L - el.c_e) * s.a;
        const Real n = 0.008601049475L / (kPi * s.a * std::sqrt(s.a));
        el.c_t = el.c_t + std::round((epo - el.c_t) * n) / n;
    }
    s.remembered_step = std::fabs(s.h);
}

}  // namespace pendrax
