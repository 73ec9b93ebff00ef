/*
 * Gives a test the client side of a server on the same machine, over blocking IPv4 sockets. Calls
 * share no state, and a descriptor outlives its call only when a connection succeeds and passes to
 * the caller.
 */
#include "tests/support/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

namespace zarvik::testing {
namespace {

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return to;
}

}  // namespace

int FreeLoopbackPort(int type) {
    // Close-on-exec: tests that ask for a port also start child processes.
    const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
    // Port 0 makes the kernel pick a free port at bind; getsockname then reads back its number.
    sockaddr_in addr = LoopbackAddress(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string Discover(int port, std::chrono::milliseconds wait) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const sockaddr_in to = LoopbackAddress(port);
    // Sent without its terminating NUL, so the datagram is 16 bytes.
    const char query[] = "alpacadiscovery1";
    ::sendto(fd, query, sizeof query - 1, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    pollfd p{fd, POLLIN, 0};
    std::string answer;
    // A timeout (0) or an error (-1) leaves the answer empty.
    if (::poll(&p, 1, static_cast<int>(wait.count())) == 1) {
        char buf[256];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) answer.assign(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return answer;
}

int OpenLoopbackConnection(int port, const char* source, std::string_view bytes) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (source) {
        // The port stays 0, so only the source address is fixed and the kernel picks the port.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from);
    }
    const sockaddr_in to = LoopbackAddress(port);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    // With MSG_NOSIGNAL, a peer that has already closed gives an error here, not a SIGPIPE that
    // would end the test program.
    if (!bytes.empty()) (void)!::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    return fd;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so one that holds after the last sleep still
    // counts: with a 50 ms limit, checks fall near 0, 20, 40 and 60 ms.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace zarvik::testing
