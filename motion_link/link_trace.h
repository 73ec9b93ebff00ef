#pragma once
// Where the drive link writes its traffic trace. The link builds a trace text
// only when the trace is on, so an untraced exchange costs no formatting.
#include <string>

namespace zarvik {

bool linkTraceEnabled();
// One line of the drive trace (written only while the trace is on).
void linkTrace(const std::string& text);
// One line of the position trace, written whatever the switches say.
void linkTracePosition(const std::string& text);

}  // namespace zarvik
