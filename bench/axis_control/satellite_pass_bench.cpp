// Lateness of the satellite loop's speed changes: a 15 s pass on an
// alt-azimuth mount is followed against two simulated drives, and each speed
// change is timed where the drive received the update that makes it take
// effect, against the date of its trajectory sample. Beside it, in the same run: how late the loop took up
// each sample (the "Delta (sec)" of its CSV log; it waits for a sample due
// before its next 10 ms look), and the bare cost of one speed change on one
// drive (the floor of the sending part), and, through the pass's own minutes
// and under the same load, a thread at the loop's priority woken by its timer
// every 20 ms sending one drive command, timed from its deadline to the
// drive's receipt (bench::ConcurrentFloor, the floor of the lateness:
// floor_p50_ms, floor_p95_ms, floor_p99_ms, floor_max_ms).
//
// Rows: BM_SatellitePassLateness (counters late_mean_ms, late_p95_ms,
// late_max_ms, late_over_15ms, detect_mean_ms, detect_max_ms, changes and
// expected, load_1min; and sent_p50_ms, sent_p95_ms, sent_max_ms: from the
// sample's date to the drive's receipt of the change's write, its first
// command, the program's share of the change, of the floor's own kind),
// BM_SpeedChangeExchange (one speed change, bare).
// Goal: every speed change within 15 ms of its sample's date, with the
// computer busy: twice as many spinning threads as it has cores run beside
// the pass (bounded, stopped at its end); load_1min is the system's load
// average as the pass ends.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/quiet_console.h"
#include "bench/axis_control/busy_cores.h"
#include "bench/axis_control/simulated_mount_rig.h"
#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "platform/dispatcher.h"
#include "simulators/drive/drive_server.h"
#include "tests/support/synthetic_satellite_pass.h"
#include "tests/support/test_axis_settings.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

Clock::time_point ToSystem(TDateTime utc) {
    const double unixSeconds = (utc - 25569.0) * 86400.0;
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(unixSeconds)));
}

struct PassRig {
    // First in, last out: the command thread has ended before the output is back.
    bench::QuietConsole quiet;
    platform::QueueDispatcher queue;
    sim::SimulatedDrive sim1{bench::HardwareDriveOptions()}, sim2{bench::HardwareDriveOptions()};
    TManualEvent started;
    std::unique_ptr<TAxisThreadRunner> runner;
    std::atomic<bool> completed{false};
    std::atomic<Clock::time_point> completeTakenAt{Clock::time_point{}};
    fs::path passes = fs::temp_directory_path() / ("zarvik_pass_bench_" + std::to_string(::getpid()));

    PassRig() {
        platform::setDispatcher(&queue);
        TParamInitRunner param;
        param.HWParam_Axe1 = testing::TestAxisSettings();
        param.HWParam_Axe1.Name = "Alpha";
        param.HWParam_Axe2 = testing::TestAxisSettings();
        param.HWParam_Axe2.Name = "Delta";
        bench::StartPhasedDrives(sim1, sim2, param);
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.AzimuthAppBeforePOM = 2.5;
        last.HauteurAppBeforePOM = 0.6;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MaxAcc_deg_sec2 = 1.0;
            GeneralParameters.startupMount = Use_Unpark;
            GeneralParameters.MounType = Altaz_Mount;
            GeneralParameters.Latitude_Rad = 0.8;
            GeneralParameters.Longitude_Rad = -0.1;
            GeneralParameters.SatellitesTrack.UseVideoTrack = false;
            HardwareParametersAxis1 = param.HWParam_Axe1;
            HardwareParametersAxis2 = param.HWParam_Axe2;
            SatellitePID = {0.1, 0.0, 0.0};
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        runner = std::make_unique<TAxisThreadRunner>(param);
        runner->EventAllStarted = &started;
        runner->Sleep = [](int) {};
        runner->SatellitePassesPath = passes.string() + "/";
        runner->OnCompleteSatSlew = [this](TAxisThreadRunner&) { completed = true; };
        TestHooks(*runner).OrderTakenHook = [this](const TPostedOrder& o) {
            if (o.Order == Order_CompleteSatellitesTrack && completeTakenAt.load() == Clock::time_point{})
                completeTakenAt = Clock::now();
        };
        runner->Start();
        started.WaitServing(std::chrono::seconds(30));
    }
    ~PassRig() {
        runner->Disconnect();
        runner.reset();
        sim1.stop();
        sim2.stop();
        platform::setDispatcher(nullptr);
        std::error_code ec;
        fs::remove_all(passes, ec);
    }
};

// The commands a speed change's write may carry ahead of its speed.
bool LeadsASpeed(std::uint8_t Op) {
    return Op == PMDOpcode::SetAcceleration || Op == PMDOpcode::SetDeceleration || Op == PMDOpcode::SetProfileMode ||
           Op == PMDOpcode::SetOperatingMode;
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * double(v.size() - 1) + 0.5))];
}

// The "Delta (sec)=" values of the loop's CSV log, in milliseconds.
std::vector<double> DetectionDelays(const fs::path& folder) {
    std::vector<double> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (e.path().filename().string().find("ONTIMER_SATELLITES") == std::string::npos) continue;
        std::ifstream in(e.path());
        std::string line;
        while (std::getline(in, line)) {
            const std::string label = "Delta (sec)=,";
            const auto at = line.find(label);
            if (at != std::string::npos) out.push_back(std::stod(line.substr(at + label.size())) * 1000.0);
        }
    }
    return out;
}

void BM_SatellitePassLateness(benchmark::State& state) {
    const int n = 61;  // 15 s
    for (auto _ : state) {
        PassRig rig;
        const bench::BusyCores cores;
        bench::ConcurrentFloor concurrentFloor;
        Tinfos_Astro_Positionner astro;
        rig.runner->RetrieveInfos_ASTRO(astro);
        testing::TSyntheticPass p;
        p.Azimuth0 = astro.AzimuthApp + 0.3 * kDegToRad;
        p.Elevation0 = astro.HauteurApp + 0.2 * kDegToRad;
        p.Heading = 0.4;
        p.RateRadPerSec = 0.5 * kDegToRad;
        p.Start = NowUTC() + 5.0 / 86400.0;
        p.Samples = n;
        const TASatelliteTrackingStruc pass = testing::MakeSyntheticPass(p);
        rig.runner->SetTrackingSatelliteData("BENCH", pass, false, UnknowSideOfPier);
        rig.runner->PrepareForSatelliteTrack();
        if (!rig.queue.serveUntil([&] { return rig.completed.load(); }, std::chrono::seconds(40))) {
            state.SkipWithError("the pass did not complete");
            return;
        }
        double load = 0.0;
        if (::getloadavg(&load, 1) != 1) load = 0.0;
        state.counters["load_1min"] = load;
        const bench::Percentiles floor = bench::Summarise(concurrentFloor.Stop());
        state.counters["floor_p50_ms"] = floor.p50;
        state.counters["floor_p95_ms"] = floor.p95;
        state.counters["floor_p99_ms"] = floor.p99;
        state.counters["floor_max_ms"] = floor.max;
        std::vector<double> late, sent;
        std::size_t changes = 0;
        const Clock::time_point from = ToSystem(pass[0].DateUTC) - std::chrono::milliseconds(5);
        const Clock::time_point to = rig.completeTakenAt.load();
        for (sim::SimulatedDrive* s : {&rig.sim1, &rig.sim2}) {
            // A change takes effect with the update that follows its speed;
            // it left the program with the first command of its write (the
            // ramps' and the mode's commands ahead of the speed).
            std::vector<Clock::time_point> v, first;
            std::optional<Clock::time_point> speedSet;
            const auto history = s->history();
            for (std::size_t i = 0; i < history.size(); ++i) {
                const auto& r = history[i];
                if (r.received < from || r.received >= to) continue;
                if (r.opcode == PMDOpcode::SetVelocity) {
                    std::size_t j = i;
                    while (j > 0 && LeadsASpeed(history[j - 1].opcode) && history[j - 1].received >= from) --j;
                    speedSet = history[j].received;
                }
                if (r.opcode == PMDOpcode::Update && speedSet) {
                    v.push_back(r.received);
                    first.push_back(*speedSet);
                    speedSet.reset();
                }
            }
            changes += v.size();
            for (std::size_t k = 0; k < v.size() && k < pass.size(); ++k) {
                const Clock::time_point date = ToSystem(pass[k].DateUTC);
                late.push_back(std::chrono::duration<double, std::milli>(v[k] - date).count());
                sent.push_back(std::chrono::duration<double, std::milli>(first[k] - date).count());
            }
        }
        const std::vector<double> detect = DetectionDelays(rig.passes);
        double sum = 0.0;
        for (double x : late) sum += x;
        double dsum = 0.0;
        for (double x : detect) dsum += x;
        state.counters["changes"] = double(changes);
        state.counters["expected"] = double(2 * (n - 1));
        state.counters["late_mean_ms"] = late.empty() ? 0.0 : sum / double(late.size());
        state.counters["late_p50_ms"] = Percentile(late, 0.5);
        state.counters["late_p95_ms"] = Percentile(late, 0.95);
        state.counters["late_max_ms"] = late.empty() ? 0.0 : *std::max_element(late.begin(), late.end());
        state.counters["sent_p50_ms"] = Percentile(sent, 0.5);
        state.counters["sent_p95_ms"] = Percentile(sent, 0.95);
        state.counters["sent_max_ms"] = sent.empty() ? 0.0 : *std::max_element(sent.begin(), sent.end());
        state.counters["late_over_15ms"] = double(std::count_if(late.begin(), late.end(), [](double x) { return x > 15.0; }));
        state.counters["detect_mean_ms"] = detect.empty() ? 0.0 : dsum / double(detect.size());
        state.counters["detect_max_ms"] = detect.empty() ? 0.0 : *std::max_element(detect.begin(), detect.end());
    }
}
BENCHMARK(BM_SatellitePassLateness)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// One speed change of one axis (what the loop sends per axis and sample).
void BM_SpeedChangeExchange(benchmark::State& state) {
    PassRig rig;
    TAxisSingle* a = rig.runner->Axis(1);
    double v = 0.0, acc = 0.0;
    int k = 0;
    for (auto _ : state) a->SetAxisSpeedAccFast(100.0 + (k++ % 2), v, acc);
}
BENCHMARK(BM_SpeedChangeExchange)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
}  // namespace zarvik
