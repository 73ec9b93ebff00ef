#pragma once
// The small file through which a simulated drive tells the simulated
// accelerometer box how far its axis has turned: one decimal number of
// counts and a newline. The drive writes it whole (a temporary file renamed
// over it), so a reader sees the old number or the new one, never half of
// one; a reader still refuses anything that is not exactly one number, so a
// file put there by hand cannot throw the box's attitude away. Header only,
// shared by both simulators without tying their libraries together.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace zarvik::sim {

// Writes `counts` to `path` through `path`.tmp and a rename. Returns an empty
// text on success, else why it failed (the old file, if any, is left as it was).
inline std::string WritePositionFile(const std::string& path, double counts) {
    if (!std::isfinite(counts)) return "position is not finite";
    char text[64];
    const int length = std::snprintf(text, sizeof text, "%.3f\n", counts);
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + temporary + ": " + std::strerror(errno);
    bool written = true;
    for (int done = 0; done < length;) {
        const ssize_t n = ::write(fd, text + done, static_cast<std::size_t>(length - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<int>(n);
    }
    const int writeError = errno;
    if (::close(fd) != 0) written = false;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(written ? errno : writeError);
        ::unlink(temporary.c_str());
        return "cannot write " + path + ": " + why;
    }
    return {};
}

// The counts in `path`, or nothing when the file is missing, unreadable or
// holds anything but one finite number and its newline.
inline std::optional<double> ReadPositionFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char text[64];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = ::read(fd, text + size, sizeof text - 1 - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<std::size_t>(n);
        if (size == sizeof text - 1) break;
    }
    // Anything longer than a number can be is not one.
    char extra;
    const bool tooLong = size == sizeof text - 1 && ::read(fd, &extra, 1) > 0;
    ::close(fd);
    if (tooLong) return std::nullopt;
    // The newline is written last: a file without it was cut short.
    if (size < 2 || text[size - 1] != '\n') return std::nullopt;
    --size;
    if (std::isspace(static_cast<unsigned char>(text[0]))) return std::nullopt;
    text[size] = '\0';
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end != text + size || !std::isfinite(value)) return std::nullopt;
    return value;
}

}  // namespace zarvik::sim
