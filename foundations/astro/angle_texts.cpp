/*
 * Formats angles given in radians as text. The functions that split a value into fields reject
 * non-finite input, then either reduce the angle to one turn or test its size with Countable,
 * round to a whole number of the smallest unit shown, and divide that integer. The two layout
 * helpers take non-negative counts, so signed texts choose their sign first and pass on the
 * magnitude. The speed and automatic-unit texts print a single decimal number instead and need no
 * integer conversion.
 */
#include "foundations/astro/angle_texts.h"

#include <cmath>
#include <cstdio>

#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"

namespace zarvik {

namespace {

constexpr long long kMsPerHour = 3600LL * 1000LL;
constexpr long long kMsPerDay = 24LL * kMsPerHour;

constexpr TPrintfText& Format = PrintfText;

// What a text shows for an angle that is not a number, or too large to be
// split into whole units: never the digits of an undefined integer conversion.
constexpr const char* kNoAngleText = "???";

// A macro because it has to return from the calling function. It must run before the rounding
// calls, as NaN and infinity have no integer value.
#define RETURN_IF_NOT_FINITE(x) \
    if (!std::isfinite(x)) return kNoAngleText

// Whole units a double still counts exactly (below 2^53) and a long long holds.
bool Countable(double units) { return std::fabs(units) < 1e15; }

double RadToSecondsOfTime(double angle) { return angle / kPi * 12.0 * 3600.0; }
double RadToArcseconds(double angle) { return angle * kRadToDeg * 3600.0; }

// "HHhMMmSS" from whole seconds (hours padded to two digits at least).
std::string HoursMinutesSeconds(long long seconds) {
    // Hours are not wrapped here; callers do that where needed. 3725 gives "01h02m05", with the
    // unit left off so that callers can append decimals first.
    return Format("%02lldh%02lldm%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

std::string DegreesMinutesSeconds(long long arcseconds) {
    return Format("%02lld\u00b0%02lld'%02lld", arcseconds / 3600, arcseconds / 60 % 60, arcseconds % 60);
}

}  // namespace

std::string RadToHMSText(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    NormalizeAngle2Pi(angle);
    long long ms = std::llround(RadToSecondsOfTime(angle) * 1000.0);
    // The reduced angle is below a full turn, but rounding can reach exactly 86400000 ms, so one
    // subtraction is enough.
    if (ms >= kMsPerDay) ms -= kMsPerDay;
    return HoursMinutesSeconds(ms / 1000) + Format(".%03llds", ms % 1000);
}

std::string RadToHMSTextInt(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    NormalizeAngle2Pi(angle);
    // In the default rounding mode nearbyint takes 0.5 to 0 and 1.5 to 2, whereas llround would
    // take 0.5 to 1.
    long long s = static_cast<long long>(std::nearbyint(RadToSecondsOfTime(angle)));
    if (s >= 86400) s -= 86400;
    return HoursMinutesSeconds(s) + "s";
}

std::string HourAngleHMSText(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    NormalizeAnglePi(angle);
    // Taken after the reduction to [−π, π), so an angle of +π reads as -12h.
    const char* sign = angle >= 0.0 ? "+" : "-";
    const double seconds = RadToSecondsOfTime(std::fabs(angle));
    long long ms = std::llround(seconds * 1000.0);
    // Four significant digits: from 10 s on the third decimal is a filling 0.
    if (ms % 60000 >= 10000) ms = std::llround(seconds * 100.0) * 10;
    return sign + HoursMinutesSeconds(ms / 1000) + Format(".%03llds", ms % 1000);
}

// Exactly π is left alone here and reads "+12h00m", unlike in HourAngleHMSText.
std::string HourAngleHMText(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    // Whole turns first: one correction each way leaves a far angle far.
    if (std::fabs(angle) > kPi) angle = std::remainder(angle, kTwoPi);
    if (angle > kPi) angle -= kTwoPi;
    if (angle < -kPi) angle += kTwoPi;
    const char* sign = angle >= 0.0 ? "+" : "-";
    const long long minutes = static_cast<long long>(std::nearbyint(RadToSecondsOfTime(std::fabs(angle)) / 60.0));
    return sign + Format("%02lldh%02lldm", minutes / 60, minutes % 60);
}

std::string RadToDMSText(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    const char* sign = angle >= 0.0 ? "+" : "-";
    // Whole turns are kept, so 370° prints as +370°, and the size must be checked in the
    // hundredths that llround will convert.
    if (!Countable(RadToArcseconds(angle) * 100.0)) return kNoAngleText;
    const long long centi = std::llround(RadToArcseconds(std::fabs(angle)) * 100.0);
    return sign + DegreesMinutesSeconds(centi / 100) + Format(".%02lld''", centi % 100);
}

std::string RadToDMSTextInt(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    const char* sign = angle >= 0.0 ? "+" : "-";
    if (!Countable(RadToArcseconds(angle))) return kNoAngleText;
    const long long arcsec = static_cast<long long>(std::nearbyint(RadToArcseconds(std::fabs(angle))));
    return sign + DegreesMinutesSeconds(arcsec) + "''";
}

// The angle is not reduced: 350° reads "+350°00'00''" and a negative azimuth keeps its minus.
std::string AzimuthText(double angle) { return RadToDMSTextInt(angle); }

std::string ElevationText(double angle) { return RadToDMSTextInt(angle); }

// The unit is chosen before rounding and the comparison is strict. 0.01°/s is 0.6' and so prints
// as "36.0'' /sec"; the sign survives because fabs serves the tests alone.
std::string AngularSpeedText(double rad_per_sec) {
    RETURN_IF_NOT_FINITE(rad_per_sec);
    double x = rad_per_sec * kRadToDeg;
    if (std::fabs(x) > 1.0) return Format("%1.1f\u00b0 /sec", x);
    x *= 60.0;
    if (std::fabs(x) > 1.0) return Format("%1.1f' /sec", x);
    return Format("%1.1f'' /sec", x * 60.0);
}

std::string AngleAutoUnitText(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    double x = angle * kRadToDeg;
    if (std::fabs(x) > 1.0) return Format("%1.1f \u00b0", x);
    x *= 60.0;
    if (std::fabs(x) > 1.0) return Format("%1.1f '", x);
    x *= 60.0;
    if (std::fabs(x) > 1.0) return Format("%1.1f ''", x);
    // x is in arcseconds by now, so 0.25'' prints as "250.0 mas".
    return Format("%1.1f mas", x * 1000.0);
}

// Hours run past a day, as no turn is removed: 25 h reads "+ 25 h  0 m".
std::string HoursMinutesText(double angle) {
    RETURN_IF_NOT_FINITE(angle);
    if (!Countable(angle * 12.0 / kPi * 60.0)) return kNoAngleText;
    const long long minutes = std::llround(std::fabs(angle) * 12.0 / kPi * 60.0);
    return (angle < 0.0 ? "- " : "+ ") + Format("%2lld h %2lld m", minutes / 60, minutes % 60);
}

}  // namespace zarvik
