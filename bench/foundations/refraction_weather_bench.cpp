// Cost of one refraction-rate call and of one refraction integral, with
// ordinary weather beside the worst inputs a faulty source could hand over
// (a pressure in pascals, -200 °C, values that are not numbers): the cost
// stays bounded whatever the weather.
#include <benchmark/benchmark.h>

#include <limits>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/radec_tranfos.h"
#include "foundations/astro/refraction.h"

namespace zarvik {
namespace {

struct Weather {
    double Temperature_C, Pressure_mb, Humidity;
};

const Weather kWeathers[] = {
    {8.0, 965.0, 0.55},                                       // 0: ordinary
    {-30.0, 1080.0, 0.0},                                     // 1: cold and dense, still physical
    {10.0, 101325.0, 0.5},                                    // 2: pressure in pascals
    {-200.0, 1013.0, 0.5},                                    // 3: below any air temperature
    {std::numeric_limits<double>::quiet_NaN(), 1013.0, 0.5},  // 4: not a number
};

TRADECtranfos MakeSite(const Weather& w) {
    return TRADECtranfos({47.5 * kDegToRad, -7.3 * kDegToRad, 420.0},
                         {w.Temperature_C, w.Pressure_mb, w.Humidity, 0.6});
}

// The status timer's refraction drift for a star 1° above the horizon on the
// meridian, where every refraction goes through the integral.
void BM_RefractionRateNearHorizon(benchmark::State& state) {
    const TRADECtranfos t = MakeSite(kWeathers[state.range(0)]);
    const double dec = (47.5 - 89.0) * kDegToRad;
    double ra = 0.0, de = 0.0;
    for (auto _ : state) {
        t.ProvideSpeedRefract(0.0, dec, ra, de);
        benchmark::DoNotOptimize(ra + de);
    }
}
BENCHMARK(BM_RefractionRateNearHorizon)->DenseRange(0, 4)->ArgNames({"weather"})->Unit(benchmark::kMillisecond);

// Setting up the refraction computer (two integrals for the constants).
void BM_RefractionSetUp(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MakeSite(kWeathers[state.range(0)]).RefA);
}
BENCHMARK(BM_RefractionSetUp)->DenseRange(0, 4)->ArgNames({"weather"})->Unit(benchmark::kMillisecond);

// One integral 3° below the horizon, the farthest the model goes.
void BM_RefractionIntegralAt93(benchmark::State& state) {
    const Weather& w = kWeathers[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(RefractionIntegral(93.0 * kDegToRad, 420.0, w.Temperature_C + 273.1, w.Pressure_mb,
                                                    w.Humidity, 0.6, 0.8, 0.0065, 1e-8));
    }
}
BENCHMARK(BM_RefractionIntegralAt93)->DenseRange(0, 4)->ArgNames({"weather"})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarvik
