/*
 * Derives mean obliquity, nutation, a quadrant arc tangent and the precession of vectors from
 * fixed polynomial and series coefficients, with no mutable shared state. Time arrives as a Julian
 * day and becomes T, centuries from 2451545.0, or T / 10 where the long-range polynomials take
 * over. ComputeNutation fills small tables through SinCosMultiples and combines them row by row.
 * PrecessionRotate uses one matrix near J2000 and, further out, a chain of axis rotations that
 * takes both its obliquities from MeanObliquity.
 */
#include "foundations/ephemeris/shared_reductions.h"

#include <cmath>
#include <cstdint>

namespace zarvik::ephemeris_shared {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A half circle holds 180 · 3600 = 648000 arcseconds.
constexpr double kArcsecToRad = kPi / 648000.0;
constexpr double kDegToRad = kPi / 180.0;

double ReducedDegreesToRad(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  return d * kDegToRad;
}

// Terms 2 to 106 of the IAU 1980 series: multipliers of l, l', F, D, Ω; Δψ
// (0.0001″) and its rate (0.00001″/century); Δε and its rate.
const std::int16_t kNutationRows[105][9] = {
    {0, 0, 0, 0, 2, 2062, 2, -895, 5},
    {-2, 0, 2, 0, 1, 46, 0, -24, 0},
    {2, 0, -2, 0, 0, 11, 0, 0, 0},
    {-2, 0, 2, 0, 2, -3, 0, 1, 0},
    {1, -1, 0, -1, 0, -3, 0, 0, 0},
    {0, -2, 2, -2, 1, -2, 0, 1, 0},
    {2, 0, -2, 0, 1, 1, 0, 0, 0},
    {0, 0, 2, -2, 2, -13187, -16, 5736, -31},
    {0, 1, 0, 0, 0, 1426, -34, 54, -1},
    {0, 1, 2, -2, 2, -517, 12, 224, -6},
    {0, -1, 2, -2, 2, 217, -5, -95, 3},
    {0, 0, 2, -2, 1, 129, 1, -70, 0},
    {2, 0, 0, -2, 0, 48, 0, 1, 0},
    {0, 0, 2, -2, 0, -22, 0, 0, 0},
    {0, 2, 0, 0, 0, 17, -1, 0, 0},
    {0, 1, 0, 0, 1, -15, 0, 9, 0},
    {0, 2, 2, -2, 2, -16, 1, 7, 0},
    {0, -1, 0, 0, 1, -12, 0, 6, 0},
    {-2, 0, 0, 2, 1, -6, 0, 3, 0},
    {0, -1, 2, -2, 1, -5, 0, 3, 0},
    {2, 0, 0, -2, 1, 4, 0, -2, 0},
    {0, 1, 2, -2, 1, 4, 0, -2, 0},
    {1, 0, 0, -1, 0, -4, 0, 0, 0},
    {2, 1, 0, -2, 0, 1, 0, 0, 0},
    {0, 0, -2, 2, 1, 1, 0, 0, 0},
    {0, 1, -2, 2, 0, -1, 0, 0, 0},
    {0, 1, 0, 0, 2, 1, 0, 0, 0},
    {-1, 0, 0, 1, 1, 1, 0, 0, 0},
    {0, 1, 2, -2, 0, -1, 0, 0, 0},
    {0, 0, 2, 0, 2, -2274, -2, 977, -5},
    {1, 0, 0, 0, 0, 712, 1, -7, 0},
    {0, 0, 2, 0, 1, -386, -4, 200, 0},
    {1, 0, 2, 0, 2, -301, 0, 129, -1},
    {1, 0, 0, -2, 0, -158, 0, -1, 0},
    {-1, 0, 2, 0, 2, 123, 0, -53, 0},
    {0, 0, 0, 2, 0, 63, 0, -2, 0},
    {1, 0, 0, 0, 1, 63, 1, -33, 0},
    {-1, 0, 0, 0, 1, -58, -1, 32, 0},
    {-1, 0, 2, 2, 2, -59, 0, 26, 0},
    {1, 0, 2, 0, 1, -51, 0, 27, 0},
    {0, 0, 2, 2, 2, -38, 0, 16, 0},
    {2, 0, 0, 0, 0, 29, 0, -1, 0},
    {1, 0, 2, -2, 2, 29, 0, -12, 0},
    {2, 0, 2, 0, 2, -31, 0, 13, 0},
    {0, 0, 2, 0, 0, 26, 0, -1, 0},
    {-1, 0, 2, 0, 1, 21, 0, -10, 0},
    {-1, 0, 0, 2, 1, 16, 0, -8, 0},
    {1, 0, 0, -2, 1, -13, 0, 7, 0},
    {-1, 0, 2, 2, 1, -10, 0, 5, 0},
    {1, 1, 0, -2, 0, -7, 0, 0, 0},
    {0, 1, 2, 0, 2, 7, 0, -3, 0},
    {0, -1, 2, 0, 2, -7, 0, 3, 0},
    {1, 0, 2, 2, 2, -8, 0, 3, 0},
    {1, 0, 0, 2, 0, 6, 0, 0, 0},
    {2, 0, 2, -2, 2, 6, 0, -3, 0},
    {0, 0, 0, 2, 1, -6, 0, 3, 0},
    {0, 0, 2, 2, 1, -7, 0, 3, 0},
    {1, 0, 2, -2, 1, 6, 0, -3, 0},
    {0, 0, 0, -2, 1, -5, 0, 3, 0},
    {1, -1, 0, 0, 0, 5, 0, 0, 0},
    {2, 0, 2, 0, 1, -5, 0, 3, 0},
    {0, 1, 0, -2, 0, -4, 0, 0, 0},
    {1, 0, -2, 0, 0, 4, 0, 0, 0},
    {0, 0, 0, 1, 0, -4, 0, 0, 0},
    {1, 1, 0, 0, 0, -3, 0, 0, 0},
    {1, 0, 2, 0, 0, 3, 0, 0, 0},
    {1, -1, 2, 0, 2, -3, 0, 1, 0},
    {-1, -1, 2, 2, 2, -3, 0, 1, 0},
    {-2, 0, 0, 0, 1, -2, 0, 1, 0},
    {3, 0, 2, 0, 2, -3, 0, 1, 0},
    {0, -1, 2, 2, 2, -3, 0, 1, 0},
    {1, 1, 2, 0, 2, 2, 0, -1, 0},
    {-1, 0, 2, -2, 1, -2, 0, 1, 0},
    {2, 0, 0, 0, 1, 2, 0, -1, 0},
    {1, 0, 0, 0, 2, -2, 0, 1, 0},
    {3, 0, 0, 0, 0, 2, 0, 0, 0},
    {0, 0, 2, 1, 2, 2, 0, -1, 0},
    {-1, 0, 0, 0, 2, 1, 0, -1, 0},
    {1, 0, 0, -4, 0, -1, 0, 0, 0},
    {-2, 0, 2, 2, 2, 1, 0, -1, 0},
    {-1, 0, 2, 4, 2, -2, 0, 1, 0},
    {2, 0, 0, -4, 0, -1, 0, 0, 0},
    {1, 1, 2, -2, 2, 1, 0, -1, 0},
    {1, 0, 2, 2, 1, -1, 0, 1, 0},
    {-2, 0, 2, 4, 2, -1, 0, 1, 0},
    {-1, 0, 4, 0, 2, 1, 0, 0, 0},
    {1, -1, 0, -2, 0, 1, 0, 0, 0},
    {2, 0, 2, -2, 1, 1, 0, -1, 0},
    {2, 0, 2, 2, 2, -1, 0, 0, 0},
    {1, 0, 0, 2, 1, -1, 0, 0, 0},
    {0, 0, 4, -2, 2, 1, 0, 0, 0},
    {3, 0, 2, -2, 2, 1, 0, 0, 0},
    {1, 0, 2, -2, 0, -1, 0, 0, 0},
    {0, 1, 2, 0, 1, 1, 0, 0, 0},
    {-1, -1, 0, 2, 1, 1, 0, 0, 0},
    {0, 0, -2, 0, 1, -1, 0, 0, 0},
    {0, 0, 2, -1, 2, -1, 0, 0, 0},
    {0, 1, 0, 2, 0, -1, 0, 0, 0},
    {1, 0, -2, -2, 0, -1, 0, 0, 0},
    {0, -1, 2, 0, 1, -1, 0, 0, 0},
    {1, 1, 0, -2, 1, -1, 0, 0, 0},
    {1, 0, -2, 2, 0, -1, 0, 0, 0},
    {2, 0, 0, 2, 0, 1, 0, 0, 0},
    {0, 0, 2, 4, 2, -1, 0, 0, 0},
    {0, 1, 0, 1, 0, 1, 0, 0, 0},
};

// Turns the axes, not the vector, by a radians about x: with a = π/2 the vector (0, 1, 0) becomes
// (0, 0, −1). Both new components are computed before either is stored, since each needs the old
// pair.
void RotX(double v[3], double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double y = v[1] * c + v[2] * s;
  const double z = -v[1] * s + v[2] * c;
  v[1] = y;
  v[2] = z;
}

// Same sense about z: a = π/2 takes (1, 0, 0) to (0, −1, 0). Negating the angle gives the inverse,
// which PrecessionRotate relies on for the way back.
void RotZ(double v[3], double a) {
  const double c = std::cos(a), s = std::sin(a);
  const double x = v[0] * c + v[1] * s;
  const double y = -v[0] * s + v[1] * c;
  v[0] = x;
  v[1] = y;
}

// Horner from the highest degree; c[0] is the constant.
double Horner(const double* c, int n, double t) {
  // n is the number of coefficients, not the degree: n = 3 gives (c[2]·t + c[1])·t + c[0].
  double r = 0.0;
  for (int i = n - 1; i >= 0; --i) r = r * t + c[i];
  return r;
}

}  // namespace

TObliquity MeanObliquity(double JD) {
  const double T = (JD - 2451545.0) / 36525.0;
  double arcsec;
  // The short polynomial runs in centuries and the long one in thousands of years, hence T / 10.0
  // below: −46.815 per century corresponds to −468.093 per thousand years. At |T| exactly 2 the
  // long one is used here, while PrecessionRotate still takes its matrix.
  if (std::fabs(T) < 2.0) {
    arcsec = 84381.448 + T * (-46.815 + T * (-0.00059 + T * 0.001813));
  } else {
    static const double c[] = {84381.448, -468.093, -0.0155, 1.99925, -0.005138, -0.0024967,
                               -0.00003905, 0.000000712, 0.0000002787, 0.00000000579, 0.000000000245};
    arcsec = Horner(c, 11, T / 10.0);
  }
  const double eps = arcsec * kArcsecToRad;
  return {eps, std::cos(eps), std::sin(eps)};
}

// Both arrays need room for Count + 1 entries. Only one sine and one cosine are evaluated; each
// higher multiple comes from the entry before it, as in sin(3a) = sin(2a)·cos(a) + cos(2a)·sin(a).
void SinCosMultiples(double Angle, int Count, double* Sines, double* Cosines) {
  if (Count < 1) return;
  const double s = std::sin(Angle), c = std::cos(Angle);
  Sines[1] = s;
  Cosines[1] = c;
  for (int k = 2; k <= Count; ++k) {
    Sines[k] = Sines[k - 1] * c + Cosines[k - 1] * s;
    Cosines[k] = Cosines[k - 1] * c - Sines[k - 1] * s;
  }
}

// Sums sines for Δψ and cosines for Δε, each of an integer combination of the five arguments. The
// combinations are formed by angle addition from the tables, so sine and cosine are evaluated once
// per argument instead of once per row.
TNutation ComputeNutation(double JD) {
  const double T = (JD - 2451545.0) / 36525.0;
  const double om = ReducedDegreesToRad(125.0445222 + T * (-1934.1362608 + T * (0.00207833 + T * 0.00000222)));
  const double lp = ReducedDegreesToRad(357.5277233 + T * (35999.05034 + T * (-0.0001603 + T * -0.00000333)));
  const double l = ReducedDegreesToRad(134.9629814 + T * (477198.8673981 + T * (0.0086972 + T * 0.00001778)));
  const double F = ReducedDegreesToRad(93.2719103 + T * (483202.0175381 + T * (-0.0036825 + T * 0.000003056)));
  const double D = ReducedDegreesToRad(297.8503631 + T * (445267.11148 + T * (-0.0019142 + T * 0.000005278)));

  // Rows of multiples in the table's column order: l, l', F, D, Ω.
  constexpr int kMax = 5;
  double s[5][kMax] = {}, c[5][kMax] = {};
  const double args[5] = {l, lp, F, D, om};
  // The largest absolute multiplier in each column of kNutationRows. A row with a larger one would
  // read an entry still at 0 and lose its whole term, so a change to the table must be matched
  // here and, above 4, in kMax.
  const int counts[5] = {3, 2, 4, 4, 2};
  for (int a = 0; a < 5; ++a) SinCosMultiples(args[a], counts[a], s[a], c[a]);

  // The term in Ω alone starts both sums, in arcseconds. It could not be a row of the table:
  // −17.1996″ in units of 0.0001″ is −171996, outside the 16-bit range.
  double dpsi = (-17.1996 - 0.01742 * T) * s[4][1];
  double deps = (9.2025 + 0.00089 * T) * c[4][1];
  for (const auto& row : kNutationRows) {
    double S = 0.0, C = 1.0;
    bool first = true;
    for (int a = 0; a < 5; ++a) {
      const int m = row[a];
      if (m == 0) continue;
      // The tables hold positive multiples only. For m = −2 the sine is −s[a][2], while the
      // cosine, being even, is c[a][2].
      const double sm = m > 0 ? s[a][m] : -s[a][-m];
      const double cm = c[a][m > 0 ? m : -m];
      if (first) {
        S = sm;
        C = cm;
        first = false;
      } else {
        // The new cosine still needs the old sine, so the new sine waits in ns until C has been
        // updated.
        const double ns = S * cm + C * sm;
        C = C * cm - S * sm;
        S = ns;
      }
    }
    // The row {0, 0, 2, −2, 2, −13187, −16, ...} contributes (−1.3187″ − 0.00016″·T)·S to Δψ.
    dpsi += (row[5] * 0.0001 + row[6] * 0.00001 * T) * S;
    deps += (row[7] * 0.0001 + row[8] * 0.00001 * T) * C;
  }
  return {dpsi * kArcsecToRad, deps * kArcsecToRad};
}

// Takes x before y, the reverse of std::atan2. Results run from −π/2 to 3π/2, apart from −π on the
// negative x axis: (1, −1) gives −π/4, (−1, −1) gives 5π/4 and (0, 0) gives 0.
double ArcTanQuadrant(double X, double Y) {
  if (X == 0.0) {
    if (Y == 0.0) return 0.0;
    return Y > 0.0 ? kPi / 2.0 : 3.0 * kPi / 2.0;
  }
  if (Y == 0.0) return X > 0.0 ? 0.0 : -kPi;
  const double a = std::atan(Y / X);
  return X < 0.0 ? a + kPi : a;
}

void PrecessionRotate(double V[3], double JD, bool ToJ2000) {
  if (JD == 2451545.0) return;
  const double T = (JD - 2451545.0) / 36525.0;
  if (std::fabs(T) <= 2.0) {
    const double zeta = (2306.2181 + (0.30188 + 0.017998 * T) * T) * T * kArcsecToRad;
    const double z = (2306.2181 + (1.09468 + 0.018203 * T) * T) * T * kArcsecToRad;
    const double theta = (2004.3109 + (-0.42665 - 0.041833 * T) * T) * T * kArcsecToRad;
    const double cz = std::cos(zeta), sz = std::sin(zeta);
    const double cZ = std::cos(z), sZ = std::sin(z);
    const double ct = std::cos(theta), st = std::sin(theta);
    // P takes J2000 components to those of JD. Being a rotation, its inverse is its transpose, so
    // the ToJ2000 branch only swaps the indices.
    const double P[3][3] = {
        {cz * ct * cZ - sz * sZ, -sz * ct * cZ - cz * sZ, -st * cZ},
        {cz * ct * sZ + sz * cZ, -sz * ct * sZ + cz * cZ, -st * sZ},
        {cz * st, -sz * st, ct},
    };
    // Each component of the result needs all of V, so V is overwritten only after the loop.
    double r[3];
    for (int i = 0; i < 3; ++i) {
      r[i] = ToJ2000 ? P[0][i] * V[0] + P[1][i] * V[1] + P[2][i] * V[2]
                     : P[i][0] * V[0] + P[i][1] * V[1] + P[i][2] * V[2];
    }
    V[0] = r[0];
    V[1] = r[1];
    V[2] = r[2];
    return;
  }
  const double t = T / 10.0;
  // cp is in arcseconds and lacks a factor t, supplied where pA is formed; cPi and cpi give
  // radians directly and must not be scaled.
  static const double cp[] = {50290.966, 111.1971, 0.07732, -0.235316, -0.0018055, 0.00017451,
                              0.000013095, 0.0000002424, -0.00000004759, -0.000000000866};
  static const double cPi[] = {3.052112654975, -0.042078604317, 0.000074394531426, 0.0000000275036225,
                               -0.0000001813065896, -0.00000000348388152, 0.00000000063190131,
                               0.000000000007521313, -0.000000000001547021, -0.00000000000000269151,
                               0.00000000000000066402};
  static const double cpi[] = {0.0, 0.002278495537, -0.000016242797091, -0.0000005998737027,
                               0.00000000132115526, -0.000000000054000441, 0.000000000024650839,
                               0.000000000000250341, -0.0000000000000826287, 0.000000000000000073759,
                               0.00000000000000012147};
  const double pA = t * Horner(cp, 10, t) * kArcsecToRad;
  const double PiA = Horner(cPi, 11, t);
  const double piA = Horner(cpi, 11, t);
  const double eps0 = MeanObliquity(2451545.0).Eps;
  const double epsJ = MeanObliquity(JD).Eps;
  if (!ToJ2000) {
    // From the J2000 equator to its ecliptic, along it to the node, over to the ecliptic of date,
    // back to the equinox of date, then down to the equator of JD. Turns about different axes do
    // not commute, so the order is fixed.
    RotX(V, eps0);
    RotZ(V, PiA);
    RotX(V, piA);
    RotZ(V, -PiA - pA);
    RotX(V, -epsJ);
  } else {
    // The same five turns undone from last to first, each with its sign reversed.
    RotX(V, epsJ);
    RotZ(V, PiA + pA);
    RotX(V, -piA);
    RotZ(V, -PiA);
    RotX(V, -eps0);
  }
}

}  // namespace zarvik::ephemeris_shared
