#include "foundations/settings/friendly_texts.h"

#include "foundations/astro/angle_units.h"
#include "foundations/logs/log_texts.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zarvik {
namespace {


// Rounding the whole quantity once, before splitting it, means a seconds
// field can never read 60.
std::string SexagesimalText(const char* sign, double units, double subunitsPerUnit, const char* format) {
    const double scaled = std::round(std::fabs(units) * 3600.0 * subunitsPerUnit);
    if (!std::isfinite(scaled)) return "?";
    const auto total = static_cast<std::int64_t>(scaled);
    const auto perUnit = static_cast<std::int64_t>(3600.0 * subunitsPerUnit);
    const auto perMinute = static_cast<std::int64_t>(60.0 * subunitsPerUnit);
    const std::int64_t whole = total / perUnit;
    const std::int64_t minutes = (total % perUnit) / perMinute;
    const double seconds = static_cast<double>(total % perMinute) / subunitsPerUnit;
    char text[64];
    std::snprintf(text, sizeof text, format, sign, static_cast<long long>(whole), static_cast<long long>(minutes),
                  seconds);
    return text;
}

}  // namespace

std::string FriendlyHoursText(double angle_rad) {
    double a = angle_rad;
    NormalizeAngle2Pi(a);
    std::string text = SexagesimalText("", a * 12.0 / kPi, 1000.0, "%s%02lldh%02lldm%06.3fs");
    return text.rfind("24h", 0) == 0 ? "00" + text.substr(2) : text;
}

std::string FriendlyDegreesText(double angle_rad) {
    const double deg = angle_rad * 180.0 / kPi;
    return SexagesimalText(deg >= 0 ? "+" : "-", deg, 100.0, "%s%02lld°%02lld'%05.2f''");
}

std::string FriendlyHourAngleText(double angle_rad) {
    double a = angle_rad;
    NormalizeAnglePi(a);
    return SexagesimalText(a >= 0 ? "+" : "-", a * 12.0 / kPi, 1000.0, "%s%02lldh%02lldm%06.3fs");
}

std::string FriendlyDateTimeText(TDateTime t) {
    const LogCalendarTime c = DecodeLogDateTime(t);
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.day, c.month, c.year, c.hour, c.minute,
                  c.second);
    return text;
}

}  // namespace zarvik
