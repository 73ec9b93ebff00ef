// One status tick of the command thread (power check, both drives read, sky
// position, last position stored) against two simulated drives on loopback,
// beside the drive exchanges the tick makes done bare (the floor).
//
// Rows: BM_StatusTick (the whole tick) and BM_DriveExchangesOnly (the same
// reads of both drives, nothing else), 400 ticks each on a fresh connection,
// spaced as the timer spaces them; BM_StatusTickWithoutStore leaves out the
// hand-over of the position to the settings writer. Goal: tick ≤ 1.3 × exchanges, and far
// below the 250 ms period.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <memory>

#include "bench/quiet_console.h"
#include "bench/axis_control/simulated_mount_rig.h"
#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "foundations/records/mount_records.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "platform/dispatcher.h"
#include "simulators/drive/drive_server.h"

namespace zarvik {

struct TRunnerBenchAccess {
    static void Tick(TAxisThreadRunner& r, bool Store = true) {
        r.FStatusRead.CheckDrivesPower();
        r.FStatusRead.GetinfosAxes(Store);
    }
};

namespace {

THardware_Parameters AxisSettings(const std::string& name, const std::string& endpoint) {
    THardware_Parameters p;
    p.Name = name;
    p.IPStr = endpoint;
    p.TypeInterface = Interf_ETH_ION;
    p.DirPositif = true;
    p.MaxSpeedDegSec = 5.0;
    p.CurrentLoopParam = {100, 20, 300, Classic_loop};
    p.PositionLoopPID.Kp = 250;
    p.ParamsMiscION.NbStepsPerTour = 96'000'000;
    p.ParamsMiscION.MaxTrackingError = 10000;
    p.ParamsMiscION.MaxCurrentAllowablePrct = 50.0;
    p.CommutParameters.NbPoles = 8;
    p.CommutParameters.Steps_PerPole = 4000;
    return p;
}

struct Rig {
    // First in, last out: the command thread has ended before the output is back.
    bench::QuietConsole quiet;
    platform::QueueDispatcher queue;
    sim::SimulatedDrive sim1{sim::SimulatedDrive::Options{}}, sim2{sim::SimulatedDrive::Options{}};
    TManualEvent started;
    std::unique_ptr<TAxisThreadRunner> runner;

    Rig() {
        platform::setDispatcher(&queue);
        TParamInitRunner param;
        param.HWParam_Axe1 = AxisSettings("Alpha", "");
        param.HWParam_Axe2 = AxisSettings("Delta", "");
        bench::StartPhasedDrives(sim1, sim2, param);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MaxAcc_deg_sec2 = 1.0;
            GeneralParameters.startupMount = Use_Unpark;
            GeneralParameters.MounType = Equatorial_GermanMount;
            GeneralParameters.Latitude_Rad = 0.8;
            GeneralParameters.Longitude_Rad = -0.1;
            HardwareParametersAxis1 = param.HWParam_Axe1;
            HardwareParametersAxis2 = param.HWParam_Axe2;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        runner = std::make_unique<TAxisThreadRunner>(param);
        runner->EventAllStarted = &started;
        runner->Sleep = [](int) {};
        // The timers stay out of the way: ticks are made here.
        runner->TimerPeriodOverrideMs = 1'000'000;
        runner->Start();
        started.WaitServing(std::chrono::seconds(30));
    }
    ~Rig() {
        runner->Disconnect();
        runner.reset();
        sim1.stop();
        sim2.stop();
        platform::setDispatcher(nullptr);
    }
};

// Ticks come 20 ms apart (250 ms in service), out of the timing: the store
// of one tick is written before the next, as in service.
void Spacing(benchmark::State& state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    state.ResumeTiming();
}

void BM_StatusTick(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        Spacing(state);
        TRunnerBenchAccess::Tick(*rig.runner);
    }
}
BENCHMARK(BM_StatusTick)->Unit(benchmark::kMicrosecond)->Iterations(400);

// The same without storing the position (what the store costs).
void BM_StatusTickWithoutStore(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        Spacing(state);
        TRunnerBenchAccess::Tick(*rig.runner, false);
    }
}
BENCHMARK(BM_StatusTickWithoutStore)->Unit(benchmark::kMicrosecond)->Iterations(400);

void BM_DriveExchangesOnly(benchmark::State& state) {
    Rig rig;
    TAxisSingle* a1 = rig.runner->Axis(1);
    TAxisSingle* a2 = rig.runner->Axis(2);
    for (auto _ : state) {
        Spacing(state);
        for (TAxisSingle* a : {a1, a2}) {
            benchmark::DoNotOptimize(a->DriveObject().GetPositionLoopKp());
            benchmark::DoNotOptimize(a->DriveObject().GetPhasing_as_Established());
        }
        a1->RetrieveInfoAxis();
        a2->RetrieveInfoAxis();
    }
}
BENCHMARK(BM_DriveExchangesOnly)->Unit(benchmark::kMicrosecond)->Iterations(400);

}  // namespace
}  // namespace zarvik
