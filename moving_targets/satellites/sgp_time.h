#pragma once
// Julian dates and sidereal angles of the satellite propagator. All dates are
// UTC; the Julian dates carry no other time scale. Pure functions.
#include <cstdint>

#include "foundations/records/drive_records.h"

namespace zarvik {

// A date-time split into its fields, to the millisecond.
struct TDateRecord {
    std::uint16_t Year = 0, Month = 0, Day = 0;
    std::uint16_t Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Julian date of January 0.0 of the year (Gregorian calendar).
double JulianDateOfYearStart(int year);
// Julian date of a TLE epoch yyddd.dddddddd; two-digit years below 57 are
// 20yy, the others 19yy. NaN for a number outside [0, 100000) or NaN.
double JulianDateOfTleEpoch(double epoch);
// Day of the year, 1 for January 1st.
int DayOfYearNumber(int year, int month, int day);
double DayFractionOfTime(int hour, int minute, int second, int millisecond);
// Splits a date-time (days since 1899-12-30) rounded to the nearest
// millisecond; before 1899-12-30, after 9999 or for a value that is not a
// number, every field is 0.
TDateRecord DateRecordOfDateTime(TDateTime t);
double JulianDateOfDateRecord(const TDateRecord& r);
// The two above in one: the Julian date every satellite computation takes.
double JulianDateOfDateTime(TDateTime t);
// Greenwich mean sidereal angle (IAU 1982, rad in [0, 2π)) at a TLE epoch;
// ds50 receives the days since 1950 January 0.0 UT. Both NaN for an epoch
// number outside [0, 100000) or NaN.
double SiderealAngleOfTleEpoch(double epoch, double& ds50);
// Greenwich mean sidereal angle (IAU 1982, rad in [0, 2π)) of a Julian date.
double SiderealAngleOfJulianDate(double jd);
// Approximate TT − UT (s) for a (fractional) year.
double EphemerisTimeOffset(double year);

}  // namespace zarvik
