/*
 * Opens a non-blocking TCP socket and waits in poll() for the connection, so the caller's limit
 * bounds the wait.
 */
#include "platform/tcp_connect.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

int connectTcpWithin(const sockaddr_in& address, int timeoutMs, int& error) {
    error = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // The cause comes in by value, so close() changing errno cannot alter it.
    const auto fail = [&](int err) {
        error = err;
        ::close(fd);
        return -1;
    };
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (errno != EINPROGRESS) return fail(errno);
    pollfd p{fd, POLLOUT, 0};
    int r;
    do {
        r = ::poll(&p, 1, timeoutMs);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return fail(ETIMEDOUT);
    if (r < 0) return fail(errno);
    int soError = 0;
    socklen_t len = sizeof soError;
    // Writable only means the attempt has ended: SO_ERROR holds 0 for success or the cause, such
    // as ECONNREFUSED.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) return fail(errno);
    if (soError != 0) return fail(soError);
    return fd;
}

}  // namespace platform
