#pragma once
// Log lines of the command thread, and its small text helpers.
#include <string>

#include "foundations/helpers/printf_text.h"

namespace zarvik {

// The program's printf-style text helper, under the command thread's name.
inline constexpr TPrintfText& RunnerFmt = PrintfText;

void RunnerLog(const std::string& text);
void RunnerLogWarning(const std::string& text);
void RunnerLogError(const std::string& text);
void RunnerLogLevel3(const std::string& text);

// Names the calling thread for the system's tools (cut to what they keep).
void SetCurrentThreadName(const std::string& name);

}  // namespace zarvik
