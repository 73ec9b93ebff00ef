// Cost of the satellite computer: an evaluation with its initialisation
// beside the same record propagated after a single initialisation; a
// resonant deep-space orbit far from its epoch; and a day of pass samples
// (one every 6 s) bare and with the observer geometry, Sun and shadow.
#include <benchmark/benchmark.h>

#include "moving_targets/satellites/sat_computer.h"

namespace zarvik {
namespace {

TElemSat Elements(const char* name, const char* line1, const char* line2) {
    TElemSat elem;
    ConvertTLEToElemSat(Three_line{name, line1, line2}, elem, 0.0);
    return elem;
}

const TElemSat kNearEarth = Elements("88888", "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
                                     "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058");
const TElemSat kResonant = Elements("MOLNIYA 1-36", "1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
                                    "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380");

void NearEarthWithInitialisation(benchmark::State& state) {
    TSatComputer computer;
    Tvector4 pos{}, vel{};
    double jd = kNearEarth.julian_epoch + 0.3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(computer.SGP_Compute(kNearEarth, jd, pos, vel));
        jd += 1e-5;
    }
}
BENCHMARK(NearEarthWithInitialisation);

void NearEarthAfterOneInitialisation(benchmark::State& state) {
    TSatComputer computer;
    Tvector4 pos{}, vel{};
    TElemSat elem = kNearEarth;
    computer.PropagateSGP4(elem, 0.0, pos, vel);  // clears iflag: the terms stay
    double tsince = 0.3 * 1440.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(computer.PropagateSGP4(elem, tsince, pos, vel));
        tsince += 0.0144;
    }
}
BENCHMARK(NearEarthAfterOneInitialisation);

// The kept resonance step states make its cost the same at any time from the
// epoch (the first evaluation that far integrates there once).
void ResonantDeepSpaceDaysFromEpoch(benchmark::State& state) {
    TSatComputer computer;
    Tvector4 pos{}, vel{};
    const double jd = kResonant.julian_epoch + static_cast<double>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(computer.SGP_Compute(kResonant, jd, pos, vel));
}
BENCHMARK(ResonantDeepSpaceDaysFromEpoch)->Arg(1)->Arg(30)->Arg(365);

constexpr int kSamplesPerDay = 14400;

void DayOfBareEvaluations(benchmark::State& state) {
    TSatComputer computer;
    Tvector4 pos{}, vel{};
    for (auto _ : state) {
        for (int i = 0; i < kSamplesPerDay; ++i)
            benchmark::DoNotOptimize(computer.SGP_Compute(kNearEarth, kNearEarth.julian_epoch + i / 14400.0, pos, vel));
    }
}
BENCHMARK(DayOfBareEvaluations)->Unit(benchmark::kMillisecond);

void DayOfEvaluationsWithGeometry(benchmark::State& state) {
    TSatComputer computer;
    computer.SetObservingPlace(43.75, 6.92, 1270.0, "");
    Tvector4 pos{}, vel{}, obs{}, geo{}, sun{};
    bool visible = false;
    double depth = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSamplesPerDay; ++i) {
            const double jd = kNearEarth.julian_epoch + i / 14400.0;
            if (!computer.SGP_Compute(kNearEarth, jd, pos, vel)) continue;
            TSatComputer::Convert_Sat_State(pos, vel);
            computer.Calculate_ALTAZ(pos, vel, computer.Obs_geodetic(), jd, true, obs, visible);
            computer.Calculate_LatLonAlt(pos, jd, geo);
            TSatComputer::Calculate_Solar_Position(jd, sun);
            benchmark::DoNotOptimize(TSatComputer::Sat_Eclipsed(pos, sun, depth));
        }
    }
}
BENCHMARK(DayOfEvaluationsWithGeometry)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarvik
