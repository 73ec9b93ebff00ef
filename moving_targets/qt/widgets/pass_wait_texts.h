#pragma once
// Texts and figures of the pass wait dialog, apart from its widgets.
#include <string>

#include "foundations/records/drive_records.h"

namespace zarvik {

// A small angle (radians) in the unit its size calls for, sign kept:
// "%1.1f °", "%1.1f arcmin", "%1.1f arcsec" or "%d mas".
std::string FormatSmallAngle(double Angle_rad);

// The time left before the pass (days), "hh:mm:ss" in whole seconds.
std::string CountdownText(double RestDays);

// The pass progress in per cent, rounded, not clamped (the bar clamps).
int PassProgressPercent(TDateTime Now, TDateTime DateStart, TDateTime DateEnd);

}  // namespace zarvik
