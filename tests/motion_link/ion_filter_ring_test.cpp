#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numeric>

#include "ion_fake_fixture.h"

using namespace zarvik;
using namespace zarvik::testing;

namespace {

// Second-order Butterworth low-pass built independently of the drive object's
// formula: the analog prototype's poles at w e^(+-j 3pi/4), w pre-warped to
// 2 fs tan(pi fc / fs), mapped through z = (1 + s/2fs) / (1 - s/2fs); both
// zeros at z = -1 and the gain set for one at rest.
struct Reference {
    double b0, b1, b2, A1, A2;
};
Reference butterworthByPoles(double fc, double fs) {
    const double w = 2.0 * fs * std::tan(M_PI * fc / fs);
    const std::complex<double> s = w * std::polar(1.0, 3.0 * M_PI / 4.0);
    const std::complex<double> z = (1.0 + s / (2.0 * fs)) / (1.0 - s / (2.0 * fs));
    const double a1 = -2.0 * z.real();
    const double a2 = std::norm(z);
    const double g = (1.0 + a1 + a2) / 4.0;
    return {g, 2 * g, g, -a1, -a2};
}

// Gain of the drive's fixed-point filter at frequency f (Hz).
double gainAt(const BiquadWords& q, double f, double fs) {
    const double k = q.K / 134217728.0;
    const std::complex<double> zi = std::polar(1.0, -2.0 * M_PI * f / fs);  // z^-1
    const double B0 = q.B0, B1 = q.B1, B2 = q.B2, A1 = q.A1, A2 = q.A2;
    const auto num = k * (B0 + B1 * zi + B2 * zi * zi);
    const auto den = 1.0 - k * (A1 * zi + A2 * zi * zi);
    return std::abs(num / den);
}

}  // namespace

TEST(LowPassFilter, CoefficientsMatchAnIndependentButterworthDesign) {
    for (double fs : {9765.625, 3906.25}) {
        for (double fc : {50.0, 100.0, 1000.0}) {
            double b0, b1, b2, A1, A2;
            ComputeBiquadLowPass(fc, fs, b0, b1, b2, A1, A2);
            const auto r = butterworthByPoles(fc, fs);
            EXPECT_NEAR(b0, r.b0, 1e-12) << fc << " " << fs;
            EXPECT_NEAR(b1, r.b1, 1e-12);
            EXPECT_NEAR(b2, r.b2, 1e-12);
            EXPECT_NEAR(A1, r.A1, 1e-12);
            EXPECT_NEAR(A2, r.A2, 1e-12);
        }
    }
}

// The fixed-point filter must keep its words, pass a constant unchanged, stay
// stable and still cut at its frequency.
TEST(LowPassFilter, FixedPointFormFitsItsWordsWithUnitGainAtRest) {
    for (double fs : {9765.625, 3906.25}) {
        for (double fc : {50.0, 100.0, 1000.0}) {
            double b0, b1, b2, A1, A2;
            ComputeBiquadLowPass(fc, fs, b0, b1, b2, A1, A2);
            const auto q = QuantizeBiquad(b0, b1, b2, A1, A2);
            const double scale = 134217728.0 / q.K;
            ASSERT_EQ(134217728 % q.K, 0) << "gain a power of two";
            // None pinned at the word's ends (that would be an overflow held back).
            for (int v : {q.B0, q.B1, q.B2, q.A1, q.A2}) {
                EXPECT_GT(v, -32768);
                EXPECT_LT(v, 32767);
            }
            EXPECT_GT(std::max(std::abs(int(q.A1)), std::abs(int(q.B1))), 16383) << "within a bit of the word";
            EXPECT_NEAR(q.A1 / scale, A1, 1.0 / scale);
            EXPECT_NEAR(q.A2 / scale, A2, 1.0 / scale);
            EXPECT_DOUBLE_EQ(gainAt(q, 0.0, fs), 1.0) << fc << " " << fs;
            EXPECT_NEAR(gainAt(q, fc, fs), std::sqrt(0.5), fc < 100 ? 0.03 : 0.01) << fc << " " << fs;
            // Poles inside the unit circle: 1 - A1 z^-1 - A2 z^-2.
            const double a1 = -q.A1 / scale, a2 = -q.A2 / scale;
            EXPECT_LT(std::fabs(a2), 1.0);
            EXPECT_LT(std::fabs(a1), 1.0 + a2);
        }
    }
}

TEST_F(DriveObjectOnFake, FilterWritesAllFourteenParameters) {
    m.SetLowPassFilter(_100_Hz);
    ASSERT_EQ(fake->calls.size(), 15u);
    const auto& P = m.PositionLoopPID;
    const std::int32_t expected[14] = {1, P.B0_1, P.B1_1, P.B2_1, P.A1_1, P.A2_1, P.KBiq1,
                                       1, P.B0_1, P.B1_1, P.B2_1, P.A1_1, P.A2_1, P.KBiq1};
    for (int i = 0; i < 14; ++i) {
        const auto v = static_cast<std::uint32_t>(expected[i]);
        EXPECT_EQ(fake->calls[static_cast<std::size_t>(i)].words,
                  (std::vector<std::uint16_t>{0x67, static_cast<std::uint16_t>(8 + i),
                                              static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v)}));
    }
    EXPECT_EQ(P.B0_2, P.B0_1);
    EXPECT_EQ(P.KBiq2, P.KBiq1);
    EXPECT_NE(P.KBiq1, 0);

    fake->calls.clear();
    m.SetLowPassFilter(No_Filter);
    ASSERT_EQ(fake->calls.size(), 15u);
    for (int i = 0; i < 14; ++i) {
        EXPECT_EQ(fake->calls[static_cast<std::size_t>(i)].words,
                  (std::vector<std::uint16_t>{0x67, static_cast<std::uint16_t>(8 + i), 0, 0}));
    }
    EXPECT_EQ(m.PositionLoopPID.Biquad1, 0);
    EXPECT_EQ(m.PositionLoopPID.A1_1, 0);
}

TEST_F(DriveObjectOnFake, RingTables) {
    struct Case {
        TEncoderAnneauType ring;
        TInterpolatorType interpolator;
        std::size_t sectors;
        std::uint32_t first4[4];
        std::uint32_t last2[2];
        std::uint32_t sum;
        std::uint32_t maxIndexMark;
    };
    const Case cases[] = {
        {RESD_150, REN_2000, 48, {501, 499, 502, 498}, {524, 476}, 24000, 1200000},
        {RESD_150, REN_4000, 48, {501, 499, 502, 498}, {524, 476}, 24000, 2400000},
        {RESD_209, REN_2000, 64, {513, 511, 514, 510}, {544, 480}, 32768, 1100000},
        // Published as 1.1 million counts, below every mark distance of this ring
        // through the x2 interpolator (1.92 to 2.18 million): taken from the table.
        {RESD_209, REN_4000, 64, {513, 511, 514, 510}, {544, 480}, 32768, 2180000},
    };
    for (const auto& c : cases) {
        m.FInterpolatorType = c.interpolator;
        m.MaxIndexMark = 0;
        m.BuildReferenceMarkTable(c.ring);
        ASSERT_EQ(m.FIndexesRef.size(), c.sectors);
        EXPECT_EQ(m.FNbSectors_Absol, c.sectors);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(m.FIndexesRef[static_cast<std::size_t>(k)], c.first4[k]);
        EXPECT_EQ(m.FIndexesRef[c.sectors - 2], c.last2[0]);
        EXPECT_EQ(m.FIndexesRef[c.sectors - 1], c.last2[1]);
        EXPECT_EQ(std::accumulate(m.FIndexesRef.begin(), m.FIndexesRef.end(), 0u), c.sum);
        EXPECT_EQ(m.MaxIndexMark, c.maxIndexMark);
        const std::uint32_t unit = c.interpolator == REN_4000 ? 4000 : 2000;
        for (auto e : m.FIndexesRef) EXPECT_LT(e * unit, m.MaxIndexMark);  // every sector can be found
        std::vector<std::uint32_t> sorted = m.FIndexesRef;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "distinct entries";
    }
    m.MaxIndexMark = 0;
    m.BuildReferenceMarkTable(RESD_NONE);
    EXPECT_TRUE(m.FIndexesRef.empty());
    EXPECT_EQ(m.MaxIndexMark, 0u);
}

TEST_F(DriveObjectOnFake, SectorFromMarkDistance) {
    m.FInterpolatorType = REN_2000;
    m.BuildReferenceMarkTable(RESD_150);
    const std::pair<std::int32_t, std::int16_t> cases[] = {
        {502 * 2000, 2}, {-502 * 2000, 2}, {501 * 2000 + 999, 0}, {1001000, -1},  // 500.5 -> 500
        {476 * 2000, 47}, {0, -1}, {INT32_MIN, -1},
    };
    for (const auto& [delta, sector] : cases) EXPECT_EQ(m.FindSector(delta), sector) << delta;
    m.FInterpolatorType = REN_4000;
    m.BuildReferenceMarkTable(RESD_209);
    EXPECT_EQ(m.FindSector(544 * 4000), 62);
    EXPECT_EQ(m.FindSector(544 * 2000), -1);
}

TEST_F(DriveObjectOnFake, AbsolutePositionOnTheRing) {
    m.FInterpolatorType = REN_2000;
    m.BuildReferenceMarkTable(RESD_150);
    const std::uint32_t R = 48000000;  // 24000 units of 2000 counts
    struct Case {
        std::int32_t cur, prev, dir;
        std::int16_t sector;
        std::int32_t expected;
    };
    const Case cases[] = {
        {1000, 1000, 1, 47, 0},                    // end of the last sector is the ring's first mark
        {1500, 1000, -1, 0, 500},                  // start of sector 0
        {0, 0, 1, 0, 501 * 2000},                  // end of sector 0
        {0, 0, 1, 1, (501 + 499) * 2000},
        {0, 0, -1, 2, (501 + 499) * 2000},
        {100, 300, -1, 0, static_cast<std::int32_t>(R) - 200},  // below zero wraps once
        {5, 5, 1, -1, 0},                          // no sector
        // Whole turns from the mark (an azimuth cable wrap) all drop out.
        {3 * static_cast<std::int32_t>(R) + 1500, 1000, -1, 0, 500},
        {-2 * static_cast<std::int32_t>(R) + 1500, 1000, -1, 0, 500},
        {-2 * static_cast<std::int32_t>(R) - 200, 0, -1, 0, static_cast<std::int32_t>(R) - 200},
        // The counter wrapped between the mark and now, either way.
        {-2147480000, 2147480000, -1, 0, 7296},
        {2147480000, -2147480000, -1, 0, static_cast<std::int32_t>(R) - 7296},
        {-2147480000, 2147480000, 1, 0, 501 * 2000 + 7296},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.ComputeAbsPosition(R, c.cur, c.prev, c.dir, c.sector), c.expected)
            << c.cur << " " << c.prev << " " << c.dir << " " << c.sector;
    }
    m.FInterpolatorType = REN_4000;
    m.BuildReferenceMarkTable(RESD_150);
    EXPECT_EQ(m.ComputeAbsPosition(2 * R, 0, 0, 1, 0), 501 * 4000);
    // No resolution, no position on the ring.
    EXPECT_THROW(m.ComputeAbsPosition(0, 1500, 1000, -1, 0), EIONError);
}
