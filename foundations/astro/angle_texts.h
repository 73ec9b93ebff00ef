#pragma once
// Angles and angular speeds as the texts the logs, the windows and the client
// interface show. Each value is rounded once to the precision the text shows
// and then split into its fields, so a carry is always exact: 23h59m59.9998s
// reads 00h00m00.000s and 5°59'59.999" reads +06°00'00.00''.
// An angle that is not finite, or too large to split into whole units (beyond
// some 10^7 turns), reads "???".
// Pure functions, callable from any thread.
#include <string>

namespace zarvik {

// Right ascension (reduced to [0, 2π)) as hours, minutes, seconds with three
// decimals, e.g. "07h05m09.123s"; a full turn after rounding reads 00h.
std::string RadToHMSText(double angle);
// The same with whole seconds (halves to even), e.g. "07h05m09s".
std::string RadToHMSTextInt(double angle);
// Signed hour angle (reduced to [−π, π)), e.g. "-03h15m12.340s": seconds shown
// to the millisecond below 10 s and to the hundredth (with a filling zero) from
// 10 s on.
std::string HourAngleHMSText(double angle);
// Signed hour angle in hours and minutes (minutes rounded, halves to even),
// e.g. "+01h05m".
std::string HourAngleHMText(double angle);
// Signed degrees, arcminutes, arcseconds with two decimals, e.g.
// "+05°12'33.25''"; a 0 pads degrees below 10.
std::string RadToDMSText(double angle);
// The same with whole arcseconds (halves to even), e.g. "-45°07'03''".
std::string RadToDMSTextInt(double angle);
std::string AzimuthText(double angle);
std::string ElevationText(double angle);
// Angular speed (rad/s) in the largest unit in which it exceeds 1:
// "%1.1f° /sec", "%1.1f' /sec", else "%1.1f'' /sec".
std::string AngularSpeedText(double rad_per_sec);
// Angle in the largest unit in which it exceeds 1: "%1.1f °", "%1.1f '",
// "%1.1f ''", else "%1.1f mas".
std::string AngleAutoUnitText(double angle);
// "+ " or "- " then hours and minutes padded to two characters, e.g.
// "+  1 h 30 m" for 1.5 h; minutes rounded to the nearest with the carry.
std::string HoursMinutesText(double angle);

}  // namespace zarvik
