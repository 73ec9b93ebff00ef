/*
 * Exercises the serial link at two levels: the helpers that build and check frames and port names,
 * then a whole link opened against a simulated drive. The fixture starts the drive, points the
 * port resolver at its device path and shortens the read timeouts, and the test then opens the
 * handle itself. Resolver and default timings are global, so the teardown resets them. A test that
 * wants other timings sets them before it opens the link.
 */
#include "motion_link/serial/pmd_serial.h"
#include "motion_link/serial/serial_frames.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "foundations/settings/settings_registry.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_texts.h"
#include "simulators/drive_serial/serial_drive.h"

using namespace zarvik;
using namespace std::chrono;

TEST(SerialFrames, CommandFramesByteForByte) {
    const std::uint16_t setVelocity[] = {0x0011, 0x0001, 0x86A0};  // SetVelocity(100000), axis 0
    // Address, checksum, then the words with their high byte first. The checksum brings the sum of
    // all bytes to a multiple of 256: 0xC8 + 0x11 + 0x01 + 0x86 + 0xA0 = 0x200.
    EXPECT_EQ(BuildSerialCommandFrame(0, setVelocity, 3),
              (std::vector<std::uint8_t>{0x00, 0xC8, 0x00, 0x11, 0x00, 0x01, 0x86, 0xA0}));
    const std::uint16_t getPosition[] = {0x0137};  // GetActualPosition, axis 1
    const auto f = BuildSerialCommandFrame(0x21, getPosition, 1);
    EXPECT_EQ(f[0], 0x01);  // only the low 5 bits of the address
    EXPECT_TRUE(SerialChecksumOk(f.data(), f.size()));
    // Two bytes stand ahead of the data, so two words make 2 + 2 * 2 = 6 bytes.
    EXPECT_EQ(SerialReplyLength(2), 6u);
    // The same sum rule holds for replies: 0xEC + 0x12 + 0x34 + 0x56 + 0x78 = 0x200.
    const std::uint8_t reply[] = {0x00, 0xEC, 0x12, 0x34, 0x56, 0x78};
    EXPECT_TRUE(SerialChecksumOk(reply, 6));
    EXPECT_EQ(SerialReplyWord(reply, 0), 0x1234);
    EXPECT_EQ(SerialReplyWord(reply, 1), 0x5678);
    EXPECT_EQ(SerialByteDump(reply, 3), "3 octets -> $0 $EC $12 ");
}

TEST(SerialFrames, PortNames) {
    EXPECT_EQ(PMDSerial_PortName(9), "COM9");
    // Windows opens ports above COM9 only through the device prefix, so two-digit ports need the
    // longer form.
    EXPECT_EQ(PMDSerial_PortName(12), "\\\\.\\COM12");
    // A null resolver brings back the built-in mapping, on which the paths below depend.
    PMDSerial_SetDevicePathResolver(nullptr);
    EXPECT_EQ(PMDSerial_DevicePath(1), "/dev/ttyS0");
    // An entry stored under the COM name supplies the path for that port.
    WriteRegisteryValue("\\SerialPorts\\", "COM12", "/dev/ttyUSB0");
    EXPECT_EQ(PMDSerial_DevicePath(12), "/dev/ttyUSB0");
}

namespace {

// Holds one simulated drive and one handle per test. The link is left closed after SetUp, so that
// a test can replace the drive or change the timings before it calls open().
class SerialLink : public ::testing::Test {
protected:
    void SetUp() override { startDrive({}); }
    void TearDown() override {
        PMDCloseAxisInterface_Serial(handle);
        PMDSerial_SetDevicePathResolver(nullptr);
        PMDSerial_SetDefaultTimings({});
        drive.reset();
    }

    void startDrive(sim::SimulatedSerialDrive::Options options) {
        // SetUp comes through here with a handle that was never opened, so closing has to accept
        // that state.
        PMDCloseAxisInterface_Serial(handle);
        drive = std::make_unique<sim::SimulatedSerialDrive>(options);
        drive->start();
        const std::string path = drive->devicePath();
        // The path is captured by value because the resolver is stored and called later, when the
        // local variable is gone.
        PMDSerial_SetDevicePathResolver([path](std::uint8_t) { return path; });
        PMDSerialTimings t;
        t.readBaseMs = 300;  // the simulator answers at once; keep failures quick
        t.readPerByteMs = 0;
        PMDSerial_SetDefaultTimings(t);
    }

    // Returns the code instead of asserting, since some tests expect the opening to fail. The
    // fixture's resolver ignores the port number, so 3 leads to the simulator.
    std::uint16_t open() { return PMDSetupAxisInterface_Serial(handle, 0, 3, "Alpha"); }

    std::unique_ptr<sim::SimulatedSerialDrive> drive;
    PMDAxisHandle handle;
};

}  // namespace

TEST_F(SerialLink, OpensSynchronisesAndExchanges) {
    ASSERT_EQ(open(), 0);
    EXPECT_EQ(handle.InterfaceType, PMDInterfaceType::InterfaceSerial);
    EXPECT_EQ(drive->syncBytesSeen(), 1);
    // The opcode 0x11 is the XON byte: it must reach the drive untouched.
    EXPECT_EQ(PMDSetVelocity(handle, 100000), 0);
    EXPECT_EQ(PMDUpdate(handle), 0);
    std::int32_t velocity = 0;
    EXPECT_EQ(PMDGetVelocity(handle, velocity), 0);
    EXPECT_EQ(velocity, 100000);
    // The frame is searched for within the traffic, as the synchronisation byte and other commands
    // surround it.
    const auto bytes = drive->received();
    const std::vector<std::uint8_t> frame{0x00, 0xC8, 0x00, 0x11, 0x00, 0x01, 0x86, 0xA0};
    EXPECT_NE(std::search(bytes.begin(), bytes.end(), frame.begin(), frame.end()), bytes.end());
}

TEST_F(SerialLink, SynchronisesOnTheFifteenthByte) {
    sim::SimulatedSerialDrive::Options late;
    late.answerSyncFrom = 15;
    startDrive(late);
    // Fourteen unanswered tries at the fixture's 300 ms would take 4.2 s; at 40 ms they take about
    // 0.56 s.
    PMDSerialTimings t = PMDSerial_DefaultTimings();
    t.readBaseMs = 40;  // each unanswered zero byte waits this long
    PMDSerial_SetDefaultTimings(t);
    EXPECT_EQ(open(), 0);
    EXPECT_EQ(drive->syncBytesSeen(), 15);
}

TEST_F(SerialLink, ADriveThatNeverAnswersGives5494) {
    sim::SimulatedSerialDrive::Options mute;
    // Far beyond the number of tries, so the drive stays silent and the opening must give up after
    // 15 bytes.
    mute.answerSyncFrom = 1000;
    startDrive(mute);
    PMDSerialTimings t = PMDSerial_DefaultTimings();
    t.readBaseMs = 20;
    PMDSerial_SetDefaultTimings(t);
    EXPECT_EQ(open(), 5494);
    EXPECT_EQ(drive->syncBytesSeen(), 15);
}

TEST_F(SerialLink, AMissingPortGives32731) {
    PMDSerial_SetDevicePathResolver([](std::uint8_t) { return std::string("/dev/nonexistent-serial-line"); });
    EXPECT_EQ(open(), 32731);
}

TEST_F(SerialLink, FaultPathsAndTheirMessages) {
    ASSERT_EQ(open(), 0);
    std::int32_t position = 0;

    drive->injectFault(sim::SerialSimFault::BadChecksum);
    EXPECT_EQ(PMDGetActualPosition(handle, position), 32766);
    EXPECT_NE(PMDLastMessage(handle).find("Erreur de checksum !"), std::string::npos);

    // In the message, 0/6 means that none of the six expected bytes arrived.
    drive->injectFault(sim::SerialSimFault::NoReply);
    EXPECT_EQ(PMDGetActualPosition(handle, position), 32765);
    EXPECT_NE(PMDLastMessage(handle).find("Impossible de lire 0/6 !"), std::string::npos);

    // An error status answered with 2 bytes to a command that expects words.
    drive->injectStatus(3);
    EXPECT_EQ(PMDGetActualPosition(handle, position), 32723);
    EXPECT_NE(PMDLastMessage(handle).find("Octets manquants, attendus->6 lus->2"), std::string::npos);

    // The link is still usable after every failure.
    EXPECT_EQ(PMDGetActualPosition(handle, position), 0);
    // A successful call clears the message left by the failure before it.
    EXPECT_EQ(PMDLastMessage(handle), "");
}

TEST_F(SerialLink, DriveErrorStatusIsTheCodeWithTheCommandInTheMessage) {
    ASSERT_EQ(open(), 0);
    drive->injectStatus(3);
    // This command expects no data words, so the two-byte answer is a complete reply and status 3
    // reaches the caller. For a position read the same answer is too short and ends as 32723.
    EXPECT_EQ(PMDSetVelocity(handle, 100000), 3);
    const std::string m = PMDLastMessage(handle);
    EXPECT_NE(m.find("Etat du processeur: Invalid AxisCommande: $0011 TXdata $0001 $86A0"), std::string::npos) << m;
    EXPECT_EQ(m.find("RXData"), std::string::npos);
}

TEST_F(SerialLink, ResetWaitsBeforeReadingItsReply) {
    PMDSerialTimings t = PMDSerial_DefaultTimings();
    t.resetWaitMs = 200;
    PMDSerial_SetDefaultTimings(t);
    ASSERT_EQ(open(), 0);
    const auto t0 = steady_clock::now();
    EXPECT_EQ(PMDReset(handle), 0);
    // Just the lower bound is checked, because a busy machine may take longer.
    EXPECT_GE(steady_clock::now() - t0, milliseconds(200));
}

TEST_F(SerialLink, ClosedLinkRefusesAndTwoThreadsNeverInterleave) {
    ASSERT_EQ(open(), 0);
    std::atomic<int> failures{0};
    auto worker = [&](std::int32_t base) {
        for (int i = 0; i < 40; ++i) {
            std::int32_t readBack = 0;
            // The threads share one handle and take no lock of their own, so keeping a command
            // together with its reply is the link's task. Mixed bytes would spoil a checksum or a
            // length and be counted here.
            if (PMDSetPosition(handle, base + i) != 0) ++failures;
            if (PMDGetActualPosition(handle, readBack) != 0) ++failures;
        }
    };
    std::thread a(worker, 1000), b(worker, -5000);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);

    // Closes the link through the transport and leaves the handle set up, so the next command
    // still reaches the link and gets 32721, not the code for a handle without a link.
    handle.transport.Close(handle.transport_data.get());
    std::int32_t p = 0;
    EXPECT_EQ(PMDGetActualPosition(handle, p), 32721);
    EXPECT_NE(PMDLastMessage(handle).find("Non connecté !"), std::string::npos);
}
