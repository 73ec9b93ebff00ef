#pragma once
// Where the timer reports what it swallows (a failing handler, a broken wait).
#include <string>

namespace zarvik {

void TimerLog(const std::string& timerName, const std::string& message);

}  // namespace zarvik
