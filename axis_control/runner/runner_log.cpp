#include "axis_control/runner/runner_log.h"

#include <pthread.h>

#include "foundations/logs/event_log.h"

namespace zarvik {

void RunnerLog(const std::string& text) { AddLog(text, NormalMessageLog, NoLevel); }
void RunnerLogWarning(const std::string& text) { AddLog(text, WarningMessageLog, NoLevel); }
void RunnerLogError(const std::string& text) { AddLog(text, ErrorMessageLog, NoLevel); }
void RunnerLogLevel3(const std::string& text) { AddLog(text, NormalMessageLog, Level_3); }

void SetCurrentThreadName(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

}  // namespace zarvik
