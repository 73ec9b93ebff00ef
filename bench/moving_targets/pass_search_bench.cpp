// A one-day pass search ("1 J", 14 401 samples every 6 s) beside the same
// instants evaluated bare (propagation only), in the same run: the search
// adds the observer geometry of every sample, and the Sun only where it is
// used. Target: the search within three times the bare evaluations.
#include <benchmark/benchmark.h>

#include "moving_targets/satellites/pass_search.h"

namespace zarvik {
namespace {

TElemSat Iss() {
    TElemSat elem;
    ConvertTLEToElemSat(Three_line{"ISS (ZARYA)", "1 25544U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927",
                                   "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537"},
                        elem, 0.0);
    return elem;
}

const TElemSat kIss = Iss();
constexpr double kStart = 2454730.0 - 2415018.5;  // 2008-09-20 12:00 UTC

void OneDayBareEvaluations(benchmark::State& state) {
    TSatComputer computer;
    Tvector4 pos{}, vel{};
    for (auto _ : state) {
        for (int k = 0; k <= 14400; ++k)
            benchmark::DoNotOptimize(computer.SGP_Compute(kIss, kIss.julian_epoch + k / 14400.0, pos, vel));
    }
}
BENCHMARK(OneDayBareEvaluations)->Unit(benchmark::kMillisecond);

void OneDayPassSearch(benchmark::State& state) {
    const TSatelliteSite site{45.5 * 0.017453292519943295, -6.0 * 0.017453292519943295, 300.0};
    TPassSearchSettings settings;
    settings.Start = kStart;
    settings.WindowHours = WindowHours(2);
    settings.MinElevationDeg = 10.0;
    std::size_t passes = 0;
    for (auto _ : state) {
        const auto result = SearchPasses(kIss, site, settings);
        passes = result.Passes.size();
        benchmark::DoNotOptimize(passes);
    }
    state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(OneDayPassSearch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarvik
