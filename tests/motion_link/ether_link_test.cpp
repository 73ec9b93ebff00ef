#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <iterator>
#include <chrono>
#include <thread>

#include "foundations/logs/drive_trace.h"
#include "foundations/logs/log_folder.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "motion_link/pmd_texts.h"
#include "simulators/drive/drive_server.h"

using namespace zarvik;
using sim::SimDriveModel;
using sim::SimFault;
using sim::SimulatedDrive;

namespace {

class EtherLink : public ::testing::Test {
protected:
    void start(SimDriveModel model) {
        SimulatedDrive::Options o;
        o.model = model;
        drive = std::make_unique<SimulatedDrive>(o);
        drive->start();
        PMDEther_SetDefaultTimings({500, 150, 20});
        std::string message;
        ASSERT_EQ(PMDSetupAxisInterface_Ether(h, 0, drive->endpoint(), message, "AXE_1"), 0) << message;
        EXPECT_EQ(message, "");
    }
    void SetUp() override { start(SimDriveModel::PRODIGY); }
    void TearDown() override {
        PMDCloseAxisInterface_Ether(h);
        PMDEther_SetDefaultTimings({});
    }

    std::unique_ptr<SimulatedDrive> drive;
    PMDAxisHandle h;
};

PMDAxisHandle secondAxis(const PMDAxisHandle& first) {
    PMDAxisHandle copy = first;
    copy.axis = 1;
    return copy;
}

}  // namespace

TEST_F(EtherLink, SetUpFillsHandleAndTable) {
    EXPECT_EQ(h.InterfaceType, PMDInterfaceType::InterfaceTCP);
    EXPECT_EQ(h.transport.SendCommand, &PMDEther_Send);
    EXPECT_EQ(h.transport.SendPRPCommand, &PMDEther_Send_PRP);
    EXPECT_EQ(h.transport.Close, &PMDEther_Close);
    EXPECT_EQ(h.transport.GetStatus, nullptr);
    EXPECT_FALSE(h.transport.bHasDPRAM);
    auto* d = dynamic_cast<TPMD_TCP_IOData*>(h.transport_data.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->IPStr, "127.0.0.1");
    EXPECT_EQ(d->PortNum, drive->port());
    EXPECT_EQ(d->AxisName, "AXE_1");
    EXPECT_EQ(d->GetLastMessage, h.GetLastMessage);
}

TEST_F(EtherLink, ExchangesReachTheAddressedAxisAndLeaveASummary) {
    const auto h2 = secondAxis(h);
    ASSERT_EQ(PMDSetActualPosition(h, 0x12345678), 0);
    ASSERT_EQ(PMDSetActualPosition(h2, -5), 0);
    PMDint32 p1 = 0, p2 = 0;
    ASSERT_EQ(PMDGetActualPosition(h, p1), 0);
    EXPECT_EQ(p1, 0x12345678);
    ASSERT_EQ(PMDGetActualPosition(h2, p2), 0);
    EXPECT_EQ(p2, -5);
    EXPECT_EQ(PMDLastMessage(h),
              "PMDEther_Send (Magellan), Axis [AXE_1] 127.0.0.1 {GetActualPosition}: "
              "Commande: $0137 (GetActualPosition)  NO TXDATA RXData -> $FFFF $FFFB");
    const auto history = drive->history();
    ASSERT_EQ(history.size(), 4u);
    EXPECT_EQ(history[1].axis, 1);
    EXPECT_EQ(history[1].data, (std::vector<std::uint16_t>{0xFFFF, 0xFFFB}));
}

TEST_F(EtherLink, ResourceBurstReachesTheCard) {
    EXPECT_EQ(PMDProdigyPRPBurst(h), 0);
    EXPECT_EQ(drive->resourceMessages(), 4);
    PMDuint16 w = 0;
    EXPECT_EQ(PMDGetInstructionError(h, w), 0);  // the link is still in step
}

// Every failed exchange gives its code and message, and the next command
// gets its own answer, never what was still on its way for the failed one.
TEST_F(EtherLink, FaultPathsAndRecovery) {
    struct Case {
        SimFault fault;
        int delayMs;
        int received;
    };
    const Case cases[] = {
        {SimFault::NoReply, 0, 0},
        {SimFault::ShortReply, 0, 6},
        {SimFault::CloseConnection, 0, 0},
        {SimFault::LateReply, 250, 0},
    };
    int value = 100;
    for (const auto& c : cases) {
        drive->withCore([&](sim::SimDriveCore& core) { core.axis(0).position = value; });
        const int lateBefore = drive->lateRepliesDone();
        drive->injectFault(c.fault, 1, PMDOpcode::GetActualPosition, c.delayMs);
        PMDint32 p = 0;
        EXPECT_EQ(PMDGetActualPosition(h, p), PMD_ERR_CommPortRead);
        EXPECT_EQ(PMDLastMessage(h),
                  "PMDEther_Send (Magellan), Axis [AXE_1] 127.0.0.1 {GetActualPosition}: "
                  "Octets manquants attendus -> 8 recus -> " + std::to_string(c.received));
        // Let whatever was late arrive, then move the axis behind the link's back.
        if (c.fault == SimFault::LateReply) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (drive->lateRepliesDone() == lateBefore && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            ASSERT_GT(drive->lateRepliesDone(), lateBefore);
        }
        ++value;
        drive->withCore([&](sim::SimDriveCore& core) { core.axis(0).position = value; });
        EXPECT_EQ(PMDGetActualPosition(h, p), 0);
        EXPECT_EQ(p, value) << static_cast<int>(c.fault);
        ++value;
    }
}

TEST_F(EtherLink, SendToAClosedPeerFailsWithoutKillingTheProcess) {
    drive->stop();  // the peer goes away while the link is open
    PMDint32 p = 0;
    EXPECT_EQ(PMDGetActualPosition(h, p), PMD_ERR_CommPortRead);
    for (int i = 0; i < 3; ++i) {
        // Nothing to reconnect to: the command cannot go out, no message.
        EXPECT_EQ(PMDSetVelocity(h, 1), PMD_ERR_CommPortRead);
        EXPECT_EQ(PMDLastMessage(h), "");
    }
}

TEST_F(EtherLink, ClosedLinkAnswersNotConnected) {
    auto copy = h;  // a second axis still holding the link
    PMDCloseAxisInterface_Ether(h);
    EXPECT_FALSE(h.transport_data);
    EXPECT_FALSE(h.GetLastMessage);
    PMDint32 p = 0;
    EXPECT_EQ(PMDGetActualPosition(copy, p), PMD_ERR_NotConnected);
    EXPECT_EQ(PMDGetActualPosition(h, p), PMD_ERR_InterfaceNotInitialized);
}

TEST_F(EtherLink, TwoThreadsShareOneLinkWithoutMixingReplies) {
    const auto h2 = secondAxis(h);
    ASSERT_EQ(PMDSetActualPosition(h, 111111), 0);
    ASSERT_EQ(PMDSetActualPosition(h2, -222222), 0);
    std::atomic<int> wrong{0}, failed{0};
    auto worker = [&](const PMDAxisHandle& handle, PMDint32 expected) {
        for (int i = 0; i < 500; ++i) {
            PMDint32 p = 0;
            PMDuint16 w = 0;
            if (PMDGetActualPosition(handle, p) != 0 || PMDGetEventStatus(handle, w) != 0) ++failed;
            if (p != expected) ++wrong;
        }
    };
    std::thread a(worker, h, 111111);
    std::thread b(worker, h2, -222222);
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
}

// A thread that reads the drive exchange after exchange (a status read on a
// timer thread) lets go of the link between two exchanges only for an
// instant; a command asked meanwhile from another thread of the same
// priority (a guide pulse's) goes out after the exchange under way, not
// after the whole series. Both threads share one processor, as on a busy
// computer: the thread woken when the link is let go cannot run before the
// reader blocks again.
TEST_F(EtherLink, ACommandWaitsForTheExchangeUnderWayNotForAnotherThreadsSeries) {
    constexpr int kReads = 8;
    // Each read waits 30 ms for its answer: the series holds the link ~240 ms.
    drive->injectFault(SimFault::LateReply, kReads, PMDOpcode::GetActualPosition, 30);
    drive->clearHistory();
    cpu_set_t one;
    CPU_ZERO(&one);
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed)) {
                CPU_SET(c, &one);
                break;
            }
    }
    // One processor, and the timers' real-time priority where the system
    // allows it (otherwise both stay ordinary threads).
    const auto pin = [&] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        sched_param priority{};
        priority.sched_priority = 10;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
    };
    std::atomic<int> failed{0};
    std::thread reader([&] {
        pin();
        for (int i = 0; i < kReads; ++i) {
            PMDint32 p = 0;
            if (PMDGetActualPosition(h, p) != 0) ++failed;
        }
    });
    std::thread command([&] {
        pin();
        // Asked while the first read waits for its answer.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (drive->history().empty() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (PMDSetVelocity(h, 1000) != 0) ++failed;
    });
    command.join();
    reader.join();
    EXPECT_EQ(failed.load(), 0);
    const auto history = drive->history();
    int readsBefore = -1;
    for (std::size_t i = 0; i < history.size(); ++i)
        if (history[i].opcode == PMDOpcode::SetVelocity) {
            readsBefore = static_cast<int>(i);
            break;
        }
    // The read under way, and at most the next one if it was asked first.
    EXPECT_GE(readsBefore, 1);
    EXPECT_LE(readsBefore, 2);
}

TEST_F(EtherLink, ResetDeviceAndNewAddress) {
    ASSERT_EQ(PMDSetPositionLoop(h, 0, 55), 0);
    EXPECT_EQ(PMDEther_SetIPAddress(h, {10, 1, 2, 3}), 0);
    EXPECT_EQ(drive->requestedAddress(), "10.1.2.3");
    EXPECT_EQ(PMDEther_ResetDevice(h), 0);
    PMDint32 kp = -1;
    ASSERT_EQ(PMDGetPositionLoop(h, 0, kp), 0);
    EXPECT_EQ(kp, 0);
    EXPECT_EQ(drive->deviceResets(), 1);
}

TEST_F(EtherLink, ResetAndCheckAgainstTheDrive) {
    // No fault is played here: the exchanges get the time a busy machine
    // may take to answer, not the short one the fault cases wait out.
    PMDCloseAxisInterface_Ether(h);
    PMDEther_SetDefaultTimings({2000, 2000, 20});
    std::string message;
    ASSERT_EQ(PMDSetupAxisInterface_Ether(h, 0, drive->endpoint(), message, "AXE_1"), 0) << message;
    PMDSetResetCheckPauseMs(0);
    EXPECT_EQ(PMDResetAndCheck(h), 0);
    drive->withCore([](sim::SimDriveCore& core) { core.instructionErrorAfterReset = 3; });
    EXPECT_EQ(PMDResetAndCheck(h), 3);
    PMDSetResetCheckPauseMs(100);
}

TEST(EtherConnect, RefusedConnectionGivesItsText) {
    // A port that was free a moment ago: nothing listens there.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);

    PMDAxisHandle h;
    std::string message;
    const auto code = PMDSetupAxisInterface_Ether(
        h, 0, "127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), message, "AXE_1");
    EXPECT_EQ(code, PMD_ERR_WinsockConnect);
    EXPECT_EQ(message, "The attempt to connect was rejected.");
    PMDFreeAxisInterface(h);
    EXPECT_FALSE(h.transport_data);
}

TEST(EtherConnect, BadAddressesAreRefused) {
    for (const char* address : {"999.1.1.1", "not an address", "127.0.0.1:0", "127.0.0.1:99999",
                                "127.0.0.1:x"}) {
        PMDAxisHandle h;
        std::string message;
        EXPECT_EQ(PMDSetupAxisInterface_Ether(h, 0, address, message, "AXE_1"),
                  PMD_ERR_WinsockConnect)
            << address;
        EXPECT_EQ(message, "Invalid host address.") << address;
        PMDFreeAxisInterface(h);
    }
}

// A controller that never completes the handshake costs the connect time-out,
// not minutes: a listener whose queue is full drops new handshakes.
TEST(EtherConnect, UnansweredConnectGivesUpAtItsTimeout) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {  // fill the accept queue
        int f = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(f, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        fillers.push_back(f);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    PMDEther_SetDefaultTimings({200, 300, 20});
    PMDAxisHandle h;
    std::string message;
    const auto t0 = std::chrono::steady_clock::now();
    const auto code = PMDSetupAxisInterface_Ether(
        h, 0, "127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), message, "AXE_1");
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    PMDEther_SetDefaultTimings({});
    EXPECT_EQ(code, PMD_ERR_WinsockConnect);
    EXPECT_EQ(message, "Attempt to connect timed out without establishing a connection.");
    EXPECT_LT(elapsed, std::chrono::seconds(2));
    PMDFreeAxisInterface(h);
    for (int f : fillers) ::close(f);
    ::close(listener);
}

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
}  // namespace

// With the drive trace on, every step of an exchange is traced; position
// reads go to the position trace whatever the switch says.
TEST_F(EtherLink, ExchangesAreTraced) {
    PMDLogEnabled = false;
    drive->withCore([](sim::SimDriveCore& core) { core.axis(0).position = 5; });
    PMDint32 p = 0;
    ASSERT_EQ(PMDGetActualPosition(h, p), 0);
    const auto positions = readFile(LogDirectory() + PMDSpecialTraceFileName());
    EXPECT_NE(positions.find(" : Axis#0 -> Position: 5\r\n"), std::string::npos) << positions;

    PMDLogEnabled = true;
    ASSERT_EQ(PMDSetVelocity(h, 100000), 0);
    PMDLogEnabled = false;
    const auto trace = readFile(LogDirectory() + PMDTraceFileName());
    const std::string prefix = "PMDEther_Send (Magellan), Axis [AXE_1] 127.0.0.1 {SetVelocity}: ";
    std::size_t at = 0;
    for (const std::string step : {"Entrée (Commande Magellan) \r\n", "Envoyé 8 octets\r\n", "Recu 4  octets\r\n",
                                   "Commande: $0011 (SetVelocity)  TXDATA-> $0001 $86A0\r\n",
                                   "Sortie ordre Magellan\r\n"}) {
        at = trace.find(prefix + step, at);
        EXPECT_NE(at, std::string::npos) << step << "\n" << trace;
        if (at == std::string::npos) break;
    }
    EXPECT_EQ(trace.find("GetActualPosition"), std::string::npos);  // traced only while on
}
