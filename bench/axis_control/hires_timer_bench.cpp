// Lateness of THiResTimer ticks beside a bare clock_nanosleep loop.
//
// Each row runs, at the same time and for the same span, one timer and one bare
// loop (an absolute-deadline clock_nanosleep at the same priority: the limit of
// this machine, its grid half a period apart) at one period, idle or with all
// other cores spinning. Lateness
// is the time from a tick's deadline to the moment the handler (or the loop)
// runs. Columns: median, 99th percentile and maximum in microseconds for both,
// and p99_ratio = timer p99 / bare p99 (goal: at most 2).
//
// ZARVIK_BENCH_SECONDS sets the span of each row (default 30).
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "axis_control/timer/hires_timer.h"

namespace {

using zarvik::THiResTimer;
using Clock = std::chrono::steady_clock;

double spanSeconds() {
    const char* s = std::getenv("ZARVIK_BENCH_SECONDS");
    const double v = s ? std::atof(s) : 30.0;
    return v > 0 ? v : 30.0;
}

struct Stats {
    double p50 = 0, p99 = 0, max = 0;
};

Stats summarise(std::vector<double> us) {
    Stats s;
    if (us.empty()) return s;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<std::size_t>(q * double(us.size())))]; };
    s.p50 = at(0.5);
    s.p99 = at(0.99);
    s.max = us.back();
    return s;
}

std::int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

std::vector<double> bareLoop(int periodMs, double seconds) {
    zarvik::SetCurrentThreadPriority(zarvik::TThreadPriority::tpHighest);
    const std::int64_t period = std::int64_t(periodMs) * 1'000'000;
    // Half a period out of phase with the timer running beside it, so the two
    // never compete for a core at the same instant.
    const std::int64_t start = nowNs() + period / 2;
    const std::int64_t end = start + std::int64_t(seconds * 1e9);
    std::vector<double> lateness;
    for (std::int64_t due = start + period; due <= end; due += period) {
        timespec ts{static_cast<time_t>(due / 1'000'000'000), static_cast<long>(due % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) != 0) {
        }
        lateness.push_back(double(nowNs() - due) / 1000.0);
    }
    return lateness;
}

void BM_TimerLateness(benchmark::State& state) {
    const int periodMs = static_cast<int>(state.range(0));
    const bool loaded = state.range(1) != 0;
    const double seconds = spanSeconds();

    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> spinners;
        if (loaded) {
            const unsigned others = std::max(1u, std::thread::hardware_concurrency()) - 1;
            for (unsigned i = 0; i < others; ++i)
                spinners.emplace_back([&] {
                    volatile std::uint64_t x = 0;
                    while (!stop.load(std::memory_order_relaxed)) x = x + 1;
                });
        }

        std::mutex m;
        std::vector<double> timerLateness;
        timerLateness.reserve(std::size_t(seconds * 1000.0 / periodMs) + 16);
        THiResTimer timer("bench");
        timer.SetInterval(periodMs);
        timer.SetOnTimer([&](THiResTimer& t) {
            const double late = double((Clock::now() - t.ScheduledTime()).count()) / 1000.0;
            std::lock_guard g(m);
            timerLateness.push_back(late);
        });

        std::vector<double> bare;
        std::thread bareThread([&] { bare = bareLoop(periodMs, seconds); });
        timer.SetEnabled(true);
        bareThread.join();
        timer.SetEnabled(false);

        stop = true;
        for (auto& t : spinners) t.join();

        const Stats ts = summarise(timerLateness);
        const Stats bs = summarise(bare);
        state.counters["timer_p50_us"] = ts.p50;
        state.counters["bare_p50_us"] = bs.p50;
        state.counters["timer_p99_us"] = ts.p99;
        state.counters["bare_p99_us"] = bs.p99;
        state.counters["timer_max_us"] = ts.max;
        state.counters["bare_max_us"] = bs.max;
        state.counters["p99_ratio"] = bs.p99 > 0 ? ts.p99 / bs.p99 : 0.0;
        state.counters["ticks"] = double(timerLateness.size());
    }
}

// Arguments: period in ms, other cores loaded (0 idle, 1 loaded).
BENCHMARK(BM_TimerLateness)
    ->ArgNames({"period_ms", "loaded"})
    ->Args({10, 0})
    ->Args({250, 0})
    ->Args({10, 1})
    ->Args({250, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
