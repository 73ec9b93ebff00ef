/*
 * Checks the conversions between absolute encoder counts and motor phases, azimuth and elevation,
 * or hour angle and declination, along with the reverse step that derives encoder offsets from a
 * known position. Tables with hand-worked results fix the directions, zero points and wrapping
 * first. The round trip then lets HADecToAbsEncoderOffsets fill a setup and hands that same setup
 * and the same counts to AbsEncodersToHADec, which must return the starting position and side.
 * Phases are in degrees, all other angles in radians. Result variables mostly start at values no
 * case expects, so an output that is never written fails the test.
 */
#include "axis_control/absolute_encoder/abs_encoder_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace zarvik {
namespace {

constexpr double kPi = std::numbers::pi;

// Brings the difference into [-pi, pi], so hour angles a whole turn apart compare as equal: -3pi/4
// and 5pi/4 differ by 0. Declinations do not wrap and are compared directly.
double angleDiff(double a, double b) { return std::remainder(a - b, 2.0 * kPi); }

TEST(PhasesFromAbsEncoders, PhaseTable) {
    struct Case {
        float zero;
        std::int64_t zeroCount;
        std::int32_t count;
        std::uint32_t steps;
        std::uint16_t poles;
        float expected;
    };
    // The phase is the zero phase plus 360 * poles * (count mod steps - zeroCount) / steps,
    // wrapped. For count -1000 and zero count 100 that is -1100 * 8 * 360 / 4096 = -773.4375, and
    // three turns of 360 more give 306.5625. Dropping whole mechanical turns is harmless, because
    // each adds a whole number of electrical turns.
    for (const Case& c : {
             Case{40.0f, 1000, 1000, 4096, 8, 40.0f},            // at the zero count: the zero phase
             Case{370.0f, 7, 7, 4096, 8, 10.0f},                 // ... wrapped
             Case{-30.0f, 7, 7, 4096, 8, 330.0f},
             Case{0.0f, 100, -1000, 4096, 8, 306.5625f},         // the remainder keeps its sign
             Case{0.0f, 100, 5000, 4096, 8, 205.3125f},          // only the position within the turn counts
             Case{0.0f, 100, -5000, 4096, 8, 14.0625f},          // -5000 mod 4096 is -904
             Case{0.0f, 0, 512, 4096, 8, 360.0f},                // exactly 360 stays 360
             Case{10.0f, 0, 2147483647, 1u << 20, 50, 9.98284f},  // 1048575/1048576 turn, 50 poles
         }) {
        float p1 = -1, p2 = -1;
        // Both axes get identical inputs, so the exact comparison of p1 with p2 shows that they
        // are computed alike.
        PhasesFromAbsEncoders(Equatorial_GermanMount, c.poles, c.poles, c.zero, c.zeroCount, c.count, c.steps, c.zero,
                              c.zeroCount, c.count, c.steps, p1, p2);
        EXPECT_NEAR(p1, c.expected, 2e-3) << c.count;
        EXPECT_EQ(p1, p2);
    }
}

// With 1 step per turn and 50 poles, a reference of 2^45 counts lies about 6.3e17 degrees away
// before wrapping. The test asks only for the range, and it admits 360 itself because the table
// above keeps exactly 360.
TEST(PhasesFromAbsEncoders, FarReferenceCountStillEndsInRange) {
    float p1 = -1, p2 = -1;
    PhasesFromAbsEncoders(Altaz_Mount, 50, 50, 0.0f, std::int64_t(1) << 45, 12, 1, 0.0f, -(std::int64_t(1) << 40),
                          -12, 3, p1, p2);
    EXPECT_GE(p1, 0.0f);
    EXPECT_LE(p1, 360.0f);
    EXPECT_GE(p2, 0.0f);
    EXPECT_LE(p2, 360.0f);
}

TEST(AbsEncodersToAltAz, ReferenceAnglesAndDirections) {
    constexpr std::uint32_t N = 1u << 22;
    struct Case {
        std::int64_t zero1, zero2;
        std::int32_t c1, c2;
        // Azimuth is (zero1 - c1) / N turns and elevation (zero2 + c2) / N turns. In the third row
        // N/4 - N/8 leaves an eighth of a turn, pi/4. N is unsigned, so -N / 8 in the fourth row
        // is 2^29 - 2^19, or 128 whole turns less an eighth, which still ends at -pi/4 once whole
        // turns are dropped.
        double az, elv;
    };
    for (const Case& c : {
             Case{N / 4, N / 8, 0, 0, kPi / 2, kPi / 4},               // counts 0: the reference angles
             Case{N / 4, 3 * N / 4, 0, 0, kPi / 2, -kPi / 2},          // elevation brought into [-pi, pi]
             Case{N / 4, 0, N / 8, N / 8, kPi / 4, kPi / 4},           // azimuth falls as count 1 grows
             Case{0, 0, N / 8, -N / 8, 2 * kPi - kPi / 4, -kPi / 4},
             Case{5 * std::int64_t(N) + N / 2, 0, 0, 0, kPi, 0.0},     // reference beyond one turn
         }) {
        TParamPosAbsoluteInit setup;
        setup.ZeroAngleCod1 = c.zero1;
        setup.ZeroAngleCod2 = c.zero2;
        setup.PasCodeursDC1 = 12345;  // not used here
        double az = -1, elv = -1;
        AbsEncodersToAltAz(setup, c.c1, N, c.c2, N, az, elv);
        // Were PasCodeursDC1 added to the count, azimuth would move by 12345 / 2^22 of a turn,
        // about 0.018 rad, far more than this tolerance.
        EXPECT_NEAR(az, c.az, 1e-9) << c.c1;
        EXPECT_NEAR(elv, c.elv, 1e-9) << c.c2;
        EXPECT_GE(az, 0.0);
        EXPECT_LE(az, 2 * kPi);
    }
}

TEST(AbsEncodersToHADec, GermanSidesInBothHemispheres) {
    constexpr std::uint32_t N = 1u << 20;
    struct Case {
        double latitude;
        std::int32_t c1, c2;
        TGermanSide side;
        double ha, dec;
    };
    // theta1 = c1 / N turns (hour angle pi/2 - theta1), theta2 = c2 / N turns.
    for (const Case& c : {
             Case{0.8, 0, N / 4, EastSideOfPier, kPi / 2, 0.0},
             Case{0.8, N / 8, N / 8, EastSideOfPier, kPi / 4, kPi / 4},
             Case{0.8, 0, 3 * N / 4, WestSideOfPier, -kPi / 2, 0.0},
             Case{0.8, N / 8, 7 * N / 8, WestSideOfPier, -3 * kPi / 4, kPi / 4},
             Case{-0.8, 0, N / 4, WestSideOfPier, -kPi / 2, 0.0},
             Case{-0.8, N / 8, 3 * N / 8, WestSideOfPier, -kPi / 4, kPi / 4},
             Case{-0.8, 0, 3 * N / 4, EastSideOfPier, kPi / 2, 0.0},
             Case{0.8, 0, N, EastSideOfPier, kPi / 2, kPi / 2},  // a full turn is the pole, east
         }) {
        TParamPosAbsoluteInit setup;
        double ha = 9, dec = 9;
        // No row expects this value, so a side that is never written is noticed.
        TGermanSide side = BothSideofPier;
        AbsEncodersToHADec(setup, Equatorial_GermanMount, c.c1, N, c.c2, N, c.latitude, ha, dec, side);
        EXPECT_EQ(side, c.side) << c.latitude << " " << c.c2;
        EXPECT_NEAR(angleDiff(ha, c.ha), 0.0, 1e-9) << c.latitude << " " << c.c2;
        EXPECT_NEAR(dec, c.dec, 1e-9) << c.latitude << " " << c.c2;
    }
}

TEST(AbsEncodersToHADec, OtherMountsHaveNoSide) {
    constexpr std::uint32_t N = 1u << 20;
    struct Case {
        TMountType mount;
        double latitude;
        std::int32_t c1, c2;
        double ha, dec;
    };
    // A fork mount has hour angle 0 at count 0, not pi/2 as the German mount has. Its declination
    // is pi/2 - theta2 in the north and theta2 - pi/2 in the south, so the same 3N/8 gives -pi/4
    // and then pi/4. In the Altaz_Mount row the hour angle rises with count 1, while on the fork
    // it falls.
    for (const Case& c : {
             Case{Equatorial_ForkMount, 0.8, 0, N / 8, 0.0, kPi / 4},
             Case{Equatorial_ForkMount, 0.8, N / 4, 3 * N / 8, -kPi / 2, -kPi / 4},  // south of the equator
             Case{Equatorial_ForkMount, -0.8, 0, 3 * N / 8, 0.0, kPi / 4},
             Case{Altaz_Mount, 0.8, N / 8, N / 8, kPi / 4, kPi / 4},
         }) {
        TParamPosAbsoluteInit setup;
        double ha = 9, dec = 9;
        TGermanSide side = EastSideOfPier;
        AbsEncodersToHADec(setup, c.mount, c.c1, N, c.c2, N, c.latitude, ha, dec, side);
        EXPECT_EQ(side, UnknowSideOfPier);
        EXPECT_NEAR(angleDiff(ha, c.ha), 0.0, 1e-9) << int(c.mount) << " " << c.c2;
        EXPECT_NEAR(dec, c.dec, 1e-9) << int(c.mount) << " " << c.c2;
    }
}

// Offsets computed for a known position give that position back from the same
// counts: both hemispheres, both sides, counts at the ends of the 32-bit range
// and reference counts beyond it.
TEST(HADecToAbsEncoderOffsets, RoundTripForTheFourSiteAndSideCases) {
    struct Encoders {
        std::uint32_t n1, n2;
        std::int32_t c1, c2;
        std::int64_t zero1, zero2;
    };
    // The second row has different steps per turn on each axis, so mixing up the axes would show.
    // The 4000000000 steps of the last row do not fit a signed 32-bit integer.
    const Encoders encoders[] = {
        {1u << 20, 1u << 20, 123456, -654321, 1000, 2000},
        {10000000, 8388608, 2147483000, -2147483000, 9999999, 0},
        {1u << 24, 1u << 24, -5, 7, (std::int64_t(1) << 33) + 17, -(std::int64_t(1) << 34)},
        {4000000000u, 4000000000u, 2147483647, -2147483648, 3999999999, 12},
    };
    int checked = 0;
    for (double latitude : {0.75, -0.6}) {
        for (TGermanSide side : {EastSideOfPier, WestSideOfPier}) {
            for (const Encoders& e : encoders) {
                for (double ha : {-2.9, -1.0, 0.0, 0.4, 3.0}) {
                    // The values stay short of +-pi/2, because at the poles count 2 reaches the
                    // border between the two half turns that tell the sides apart.
                    for (double dec : {-1.2, -0.3, 0.0, 0.5, 1.4}) {
                        SCOPED_TRACE(::testing::Message() << "lat=" << latitude << " side=" << int(side) << " n1="
                                                          << e.n1 << " ha=" << ha << " dec=" << dec);
                        // A new setup for each case keeps offsets from an earlier one out of the
                        // result.
                        TParamPosAbsoluteInit setup;
                        setup.ZeroAngleCod1 = e.zero1;
                        setup.ZeroAngleCod2 = e.zero2;
                        HADecToAbsEncoderOffsets(Equatorial_GermanMount, e.c1, e.c2, ha, dec, latitude, e.n1, e.n2,
                                                 side, setup);
                        double h = 9, d = 9;
                        TGermanSide s = UnknowSideOfPier;
                        AbsEncodersToHADec(setup, Equatorial_GermanMount, e.c1, e.n1, e.c2, e.n2, latitude, h, d, s);
                        // The allowed error is one count of the coarser encoder plus one percent,
                        // since offsets kept in counts cannot restore a position more finely. For
                        // 2^20 steps that is about 6e-6 rad.
                        const double oneCount = 2 * kPi / std::min(e.n1, e.n2) * 1.01;
                        EXPECT_EQ(s, side);
                        EXPECT_NEAR(angleDiff(h, ha), 0.0, oneCount);
                        EXPECT_NEAR(d, dec, oneCount);
                        ++checked;
                    }
                }
            }
        }
    }
    // Proves that the nested loops ran through all 400 combinations; with an empty list the checks
    // above would pass without testing anything.
    EXPECT_EQ(checked, 2 * 2 * 4 * 5 * 5);
}

TEST(HADecToAbsEncoderOffsets, SouthernSiteTurnsEveryOtherSideIntoWest) {
    // Returns both offsets for one side with everything else fixed, so any difference between two
    // results comes from the side alone.
    const auto offsets = [](TGermanSide side) {
        TParamPosAbsoluteInit setup;
        HADecToAbsEncoderOffsets(Equatorial_GermanMount, 1000, 2000, 0.7, -0.4, -0.5, 1u << 20, 1u << 20, side, setup);
        return std::pair(setup.PasCodeursDC1, setup.PasCodeursDC2);
    };
    EXPECT_EQ(offsets(UnknowSideOfPier), offsets(EastSideOfPier));
    // Without this check the equality above would also hold if the side were ignored altogether.
    EXPECT_NE(offsets(WestSideOfPier), offsets(EastSideOfPier));
}

TEST(HADecToAbsEncoderOffsets, WrappedCountKeepsAFullTurn) {
    constexpr std::uint32_t N = 1u << 20;
    TParamPosAbsoluteInit setup;
    // Hour angle pi/2 on the east side adds nothing to count 1; declination
    // pi/2 adds nothing to count 2: both stay at exactly one turn.
    // Counts several whole turns up come down to one turn as well.
    for (std::int32_t turns : {1, 2, 3, 5}) {
        // N is cast first so that the product stays signed; the largest, 5 * 2^20 = 5242880, fits
        // easily.
        const std::int32_t count = turns * std::int32_t(N);
        HADecToAbsEncoderOffsets(Equatorial_GermanMount, count, count, kPi / 2, kPi / 2, 0.7, N, N, EastSideOfPier,
                                 setup);
        // A count of 3N has to come down to N, not to 0. This agrees with AbsEncodersToHADec,
        // which reads a full turn of count 2 as the pole on the east side.
        EXPECT_EQ(setup.PasCodeursDC1, std::int32_t(N)) << turns;
        EXPECT_EQ(setup.PasCodeursDC2, std::int32_t(N)) << turns;
    }
}

TEST(AbsEncoderMath, RefusesZeroStepsPerTurn) {
    TParamPosAbsoluteInit setup;
    // Left without values because each call must throw, and nothing reads them afterwards.
    float p1, p2;
    double a, b;
    TGermanSide s;
    // Each call has a zero for one axis only: the first here and in AbsEncodersToHADec, the second
    // in the other two. The valid 100 on the other axis must not hide it, as steps per turn serve
    // as a divisor.
    EXPECT_THROW(PhasesFromAbsEncoders(Equatorial_GermanMount, 8, 8, 0, 0, 1, 0, 0, 0, 1, 100, p1, p2),
                 std::invalid_argument);
    EXPECT_THROW(AbsEncodersToAltAz(setup, 1, 100, 1, 0, a, b), std::invalid_argument);
    EXPECT_THROW(AbsEncodersToHADec(setup, Equatorial_GermanMount, 1, 0, 1, 100, 0.5, a, b, s), std::invalid_argument);
    EXPECT_THROW(HADecToAbsEncoderOffsets(Equatorial_GermanMount, 1, 1, 0, 0, 0.5, 100, 0, EastSideOfPier, setup),
                 std::invalid_argument);
}

}  // namespace
}  // namespace zarvik
