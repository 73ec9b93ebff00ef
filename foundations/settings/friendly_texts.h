#pragma once
// Readable copies of angles and dates written beside some stored positions,
// for a person looking at the settings store. Never parsed back.
#include <string>

#include "foundations/records/drive_records.h"

namespace zarvik {

// 07h05m09.123s, the angle first reduced to [0, 2 pi).
std::string FriendlyHoursText(double angle_rad);
// +05°12'33.25''.
std::string FriendlyDegreesText(double angle_rad);
// -03h15m12.340s, the angle first reduced to [-pi, pi).
std::string FriendlyHourAngleText(double angle_rad);
// 13/12/2026 07:34:02 (UTC).
std::string FriendlyDateTimeText(TDateTime t);

}  // namespace zarvik
