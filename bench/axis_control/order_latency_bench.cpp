// Time from an order to the first drive command it causes: the command thread
// tracks against two simulated drives on loopback, and the test alternates
// StopSideralMvt and ReturnSideralMvt; each gives the time from the call to
// the drive's receipt of the first velocity command at or after it (the drive
// stamps every command on receipt with the caller's steady clock).
//
// The floor, in the same minutes (bench::ConcurrentFloor): beside the orders,
// a thread at the command thread's priority wakes on a timer and sends one
// velocity command over its own link to a third simulated drive (the wake-up
// and the exchange the order cannot do without), every 20 ms.
//
// Counters: p50, p99 and max in milliseconds of both; p50_ratio = order p50 /
// floor p50. ZARVIK_BENCH_ORDERS sets the orders per row (default 40).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "axis_control/runner/manual_event.h"
#include "bench/axis_control/simulated_mount_rig.h"

namespace zarvik {
namespace {

int ordersPerRow() {
    const char* s = std::getenv("ZARVIK_BENCH_ORDERS");
    const int v = s ? std::atoi(s) : 40;
    return v > 0 ? v : 40;
}

double steadyNow() { return bench::SteadyNowSec(); }
using Stats = bench::Percentiles;
Stats summarise(std::vector<double> v) { return bench::Summarise(std::move(v)); }

// The first velocity command either drive received at or after `asked`, in ms.
double firstVelocityMs(bench::Rig& rig, double asked) {
    double first = -1.0;
    for (sim::SimulatedDrive* s : {&rig.sim1, &rig.sim2})
        for (const auto& r : s->history())
            if (r.opcode == PMDOpcode::SetVelocity && r.time >= asked && (first < 0 || r.time < first)) first = r.time;
    return first < 0 ? -1.0 : (first - asked) * 1000.0;
}

void BM_OrderToFirstDriveCommand(benchmark::State& state) {
    bench::Rig rig;
    std::vector<double> order, floor;
    int missed = 0;
    for (auto _ : state) {
        bench::ConcurrentFloor concurrentFloor;
        for (int n = 0; n < ordersPerRow(); ++n) {
            const bool stopping = n % 2 == 0;
            rig.sim1.clearHistory();
            rig.sim2.clearHistory();
            const double asked = steadyNow();
            if (stopping)
                rig.runner->StopSideralMvt();
            else
                rig.runner->ReturnSideralMvt();
            const TGlobalStatus want = stopping ? Gstat_Stopped : Gstat_Tracking;
            rig.queue.serveUntil([&] { return rig.runner->GlobalStatus.load() == want; }, std::chrono::seconds(10));
            rig.queue.serveUntil([] { return false; }, std::chrono::milliseconds(50));
            const double ms = firstVelocityMs(rig, asked);
            if (ms < 0)
                ++missed;
            else
                order.push_back(ms);
        }
        floor = concurrentFloor.Stop();
    }
    const Stats o = summarise(order);
    const Stats f = summarise(floor);
    state.counters["order_p50_ms"] = o.p50;
    state.counters["order_p99_ms"] = o.p99;
    state.counters["order_max_ms"] = o.max;
    state.counters["floor_p50_ms"] = f.p50;
    state.counters["floor_p99_ms"] = f.p99;
    state.counters["floor_max_ms"] = f.max;
    state.counters["p50_ratio"] = f.p50 > 0 ? o.p50 / f.p50 : 0.0;
    state.counters["missed"] = missed;
}
BENCHMARK(BM_OrderToFirstDriveCommand)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zarvik
