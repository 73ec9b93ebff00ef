// Cost of one lunar and one solar tracking rate (two full places each), as the
// tracking timer asks for every 250 ms, beside the cost of the clock read that
// bounds how finely any timing here can be resolved.
#include <benchmark/benchmark.h>

#include <chrono>

#include "foundations/ephemeris/ephemerids.h"

namespace {

constexpr double kLatitude = 0.785398;
constexpr double kLongitude = -0.0349066;

void BM_MoonTrackingRate(benchmark::State& state) {
  double date = 45658.3;
  for (auto _ : state) {
    double ra, dec, raRate, decRate;
    auto st = zarvik::ComputeMoonTrackingRates(date, kLatitude, kLongitude, ra, dec, raRate, decRate);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(raRate);
    date += 1e-5;
  }
}
BENCHMARK(BM_MoonTrackingRate);

void BM_SunTrackingRate(benchmark::State& state) {
  double date = 45658.3;
  for (auto _ : state) {
    double ra, dec, raRate, decRate;
    auto st = zarvik::ComputeSunTrackingRates(date, kLatitude, kLongitude, ra, dec, raRate, decRate);
    benchmark::DoNotOptimize(st);
    benchmark::DoNotOptimize(raRate);
    date += 1e-5;
  }
}
BENCHMARK(BM_SunTrackingRate);

void BM_SteadyClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockRead);

}  // namespace
