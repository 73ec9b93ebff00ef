// Time, sidereal time and horizontal coordinates against ERFA.
#include "foundations/astro/astro_computations.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

// Checks times, sidereal time, hour angles, horizontal places, air mass and separations, in large
// part by computing the same quantity with ERFA. Dates are days from 1899-12-30. Longitudes count
// positive to the west, so a local sidereal time is the Greenwich one minus the longitude, and an
// hour angle is that sidereal time minus the right ascension. Angles that may lie either side of a
// full turn are compared through AngleGap. Tests of the present time put a fixed source in place
// of the program clock.
constexpr double kMas = 4.84813681109536e-9;

// Signed difference of two angles reduced into [−π, π), so that values either
// side of 0/2π compare as the neighbours they are.
double AngleGap(double a, double b) {
    double d = a - b;
    // The angle is reduced in place. With 0.001 and 2π − 0.001 the plain difference is about
    // -6.281, but the gap is 0.002.
    NormalizeAnglePi(d);
    return d;
}

// A date-time on a whole millisecond, as every date the program handles is.
TDateTime DateTimeOfMs(double days, double ms) { return days + ms / 86400000.0; }

// The day and the milliseconds are kept beside their sum, so ERFA can be given the two parts
// without the rounding of the sum.
struct DatePlace {
    TDateTime date;
    double days, ms;
    TWestLongitude lon;
};

// Dates from 1950 to 2100 at odd times of day, with longitudes all round.
std::vector<DatePlace> DateGrid() {
    std::vector<DatePlace> grid;
    for (int i = 0; i < 150; ++i) {
        // Day 18264 is 1 January 1950. Each step adds a year and a shift of up to six days, so the
        // dates do not all fall at the same season.
        const double days = 18264.0 + i * 365.2422 * 1.0 + (i % 7);
        const double whole = std::floor(days);
        // Steps of nearly 2 h 10 min, wrapped at 24 h, spread the times over the day while keeping
        // whole milliseconds.
        const double ms = std::fmod(i * 7777777.0 + 123.0, 86400000.0);
        const double lon_deg = -180.0 + std::fmod(i * 47.3, 360.0);
        grid.push_back({DateTimeOfMs(whole, ms), whole, ms, TWestLongitude{lon_deg * kDegToRad}});
    }
    return grid;
}

TEST(JulianDate, ReferenceEpochsAndMillisecondRounding) {
    // Midnight starting 30 December 1899 has the Julian date 2415018.5, the constant offset
    // between the two counts.
    EXPECT_EQ(JulianDate(0.0), 2415018.5);
    // 2000-01-01 12:00:00.000 is date-time 36526.5.
    EXPECT_EQ(JulianDate(36526.5), 2451545.0);
    // The time of day counts to the nearest millisecond.
    const double ms = 1.0 / 86400000.0;
    // Near this Julian date a double resolves about 0.04 ms, so the comparison can still tell
    // neighbouring milliseconds apart.
    EXPECT_DOUBLE_EQ(JulianDate(36526.5 + 0.4 * ms), 2451545.0);
    EXPECT_DOUBLE_EQ(JulianDate(36526.5 + 0.6 * ms), 2451545.0 + ms);
    // Rounding up to midnight moves to the next day, not to hour 24.
    EXPECT_DOUBLE_EQ(JulianDate(36526.0 - 0.2 * ms), 2451544.5);
}

TEST(JulianDateOfYMD, MatchesCalendarConversionOfErfa) {
    struct Case {
        int y, m;
        double d;
    };
    const Case cases[] = {{1899, 12, 30.0}, {1900, 2, 28.25}, {2000, 1, 1.5}, {2000, 2, 29.75},
                          {2024, 12, 31.999}, {1582, 10, 15.0}, {2100, 3, 1.125}};
    for (const Case& c : cases) {
        double djm0 = 0.0, djm = 0.0;
        ASSERT_EQ(eraCal2jd(c.y, c.m, static_cast<int>(c.d), &djm0, &djm), 0);
        // ERFA takes only whole days, so the fraction of the day is added to its result here.
        EXPECT_DOUBLE_EQ(JulianDateOfYMD(c.y, c.m, c.d), djm0 + djm + (c.d - std::trunc(c.d))) << c.y << "-" << c.m;
    }
}

TEST(JulianDateOfYMD, RejectsDatesThatDoNotExist) {
    EXPECT_THROW(JulianDateOfYMD(2023, 13, 1.0), std::invalid_argument);
    EXPECT_THROW(JulianDateOfYMD(2023, 0, 1.0), std::invalid_argument);
    // The whole part of the day decides: 29.5 lies within 29 February, which 2023 does not have
    // but 2024, further down, does.
    EXPECT_THROW(JulianDateOfYMD(2023, 2, 29.5), std::invalid_argument);
    EXPECT_THROW(JulianDateOfYMD(2023, 4, 0.5), std::invalid_argument);
    // A NaN fails every comparison, so a range test that only looks for values too small or too
    // large would let it through.
    EXPECT_THROW(JulianDateOfYMD(2023, 4, std::nan("")), std::invalid_argument);
    // Days beyond the range of an int are refused, not converted.
    for (double day : {1e20, -1e20, 4294967297.5, -2147483649.0, 2147483648.0}) {
        EXPECT_THROW(JulianDateOfYMD(2023, 4, day), std::invalid_argument) << day;
    }
    EXPECT_NO_THROW(JulianDateOfYMD(2024, 2, 29.5));
}

TEST(SystemTimeToDateTimeUTC, EncodesAndRejects) {
    // The fields are year, month, day of the week, day, hour, minute, second and millisecond. The
    // third is not the day of the month: 1 January 2000 was a Saturday, hence 6.
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeUTC({2000, 1, 6, 1, 12, 0, 0, 0}), 36526.5);
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeUTC({1899, 12, 6, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(SystemTimeToDateTimeUTC({1970, 1, 4, 1, 6, 30, 15, 250}),
                     25569.0 + (6 * 3600 + 30 * 60 + 15.25) / 86400.0);
    EXPECT_THROW(SystemTimeToDateTimeUTC({2023, 2, 0, 29, 0, 0, 0, 0}), std::invalid_argument);
    // Hour 24 is refused and not taken as midnight of the next day.
    EXPECT_THROW(SystemTimeToDateTimeUTC({2023, 2, 0, 28, 24, 0, 0, 0}), std::invalid_argument);
}

TEST(NowUTC, ReadsTheProgramClock) {
    using namespace std::chrono;
    // 2026-12-13 07:30:15.125 UTC
    const platform::UtcTimePoint t{sys_days{year{2026} / December / 13}.time_since_epoch() + hours{7} + minutes{30} +
                                   seconds{15} + milliseconds{125}};
    platform::ScopedUtcSource clock([t] { return t; });
    const double expected = SystemTimeToDateTimeUTC({2026, 12, 0, 13, 7, 30, 15, 125});
    EXPECT_NEAR(NowUTC(), expected, 1e-10);
    EXPECT_NEAR(PreciseUTCNow(), expected, 1e-10);
    // Before 1970 the time of day still counts forward from midnight.
    const platform::UtcTimePoint old{sys_days{year{1969} / July / 20}.time_since_epoch() + hours{20} + minutes{17}};
    // This moment is a negative time since 1970. Cutting it to whole days towards zero would land
    // on 21 July, so the day must be rounded down.
    EXPECT_NEAR(DateTimeOfUtcTimePoint(old), SystemTimeToDateTimeUTC({1969, 7, 0, 20, 20, 17, 0, 0}), 1e-10);
}

TEST(LocalSiderealTime, MatchesIau1982SiderealTime) {
    for (const DatePlace& p : DateGrid()) {
        // ERFA takes the Julian date in two parts. Midnight in one and the fraction of the day in
        // the other keep more digits than a single sum.
        const double gmst = eraGmst82(2415018.5 + p.days, p.ms / 86400000.0);
        const double lst = LocalSiderealTime(p.date, p.lon);
        EXPECT_GE(lst, 0.0);
        EXPECT_LT(lst, kTwoPi);
        EXPECT_NEAR(AngleGap(lst, gmst - p.lon.Rad), 0.0, 2 * kMas) << p.date;
    }
}

TEST(LocalSiderealTime, TenDegreesWestIsTenDegreesLess) {
    const TDateTime date = DateTimeOfMs(45000.0, 12345678.0);
    const double greenwich = LocalSiderealTime(date, TWestLongitude{0.0});
    EXPECT_NEAR(AngleGap(LocalSiderealTime(date, TWestLongitude{10.0 * kDegToRad}), greenwich - 10.0 * kDegToRad),
                0.0, 1e-13);
}

TEST(HourAngle, IsSiderealTimeMinusRightAscensionWithinHalfATurn) {
    for (const DatePlace& p : DateGrid()) {
        for (double ra : {0.0, 1.0, 3.3, 6.2}) {
            const double h = HourAngle(p.date, p.lon, ra);
            EXPECT_GE(h, -kPi);
            // Both ends are allowed here, as rounding may put a value on either side of the half
            // turn.
            EXPECT_LE(h, kPi);
            EXPECT_NEAR(AngleGap(h, LocalSiderealTime(p.date, p.lon) - ra), 0.0, 1e-12);
            // The same computation with its arguments in another order, so the results must be
            // equal to the last bit.
            EXPECT_EQ(HourAngleOfDate(p.lon, ra, p.date), h);
        }
    }
}

// A right ascension given many turns out still gives an hour angle within
// half a turn.
TEST(HourAngle, UnreducedRightAscensionIsReducedByWholeTurns) {
    const TDateTime date = DateTimeOfMs(45000.0, 12345678.0);
    const TWestLongitude lon{0.2};
    for (double turns : {-1e6, -3.0, -2.0, 2.0, 3.0, 41.0, 1e6}) {
        for (double ra : {0.4, 3.3}) {
            const double h = HourAngle(date, lon, ra + turns * kTwoPi);
            EXPECT_GE(h, -kPi) << turns;
            EXPECT_LE(h, kPi) << turns;
            // A million turns is about 6.3e6 rad, where neighbouring doubles are nearly 1e-9
            // apart. Those digits are lost before the reduction starts, hence the wider tolerance.
            EXPECT_NEAR(AngleGap(h, HourAngle(date, lon, ra)), 0.0, 1e-8) << turns;
        }
    }
}

TEST(HourAngleNow, UsesTheClockInBothRanges) {
    const TDateTime date = DateTimeOfMs(46000.0, 3600000.0);
    platform::ScopedUtcSource clock([] {
        // Day 25569 is 1 January 1970, so the difference in days becomes milliseconds since then,
        // plus one hour.
        return platform::UtcTimePoint{std::chrono::milliseconds{static_cast<long long>((46000.0 - 25569.0) * 86400000.0 + 3600000.0)}};
    });
    const TWestLongitude lon{-0.3};
    for (double ra : {0.2, 3.0, 5.9}) {
        const double h = HourAngleNow(lon, ra);
        const double h2 = HourAngleNow2Pi(lon, ra);
        EXPECT_NEAR(h, HourAngle(date, lon, ra), 1e-9);
        EXPECT_GE(h2, 0.0);
        EXPECT_LT(h2, kTwoPi);
        // The two functions differ only in range: a negative hour angle from the first appears a
        // full turn higher in the second.
        EXPECT_NEAR(AngleGap(h2, h), 0.0, 1e-12);
    }
}

TEST(HorizontalCoordinates, MatchErfaOverAGridOfHourAnglesDeclinationsAndLatitudes) {
    for (double lat_deg = -89.0; lat_deg <= 89.0; lat_deg += 11.0) {
        for (double dec_deg = -88.0; dec_deg <= 88.0; dec_deg += 8.0) {
            // Starting 0.05 past -π, with latitudes short of ±90°, keeps the grid off the exact
            // poles and the lower meridian, which have a test of their own.
            for (double ha = -kPi + 0.05; ha < kPi; ha += 0.37) {
                const double lat = lat_deg * kDegToRad, dec = dec_deg * kDegToRad;
                double az = 0.0, el = 0.0;
                eraHd2ae(ha, dec, lat, &az, &el);
                const TElevationAzimuth p = CalculeAZAFromAH_Delta(ha, dec, TLatitude{lat});
                EXPECT_NEAR(p.Elevation, el, 1e-13);
                EXPECT_GE(p.Azimuth, 0.0);
                EXPECT_LT(p.Azimuth, kTwoPi);
                EXPECT_NEAR(AngleGap(p.Azimuth, az), 0.0, 1e-12) << lat_deg << " " << dec_deg << " " << ha;

                double ha2 = 0.0, dec2 = 0.0;
                eraAe2hd(az, el, lat, &ha2, &dec2);
                const TDateTime date = DateTimeOfMs(47000.0, 1000.0);
                const TWestLongitude lon{0.7};
                // The place just computed is fed back in, so this closes the loop: the declination
                // must return, and the right ascension must be the sidereal time less the hour
                // angle we began with.
                const TEquatorialPlace q = AzElvToRADec(p.Azimuth, p.Elevation, TLatitude{lat}, lon, date);
                EXPECT_NEAR(q.Dec, dec, 1e-12);
                EXPECT_NEAR(AngleGap(q.RA, LocalSiderealTime(date, lon) - ha), 0.0, 1e-11);

                // Parallactic angle: this system counts it the other way round.
                EXPECT_NEAR(AngleGap(ParallacticAngle(ha, el, dec, TLatitude{lat}), -eraHd2pa(ha, dec, lat)), 0.0,
                            1e-9)
                    << lat_deg << " " << dec_deg << " " << ha;
            }
        }
    }
}

TEST(RADecToAzElv, UsesTheSiteSiderealTimeAndGivesAirMass) {
    const TDateTime date = DateTimeOfMs(45500.0, 50000000.0);
    const TWestLongitude lon{-2.3 * kDegToRad};
    const TLatitude lat{48.8 * kDegToRad};
    for (double ra = 0.1; ra < kTwoPi; ra += 0.5) {
        for (double dec : {-0.5, 0.2, 1.1}) {
            const THorizontalPlace p = RADecToAzElv(ra, dec, lat, lon, date);
            double az = 0.0, el = 0.0;
            // ERFA wants an hour angle, so this also checks that the function under test takes the
            // sidereal time of the site and not that of Greenwich.
            eraHd2ae(LocalSiderealTime(date, lon) - ra, dec, lat.Rad, &az, &el);
            EXPECT_NEAR(p.Elevation, el, 1e-12);
            EXPECT_NEAR(AngleGap(p.Azimuth, az), 0.0, 1e-12);
            EXPECT_EQ(p.AirMass, AirMassOfElevation(el));
        }
    }
}

TEST(RADecToAzElv, MeridianAndPoleCases) {
    struct Case {
        const char* what;
        double ha, dec, lat, azimuth;
    };
    const double lat = 45.0 * kDegToRad;
    // At latitude 45°, a body at declination -60° and hour angle π lies 105° below the northern
    // horizon. That is 15° beyond the nadir, so it stands at -75° on the southern side. At the
    // zenith the azimuth is undefined and taken as 0. At the Earth's poles it is the hour angle
    // plus half a turn, so 4 + π is reduced to 4 - π.
    const Case cases[] = {
        {"south of the zenith on the meridian", 0.0, 10.0 * kDegToRad, lat, kPi},
        {"north of the zenith on the meridian", 0.0, 70.0 * kDegToRad, lat, 0.0},
        {"lower culmination below the pole is north", kPi, 60.0 * kDegToRad, lat, 0.0},
        {"lower culmination below the nadir is south", kPi, -60.0 * kDegToRad, lat, kPi},
        {"zenith", 0.0, lat, lat, 0.0},
        {"north pole of the Earth", 1.0, 0.3, kPi / 2, 1.0 + kPi},
        {"south pole of the Earth", 1.0, 0.3, -kPi / 2, 1.0 + kPi},
        {"pole with hour angle beyond π", 4.0, -0.3, kPi / 2, 4.0 - kPi},
    };
    for (const Case& c : cases) {
        const TElevationAzimuth p = CalculeAZAFromAH_Delta(c.ha, c.dec, TLatitude{c.lat});
        // The range is tested by itself because AngleGap would also accept a negative azimuth or a
        // full turn.
        EXPECT_GE(p.Azimuth, 0.0) << c.what;
        EXPECT_LT(p.Azimuth, kTwoPi) << c.what;
        EXPECT_NEAR(AngleGap(p.Azimuth, c.azimuth), 0.0, 1e-9) << c.what;
    }
}

TEST(AirMass, AboveAndBelowTheHorizon) {
    // The value -1 marks a place with no air mass, and the horizon itself is included.
    EXPECT_EQ(AirMassOfElevation(0.0), -1.0);
    EXPECT_EQ(AirMassOfElevation(-0.2), -1.0);
    EXPECT_DOUBLE_EQ(AirMassOfElevation(kPi / 2), 1.0);
    const double z = 60.0 * kDegToRad;
    // At 60° from the zenith the squared tangent is 3 and the cosine 0.5, so the result is 0.9964
    // / 0.5 = 1.9928.
    EXPECT_DOUBLE_EQ(AirMassOfElevation(kPi / 2 - z), (1.0 - 0.0012 * 3.0) / 0.5);
    // So close to the horizon the squared tangent is enormous and the formula alone would turn
    // hugely negative. The result is held at 3 instead.
    EXPECT_EQ(AirMassOfElevation(1e-300), 3.0);
}

TEST(AzElvToRADec, DueNorthBelowThePoleIsTheLowerMeridian) {
    // A point due north under the celestial pole has hour angle π, so its right
    // ascension is half a turn from the sidereal time, not equal to it.
    const TDateTime date = DateTimeOfMs(46200.0, 7200000.0);
    const TWestLongitude lon{0.1};
    const TLatitude lat{50.0 * kDegToRad};
    const double lst = LocalSiderealTime(date, lon);
    for (double el_deg : {5.0, 30.0, 49.0}) {
        const TEquatorialPlace q = AzElvToRADec(0.0, el_deg * kDegToRad, lat, lon, date);
        EXPECT_NEAR(AngleGap(q.RA, lst + kPi), 0.0, 1e-12) << el_deg;
        // The pole stands 50° high, and a point below it is 50° less its elevation away. At 5°
        // that is 45° from the pole, so the declination is also 45°.
        EXPECT_NEAR(q.Dec, (90.0 - 50.0 + el_deg) * kDegToRad, 1e-12) << el_deg;
    }
    // Due south on the meridian: hour angle 0.
    const TEquatorialPlace s = AzElvToRADec(kPi, 20.0 * kDegToRad, lat, lon, date);
    EXPECT_NEAR(AngleGap(s.RA, lst), 0.0, 1e-12);
    // East of the meridian the hour angle is negative: the place has not
    // transited yet and its right ascension lies beyond the sidereal time.
    const TEquatorialPlace e = AzElvToRADec(kPi / 2, 20.0 * kDegToRad, lat, lon, date);
    EXPECT_GT(AngleGap(e.RA, lst), 0.0);
    // At the celestial pole the hour angle is taken as 0.
    const TEquatorialPlace pole = AzElvToRADec(0.0, lat.Rad, lat, lon, date);
    EXPECT_NEAR(pole.Dec, kPi / 2, 1e-12);
    EXPECT_NEAR(AngleGap(pole.RA, lst), 0.0, 1e-12);
    // At a geographic pole too: every azimuth gives the hour angle 0.
    for (double az : {0.0, 1.0, 4.0}) {
        const TEquatorialPlace g = AzElvToRADec(az, 0.4, TLatitude{kPi / 2}, lon, date);
        EXPECT_NEAR(g.Dec, 0.4, 1e-12);
        EXPECT_NEAR(AngleGap(g.RA, lst), 0.0, 1e-12);
    }
}

TEST(AngularDistance, MatchesErfaIncludingTinyAndOppositeSeparations) {
    struct Case {
        double ra1, dec1, ra2, dec2;
    };
    // Covers equal places, a gap of 1e-10, opposite points, a pair across 0 h and both poles. At
    // declination π/2 the right ascensions 2 and 5 name the same point, so the distance is
    // practically 0.
    const Case cases[] = {
        {1.0, 0.5, 1.0, 0.5},          {1.0, 0.5, 1.0 + 1e-10, 0.5}, {0.0, 0.0, kPi, 0.0},
        {0.3, 1.2, 0.3 + kPi, -1.2},   {6.2, -0.4, 0.1, -0.41},      {2.0, kPi / 2, 5.0, kPi / 2},
        {0.0, -kPi / 2, 0.0, kPi / 2}, {4.0, 0.1, 1.0, -0.7},
    };
    for (const Case& c : cases) {
        const double d = AngularDistance(c.ra1, c.dec1, c.ra2, c.dec2);
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, kPi);
        // A plain arccosine could not meet this: for 1e-10 the cosine differs from 1 by 5e-21, far
        // below what a double can hold.
        EXPECT_NEAR(d, eraSeps(c.ra1, c.dec1, c.ra2, c.dec2), 1e-15) << c.ra1 << " " << c.dec1;
    }
    EXPECT_EQ(AngularDistance(1.0, 0.5, 1.0, 0.5), 0.0);
}

}  // namespace
}  // namespace zarvik
