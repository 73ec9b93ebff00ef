// One redraw of the telescope position view at 840x840 (sky from its cache,
// trail of 500 entries, marker, destination, both encoder dials) beside
// copying a cached picture of that size and blitting it once, the machine's
// own floor for a redraw that starts from the cached sky, in the same run.
// The trail's marks cost about as much again as that floor, so the goal is on
// the redraw itself (at most 1 ms of the view's 1 s period);
// BM_PositionViewAgainstBlit reports the ratio, and
// BM_PositionViewSkyDrawing what drawing the sky itself costs (once per size).
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <mutex>

#include "bench/control_panel/bench_application.h"
#include "control_panel/position_view/display_pos_tel.h"
#include "foundations/records/mount_records.h"

namespace {

using namespace zarvik;

using bench::EnsureApplication;

struct View {
    TFormDisplayPosTel form;
    Tinfos_Astro_Positionner astro;
    int tick = 0;

    View() {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Equatorial_GermanMount;
            GeneralParameters.IsAbsoluteEnc = true;
            HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour = 4000000;
            HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour = 4000000;
            PublishRecords();
        }
        form.Timer->stop();
        form.Latitude = 0.8;
        form.resize(840, 840);
        form.InitParamImage();
        form.AxisThreadRunner.Present = [] { return true; };
        form.AxisThreadRunner.RetrieveInfos_ASTRO = [this](Tinfos_Astro_Positionner& i) { i = astro; };
        form.AxisThreadRunner.RetrieveInfosAXIS = [](TAxisInfosData& a, TAxisInfosData& b) {
            a.CodeurCount = 1234567;
            b.CodeurCount = 3456789;
        };
        form.AxisThreadRunner.GlobalStatus = [] { return Gstat_SlewingTo; };
        form.AxisThreadRunner.GetDestinations = [](double& ra, double& dec, double& az, double& elv) {
            ra = dec = 0;
            az = 2;
            elv = 0.8;
        };
        // A full trail.
        for (int i = 0; i < 520; ++i) Step();
    }
    void Step() {
        ++tick;
        astro.AzimuthApp = std::fmod(tick * 0.013, 6.28);
        astro.HauteurApp = 0.3 + 0.5 * std::fabs(std::sin(tick * 0.01));
        form.RefreshView();
    }
};

double SecondsPer(int n, const auto& body) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_PositionViewRedraw(benchmark::State& state) {
    EnsureApplication();
    View v;
    for (auto _ : state) v.Step();
}
BENCHMARK(BM_PositionViewRedraw)->Unit(benchmark::kMillisecond);

void BM_CachedSkyBlit(benchmark::State& state) {
    EnsureApplication();
    View v;
    const QImage sky = v.form.Picture();
    QImage target(840, 840, QImage::Format_RGB32);
    for (auto _ : state) {
        QImage copy = sky;
        copy.detach();
        QPainter p(&target);
        p.drawImage(0, 0, copy);
    }
}
BENCHMARK(BM_CachedSkyBlit)->Unit(benchmark::kMillisecond);

void BM_PositionViewAgainstBlit(benchmark::State& state) {
    EnsureApplication();
    View v;
    const QImage sky = v.form.Picture();
    QImage target(840, 840, QImage::Format_RGB32);
    double ratio = 0;
    for (auto _ : state) {
        const double redraw = SecondsPer(40, [&] { v.Step(); });
        const double blit = SecondsPer(40, [&] {
            QImage copy = sky;
            copy.detach();
            QPainter p(&target);
            p.drawImage(0, 0, copy);
        });
        ratio = redraw / blit;
    }
    state.counters["redraw_over_blit"] = ratio;
}
BENCHMARK(BM_PositionViewAgainstBlit)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_PositionViewSkyDrawing(benchmark::State& state) {
    EnsureApplication();
    View v;
    double lat = 0.8;
    for (auto _ : state) {
        lat = lat > 0.9 ? 0.5 : lat + 0.001;  // a new site draws the sky again
        v.form.Latitude = lat;
        v.Step();
    }
}
BENCHMARK(BM_PositionViewSkyDrawing)->Unit(benchmark::kMillisecond);

}  // namespace
