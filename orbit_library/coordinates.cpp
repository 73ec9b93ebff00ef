#include "orbit_library/coordinates.h"

#include <algorithm>
#include <cmath>

#include "orbit_library/time_scales.h"

namespace pendrax {

namespace {

// Julian millennia per day: the precession formulas count time in millennia.
constexpr Real kMillenniumPerDay = 1.0L / 365250.0L;

struct ObliquityCache {
    bool valid = false;
    Real date = 0.0L;
    Real eps = 0.0L;
    Real cos_eps = 1.0L;
    Real sin_eps = 0.0L;
} g_obliquity;

void UpdateObliquity(Real jj) {
    if (g_obliquity.valid && jj == g_obliquity.date) return;
    const Real t = (jj - 2415020.0L) / 36525.0L;
    g_obliquity.eps = 0.40931974744571104L +
                      t * (-2.2711096891576214e-4L + t * (-2.8623399732707004e-8L + t * 8.779006137531478e-9L));
    g_obliquity.cos_eps = Cos(g_obliquity.eps);
    g_obliquity.sin_eps = Sin(g_obliquity.eps);
    g_obliquity.date = jj;
    g_obliquity.valid = true;
}

bool SamePair(bool valid, Real d0, Real a0, Real d, Real a) {
    return valid && std::fabs(d - d0) <= 1e-4L && std::fabs(a - a0) <= 1e-4L;
}

struct ElementPrecessionCache {
    bool valid = false;
    Real jj_d = 0.0L, jj_a = 0.0L;
    Real cos_eta = 1.0L, sin_eta = 0.0L, pi = 0.0L, pi_plus_p = 0.0L;
} g_elements;

struct MatrixCache {
    bool valid = false;
    Real jj_d = 0.0L, jj_a = 0.0L;
    Real p[3][3] = {};
} g_matrix;

struct AnglesCache {
    bool valid = false;
    Real jj_d = 0.0L, jj_a = 0.0L;
    PrecessionAngles angles{};
} g_radec;

// Sites whose position the code itself gives (east longitude °, latitude °,
// altitude m) in place of the published parallax constants.
struct SiteOverride {
    std::int16_t code;
    Real lon_deg;
    Real lat_deg;
    Real alt_m;
};
constexpr SiteOverride kOverrides[] = {
    {143, 9.025L, 46.23139L, 260},       {175, 7.61267L, 46.22828L, 2200},   {181, 55.41L, -21.19944L, 980},
    {224, 7.50194L, 47.78472L, 400},     {260, 149.06167L, -31.27333L, 400}, {261, 243.4852L, 33.40667L, 400},
    {309, 289.5949L, -24.6276L, 2648},   {469, 7.3817L, 47.3561L, 600},      {493, 357.4537L, 37.2236L, 2168},
    {517, 6.13456L, 46.30944L, 560},     {575, 6.80875L, 47.08972L, 1004},   {586, 0.1454L, 42.9367L, 2877},
    {809, 289.267L, -29.2595L, 2378},    {857, 249.6364L, 31.66L, 1429},     {950, 342.12167L, 28.76222L, 2333},
    {1012, 8.74768L, 45.39654L, 120},    {1014, 5.18642L, 44.02144L, 400},   {1023, 8.66773L, 49.5362L, 195},
    {1113, 8.93111L, 45.71221L, 350},    {1410, 149.07L, -31.27L, 62},       {1560, 201.9531L, 21.6433L, 198},
    {1565, 203.7424L, 20.7069L, 3040},   {1763, 274.92756L, 41.31139L, 262}, {1808, 290.6933L, -31.7867L, 2638},
    {1923, 358.6977L, 47.89303L, 500},   {1943, 352.1336L, 31.2067L, 2850},  {1986, 356.7695L, 37.06417L, 2896},
};

}  // namespace

Real OBLIQUITE(Real jj) {
    UpdateObliquity(jj);
    return g_obliquity.eps;
}

Vector3 ECLIPTIQUE_A_EQUATEUR(Real jj, Real r, Real lambda, Real beta) {
    UpdateObliquity(jj);
    const Real cb = Cos(beta), sb = Sin(beta);
    const Real cl = Cos(lambda), sl = Sin(lambda);
    const Real ce = g_obliquity.cos_eps, se = g_obliquity.sin_eps;
    return {r * cb * cl, r * (cb * sl * ce - sb * se), r * (cb * sl * se + sb * ce)};
}

void PRECESSION_ELEMENTS(Real& i, Real& w, Real& o, Real jj_d, Real jj_a) {
    ElementPrecessionCache& c = g_elements;
    if (!SamePair(c.valid, c.jj_d, c.jj_a, jj_d, jj_a)) {
        const Real T = (jj_d - 2451545.0L) * kMillenniumPerDay;
        const Real t = (jj_a - jj_d) * kMillenniumPerDay;
        const Real eta = ((470.029L - 6.603L * T + 0.598L * T * T) + (-3.302L + 0.598L * T) * t + 0.06L * t * t) * t;
        // Π + p is summed from Π's value at the starting epoch: Π's own change
        // over t is already inside the coefficients of t.
        const Real pi_start = 629554.982L + 32894.789L * T + 60.622L * T * T;
        const Real pi = pi_start + (-8698.089L - 50.491L * T + 3.536L * t) * t;
        const Real pi_p = pi_start + (41592.877L + 171.735L * T - 0.042L * T * T) * t + (114.649L - 0.042L * T) * t * t -
                          0.006L * t * t * t;
        c.cos_eta = Cos(eta * kArcsecond);
        c.sin_eta = Sin(eta * kArcsecond);
        c.pi = pi * kArcsecond;
        c.pi_plus_p = pi_p * kArcsecond;
        c.jj_d = jj_d;
        c.jj_a = jj_a;
        c.valid = true;
    }
    const Real psi = o - c.pi;
    const Real si = Sin(i), ci = Cos(i);
    const Real sp = Sin(psi), cp = Cos(psi);
    const Real new_o = MODULO_2PI(c.pi_plus_p + ARCTAN2(si * sp, si * c.cos_eta * cp - ci * c.sin_eta));
    const Real dw = ARCTAN2(-c.sin_eta * sp, c.cos_eta * si - c.sin_eta * ci * cp);
    const Real new_w = MODULO_2PI(w + dw);
    const Real sin_new_i = (c.cos_eta * si - c.sin_eta * ci * cp) / Cos(dw);
    const Real new_i = ARCTAN2(sin_new_i, c.sin_eta * si * cp + c.cos_eta * ci);
    i = new_i;
    w = new_w;
    o = new_o;
}

PrecessionAngles PrecessionAngles1976(Real jj_d, Real jj_a) {
    const Real T = (jj_d - 2451545.0L) * kMillenniumPerDay;
    const Real t = (jj_a - jj_d) * kMillenniumPerDay;
    const Real w = 23062.181L + 139.656L * T - 0.139L * T * T;
    const Real zeta = w * t + (30.188L - 0.344L * T) * t * t + 17.998L * t * t * t;
    const Real z = w * t + (109.468L + 0.066L * T) * t * t + 18.203L * t * t * t;
    const Real theta = (20043.109L - 85.33L * T - 0.217L * T * T) * t + (-42.665L - 0.217L * T) * t * t -
                       41.833L * t * t * t;
    return {zeta * kArcsecond, z * kArcsecond, theta * kArcsecond};
}

void PRECESSION_XYZ(Real& x, Real& y, Real& z, Real jj_d, Real jj_a) {
    MatrixCache& c = g_matrix;
    if (!SamePair(c.valid, c.jj_d, c.jj_a, jj_d, jj_a)) {
        const PrecessionAngles a = PrecessionAngles1976(jj_d, jj_a);
        const Real cz = Cos(a.zeta), sz = Sin(a.zeta);
        const Real cZ = Cos(a.z), sZ = Sin(a.z);
        const Real ct = Cos(a.theta), st = Sin(a.theta);
        c.p[0][0] = cz * ct * cZ - sz * sZ;
        c.p[0][1] = -sz * ct * cZ - cz * sZ;
        c.p[0][2] = -st * cZ;
        c.p[1][0] = cz * ct * sZ + sz * cZ;
        c.p[1][1] = -sz * ct * sZ + cz * cZ;
        c.p[1][2] = -st * sZ;
        c.p[2][0] = cz * st;
        c.p[2][1] = -sz * st;
        c.p[2][2] = ct;
        c.jj_d = jj_d;
        c.jj_a = jj_a;
        c.valid = true;
    }
    const Real x0 = x, y0 = y, z0 = z;
    x = c.p[0][0] * x0 + c.p[0][1] * y0 + c.p[0][2] * z0;
    y = c.p[1][0] * x0 + c.p[1][1] * y0 + c.p[1][2] * z0;
    z = c.p[2][0] * x0 + c.p[2][1] * y0 + c.p[2][2] * z0;
}

void PRECESSION_AD(Real jj_d, Real jj_a, Real& asc, Real& dec) {
    AnglesCache& c = g_radec;
    if (!SamePair(c.valid, c.jj_d, c.jj_a, jj_d, jj_a)) {
        c.angles = PrecessionAngles1976(jj_d, jj_a);
        c.jj_d = jj_d;
        c.jj_a = jj_a;
        c.valid = true;
    }
    const Real ct = Cos(c.angles.theta), st = Sin(c.angles.theta);
    const Real cd = Cos(dec), sd = Sin(dec);
    const Real az = asc + c.angles.zeta;
    const Real A = cd * Sin(az);
    const Real B = ct * cd * Cos(az) - st * sd;
    const Real C = st * cd * Cos(az) + ct * sd;
    asc = MODULO_2PI(ARCTAN2(A, B) + c.angles.z);
    dec = ARCSIN(C);
}

void PARALLAXE_AD(Real jj, Real lon, Real rsin, Real rcos, Real par, Real& asc, Real& dec) {
    if (rsin == 0.0L && rcos == 0.0L) return;
    const Real theta = TEMPS_SIDERAL(jj) + lon;
    const Real delta = 1.0L / Sin(par);
    const Real x = delta * Cos(dec) * Cos(asc) - rcos * Cos(theta);
    const Real y = delta * Cos(dec) * Sin(asc) - rcos * Sin(theta);
    const Real z = delta * Sin(dec) - rsin;
    asc = ARCTAN2(y, x);
    dec = ARCSIN(z / std::sqrt(x * x + y * y + z * z));
}

RhoSinCos LATALT_A_RSINRCOS(Real lat, Real alt_m) {
    constexpr Real kAxisRatio = 0.99664719L;
    // atan2 keeps the poles exact, where tan of a rounded π/2 may change sign.
    const Real u = std::atan2(kAxisRatio * Sin(lat), Cos(lat));
    const Real h = alt_m / 6378140.0L;
    return {kAxisRatio * Sin(u) + h * Sin(lat), Cos(u) + h * Cos(lat)};
}

Site LIEU_A_LONLATALT(std::int16_t code) {
    for (const SiteOverride& o : kOverrides) {
        if (o.code == code) return {o.lon_deg * kDegree, o.lat_deg * kDegree, o.alt_m};
    }
    const Site geocentre{0.0L, 0.0L, -6378140.0L};
    const ObservatoryRow* first = kObservatories;
    const ObservatoryRow* last = kObservatories + kObservatoryCount;
    const ObservatoryRow* row =
        std::lower_bound(first, last, code, [](const ObservatoryRow& r, std::int16_t c) { return r.code < c; });
    if (row == last || row->code != code) return geocentre;
    if (row->b == 0.0f || row->c == 0.0f) return geocentre;
    if (std::fabs(row->c) < 1.0f) {
        // Published parallax constants: geocentric to geodetic latitude, and a
        // fixed altitude since the list gives none.
        const Real phi_c = std::atan(static_cast<Real>(row->c) / row->b);
        return {row->a * kDegree, phi_c + 0.0033597588100890844L * Sin(2.0L * phi_c), 500.0L};
    }
    // Packed hours and degrees with an altitude in metres.
    return {DMS(row->a) * kPi / 12.0L, DMS(row->b) * kDegree, row->c};
}

namespace {

// x − e sin x = m for 0 ≤ e < 1 by Newton's method kept inside the bracket
// [m − e, m + e], halving the bracket whenever a step would leave it.
Real SolveKeplerBracketed(Real e, Real m) {
    Real lo = m - e, hi = m + e;
    Real x = m;
    for (int n = 0; n < 200; ++n) {
        const Real f = x - e * Sin(x) - m;
        if (f == 0.0L) return x;
        if (f < 0.0L) {
            lo = x;
        } else {
            hi = x;
        }
        const Real slope = 1.0L - e * Cos(x);
        Real next = slope > 0.0L ? x - f / slope : (lo + hi) / 2.0L;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2.0L;
        if (std::fabs(next - x) < 1e-16L * std::max<Real>(1.0L, std::fabs(x)) || hi - lo < 1e-18L) return next;
        x = next;
    }
    return x;
}

// sinh f − f, from its series where the subtraction would cancel.
Real SinhExcess(Real f) {
    if (std::fabs(f) > 0.25L) return std::sinh(f) - f;
    const Real f2 = f * f;
    Real term = f * f2 / 6.0L, sum = 0.0L;
    for (int k = 1; k < 14; ++k) {
        sum += term;
        term *= f2 / ((2.0L * k + 2.0L) * (2.0L * k + 3.0L));
    }
    return sum;
}

// e sinh f − f = m for e > 1, returned as y = exp f, by Newton's method on f
// kept inside a bracket that shrinks at every step. The function is written
// (e − 1) sinh f + (sinh f − f) so that it keeps its digits when e is within
// a hair of 1 and f is small, where the usual form cancels.
Real SolveHyperbolicBracketed(Real e, Real m) {
    if (m == 0.0L) return 1.0L;
    const Real target = std::fabs(m);
    // e sinh f − f exceeds both sinh f − f ≥ f³/6 and (e − 1) sinh f.
    Real hi = MINIMUM(std::cbrt(6.0L * target), std::asinh(target / (e - 1.0L)));
    Real lo = 0.0L;
    Real f = hi / 2.0L;
    for (int n = 0; n < 300; ++n) {
        const Real g = (e - 1.0L) * std::sinh(f) + SinhExcess(f) - target;
        if (g == 0.0L) break;
        if (g < 0.0L) {
            lo = f;
        } else {
            hi = f;
        }
        const Real slope = (e - 1.0L) * std::cosh(f) + (std::cosh(f) - 1.0L);
        Real next = slope > 0.0L ? f - g / slope : (lo + hi) / 2.0L;
        if (!(next > lo && next < hi)) next = (lo + hi) / 2.0L;
        const bool settled = std::fabs(next - f) <= 4e-18L * std::fabs(f) || !(hi - lo > 0.0L);
        f = next;
        if (settled) break;
    }
    return std::exp(m < 0.0L ? -f : f);
}

}  // namespace

Real EQUATION_KEPLER(Real e, Real m) {
    if (e < 1.0L) {
        Real x = m;
        if (e > 0.95L) x = m + (0.3L - (e > 0.99L ? 0.2L : 0.0L)) * e * Sin(m) / (1.0L - e * Cos(m));
        Real next = x;
        for (int n = 0; n < 20; ++n) {
            next = x + (e * Sin(x) + m - x) / (1.0L - e * Cos(x));
            if (std::fabs(next - x) < 1e-13L) return next;
            if (n < 19) x = next;
        }
        // Near e = 1 Newton's method from that start may wander or cycle; the
        // mean of two wild iterates is no answer, so solve within the bracket
        // the equation guarantees instead.
        return SolveKeplerBracketed(e, m);
    }
    if (e > 1.0L) {
        Real y = 0.8L;
        Real previous = y;
        Real next = y;
        int counter = 0;
        // The restart rule can in principle repeat; the total bound keeps a
        // damaged input from hanging the caller.
        for (int total = 0; total < 1000; ++total) {
            ++counter;
            if (y < 0.0L) {
                y = previous / 3.0L;
                counter = 0;
            }
            next = 2.0L * y * (e + y * (std::log(y) + m - 1.0L)) / (e * (y * y + 1.0L) - 2.0L * y);
            if (std::fabs(next - y) < 1e-13L) return next;
            if (counter == 20) break;
            previous = y;
            y = next;
        }
        // Just above e = 1 with a small m, Newton's method from 0.8 gains only
        // a third per step and 20 steps leave it far from the root: solve
        // within the bracket instead, as the elliptic side does.
        if (!std::isfinite(static_cast<double>(e)) || !std::isfinite(static_cast<double>(m))) return (y + next) / 2.0L;
        return SolveHyperbolicBracketed(e, m);
    }
    return 0.0L;
}

Real EQUATION_PARABOLIQUE(Real w) {
    if (w == 0.0L) return 0.0L;
    Real b = std::tan(std::atan(2.0L / w) / 2.0L);
    b = (b < 0.0L ? -1.0L : 1.0L) * std::exp(std::log(std::fabs(b)) / 3.0L);
    return 1.0L / b - b;
}

}  // namespace pendrax
