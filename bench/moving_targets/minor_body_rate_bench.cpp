// The tracked comet's rate update, as the command thread asks for it every
// 3 s, for elements whose epoch of osculation is 20 years before the date:
// the first update integrates the orbit over those 20 years; the following
// ones go on from the state the first reached (a step or two each).
#include <benchmark/benchmark.h>

#include <cmath>

#include "moving_targets/minor_bodies/object_precision_orbit.h"
#include "moving_targets/minor_bodies/orbit_aster_computer.h"

namespace zarvik {
namespace {

constexpr TDateTime kDate = 46000.25;  // 2025-12-10 06:00 UTC

// A short-period comet (Encke-like orbit: a perihelion every 3.3 years, so
// the integration takes short steps at each of six passages) with its epoch
// of osculation 20 years back.
TObjectSysSolar OldComet() {
    TObjectSysSolar body;
    body.IsAster = false;
    TComet_orbit& c = body.Comet_orbit_Data;
    c.Name = "2P-LIKE";
    c.Perihelion_dist = 0.3383;
    c.Eccentricity_e = 0.8470;
    c.Inclinaison_i = 11.78;
    c.Ascending_node_Wo = 334.57;
    c.Perihelie_Arg_w_ = 186.54;
    c.Perihelion_date = c.Epoque_Elem = 2453702.5;  // 2005 Nov 19
    c.Osculation_Epoch = 2461018.5 - 20 * 365.25;   // 20 years before the date
    c.AbsoluteMag = 11.5;
    c.Activity_Parameter = 10.0;
    return body;
}

TOrbitAsterComputer& Computer() {
    static TOrbitAsterComputer computer(PENDRAX_LIBRARY_PATH);
    static const bool ready = computer.Init(0.8, 0.1, 100.0, OldComet());
    if (!ready) std::abort();
    return computer;
}

void BM_CometRateFirstUpdate20YearsFromEpoch(benchmark::State& state) {
    TOrbitAsterComputer& computer = Computer();
    for (auto _ : state) {
        ForgetKeptOrbitStates();
        const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(kDate);
        if (r.RA2000 == 0.0) state.SkipWithError("no place");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CometRateFirstUpdate20YearsFromEpoch)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CometRateFollowingUpdates(benchmark::State& state) {
    TOrbitAsterComputer& computer = Computer();
    ForgetKeptOrbitStates();
    computer.Compute_Aster_Comet_Speed(kDate);
    TDateTime date = kDate;
    for (auto _ : state) {
        date += 3.0 / 86400.0;  // the next tracking update
        const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(date);
        if (r.RA2000 == 0.0) state.SkipWithError("no place");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_CometRateFollowingUpdates)->Unit(benchmark::kMillisecond);

// A new comet (a of 250 000 AU, perihelion 0.6 AU) whose osculating orbit is
// open (e 1.0017) 1 000 days after its epoch: the updates following the first
// go on from the library's own state, as from kept elements (from the record
// each place cost 6-9 ms).
TObjectSysSolar NewComet() {
    TObjectSysSolar body;
    body.IsAster = false;
    TComet_orbit& c = body.Comet_orbit_Data;
    c.Name = "NEW-OPEN";
    c.Perihelion_dist = 0.6;
    c.Eccentricity_e = 1.0 - 0.6 / 250000.0;
    c.Inclinaison_i = 5.0;
    c.Ascending_node_Wo = 300.0;
    c.Perihelie_Arg_w_ = 40.0;
    c.Osculation_Epoch = 46000.0 + 2415018.5;
    c.Perihelion_date = c.Epoque_Elem = c.Osculation_Epoch - 120.0;
    c.AbsoluteMag = 8.0;
    c.Activity_Parameter = 4.0;
    return body;
}

void BM_OpenOrbitCometRateFollowingUpdates(benchmark::State& state) {
    static TOrbitAsterComputer computer(PENDRAX_LIBRARY_PATH);
    static const bool ready = computer.Init(0.8, 0.1, 100.0, NewComet());
    if (!ready) std::abort();
    ForgetKeptOrbitStates();
    TDateTime date = kDate + 1000.0;
    computer.Compute_Aster_Comet_Speed(date);
    for (auto _ : state) {
        date += 3.0 / 86400.0;
        const TAsterPlaceRates r = computer.Compute_Aster_Comet_Speed(date);
        if (r.RA2000 == 0.0 || !r.Failure.empty()) state.SkipWithError("no place");
        benchmark::DoNotOptimize(r);
    }
    state.counters["budget_ms"] = 1.0;
}
BENCHMARK(BM_OpenOrbitCometRateFollowingUpdates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zarvik
