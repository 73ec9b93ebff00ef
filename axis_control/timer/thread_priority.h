#pragma once
// Thread priorities of the real-time work, mapped onto what Linux allows.
//
// Raising a thread above the normal level needs a real-time scheduling class
// (or a negative nice value), which an ordinary user usually may not take: the
// request then falls back to the best the system allows and the thread keeps
// running. The first refusal of a real-time level is logged once, and
// RealTimePriorityRefused tells the window so it can say so: guide pulses,
// passes and the timers' ticks then wait behind the computer's other work.

#include <cstdint>

namespace zarvik {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Applies the priority to the calling thread. Returns true when the system took
// it as asked, false when it kept a lower level (never an error).
bool SetCurrentThreadPriority(TThreadPriority priority);

// The calling thread's time slice in the ordinary class, nanoseconds (0 when
// the kernel does not tell). A thread refused a real-time level asks for
// kShortSliceNs.
inline constexpr std::uint64_t kShortSliceNs = 200'000;
std::uint64_t CurrentThreadSliceNs();

// True once a thread of this process asked for a real-time level and the
// system refused it.
bool RealTimePriorityRefused();

// Tests: Refuse makes every later real-time request fail as it does for a
// user without the right; either way the refusal seen so far is forgotten.
void RefuseRealTimePriorityForTests(bool Refuse);

}  // namespace zarvik
