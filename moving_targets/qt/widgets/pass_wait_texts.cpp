/*
 * Formats angles and countdowns for display and computes how far a pass has advanced, keeping odd
 * input away from the integer conversions.
 */
#include "moving_targets/qt/widgets/pass_wait_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/helpers/printf_text.h"

#include <cmath>
#include <cstdio>

namespace zarvik {

namespace {
constexpr TPrintfText& Printf = PrintfText;
}  // namespace

std::string FormatSmallAngle(double Angle_rad) {
    const double deg = Angle_rad * 180.0 / kPi;
    // NaN fails each comparison below and would reach the integer rounding, so it's printed here.
    if (!std::isfinite(deg)) return Printf("%1.1f °", deg);
    if (std::fabs(deg) >= 1.0) return Printf("%1.1f °", deg);
    const double arcmin = deg * 60.0;
    if (std::fabs(arcmin) >= 1.0) return Printf("%1.1f arcmin", arcmin);
    const double arcsec = arcmin * 60.0;
    if (std::fabs(arcsec) >= 1.0) return Printf("%1.1f arcsec", arcsec);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d mas", static_cast<int>(std::lround(arcsec * 1000.0)));
    return buf;
}

std::string CountdownText(double RestDays) {
    double secs = RestDays * 86400.0;
    // A past date or NaN shows 00:00:00; the upper limit is 99:59:59. Rounding to milliseconds
    // first makes 59.9996 s show as 00:01:00, not 00:00:59.
    if (!(secs > 0.0)) secs = 0.0;
    // Guard the conversion below against absurd dates.
    if (secs > 359999.0) secs = 359999.0;
    // To the millisecond first, as a date-time is decoded, then whole seconds.
    const long total = std::llround(secs * 1000.0) / 1000;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02ld:%02ld:%02ld", total / 3600, (total / 60) % 60, total % 60);
    return buf;
}

// The result isn't held to 0-100: it's negative before the start and above 100 after the end. The
// wide limits only keep the conversion to int in range.
int PassProgressPercent(TDateTime Now, TDateTime DateStart, TDateTime DateEnd) {
    const double span = DateEnd - DateStart;
    if (!(span > 0.0)) return 100;
    const double p = (Now - DateStart) / span * 100.0;
    if (!std::isfinite(p)) return 100;
    if (p > 1e6) return 1000000;
    if (p < -1e6) return -1000000;
    return static_cast<int>(std::lround(p));
}

}  // namespace zarvik
