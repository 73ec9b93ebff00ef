// The apparent-place steps and the refraction drift never raise: rounding at
// the zenith is absorbed, a place that is not a number comes out as one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/radec_tranfos.h"

namespace zarvik {
namespace {

TRADECtranfos SiteAt(double lat) { return TRADECtranfos({lat, 0.1, 300.0}, {8.0, 965.0, 0.55, 0.6}); }

TEST(RadecTranfosRobustness, ZenithAndNotANumberNeverRaise) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double lat : {0.8, -0.6, kPi / 2.0}) {
        const TRADECtranfos t = SiteAt(lat);
        // Exactly at the zenith, where the elevation's sine may round past 1.
        double ra = 0.0, dec = 0.0;
        EXPECT_NO_THROW(t.ProvideSpeedRefract(0.0, lat, ra, dec));
        EXPECT_TRUE(std::isfinite(ra) && std::isfinite(dec));
        EXPECT_NO_THROW(t.ApplyRefraction(1.0, lat, 1.0));
        EXPECT_NO_THROW(t.ConvertRADEC2000_to_RADECobs(47000.3, 1.0, lat));

        EXPECT_NO_THROW(t.ProvideSpeedRefract(nan, 0.3, ra, dec));
        EXPECT_FALSE(std::isfinite(ra));
        EXPECT_FALSE(std::isfinite(dec));
        EXPECT_NO_THROW(t.ProvideSpeedRefract(0.3, std::numeric_limits<double>::infinity(), ra, dec));
        EXPECT_FALSE(std::isfinite(ra));
        EXPECT_NO_THROW(t.ApplyRefraction(nan, 0.3, 1.0));
        EXPECT_NO_THROW(t.ConvertRADEC2000_to_RADECobs(47000.3, nan, 0.3));
    }
}

}  // namespace
}  // namespace zarvik
