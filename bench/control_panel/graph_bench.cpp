// The graph engine's drawing of 16 linked curves of 1400 points at 700x500,
// beside the same segments drawn with plain QPainter::drawLine on an image of
// the same size in the same run (the machine's own limit for those lines);
// BM_GraphAgainstPlainLines reports the ratio of the two (at most 2 wanted).
// The tick scan of a 14-point and a 1400-point graph of one size: it scans
// pixel columns and rows, so both should cost the same.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bench/control_panel/bench_application.h"
#include "control_panel/graph/graphex.h"
#include "control_panel/graph/painter_canvas.h"

namespace {

using namespace zarvik;

using zarvik::bench::EnsureApplication;

struct Scene {
    Tgraphex graph;
    QImage picture = NewGraphPicture(700, 500);
    TQPainterCanvas canvas{&picture};
    // Every segment the curves draw, per curve.
    std::vector<std::vector<QLine>> segments;

    explicit Scene(int points) {
        for (int c = 1; c <= 16; ++c) {
            for (int p = 1; p <= points; ++p) {
                graph.SetValeurSerieX(p, p);
                graph.SetValeurSerieY(c, p, std::sin(p * 8.0 / points + c * 0.4) * (1 + c * 0.1));
            }
            graph.Pt_linked[c] = true;
            graph.Color_SerieY[c] = GraphRgb(c * 15, 200 - c * 12, (c * 53) % 256);
        }
        graph.CanvasI = &canvas;
        graph.WidthC = 700;
        graph.HeightC = 500;
        graph.ViewGraph();
        const TPlotMapping m = graph.Mapping();
        for (int c = 1; c <= 16; ++c) {
            std::vector<QLine> lines;
            for (int p = 2; p <= points; ++p)
                lines.emplace_back(int(m.PixelX(graph.GetValeurSerieX(p - 1))), int(m.PixelY(graph.GetValeurSerieY(c, p - 1))),
                                   int(m.PixelX(graph.GetValeurSerieX(p))), int(m.PixelY(graph.GetValeurSerieY(c, p))));
            segments.push_back(std::move(lines));
        }
    }

    void DrawPlainLines(QImage& target) const {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (int c = 1; c <= 16; ++c) {
            painter.setPen(QPen(TQPainterCanvas::ToQColor(graph.Color_SerieY[c]), 0));
            for (const QLine& l : segments[std::size_t(c - 1)]) painter.drawLine(l);
        }
    }
};

Scene& BigScene() {
    EnsureApplication();
    static Scene scene(1400);
    return scene;
}

void BM_ViewGraph_16x1400_700x500(benchmark::State& state) {
    Scene& s = BigScene();
    for (auto _ : state) s.graph.ViewGraph();
}
BENCHMARK(BM_ViewGraph_16x1400_700x500)->Unit(benchmark::kMillisecond);

void BM_PlainDrawLine_16x1400_700x500(benchmark::State& state) {
    Scene& s = BigScene();
    QImage target = NewGraphPicture(700, 500);
    for (auto _ : state) s.DrawPlainLines(target);
}
BENCHMARK(BM_PlainDrawLine_16x1400_700x500)->Unit(benchmark::kMillisecond);

// Both in turn in every iteration; "ratio" is the engine's time over the
// plain lines' time.
void BM_GraphAgainstPlainLines(benchmark::State& state) {
    Scene& s = BigScene();
    QImage target = NewGraphPicture(700, 500);
    using clock = std::chrono::steady_clock;
    clock::duration engine{}, plain{};
    for (auto _ : state) {
        const auto t0 = clock::now();
        s.graph.ViewGraph();
        const auto t1 = clock::now();
        s.DrawPlainLines(target);
        const auto t2 = clock::now();
        engine += t1 - t0;
        plain += t2 - t1;
    }
    state.counters["ratio"] = std::chrono::duration<double>(engine).count() / std::chrono::duration<double>(plain).count();
}
BENCHMARK(BM_GraphAgainstPlainLines)->Unit(benchmark::kMillisecond);

void BM_TickScan_700x500(benchmark::State& state) {
    EnsureApplication();
    Scene s(static_cast<int>(state.range(0)));
    const Tgraphex& g = s.graph;
    TTickScan x{g.LAxeX, g.MinX, g.DinX, false, g.DebutEchX == 0, g.MajorUnitX, g.MinorUnitX, false};
    TTickScan y{g.LAxeY, g.MinY, g.DinY, true, g.DebutEchY == 0, g.MajorUnitY, g.MinorUnitY, false};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ScanTicks(x));
        benchmark::DoNotOptimize(ScanTicks(y));
    }
}
BENCHMARK(BM_TickScan_700x500)->Arg(14)->Arg(1400)->Unit(benchmark::kMicrosecond);

}  // namespace
