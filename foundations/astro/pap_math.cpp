/*
 * Adds domain and range checks, raised as typed exceptions, to basic math functions. Arc sine and
 * arc cosine both end in the one arc tangent, real powers hand integral exponents to the integer
 * routine, and hyperbolic sine and cosine share one formula. No state is kept between calls.
 */
#include "foundations/astro/pap_math.h"

#include <cmath>
#include <limits>

namespace zarvik {
namespace {
// How far beyond ±1 a sine or cosine may stray through rounding alone.
constexpr double kUnitNoise = 1e-9;
// Beyond this e^(2x) overflows a double.
constexpr double kTanhLimit = 354.0;
}  // namespace

EInvalidArgument::EInvalidArgument() : std::domain_error(kInvalidArgumentText) {}

void RaiseInvalidArgument() { throw EInvalidArgument(); }

double ArcTan2(double y, double x) { return std::atan2(y, x); }

double ArcSin(double x) {
    // Written as a negated <= so that NaN, for which the comparison is false, raises too.
    if (!(std::fabs(x) <= 1.0 + kUnitNoise)) RaiseInvalidArgument();
    return ArcTan2(x, std::sqrt(std::fabs(1.0 - x * x)));
}

double ArcCos(double x) {
    if (!(std::fabs(x) <= 1.0 + kUnitNoise)) RaiseInvalidArgument();
    return ArcTan2(std::sqrt(std::fabs(1.0 - x * x)), x);
}

double Tan(double x) { return std::tan(x); }

std::int32_t Floor(double x) {
    if (!std::isfinite(x)) throw EInvalidOp("Opération en virgule flottante incorrecte");
    const double t = std::trunc(x);
    double r = t;
    // Truncation goes towards zero, so −2.5 gives −2 and needs one less: −3.
    if (x - t < 0.0) r -= 1.0;
    if (t > std::numeric_limits<std::int32_t>::max() || t < std::numeric_limits<std::int32_t>::min() ||
        r < std::numeric_limits<std::int32_t>::min())
        throw ERangeError("Erreur de vérification d'étendue");
    return static_cast<std::int32_t>(r);
}

double IntPower(double base, std::int32_t n) {
    if (n == 0) return 1.0;
    // Widened before negating, since 2147483648 does not fit in a signed 32-bit integer.
    std::uint32_t m = n < 0 ? static_cast<std::uint32_t>(-(static_cast<std::int64_t>(n))) : static_cast<std::uint32_t>(n);
    double result = 1.0, p = base;
    while (m != 0) {
        // n = 5 is binary 101: base and base^4 are multiplied in, base^2 is skipped.
        if (m & 1u) result *= p;
        p *= p;
        m >>= 1;
    }
    return n < 0 ? 1.0 / result : result;
}

double Power(double base, double exponent) {
    if (exponent == 0.0) return 1.0;
    // Integral exponents go this way so that a negative base works: (−2)^3 = −8, where the
    // logarithm has no real value.
    if (std::trunc(exponent) == exponent && exponent < 2147483647.0) {
        if (exponent < -2147483648.0) throw ERangeError("Erreur de vérification d'étendue");
        return IntPower(base, static_cast<std::int32_t>(exponent));
    }
    if (base < 0.0) RaiseInvalidArgument();
    return std::exp(exponent * std::log(base));
}

double HyperbolicHalfSum(double a, double x) {
    const double h = std::exp(x) / 2.0;
    // a / h equals 2a·e^−x, so one exponential serves both terms.
    return h + a / h;
}

double Cosh(double x) { return HyperbolicHalfSum(0.25, x); }
double Sinh(double x) { return HyperbolicHalfSum(-0.25, x); }

double Tanh(double x) {
    if (std::isnan(x) || x > kTanhLimit) return 1.0;
    if (x < -kTanhLimit) return -1.0;
    const double e = std::exp(x);
    const double e2 = e * e;
    return (e2 - 1.0) / (e2 + 1.0);
}

}  // namespace zarvik
