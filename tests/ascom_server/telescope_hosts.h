/*
 * A test scripts a host through public fields, hands it to the server, and reads back the recorded
 * calls. SimulatedMount overrides the connection, sidereal, unpark and park operations: each
 * records through its FakeHost base, then acts on a real command thread wired to the simulated
 * drives. That thread's events flow back through the Ascom notice functions. Connecting comes
 * first, because operations on the command thread go through the runner pointer that a successful
 * connection publishes. The simulated mount also swaps process-wide settings for its own and puts
 * them back when destroyed.
 */
#pragma once
// Hosts for the Telescope objects in tests:
//  - FakeHost: the window's flag and operations scripted and recorded, with a
//    command thread or none;
//  - MainThreadStandIn: a thread that plays the main thread (a queue
//    dispatcher it serves), so the test's own thread can be a client;
//  - SimulatedMount: a host whose command thread drives two in-process
//    simulated drives on loopback, connected and disconnected as the window
//    does, and whose event handlers give the server its notices.
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ascom_server/telescope.h"
#include "ascom_server/telescope_host.h"
#include "axis_control/axis/ion_module_drive.h"
#include "axis_control/runner/axis_thread_runner.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/pap_math.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "platform/dispatcher.h"
#include "platform/user_prompt.h"
#include "simulators/drive/drive_server.h"
#include "tests/support/test_axis_settings.h"
#include "tests/support/sped_up_sleep.h"

namespace zarvik::ascom::testing {

// Operations record their name before answering, so a refused or failed call still shows in the
// list.
class FakeHost : public ITelescopeHost {
public:
    // Atomic because these two are read and written without taking the lock, while other threads
    // may be calling the host.
    std::atomic<bool> connected{false};
    std::atomic<TAxisThreadRunner*> runner{nullptr};
    // Empty means DoConnect succeeds. Any other text is returned as the error and leaves connected
    // as it was.
    std::string connectError;
    bool trackAccepted = true, stopAccepted = true;

    // Guards the call list and the recorded park and speed values. It is not recursive, and
    // record() takes it too, so an operation must call record() before locking it for its own
    // values.
    std::mutex lock;
    std::vector<std::string> calls;
    double parkAH = 0, parkDec = 0;
    double parkAZ = 0, parkELV = 0;
    double enabledRA = 0, enabledDec = 0;

    bool m_Connected() override { return connected; }
    TAxisThreadRunner* AxisThreadRunner() override { return runner; }
    // The wait flag only changes the recorded name, so a test can tell which form the server used.
    std::string DoConnect(bool wait) override {
        record(wait ? "DoConnect(wait)" : "DoConnect");
        if (connectError.empty()) connected = true;
        return connectError;
    }
    void DoDisConnect_ASCOM_Client() override {
        record("DoDisConnect_ASCOM_Client");
        connected = false;
    }
    bool DoTrackSideral() override {
        record("DoTrackSideral");
        return trackAccepted;
    }
    bool DoStopSideral() override {
        record("DoStopSideral");
        return stopAccepted;
    }
    std::uint64_t DoUnpark() override {
        record("DoUnpark");
        return 0;
    }
    // Values are kept in the units received; the base class converts nothing and returns 0.
    std::uint64_t ASCOM_PrfPark(double ah, double dec) override {
        record("ASCOM_PrfPark");
        std::lock_guard g(lock);
        parkAH = ah;
        parkDec = dec;
        return 0;
    }
    std::uint64_t ASCOM_PrfParkAltAz(double az, double elv) override {
        record("ASCOM_PrfParkAltAz");
        std::lock_guard g(lock);
        parkAZ = az;
        parkELV = elv;
        return 0;
    }
    void EnableSpeeds(double ra, double dec) override {
        record("EnableSpeeds");
        std::lock_guard g(lock);
        enabledRA = ra;
        enabledDec = dec;
    }
    void DisableCustomSpeeds() override { record("DisableCustomSpeeds"); }
    // The text carries the numeric value of the status, for instance "etat 3" for the status whose
    // value is 3.
    std::string GlobalStatusToStr(TGlobalStatus s) override { return "etat " + std::to_string(int(s)); }
    void ShowSetupForm(bool internal) override { record(internal ? "ShowSetupForm(true)" : "ShowSetupForm(false)"); }

    // Returns a copy made under the lock, so the caller can walk it while other threads go on
    // recording.
    std::vector<std::string> callList() {
        std::lock_guard g(lock);
        return calls;
    }
    // Matches whole names: after DoConnect(false), DoConnect(true) and DoConnect(false),
    // count("DoConnect") is 2, because the waiting form is recorded as "DoConnect(wait)".
    int count(const std::string& name) {
        int n = 0;
        for (const auto& c : callList()) n += c == name;
        return n;
    }

private:
    void record(const std::string& name) {
        std::lock_guard g(lock);
        calls.push_back(name);
    }
};

// A thread that owns a queue dispatcher and serves it until destroyed; the
// dispatcher is the process's while it lives.
class MainThreadStandIn {
public:
    // Returns only once the queue exists and is the process's dispatcher, so run() can be used at
    // once. The wait also keeps the local promise alive while the thread refers to it.
    MainThreadStandIn() {
        std::promise<void> ready;
        thread_ = std::thread([this, &ready] {
            platform::QueueDispatcher queue;
            queue_ = &queue;
            platform::setDispatcher(&queue);
            ready.set_value();
            while (!stop_) queue.serveUntil([this] { return stop_.load(); }, std::chrono::milliseconds(20));
            // Calls still queued at the stop are run, repeatedly because one call may queue
            // another. The dispatcher is cleared before the queue goes out of scope.
            while (queue.runPending() > 0) {
            }
            platform::setDispatcher(nullptr);
        });
        ready.get_future().wait();
    }
    ~MainThreadStandIn() {
        stop_ = true;
        thread_.join();
    }
    // Runs a call on this thread and waits for it.
    void run(const std::function<void()>& call) { queue_->invoke(call); }

private:
    std::atomic<bool> stop_{false};
    // Points to an object on the thread's own stack, so it is valid only until the destructor has
    // joined the thread.
    platform::QueueDispatcher* queue_ = nullptr;
    std::thread thread_;
};

// Drive settings for slews that end within a few seconds.
inline THardware_Parameters FastAxisSettings(const std::string& name, const std::string& endpoint) {
    THardware_Parameters p = zarvik::testing::TestAxisSettings();
    p.Name = name;
    p.IPStr = endpoint;
    p.MaxSpeedDegSec = 20.0;
    return p;
}

// The general settings a SimulatedMount runs with, put back at its end.
struct SimulatedMountSettings {
    TMountType MountType = Equatorial_GermanMount;
    // About 45.8 degrees north; the longitude below is about 5.7 degrees east.
    double Latitude_Rad = 0.8;
    double Longitude_Rad = -0.1;  // west positive
    bool AllowMoveIFNTrack = false;
    bool AllowFindHome = false;
};

class SimulatedMount : public FakeHost {
public:
    // Sets the process up for one mount: prompt, link timings, pauses, general records. As these
    // are shared by the whole process, two such mounts must not overlap. The drives are started
    // before their endpoints are read into the settings.
    explicit SimulatedMount(SimulatedMountSettings s = {}) {
        platform::setUserPrompt(&prompt_);
        PMDEther_SetDefaultTimings({2000, 2000, 0});
        PMDSetResetCheckPauseMs(0);
        savedPauses_ = T_IONModule::GetPauses();
        T_IONModule::SetPauses({0, 0, 0, 0});
        sim1_.start();
        sim2_.start();
        {
            // Saving, changing and publishing happen under one hold of the records lock, so
            // another thread that takes it never sees half-changed records.
            std::lock_guard g(ProcessRecordsLock());
            savedGeneral_ = GeneralParameters;
            savedAxis1_ = HardwareParametersAxis1;
            savedAxis2_ = HardwareParametersAxis2;
            savedPomEq_ = PointingModelSettingsEQ;
            savedMove_ = AllowMoveIFNTrack;
            savedHome_ = AllowFindHome;
            // With the 20 degrees per second of FastAxisSettings, an axis reaches full speed in 20
            // / 20 = 1 second.
            GeneralParameters.MaxAcc_deg_sec2 = 20.0;
            GeneralParameters.startupMount = Use_Unpark;
            GeneralParameters.IsAbsoluteEnc = false;
            GeneralParameters.AbsAccelePosParams.Enabled = false;
            GeneralParameters.NoUnParkOnConnect = false;
            GeneralParameters.MounType = s.MountType;
            GeneralParameters.Latitude_Rad = s.Latitude_Rad;
            GeneralParameters.Longitude_Rad = s.Longitude_Rad;
            GeneralParameters.GermanSetup.Degt_Est_Min = 0;
            GeneralParameters.GermanSetup.Degt_West_Min = 0;
            GeneralParameters.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
            GeneralParameters.ParkInfos.AHPark = 0.0;
            GeneralParameters.ParkInfos.DecPark = 1.2;
            PointingModelSettingsEQ.Enabled = false;
            HardwareParametersAxis1 = FastAxisSettings("Alpha", sim1_.endpoint());
            HardwareParametersAxis2 = FastAxisSettings("Delta", sim2_.endpoint());
            AllowMoveIFNTrack = s.AllowMoveIFNTrack;
            AllowFindHome = s.AllowFindHome;
            // Copied after the changes above, so the command thread starts with the same general
            // settings as the published records.
            param_.GenParam = GeneralParameters;
            PublishRecords();
        }
        param_.HWParam_Axe1 = FastAxisSettings("Alpha", sim1_.endpoint());
        param_.HWParam_Axe2 = FastAxisSettings("Delta", sim2_.endpoint());
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.GermanSideCurrent = EastSideOfPier;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        // Powered and phased by an earlier connection: the start resumes.
        for (const THardware_Parameters* hw : {&param_.HWParam_Axe1, &param_.HWParam_Axe2}) {
            TIONModuleDrive d;
            d.SetAxisNum(nAxis1);
            d.SetAxisSettings(hw->CurrentLoopParam, hw->PositionLoopPID, hw->CommutParameters, hw->ParamsMiscION,
                              hw->Name);
            d.InitializeION(Interf_ETH_ION, hw->IPStr, 0, hw->Name, ForceReset, nullptr);
            // Marked after the forced reset of InitializeION and before the link is closed, so the
            // command thread later finds the drive in this state.
            d.Module().SetPhasing_as_Established();
            d.CloseAllComs();
        }
    }

    ~SimulatedMount() override {
        // The command thread is told to disconnect and then destroyed before the drives it talks
        // to are stopped.
        Disconnect();
        owned_.reset();
        sim1_.stop();
        sim2_.stop();
        T_IONModule::SetPauses(savedPauses_);
        PMDSetResetCheckPauseMs(100);
        PMDEther_SetDefaultTimings({});
        // Drains error texts left by this mount so that the next test does not pick them up.
        while (TakePendingErrorText()) {
        }
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters = savedGeneral_;
            HardwareParametersAxis1 = savedAxis1_;
            HardwareParametersAxis2 = savedAxis2_;
            PointingModelSettingsEQ = savedPomEq_;
            AllowMoveIFNTrack = savedMove_;
            AllowFindHome = savedHome_;
            PublishRecords();
        }
        platform::setUserPrompt(nullptr);
    }

    std::string DoConnect(bool wait) override {
        FakeHost::DoConnect(wait);
        // The base call has just set connected; it is withdrawn until the start-up below succeeds.
        // The base's result is dropped, so connectError has no effect here.
        connected = false;
        // What happens while a connection is under way (the drives' start-up).
        if (beforeConnect) beforeConnect();
        // A command thread still running is kept, and no second one is made for the same drives.
        if (owned_ && !owned_->Finished()) {
            connected = true;
            return {};
        }
        owned_.reset();
        // The event is reused from one connection to the next; left set, it would end the wait
        // below before the new thread had started.
        allStarted_.ResetEvent();
        owned_ = std::make_unique<TAxisThreadRunner>(param_, "Zarvik_Thread_Axis");
        TAxisThreadRunner& r = *owned_;
        r.EventAllStarted = &allStarted_;
        r.Sleep = zarvik::test::SpedUpSleep;
        const TRunnerEvent ended = [](TAxisThreadRunner&) { AscomSlewEnded(); };
        const TRunnerEvent changed = [](TAxisThreadRunner&) { AscomMountChanged(); };
        // As the window tells the server: a disconnection ends the clients'
        // connections and their slews.
        const TRunnerEvent disconnected = [](TAxisThreadRunner&) {
            AscomMountDisconnected();
            AscomSlewEnded();
        };
        r.OnEndSlew = r.OnEndPark = ended;
        r.OnDisConnect = r.OnDisConnectError = disconnected;
        // The refusal carries the runner's own message on to the server's clients.
        r.OnStartSlewError = [](TAxisThreadRunner& runner) { AscomSlewRefused(runner.NonFatalMessage()); };
        r.OnEndFindHome = [](TAxisThreadRunner&) { AscomHomingEnded(); };
        r.OnUnPark = r.OnStartSideralTrack = r.OnStopSideralTrack = r.OnStopOnlimits = r.OnStopAtZenith = r.OnStartSlew =
            r.OnStartPark = r.OnStartFindHome = r.OnReadyToSlew = changed;
        r.PostToMainForm = [](std::uint32_t, std::uintptr_t, std::intptr_t) {};
        // Called after the handlers are set, so a test can also replace one of them.
        if (beforeStart) beforeStart(r);
        r.Start();
        if (!allStarted_.WaitServing(std::chrono::seconds(30))) return "la monture ne répond pas";
        // The start can be signalled and still have failed. The runner is then not published and
        // connected stays false.
        if (!r.ErrorMessage().empty()) return r.ErrorMessage();
        runner = owned_.get();
        connected = true;
        return {};
    }
    void DoDisConnect_ASCOM_Client() override {
        FakeHost::DoDisConnect_ASCOM_Client();
        Disconnect();
    }
    bool DoTrackSideral() override {
        FakeHost::DoTrackSideral();
        // The pointer is read once into a local, so the null test and the call use the same value.
        // The result only says whether a runner is published, not how the order ended.
        if (TAxisThreadRunner* r = runner) r->ReturnSideralMvt();
        return runner != nullptr;
    }
    bool DoStopSideral() override {
        FakeHost::DoStopSideral();
        if (TAxisThreadRunner* r = runner) r->StopSideralMvt();
        return runner != nullptr;
    }
    std::uint64_t DoUnpark() override {
        FakeHost::DoUnpark();
        if (TAxisThreadRunner* r = runner) return r->DO_UnPark();
        return 0;
    }
    std::uint64_t ASCOM_PrfPark(double ah, double dec) override {
        FakeHost::ASCOM_PrfPark(ah, dec);
        // What happens while the window hands the park to the command thread.
        if (beforeParkOrder) beforeParkOrder();
        // Hours and degrees become radians here: an hour angle of 6 h gives about 1.571 and a
        // declination of 45 degrees about 0.785. Without a runner the answer is 0.
        if (TAxisThreadRunner* r = runner) return r->ParkTo(HoursToRad(ah), DegToRad(dec));
        return 0;
    }
    std::uint64_t ASCOM_PrfParkAltAz(double az, double elv) override {
        FakeHost::ASCOM_PrfParkAltAz(az, elv);
        if (beforeParkOrder) beforeParkOrder();
        if (TAxisThreadRunner* r = runner) return r->ParkToAz(DegToRad(az), DegToRad(elv));
        return 0;
    }
    std::function<void()> beforeParkOrder;
    std::function<void()> beforeConnect;
    // Given each command thread the connection makes, before it starts (its
    // test hooks are set there, before any thread reads them).
    std::function<void(TAxisThreadRunner&)> beforeStart;

    // The flag and the pointer are cleared first, so later operations find no runner while the
    // thread is shutting down. The thread object itself stays in owned_ until the next new
    // connection or the destructor. Slews are reported ended even when nothing was running.
    void Disconnect() {
        connected = false;
        runner = nullptr;
        if (owned_ && !owned_->Finished()) owned_->Disconnect();
        AscomSlewEnded();
    }

    // Unlike runner, this still gives the command thread after Disconnect(), so a test can examine
    // it.
    TAxisThreadRunner* Owned() { return owned_.get(); }
    sim::SimulatedDrive& Drive(int axis) { return axis == 1 ? sim1_ : sim2_; }
    // Encoder steps for one radian: 36000 steps per turn would give about 5729.6. Axis 1 serves
    // for both, since both come from FastAxisSettings.
    double CountsPerRadian() const { return param_.HWParam_Axe1.ParamsMiscION.NbStepsPerTour / kTwoPi; }

private:
    platform::ScriptedPrompt prompt_;
    T_IONModule::Pauses savedPauses_;
    sim::SimulatedDrive sim1_{sim::SimulatedDrive::Options{}};
    sim::SimulatedDrive sim2_{sim::SimulatedDrive::Options{}};
    TParamInitRunner param_;
    // The command thread holds a pointer to this event, so it is declared before owned_ and
    // outlives it.
    TManualEvent allStarted_;
    std::unique_ptr<TAxisThreadRunner> owned_;
    TGeneral_Parameters savedGeneral_;
    THardware_Parameters savedAxis1_, savedAxis2_;
    TpointingModelSetup savedPomEq_;
    bool savedMove_ = false, savedHome_ = false;
};

}  // namespace zarvik::ascom::testing
