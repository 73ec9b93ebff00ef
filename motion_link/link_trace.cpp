/*
 * Forwards the link's trace to the drive log; the relaxed flag read orders no other memory access.
 */
#include "motion_link/link_trace.h"

#include "foundations/logs/drive_trace.h"

namespace zarvik {

bool linkTraceEnabled() { return PMDLogEnabled.load(std::memory_order_relaxed); }
void linkTrace(const std::string& text) { PMDLog_Write(text); }
void linkTracePosition(const std::string& text) { PMDLog_WriteSpecial(text); }

}  // namespace zarvik
