/*
 * Drives a tty device through a non-blocking descriptor, with poll supplying the waiting. Opening
 * builds and configures a local descriptor and hands it to fd_ as the last step, so fd_ is either
 * -1 or a fully set-up line. Reads and writes then loop over partial transfers against one
 * steady-clock deadline per call, and return -1 at once while the port is closed.
 */
#include "platform/serial_port.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

// B0 marks an unsupported rate. In termios it means hang up, so open() rejects it before it can
// reach the speed setters.
speed_t baudConstant(std::uint32_t baud) {
    switch (baud) {
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        default: return B0;
    }
}

// Never negative, since poll takes a negative time-out as wait forever. Fractions are cut: 0.9 ms
// left gives 0 and ends the caller's loop.
int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

SerialPort::~SerialPort() { close(); }

bool SerialPort::open(const std::string& devicePath, std::uint32_t baud, bool twoStopBits, std::string& errorText) {
    close();
    const speed_t speed = baudConstant(baud);
    if (speed == B0) {
        errorText = "unsupported baud rate";
        return false;
    }
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        errorText = std::strerror(errno);
        return false;
    }
    // Not shared: a second opener of the same line gets EBUSY.
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        // The text is taken before the close, which may overwrite errno.
        errorText = std::strerror(errno);
        ::close(fd);
        return false;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        errorText = std::strerror(errno);
        ::close(fd);
        return false;
    }
    ::cfmakeraw(&tio);
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // CSIZE is a mask of several bits, so it has to be cleared before CS8 is set.
    tio.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSIZE | PARENB | CSTOPB);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    if (twoStopBits) tio.c_cflag |= CSTOPB;
    // With both at 0 a read returns at once, possibly with 0 bytes; read() below therefore takes 0
    // as "nothing yet", not as the end.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        errorText = std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void SerialPort::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void SerialPort::discardInput() {
    if (fd_ < 0) return;
    ::tcflush(fd_, TCIFLUSH);
    // A pseudo-terminal may still hold bytes the flush did not reach.
    std::uint8_t sink[256];
    while (::read(fd_, sink, sizeof sink) > 0) {
    }
}

// Tries at least once even with a time-out of 0. On time-out the count may be short; on an error
// it is -1, even after part went out.
long SerialPort::write(const std::uint8_t* data, std::size_t count, int timeoutMs) {
    if (fd_ < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return -1;
        const int left = remainingMs(deadline);
        if (left == 0) break;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, left);
    }
    return static_cast<long>(done);
}

long SerialPort::read(std::uint8_t* data, std::size_t count, int timeoutMs) {
    if (fd_ < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, data + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        // EIO is what a pseudo-terminal can give once its other side is closed; the poll below
        // then sees the hang-up.
        if (n < 0 && errno != EAGAIN && errno != EINTR && errno != EIO) return -1;
        const int left = remainingMs(deadline);
        if (left == 0) break;
        pollfd p{fd_, POLLIN, 0};
        const int r = ::poll(&p, 1, left);
        // Bytes already read are handed over first; -1 is returned only when there are none.
        if (r > 0 && (p.revents & (POLLERR | POLLNVAL))) return done > 0 ? static_cast<long>(done) : -1;
        // A pseudo-terminal whose other side is closed reports a hang-up.
        if (r > 0 && (p.revents & POLLHUP) && !(p.revents & POLLIN)) break;
    }
    return static_cast<long>(done);
}

}  // namespace platform
