#pragma once
// The command thread tracking against two simulated drives on loopback, with
// its timers at their service periods: drives set up and phased by an earlier
// connection, so the start resumes; a first rate update done.
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <memory>

#include "bench/quiet_console.h"
#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/manual_event.h"
#include "axis_control/timer/thread_priority.h"
#include "foundations/records/mount_records.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "platform/dispatcher.h"
#include "simulators/drive/drive_server.h"
#include "tests/support/test_axis_settings.h"

namespace zarvik::bench {

inline double SteadyNowSec() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A simulated drive standing for the real one, which sits outside the
// computer: the load a row puts on the computer does not slow its answers
// (its worker runs above the ordinary threads, where the system allows).
inline sim::SimulatedDrive::Options HardwareDriveOptions() {
    sim::SimulatedDrive::Options o;
    o.onWorkerStart = [] { SetCurrentThreadPriority(TThreadPriority::tpTimeCritical); };
    return o;
}

// Median, 95th and 99th percentiles and maximum of a set of figures.
struct Percentiles {
    double p50 = 0, p95 = 0, p99 = 0, max = 0;
};
inline Percentiles Summarise(std::vector<double> v) {
    Percentiles s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const auto at = [&](double q) { return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))]; };
    s.p50 = at(0.5);
    s.p95 = at(0.95);
    s.p99 = at(0.99);
    s.max = v.back();
    return s;
}

// The link's pauses shortened, both simulated drives started and set up and
// phased by an earlier connection (a start resumes), the axes' settings of
// `param` pointed at them.
inline void StartPhasedDrives(sim::SimulatedDrive& sim1, sim::SimulatedDrive& sim2, TParamInitRunner& param) {
    PMDEther_SetDefaultTimings({2000, 2000, 0});
    PMDSetResetCheckPauseMs(0);
    T_IONModule::SetPauses({0, 0, 0, 0});
    sim1.start();
    sim2.start();
    param.HWParam_Axe1.IPStr = sim1.endpoint();
    param.HWParam_Axe2.IPStr = sim2.endpoint();
    for (const THardware_Parameters* hw : {&param.HWParam_Axe1, &param.HWParam_Axe2}) {
        TIONModuleDrive d;
        d.SetAxisNum(nAxis1);
        d.SetAxisSettings(hw->CurrentLoopParam, hw->PositionLoopPID, hw->CommutParameters, hw->ParamsMiscION,
                          hw->Name);
        d.InitializeION(Interf_ETH_ION, hw->IPStr, 0, hw->Name, ForceReset, nullptr);
        d.Module().SetPhasing_as_Established();
        d.CloseAllComs();
    }
}

// The floor of a timed drive command, measured in the same minutes as the row
// it stands beside: started before the row and stopped after it, a thread at
// the row's priority sleeps to an absolute deadline on the steady clock (as a
// pulse's end and a pass's sample wake on their timers) and sends one
// velocity command over its own link to a simulated drive of its own; each
// sample is the time from the deadline to the drive's receipt, ms. Its wakes
// come every `Period` over the row's whole span (a few hundred to a few
// thousand of them: the percentile is the machine's, not one wake's luck); a
// wake takes a tenth of a millisecond, so it hardly loads the row.
class ConcurrentFloor {
public:
    explicit ConcurrentFloor(TThreadPriority Priority = TThreadPriority::tpHighest,
                             std::chrono::milliseconds Period = std::chrono::milliseconds(20))
        : drive_(HardwareDriveOptions()) {
        drive_.start();
        std::string message;
        if (PMDSetupAxisInterface_Ether(h_, 0, drive_.endpoint(), message, "AXE") != 0) return;
        linked_ = true;
        worker_ = std::thread([this, Priority, Period] {
            SetCurrentThreadPriority(Priority);
            auto deadline = std::chrono::steady_clock::now();
            for (int k = 0; !stop_.load() && k < int(sim::SimDriveCore::HistoryLimit); ++k) {
                deadline += Period;
                std::this_thread::sleep_until(deadline);
                if (stop_.load()) return;
                deadlines_.push_back(std::chrono::duration<double>(deadline.time_since_epoch()).count());
                PMDSetVelocity(h_, 1000 + k % 2);
            }
        });
    }
    ~ConcurrentFloor() { Stop(); }
    ConcurrentFloor(const ConcurrentFloor&) = delete;
    ConcurrentFloor& operator=(const ConcurrentFloor&) = delete;

    // Ends the wakes; the samples, ms (the k-th command received answers the
    // k-th deadline: one link, one command per wake).
    std::vector<double> Stop() {
        if (!stopped_) {
            stopped_ = true;
            stop_ = true;
            if (worker_.joinable()) worker_.join();
            std::size_t k = 0;
            for (const auto& r : drive_.history())
                if (r.opcode == PMDOpcode::SetVelocity && k < deadlines_.size())
                    samples_.push_back((r.time - deadlines_[k++]) * 1000.0);
            if (linked_) PMDCloseAxisInterface_Ether(h_);
            drive_.stop();
        }
        return samples_;
    }

private:
    sim::SimulatedDrive drive_;
    PMDAxisHandle h_;
    bool linked_ = false;
    std::atomic<bool> stop_{false};
    bool stopped_ = false;
    std::vector<double> deadlines_;  // the worker's, read after its join
    std::vector<double> samples_;
    std::thread worker_;
};

struct Rig {
    // First in, last out: the command thread has ended before the output is back.
    bench::QuietConsole quiet;
    platform::QueueDispatcher queue;
    sim::SimulatedDrive sim1{HardwareDriveOptions()}, sim2{HardwareDriveOptions()};
    TManualEvent started;
    std::unique_ptr<TAxisThreadRunner> runner;

    Rig() {
        platform::setDispatcher(&queue);
        TParamInitRunner param;
        param.HWParam_Axe1 = testing::TestAxisSettings();
        param.HWParam_Axe1.Name = "Alpha";
        param.HWParam_Axe2 = testing::TestAxisSettings();
        param.HWParam_Axe2.Name = "Delta";
        StartPhasedDrives(sim1, sim2, param);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MaxAcc_deg_sec2 = 1.0;
            GeneralParameters.startupMount = Use_Unpark;
            GeneralParameters.ParkInfos.WasParked = false;
            GeneralParameters.AbsAccelePosParams.Enabled = false;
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
        runner->Start();
        started.WaitServing(std::chrono::seconds(30));
        // A pulse needs the tracking velocity of a first rate update.
        queue.serveUntil(
            [&] {
                TSpeedVariableInfos v;
                runner->RetrieveVarSpeed(v);
                return v.LastDate > 0.0;
            },
            std::chrono::seconds(30));
    }
    ~Rig() {
        runner->Disconnect();
        runner.reset();
        sim1.stop();
        sim2.stop();
        platform::setDispatcher(nullptr);
    }
};

}  // namespace zarvik::bench
