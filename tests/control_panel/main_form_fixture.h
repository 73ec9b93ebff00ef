#pragma once
// The main window under test: a scratch settings store filled before the
// window is created, the Qt dispatcher so the command thread's events arrive
// on this (the main) thread, a scripted prompt that records every question
// and message, and two simulated drives on loopback.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "axis_control/axis/ion_module_drive.h"
#include "control_panel/main_window/main_form.h"
#include "control_panel/common/skin_styles.h"
#include "control_panel/shell/qt_dispatcher.h"
#include "foundations/helpers/command_line.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "platform/dispatcher.h"
#include "platform/scratch_settings_db.h"
#include "tests/support/test_axis_settings.h"
#include "platform/user_prompt.h"
#include "simulators/drive/drive_server.h"
#include "tests/support/sped_up_sleep.h"

namespace zarvik::testing {

inline THardware_Parameters SimulatedAxisSettings(const std::string& endpoint) {
    THardware_Parameters p = TestAxisSettings();
    p.IPStr = endpoint;
    return p;
}

// A fault's automatic restart offered, within a budget of two, the
// accelerometer box taking part.
inline void SetRestartSettings() {
    std::lock_guard g(ProcessRecordsLock());
    GeneralParameters.AbsAccelePosParams.Enabled = true;
    GeneralParameters.RestartAutoError = true;
    GeneralParameters.NbreAttemptErrorMx = 2;
    GeneralParameters.AutoDisableMessage = true;
    PublishRecords();
}

class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setDispatcher(&dispatcher);
        platform::setUserPrompt(&prompt);
        {
            std::lock_guard g(ProcessRecordsLock());
            savedGeneral = GeneralParameters;
            savedAxis1 = HardwareParametersAxis1;
            savedAxis2 = HardwareParametersAxis2;
            savedPomEq = PointingModelSettingsEQ;
            savedStyle = InterfaceSkinStyle;
        }
        savedPalette = QApplication::palette();
        SetProgramArguments({"Zarvik_ASTRO_ASCOM_control"});
        // Stored settings every window starts from: logging off, a German mount.
        WriteRegisteryValue("\\General\\", "LogFile", false);
        WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Equatorial_GermanMount});
        WriteRegisteryValue("\\General\\", "StartupType", std::int32_t{Use_Unpark});
    }

    void TearDown() override {
        window.reset();
        stopDrives();
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters = savedGeneral;
            HardwareParametersAxis1 = savedAxis1;
            HardwareParametersAxis2 = savedAxis2;
            PointingModelSettingsEQ = savedPomEq;
            InterfaceSkinStyle = savedStyle;
            PublishRecords();
        }
        QApplication::setPalette(savedPalette);
        SetProgramArguments({"Zarvik_ASTRO_ASCOM_control"});
        platform::setUserPrompt(nullptr);
        platform::setDispatcher(nullptr);
    }

    // A window on the stored settings; answers of the password entry are scripted.
    TMainForm& makeWindow(bool debugger = false) {
        TMainFormHooks hooks;
        hooks.DebuggerMode = [debugger] { return debugger; };
        hooks.DeveloperUser = [debugger] { return debugger; };
        if (!programClientCount) hooks.AscomClientCount = [this] { return clients; };
        hooks.PasswordQuery = [this]() -> std::optional<std::string> {
            ++passwordQueries;
            return typedPassword;
        };
        hooks.MessageFront = [this](const std::string& text) { frontMessages.push_back(text); };
        hooks.RestartQuestion = [this](const std::string& text, bool) {
            restartQuestions.push_back(text);
            return restartAnswer;
        };
        hooks.RunnerSleep = zarvik::test::SpedUpSleep;
        hooks.DisconnectLimit = std::chrono::seconds(10);
        window = std::make_unique<TMainForm>(std::move(hooks));
        return *window;
    }

    // Two simulated drives, set up and phased by an earlier connection; the
    // axis records point at them. A drive clock running faster than the real
    // one makes slews short.
    void startDrives(bool withAxis2 = true, std::function<double()> driveClock = {}) {
        PMDEther_SetDefaultTimings({2000, 2000, 0});
        PMDSetResetCheckPauseMs(0);
        savedPauses = T_IONModule::GetPauses();
        T_IONModule::SetPauses({0, 0, 0, 0});
        pausesChanged = true;
        sim::SimulatedDrive::Options options;
        options.clock = driveClock;
        sim1 = std::make_unique<sim::SimulatedDrive>(options);
        sim2 = std::make_unique<sim::SimulatedDrive>(options);
        sim1->start();
        sim2->start();
        const THardware_Parameters a1 = SimulatedAxisSettings(sim1->endpoint());
        const THardware_Parameters a2 = SimulatedAxisSettings(sim2->endpoint());
        for (const THardware_Parameters* hw : {&a1, &a2}) {
            TIONModuleDrive d;
            d.SetAxisNum(nAxis1);
            d.SetAxisSettings(hw->CurrentLoopParam, hw->PositionLoopPID, hw->CommutParameters, hw->ParamsMiscION,
                              "x");
            d.InitializeION(Interf_ETH_ION, hw->IPStr, 0, "x", ForceReset, nullptr);
            d.Module().SetPhasing_as_Established();
            d.CloseAllComs();
        }
        if (!withAxis2) sim2->stop();
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1 = a1;
        HardwareParametersAxis2 = a2;
        GeneralParameters.MaxAcc_deg_sec2 = 1.0;
        GeneralParameters.IsAbsoluteEnc = false;
        GeneralParameters.AbsAccelePosParams.Enabled = false;
        GeneralParameters.NoUnParkOnConnect = false;
        GeneralParameters.startupMount = Use_Unpark;
        PointingModelSettingsEQ.Enabled = false;
        PublishRecords();
    }

    void stopDrives() {
        if (sim1) sim1->stop();
        if (sim2) sim2->stop();
        sim1.reset();
        sim2.reset();
        if (pausesChanged) {
            T_IONModule::SetPauses(savedPauses);
            PMDSetResetCheckPauseMs(100);
            PMDEther_SetDefaultTimings({});
            pausesChanged = false;
        }
    }

    bool serveUntil(const std::function<bool()>& condition,
                    std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        return dispatcher.serveUntil(condition, timeout);
    }

    // A panel connect that reaches the end of the start-up.
    void connectReady(TMainForm& w) {
        ASSERT_EQ(w.DoConnect(false), "");
        ASSERT_TRUE(serveUntil([&] { return w.EventAllStarted.IsSet(); }));
        ASSERT_TRUE(serveUntil([&] { return w.m_Connected(); }));
        ASSERT_NE(w.AxisThreadRunner, nullptr);
        ASSERT_EQ(w.AxisThreadRunner->ErrorMessage(), "");
    }
    // The drives started and the window connected, the restart a fault
    // offers to be declined, and a slew under way to an hour of right
    // ascension from where the mount stands, at 0.3 rad of declination or,
    // with DeclinationToo, some 0.5 rad or more from the mount's own (both
    // axes well under way).
    void slewUnderWayWithTheRestartToDecline(TMainForm& w, bool DeclinationToo) {
        startDrives();
        ASSERT_NO_FATAL_FAILURE(connectReady(w));
        SetRestartSettings();
        restartAnswer = false;
        Tinfos_Astro_Positionner astro;
        w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
        const double dec = DeclinationToo ? (astro.Delta_Apparent > 0.3 ? -0.3 : 0.8) : 0.3;
        w.AxisThreadRunner->MoveTo(astro.Alpha_Apparent + 1.0, dec);
        ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_SlewingTo; }));
    }
    // Look runs on the window's thread every Period until the restart
    // question is asked (a minute at most); whether it was asked. The looks
    // still posted then run, and do nothing, before this returns.
    bool lookUntilTheRestartQuestion(const std::function<void()>& Look, std::chrono::milliseconds Period) {
        std::atomic<bool> done{false};
        std::thread prober([&] {
            while (!done.load()) {
                platform::dispatcher().post([&] {
                    if (!done.load()) Look();
                });
                std::this_thread::sleep_for(Period);
            }
        });
        const bool asked = serveUntil([&] { return restartQuestions.size() == 1u; }, std::chrono::seconds(60));
        done = true;
        prober.join();
        serveUntil([] { return false; }, std::chrono::milliseconds(200));
        return asked;
    }

    scratch::SettingsDb db;
    QtDispatcher dispatcher;
    platform::ScriptedPrompt prompt;
    std::unique_ptr<TMainForm> window;
    std::uint16_t clients = 0;
    // The window counts the program's own Telescope objects, as the program makes it.
    bool programClientCount = false;
    std::optional<std::string> typedPassword;
    int passwordQueries = 0;
    std::vector<std::string> frontMessages;
    std::vector<std::string> restartQuestions;
    bool restartAnswer = true;
    std::unique_ptr<sim::SimulatedDrive> sim1, sim2;
    // The drives' clock (seconds); a steady clock when empty. A faster one
    // shortens the slews of a test.
    std::function<double()> driveClock;

private:
    TGeneral_Parameters savedGeneral;
    THardware_Parameters savedAxis1, savedAxis2;
    TpointingModelSetup savedPomEq;
    std::uint8_t savedStyle = 1;
    QPalette savedPalette;
    T_IONModule::Pauses savedPauses{};
    bool pausesChanged = false;
};

}  // namespace zarvik::testing
