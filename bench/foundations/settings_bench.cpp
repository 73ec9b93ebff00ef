// Cost of the settings store on the paths that run often: the status timer's
// save of the last known position and the reference (about 30 values, four
// times a second) and a full load of the general settings. The tick is
// 250 ms; the save must stay far below it (p99 at most a tenth of it). The
// save is one transaction, so one sync of the settings file: its floor is a
// page written and synced between two saves.
#include "foundations/settings/general_settings.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"
#include "platform/settings_store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace zarvik;

// A store of its own in a scratch folder, removed afterwards.
class ScratchStore {
public:
    ScratchStore() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zarvik_settings_bench_XXXXXX").string();
        if (mkdtemp(tmpl.data())) dir_ = tmpl;
        ::setenv("ZARVIK_SETTINGS_DB", (dir_ / "settings.sqlite3").c_str(), 1);
        std::string docs = (dir_ / "docs").string();
        ::setenv("XDG_DOCUMENTS_DIR", docs.c_str(), 1);
    }
    ~ScratchStore() {
        ::unsetenv("ZARVIK_SETTINGS_DB");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

private:
    std::filesystem::path dir_;
};

// Median and 99th percentile of the timed iterations, in milliseconds.
void ReportPercentiles(benchmark::State& state, std::vector<double>& ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
}

void StatusTimerSave(benchmark::State& state) {
    ScratchStore scratch;
    TAxisInfosData axis1, axis2;
    Tinfos_Astro_Positionner astro;
    TReferenceAstro_Pos ref;
    astro.DateUTC = 46000.25;
    astro.Alpha_AppNFlip = 1.234;
    astro.Delta_AppNFlip = 0.5;
    astro.AzimuthAppBeforePOM = 3.0;
    astro.HauteurAppBeforePOM = 0.7;
    ref.DateRef = 46000.2;
    // The floor in the same minutes: one write and sync of a page between
    // two saves, on the same disk (a sync's time follows the other work on
    // the disk from one minute to the next).
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("zarvik_save_floor_" + std::to_string(::getpid()) + ".bin");
    FILE* f = std::fopen(file.c_str(), "wb");
    std::vector<char> page(4096, 'x');
    std::vector<double> ms, floor;
    for (auto _ : state) {
        axis1.CodeurCount += 1000;
        axis2.CodeurCount -= 1000;
        astro.DateUTC += 0.25 / 86400;
        const auto t0 = std::chrono::steady_clock::now();
        SettingsTransaction tick;
        SaveLastKnownInfos(axis1, axis2, astro);
        SavePositionReference(ref, Altaz_Mount);
        tick.Commit();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (f == nullptr) continue;
        state.PauseTiming();
        const auto s0 = std::chrono::steady_clock::now();
        std::fwrite(page.data(), 1, page.size(), f);
        std::fflush(f);
        fdatasync(fileno(f));
        floor.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s0).count());
        state.ResumeTiming();
    }
    if (f != nullptr) std::fclose(f);
    std::error_code ec;
    std::filesystem::remove(file, ec);
    ReportPercentiles(state, ms);
    if (!floor.empty()) {
        std::sort(floor.begin(), floor.end());
        state.counters["floor_median_ms"] = floor[floor.size() / 2];
        state.counters["floor_p99_ms"] = floor[std::min(floor.size() - 1, floor.size() * 99 / 100)];
    }
}
BENCHMARK(StatusTimerSave)->Unit(benchmark::kMicrosecond)->Iterations(400);

void GeneralSettingsLoad(benchmark::State& state) {
    ScratchStore scratch;
    SaveGeneralParameters();  // a store holding every value, as after the first run
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        LoadGeneralParameters(0, 800, 600);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    ReportPercentiles(state, ms);
}
BENCHMARK(GeneralSettingsLoad)->Unit(benchmark::kMicrosecond)->Iterations(400);

// The machine's own floor for a durable commit: one write and fdatasync of a page.
void DiskSyncFloor(benchmark::State& state) {
    ScratchStore scratch;
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "zarvik_sync_floor.bin";
    FILE* f = std::fopen(file.c_str(), "wb");
    std::vector<char> page(4096, 'x');
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::fwrite(page.data(), 1, page.size(), f);
        std::fflush(f);
        fdatasync(fileno(f));
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::fclose(f);
    std::filesystem::remove(file);
    ReportPercentiles(state, ms);
}
BENCHMARK(DiskSyncFloor)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
