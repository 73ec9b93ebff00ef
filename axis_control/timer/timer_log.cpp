/*
 * Joins the timer's name and the message into one error line for AddLog.
 */
#include "axis_control/timer/timer_log.h"

#include "foundations/logs/event_log.h"

namespace zarvik {

void TimerLog(const std::string& timerName, const std::string& message) {
    AddLog("THiResTimer.OnTimer (" + timerName + ") erreur : " + message, ErrorMessageLog, NoLevel);
}

}  // namespace zarvik
