// Cost of the pointing-model work done on every status and tracking tick:
// the equatorial correction with its rates (two forward evaluations), the
// equatorial inverse, and the alt-azimuth forward correction and inverse.
#include "tests/support/source_path.h"
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "axis_control/pointing_model/pointing_model.h"
#include "axis_control/pointing_model/pointing_model_altaz.h"

namespace zarvik {
namespace {

// Climbs three directories from this source's folder, to the one holding bench and tests, then
// down to the fixtures. lexically_normal folds the ".." parts as text without touching the disk,
// so a missing file is not noticed here.
std::string Fixture(const char* name) {
    return (zarvik_test::SourcePath(__FILE__).parent_path() / "../../../tests/axis_control/pointing_model/fixtures" /
            name)
        .lexically_normal()
        .string();
}

TpointingModelSetup EqSetup() {
    TpointingModelSetup s;
    s.Latitude = 0.76;
    s.Longitude = 0.39;
    s.GermanMount = true;
    return s;
}

void BM_EqCorrectionWithRates(benchmark::State& state) {
    TPointingModelRunner m(EqSetup());
    m.DisableLog();
    // Loaded before the loop, so reading the file is not timed.
    m.LoadCorrectionList(Fixture("eq_versioned_fork_lf.cor"));
    double ra = 0.0;
    for (auto _ : state) {
        double a, d, dra, ddec, dist, sra, sdec;
        m.PointingModel_Correction(WestSideOfPier, ra, 0.4, a, d, dra, ddec, dist, sra, sdec);
        benchmark::DoNotOptimize(sra);
        // Sweeps ra from 0 to about 6 in steps of 0.01, then restarts: some 600 different inputs
        // rather than one repeated.
        ra = ra < 6.0 ? ra + 0.01 : 0.0;
    }
}
BENCHMARK(BM_EqCorrectionWithRates);

void BM_EqInverse(benchmark::State& state) {
    TPointingModelRunner m(EqSetup());
    m.DisableLog();
    m.LoadCorrectionList(Fixture("eq_versioned_fork_lf.cor"));
    double ra = 0.0;
    for (auto _ : state) {
        double a, d;
        // The date and 0.4 stay fixed; only ra changes between iterations.
        m.PointingModel_CorrectionInverse_byDate(46100.2, EastSideOfPier, ra, 0.4, a, d);
        benchmark::DoNotOptimize(a);
        ra = ra < 6.0 ? ra + 0.01 : 0.0;
    }
}
BENCHMARK(BM_EqInverse);

void BM_AltazForwardAndInverse(benchmark::State& state) {
    TpointingModelSetupAltaz s;
    s.Latitude = 0.76;
    s.Longitude = 0.39;
    s.FileCor = Fixture("altaz_lf.cor");
    TPointingModelRunner_ALTAZ m(s);
    m.LoadPointingModelParam();
    double az = 0.0;
    for (auto _ : state) {
        double a, e, ai, ei;
        m.PointingModel_Correction_Altaz(az, 0.8, a, e);
        // Takes the forward result a, e as its input, so the row gives one time for the chained
        // pair, and keeping ai alive keeps both calls needed.
        m.PointingModel_Correction_AltazInverse(a, e, ai, ei);
        benchmark::DoNotOptimize(ai);
        az = az < 6.0 ? az + 0.01 : 0.0;
    }
}
BENCHMARK(BM_AltazForwardAndInverse);

}  // namespace
}  // namespace zarvik
