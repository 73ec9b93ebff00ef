// Refraction integral, its constants and the fast formula, against PAL's
// implementation of the same published method.
#include "foundations/astro/refraction.h"

#include <gtest/gtest.h>
#include <star/pal.h>

#include <cmath>
#include <limits>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

constexpr double kMas = 4.84813681109536e-9;

// PAL carries the later revision of the method's refractivity constants (the
// dispersion formula with 287.6155 and a 273.15 K reference, and other radio
// coefficients), which changes optical refraction by 2e-5 to 4e-5 of itself.
// Everything else, the atmosphere layers, Newton's method for the ray and the
// Simpson integration, is the same, so the optical results must agree to that
// fraction.
constexpr double kRefractivityRevision = 4.5e-5;

struct Weather {
    double hm, tdk, pmb, rh, wl, phi;
};

const Weather kWeathers[] = {
    {0.0, 283.15, 1013.25, 0.5, 0.55, 0.8},   {2500.0, 263.0, 750.0, 0.1, 0.45, -0.4},
    {150.0, 303.0, 1005.0, 0.9, 0.9, 0.2},    {4200.0, 273.0, 610.0, 0.0, 2.2, 0.35},
};

TEST(RefractionIntegral, AgreesWithTheSameMethodFromZenithTo93Degrees) {
    for (const Weather& w : kWeathers) {
        for (double z_deg = 0.0; z_deg <= 93.0; z_deg += 1.5) {
            const double z = z_deg * kDegToRad;
            double ref_pal = 0.0;
            palRefro(z, w.hm, w.tdk, w.pmb, w.rh, w.wl, w.phi, 0.0065, 1e-8, &ref_pal);
            const double ref = RefractionIntegral(z, w.hm, w.tdk, w.pmb, w.rh, w.wl, w.phi, 0.0065, 1e-8);
            EXPECT_NEAR(ref, ref_pal, kRefractivityRevision * ref_pal + 0.01 * kMas) << z_deg << " " << w.tdk;
        }
    }
}

TEST(RefractionIntegral, SignZenithAndOutOfModelInputs) {
    const auto ref = [](double z) { return RefractionIntegral(z, 0.0, 283.0, 1013.0, 0.5, 0.55, 0.8, 0.0065, 1e-8); };
    EXPECT_EQ(ref(0.0), 0.0);
    EXPECT_DOUBLE_EQ(ref(-0.7), -ref(0.7));
    // Zenith distances are reduced into half a turn, and held at 93°.
    EXPECT_NEAR(ref(0.7 + kTwoPi), ref(0.7), 1e-15);
    EXPECT_DOUBLE_EQ(ref(100.0 * kDegToRad), ref(93.0 * kDegToRad));
    // Weather outside the model is brought into it, not integrated as given.
    EXPECT_DOUBLE_EQ(RefractionIntegral(0.7, 0.0, 900.0, 1013.0, 0.5, 0.55, 0.8, 0.0065, 1e-8),
                     RefractionIntegral(0.7, 0.0, 500.0, 1013.0, 0.5, 0.55, 0.8, 0.0065, 1e-8));
    EXPECT_DOUBLE_EQ(RefractionIntegral(0.7, 0.0, 283.0, 1013.0, 1.7, 0.55, 0.8, 0.0065, 1e-8),
                     RefractionIntegral(0.7, 0.0, 283.0, 1013.0, 1.0, 0.55, 0.8, 0.0065, 1e-8));
    EXPECT_DOUBLE_EQ(RefractionIntegral(0.7, 0.0, 283.0, 1013.0, 0.5, 0.55, 0.8, 0.5, 1e-8),
                     RefractionIntegral(0.7, 0.0, 283.0, 1013.0, 0.5, 0.55, 0.8, 0.01, 1e-8));
    // No air, no refraction; a value that is not a number comes back as such
    // instead of keeping the integration busy.
    EXPECT_EQ(RefractionIntegral(0.7, 0.0, 283.0, 0.0, 0.0, 0.55, 0.8, 0.0065, 1e-8), 0.0);
    EXPECT_TRUE(std::isnan(ref(std::numeric_limits<double>::quiet_NaN())));
}

TEST(ComputeRefractionConstants, AgreeWithTheSameMethodAndHaveTheExpectedSize) {
    for (const Weather& w : kWeathers) {
        double a_pal = 0.0, b_pal = 0.0;
        palRefco(w.hm, w.tdk, w.pmb, w.rh, w.wl, w.phi, 0.0065, 1e-8, &a_pal, &b_pal);
        const TRefractionConstants c = ComputeRefractionConstants(w.hm, w.tdk, w.pmb, w.rh, w.wl, w.phi, 0.0065, 1e-8);
        EXPECT_NEAR(c.A, a_pal, kRefractivityRevision * a_pal);
        EXPECT_NEAR(c.B, b_pal, kRefractivityRevision * std::fabs(b_pal) + 1e-4 * kMas);
        // Optical, ordinary weather: A positive and of the order of an
        // arcminute, B negative and about a thousand times smaller.
        EXPECT_GT(RadToArcsec(c.A), 25.0);
        EXPECT_LT(RadToArcsec(c.A), 70.0);
        EXPECT_LT(c.B, 0.0);
        EXPECT_GT(std::fabs(c.A / c.B), 300.0);
        EXPECT_LT(std::fabs(c.A / c.B), 3000.0);
    }
}

TEST(RefractedZenithDistance, MatchesTheSameFormulaUpTo93DegreesAndHoldsBeyond) {
    double a = 0.0, b = 0.0;
    palRefco(0.0, 283.0, 1013.0, 0.5, 0.55, 0.8, 0.0065, 1e-8, &a, &b);
    for (double z_deg = 0.0; z_deg <= 100.0; z_deg += 0.5) {
        const double zu = z_deg * kDegToRad;
        double zr_pal = 0.0;
        palRefz(zu, a, b, &zr_pal);
        const double zr = RefractedZenithDistance(zu, a, b);
        EXPECT_TRUE(std::isfinite(zr)) << z_deg;
        EXPECT_NEAR(zr, zr_pal, 1e-12) << z_deg;
        EXPECT_LE(zr, zu) << z_deg;
    }
    // Beyond 93° the refraction keeps its 93° value.
    const double at93 = 93.0 * kDegToRad - RefractedZenithDistance(93.0 * kDegToRad, a, b);
    EXPECT_NEAR(97.0 * kDegToRad - RefractedZenithDistance(97.0 * kDegToRad, a, b), at93, 1e-12);
    EXPECT_EQ(RefractedZenithDistance(0.0, a, b), 0.0);
}

}  // namespace
}  // namespace zarvik
