// Cost of one integrated place 200 days from the element epoch beside the same
// body's two-body place, and of the nine places of a rate computation, which
// should fit in a fifth of the 250 ms tracking period (50 ms) on one core.
// And the cost of an integration over the whole span of each kind of orbit
// (a century for a main-belt asteroid and a Jupiter-family comet, ten years
// for a near-parabolic comet), which the step budget bounds.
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

// Elements with the mean anomaly m0 (degrees) at the epoch.
pendrax::Elements Orbit(Real epoch, Real a, Real e, Real i_deg, Real w_deg, Real node_deg, Real m0_deg) {
    const Real n = pendrax::kGauss / (a * std::sqrt(a));
    return {epoch, epoch - m0_deg * pendrax::kDegree / n, i_deg * pendrax::kDegree, w_deg * pendrax::kDegree,
            node_deg * pendrax::kDegree, e, a * (1 - e), 0.15, 10.0, 0, 0, 0, 0};
}

// One integration from the epoch to the end of the kind's span.
void BM_IntegrationOverTheSpan(benchmark::State& state) {
    const Real epoch = 2459600.5L;
    pendrax::Elements el{};
    switch (state.range(0)) {
        case 0:
            el = Asteroid(epoch);
            state.SetLabel("main-belt asteroid");
            break;
        case 1:
            el = Orbit(epoch, 2.215L, 0.8483L, 11.78L, 186.5L, 334.57L, 10.0L);
            state.SetLabel("Jupiter-family comet");
            break;
        default:
            el = Orbit(epoch, 400.0L, 0.9975L, 60.0L, 100.0L, 20.0L, 0.001L);
            state.SetLabel("near-parabolic comet");
            break;
    }
    const double span = pendrax::IntegrationSpanDays(static_cast<double>(el.c_q), static_cast<double>(el.c_e));
    long steps = 0;
    bool landed = true;
    for (auto _ : state) {
        pendrax::Counters() = {};
        pendrax::MET_ELEMENTS(el);
        pendrax::INTEGRATION(epoch + span, -1.0L);
        landed = pendrax::INTEGRABLE();
        steps = pendrax::Counters().accepted_steps + pendrax::Counters().rejected_steps;
    }
    if (!landed) state.SkipWithError("the integration stopped before the end of its span");
    state.counters["span_years"] = span / 365.25;
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["step_budget"] = static_cast<double>(pendrax::kIntegrationStepLimit);
}
BENCHMARK(BM_IntegrationOverTheSpan)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
