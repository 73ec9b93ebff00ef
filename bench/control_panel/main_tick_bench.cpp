// One refresh tick of the main window against two simulated drives on
// loopback (the three snapshots copied, the J2000 conversion, every read-out
// computed and shown, the drive-fault check), beside the part of it that
// cannot be avoided: the two snapshot copies plus one J2000 conversion, in
// the same run. The tick does much more than that floor (every read-out, the
// fault check), so its goal is on its share of the 250 ms period of an
// Ethernet mount (at most 0.1 %, 0.25 ms); BM_MainTick reports that share and
// its ratio to the floor.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/quiet_console.h"
#include "axis_control/axis/ion_module_drive.h"
#include "bench/control_panel/bench_application.h"
#include "control_panel/main_window/main_form.h"
#include "control_panel/shell/qt_dispatcher.h"
#include "foundations/helpers/command_line.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "platform/dispatcher.h"
#include "platform/user_prompt.h"
#include "simulators/drive/drive_server.h"
#include "tests/platform/scratch_settings_db.h"
#include "tests/support/test_axis_settings.h"

namespace {

using namespace zarvik;

struct Rig {
    // First in, last out: the command thread has ended before the output is back.
    bench::QuietConsole quiet;
    scratch::SettingsDb db;
    QtDispatcher dispatcher;
    platform::ScriptedPrompt prompt;
    sim::SimulatedDrive sim1{sim::SimulatedDrive::Options{}}, sim2{sim::SimulatedDrive::Options{}};
    std::unique_ptr<TMainForm> window;

    Rig() {
        bench::EnsureApplication();
        platform::setDispatcher(&dispatcher);
        platform::setUserPrompt(&prompt);
        SetProgramArguments({"Zarvik_ASTRO_ASCOM_control"});
        WriteRegisteryValue("\\General\\", "LogFile", false);
        WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Equatorial_GermanMount});
        PMDEther_SetDefaultTimings({2000, 2000, 0});
        PMDSetResetCheckPauseMs(0);
        T_IONModule::SetPauses({0, 0, 0, 0});
        sim1.start();
        sim2.start();
        THardware_Parameters a1 = testing::TestAxisSettings(), a2 = testing::TestAxisSettings();
        a1.IPStr = sim1.endpoint();
        a2.IPStr = sim2.endpoint();
        for (const THardware_Parameters* hw : {&a1, &a2}) {
            TIONModuleDrive d;
            d.SetAxisNum(nAxis1);
            d.SetAxisSettings(hw->CurrentLoopParam, hw->PositionLoopPID, hw->CommutParameters, hw->ParamsMiscION,
                              "x");
            d.InitializeION(Interf_ETH_ION, hw->IPStr, 0, "x", ForceReset, nullptr);
            d.Module().SetPhasing_as_Established();
            d.CloseAllComs();
        }
        TMainFormHooks hooks;
        hooks.DebuggerMode = [] { return false; };
        hooks.DeveloperUser = [] { return false; };
        hooks.AscomClientCount = [] { return std::uint16_t{0}; };
        hooks.MessageFront = [](const std::string&) {};
        window = std::make_unique<TMainForm>(std::move(hooks));
        {
            std::lock_guard g(ProcessRecordsLock());
            HardwareParametersAxis1 = a1;
            HardwareParametersAxis2 = a2;
            GeneralParameters.MaxAcc_deg_sec2 = 1.0;
            GeneralParameters.IsAbsoluteEnc = false;
            GeneralParameters.AbsAccelePosParams.Enabled = false;
            GeneralParameters.startupMount = Use_Unpark;
            PointingModelSettingsEQ.Enabled = false;
            PublishRecords();
        }
        window->DoConnect(false);
        dispatcher.serveUntil([&] { return window->EventAllStarted.IsSet() && window->m_Connected(); },
                              std::chrono::seconds(30));
        // The window's own timer stays out of the way: ticks are made here.
        window->TimerMain->stop();
    }
    ~Rig() {
        window->WaitDisconnect();
        window.reset();
        sim1.stop();
        sim2.stop();
        platform::setUserPrompt(nullptr);
        platform::setDispatcher(nullptr);
    }
};

// Both rows time each iteration themselves (manual time) and report those
// times; the tick's ratio to its floor is taken from the very same times,
// so the counter and the ratio of the two rows' figures are one figure.
double gFloorUs = 0;

using Clock = std::chrono::steady_clock;

// Reports the iteration's time and adds it to Total (microseconds).
void Timed(benchmark::State& State, Clock::time_point From, double& Total) {
    const double s = std::chrono::duration<double>(Clock::now() - From).count();
    State.SetIterationTime(s);
    Total += s * 1e6;
}

void BM_SnapshotsAndJ2000(benchmark::State& state) {
    Rig rig;
    TMainForm& w = *rig.window;
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w.AxisThreadRunner->RetrieveInfosAXIS(w.AxisInfosData1, w.AxisInfosData2);
        w.AxisThreadRunner->RetrieveInfos_ASTRO(w.Infos_Astro);
        benchmark::DoNotOptimize(w.RADECtranfos->ConvertRADECobs_to_RADEC2000(
            AxisNowUTC(), w.Infos_Astro.Alpha_Apparent, w.Infos_Astro.Delta_Apparent));
        Timed(state, t0, total);
    }
    if (state.iterations() > 0) gFloorUs = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SnapshotsAndJ2000)->Unit(benchmark::kMicrosecond)->Iterations(400)->UseManualTime();

void BM_MainTick(benchmark::State& state) {
    Rig rig;
    TMainForm& w = *rig.window;
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        w.TimerMainThreadTimer();
        Timed(state, t0, total);
    }
    const double tickUs = state.iterations() > 0 ? total / static_cast<double>(state.iterations()) : 0.0;
    if (gFloorUs > 0) state.counters["ratio_to_floor"] = tickUs / gFloorUs;
    state.counters["share_of_250ms_pct"] = tickUs / 2500.0;
}
BENCHMARK(BM_MainTick)->Unit(benchmark::kMicrosecond)->Iterations(400)->UseManualTime();

}  // namespace
