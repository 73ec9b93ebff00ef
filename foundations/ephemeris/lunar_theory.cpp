#include "foundations/ephemeris/lunar_theory.h"

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/ephemeris/site_reductions.h"

namespace zarvik {

namespace {

constexpr double kArcsecToRad = kPi / 648000.0;
constexpr double kFullCircle_arcsec = 1296000.0;

// Sine and cosine of Σ m_k·argument_k from the rows of multiples.
void TermSinCos(const std::int16_t mult[4], const TLunarMultiples& t, double& S, double& C) {
  bool first = true;
  S = 0.0;
  C = 1.0;
  for (int k = 0; k < 4; ++k) {
    const int m = mult[k];
    if (m == 0) continue;
    const int a = m > 0 ? m : -m;
    const double sm = m > 0 ? t.Sin[k][a] : -t.Sin[k][a];
    const double cm = t.Cos[k][a];
    if (first) {
      S = sm;
      C = cm;
      first = false;
    } else {
      const double s = S * cm + C * sm;
      C = C * cm - S * sm;
      S = s;
    }
  }
}

// Arguments in arcseconds at T: the constant and T parts reduced to one turn,
// the higher powers added afterwards without reduction.
void LunarArguments(double T, double args[10]) {
  for (int i = 0; i < 10; ++i) {
    const double* c = kLunarArgumentPolynomials[i];
    double base = std::fmod(c[0] + c[1] * T, kFullCircle_arcsec);
    if (base < 0.0) base += kFullCircle_arcsec;
    double high = 0.0;
    for (int p = kLunarPolynomialWidth - 1; p >= 2; --p) high = high * T + c[p];
    args[i] = base + high * T * T;
  }
}

// Column order of an explicit term's multipliers, as argument indices.
constexpr int kExplicitColumns[10] = {kArgVe, kArgE, kArgMa, kArgJu, kArgSa, kArgW1, kArgD, kArgLp, kArgL, kArgF};

struct TExplicitSums {
  double A = 0.0, B = 0.0;
  double c[5] = {0.0, 0.0, 0.0, 0.0, 0.0};  // c[1]..c[4]
};

void AddExplicitBlock(int block, const double args[10], double T, TExplicitSums& acc, TLunarSums& sums) {
  int lastTerm = -1;
  double S = 0.0, C = 0.0;
  for (const auto& row : kLunarExplicitTerms) {
    if (row.Block != block) continue;
    if (row.Term != lastTerm) {
      double g = row.PhaseArcsec;
      for (int k = 0; k < 10; ++k) {
        if (row.Mult[k] != 0) g += row.Mult[k] * args[kExplicitColumns[k]];
      }
      g *= kArcsecToRad;
      S = std::sin(g);
      C = std::cos(g);
      lastTerm = row.Term;
    }
    double value = row.CosCoef * C + row.SinCoef * S;
    if (row.TimesT) value *= T;
    switch (row.Target) {
      case TLunarAccumulator::kAccA: acc.A += value; break;
      case TLunarAccumulator::kAccB: acc.B += value; break;
      case TLunarAccumulator::kAccC1: acc.c[1] += value; break;
      case TLunarAccumulator::kAccC2: acc.c[2] += value; break;
      case TLunarAccumulator::kAccC3: acc.c[3] += value; break;
      case TLunarAccumulator::kAccC4: acc.c[4] += value; break;
      case TLunarAccumulator::kAccY: sums.y += value; break;
      case TLunarAccumulator::kAccZ: sums.z += value; break;
    }
  }
}

}  // namespace

void SumLunarSeries(const TLunarSeriesRow* Table, int Count, TLunarSeriesKind Kind, const TLunarMultiples& Multiples,
                    TLunarSums& Sums) {
  for (int i = 0; i < Count; ++i) {
    const TLunarSeriesRow& row = Table[i];
    double S, C;
    TermSinCos(row.Mult, Multiples, S, C);
    switch (Kind) {
      case TLunarSeriesKind::TwoWordLonDist:
        Sums.x += (row.Coef[0] * 10000.0 + row.Coef[1]) * S;
        Sums.z += (row.Coef[2] * 10000.0 + row.Coef[3]) * C;
        break;
      case TLunarSeriesKind::OneWordLonDist:
        Sums.x += row.Coef[0] * S;
        Sums.z += row.Coef[1] * C;
        break;
      case TLunarSeriesKind::TwoWordLat:
        Sums.y += (row.Coef[0] * 10000.0 + row.Coef[1]) * S;
        break;
      case TLunarSeriesKind::OneWordLat:
        Sums.y += row.Coef[0] * S;
        break;
    }
  }
}

TLunarGeometricPlace LunarGeometricPlace(double JD) {
  const double T = (JD - 2451545.0) / 36525.0;
  double args[10];
  LunarArguments(T, args);

  // Multiples stop at 6 for D and at 4 for the others: the one main-problem
  // term in 5·l reads an empty entry and adds nothing, as it does in the
  // published check values of these series (it would move them by 0.11″).
  TLunarMultiples m;
  const int rowArg[4] = {kArgD, kArgLp, kArgL, kArgF};
  const int rowCount[4] = {6, 4, 4, 4};
  for (int r = 0; r < 4; ++r) {
    const double angle = args[rowArg[r]] * kArcsecToRad;
    const TSinCosMultiples base = SinCosMultiples(angle, 4);
    for (int k = 1; k <= 4; ++k) {
      m.Sin[r][k] = base.Sin[k];
      m.Cos[r][k] = base.Cos[k];
    }
    // D goes on to its sixth multiple by the same recurrence.
    const double s1 = base.Sin[1], c1 = base.Cos[1];
    for (int k = 5; k <= rowCount[r]; ++k) {
      m.Sin[r][k] = m.Sin[r][k - 1] * c1 + m.Cos[r][k - 1] * s1;
      m.Cos[r][k] = m.Cos[r][k - 1] * c1 - m.Sin[r][k - 1] * s1;
    }
  }

  TLunarSums sums;
  TExplicitSums acc;
  // Terms in T²: their longitude sum becomes c2; latitude and distance carry T
  // now and a second T below.
  SumLunarSeries(kLunarT2LonDist, kLunarT2LonDistCount, TLunarSeriesKind::OneWordLonDist, m, sums);
  SumLunarSeries(kLunarT2Lat, kLunarT2LatCount, TLunarSeriesKind::OneWordLat, m, sums);
  AddExplicitBlock(1, args, T, acc, sums);
  acc.c[2] += sums.x;
  sums.y *= T;
  sums.z *= T;

  // Terms in T (units ten times finer than the main problem's).
  sums.x = 0.0;
  SumLunarSeries(kLunarTLat, kLunarTLatCount, TLunarSeriesKind::OneWordLat, m, sums);
  SumLunarSeries(kLunarTLonDist, kLunarTLonDistCount, TLunarSeriesKind::TwoWordLonDist, m, sums);
  AddExplicitBlock(2, args, T, acc, sums);
  acc.c[1] += sums.x;
  sums.y *= 0.1 * T;
  sums.z *= 0.1 * T;

  AddExplicitBlock(3, args, T, acc, sums);

  sums.x = 0.0;
  SumLunarSeries(kLunarMainLonDist, kLunarMainLonDistCount, TLunarSeriesKind::TwoWordLonDist, m, sums);
  SumLunarSeries(kLunarMainLat, kLunarMainLatCount, TLunarSeriesKind::TwoWordLat, m, sums);

  double lon = args[kArgW1] + acc.A + 0.00001 * T * (acc.c[1] + T * (acc.c[2] + T * (acc.c[3] + T * acc.c[4]))) +
               0.0001 * sums.x;
  lon = std::fmod(lon, kFullCircle_arcsec);
  if (lon < 0.0) lon += kFullCircle_arcsec;
  TLunarGeometricPlace out;
  out.Longitude_arcsec = lon;
  out.Latitude_arcsec = 0.0001 * sums.y + acc.B;
  out.Distance_km = 0.0001 * sums.z + 385000.52899;
  return out;
}

TMoonPlace MoonApparentPlace(double JD, const TObliquity& Obliquity) {
  const TLunarGeometricPlace g = LunarGeometricPlace(JD);
  TMoonPlace out;
  out.Distance_km = g.Distance_km;
  const double sinPar = 6378.14 / g.Distance_km;
  out.Parallax = std::asin(sinPar);
  out.Distance_AU = g.Distance_km / 149597870.66;
  // Light time: the Moon is seen where it was about 1.3 s earlier.
  const double lambda = g.Longitude_arcsec * kArcsecToRad - 42.48 * kArcsecToRad * sinPar;
  const double beta = g.Latitude_arcsec * kArcsecToRad;
  const double ce = Obliquity.CosEps, se = Obliquity.SinEps;
  double v[3] = {std::cos(beta) * std::cos(lambda),
                 ce * std::cos(beta) * std::sin(lambda) - se * std::sin(beta),
                 se * std::cos(beta) * std::sin(lambda) + ce * std::sin(beta)};
  NutateVector(v, JD);
  out.RA = ArcTanQuadrant(v[0], v[1]);
  out.Dec = std::asin(v[2]);
  return out;
}

}  // namespace zarvik
