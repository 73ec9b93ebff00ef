#include "foundations/astro/astro_computations.h"

#include <cmath>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "foundations/astro/angle_units.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

namespace {

// Julian date of the date-time 0 (1899-12-30 00:00).
constexpr double kJulianDateOfDateTimeZero = 2415018.5;
constexpr double kMillisecondsPerDay = 86400000.0;

// A cosine this small means the angle is a right angle as far as the inputs
// can tell (cos(π/2) itself is 6e-17, never exactly 0): 1e-12 rad is 0.2
// microarcseconds.
constexpr double kRightAngleCosine = 1e-12;

void CheckDate(int y, int m, int d) {
    if (y < 1 || y > 9999) throw std::invalid_argument("year out of range: " + std::to_string(y));
    if (m < 1 || m > 12) throw std::invalid_argument("month out of range: " + std::to_string(m));
    if (!IsCivilDate(y, m, d)) throw std::invalid_argument("day out of range: " + std::to_string(d));
}

// Whole days and milliseconds of the time of day, the time rounded to the
// nearest millisecond (a rounding up to midnight moves to the next day).
void SplitDateTime(TDateTime date, double& days, double& ms) {
    days = std::floor(date);
    ms = std::round((date - days) * kMillisecondsPerDay);
    if (ms >= kMillisecondsPerDay) {
        days += 1.0;
        ms -= kMillisecondsPerDay;
    }
}

// Days since J2000.0 (JD 2451545.0) of a date-time, kept in two parts so that
// the fraction of the day is not diluted by the size of the Julian date.
void DaysSinceJ2000(TDateTime date, double& whole, double& fraction) {
    double days = 0.0, ms = 0.0;
    SplitDateTime(date, days, ms);
    // JD − 2451545 = days + 2415018.5 − 2451545 + ms/day = (days − 36527) + (0.5 + ms/day)
    whole = days - 36527.0;
    fraction = 0.5 + ms / kMillisecondsPerDay;
}

double ReduceToHalfTurns(double h) {
    // An unreduced right ascension may leave h many turns out: those go first.
    if (std::fabs(h) > kTwoPi) h = std::remainder(h, kTwoPi);
    if (h > kPi) return h - kTwoPi;
    if (h < -kPi) return h + kTwoPi;
    return h;
}

// Elevation and azimuth from the hour angle, declination and latitude.
TElevationAzimuth HorizontalOfHourAngle(double ha, double dec, double lat) {
    const double sh = std::sin(ha), ch = std::cos(ha);
    const double sd = std::sin(dec), cd = std::cos(dec);
    const double sp = std::sin(lat), cp = std::cos(lat);
    // (x, y) = cos(elevation) × (cos A, sin A); z = sin(elevation).
    const double x = sd * cp - cd * ch * sp;
    const double y = -cd * sh;
    const double z = sd * sp + cd * ch * cp;
    const double r = std::hypot(x, y);
    TElevationAzimuth p{};
    p.Elevation = std::atan2(z, r);
    if (std::fabs(cp) < kRightAngleCosine) {
        // At a geographic pole every direction is the same meridian; the
        // convention of this system is A = H + π.
        p.Azimuth = ha + kPi;
    } else if (r < kRightAngleCosine) {
        p.Azimuth = 0.0;  // zenith or nadir
    } else {
        p.Azimuth = std::atan2(y, x);
    }
    NormalizeAngle2Pi(p.Azimuth);
    return p;
}

}  // namespace

std::int64_t DayNumberOfCivilDate(std::int64_t year, int month, int day) {
    // Counted in 400-year eras from 0000-03-01, so that the leap day ends a year.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    constexpr std::int64_t kEraStartToUnixEpoch = 719468;
    return era * 146097 + doe - kEraStartToUnixEpoch + static_cast<std::int64_t>(kUnixEpochDateTime);
}

TCivilDate CivilDateOfDayNumber(std::int64_t dayNumber) {
    const std::int64_t z = dayNumber - static_cast<std::int64_t>(kUnixEpochDateTime) + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    TCivilDate c{};
    c.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.Year = yoe + era * 400 + (c.Month <= 2 ? 1 : 0);
    return c;
}

bool IsCivilDate(std::int64_t year, int month, int day) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day >= 1 && day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::int64_t UnixMillisecondsOfDateTime(TDateTime t) {
    return std::llround((t - kUnixEpochDateTime) * kMillisecondsPerDay);
}

TDateTime DateTimeOfUtcTimePoint(platform::UtcTimePoint t) {
    const auto ns = t.time_since_epoch().count();
    // Split so that whole days stay exact and only the time of day is scaled.
    constexpr std::int64_t kNsPerDay = 86400LL * 1000000000LL;
    std::int64_t days = ns / kNsPerDay;
    std::int64_t rest = ns % kNsPerDay;
    if (rest < 0) {
        rest += kNsPerDay;
        days -= 1;
    }
    return kUnixEpochDateTime + static_cast<double>(days) + static_cast<double>(rest) / static_cast<double>(kNsPerDay);
}

TDateTime PreciseUTCNow() { return DateTimeOfUtcTimePoint(platform::utcNow()); }

TDateTime NowUTC() { return PreciseUTCNow(); }

TDateTime SystemTimeToDateTimeUTC(const TSystemTime& st) {
    CheckDate(st.wYear, st.wMonth, st.wDay);
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 || st.wMilliseconds > 999)
        throw std::invalid_argument("time of day out of range");
    const double ms = ((st.wHour * 60.0 + st.wMinute) * 60.0 + st.wSecond) * 1000.0 + st.wMilliseconds;
    return static_cast<double>(DayNumberOfCivilDate(st.wYear, st.wMonth, st.wDay)) + ms / kMillisecondsPerDay;
}

double JulianDate(TDateTime date) {
    double days = 0.0, ms = 0.0;
    SplitDateTime(date, days, ms);
    return kJulianDateOfDateTimeZero + days + ms / kMillisecondsPerDay;
}

double JulianDateOfYMD(int year, int month, double day) {
    if (!std::isfinite(day)) throw std::invalid_argument("day is not a number");
    const double whole = std::trunc(day);
    // Checked as a double: a day beyond the range of int must not be converted.
    if (!(whole >= 1.0 && whole <= 31.0)) {
        char text[64];
        std::snprintf(text, sizeof text, "day out of range: %.0f", whole);
        throw std::invalid_argument(text);
    }
    CheckDate(year, month, static_cast<int>(whole));
    return kJulianDateOfDateTimeZero + static_cast<double>(DayNumberOfCivilDate(year, month, static_cast<int>(whole))) +
           (day - whole);
}

double LocalSiderealTime(TDateTime date, TWestLongitude longitude) {
    double whole = 0.0, fraction = 0.0;
    DaysSinceJ2000(date, whole, fraction);
    const double d = whole + fraction;
    const double t = d / 36525.0;
    // 360.98564736629 d taken as 360 d + 0.98564736629 d: whole days add whole
    // turns, so only the fraction of the day enters the 360 part.
    double gmst_deg = 280.460618375 + 360.0 * fraction + 0.98564736629 * d + 0.000387933 * t * t -
                      t * t * t / 38710000.0;
    gmst_deg = std::fmod(gmst_deg, 360.0);
    double lst = (gmst_deg - longitude.Rad * kRadToDeg) * kDegToRad;
    NormalizeAngle2Pi(lst);
    return lst;
}

double HourAngle(TDateTime date, TWestLongitude longitude, double ra) {
    return ReduceToHalfTurns(LocalSiderealTime(date, longitude) - ra);
}

double HourAngleOfDate(TWestLongitude longitude, double ra, TDateTime date) { return HourAngle(date, longitude, ra); }

double HourAngleNow(TWestLongitude longitude, double ra) {
    double h = LocalSiderealTime(NowUTC(), longitude) - ra;
    // A right ascension of many turns would keep the loops below going for ever.
    if (std::fabs(h) > 100.0) NormalizeAnglePi(h);
    while (h > kPi) h -= kTwoPi;
    while (h < -kPi) h += kTwoPi;
    return h;
}

double HourAngleNow2Pi(TWestLongitude longitude, double ra) {
    double h = LocalSiderealTime(NowUTC(), longitude) - ra;
    NormalizeAngle2Pi(h);
    return h;
}

double ParallacticAngle(double ha, double elevation, double dec, TLatitude latitude) {
    const double den = std::cos(elevation) * std::cos(dec);
    double q = 0.0;
    if (std::fabs(den) >= kRightAngleCosine) {
        double c = (std::sin(latitude.Rad) - std::sin(elevation) * std::sin(dec)) / den;
        // Rounding can put the ratio a hair outside [−1, 1] near the meridian.
        c = std::fmax(-1.0, std::fmin(1.0, c));
        q = std::acos(c);
    }
    if (ha > 0.0 && ha < kPi) return latitude.Rad >= dec ? -q : kTwoPi - q;
    return q;
}

double AirMassOfElevation(double elevation) {
    if (!(elevation > 0.0)) return -1.0;
    const double z = kPi / 2.0 - elevation;
    if (z == kPi / 2.0) return 3.0;
    const double tz = std::tan(z);
    return (1.0 - 0.0012 * tz * tz) / std::cos(z);
}

THorizontalPlace RADecToAzElv(double ra, double dec, TLatitude latitude, TWestLongitude longitude,
                              TDateTime date) {
    const double ha = LocalSiderealTime(date, longitude) - ra;
    const TElevationAzimuth p = HorizontalOfHourAngle(ha, dec, latitude.Rad);
    return {p.Elevation, p.Azimuth, AirMassOfElevation(p.Elevation)};
}

TElevationAzimuth CalculeAZAFromAH_Delta(double ha, double dec, TLatitude latitude) {
    return HorizontalOfHourAngle(ha, dec, latitude.Rad);
}

TEquatorialPlace AzElvToRADec(double azimuth, double elevation, TLatitude latitude, TWestLongitude longitude,
                              TDateTime date) {
    const double sa = std::sin(azimuth), ca = std::cos(azimuth);
    const double se = std::sin(elevation), ce = std::cos(elevation);
    const double sp = std::sin(latitude.Rad), cp = std::cos(latitude.Rad);
    // (x, y) = cos(dec) × (cos H, sin H); z = sin(dec).
    const double x = se * cp - ce * ca * sp;
    const double y = -ce * sa;
    const double z = ce * ca * cp + se * sp;
    const double r = std::hypot(x, y);
    TEquatorialPlace p{};
    p.Dec = std::atan2(z, r);
    const double ha = (std::fabs(cp) < kRightAngleCosine || r < kRightAngleCosine) ? 0.0 : std::atan2(y, x);
    p.RA = LocalSiderealTime(date, longitude) - ha;
    NormalizeAngle2Pi(p.RA);
    return p;
}

double AngularDistance(double ra1, double dec1, double ra2, double dec2) {
    // Through the two-argument arc tangent of |a × b| and a · b, which keeps
    // its precision where the arc cosine of the dot product does not.
    const double c1 = std::cos(dec1), c2 = std::cos(dec2);
    const double ax = c1 * std::cos(ra1), ay = c1 * std::sin(ra1), az = std::sin(dec1);
    const double bx = c2 * std::cos(ra2), by = c2 * std::sin(ra2), bz = std::sin(dec2);
    const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
    const double s = std::sqrt(cx * cx + cy * cy + cz * cz);
    const double c = ax * bx + ay * by + az * bz;
    return (s == 0.0 && c == 0.0) ? 0.0 : std::atan2(s, c);
}

TGermanSide GermanSideForHourAngle(double hourAngle, std::int32_t eastLimitMin, std::int32_t westLimitMin) {
    const double west = MinutesToHourAngle(westLimitMin);
    const double east = MinutesToHourAngle(eastLimitMin);
    if (std::isnan(hourAngle) || hourAngle >= west) return EastSideOfPier;
    if (hourAngle <= east) return WestSideOfPier;
    return BothSideofPier;
}

TGermanSide GermanSideForHourAngle(double hourAngle) {
    const TSettings live = CurrentSettings();
    return GermanSideForHourAngle(hourAngle, live->GenParam.GermanSetup.Degt_Est_Min,
                                  live->GenParam.GermanSetup.Degt_West_Min);
}

}  // namespace zarvik
