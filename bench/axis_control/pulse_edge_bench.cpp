// Edge accuracy of guide pulses, seen from the drive: the command thread
// tracks against two simulated drives on loopback with its timers at their
// service periods, and pulses of a given length are asked on axis 1 one after
// the other. The drive stamps every command on receipt (the same steady clock
// as the caller), so each pulse gives:
//   start_ms  the time from the request to the drive's receipt of the pulse velocity,
//   end_ms    the time from the request's end (request + length) to the receipt
//             of the tracking velocity,
//   length_err_ms  received length - asked length (negative: a short pulse).
// Counters give the median, 99th percentile and maximum of each over the
// pulses of a row (of the length error also its minimum, the shortest), "missed" the pulses whose two edges the drive did not
// both receive. Goal: every edge within 15 ms, with the computer busy: twice
// as many spinning threads as it has cores run beside the row (bounded,
// stopped at its end). Beside it, in the same minutes and under the same
// load: the floor (bench::ConcurrentFloor: a thread at the pulse's priority
// woken by its timer every 20 ms sends one drive command, timed from its
// deadline to the drive's receipt: floor_p50_ms, floor_p99_ms, floor_max_ms)
// and the system's load average at the row's end (load_1min).
//
// ZARVIK_BENCH_PULSES sets the pulses per row (default 40).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "foundations/records/mount_records.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "platform/dispatcher.h"
#include "simulators/drive/drive_server.h"
#include "bench/axis_control/busy_cores.h"
#include "bench/axis_control/simulated_mount_rig.h"

namespace zarvik {
namespace {

using bench::Rig;

int pulsesPerRow() {
    const char* s = std::getenv("ZARVIK_BENCH_PULSES");
    const int v = s ? std::atoi(s) : 40;
    return v > 0 ? v : 40;
}

double steadyNow() { return bench::SteadyNowSec(); }
using Summary = bench::Percentiles;
Summary summarise(std::vector<double> v) { return bench::Summarise(std::move(v)); }

void BM_PulseEdges(benchmark::State& state) {
    const int lengthMs = static_cast<int>(state.range(0));
    Rig rig;
    std::vector<double> startMs, endMs, lengthErrMs, floorMs;
    int missed = 0;
    unsigned busy = 0;
    double load = 0.0;
    for (auto _ : state) {
        const bench::BusyCores cores;
        busy = cores.Count();
        bench::ConcurrentFloor concurrentFloor;
        for (int n = 0; n < pulsesPerRow(); ++n) {
            // Half the pulses up, half down.
            const int signedMs = n % 2 ? -lengthMs : lengthMs;
            rig.sim1.clearHistory();
            // The tracking velocity in force; the pulse's velocity is off it
            // by the guide rate (a tracking step's is off by far less).
            const std::int32_t tracking = rig.sim1.axisState(0).active.velocity;
            const double offset = std::fabs(rig.runner->Axis(1)->ConvertToRawSpeed(rig.runner->Guiderate_Axis1()));
            const double asked = steadyNow();
            rig.runner->DO_PulseGuideAxe1(signedMs);
            rig.queue.serveUntil([&] { return !rig.runner->IsPulseGuiding(); }, std::chrono::seconds(30));
            // The pulse's own velocity words: the first one that far from the
            // tracking velocity starts it, the next velocity ends it; tracking
            // steps before it are not its start.
            std::vector<double> times;
            for (const auto& r : rig.sim1.history()) {
                if (r.opcode != PMDOpcode::SetVelocity || r.time < asked) continue;
                const auto word = static_cast<std::int32_t>((std::uint32_t(r.data[0]) << 16) | r.data[1]);
                if (times.empty() && std::fabs(double(word) - double(tracking)) < offset / 2.0) continue;
                times.push_back(r.time);
            }
            if (times.size() < 2) {
                ++missed;
                continue;
            }
            startMs.push_back((times[0] - asked) * 1000.0);
            endMs.push_back((times[1] - asked) * 1000.0 - lengthMs);
            lengthErrMs.push_back((times[1] - times[0]) * 1000.0 - lengthMs);
            // Tracking takes over between two pulses, as between an autoguider's frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        floorMs = concurrentFloor.Stop();
        if (::getloadavg(&load, 1) != 1) load = 0.0;
    }
    const auto put = [&](const char* name, const std::vector<double>& v) {
        const Summary s = summarise(v);
        state.counters[std::string(name) + "_p50"] = s.p50;
        state.counters[std::string(name) + "_p99"] = s.p99;
        state.counters[std::string(name) + "_max"] = s.max;
    };
    put("start_ms", startMs);
    put("end_ms", endMs);
    put("length_err_ms", lengthErrMs);
    state.counters["length_err_ms_min"] =
        lengthErrMs.empty() ? 0.0 : *std::min_element(lengthErrMs.begin(), lengthErrMs.end());
    state.counters["missed"] = missed;
    const Summary f = summarise(floorMs);
    state.counters["floor_p50_ms"] = f.p50;
    state.counters["floor_p99_ms"] = f.p99;
    state.counters["floor_max_ms"] = f.max;
    state.counters["busy_threads"] = busy;
    state.counters["load_1min"] = load;
}
BENCHMARK(BM_PulseEdges)->Arg(100)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace zarvik
