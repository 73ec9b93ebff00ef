#pragma once
// UTC wall clock of the whole program, replaceable for tests.
#include <chrono>
#include <functional>

namespace platform {

using UtcTimePoint = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;
using UtcSource = std::function<UtcTimePoint()>;

// Current UTC time: the precise system clock unless a source was installed.
UtcTimePoint utcNow();

// Installs a clock source (tests); an empty function restores the system clock.
void setUtcSource(UtcSource source);

// Milliseconds since an arbitrary start, never going back (the tick count of traces).
std::uint64_t monotonicMilliseconds();

// Restores the previous source when it leaves scope.
class ScopedUtcSource {
public:
    explicit ScopedUtcSource(UtcSource source);
    ~ScopedUtcSource();
    ScopedUtcSource(const ScopedUtcSource&) = delete;
    ScopedUtcSource& operator=(const ScopedUtcSource&) = delete;

private:
    UtcSource previous_;
};

}  // namespace platform
