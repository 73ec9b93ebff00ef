/*
 * Opens, appends to and closes the log file on each call, so no descriptor stays open between
 * lines, and reads ticks from an installed source or else from the monotonic clock.
 */
#include "foundations/logs/log_file_io.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "foundations/helpers/whole_file.h"

namespace zarvik {
namespace {

std::function<std::int64_t()>& CounterSource() {
    static std::function<std::int64_t()> source;
    return source;
}

bool WriteFile(const std::string& path, std::string_view text, int flags) noexcept {
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = WriteEveryByte(fd, text);
    // The close runs even after a failed write, so the descriptor is not leaked, and an error in
    // either makes the result false.
    const bool closed = ::close(fd) == 0;
    return written && closed;
}

}  // namespace

bool AppendTextToFile(const std::string& path, std::string_view text) noexcept {
    return WriteFile(path, text, O_APPEND);
}

std::int64_t PerformanceCounter() {
    if (const auto& source = CounterSource()) return source();
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds and nanoseconds become 100 ns ticks: 2 s and 500 ns give 20,000,005.
    return static_cast<std::int64_t>(ts.tv_sec) * 10'000'000 + ts.tv_nsec / 100;
}

void SetPerformanceCounterSource(std::function<std::int64_t()> source) { CounterSource() = std::move(source); }

}  // namespace zarvik
