// Cost of one integrated place 200 days from the element epoch beside the same
// body's two-body place, and of the nine places of a rate computation, which
// should fit in a fifth of the 250 ms tracking period (50 ms) on one core.
#include <benchmark/benchmark.h>

#include <cmath>

#include "orbit_library/body_position.h"
#include "orbit_library/elements.h"
#include "orbit_library/integration.h"

namespace {

using pendrax::Real;

// A main-belt asteroid; each run shifts its epoch so no earlier run's planet
// positions are reused.
pendrax::Elements Asteroid(Real epoch) {
    const Real a = 2.7691652L, e = 0.0760090L;
    const Real n = pendrax::kGauss / (a * std::sqrt(a));
    return {epoch, epoch - 77.37209589L * pendrax::kDegree / n, 10.59406704L * pendrax::kDegree,
            73.59769469L * pendrax::kDegree, 80.30553156L * pendrax::kDegree, e, a * (1 - e), 0.12, 3.34, 0, 0, 0, 0};
}

void BM_TwoBodyPlace200Days(benchmark::State& state) {
    Real epoch = 2459600.5L;
    for (auto _ : state) {
        pendrax::MET_ELEMENTS(Asteroid(epoch));
        benchmark::DoNotOptimize(pendrax::COORD_OBJET(epoch + 200.0L));
        epoch += 0.37L;
    }
}
BENCHMARK(BM_TwoBodyPlace200Days);

void BM_IntegratedPlace200Days(benchmark::State& state) {
    Real epoch = 2459600.5L;
    for (auto _ : state) {
        pendrax::MET_ELEMENTS(Asteroid(epoch));
        pendrax::INTEGRATION(epoch + 200.0L, -1.0L);
        benchmark::DoNotOptimize(pendrax::COORD_OBJET(epoch + 200.0L));
        epoch += 0.37L;
    }
}
BENCHMARK(BM_IntegratedPlace200Days)->Unit(benchmark::kMillisecond);

// As a rate computation asks: nine places of one body around one date, each
// integrated afresh from the epoch.
void BM_NinePlacesOfARate(benchmark::State& state) {
    Real epoch = 2459600.5L;
    for (auto _ : state) {
        for (int k = 0; k < 9; ++k) {
            const Real date = epoch + 200.0L + k * 0.001L;
            pendrax::MET_ELEMENTS(Asteroid(epoch));
            pendrax::INTEGRATION(date, -1.0L);
            benchmark::DoNotOptimize(pendrax::COORD_OBJET(date));
        }
        epoch += 0.37L;
    }
    state.counters["budget_ms"] = 50.0;
}
BENCHMARK(BM_NinePlacesOfARate)->Unit(benchmark::kMillisecond);

}  // namespace
