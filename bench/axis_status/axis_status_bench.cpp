// One refresh of the axis status window after 100 000 position-error samples
// beside one after 10, in the same run: the statistics are running sums, so
// the two should cost the same (BM_RefreshAfterManySamples reports the ratio
// of the medians; at most 1.2 wanted).
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/widget_bench_main.h"
#include "control_panel/axis_status/axis_status_form.h"

namespace {

using namespace zarvik;

// The widget application is main's, and ends before the program's static
// objects go (Qt's font caches must not outlive it).
void EnsureApplication() {
    if (!QApplication::instance()) std::abort();
}

struct Feed {
    THardware_Parameters hw;
    TAxisInfosData d;
    int k = 0;
    Feed() {
        hw.ParamsMiscION.ArcsecParPas = 0.1;
        hw.ParamsMiscION.NbStepsPerTour = 12960000;
        d.DateUTC = 1000.0;
        d.OperatingMode.CurrentControlEnabled = true;
    }
    const TAxisInfosData& Next() {
        ++k;
        d.DateUTC += 0.25 / 86400.0;
        d.CodeurCount += 100 + k % 7;
        d.ErrorTracking = (k * 37) % 101 - 50;
        d.MotorCommand = (k % 13) * 0.7;
        d.EventStatus.MotionError = (k / 3) % 2;
        return d;
    }
};

double TimedRefresh(TTStatusAxisForm& f, Feed& feed) {
    const TAxisInfosData& d = feed.Next();
    const auto t0 = std::chrono::steady_clock::now();
    f.UpdateWithDataAxis(d, feed.hw);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_RefreshAfterManySamples(benchmark::State& state) {
    EnsureApplication();
    TTStatusAxisForm few(nullptr, 2), many(nullptr, 1);
    Feed feedFew, feedMany;
    for (int i = 0; i < 100000; ++i) many.UpdateWithDataAxis(feedMany.Next(), feedMany.hw);
    std::vector<double> tFew, tMany;
    for (auto _ : state) {
        few.ResetStats();
        for (int i = 0; i < 10; ++i) few.UpdateWithDataAxis(feedFew.Next(), feedFew.hw);
        tFew.push_back(TimedRefresh(few, feedFew));
        tMany.push_back(TimedRefresh(many, feedMany));
        state.SetIterationTime((tFew.back() + tMany.back()) * 1e-6);
    }
    const double a = Median(tFew), b = Median(tMany);
    state.counters["after10_us"] = a;
    state.counters["after100000_us"] = b;
    state.counters["samples"] = static_cast<double>(many.Stats().Count());
    state.counters["ratio"] = b / a;
}
BENCHMARK(BM_RefreshAfterManySamples)->UseManualTime()->Iterations(3000);

}  // namespace

int main(int argc, char** argv) {
    return zarvik::bench::RunBenchmarksInWidgetApplication(argc, argv, "bench_axis_status");
}
