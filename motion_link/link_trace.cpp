#include "motion_link/link_trace.h"

namespace zarvik {

bool linkTraceEnabled() { return false; }
void linkTrace(const std::string&) {}
void linkTracePosition(const std::string&) {}

}  // namespace zarvik
