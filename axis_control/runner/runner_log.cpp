#include "axis_control/runner/runner_log.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "foundations/logs/event_log.h"

namespace zarvik {

std::string RunnerFmt(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out;
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        out.assign(buf.data(), static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

void RunnerLog(const std::string& text) { AddLog(text, NormalMessageLog, NoLevel); }
void RunnerLogWarning(const std::string& text) { AddLog(text, WarningMessageLog, NoLevel); }
void RunnerLogError(const std::string& text) { AddLog(text, ErrorMessageLog, NoLevel); }
void RunnerLogLevel3(const std::string& text) { AddLog(text, NormalMessageLog, Level_3); }

void SetCurrentThreadName(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace zarvik
