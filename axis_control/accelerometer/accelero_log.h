#pragma once
// The two log roads of the accelerometer code: plain event-log lines of the box
// client, and the attitude's detail lines written only at the highest level.
#include <string>

namespace zarvik {

void AcceleroLogLine(const std::string& text);
void AcceleroDetailLogLine(const std::string& text);

}  // namespace zarvik
