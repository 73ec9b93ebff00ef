#pragma once
// Thread priorities of the real-time work, mapped onto what Linux allows.
//
// Raising a thread above the normal level needs a real-time scheduling class
// (or a negative nice value), which an ordinary user usually may not take: the
// request then falls back silently and the thread keeps the level it had.

namespace zarvik {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// Applies the priority to the calling thread. Returns true when the system took
// it as asked, false when it kept a lower level (never an error).
bool SetCurrentThreadPriority(TThreadPriority priority);

}  // namespace zarvik
