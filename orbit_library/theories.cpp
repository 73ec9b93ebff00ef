/*
 * Evaluates analytic series for the Sun, Moon and planets at a Julian day and returns equatorial
 * coordinates. A theory turns the date into centuries, evaluates polynomial mean elements, adds
 * the periodic terms of its tables and passes longitude, latitude and radius to
 * ECLIPTIQUE_A_EQUATEUR. POSITION_PLANETE picks the theory by body number; COORD_PLANETE adds the
 * Sun's geocentric vector to the result, which moves the origin from the Sun to the Earth. The
 * last solar result stays in one static cache handed out by reference, so a call for another date
 * changes what an earlier reference shows.
 */
#include "orbit_library/theories.h"

#include <array>
#include <cmath>

#include "orbit_library/theory_tables.h"

namespace pendrax {

namespace {

// Julian centuries from JD 2415020.0, the epoch of the mean elements: JD 2451545.0 gives 36525 /
// 36525 = 1.
Real Centuries1900(Real jd) { return (jd - 2415020.0L) / 36525.0L; }

Real Poly(const Cubic& c, Real t) { return c.c[0] + t * (c.c[1] + t * (c.c[2] + t * c.c[3])); }

Real Deg(Real degrees) { return degrees * kDegree; }

// The theories are good to arcseconds, far above double rounding, so their
// trigonometry runs in double, several times faster than the extended routines.
Real TheorySin(Real x) { return std::sin(static_cast<double>(x)); }
Real TheoryCos(Real x) { return std::cos(static_cast<double>(x)); }

// 0.001″ in radians.
constexpr Real kMilliArcsecond = kArcsecond / 1000.0L;
// Light time for one AU, days.
constexpr Real kLightTimePerAu = 0.0057756L;

// The flag is needed because the initial date 0 is itself a possible argument.
struct SunCache {
    bool valid = false;
    Real date = 0.0L;
    SunTheory result{};
} g_sun;

}  // namespace

const SunTheory& THEORIE_SOLEIL(Real jd) {
    // The match is exact, with no tolerance. COORD_PLANETE and the Moon's branch of
    // POSITION_PLANETE ask again for the same date and are served here.
    if (g_sun.valid && jd == g_sun.date) return g_sun.result;
    const Real t = Centuries1900(jd);
    // Elliptic motion with Newcomb's elements.
    const Real e = 0.01675104L - 0.0000418L * t - 0.000000126L * t * t;
    // Within one turn before the sines: the same angles, and far cheaper ones.
    const Real m =
        std::remainder(Deg(358.47583L + 35999.04975L * t - 0.000150L * t * t - 0.0000033L * t * t * t), kTwoPi);
    const Real l = std::remainder(Deg(279.69668L + 36000.76892L * t + 0.0003025L * t * t), kTwoPi);
    // Equation of the centre, true minus mean anomaly, as a sine series in m. It replaces a
    // solution of Kepler's equation, and m + c serves as the true anomaly below.
    const Real c = Deg(1.919460L - 0.004789L * t - 0.000014L * t * t) * TheorySin(m) +
                   Deg(0.020094L - 0.000100L * t) * TheorySin(2.0L * m) + Deg(0.000293L) * TheorySin(3.0L * m);
    Real lambda = l + c;
    // The ellipse in polar form. At t = 0 and true anomaly 0 it gives 1.0000002 × (1 −
    // 0.01675104), about 0.98325 AU.
    Real r = 1.0000002L * (1.0L - e * e) / (1.0L + e * TheoryCos(m + c));
    // Long-period terms of the mean longitude.
    for (const SunLongPeriodTerm& lp : kSunLongPeriodTerms) {
        lambda += (lp.amplitude_arcsec + lp.amplitude_rate_arcsec * t) * kArcsecond * TheorySin(Deg(lp.a0_deg + lp.a1_deg * t));
    }
    // Periodic terms of the planets and of the Moon.
    Real mp[4];
    for (int p = 0; p < 4; ++p) mp[p] = Deg(kSunPerturberAnomaly[p][0] + kSunPerturberAnomaly[p][1] * t);
    Real sum[3] = {0.0L, 0.0L, 0.0L};
    for (int k = 0; k < kSunPlanetTermCount; ++k) {
        const SunPlanetTerm& term = kSunPlanetTerms[k];
        // The enum's value is the index into sum: 0 longitude, 1 latitude, 2 radius. Since m was
        // reduced by whole turns, a term keeps its value only if its multiplier j is a whole
        // number.
        sum[static_cast<int>(term.quantity)] +=
            term.amplitude * TheoryCos(term.i * mp[term.perturber] - term.j * m - Deg(term.phi_deg));
    }
    const Real d = Deg(350.74L + 445267.1142L * t - 0.00144L * t * t);
    const Real moon_m = Deg(296.10L + 477198.8491L * t + 0.00919L * t * t);
    const Real f = Deg(11.250889L + 483202.0251L * t - 0.003211L * t * t);
    for (int k = 0; k < kSunMoonTermCount; ++k) {
        const SunMoonTerm& term = kSunMoonTerms[k];
        const Real arg = term.d * d + term.mp * moon_m + term.m * m + term.f * f;
        sum[static_cast<int>(term.quantity)] += term.amplitude * (term.cosine ? TheoryCos(arg) : TheorySin(arg));
    }
    lambda += sum[0] * kMilliArcsecond;
    // The elliptic motion lies in the ecliptic, so the latitude consists of perturbations alone.
    const Real beta = sum[1] * kMilliArcsecond;
    // 10^(Σ × 1e-9) to first order, with ln 10.
    r *= 1.0L + 2.302585092994046e-9L * sum[2];

    SunTheory& out = g_sun.result;
    // Taken before aberration and nutation, so that this vector can be added to the planets'
    // vectors, which contain neither.
    out.geometric = ECLIPTIQUE_A_EQUATEUR(jd, r, lambda, beta);
    // Apparent place: the 18.6-year nutation term and the annual aberration.
    const Real eps = OBLIQUITE(jd);
    const Real omega = Deg(259.18L - 1934.142L * t);
    const Real lambda_a = lambda - Deg(0.00569L) - Deg(0.00479L) * TheorySin(omega);
    const Real eps_a = eps + Deg(0.00256L) * TheoryCos(omega);
    const Real cb = TheoryCos(beta), sb = TheorySin(beta);
    // The rotation is written out because it needs the nutated obliquity eps_a, while
    // ECLIPTIQUE_A_EQUATEUR is given only the date.
    out.ra = ARCTAN2(cb * TheorySin(lambda_a) * TheoryCos(eps_a) - sb * TheorySin(eps_a), cb * TheoryCos(lambda_a));
    out.dec = ARCSIN(cb * TheorySin(lambda_a) * TheorySin(eps_a) + sb * TheoryCos(eps_a));
    out.distance = r;
    g_sun.date = jd;
    g_sun.valid = true;
    return out;
}

EquatorialPlace THEORIE_LUNE(Real jd) {
    const Real t = Centuries1900(jd);
    Real el[kMoonElementCount];
    for (int k = 0; k < kMoonElementCount; ++k) el[k] = Poly(kMoonMeanElements[k], t);
    const Real e = el[kMoonE];
    const Real omega = el[kMoonOmega];
    // Corrections go into a copy; their arguments keep using the mean omega, so the order of the
    // table rows does not matter.
    Real corrected[kMoonElementCount];
    for (int k = 0; k < kMoonElementCount; ++k) corrected[k] = el[k];
    Real latitude_factor = 0.0L;
    for (int k = 0; k < kMoonCorrectionCount; ++k) {
        const MoonCorrection& c = kMoonCorrections[k];
        const Real arg = Deg(c.a0_deg + c.a1_deg * t + c.a2_deg * t * t + (c.plus_omega ? omega : 0.0L));
        const Real v = c.amplitude_deg * (c.cosine ? TheoryCos(arg) : TheorySin(arg));
        // Rows marked kMoonE leave e alone. Their sum scales the whole latitude series instead: a
        // sum of 0.0005 multiplies it by 0.9995.
        if (c.element == kMoonE) {
            latitude_factor += v;
        } else {
            corrected[c.element] += v;
        }
    }
    const Real d = Deg(corrected[kMoonD]), m = Deg(corrected[kMoonM]), mp = Deg(corrected[kMoonMp]),
               f = Deg(corrected[kMoonF]);
    // Indexed by a term's e_power, which must therefore be 0, 1 or 2.
    const Real e_power[3] = {1.0L, e, e * e};
    auto series = [&](const MoonTerm* terms, int n, bool cosine) {
        Real s = 0.0L;
        for (int k = 0; k < n; ++k) {
            const MoonTerm& term = terms[k];
            const Real arg = term.d * d + term.m * m + term.mp * mp + term.f * f;
            s += term.coef_deg * e_power[term.e_power] * (cosine ? TheoryCos(arg) : TheorySin(arg));
        }
        return s;
    };
    // The pointers carry no length, so these counts must not exceed the tables' sizes. Longitude
    // and latitude are sine series, the parallax a cosine series.
    const Real lambda = Deg(corrected[kMoonLp] + series(kMoonLongitude, 50, false));
    const Real beta = Deg(series(kMoonLatitude, 45, false) * (1.0L - latitude_factor));
    const Real parallax = Deg(kMoonParallaxConstantDeg + series(kMoonParallax, 30, true));
    // A radius of 1 makes u a unit vector, so its z is directly the sine of the declination.
    const Vector3 u = ECLIPTIQUE_A_EQUATEUR(jd, 1.0L, lambda, beta);
    // The distance is the Earth's radius in AU over the sine of the parallax: 0.95° gives about
    // 0.00257 AU.
    return {ARCTAN2(u.y, u.x), ARCSIN(u.z), 4.263523270752451e-5L / TheorySin(parallax)};
}

namespace {

// The first six fields define the ellipse. The last three shift the finished place, after Place
// has solved the ellipse.
struct Orbit {
    Real l, a, e, i, node, m;  // degrees, AU
    Real dlon = 0.0L, dlat = 0.0L, dr = 0.0L;  // degrees, AU
};

Orbit MeanOrbit(int planet, Real t) {
    const PlanetElements& p = kPlanetElements[planet - 1];
    return {Poly(p.l, t), Poly(p.a, t), Poly(p.e, t), Poly(p.i, t), Poly(p.node, t), Poly(p.m, t)};
}

// Elliptic place of the (perturbed) orbit, then equatorial of date.
Vector3 Place(const Orbit& o, Real jd) {
    // The mean anomaly within one turn: the same place, and cheaper sines.
    const Real ecc = EQUATION_KEPLER(o.e, std::remainder(Deg(o.m), kTwoPi));
    // Half-angle formula from eccentric to true anomaly; it requires e below 1. With e = 0.2 and
    // ecc = 90° the root is 1.2247 and nu about 101.5°.
    const Real nu = 2.0L * std::atan(std::sqrt((1.0L + o.e) / (1.0L - o.e)) * TANGENTE(ecc / 2.0L));
    const Real r = o.a * (1.0L - o.e * TheoryCos(ecc)) + o.dr;
    // l − m − node is the perihelion's angle from the node, so u counts from the node. An equal
    // change to l and m moves the planet along its orbit without turning the ellipse.
    const Real u = Deg(o.l - o.m - o.node) + nu;
    const Real incl = Deg(o.i);
    const Real lon = std::atan2(TheoryCos(incl) * TheorySin(u), TheoryCos(u)) + Deg(o.node + o.dlon);
    const Real lat = std::asin(TheorySin(u) * TheorySin(incl)) + Deg(o.dlat);
    return ECLIPTIQUE_A_EQUATEUR(jd, r, lon, lat);
}

Real FactorOf(Factor f, Real x) {
    switch (f) {
        case Factor::kSin:
            return TheorySin(x);
        case Factor::kCos:
            return TheoryCos(x);
        case Factor::kOne:
            break;
    }
    return 1.0L;
}

Vector3 OuterPlanet(int planet, Real jd) {
    const Real t = Centuries1900(jd);
    Orbit o = MeanOrbit(planet, t);
    // Time variable of the quadratic amplitudes below: 0.1 at t = 0, 0.3 at t = 1.
    const Real ups = t / 5.0L + 0.1L;
    Real aux[4];
    for (int k = 0; k < 4; ++k) aux[k] = Deg(kAuxiliaryArguments[k][0] + kAuxiliaryArguments[k][1] * t);
    Real acc[7] = {};
    // The table holds each planet's terms together: find its run once.
    struct Run {
        int first = 0, end = 0;
    };
    // Built on the first call. Scanning backwards, the first row met for a planet fixes end and
    // each further one lowers first: rows 3 to 5 give first 3, end 6. A planet without rows keeps
    // an empty run.
    static const auto runs = [] {
        std::array<Run, 9> r{};
        for (int k = kOuterTermCount - 1; k >= 0; --k) {
            Run& run = r[kOuterTerms[k].planet];
            if (run.end == 0) run.end = k + 1;
            run.first = k;
        }
        return r;
    }();
    for (int k = runs[planet].first; k < runs[planet].end; ++k) {
        const OuterTerm& term = kOuterTerms[k];
        if (term.planet != planet) continue;
        Real x1 = 0.0L, x2 = 0.0L;
        for (int j = 0; j < 4; ++j) {
            x1 += term.arg1[j] * aux[j];
            x2 += term.arg2[j] * aux[j];
        }
        acc[static_cast<int>(term.quantity)] +=
            term.scale * (term.c0 + ups * (term.c1 + ups * term.c2)) * FactorOf(term.f1, x1) * FactorOf(term.f2, x2);
    }
    // The perihelion term enters the mean anomaly through the unperturbed e.
    o.l += acc[static_cast<int>(OuterQuantity::kA)];
    // Must come before the change of o.e. As kA enters both l and m, l − m grows by kB / e: 0.005°
    // with e = 0.05 turns the perihelion by 0.1°.
    o.m += acc[static_cast<int>(OuterQuantity::kA)] - acc[static_cast<int>(OuterQuantity::kB)] / o.e;
    o.e += acc[static_cast<int>(OuterQuantity::kE)];
    o.a += acc[static_cast<int>(OuterQuantity::kA_axis)];
    o.dlon = acc[static_cast<int>(OuterQuantity::kLongitude)];
    o.dlat = acc[static_cast<int>(OuterQuantity::kLatitude)];
    o.dr = acc[static_cast<int>(OuterQuantity::kRadius)];
    return Place(o, jd);
}

}  // namespace

Vector3 THEORIE_MERCURE_VENUS_MARS(int planet, Real jd) {
    const Real t = Centuries1900(jd);
    Orbit o = MeanOrbit(planet, t);
    Real anomaly[8];
    // All eight anomalies are needed, whichever planet is asked for, because a term may combine
    // several of them. Index k belongs to planet k + 1.
    for (int k = 0; k < 8; ++k) anomaly[k] = Poly(kPlanetElements[k].m, t);
    for (int k = 0; k < kInnerTermCount; ++k) {
        const InnerTerm& term = kInnerTerms[k];
        if (term.planet != planet) continue;
        Real arg = term.phase_deg + term.rate_deg * t;
        for (int j = 0; j < 8; ++j) arg += term.n[j] * anomaly[j];
        const Real v = term.amplitude * (term.cosine ? TheoryCos(Deg(arg)) : TheorySin(Deg(arg)));
        switch (term.quantity) {
            // Changing both keeps the perihelion where it is; kLongitude instead shifts the final
            // longitude without touching the anomaly.
            case InnerQuantity::kLongitudeAndAnomaly:
                o.l += v;
                o.m += v;
                break;
            case InnerQuantity::kLongitude:
                o.dlon += v;
                break;
            case InnerQuantity::kRadius:
                o.dr += v;
                break;
        }
    }
    return Place(o, jd);
}

Vector3 THEORIE_JUPITER_SATURNE(int planet, Real jd) { return OuterPlanet(planet, jd); }

Vector3 THEORIE_URANUS_NEPTUNE(int planet, Real jd) { return OuterPlanet(planet, jd); }

Vector3 POSITION_PLANETE(int body, Real jd) {
    switch (body) {
        case 1:
        case 2:
        case 4:
            return THEORIE_MERCURE_VENUS_MARS(body, jd);
        case 5:
        case 6:
            return THEORIE_JUPITER_SATURNE(body, jd);
        case 7:
        case 8:
            return THEORIE_URANUS_NEPTUNE(body, jd);
        case 3: {
            const Vector3 s = THEORIE_SOLEIL(jd).geometric;
            return {-s.x, -s.y, -s.z};
        }
        case 9: {
            const EquatorialPlace moon = THEORIE_LUNE(jd);
            const Vector3 s = THEORIE_SOLEIL(jd).geometric;
            const Real cd = TheoryCos(moon.dec);
            // The geocentric Moon as a rectangular vector, minus the geocentric Sun, gives the
            // Moon as seen from the Sun.
            return {moon.distance * cd * TheoryCos(moon.ra) - s.x, moon.distance * cd * TheorySin(moon.ra) - s.y,
                    moon.distance * TheorySin(moon.dec) - s.z};
        }
        default:
            return {0.0L, 0.0L, 0.0L};
    }
}

PlanetPlace COORD_PLANETE(std::uint16_t pl, Real jj) {
    const Vector3 sun = THEORIE_SOLEIL(jj).geometric;
    PlanetPlace out{0.0L, 0.0L, 0.0L, 0.0L};
    if (pl == 0) {
        const SunTheory& s = THEORIE_SOLEIL(jj);
        out.asc = s.ra;
        out.dec = s.dec;
        out.dist = s.distance;
        return out;
    }
    if (pl == 3) {
        out.ray = std::sqrt(sun.x * sun.x + sun.y * sun.y + sun.z * sun.z);
        return out;
    }
    auto geocentric_distance = [&](const Vector3& p) {
        return std::sqrt((p.x + sun.x) * (p.x + sun.x) + (p.y + sun.y) * (p.y + sun.y) + (p.z + sun.z) * (p.z + sun.z));
    };
    // A number above 9 yields the zero vector here, so the result is then the Sun's geometric
    // place with ray 0.
    Vector3 p = POSITION_PLANETE(pl, jj);
    out.dist = geocentric_distance(p);
    if (pl != 9) {
        // Light from 1 AU left 0.0057756 day, about 499 s, earlier. Only the planet is moved back;
        // the Sun's vector stays at jj, the moment of observation.
        p = POSITION_PLANETE(pl, jj - kLightTimePerAu * out.dist);
        // Measured again so that the distance belongs to the new p; the arcsine below divides by
        // it.
        out.dist = geocentric_distance(p);
    }
    out.ray = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    out.asc = ARCTAN2(p.y + sun.y, p.x + sun.x);
    out.dec = ARCSIN((p.z + sun.z) / out.dist);
    return out;
}

}  // namespace pendrax
