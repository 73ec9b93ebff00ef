/*
 * Checks the maths helpers against the standard library and fixed values, and pins the exception
 * raised for each kind of bad input: ERangeError where a number does not fit 32 bits, EInvalidOp
 * for a Floor of NaN or infinity, EInvalidArgument outside a function's domain.
 */
#include "foundations/astro/pap_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace zarvik;

TEST(PapMath, FloorTable) {
    struct Case { double x; std::int32_t expected; };
    for (const Case c : {Case{-2.5, -3}, {2.5, 2}, {-3.0, -3}, {0.0, 0}, {-0.0001, -1}, {2147483647.0, 2147483647},
                         {-2147483648.0, std::numeric_limits<std::int32_t>::min()}})
        EXPECT_EQ(Floor(c.x), c.expected) << c.x;
}

TEST(PapMath, FloorRefusesWhatDoesNotFit) {
    EXPECT_THROW(Floor(2147483648.0), ERangeError);
    // The floor would be −2147483649, one below the smallest 32-bit value, although cutting off
    // the fraction would have fitted.
    EXPECT_THROW(Floor(-2147483648.5), ERangeError);
    EXPECT_THROW(Floor(std::numeric_limits<double>::quiet_NaN()), EInvalidOp);
    EXPECT_THROW(Floor(std::numeric_limits<double>::infinity()), EInvalidOp);
}

TEST(PapMath, Powers) {
    EXPECT_EQ(Power(2, 10), 1024.0);
    EXPECT_DOUBLE_EQ(Power(2, 0.5), std::sqrt(2.0));
    EXPECT_EQ(Power(-2, 3), -8.0);
    EXPECT_EQ(Power(-5, 0), 1.0);
    EXPECT_DOUBLE_EQ(Power(2, -3), 0.125);
    EXPECT_EQ(IntPower(3, 0), 1.0);
    EXPECT_DOUBLE_EQ(IntPower(1.5, 7), std::pow(1.5, 7));
    EXPECT_DOUBLE_EQ(IntPower(10, -2), 0.01);
    // The exponent −2^31 has no positive counterpart in 32 bits, so an implementation that simply
    // negates it overflows.
    EXPECT_EQ(IntPower(1.0, std::numeric_limits<std::int32_t>::min()), 1.0);
    EXPECT_THROW(Power(2, -3e9), ERangeError);
    try {
        Power(-8, 1.0 / 3.0);
        FAIL() << "a negative base with a fractional exponent must raise";
    } catch (const EInvalidArgument& e) {
        EXPECT_STREQ(e.what(), "Argument incorrect dans la fonction de maths...");
    }
}

TEST(PapMath, InverseTrigonometry) {
    for (double x : {-1.0, -0.7, -0.2, 0.0, 0.3, 0.99, 1.0}) {
        EXPECT_NEAR(ArcSin(x), std::asin(x), 1e-15) << x;
        EXPECT_NEAR(ArcCos(x), std::acos(x), 1e-15) << x;
    }
    // Rounding noise just beyond one is an angle, not an error.
    EXPECT_NEAR(ArcSin(1.0000000001), M_PI / 2, 1e-4);
    // The tolerance is wide because the angle varies as a square root near ±1: an excess of 1e-10
    // is worth about √(2e-10) ≈ 1.4e-5 rad.
    EXPECT_NEAR(ArcCos(-1.0000000001), M_PI, 1e-4);
    // Far outside the domain the old formula gave a plausible but wrong angle.
    EXPECT_THROW(ArcSin(2.0), EInvalidArgument);
    EXPECT_THROW(ArcCos(-1.5), EInvalidArgument);
    EXPECT_THROW(ArcSin(std::nan("")), EInvalidArgument);
    EXPECT_DOUBLE_EQ(ArcTan2(1.0, -1.0), 3 * M_PI / 4);  // Y first
    EXPECT_DOUBLE_EQ(ArcTan2(-1.0, 0.0), -M_PI / 2);
}

TEST(PapMath, Hyperbolic) {
    for (double x : {-20.0, -1.0, 0.0, 0.5, 3.0, 30.0}) {
        EXPECT_NEAR(Cosh(x), std::cosh(x), 1e-14 * std::cosh(x)) << x;
        // The tolerance is relative for large values but has a floor of 1e-14, as sinh(0) = 0
        // would otherwise demand a tolerance of zero.
        EXPECT_NEAR(Sinh(x), std::sinh(x), 1e-14 * std::max(1.0, std::fabs(std::sinh(x)))) << x;
        EXPECT_NEAR(Tanh(x), std::tanh(x), 1e-15) << x;
    }
    EXPECT_EQ(Tanh(6000), 1.0);
    EXPECT_EQ(Tanh(-6000), -1.0);
    EXPECT_EQ(Tanh(std::nan("")), 1.0);
    EXPECT_EQ(Tanh(700), 1.0);  // e^(2x) would overflow here
}

TEST(PapMath, DegreeConversions) {
    EXPECT_DOUBLE_EQ(DegToRad(180.0), M_PI);
    EXPECT_DOUBLE_EQ(RadToDeg(M_PI / 2), 90.0);
}
