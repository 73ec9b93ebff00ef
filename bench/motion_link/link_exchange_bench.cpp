// One command exchange on the Ethernet link against the simulated drive,
// beside a plain socket ping-pong of the same bytes (4 out, 8 back) on
// loopback in the same run: the machine's own limit for one exchange.
// GetCommandedPosition has the same frame sizes as GetActualPosition without
// the position trace's file append, which is no part of the link.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <thread>

#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "simulators/drive/drive_server.h"

namespace {

using namespace zarvik;

void BM_LinkExchange_GetCommandedPosition(benchmark::State& state) {
    sim::SimulatedDrive drive({sim::SimDriveModel::ION500, "127.0.0.1", 0, {}, {}});
    drive.start();
    PMDAxisHandle h;
    std::string message;
    if (PMDSetupAxisInterface_Ether(h, 0, drive.endpoint(), message, "AXE") != 0) {
        state.SkipWithError(message.c_str());
        return;
    }
    PMDint32 p = 0;
    for (auto _ : state) {
        if (PMDGetCommandedPosition(h, p) != 0) {
            state.SkipWithError("exchange failed");
            break;
        }
        benchmark::DoNotOptimize(p);
    }
    PMDCloseAxisInterface_Ether(h);
}
BENCHMARK(BM_LinkExchange_GetCommandedPosition)->UseRealTime();

bool readExactly(int fd, std::uint8_t* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        const auto r = ::recv(fd, buf + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

void BM_PlainSocketPingPong_4_8(benchmark::State& state) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener, 1);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    std::thread peer([listener] {
        const int fd = ::accept(listener, nullptr, nullptr);
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        std::uint8_t in[4];
        const std::uint8_t out[8] = {0x62, 0x40, 0x1D, 0x80, 0x34, 0x12, 0x78, 0x56};
        while (readExactly(fd, in, 4)) {
            if (::send(fd, out, 8, MSG_NOSIGNAL) != 8) break;
        }
        ::close(fd);
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const std::uint8_t request[4] = {0x62, 0x40, 0x1D, 0x80};
    std::uint8_t reply[8];
    for (auto _ : state) {
        if (::send(fd, request, 4, MSG_NOSIGNAL) != 4 || !readExactly(fd, reply, 8)) {
            state.SkipWithError("ping-pong failed");
            break;
        }
        benchmark::DoNotOptimize(reply);
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    peer.join();
    ::close(listener);
}
BENCHMARK(BM_PlainSocketPingPong_4_8)->UseRealTime();

}  // namespace
