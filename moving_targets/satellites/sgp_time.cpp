/*
 * Turns date-times and TLE epoch numbers into Julian dates, and Julian dates into the Greenwich
 * sidereal angle. The date routes meet in the Julian date of January 0.0, to which a day number
 * counted from 1 and a fraction of a day are added. The sidereal routes first split their date
 * into 0 h UT and the time of day, because the shared formula takes the two separately.
 */
#include "moving_targets/satellites/sgp_time.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "moving_targets/satellites/sgp_math.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {

namespace {

// Seconds of sidereal time per solar day.
constexpr double kSiderealSecondsPerDay = 86636.555366976;

double Frac(double x) { return x - std::trunc(x); }

// GMST (rad) at 0 h UT of jd0 plus ut (fraction of a day).
double SiderealAngle(double jd0, double ut) {
    const double tu = (jd0 - 2451545.0) / 36525.0;
    // Seconds of sidereal time at 0 h, by Julian centuries from 2000 January 1, 12 h. For jd0 =
    // 2451544.5 this gives about 23992.27 s, or 1.7448 rad when ut is 0.
    double gmst = 24110.54841 + tu * (8640184.812866 + tu * (0.093104 - tu * 6.2e-6));
    gmst = ModuloPositive(gmst + kSiderealSecondsPerDay * ut, 86400.0);
    return kTwoPi * gmst / 86400.0;
}

// Only a number yyddd.ddd… has a year that converts to an int.
bool IsTleEpochNumber(double epoch) { return epoch >= 0.0 && epoch < 100000.0; }

int FullYear(int two_digit_year) { return two_digit_year < 57 ? two_digit_year + 2000 : two_digit_year + 1900; }

}  // namespace

double JulianDateOfYearStart(int year) {
    const int y = year - 1;
    const int a = y / 100;
    const int b = 2 - a + a / 4;
    // For 2000: y = 1999, a = 19, b = −13, and 730134 + 428 + 1720994.5 − 13 = 2451543.5, which is
    // 1999 December 31 at 0 h.
    return std::trunc(365.25 * y) + 428.0 + 1720994.5 + b;
}

double JulianDateOfTleEpoch(double epoch) {
    // Must come before the conversion to int, which is undefined for NaN or a value out of range.
    if (!IsTleEpochNumber(epoch)) return std::numeric_limits<double>::quiet_NaN();
    const int year = FullYear(static_cast<int>(std::trunc(epoch / 1000.0)));
    // 24001.5 leaves day 1.5 of 2024, noon on January 1st: 2460309.5 + 1.5 = 2460311.0.
    const double day = Frac(epoch / 1000.0) * 1000.0;
    return JulianDateOfYearStart(year) + day;
}

int DayOfYearNumber(int year, int month, int day) {
    static constexpr int kDaysOfMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int n = day;
    for (int m = 1; m < month && m <= 12; ++m) n += kDaysOfMonth[m - 1];
    const bool leap = (year % 4 == 0) && (year % 100 != 0 || year % 400 == 0);
    if (leap && month > 2) ++n;
    return n;
}

double DayFractionOfTime(int hour, int minute, int second, int millisecond) {
    return (((millisecond / 1000.0 + second) / 60.0 + minute) / 60.0 + hour) / 24.0;
}

TDateRecord DateRecordOfDateTime(TDateTime t) {
    using namespace std::chrono;
    constexpr long long kMsPerDay = 86400000LL;
    // Before 1899-12-30 a date-time's fraction counts backwards; no
    // satellite date lies there, nor after 9999 (or in a value that is not a
    // number).
    if (!(t >= 0.0 && t < 2958466.0)) return TDateRecord{};
    // Rounding the whole value before splitting lets a carry reach the date: 1.9999999999 becomes
    // 172800000 ms, day 2 at 0 h, and no field can show 60 seconds or 24 hours.
    const long long total_ms = std::llround(t * static_cast<double>(kMsPerDay));
    const long long days = total_ms / kMsPerDay;
    const long long ms = total_ms % kMsPerDay;
    const year_month_day ymd{sys_days{year{1899} / December / 30} + std::chrono::days{days}};
    TDateRecord r;
    r.Year = static_cast<std::uint16_t>(static_cast<int>(ymd.year()));
    r.Month = static_cast<std::uint16_t>(static_cast<unsigned>(ymd.month()));
    r.Day = static_cast<std::uint16_t>(static_cast<unsigned>(ymd.day()));
    r.Hour = static_cast<std::uint16_t>(ms / 3600000);
    r.Minute = static_cast<std::uint16_t>(ms / 60000 % 60);
    r.Second = static_cast<std::uint16_t>(ms / 1000 % 60);
    r.Millisecond = static_cast<std::uint16_t>(ms % 1000);
    return r;
}

double JulianDateOfDateRecord(const TDateRecord& r) {
    return JulianDateOfYearStart(r.Year) + DayOfYearNumber(r.Year, r.Month, r.Day) +
           DayFractionOfTime(r.Hour, r.Minute, r.Second, r.Millisecond);
}

// A date-time refused by the split arrives with all fields 0 and gives 1721059.5, not NaN.
double JulianDateOfDateTime(TDateTime t) { return JulianDateOfDateRecord(DateRecordOfDateTime(t)); }

double SiderealAngleOfTleEpoch(double epoch, double& ds50) {
    if (!IsTleEpochNumber(epoch)) {
        ds50 = std::numeric_limits<double>::quiet_NaN();
        return ds50;
    }
    const int year = FullYear(static_cast<int>(std::trunc(epoch * 0.001)));
    double day = Frac(epoch * 0.001) * 1000.0;
    const double ut = Frac(day);
    day = std::trunc(day);
    const double jd = JulianDateOfYearStart(year) + day;
    // 2433281.5 is 1950 January 0.0, so epoch 24001.5 gives 27029.5.
    ds50 = jd - 2433281.5 + ut;
    return SiderealAngle(jd, ut);
}

double SiderealAngleOfJulianDate(double jd) {
    // Julian days begin at noon; the half day moves the fraction to midnight, so 2451545.0 splits
    // into 2451544.5 and 0.5.
    const double ut = Frac(jd + 0.5);
    return SiderealAngle(jd - ut, ut);
}

double EphemerisTimeOffset(double year) {
    return 26.465 + 0.747622 * (year - 1950.0) + 1.886913 * std::sin(kTwoPi * (year - 1975.0) / 33.0);
}

}  // namespace zarvik
