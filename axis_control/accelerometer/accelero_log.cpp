#include "axis_control/accelerometer/accelero_log.h"

#include "foundations/logs/event_log.h"

namespace zarvik {

void AcceleroLogLine(const std::string& text) { AddLogMsg(text); }

// The attitude's detail lines only interest whoever digs at the highest level.
void AcceleroDetailLogLine(const std::string& text) { AddLogLevel(text, Level_4); }

}  // namespace zarvik
