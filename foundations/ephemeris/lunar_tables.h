#pragma once
// Coefficient tables of the truncated lunar theory (ELP 2000-85 series fitted to
// DE200, main problem truncated to about 0.1 arcsecond in longitude). The data
// lives in lunar_tables.cpp, generated once by scripts/gen_lunar_tables.py.

#include <cstdint>

namespace zarvik {

// One periodic term: multipliers of (D, l', l, F) and up to four signed 16-bit
// coefficient words. Their meaning depends on the table (see SumLunarSeries).
struct TLunarSeriesRow {
  std::int16_t Mult[4];
  std::int16_t Coef[4];
};

// Where an explicit term adds its value.
enum class TLunarAccumulator : std::uint8_t { kAccA, kAccB, kAccC1, kAccC2, kAccC3, kAccC4, kAccY, kAccZ };

// Index of each argument in kLunarArgumentPolynomials and in the multipliers of
// an explicit term (whose order is Ve, E, Ma, Ju, Sa, W1, D, l', l, F).
enum TLunarArgument : int {
  kArgLp = 0, kArgF, kArgL, kArgD, kArgW1, kArgVe, kArgE, kArgMa, kArgJu, kArgSa
};

// An explicit planetary term: value = CosCoef·cos g + SinCoef·sin g (times T
// when TimesT), g = Σ Mult·argument + PhaseArcsec, all in arcseconds. Block 1
// is evaluated with the T² series, block 2 with the T series, block 3 alone.
// Rows of the same Term share their argument.
struct TLunarExplicitTerm {
  std::int16_t Term;
  std::int8_t Block;
  std::int8_t Mult[10];
  double PhaseArcsec;
  double CosCoef;
  double SinCoef;
  bool TimesT;
  TLunarAccumulator Target;
};

inline constexpr int kLunarMainLonDistCount = 118;
inline constexpr int kLunarMainLatCount = 56;
inline constexpr int kLunarTLonDistCount = 38;
inline constexpr int kLunarTLatCount = 16;
inline constexpr int kLunarT2LonDistCount = 25;
inline constexpr int kLunarT2LatCount = 12;
inline constexpr int kLunarExplicitTermCount = 119;
inline constexpr int kLunarPolynomialWidth = 11;

extern const TLunarSeriesRow kLunarMainLonDist[kLunarMainLonDistCount];
extern const TLunarSeriesRow kLunarMainLat[kLunarMainLatCount];
extern const TLunarSeriesRow kLunarTLonDist[kLunarTLonDistCount];
extern const TLunarSeriesRow kLunarTLat[kLunarTLatCount];
extern const TLunarSeriesRow kLunarT2LonDist[kLunarT2LonDistCount];
extern const TLunarSeriesRow kLunarT2Lat[kLunarT2LatCount];
// Argument polynomials in arcseconds, coefficients of T^0 upwards, rows in
// TLunarArgument order.
extern const double kLunarArgumentPolynomials[10][kLunarPolynomialWidth];
extern const TLunarExplicitTerm kLunarExplicitTerms[kLunarExplicitTermCount];

}  // namespace zarvik
