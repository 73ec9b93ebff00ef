#pragma once
// The test thread plays the main thread: it installs a queue dispatcher and a
// scripted prompt, records the runner's events in the order they arrive, and
// serves the queue while it waits. The process-wide settings a runner reads
// are set for the test and put back afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_events.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "platform/dispatcher.h"
#include "platform/user_prompt.h"
#include "tests/support/test_axis_settings.h"
#include "tests/support/sped_up_sleep.h"

namespace zarvik::test {

inline THardware_Parameters RunnerAxisSettings(const std::string& name) {
    THardware_Parameters p = zarvik::testing::TestAxisSettings();
    p.Name = name;
    p.IPStr = "127.0.0.1";
    return p;
}

class RunnerHarness : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setDispatcher(&queue);
        platform::setUserPrompt(&prompt);
        {
            std::lock_guard g(ProcessRecordsLock());
            savedGeneral = GeneralParameters;
            savedAxis1 = HardwareParametersAxis1;
            savedAxis2 = HardwareParametersAxis2;
            savedPomEq = PointingModelSettingsEQ;
            GeneralParameters.MaxAcc_deg_sec2 = 1.0;
            GeneralParameters.startupMount = Use_Unpark;
            GeneralParameters.IsAbsoluteEnc = false;
            GeneralParameters.AbsAccelePosParams.Enabled = false;
            GeneralParameters.NoUnParkOnConnect = false;
            GeneralParameters.MounType = Equatorial_GermanMount;
            GeneralParameters.Latitude_Rad = 0.8;
            GeneralParameters.Longitude_Rad = -0.1;
            PointingModelSettingsEQ.Enabled = false;
            HardwareParametersAxis1 = RunnerAxisSettings("Alpha");
            HardwareParametersAxis2 = RunnerAxisSettings("Delta");
            PublishRecords();
        }
        param.HWParam_Axe1 = RunnerAxisSettings("Alpha");
        param.HWParam_Axe2 = RunnerAxisSettings("Delta");
        {
            std::lock_guard g(ProcessRecordsLock());
            param.GenParam = GeneralParameters;
        }
    }

    void TearDown() override {
        runner.reset();
        while (queue.runPending() > 0) {
        }
        while (TakePendingErrorText()) {
        }
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters = savedGeneral;
            HardwareParametersAxis1 = savedAxis1;
            HardwareParametersAxis2 = savedAxis2;
            PointingModelSettingsEQ = savedPomEq;
            PublishRecords();
        }
        platform::setUserPrompt(nullptr);
        platform::setDispatcher(nullptr);
    }

    // A runner with every event recorded by name; window messages recorded too.
    void makeRunner(TDriveFactory factory = {}) {
        runner = std::make_unique<TAxisThreadRunner>(param, "Zarvik_Thread_Axis", std::move(factory));
        allStarted.ResetEvent();  // a new connection waits for its own start
        runner->EventAllStarted = &allStarted;
        runner->EventDie = &die;
        runner->Sleep = zarvik::test::SpedUpSleep;
        TestHooks(*runner).OrderTakenHook = [this](const TPostedOrder& o) {
            std::lock_guard g(lock);
            taken.push_back(o);
        };
        runner->PostToMainForm = [this](std::uint32_t msg, std::uintptr_t, std::intptr_t) {
            std::lock_guard g(lock);
            if (msg == WM_DISPLAY_ERROR_TEXT) {
                if (auto t = TakePendingErrorText()) shownErrors.push_back(*t);
            }
        };
        for (const TNamedRunnerEvent& n : kNamedRunnerEvents) {
            std::string name = n.Name;
            (*runner).*(n.Field) = [this, name](TAxisThreadRunner&) {
                EXPECT_TRUE(platform::dispatcher().onMainThread()) << name << " off the main thread";
                std::lock_guard g(lock);
                events.push_back(name);
            };
        }
    }

    // Starts and waits for the end of the start-up, as the window's connect does.
    bool connect(std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        runner->Start();
        return allStarted.WaitServing(timeout);
    }

    bool serveUntil(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return queue.serveUntil(condition, timeout);
    }

    std::vector<std::string> eventList() {
        std::lock_guard g(lock);
        return events;
    }
    // The events once Count have reached the window (the start-up tells its
    // end after it lets the waiting caller go on: the last may be on its way).
    std::vector<std::string> eventListOnceItHas(std::size_t Count) {
        serveUntil([&] { return eventList().size() >= Count; }, std::chrono::seconds(5));
        return eventList();
    }
    std::vector<TOrderExec> takenOrders() {
        std::lock_guard g(lock);
        std::vector<TOrderExec> out;
        for (const auto& o : taken)
            if (o.Order != Order_None) out.push_back(o.Order);
        return out;
    }
    std::vector<std::string> shownErrorList() {
        std::lock_guard g(lock);
        return shownErrors;
    }

    platform::QueueDispatcher queue;
    platform::ScriptedPrompt prompt;
    TParamInitRunner param;
    TManualEvent allStarted, die;
    std::unique_ptr<TAxisThreadRunner> runner;

    std::mutex lock;
    std::vector<std::string> events;
    std::vector<TPostedOrder> taken;
    std::vector<std::string> shownErrors;

private:
    TGeneral_Parameters savedGeneral;
    THardware_Parameters savedAxis1, savedAxis2;
    TpointingModelSetup savedPomEq;
};

}  // namespace zarvik::test
