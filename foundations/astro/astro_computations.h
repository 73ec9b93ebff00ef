#pragma once
// Time and place for the whole program: the UTC clock as a date-time, Julian
// dates, sidereal time, hour angles, equatorial <-> horizontal coordinates,
// parallactic angle, air mass and angular distances.
//
// Conventions: angles in radians; date-times are UTC days since 1899-12-30
// 00:00 with the time of day as the fraction; longitudes count positive to the
// WEST (local sidereal time = Greenwich sidereal time − longitude); azimuth
// runs from north through east in [0, 2π); hour angle = local sidereal time −
// right ascension, positive west of the meridian.
//
// Pure functions (the clock apart), callable from any thread, no allocation.
#include <cstdint>

#include "foundations/records/drive_records.h"
#include "foundations/records/mount_records.h"
#include "platform/clock.h"

namespace zarvik {

// A site longitude, positive towards the west, in radians. A type of its own
// so that a longitude can't be passed where a latitude or a date is expected.
struct TWestLongitude {
    double Rad;
};

// A site latitude (geodetic), in radians, north positive.
struct TLatitude {
    double Rad;
};

// Broken-down UTC time as the system clock hands it out.
struct TSystemTime {
    std::uint16_t wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};

// A day of the Gregorian calendar, proleptic before 1582 (year 0 is 1 BC).
struct TCivilDate {
    std::int64_t Year;
    int Month;
    int Day;
};

// The one conversion between calendar days and date-time day numbers (days
// since 1899-12-30; the Unix clock starts at day kUnixEpochDateTime): every
// date text, date entry and date the orbit library is given goes through it.
// Day number of a calendar date; the date is not checked (see IsCivilDate).
std::int64_t DayNumberOfCivilDate(std::int64_t year, int month, int day);
// Calendar date of a day number: of the day a date-time falls in for
// std::floor(date).
TCivilDate CivilDateOfDayNumber(std::int64_t dayNumber);
// Whether the month is 1..12 and the day exists in that month of that year.
bool IsCivilDate(std::int64_t year, int month, int day);
// Milliseconds since 1970-01-01 00:00 UTC of a date-time, to the nearest.
std::int64_t UnixMillisecondsOfDateTime(TDateTime t);

// Current UTC date-time from the program's clock (platform::utcNow, which
// tests may replace).
TDateTime NowUTC();
// The same; the Linux clock is always the precise one.
TDateTime PreciseUTCNow();
// Date-time of a point of the UTC clock.
TDateTime DateTimeOfUtcTimePoint(platform::UtcTimePoint t);
// Date-time of a broken-down UTC time (wDayOfWeek is ignored). Throws
// std::invalid_argument for a month, day or time field out of range.
TDateTime SystemTimeToDateTimeUTC(const TSystemTime& st);

// Julian date of a date-time, at millisecond resolution (the time of day is
// rounded to the nearest millisecond first).
double JulianDate(TDateTime date);
// Julian date of a calendar date (Gregorian), the day carrying the time of day
// as its fraction. Throws std::invalid_argument for a month outside 1..12 or a
// day outside the month.
double JulianDateOfYMD(int year, int month, double day);

// Local mean sidereal time in [0, 2π) (Greenwich mean sidereal time of the
// IAU 1982 expression in its degree form, the date taken as UT1). Agrees with
// the IAU 1982 formula to better than a milliarcsecond for the
// millisecond-rounded date.
double LocalSiderealTime(TDateTime date, TWestLongitude longitude);

// Hour angle in [−π, π]: local sidereal time − right ascension.
double HourAngle(TDateTime date, TWestLongitude longitude, double ra);
// The same, arguments in another order.
double HourAngleOfDate(TWestLongitude longitude, double ra, TDateTime date);
// Hour angle now, in [−π, π] and in [0, 2π).
double HourAngleNow(TWestLongitude longitude, double ra);
double HourAngleNow2Pi(TWestLongitude longitude, double ra);

// Parallactic angle of a point at hour angle ha, elevation and declination
// for the latitude, in this system's sign convention: with q the unsigned
// angle in [0, π], a point west of the meridian (0 < ha < π) gets −q (written
// 2π − q when the declination exceeds the latitude), any other point +q; that
// is the usual signed angle negated. 0 at the zenith and at the poles.
double ParallacticAngle(double ha, double elevation, double dec, TLatitude latitude);

struct TElevationAzimuth {
    double Elevation;  // rad
    double Azimuth;    // rad, from north through east, [0, 2π)
};

struct THorizontalPlace {
    double Elevation;  // rad
    double Azimuth;    // rad, from north through east, [0, 2π)
    double AirMass;    // −1 at or below the horizon
};

// Horizontal place of a right ascension and declination (of date) for the site
// at the date. At a geographic pole the azimuth is H + π (reduced); at the
// zenith it is 0.
THorizontalPlace RADecToAzElv(double ra, double dec, TLatitude latitude, TWestLongitude longitude,
                              TDateTime date);
// Elevation and azimuth of an hour angle and declination.
TElevationAzimuth CalculeAZAFromAH_Delta(double ha, double dec, TLatitude latitude);

struct TEquatorialPlace {
    double RA;   // rad, [0, 2π)
    double Dec;  // rad
};

// Right ascension and declination (of date) of an azimuth and elevation. At a
// celestial or geographic pole the hour angle is taken as 0.
TEquatorialPlace AzElvToRADec(double azimuth, double elevation, TLatitude latitude, TWestLongitude longitude,
                              TDateTime date);

// Great-circle distance in [0, π], accurate for tiny and near-π separations.
double AngularDistance(double ra1, double dec1, double ra2, double dec2);

// Air mass for an elevation: (1 − 0.0012 tan² z) / cos z above the horizon,
// −1 at or below it.
double AirMassOfElevation(double elevation);

// Pier side allowed at this hour angle with the hour-angle limits of the
// published settings' GermanSetup (the west test first; NaN gives east).
TGermanSide GermanSideForHourAngle(double hourAngle);
// Same with the limits given in minutes of time.
TGermanSide GermanSideForHourAngle(double hourAngle, std::int32_t eastLimitMin, std::int32_t westLimitMin);

}  // namespace zarvik
