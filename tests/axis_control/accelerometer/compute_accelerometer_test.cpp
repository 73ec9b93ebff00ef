/*
 * Checks the attitude computation against synthetic gravity readings, then its separate steps
 * against hand-worked values. In the full path, sky angles become motor angles, then a gravity
 * vector per sensor, then integer counts, and ComputeAllParams must recover the starting angles
 * and pier side. The step tests write the intermediate vectors straight into the object and call
 * one method. Init comes first in both kinds, because it sets the latitude, and optionally the
 * count for one g, that the later calls work with. Unusable readings are reported through the
 * result's code and text, whereas unusable phase arguments throw.
 */
#include "axis_control/accelerometer/compute_accelerometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "simulators/accelerometer_box/box_geometry.h"

namespace zarvik {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;

// Brings the difference into -pi to pi, so angles on either side of a full turn compare as close:
// 6.28 against 0 gives about -0.003, not 6.28.
double angleDiff(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

TAcceleroData counts(const std::array<std::int16_t, 3>& c) { return {c[0], c[1], c[2]}; }

struct Attitude {
    double latDeg, haDeg, decDeg;
    bool west;
};

// Synthetic readings of a mount at a known attitude come back as that attitude:
// both hemispheres, both sides of the pier, all four quadrants of hour angle.
TEST(ComputeAccelerometer, AttitudeRoundTrip) {
    // One count in 16384 tilts the vector by about 0.0035 degree, so this allows for little more
    // than the rounding to whole counts.
    const double tol = 0.005 * kDeg;
    int checked = 0;
    for (double lat : {45.0, -45.0, 30.0, -33.5, 52.0}) {
        for (bool west : {false, true}) {
            for (double ha : {-150.0, -95.0, -30.0, -2.0, 0.0, 15.0, 60.0, 100.0, 170.0}) {
                for (double dec : {-60.0, -15.0, 0.0, 20.0, 45.0, 75.0}) {
                    SCOPED_TRACE(::testing::Message() << "lat=" << lat << " ha=" << ha << " dec=" << dec
                                                      << " west=" << west);
                    const auto motors = sim::MotorAnglesFromSky(ha * kDeg, dec * kDeg, west, lat * kDeg);
                    const auto g = sim::GravityFromMotorAngles(motors, lat * kDeg);
                    TComputeAccelerometer c;
                    c.Init(float(lat * kDeg));
                    TParamOutAcceleroAbsPos r;
                    c.ComputeAllParams(counts(sim::ToCounts(g.Sensor1, 16384.0)),
                                       counts(sim::ToCounts(g.Sensor2, 16384.0)), r);
                    ASSERT_TRUE(r.DataValid) << r.ErrorStr;
                    EXPECT_EQ(r.WestSideOfPier, west);
                    EXPECT_NEAR(angleDiff(r.AHCalcul, ha * kDeg), 0.0, tol);
                    EXPECT_NEAR(r.DecliCalcul, dec * kDeg, tol);
                    // The result lies within 0 to one turn while the simulator's angle may be a
                    // whole turn away, hence the comparison modulo a turn.
                    EXPECT_NEAR(angleDiff(r.AH_Moteur, motors.Motor1_rad), 0.0, tol);
                    EXPECT_NEAR(angleDiff(r.Decli_Moteur, motors.Motor2_rad), 0.0, tol);
                    EXPECT_GE(r.AH_Moteur, 0.0f);
                    // The bound is narrowed to float like the result: float(2 pi) is slightly
                    // above the double value, so a result of exactly one turn would fail against
                    // the double.
                    EXPECT_LE(r.AH_Moteur, float(2.0 * kPi));
                    EXPECT_GE(r.Decli_Moteur, 0.0f);
                    EXPECT_LE(r.Decli_Moteur, float(2.0 * kPi));
                    // Rounding three components to whole counts shifts the length by less than
                    // sqrt(3), about 1.73 counts.
                    EXPECT_NEAR(r.NormeRA, 16384.0f, 2.0f);
                    ++checked;
                }
            }
        }
    }
    // Guards against a loop that silently covers nothing: 540 attitudes must have reached the end
    // of the body.
    EXPECT_EQ(checked, 5 * 2 * 9 * 6);
}

TEST(ComputeAccelerometer, HourAngleTakesTheBetterConditionedBranch) {
    struct Case {
        double rx, ry, expected;
    };
    // rx and ry stand for the cosine and sine of the hour angle. The expected value comes from
    // whichever is smaller in magnitude, because acos and asin both lose precision near 1. For
    // -0.8 and 0.6 that is the sine, giving pi - asin(0.6), about 2.498. In the last case 1.3 has
    // no arc cosine, but the sine of 0 still gives 0.
    const double lat = 60.0 * kDeg;
    for (const Case& c : {Case{0.6, 0.8, std::acos(0.6)}, Case{0.6, -0.8, -std::acos(0.6)},
                          Case{-0.8, 0.6, kPi - std::asin(0.6)}, Case{0.8, -0.6, std::asin(-0.6)},
                          Case{-0.8, -0.6, -kPi + std::asin(0.6)}, Case{1.3, 0.0, 0.0}}) {
        TComputeAccelerometer comp;
        comp.Init(float(lat));
        // Scaling by cos(lat), 0.5 here, makes the ratios to that cosine come out as rx and ry
        // again.
        comp.Axe_RA = TVecteur{float(c.rx * std::cos(lat)), float(c.ry * std::cos(lat)), float(std::sin(lat))};
        comp.Axe_DEC = TVecteur{0.0f, 0.0f, 1.0f};
        float h = 0, d = 0, lim = 0;
        comp.CalculAHDECDeVerticaleMethode(h, d, lim);
        EXPECT_NEAR(h, c.expected, 2e-6) << c.rx << " " << c.ry;
    }
}

TEST(ComputeAccelerometer, VerticalDeclinationWhenDenominatorVanishes) {
    struct Case {
        float dz;
        float expected;
    };
    // The declination is exactly a quarter turn, with the sign opposite to that of dz.
    for (const Case& c : {Case{-1.0f, 1.5707964f}, Case{1.0f, -1.5707964f}}) {
        TComputeAccelerometer comp;
        comp.Init(0.0f);
        comp.Axe_RA = TVecteur{1.0f, 0.0f, 0.0f};
        comp.Axe_DEC = TVecteur{0.0f, 0.3f, c.dz};
        // The hour angle starts at 1, so the 0 expected below proves that it was written.
        float h = 1, d = 0, lim = 0;
        comp.CalculAHDECDeVerticaleMethode(h, d, lim);
        EXPECT_EQ(h, 0.0f);
        EXPECT_EQ(d, c.expected);
        EXPECT_NEAR(lim, std::acos(0.3), 1e-6);
    }
}

TEST(ComputeAccelerometer, ClampsNoisySensorComponents) {
    TComputeAccelerometer comp;
    comp.Init(float(89.9 * kDeg));
    comp.Axe_RA = TVecteur{0.5f, 0.5f, 0.7f};  // ratios far beyond 1 this close to the pole
    // The nearest float is just above 1, where acos would give NaN. Clamping to 1 makes the limit
    // angle exactly 0, and the clamped value is stored back in the vector, as the last check
    // shows.
    comp.Axe_DEC = TVecteur{0.0f, 1.0000001f, 0.0f};
    float h = 0, d = 0, lim = 1;
    comp.CalculAHDECDeVerticaleMethode(h, d, lim);
    EXPECT_TRUE(std::isfinite(h));
    EXPECT_TRUE(std::isfinite(d));
    EXPECT_EQ(lim, 0.0f);
    EXPECT_EQ(comp.Axe_DEC.y, 1.0f);
}

TEST(ComputeAccelerometer, SouthernLatitudeUsesItsMagnitude) {
    TComputeAccelerometer c;
    c.Init(float(-30.0 * kDeg));
    // The sign survives in FLatitude and the hemisphere flag; the axis is built from the
    // magnitude, so its z is sin(30 degrees) = +0.5 in the south too.
    EXPECT_TRUE(c.FSouthernHem);
    EXPECT_FLOAT_EQ(c.FLatitude, float(-30.0 * kDeg));
    EXPECT_FLOAT_EQ(c.AbsLatitude, float(30.0 * kDeg));
    EXPECT_FLOAT_EQ(c.AxeAsc.x, float(-std::cos(30.0 * kDeg)));
    EXPECT_FLOAT_EQ(c.AxeAsc.z, 0.5f);
}

// The flip test alone decides the side; the hemisphere inverts it.
TEST(ComputeAccelerometer, FlipTestComparesEachComponentWithinATenth) {
    struct Case {
        TVecteur model, reading;
        bool flipped;
    };
    // In the first case the differences are 0.09, 0.09 and 0.05, all under 0.1, so there is no
    // flip. One component off by 0.15 is enough in the next two, even though the others match
    // exactly.
    for (const Case& c : {Case{{0.1f, 0.5f, 0.8f}, {0.19f, 0.41f, 0.85f}, false},
                          Case{{0.1f, 0.5f, 0.8f}, {0.25f, 0.5f, 0.8f}, true},
                          Case{{0.1f, 0.5f, 0.8f}, {0.1f, 0.5f, 0.65f}, true},
                          Case{{0.1f, 0.5f, 0.8f}, {-0.1f, 0.5f, -0.8f}, true}}) {
        TComputeAccelerometer comp;
        comp.Init(0.7f);
        comp.VerticaleTubeTest = c.model;
        comp.Axe_DEC = c.reading;
        EXPECT_EQ(comp.TestRetournement(), c.flipped);
    }
}

TEST(ComputeAccelerometer, RefusesReadingsOfZeroLengthOrFarFromOneG) {
    const auto motors = sim::MotorAnglesFromSky(0.4, 0.2, false, 45 * kDeg);
    const auto g = sim::GravityFromMotorAngles(motors, 45 * kDeg);
    struct Case {
        double scale1, scale2;
        std::uint8_t code;
    };
    // Each sensor is checked by itself. A length of 0 gives code 2 although it is also far from
    // one g, so that test takes precedence. The cases place the accepted deviation somewhere
    // between 19 and 50 percent.
    for (const Case& c : {Case{0.0, 1.0, 2}, Case{1.0, 0.0, 2}, Case{0.5, 1.0, 3}, Case{1.0, 1.5, 3},
                          Case{1.19, 0.81, 0}, Case{1.0, 1.0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.scale1 << " " << c.scale2);
        TComputeAccelerometer comp;
        comp.Init(float(45 * kDeg), 16384.0f);
        TParamOutAcceleroAbsPos r;
        // Stale values from an earlier reading must be overwritten, both on success and on
        // refusal.
        r.DataValid = true;
        r.ErrorStr = "old";
        // A bad reading is an ordinary outcome for the caller to read from the result, not an
        // exception.
        ASSERT_NO_THROW(comp.ComputeAllParams(counts(sim::ToCounts(g.Sensor1, 16384.0 * c.scale1)),
                                              counts(sim::ToCounts(g.Sensor2, 16384.0 * c.scale2)), r));
        EXPECT_EQ(r.ErrorCode, c.code);
        EXPECT_EQ(r.DataValid, c.code == 0);
        if (c.code == 2) {
            EXPECT_EQ(r.ErrorStr, "La Norme est nulle !");
        } else if (c.code == 3) {
            EXPECT_FALSE(r.ErrorStr.empty());
        } else {
            EXPECT_EQ(r.ErrorStr, "");
        }
    }
}

// A box whose count for one g is not set: only a length of 0 is refused, so a
// box of another scale still gives its attitude.
TEST(ComputeAccelerometer, WithoutAScaleOnlyAZeroLengthIsRefused) {
    const auto motors = sim::MotorAnglesFromSky(0.4, 0.2, false, 45 * kDeg);
    const auto g = sim::GravityFromMotorAngles(motors, 45 * kDeg);
    for (double counts1g : {16384.0, 4096.0, 1000.0}) {
        // Zero, a negative number and NaN all count as no scale set.
        for (float scale : {0.0f, -1.0f, std::nanf("")}) {
            TComputeAccelerometer comp;
            comp.Init(float(45 * kDeg), scale);
            TParamOutAcceleroAbsPos r;
            comp.ComputeAllParams(counts(sim::ToCounts(g.Sensor1, counts1g)), counts(sim::ToCounts(g.Sensor2, counts1g)),
                                  r);
            EXPECT_TRUE(r.DataValid) << counts1g << " " << r.ErrorStr;
            // At 1000 counts for one g a single count is already 0.001 rad, so the tolerance is
            // far wider than in the round trip.
            EXPECT_NEAR(r.DecliCalcul, 0.2, 0.01);
        }
    }
    TComputeAccelerometer comp;
    // With the scale argument left out, a zero length is still refused.
    comp.Init(float(45 * kDeg));
    TParamOutAcceleroAbsPos r;
    comp.ComputeAllParams(counts(sim::ToCounts(g.Sensor1, 0.0)), counts(sim::ToCounts(g.Sensor2, 16384.0)), r);
    EXPECT_EQ(r.ErrorCode, kAcceleroErrorZeroNorm);
    EXPECT_FALSE(r.DataValid);
}

TEST(ComputeAccelerometer, NormalisationOfExtremeReadings) {
    TVecteur v{7, 7, 7};
    float len = -1;
    // The squares sum to 3221225472, beyond a signed 32-bit integer, so the length must be summed
    // in a wider or floating type.
    NormaliseVecteur({-32768, -32768, -32768}, v, len);
    EXPECT_NEAR(len, 32768.0 * std::sqrt(3.0), 0.01);
    EXPECT_NEAR(v.x, -1.0 / std::sqrt(3.0), 1e-6);
    // A zero vector has no direction: the length says so and the output keeps its old content, so
    // callers must test the length before using the vector.
    NormaliseVecteur({0, 0, 0}, v, len);
    EXPECT_EQ(len, 0.0f);
    EXPECT_NEAR(v.x, -1.0 / std::sqrt(3.0), 1e-6);  // left as it was
}

TEST(ComputeAccelerometer, RotationIsRightHanded) {
    // The axis comes first, then the vector: x turned a quarter turn about z lands on y. Swapping
    // the two would give -y.
    const TVecteur r = RotateAboutAxis({0, 0, 1}, {1, 0, 0}, kPi / 2);
    EXPECT_NEAR(r.x, 0.0, 1e-7);
    EXPECT_NEAR(r.y, 1.0, 1e-7);
    EXPECT_NEAR(r.z, 0.0, 1e-7);
}

TEST(ComputeAccelerometer, GermanPhaseReducesByThePolePeriod) {
    struct Case {
        float zero;
        std::int32_t poles;
        float angle, expected;
    };
    // The period is 360 / poles degrees, and the remaining angle times poles is added to the zero
    // phase. For 350, 8 and 10 that is 350 + 80 = 430, brought back to 70. An angle of exactly one
    // period is not reduced, so 45 with 8 poles gives 360 and not 0.
    for (const Case& c : {Case{0, 8, 45, 360}, Case{0, 8, 50, 40}, Case{30, 8, 100, 110}, Case{350, 8, 10, 70},
                          Case{0, 4, 0, 0}, Case{-10, 2, 90, 170}, Case{20, 6, 359.5f, 17}}) {
        TComputeAccelerometer comp;
        comp.Init(0.8f);
        float p1 = -1, p2 = -1;
        comp.ComputePhase(c.zero, c.poles, c.angle, c.zero, c.poles, c.angle, Equatorial_GermanMount, p1, p2);
        EXPECT_NEAR(p1, c.expected, 2e-3) << c.poles << " " << c.angle;
        // Both axes get the same input and turn the same way on this mount, so the results must be
        // identical.
        EXPECT_EQ(p1, p2);
    }
}

// Other mounts step the phase 0.01 degree of mechanical angle at a time;
// axis 2 turns the other way at a northern site.
TEST(ComputeAccelerometer, SteppedPhaseOfOtherMounts) {
    struct Case {
        float latitude;
        float zero1, angle1, zero2, angle2;
        std::int32_t poles;
        double expected1, expected2, tol;
    };
    // A step adds 0.01 * poles to the phase, and a started step counts whole: 0.005 degree with 4
    // poles moves it by 0.04. The last case takes 20000 steps of 0.5 degree, so its tolerance is
    // one step; the 36000 added there keeps the fmod argument positive.
    for (const Case& c : {
             Case{0.8f, 10, 0, 10, 0, 8, 10, 10, 0},             // no step at all
             Case{0.8f, 10, 0.005f, 10, 0.005f, 4, 10.04, 9.96, 1e-5},  // one whole step
             Case{0.8f, 0, 30, 100, 30, 8, 240, 100 - 240 + 360, 0.05},
             Case{-0.8f, 0, 30, 100, 30, 8, 240, 340, 0.05},
             Case{0.8f, 5, 200, 5, 200, 50, std::fmod(5 + 50 * 200.0, 360), std::fmod(5 - 50 * 200.0 + 36000, 360), 0.5},
         }) {
        TComputeAccelerometer comp;
        comp.Init(c.latitude);
        float p1 = -1, p2 = -1;
        comp.ComputePhase(c.zero1, c.poles, c.angle1, c.zero2, c.poles, c.angle2, Equatorial_ForkMount, p1, p2);
        EXPECT_NEAR(p1, c.expected1, c.tol) << c.angle1;
        EXPECT_NEAR(p2, c.expected2, c.tol) << c.angle2;
        EXPECT_GE(p1, 0.0f);
        EXPECT_LE(p1, 360.0f);
        EXPECT_GE(p2, 0.0f);
        EXPECT_LE(p2, 360.0f);
    }
}

TEST(ComputeAccelerometer, PhaseRefusesArgumentsThatWouldNeverEnd) {
    TComputeAccelerometer comp;
    comp.Init(0.8f);
    float p1, p2;
    for (TMountType mount : {Equatorial_GermanMount, Equatorial_ForkMount}) {
        // Faults are placed on either axis, so both sets of arguments must be checked, and on both
        // mount types.
        EXPECT_THROW(comp.ComputePhase(0, 0, 10, 0, 8, 10, mount, p1, p2), std::invalid_argument);
        EXPECT_THROW(comp.ComputePhase(0, 8, 10, 0, -8, 10, mount, p1, p2), std::invalid_argument);
        EXPECT_THROW(comp.ComputePhase(0, 8, NAN, 0, 8, 10, mount, p1, p2), std::invalid_argument);
        // At 0.01 degree a step, 1e9 degrees would take 1e11 steps.
        EXPECT_THROW(comp.ComputePhase(0, 8, 10, 0, 8, 1e9f, mount, p1, p2), std::invalid_argument);
        // A stored zero phase that is not a plain angle, or a pole count so large
        // that the period vanishes against the angle.
        EXPECT_THROW(comp.ComputePhase(INFINITY, 8, 10, 0, 8, 10, mount, p1, p2), std::invalid_argument);
        // Adding 360 to a float of this size leaves it unchanged, so bringing it into range turn
        // by turn would not end.
        EXPECT_THROW(comp.ComputePhase(0, 8, 10, -1e30f, 8, 10, mount, p1, p2), std::invalid_argument);
        // The period is 0.0000036 degree, while floats near 3600 are about 0.00024 apart, so
        // subtracting it would change nothing.
        EXPECT_THROW(comp.ComputePhase(0, 100000000, 3600, 0, 8, 10, mount, p1, p2), std::invalid_argument);
    }
}

}  // namespace
}  // namespace zarvik
