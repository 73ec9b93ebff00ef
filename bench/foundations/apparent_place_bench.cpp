// Cost of the observed-place computations the status and tracking timers run
// every tick, beside the cost of the machine's plain trigonometry.
#include <benchmark/benchmark.h>

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/precession_nutation.h"
#include "foundations/astro/radec_tranfos.h"

namespace zarvik {
namespace {

TRADECtranfos MakeSite() { return TRADECtranfos({47.5 * kDegToRad, -7.3 * kDegToRad, 420.0}, {8.0, 965.0, 0.55, 0.6}); }

// The machine's own limit: one sine and one cosine.
void BM_SinCosBaseline(benchmark::State& state) {
    double x = 0.1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::sin(x) + std::cos(x));
        x += 1e-6;
    }
}
BENCHMARK(BM_SinCosBaseline);

void BM_ComputeNutation(benchmark::State& state) {
    double jd = 2460000.5;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ComputeNutation(jd));
        jd += 0.001;
    }
}
BENCHMARK(BM_ComputeNutation);

// One J2000 place to the observed place with every step on, high in the sky
// (fast refraction formula) and near the horizon (refraction integral).
void BM_J2000ToObserved(benchmark::State& state) {
    const TRADECtranfos t = MakeSite();
    const TDateTime date = 46000.9;
    const double lst = t.SiderealTimeForPlaces(date);
    const double dec = state.range(0) == 0 ? 0.6 : -0.65;  // about 50° and 5° elevation on the meridian
    for (auto _ : state) benchmark::DoNotOptimize(t.ConvertRADEC2000_to_RADECobs(date, lst, dec));
}
BENCHMARK(BM_J2000ToObserved)->Arg(0)->Arg(1)->ArgNames({"near_horizon"});

void BM_ObservedToJ2000(benchmark::State& state) {
    const TRADECtranfos t = MakeSite();
    const TDateTime date = 46000.9;
    const TEquatorialPlace obs = t.ConvertRADEC2000_to_RADECobs(date, t.SiderealTimeForPlaces(date), 0.6);
    for (auto _ : state) benchmark::DoNotOptimize(t.ConvertRADECobs_to_RADEC2000(date, obs.RA, obs.Dec));
}
BENCHMARK(BM_ObservedToJ2000);

void BM_ProvideSpeedRefract(benchmark::State& state) {
    const TRADECtranfos t = MakeSite();
    double ra = 0.0, dec = 0.0;
    for (auto _ : state) {
        t.ProvideSpeedRefract(0.4, 0.5, ra, dec);
        benchmark::DoNotOptimize(ra + dec);
    }
}
BENCHMARK(BM_ProvideSpeedRefract);

void BM_RADecToAzElv(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(RADecToAzElv(1.0, 0.5, TLatitude{0.83}, TWestLongitude{-0.13}, 46000.9));
}
BENCHMARK(BM_RADecToAzElv);

// Made once per connection or window: two refraction integrals.
void BM_Construction(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(MakeSite().RefA);
}
BENCHMARK(BM_Construction);

}  // namespace
}  // namespace zarvik
