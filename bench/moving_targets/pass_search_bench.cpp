// A one-day pass search ("1 J", 14 401 samples every 6 s) beside the same
// instants evaluated bare (propagation only), in the same run: the search
// adds the observer geometry of every sample, and the Sun only where it is
// used. Target: the search within three times the bare evaluations.
// Then a one-year pass search ("1 An") on deep-space resonant sets beside the
// same search on a near-earth set, in one row: the resonance integration
// reuses its kept step states, so its time no longer grows with the time
// from the epoch. Target: at most three times the near-earth search.
#include <benchmark/benchmark.h>

#include <chrono>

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

TElemSat Elements(const char* name, const char* line1, const char* line2) {
    TElemSat elem;
    ConvertTLEToElemSat(Three_line{name, line1, line2}, elem, 0.0);
    return elem;
}

double SecondsOfOneYearSearch(const TElemSat& elem, std::size_t& passes) {
    const TSatelliteSite site{45.5 * 0.017453292519943295, -6.0 * 0.017453292519943295, 300.0};
    TPassSearchSettings settings;
    settings.Start = elem.julian_epoch - 2415018.5 + 1.0;  // a day after the epoch
    settings.WindowHours = WindowHours(14);
    settings.MinElevationDeg = 10.0;
    const auto started = std::chrono::steady_clock::now();
    const auto result = SearchPasses(elem, site, settings);
    passes = result.Passes.size();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

void OneYearPassSearchResonantBesideNearEarth(benchmark::State& state) {
    const TElemSat geostationary =
        Elements("ITALSAT 2", "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
                 "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119");
    const TElemSat molniya =
        Elements("MOLNIYA 1-36", "1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
                 "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380");
    double nearEarth = 0, geo = 0, twelveHour = 0;
    std::size_t passes = 0, geoPasses = 0, molniyaPasses = 0;
    for (auto _ : state) {
        nearEarth = SecondsOfOneYearSearch(kIss, passes);
        geo = SecondsOfOneYearSearch(geostationary, geoPasses);
        twelveHour = SecondsOfOneYearSearch(molniya, molniyaPasses);
    }
    state.counters["near_earth_s"] = nearEarth;
    state.counters["geostationary_s"] = geo;
    state.counters["molniya_s"] = twelveHour;
    state.counters["geo_ratio"] = geo / nearEarth;
    state.counters["molniya_ratio"] = twelveHour / nearEarth;
    state.counters["passes_iss"] = static_cast<double>(passes);
    state.counters["passes_molniya"] = static_cast<double>(molniyaPasses);
}
BENCHMARK(OneYearPassSearchResonantBesideNearEarth)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace zarvik
