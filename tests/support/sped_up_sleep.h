#pragma once
// The command thread's and the axes' waits, forty times shorter, as the
// runner tests' drives run faster than the wall clock. Never shortened to
// nothing: a wait of a few milliseconds (the 25 ms look at the tracking
// timer) would become a loop that never sleeps and, at the timers'
// real-time priority, keeps the thread it waits for off the processor.
#include <chrono>
#include <cstdint>
#include <thread>

namespace zarvik::test {

inline void SpedUpSleep(int Ms) {
    std::this_thread::sleep_for(std::chrono::microseconds(std::int64_t(Ms) * 1000 / 40));
}

}  // namespace zarvik::test
