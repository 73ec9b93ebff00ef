// The command thread over the real drive objects, against two simulated drives
// on loopback with shortened pauses.
#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <set>
#include <chrono>
#include <thread>

#include "axis_control/axis/ion_module_drive.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "simulated_drives_fixture.h"
#include "motion_link/serial/pmd_serial.h"
#include "simulators/drive/drive_server.h"
#include "simulators/drive_serial/serial_drive.h"

namespace zarvik::test {
namespace {

// Linux lists one entry per thread of the process under /proc/self/task, so counting the names
// that do not start with a dot gives the number of live threads. The "." and ".." entries are left
// out, and the result is 0 when the directory cannot be opened.
int ThreadCount() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(d))
            if (e->d_name[0] != '.') ++n;
        ::closedir(d);
    }
    return n;
}

class RunnerOnSimulatedDrives : public SimulatedDrivesHarness {
protected:
    // Order and repeats are kept, so comparing the result with an expected list checks both the
    // sequence of commands and how many of each were sent.
    static std::vector<std::uint8_t> opcodes(const std::vector<sim::SimCommandRecord>& h) {
        std::vector<std::uint8_t> out;
        for (const auto& r : h) out.push_back(r.opcode);
        return out;
    }
};

TEST_F(RunnerOnSimulatedDrives, PoweredMarkedDrivesResumeAndReachTheOrderLoop) {
    markPoweredAndPhased();
    makeRunner();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(eventListOnceItHas(3), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Axis2", "OnReadyToSlew"}));
    EXPECT_TRUE(runner->Axis(1)->Connected());
    EXPECT_TRUE(runner->Axis(2)->Connected());
    // No reset: the drives kept the gains they had.
    EXPECT_EQ(sim1.axisState(0).positionLoop[0], 250);
    // The loop is at work: an order is taken.
    runner->MoveTo(1.0, 0.3);
    // The whole list is compared, not its last entry: a second order taken by the loop would make
    // this wait fail.
    ASSERT_TRUE(serveUntil([&] { return takenOrders() == std::vector<TOrderExec>{Order_Slew}; }));
    // Taking the order and starting the slew are separate moments, so the event gets its own wait.
    ASSERT_TRUE(serveUntil([&] {
        const auto ev = eventList();
        return std::find(ev.begin(), ev.end(), "OnStartSlew") != ev.end();
    }));
    EXPECT_FALSE(runner->Finished());
    runner->Disconnect();
    // Read with no wait in between: the event must already be in the list when Disconnect returns.
    EXPECT_EQ(eventList().back(), "OnDisConnect");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_OFFLINE);
    EXPECT_EQ(runner->ErrorMessage(), "");
}

TEST_F(RunnerOnSimulatedDrives, MissingSecondDriveNamesAxisTwoAndLeavesNothingRunning) {
    markPoweredAndPhased();
    sim2.stop();  // nobody answers on axis 2's address
    // Counted after the second drive has stopped and before the runner exists, so a thread the
    // runner leaves behind shows up as a difference at the end.
    const int before = ThreadCount();
    makeRunner();
    ASSERT_TRUE(connect());
    // The command thread ends by itself on a failed connection. The checks below, the thread count
    // above all, need it to be over.
    runner->WaitFor();
    EXPECT_EQ(runner->AxisConError.load(), 2);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_ConnexionErr);
    EXPECT_NE(runner->ErrorMessage().find("Delta"), std::string::npos) << runner->ErrorMessage();
    // Axis 1 is connected before axis 2 is tried, so its event comes first. The failure then
    // replaces both the second connect event and OnReadyToSlew.
    EXPECT_EQ(eventList(), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Error"}));
    EXPECT_FALSE(runner->Axis(1)->Connected());
    EXPECT_EQ(ThreadCount(), before);
    // Axis 1's link is closed: a new client is the simulated drive's only one.
    TIONModuleDrive probe;
    const auto& hw = param.HWParam_Axe1;
    probe.SetAxisSettings(hw.CurrentLoopParam, hw.PositionLoopPID, hw.CommutParameters, hw.ParamsMiscION, hw.Name);
    // The last argument is the handle of an axis whose link is to be shared; nullptr here makes
    // the probe open its own.
    EXPECT_NO_THROW(probe.InitializeION(Interf_ETH_ION, hw.IPStr, 0, hw.Name, AutoReset, nullptr));
    probe.CloseAllComs();
}

TEST_F(RunnerOnSimulatedDrives, OfASlewThenAParkPostedBeforeTheLoopOnlyTheParkIsTaken) {
    markPoweredAndPhased();
    makeRunner();
    // Both orders are posted before connecting, so they are already waiting when the command loop
    // first looks for work.
    runner->MoveTo(2.0, 0.1);
    runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(connect());
    // Both conditions are needed: an order has been taken, and none is left that could still be
    // added to the list compared below.
    ASSERT_TRUE(serveUntil([&] { return !takenOrders().empty() && runner->PendingOrders().empty(); }));
    EXPECT_EQ(takenOrders(), (std::vector<TOrderExec>{Order_Park}));
}

TEST_F(RunnerOnSimulatedDrives, LiveTuningSendsItsCommandSequences) {
    markPoweredAndPhased();
    makeRunner();
    ASSERT_TRUE(connect());
    // The status timer reads the drives as well: only the axis's setting
    // commands are compared.
    const std::set<std::uint8_t> settings = {PMDOpcode::SetPositionLoop, PMDOpcode::Update,          PMDOpcode::SetCurrentLoop,
                                             PMDOpcode::SetCommutationMode, PMDOpcode::SetCurrentControlMode,
                                             PMDOpcode::SetPhaseAngle, PMDOpcode::SetOperatingMode};
    // Picks the setting commands out of a drive's history in the order received, dropping the
    // status reads mixed in with them.
    auto sent = [&](sim::SimulatedDrive& s) {
        std::vector<sim::SimCommandRecord> out;
        for (const auto& r : s.history())
            if (settings.count(r.opcode)) out.push_back(r);
        return out;
    };

    // A copy of the configured gains with two values changed, so the other fields sent to the
    // drive stay as configured.
    TPositionLoopPID pid = param.HWParam_Axe1.PositionLoopPID;
    pid.Kp = 321;
    pid.Kd = 1200;
    // Cleared before each tuning call, so that the commands compared afterwards come from that
    // call alone.
    sim1.clearHistory();
    runner->UpdateLivePIDs_TrajLoop(1, pid);
    auto h = sent(sim1);
    // Ten parameter writes must come first and a single Update last; an Update sent early or twice
    // fails the comparison.
    std::vector<std::uint8_t> expected(10, PMDOpcode::SetPositionLoop);
    expected.push_back(PMDOpcode::Update);
    EXPECT_EQ(opcodes(h), expected);
    const auto st = sim1.axisState(0);
    EXPECT_EQ(st.positionLoop[0], 321);
    EXPECT_EQ(st.positionLoop[3], 1200);
    EXPECT_EQ(st.positionLoop[5], 65535);  // Kout 100 %
    {
        // The tuning call must also reach the process-wide record, not just the drive. That record
        // is shared between threads, hence the lock, held for this read alone.
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(HardwareParametersAxis1.PositionLoopPID.Kp, 321);
    }

    sim2.clearHistory();
    // The three numbers differ so that a swap shows: they must arrive as 55, 66 and 77 in the
    // three SetCurrentLoop commands, after the two mode commands.
    runner->UpdateLivePIDs_CurrLoop(2, {55, 66, 77, Classic_loop});
    h = sent(sim2);
    EXPECT_EQ(opcodes(h), (std::vector<std::uint8_t>{PMDOpcode::SetCommutationMode, PMDOpcode::SetCurrentControlMode,
                                                     PMDOpcode::SetCurrentLoop, PMDOpcode::SetCurrentLoop, PMDOpcode::SetCurrentLoop,
                                                     PMDOpcode::Update}));
    // Fatal, unlike the comparison above it, because the next lines index h[2] to h[4] and a
    // shorter history would be read out of bounds.
    ASSERT_EQ(h.size(), 6u);
    EXPECT_EQ(h[2].data.back(), 55);
    EXPECT_EQ(h[3].data.back(), 66);
    EXPECT_EQ(h[4].data.back(), 77);

    sim1.clearHistory();
    runner->UpdateLiveBiquadFilter(1, _100_Hz);
    h = sent(sim1);
    std::vector<std::uint8_t> filter(14, PMDOpcode::SetPositionLoop);
    filter.push_back(PMDOpcode::Update);
    EXPECT_EQ(opcodes(h), filter);
    EXPECT_EQ(sim1.axisState(0).positionLoop[8], 1);  // first biquad on
    EXPECT_EQ(sim1.axisState(0).positionLoop[15], 1);

    sim1.clearHistory();
    runner->UpdateLivePhaseCommut(1, 90.0);
    h = sent(sim1);
    // One command and no Update after it, unlike the gain changes above. Being fatal, the check
    // also protects the h[0] read below.
    ASSERT_EQ(opcodes(h), (std::vector<std::uint8_t>{PMDOpcode::SetPhaseAngle}));
    EXPECT_EQ(h[0].data.back(), 1000);  // a quarter of 4000 counts per pole

    sim2.clearHistory();
    runner->OnOffAxisLoop(2, true);
    h = sent(sim2);
    ASSERT_EQ(opcodes(h), (std::vector<std::uint8_t>{PMDOpcode::SetOperatingMode}));
    EXPECT_EQ(h[0].data.back(), 0x0001);  // axis on, motor output and loops off
    // The command's last data word was checked above; this confirms that the drive took the mode
    // on.
    EXPECT_EQ(sim2.axisState(0).operatingMode, 0x0001);
}

TEST_F(RunnerOnSimulatedDrives, TwoAxisCardConnectsItsSecondAxisOnTheFirstAxisLink) {
    sim::SimulatedDrive::Options o;
    o.model = sim::SimDriveModel::PRODIGY;
    sim::SimulatedDrive card(o);
    card.start();
    // Both axes get the same address: one card serves the two of them.
    for (THardware_Parameters* hw : {&param.HWParam_Axe1, &param.HWParam_Axe2}) {
        hw->TypeInterface = Interf_ETH_ABS_Prodigy;
        hw->IPStr = card.endpoint();
    }
    {
        // Set up and phased earlier, power kept.
        TIONModuleDrive a, b;
        const auto& h1 = param.HWParam_Axe1;
        const auto& h2 = param.HWParam_Axe2;
        // The axis number is set before the drive is initialised, as it tells which of the card's
        // two axes the object talks to.
        a.SetAxisNum(nAxis1);
        a.SetAxisSettings(h1.CurrentLoopParam, h1.PositionLoopPID, h1.CommutParameters, h1.ParamsMiscION, h1.Name);
        b.SetAxisNum(nAxis2);
        b.SetAxisSettings(h2.CurrentLoopParam, h2.PositionLoopPID, h2.CommutParameters, h2.ParamsMiscION, h2.Name);
        a.InitializeION(Interf_ETH_ABS_Prodigy, h1.IPStr, 0, h1.Name, ForceReset, nullptr);
        // Axis 2 is given the handle of axis 1 and so shares its link, which is why it is closed
        // first below.
        b.InitializeION(Interf_ETH_ABS_Prodigy, h2.IPStr, 0, h2.Name, ForceReset, a.GetAxisHandle());
        a.Module().SetPhasing_as_Established();
        b.Module().SetPhasing_as_Established();
        b.CloseAllComs();
        a.CloseAllComs();
    }
    // Read after the preparation above, whose own connection is thereby left out. From a count of
    // 1, the runner must bring it to 2; a link per axis would give 3.
    const int connections = card.connectionsAccepted();
    makeRunner();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(eventListOnceItHas(3), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Axis2", "OnReadyToSlew"}));
    EXPECT_EQ(card.connectionsAccepted(), connections + 1);
    // Simulated axes are numbered from 0, so axis(1) is the card's second one. Its distinctive
    // count must come back as the runner's axis 2, which proves that the shared link addresses the
    // right axis.
    card.withCore([](sim::SimDriveCore& core) { core.axis(1).position = 4321; });
    ASSERT_TRUE(serveUntil([&] {
        TAxisInfosData a, b;
        runner->RetrieveInfosAXIS(a, b);
        return b.CodeurCount == 4321;
    }));
    runner->Disconnect();
    EXPECT_EQ(eventList().back(), "OnDisConnect");
    // The runner is destroyed while the card is still running, so its shutdown never faces a
    // stopped drive.
    runner.reset();
    card.stop();
}

TEST_F(RunnerOnSimulatedDrives, SerialLinksConnectAndResumeAsWell) {
    sim::SimulatedSerialDrive serial1({}), serial2({});
    serial1.start();
    serial2.start();
    const std::string path1 = serial1.devicePath(), path2 = serial2.devicePath();
    // The paths are captured by value. Port 3 leads to the first drive and other ports to the
    // second, matching the COM numbers set below. The resolver holds for the whole process, so it
    // is removed at the end of the test.
    PMDSerial_SetDevicePathResolver([=](std::uint8_t port) { return port == 3 ? path1 : path2; });
    PMDSerialTimings t;
    t.readBaseMs = 1000;  // no time-out is expected: room for a loaded machine
    t.readPerByteMs = 0;
    PMDSerial_SetDefaultTimings(t);
    param.HWParam_Axe1.TypeInterface = param.HWParam_Axe2.TypeInterface = Interf_Serie_ION;
    param.HWParam_Axe1.COM_Number = 3;
    param.HWParam_Axe2.COM_Number = 4;
    {
        // The interface type is held in the runner's parameters and in the process's records, so
        // both are changed. One lock covers the change and its publication.
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.TypeInterface = HardwareParametersAxis2.TypeInterface = Interf_Serie_ION;
        PublishRecords();
    }
    // Each serial drive has its own link, so no handle is passed on. The link is closed again at
    // the end of each pass, leaving the device for the runner to open.
    for (const THardware_Parameters* hw : {&param.HWParam_Axe1, &param.HWParam_Axe2}) {
        TIONModuleDrive d;
        d.SetAxisSettings(hw->CurrentLoopParam, hw->PositionLoopPID, hw->CommutParameters, hw->ParamsMiscION,
                          hw->Name);
        d.InitializeION(Interf_Serie_ION, "", hw->COM_Number, hw->Name, ForceReset, nullptr);
        d.Module().SetPhasing_as_Established();
        d.CloseAllComs();
    }
    makeRunner();
    ASSERT_TRUE(connect());
    EXPECT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(eventListOnceItHas(3), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Axis2", "OnReadyToSlew"}));
    // Each serial drive has its own core, so the mount's second axis is axis(0) of the second
    // drive. The negative count also checks that the sign survives the trip.
    serial2.withCore([](sim::SimDriveCore& core) { core.axis(0).position = -2468; });
    ASSERT_TRUE(serveUntil([&] {
        TAxisInfosData a, b;
        runner->RetrieveInfosAXIS(a, b);
        return b.CodeurCount == -2468;
    }));
    runner->Disconnect();
    EXPECT_EQ(eventList().back(), "OnDisConnect");
    // The runner goes first, while the resolver and the simulated devices it was using still
    // exist; the defaults are then put back for later tests.
    runner.reset();
    PMDSerial_SetDevicePathResolver(nullptr);
    PMDSerial_SetDefaultTimings({});
    serial1.stop();
    serial2.stop();
}

TEST_F(RunnerOnSimulatedDrives, DisconnectUnderLoadEndsCleanly) {
    markPoweredAndPhased();
    makeRunner();
    ASSERT_TRUE(connect());
    std::atomic<bool> stop{false};
    std::atomic<int> refusedAfterClose{0};
    // Posts three orders about every millisecond, with a target that keeps moving: pass 100 asks
    // for a right ascension of 1.0 rad.
    std::thread orders([&] {
        for (int i = 0; !stop; ++i) {
            runner->MoveTo(0.01 * i, 0.2);
            runner->StopMountSafety();
            runner->ReturnSideralMvt();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Talks to the runner from a second thread without pausing, so that Disconnect is likely to
    // meet a dialog in progress. An exception of another type would leave the thread function and
    // end the process.
    std::thread direct([&] {
        while (!stop) {
            TAxisInfosData a, b;
            runner->RetrieveInfosAXIS(a, b);
            Tinfos_Astro_Positionner astro;
            runner->RetrieveInfos_ASTRO(astro);
            try {
                runner->UpdateLivePhaseCommut(1, 45.0);
            } catch (const std::runtime_error&) {
                ++refusedAfterClose;  // the link closed under the dialog: refused, never used
            }
        }
    });
    // The condition is never true, so this just serves events for 300 ms while both threads load
    // the runner.
    serveUntil([] { return false; }, std::chrono::milliseconds(300));
    const auto t0 = std::chrono::steady_clock::now();
    runner->Disconnect();
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    // Set after Disconnect has returned, so the two threads go on calling the runner during and
    // after the close. The time was taken before, which keeps the joins out of it.
    stop = true;
    // Both threads use the runner through a reference, so they must be over before it is destroyed
    // at the end.
    orders.join();
    direct.join();
    EXPECT_LT(elapsed, std::chrono::seconds(5));
    EXPECT_TRUE(runner->Finished());
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_OFFLINE);
    EXPECT_EQ(eventList().back(), "OnDisConnect");
    // One copy of the list is kept so that begin and end belong to the same vector.
    const auto ev = eventList();
    EXPECT_EQ(std::count(ev.begin(), ev.end(), "OnDisConnectError"), 0);
    EXPECT_EQ(runner->ErrorMessage(), "");
    EXPECT_FALSE(runner->Axis(1)->Connected());
    runner.reset();
}

}  // namespace
}  // namespace zarvik::test
