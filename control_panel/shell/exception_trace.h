#pragma once
// Exception stack tracking: while it is on, every C++ throw of this process
// notes the call stack of the throwing thread, so the report of an exception
// nobody handled can show where it came from.
#include <string>
#include <vector>

namespace zarvik {

void StartExceptionStackTracking();
void StopExceptionStackTracking();
bool ExceptionStackTrackingOn();

// The call stack of the calling thread's last throw, one frame a line
// ("function + 0x1c [+0x2f3a0]": the function, the offset in it, and the
// offset in its module), without module names or virtual addresses. Empty
// when tracking is off or nothing was thrown.
std::vector<std::string> LastExceptionStackLines();

}  // namespace zarvik
