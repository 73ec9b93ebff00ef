#include "axis_control/timer/timer_log.h"

#include <cstdio>

namespace zarvik {

void TimerLog(const std::string& timerName, const std::string& message) {
    std::fprintf(stderr, "THiResTimer.OnTimer (%s) erreur : %s\n", timerName.c_str(), message.c_str());
}

}  // namespace zarvik
