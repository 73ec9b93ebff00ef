#include "axis_control/accelerometer/accelero_log.h"

namespace zarvik {

void AcceleroLogLine(const std::string&) {}
void AcceleroDetailLogLine(const std::string&) {}

}  // namespace zarvik
