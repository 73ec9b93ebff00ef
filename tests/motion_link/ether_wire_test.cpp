// The Ethernet link against a bare socket peer that records every byte and
// answers from a script: the bytes on the wire, not the simulator's reading
// of them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "motion_link/pmd_texts.h"

using namespace zarvik;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Plays the controller's end of a single connection. A background thread reads each scripted
// request by its length alone, logs the bytes, sends that step's chunks, then drains the socket
// until it closes. It accepts once, so a script cannot continue over a second connection, and it
// does not judge the requests; tests compare received() with the bytes they expect.
class ScriptedPeer {
public:
    struct Step {
        std::size_t expect;           // bytes of the request
        // An empty list leaves the request unanswered; the first chunk goes out without a pause.
        std::vector<Bytes> replyChunks;  // sent one after the other, 20 ms apart
    };

    // Port 0 lets the system pick a free port, which getsockname reads back for endpoint(). The
    // socket is already listening before the thread starts, so a link may connect as soon as the
    // constructor returns.
    explicit ScriptedPeer(std::vector<Step> script) : script_(std::move(script)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    // The shutdowns wake a thread blocked in accept or recv, so the join can finish. The
    // descriptors are closed only after the join, since the thread may use them until then.
    ~ScriptedPeer() {
        ::shutdown(listener_, SHUT_RDWR);
        if (const int fd = client_.load(); fd >= 0) ::shutdown(fd, SHUT_RDWR);
        thread_.join();
        if (const int fd = client_.load(); fd >= 0) ::close(fd);
        ::close(listener_);
    }
    std::string endpoint() const { return "127.0.0.1:" + std::to_string(port_); }
    // Returns a copy taken under the lock, because the thread may still be appending.
    Bytes received() {
        std::lock_guard<std::mutex> g(lock_);
        return received_;
    }

private:
    void serve() {
        const int fd = ::accept(listener_, nullptr, nullptr);
        if (fd < 0) return;
        client_ = fd;
        for (const auto& step : script_) {
            std::size_t got = 0;
            while (got < step.expect) {
                std::uint8_t buf[64];
                // Reading no more than the step still lacks leaves the next request's bytes in the
                // socket for its own step.
                const auto r = ::recv(fd, buf, std::min(sizeof buf, step.expect - got), 0);
                if (r <= 0) return;
                got += static_cast<std::size_t>(r);
                // Taken after recv and released at the end of each pass, so received() is not held
                // up while the thread waits for data.
                std::lock_guard<std::mutex> g(lock_);
                received_.insert(received_.end(), buf, buf + r);
            }
            for (std::size_t i = 0; i < step.replyChunks.size(); ++i) {
                // The gap makes it likely that the link sees the chunks as separate reads and has
                // to join them.
                if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ::send(fd, step.replyChunks[i].data(), step.replyChunks[i].size(), MSG_NOSIGNAL);
            }
        }
        // Hold the connection until the link closes it; the destructor closes it.
        std::uint8_t sink[64];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
    }

    std::vector<Step> script_;
    int listener_ = -1;
    // Written by the serving thread and read by the destructor; -1 means no connection was
    // accepted.
    std::atomic<int> client_{-1};
    std::uint16_t port_ = 0;
    // Started in the constructor body, when the members declared after it already exist.
    std::thread thread_;
    std::mutex lock_;
    Bytes received_;
};

class EtherWire : public ::testing::Test {
protected:
    void SetUp() override { PMDEther_SetDefaultTimings({500, 500, 100}); }
    // Runs after the test body, so a peer local to the test is already destroyed when the link is
    // closed here.
    void TearDown() override {
        PMDCloseAxisInterface_Ether(h);
        PMDEther_SetDefaultTimings({});
    }
    // Returns void because ASSERT_EQ leaves the function with a plain return.
    void connect(ScriptedPeer& peer) {
        std::string message;
        ASSERT_EQ(PMDSetupAxisInterface_Ether(h, 0, peer.endpoint(), message, "AXE_1"), 0) << message;
    }
    PMDAxisHandle h;
};

}  // namespace

TEST_F(EtherWire, CommandBytesAndAReplyJoinedFromPieces) {
    ScriptedPeer peer({
        {8, {{0x62, 0x40, 0x11, 0x00}}},
        {4, {{0x62, 0x40, 0x37, 0x81}, {0x34, 0x12, 0x78, 0x56}}},
    });
    connect(peer);
    // 100000 is 0x000186A0: the high word 0x0001 goes first, then 0x86A0, each low byte first,
    // giving 01 00 A0 86.
    EXPECT_EQ(PMDSetVelocity(h, 100000), 0);
    // The copy shares the transport, so both axes talk over the one connection the peer accepts.
    PMDAxisHandle second = h;
    second.axis = 1;
    std::uint16_t a = 0, b = 0;
    EXPECT_EQ(PMDCmdGetTwoWords(second, PMDOpcode::GetActualPosition, a, b), 0);
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x5678);
    // In the last header byte, 0x81 is two reply words shifted left by 6 (0x80) plus axis 1.
    EXPECT_EQ(peer.received(),
              (Bytes{0x62, 0x40, 0x11, 0x00, 0x01, 0x00, 0xA0, 0x86, 0x62, 0x40, 0x37, 0x81}));
}

TEST_F(EtherWire, ResourceMessageWithoutAnswerAndResetPause) {
    ScriptedPeer peer({{6, {}}, {4, {{0x62, 0x40, 0x39, 0x00}}}});
    connect(peer);
    const std::uint8_t payload[3] = {1, 2, 3};
    // With a reply count of 0 the call must succeed without waiting, as the peer sends nothing for
    // this step.
    EXPECT_EQ(PMDEther_Send_PRP(h.transport_data.get(), 7, 2, 4, 0, 3, payload, 0, nullptr), 0);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(PMDReset(h), 0);
    // Only a lower bound is checked, so a slow machine cannot fail it; 100 ms is the last timing
    // set in SetUp.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(100));
    EXPECT_EQ(peer.received(), (Bytes{0x67, 0x80, 0x02, 1, 2, 3, 0x62, 0x40, 0x39, 0x00}));
}

TEST_F(EtherWire, ShortResourceAnswerIsReported) {
    // The request is 3 header bytes plus 11 payload bytes. Two of the four answer bytes come and
    // the connection stays open, so the link has to time out.
    ScriptedPeer peer({{14, {{0x67, 0x80}}}});
    connect(peer);
    // Changes the link already connected, cutting the wait for the missing bytes from 500 to 100
    // ms.
    PMDEther_SetLinkTimings(h, {500, 100, 0});
    const std::uint8_t payload[11] = {};
    std::uint8_t reply[4];
    EXPECT_EQ(PMDEther_Send_PRP(h.transport_data.get(), 7, 2, 4, 0, 11, payload, 4, reply),
              PMD_ERR_CommPortRead);
    // The text carries the axis name given at setup, the address without its port, and the counts
    // expected (4) and received (2).
    EXPECT_EQ(PMDLastMessage(h),
              "PMDEther_Send_PRP, Axis [AXE_1] 127.0.0.1 -> Action= 7 SubAction= 2 Address= 0 Resource=4 : "
              "Octets manquants attendus (Com PRP) -> 4 recus -> 2");
}

TEST_F(EtherWire, AddressChangeNeedsItsAcknowledgement) {
    ScriptedPeer good({{12, {{0x69, 0x00, 0x00, 0x40}}}});
    connect(good);
    EXPECT_EQ(PMDEther_SetIPAddress(h, {192, 168, 0, 7}), 0);
    EXPECT_EQ(good.received(), (Bytes{0x69, 0x00, 0x02, 0x00, 0x03, 0x03, 0x00, 0x00, 7, 0, 168, 192}));
    PMDCloseAxisInterface_Ether(h);

    // This acknowledgement differs from the accepted one in a single bit, 0x41 against 0x40, which
    // is enough to fail the call.
    ScriptedPeer bad({{12, {{0x69, 0x00, 0x00, 0x41}}}});
    connect(bad);
    EXPECT_EQ(PMDEther_SetIPAddress(h, {192, 168, 0, 7}), PMD_ERR_CommPortRead);
}

TEST(SocketErrorTexts, WholeTable) {
    const std::pair<int, const char*> table[] = {
        {10093, "A successful AfxSocketInit must occur before using this API."},
        {10050, "The Windows Sockets implementation detected that the network subsystem failed."},
        {10047, "The specified address family is not supported."},
        {10036, "A blocking Windows Sockets operation is in progress."},
        {10024, "No more file descriptors are available."},
        {10043, "The specified port is not supported."},
        {10041, "The specified port is the wrong type for this socket."},
        {10044, "The specified socket type is not supported in this address family."},
        {10048, "The specified address is already in use."},
        {10049, "The specified address is not available from the local machine."},
        {10061, "The attempt to connect was rejected."},
        {10039, "A destination address is required."},
        {10014, "The nSockAddrLen argument is incorrect."},
        {10022, "Invalid host address."},
        {10056, "The socket is already connected."},
        {10051, "The network cannot be reached from this host at this time."},
        {10055, "No buffer space is available. The socket cannot be connected."},
        {10038, "The descriptor is not a socket."},
        {10060, "Attempt to connect timed out without establishing a connection."},
        {10035, "The socket is marked as nonblocking and the connection cannot be completed immediately."},
        {10013, "The requested address is a broadcast address, but the appropriate flag was not set."},
        {10052, "The connection must be reset because the Windows Sockets implementation dropped it."},
        {10057, "The socket is not connected."},
        {10045, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM."},
        {10058, "The socket has been shut down; it is not possible to call Send on a socket after ShutDown "
                "has been invoked with nHow set to 1 or 2."},
        {10040, "The socket is of type SOCK_DGRAM, and the datagram is larger than the maximum supported by "
                "the Windows Sockets implementation."},
        {10053, "The virtual circuit was aborted due to timeout or other failure."},
        {10054, "The virtual circuit was reset by the remote side. "},
    };
    int withText = 0;
    // Counting the codes that have a text catches an extra entry, which the table comparison below
    // would miss.
    for (int code = 10000; code < 10100; ++code) {
        if (!WinsockErrorTextFor(code).empty()) ++withText;
    }
    EXPECT_EQ(withText, 28);
    for (const auto& [code, text] : table) EXPECT_EQ(WinsockErrorTextFor(code), text) << code;
}

// Writing to a controller that has gone must be an error code, never a
// signal that ends the program.
TEST(EtherWirePeerGone, SendAfterThePeerClosedIsAnErrorNotASignal) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::listen(listener, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // Accepts one connection and closes it at once, without reading.
    std::thread closer([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd >= 0) ::close(fd);
    });
    PMDAxisHandle h;
    std::string message;
    ASSERT_EQ(PMDSetupAxisInterface_Ether(h, 0, "127.0.0.1:" + std::to_string(ntohs(addr.sin_port)), message, "AXE_1"), 0);
    // Once joined, the peer's end is closed before the first write.
    closer.join();
    std::uint16_t last = 0;
    // The first write after the peer closes can still succeed, because the system takes the bytes
    // before the peer's reset arrives. The pauses give that reset time to come back, so only the
    // last result is checked.
    for (int i = 0; i < 5; ++i) {
        last = PMDEther_ResetDevice(h);  // writes on the same socket, no reconnect
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(last, PMD_ERR_CommPortWrite);
    PMDCloseAxisInterface_Ether(h);
    ::close(listener);
}
