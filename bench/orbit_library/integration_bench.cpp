// Cost of one integrated place 200 days from the element epoch beside the same
// body's two-body place, and of the nine places of a rate computation, which
// should fit in a fifth of the 250 ms tracking period (50 ms) on one core.
// And the cost of an integration over the whole span of each kind of orbit
// (a century for periods up to 20 years, ten years for Halley-type,
// long-period and near-parabolic comets), which the step budget bounds,
// close approaches to the Earth and to Jupiter included, of a body
// captured by the Earth over 400 days and of one held by Jupiter over 3 060,
// and of retrograde orbits crossing the paths of Venus, Mercury and the
// Earth.
#include <benchmark/benchmark.h>

#include <cmath>

#include "orbit_library/body_position.h"
#include "orbit_library/elements.h"
#include "orbit_library/integration.h"
#include "orbit_library/theories.h"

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

// A comet's elements: perihelion time and distance.
pendrax::Elements Comet(Real epoch, Real perihelion, Real q, Real e, Real i_deg, Real w_deg, Real node_deg) {
    return {epoch, perihelion, i_deg * pendrax::kDegree, w_deg * pendrax::kDegree, node_deg * pendrax::kDegree, e, q,
            0.15, 10.0, 0, 0, 0, 0};
}

// Jupiter's heliocentric ecliptic longitude (degrees, J2000) at t.
Real JupiterLongitude(Real t) {
    pendrax::Vector3 v = pendrax::POSITION_PLANETE(5, t);
    pendrax::PRECESSION_XYZ(v.x, v.y, v.z, t, 2451545.0L);
    const Real eps = 0.4090928040284035L;
    return std::atan2(v.y * std::cos(eps) + v.z * std::sin(eps), v.x) / pendrax::kDegree;
}

// The close approaches of the orbit library's tests (elements at their epoch,
// from scripts/gen_encounter_reference.py): the Earth's 20 days after it,
// Jupiter's likewise.
pendrax::Elements EarthApproach() {
    return {2459600.5L, 2459734.1409438807L, 0.09137319829651175L, 2.3648201584896937L, 2.4607303462494725L,
            0.10712543012582472L, 0.8235344791734478L, 0.15, 10.0, 0, 0, 0, 0};
}
pendrax::Elements JupiterFlyby() {
    return {2459600.5L,          2460075.577180596L, 0.4710176110446535L, 0.9590263044434038L, 6.020564018331543L,
            0.5481215123563631L, 4.177043013794165L, 0.15, 10.0, 0, 0, 0, 0};
}

// A body captured by the Earth at the epoch (0.004 AU from it, 0.3 km/s along
// its motion, slower), and retrograde orbits near 1 AU (q 0.95, e 0.2, i 175° and
// 179.99°; q 0.98, e 0.1, i 179.99°), as the reference gives them.
pendrax::Elements CapturedByTheEarth() {
    return {2459600.5L,           2459503.196491137L,  5.5700476515365224e-05L, 3.707373345894654L, 2.964265398893079L,
            0.005199064751732245L, 0.9821720888289552L, 0.15, 10.0, 0, 0, 0, 0};
}
pendrax::Elements Retrograde(Real q, Real e, Real i_deg) {
    return Comet(2459600.5L, 2459600.5L, q, e, i_deg, 30.0L, 100.0L);
}
// A body held by Jupiter (0.05 AU from it at the epoch, 5.0 km/s about it),
// as the reference gives it.
pendrax::Elements HeldByJupiter();

// One integration from the epoch to the end of the kind's span: each kind of
// orbit of the two catalogue files reaches it within the step budget, and so
// do the orbits whose elements break down on the way.
void RunOverTheSpan(benchmark::State& state, long kind, double side) {
    const Real epoch = 2459600.5L;
    const Real jupiter = JupiterLongitude(epoch);
    pendrax::Elements el{};
    switch (kind) {
        case 0:
            el = Asteroid(epoch);
            state.SetLabel("main-belt asteroid");
            break;
        case 1:
            // At L4, 60 degrees ahead of Jupiter.
            el = Orbit(epoch, 5.21L, 0.08L, 15.0L, 30.0L, 100.0L, jupiter + 60.0L - 130.0L);
            state.SetLabel("Jupiter Trojan");
            break;
        case 2:
            // At perihelion 120 degrees ahead of Jupiter: its aphelia fall 60,
            // 180 and 300 degrees from it.
            el = Orbit(epoch, 3.97L, 0.15L, 8.0L, 30.0L, jupiter + 90.0L, 0.0L);
            state.SetLabel("Hilda");
            break;
        case 3:
            // Elements of 1979 that pass 0.14 AU from Jupiter in 2021.
            el = Comet(2444000.5L, 2444990.9516089359L, 2.025188770649L, 0.410296361882L, 2.5995644700L,
                       338.0717345493L, 135.3331127994L);
            state.SetLabel("Jupiter-family comet, 0.14 AU from Jupiter");
            break;
        case 4:
            el = Comet(epoch, epoch + 200.0L, 0.587L, 0.967L, 162.2L, 111.3L, 58.4L);
            state.SetLabel("Halley-type comet");
            break;
        case 5:
            // a = 2 500 AU, perihelion two months after the epoch.
            el = Comet(epoch, epoch + 60.0L, 1.0L, 0.9996L, 70.0L, 100.0L, 20.0L);
            state.SetLabel("long-period comet");
            break;
        case 6:
            el = Orbit(epoch, 400.0L, 0.9975L, 60.0L, 100.0L, 20.0L, 0.001L);
            state.SetLabel("near-parabolic comet");
            break;
        case 7:
            // a = 250 000 AU: the planets carry its heliocentric orbit
            // through a parabola.
            el = Comet(epoch, epoch + 60.0L, 1.0L, 1.0L - 1.0L / 250000.0L, 70.0L, 100.0L, 20.0L);
            state.SetLabel("long-period comet, a of 250 000 AU");
            break;
        case 8:
            // A period of 18 years, perihelion 0.5 AU.
            el = Comet(epoch, epoch + 300.0L, 0.5L, 1.0L - 0.5L / std::pow(18.0L, 2.0L / 3.0L), 25.0L, 77.0L, 213.0L);
            state.SetLabel("comet of 18 years, perihelion 0.5 AU");
            break;
        case 9:
            el = EarthApproach();
            state.SetLabel("near-Earth asteroid passing 0.00025 AU from the Earth");
            break;
        case 10:
            el = JupiterFlyby();
            state.SetLabel("body passing 0.003 AU from Jupiter");
            break;
        case 11:
            el = CapturedByTheEarth();
            state.SetLabel("body captured by the Earth, 400 days");
            break;
        case 12:
            el = Retrograde(0.95L, 0.2L, 175.0L);
            state.SetLabel("retrograde, q 0.95 e 0.2 i 175");
            break;
        case 13:
            el = Retrograde(0.95L, 0.2L, 179.99L);
            state.SetLabel("retrograde, q 0.95 e 0.2 i 179.99");
            break;
        case 14:
            el = Retrograde(0.98L, 0.1L, 179.99L);
            state.SetLabel("retrograde, q 0.98 e 0.1 i 179.99");
            break;
        case 15:
            el = Retrograde(0.99L, 0.01L, 179.9L);
            state.SetLabel("retrograde near 1 AU, q 0.99 e 0.01 i 179.9");
            break;
        case 16:
            el = Retrograde(0.70L, 0.04L, 179.0L);
            state.SetLabel("retrograde across Venus's path, q 0.70 e 0.04 i 179");
            break;
        case 17:
            el = Retrograde(0.71L, 0.03L, 175.0L);
            state.SetLabel("retrograde across Venus's path, q 0.71 e 0.03 i 175");
            break;
        case 18:
            el = Retrograde(0.65L, 0.10L, 175.0L);
            state.SetLabel("retrograde across Venus's path, q 0.65 e 0.10 i 175");
            break;
        case 19:
            el = Retrograde(0.37L, 0.03L, 179.0L);
            state.SetLabel("retrograde across Mercury's path, q 0.37 e 0.03 i 179");
            break;
        case 20:
            el = Retrograde(0.70L, 0.04L, 1.0L);
            state.SetLabel("prograde twin, q 0.70 e 0.04 i 1");
            break;
        default:
            el = HeldByJupiter();
            state.SetLabel("body held by Jupiter, 3 060 days");
            break;
    }
    // The captured bodies a year and more on; every other one over its span
    // (side -1: back from the epoch).
    const double span =
        side * (kind == 11   ? 400.0
                : kind == 21 ? 3060.0
                                       : pendrax::IntegrationSpanDays(static_cast<double>(el.c_q),
                                                                      static_cast<double>(el.c_e)));
    long steps = 0;
    bool landed = true;
    for (auto _ : state) {
        pendrax::Counters() = {};
        pendrax::MET_ELEMENTS(el);
        pendrax::INTEGRATION(el.epo + span, -1.0L);
        landed = pendrax::INTEGRABLE();
        steps = pendrax::Counters().accepted_steps + pendrax::Counters().rejected_steps;
    }
    const double stated = pendrax::StateIntegrationSpan(static_cast<double>(el.c_q), static_cast<double>(el.c_e),
                                                        static_cast<double>(el.c_i))
                              .costSteps;
    if (!landed) state.SkipWithError("the integration stopped before the end of its span");
    if (landed && static_cast<double>(steps) > stated) state.SkipWithError("more steps than the span's stated cost");
    state.counters["span_years"] = span / 365.25;
    state.counters["steps"] = static_cast<double>(steps);
    state.counters["step_budget"] =
        pendrax::IntegrationStepBudget(std::fabs(span), kind == 11 ? std::fabs(span) : 0.0);
    // What the library states of the span's cost from the record alone (the
    // retrograde orbits across the inner planets' paths: their kind's figure).
    state.counters["stated_steps"] = stated;
}
void BM_IntegrationOverTheSpan(benchmark::State& state) { RunOverTheSpan(state, state.range(0), 1.0); }
BENCHMARK(BM_IntegrationOverTheSpan)->DenseRange(0, 14)->Arg(21)->Unit(benchmark::kMillisecond)->Iterations(1);

// The retrograde orbits across the paths of the Earth, Venus and Mercury
// and a prograde twin, some 20 s each on a busy machine: left out of the test
// command's short run, for scripts/bench.sh.
// Second argument -1: the century back from the epoch.
void BM_LongRetrogradeCentury(benchmark::State& state) {
    RunOverTheSpan(state, state.range(0), state.range(1) < 0 ? -1.0 : 1.0);
}
BENCHMARK(BM_LongRetrogradeCentury)
    ->ArgsProduct({benchmark::CreateDenseRange(15, 20, 1), {1}})
    ->Args({15, -1})
    ->Args({16, -1})
    ->Args({19, -1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

pendrax::Elements HeldByJupiter() {
    return {2459600.5L,          2459618.296223652L, 0.022733505337403984L, 4.231106098441375L, 1.7538683191371018L,
            0.9679716503546871L, 5.036777091609241L, 0.15, 10.0, 0, 0, 0, 0};
}

}  // namespace
