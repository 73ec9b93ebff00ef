// Cost of the eight planets at one date with the library's analytic theories,
// side by side with ERFA's plan94 for the same eight bodies in the same run.
#include <benchmark/benchmark.h>
#include <erfa.h>

#include <chrono>

#include "orbit_library/theories.h"

namespace {

double g_sink = 0.0;

void PendraxEight(double jd) {
    for (int body = 1; body <= 8; ++body) {
        const pendrax::Vector3 v = pendrax::POSITION_PLANETE(body, jd);
        g_sink += static_cast<double>(v.x);
    }
}

void Plan94Eight(double jd) {
    double pv[2][3];
    for (int body = 1; body <= 8; ++body) {
        eraPlan94(jd, 0.0, body, pv);
        g_sink += pv[0][0];
    }
}

void BM_PendraxEightPlanets(benchmark::State& state) {
    double jd = 2451545.0;
    for (auto _ : state) {
        PendraxEight(jd);
        jd += 0.37;  // a new date each time: no cache helps
    }
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_PendraxEightPlanets);

void BM_Plan94EightPlanets(benchmark::State& state) {
    double jd = 2451545.0;
    for (auto _ : state) {
        Plan94Eight(jd);
        jd += 0.37;
    }
    benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_Plan94EightPlanets);

// Both in one loop, alternating, so the ratio compares like with like.
void BM_EightPlanetsRatioToPlan94(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    double jd = 2451545.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PendraxEight(jd);
        const auto t1 = Clock::now();
        Plan94Eight(jd);
        const auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
        jd += 0.37;
    }
    benchmark::DoNotOptimize(g_sink);
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
}
BENCHMARK(BM_EightPlanetsRatioToPlan94);

}  // namespace
