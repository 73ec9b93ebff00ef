/*
 * Carries one request and its reply over a TCP socket, turning system errors and time-outs into
 * EBoxLink. Connect must succeed before Write or ReadExact, which both loop until the whole span
 * is transferred. The descriptor is the only state; after a failed transfer it stays open until
 * Close, the next Connect or the destructor.
 */
#include "axis_control/accelerometer/box_connection.h"

#include "platform/tcp_connect.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zarvik {

namespace {

std::string socketErrorText(int err) { return "Socket Error # " + std::to_string(err) + " " + std::strerror(err); }

}  // namespace

TBoxConnection::~TBoxConnection() { Close(); }

void TBoxConnection::Connect(const TIpAddress& host, std::uint16_t port, int connectTimeoutMs) {
    // Releases an earlier connection first. As fd_ is set only at the end, a Connect that throws
    // leaves the object unconnected.
    Close();
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    const std::string text = IpAddressText(host);
    if (inet_pton(AF_INET, text.c_str(), &addr.sin_addr) != 1) throw EBoxLink("Invalid host address " + text);

    int err = 0;
    const int fd = platform::connectTcpWithin(addr, connectTimeoutMs, err);
    if (fd < 0) throw EBoxLink(err == ETIMEDOUT ? std::string("Connect timed out.") : socketErrorText(err));
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fd_ = fd;
}

void TBoxConnection::Write(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0) throw EBoxLink("Not Connected");
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a write to a closed peer fail with an error instead of raising
        // SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 3000) <= 0) throw EBoxLink("Write timed out.");
                continue;
            }
            throw EBoxLink(socketErrorText(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

void TBoxConnection::ReadExact(std::span<std::uint8_t> buffer, int readTimeoutMs) {
    if (fd_ < 0) throw EBoxLink("Not Connected");
    std::size_t done = 0;
    while (done < buffer.size()) {
        pollfd p{fd_, POLLIN, 0};
        const int rc = ::poll(&p, 1, readTimeoutMs);
        if (rc < 0) {
            if (errno == EINTR) continue;
            throw EBoxLink(socketErrorText(errno));
        }
        if (rc == 0) throw EBoxLink("Read timed out.");
        const ssize_t n = ::recv(fd_, buffer.data() + done, buffer.size() - done, 0);
        if (n == 0) throw EBoxLink("Connection Closed Gracefully.");
        if (n < 0) {
            // Data announced by poll may still not be there to read, so this goes back to waiting.
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            throw EBoxLink(socketErrorText(errno));
        }
        done += static_cast<std::size_t>(n);
    }
}

void TBoxConnection::Close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Marks the object closed, so that a second Close cannot hit a descriptor number the
        // system has since reused.
        fd_ = -1;
    }
}

}  // namespace zarvik
