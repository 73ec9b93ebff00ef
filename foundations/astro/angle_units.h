#pragma once
// Angle reduction and the small unit conversions every astronomy routine uses.
// Angles in radians unless the name says degrees, hours, minutes or arcseconds.
// Pure functions, callable from any thread; they allocate nothing.
// The whole program takes π from here.
#include <numbers>

namespace zarvik {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * kPi;
inline constexpr double kHalfPi = kPi / 2.0;
inline constexpr double kDegToRad = 0.0174532925199432957692;
inline constexpr double kRadToDeg = 57.29577951308232;
// Sidereal days per solar day (the Earth's rotation angle per UT day, in turns).
inline constexpr double kSiderealPerSolar = 1.00273790935079367;
// The equatorial sidereal rate, arcseconds per second (one turn in 86164.0905 s).
inline constexpr double kSiderealRateArcsecPerSec = 15.041068640261905;
// The sidereal day, seconds, as the slew lead and the sidereal sky steps take it.
inline constexpr double kSiderealDaySeconds = 86164.09;

// Reduces x into [0, 2π). Values beyond ±100 lose their whole turns first so
// the loops stay short.
void NormalizeAngle2Pi(double& x);
// Reduces x into [−π, π).
void NormalizeAnglePi(double& x);
// Degrees into [0, 360): whole turns are removed first, so 360 and 720 give 0.
double NormalizeDegrees(double x);
// a − b brought into [−π, π] (one correction of a full turn).
double AngleDiffPi(double a, double b);
// Unsigned short-way difference of two angles in degrees, in [0, 180].
double AbsAngleDiffDeg(double a, double b);

inline double RadToArcmin(double x) { return x * kRadToDeg * 60.0; }
inline double RadToArcsec(double x) { return x * kRadToDeg * 3600.0; }
inline double ArcsecToRad(double x) { return x / 3600.0 * kDegToRad; }
inline double HoursToRad(double x) { return x / 12.0 * kPi; }
inline double RadToHours(double x) { return x / kPi * 12.0; }
inline double DaysToSeconds(double x) { return x * 86400.0; }
inline double SecondsToDays(double x) { return x / 3600.0 / 24.0; }
// Earth rotation angle swept in x days.
inline double DaysToSiderealRadians(double x) { return x * kSiderealPerSolar * kTwoPi; }
// Hour angle swept in x minutes of time.
inline double MinutesToHourAngle(double x) { return x / 60.0 * 15.0 * kSiderealPerSolar * kDegToRad; }
inline double DirectionSign(bool positive) { return positive ? 1.0 : -1.0; }
inline double NegateIf(bool flag, double value) { return flag ? -value : value; }

}  // namespace zarvik
