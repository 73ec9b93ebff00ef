/*
 * Computes how the Earth's equator and equinox move with the date and carries directions between
 * the J2000.0 frame and that of a date. A Julian date becomes centuries t, which feed polynomials
 * for the obliquity, the nutation arguments and the precession angles; far from J2000.0 the
 * obliquity and the precession matrix switch to long-term series, and that matrix then takes its
 * obliquity from the same routine. To precess a place, turn it into a vector, apply the matrix or
 * its transpose, and turn it back. Results depend on the arguments and constant tables alone, with
 * nothing cached between calls.
 */
#include "foundations/astro/precession_nutation.h"

#include <cmath>
#include <cstdlib>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/nutation_iau1980_table.h"

namespace zarvik {

namespace {

constexpr double kObliquityJ2000_arcsec = 84381.448;

// Rotation of the frame about the x axis by a (the coordinates of a fixed
// vector in a frame turned by +a).
TMatrix3 RotationX(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}}};
}

// The same about the z axis.
TMatrix3 RotationZ(double a) {
    const double c = std::cos(a), s = std::sin(a);
    return {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

// Gives a · b: applied to a vector, b acts first and a second.
TMatrix3 Multiply(const TMatrix3& a, const TMatrix3& b) {
    TMatrix3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    return r;
}

// Horner's scheme, coefficients from degree 0 upwards.
template <std::size_t N>
double Polynomial(const double (&c)[N], double t) {
    double r = 0.0;
    for (std::size_t i = N; i-- > 0;) r = r * t + c[i];
    return r;
}

double FundamentalArgument(double c0, double c1, double c2, double c3, double t) {
    // Whole turns are taken out while still in degrees, as the linear terms reach hundreds of
    // thousands of degrees per century.
    return NormalizeDegrees(c0 + t * (c1 + t * (c2 + t * c3))) * kDegToRad;
}

}  // namespace

TObliquity MeanObliquity(double jd) {
    const double t = JulianCenturiesJ2000(jd);
    double eps_arcsec;
    if (std::fabs(t) < 2.0) {
        eps_arcsec = kObliquityJ2000_arcsec + t * (-46.815 + t * (-0.00059 + t * 0.001813));
    } else {
        static constexpr double kLaskar[] = {kObliquityJ2000_arcsec, -468.093, -0.0155, 1.99925, -0.005138,
                                             -0.0024967, -0.00003905, 0.000000712, 0.0000002787,
                                             0.00000000579, 0.000000000245};
        // The long-term coefficients are per Julian millennium, hence t / 10: −468.093" there
        // corresponds to about −46.81" per century, close to the −46.815" above.
        eps_arcsec = Polynomial(kLaskar, t / 10.0);
    }
    const double eps = ArcsecToRad(eps_arcsec);
    return {eps, std::cos(eps), std::sin(eps)};
}

TSinCosMultiples SinCosMultiples(double angle, int highest) {
    TSinCosMultiples m{};
    m.Sin[0] = 0.0;
    m.Cos[0] = 1.0;
    const double s = std::sin(angle), c = std::cos(angle);
    // The second bound keeps k inside the arrays whatever highest is; multiples above highest stay
    // 0 from the initialisation.
    for (int k = 1; k <= highest && k < 5; ++k) {
        m.Sin[k] = m.Sin[k - 1] * c + m.Cos[k - 1] * s;
        m.Cos[k] = m.Cos[k - 1] * c - m.Sin[k - 1] * s;
    }
    return m;
}

TNutation ComputeNutation(double jd) {
    const double t = JulianCenturiesJ2000(jd);
    // The node's quadratic term is 7.455" per century squared; a widely copied
    // degree form reads 0.00207833 for 0.00207083, which is 0.027" T² off and
    // shows as several microarcseconds of nutation a century or two out.
    const double om = FundamentalArgument(125.0445222, -1934.1362608, 0.0020708333, 0.00000222, t);
    const double lp = FundamentalArgument(357.5277233, 35999.05034, -0.0001603, -0.00000333, t);
    const double l = FundamentalArgument(134.9629814, 477198.8673981, 0.0086972, 0.00001778, t);
    const double f = FundamentalArgument(93.2719103, 483202.0175381, -0.0036825, 0.000003056, t);
    const double d = FundamentalArgument(297.8503631, 445267.11148, -0.0019142, 0.000005278, t);

    // Same order as k[] below, the node at index 4. Each second argument must cover the largest
    // multiplier the table holds for that angle: a larger one, up to 4, would silently read zeros.
    const TSinCosMultiples mult[5] = {SinCosMultiples(l, 3), SinCosMultiples(lp, 2), SinCosMultiples(f, 4),
                                      SinCosMultiples(d, 4), SinCosMultiples(om, 2)};

    // The node's own term starts the sums, in arcseconds: at t = 0 the node stands at 125.04°,
    // giving about −14.08" in longitude and −5.28" in obliquity.
    double dpsi = (-17.1996 - 0.01742 * t) * mult[4].Sin[1];
    double deps = (9.2025 + 0.00089 * t) * mult[4].Cos[1];

    for (const TNutationTerm& term : kNutationTable) {
        const int k[5] = {term.l, term.lp, term.F, term.D, term.Om};
        // Sine and cosine of the term's whole argument, grown from angle 0 by adding one multiple
        // at a time, so the loop makes no trigonometric calls.
        double s = 0.0, c = 1.0;
        for (int i = 0; i < 5; ++i) {
            if (k[i] == 0) continue;
            const int n = std::abs(k[i]);
            // Sine is odd and cosine even, so a negative multiplier flips only the sine.
            const double si = k[i] < 0 ? -mult[i].Sin[n] : mult[i].Sin[n];
            const double ci = mult[i].Cos[n];
            // Held apart because the next line still needs the old s.
            const double s_new = s * ci + c * si;
            c = c * ci - s * si;
            s = s_new;
        }
        dpsi += (term.dpsi * 0.0001 + term.dpsi_T * 0.00001 * t) * s;
        deps += (term.deps * 0.0001 + term.deps_T * 0.00001 * t) * c;
    }
    return {ArcsecToRad(dpsi), ArcsecToRad(deps)};
}

double EquationOfEquinoxes(double jd) {
    return ComputeNutation(jd).DeltaPsi * MeanObliquity(jd).CosEps;
}

// Takes x first, unlike atan2. For x < 0 the arc tangent is moved by half a turn, so (−1, −1)
// gives 5π/4. Just right of the negative y axis the result nears −π/2, while on it and just left
// it is at or near 3π/2: a difference of two results must be reduced before use.
double ArcTanQuadrant(double x, double y) {
    if (x == 0.0) {
        if (y == 0.0) return 0.0;
        return y > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
    }
    if (y == 0.0) return x > 0.0 ? 0.0 : -kPi;
    const double a = std::atan(y / x);
    return x < 0.0 ? a + kPi : a;
}

TMatrix3 PrecessionMatrixFromJ2000(double jd) {
    if (jd == kJ2000) return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
    const double t = JulianCenturiesJ2000(jd);
    if (std::fabs(t) <= 2.0) {
        // All three angles carry t as a factor and vanish at J2000.0. For t = 1, zeta is 2306.2181
        // + 0.30188 + 0.017998 = 2306.538".
        const double zeta = ArcsecToRad((2306.2181 + (0.30188 + 0.017998 * t) * t) * t);
        const double z = ArcsecToRad((2306.2181 + (1.09468 + 0.018203 * t) * t) * t);
        const double theta = ArcsecToRad((2004.3109 + (-0.42665 - 0.041833 * t) * t) * t);
        const double cze = std::cos(zeta), sze = std::sin(zeta);
        const double cz = std::cos(z), sz = std::sin(z);
        const double cth = std::cos(theta), sth = std::sin(theta);
        return {{{cze * cth * cz - sze * sz, -sze * cth * cz - cze * sz, -sth * cz},
                 {cze * cth * sz + sze * cz, -sze * cth * sz + cze * cz, -sth * sz},
                 {cze * sth, -sze * sth, cth}}};
    }
    // Long-term: equator of J2000 to the ecliptic of J2000, along the moving
    // ecliptic to that of the date, then up to the equator of the date.
    const double tm = t / 10.0;  // Julian millennia
    static constexpr double kP[] = {0.0, 50290.966, 111.1971, 0.07732, -0.235316, -0.0018055,
                                    0.00017451, 0.000013095, 0.0000002424, -0.00000004759, -0.000000000866};
    // This series and the next give radians directly, unlike kP, which is in arcseconds; only p_a
    // is converted below.
    static constexpr double kBigPi[] = {3.052112654975, -0.042078604317, 0.000074394531426, 0.0000000275036225,
                                        -0.0000001813065896, -0.00000000348388152, 0.00000000063190131,
                                        0.000000000007521313, -0.000000000001547021, -0.00000000000000269151,
                                        0.00000000000000066402};
    static constexpr double kSmallPi[] = {0.0, 0.002278495537, -0.000016242797091, -0.0000005998737027,
                                          0.00000000132115526, -0.000000000054000441, 0.000000000024650839,
                                          0.000000000000250341, -0.0000000000000826287,
                                          0.000000000000000073759, 0.00000000000000012147};
    const double p_a = ArcsecToRad(Polynomial(kP, tm));
    const double big_pi = Polynomial(kBigPi, tm);
    const double small_pi = Polynomial(kSmallPi, tm);
    const double eps_date = MeanObliquity(jd).Epsilon;
    const double eps_j2000 = ArcsecToRad(kObliquityJ2000_arcsec);
    // Each Multiply puts its new rotation on the left, so the rotations act in the order written,
    // and swapping two changes the result.
    TMatrix3 m = RotationX(eps_j2000);
    m = Multiply(RotationZ(big_pi), m);
    m = Multiply(RotationX(small_pi), m);
    m = Multiply(RotationZ(-big_pi - p_a), m);
    m = Multiply(RotationX(-eps_date), m);
    return m;
}

TVector3 MultiplyMatrix(const TMatrix3& m, const TVector3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// The transpose of a rotation is its inverse, so this undoes MultiplyMatrix with the same m; that
// does not hold for a general matrix.
TVector3 MultiplyTransposed(const TMatrix3& m, const TVector3& v) {
    return {m[0][0] * v[0] + m[1][0] * v[1] + m[2][0] * v[2], m[0][1] * v[0] + m[1][1] * v[1] + m[2][1] * v[2],
            m[0][2] * v[0] + m[1][2] * v[1] + m[2][2] * v[2]};
}

TVector3 PrecessFromJ2000(const TVector3& v, double jd) {
    if (jd == kJ2000) return v;
    return MultiplyMatrix(PrecessionMatrixFromJ2000(jd), v);
}

TVector3 PrecessToJ2000(const TVector3& v, double jd) {
    if (jd == kJ2000) return v;
    return MultiplyTransposed(PrecessionMatrixFromJ2000(jd), v);
}

TVector3 UnitVectorOfRADec(double ra, double dec) {
    const double cd = std::cos(dec);
    return {cd * std::cos(ra), cd * std::sin(ra), std::sin(dec)};
}

void RADecOfVector(const TVector3& v, double& ra, double& dec) {
    const double rxy = std::hypot(v[0], v[1]);
    // Works for a vector of any nonzero length and stays accurate near the poles, where an arc
    // sine loses digits.
    dec = std::atan2(v[2], rxy);
    // v = (0, −1, 0) gives −π/2 here, which the next line brings to 3π/2.
    ra = rxy == 0.0 ? 0.0 : std::atan2(v[1], v[0]);
    NormalizeAngle2Pi(ra);
}

}  // namespace zarvik
