#pragma once
// Math helpers of the astronomy code: degree/radian conversions, inverse
// trigonometry built on one four-quadrant arc tangent, floor, integer and real
// powers, hyperbolic functions. Computed in double precision.
#include <cstdint>
#include <stdexcept>

#include "foundations/astro/angle_units.h"

namespace zarvik {

// Raised for arguments outside a routine's domain.
class EInvalidArgument : public std::domain_error {
public:
    EInvalidArgument();
};
// Raised where a result does not fit its integer type.
class ERangeError : public std::range_error {
public:
    explicit ERangeError(const char* what) : std::range_error(what) {}
};
// Raised for a floating-point operation on a value that is not finite.
class EInvalidOp : public std::domain_error {
public:
    explicit EInvalidOp(const char* what) : std::domain_error(what) {}
};

inline constexpr char kInvalidArgumentText[] = "Argument incorrect dans la fonction de maths...";

[[noreturn]] void RaiseInvalidArgument();

inline double DegToRad(double x) { return x * kDegToRad; }
inline double RadToDeg(double x) { return x * kRadToDeg; }

// Four-quadrant arc tangent of y / x in [−π, π]; y is the first argument.
double ArcTan2(double y, double x);
// Arc sine and arc cosine through ArcTan2. Rounding noise just outside
// [−1, 1] (up to 1e-9) is accepted and treated as ±1; anything further out is
// not an angle and raises EInvalidArgument instead of returning a wrong value.
double ArcSin(double x);
double ArcCos(double x);
double Tan(double x);

// Largest integer not above x. ERangeError when it does not fit in 32 bits,
// EInvalidOp when x is not finite.
std::int32_t Floor(double x);

// base^n by binary powers; 1 for n = 0, 1 / base^|n| for n < 0.
double IntPower(double base, std::int32_t n);
// Base^Exponent: IntPower for integral exponents, exp(e ln b) otherwise;
// EInvalidArgument for a negative base with a fractional exponent.
double Power(double base, double exponent);

// h + a / h with h = e^x / 2: a = 0.25 gives cosh, a = −0.25 sinh.
double HyperbolicHalfSum(double a, double x);
double Cosh(double x);
double Sinh(double x);
// ±1 beyond the point where e^2x would overflow, else (e^2x − 1)/(e^2x + 1).
double Tanh(double x);

}  // namespace zarvik
