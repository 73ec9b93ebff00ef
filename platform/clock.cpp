/*
 * Reads the system's wall and monotonic clocks, and lets a replaceable function stand in for the
 * wall clock only. The installed function is shared by all threads behind sourceLock.
 */
#include "platform/clock.h"

#include <mutex>
#include <time.h>

#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank UtcSourceChoice;
}  // namespace platform::lock_rank

namespace platform {
namespace {
TRankedMutex sourceLock{lock_rank::UtcSourceChoice};
UtcSource installedSource;

UtcSource currentSource() {
    // The copy is made under the lock and called by utcNow after its release, so a slow source
    // blocks nobody.
    std::lock_guard lock(sourceLock);
    return installedSource;
}
}  // namespace

UtcTimePoint utcNow() {
    if (auto source = currentSource()) return source();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return UtcTimePoint(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

void setUtcSource(UtcSource source) {
    std::lock_guard lock(sourceLock);
    installedSource = std::move(source);
}

std::uint64_t monotonicMilliseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

// previous_ is read before the new source goes in; nested scopes must end in reverse order.
ScopedUtcSource::ScopedUtcSource(UtcSource source) : previous_(currentSource()) {
    setUtcSource(std::move(source));
}

ScopedUtcSource::~ScopedUtcSource() { setUtcSource(std::move(previous_)); }

}  // namespace platform
