#pragma once
// Facts about the running process and its user.
#include <string>

namespace platform {

// Login name of the real user (password database), else $USER, else "".
std::string userName();

// True when a tracer (debugger) is attached to this process.
bool isTracerAttached();

// Parses the TracerPid line of a /proc/<pid>/status text; exposed for tests.
bool tracerPidIsSet(const std::string& statusText);

}  // namespace platform
