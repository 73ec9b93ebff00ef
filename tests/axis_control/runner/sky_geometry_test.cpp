// Counts to the sky and the alt-azimuth rates, against ERFA's sidereal time
// and horizon coordinates.
#include <gtest/gtest.h>

#include <erfa.h>

#include <cmath>
#include <utility>

#include "axis_control/runner/sky_geometry.h"
#include "axis_control/runner/slew_planning.h"
#include "foundations/astro/angle_units.h"

namespace zarvik::test {
namespace {

constexpr double kJD1899 = 2415018.5;  // Julian date of day 0 of the date-times

// Local mean sidereal time by ERFA (the date taken as UT1), longitude west positive.
double ErfaLST(double date, double westLon) {
    double lst = eraGmst82(kJD1899, date) - westLon;
    return eraAnp(lst);
}

double AngleGap(double a, double b) { return std::fabs(eraAnpm(a - b)); }

TEST(SkyGeometry, CountsGiveThePlaceThatKeepsItsHourAngleAsTheSkyTurns) {
    const double westLon = -0.1;
    const double dateRef = 47000.25;
    for (bool south : {false, true})
        for (double s1 : {1.0, -1.0})
            for (double s2 : {1.0, -1.0})
                for (TMountType mount : {Equatorial_ForkMount, Equatorial_GermanMount})
                    for (double hours : {0.0, 0.5, 3.0}) {
                        SCOPED_TRACE(testing::Message() << "south=" << south << " s1=" << s1 << " s2=" << s2
                                                        << " mount=" << int(mount) << " h=" << hours);
                        TMountGeometry g;
                        g.Mount = mount;
                        g.HemSud = south;
                        g.SideDefineEncDir = EastSideOfPier;
                        g.Axis1 = {kTwoPi / 96e6, s1};
                        g.Axis2 = {kTwoPi / 64e6, s2};
                        TReferenceAstro_Pos ref;
                        ref.DateRef = dateRef;
                        ref.Alpha_App = 1.3;
                        ref.Delta_App = south ? -0.4 : 0.4;
                        ref.Axes1_Encoder = 1'000'000;
                        ref.Axes2_Encoder = -2'000'000;
                        ref.PierSideRef = EastSideOfPier;
                        const std::int32_t dC1 = 3'000'000, dC2 = -1'500'000;
                        const double date1 = dateRef + hours / 24.0;
                        const TEquatorialReading r = EquatorialFromCounts(
                            g, ref, EastSideOfPier, ref.Axes1_Encoder + dC1, ref.Axes2_Encoder + dC2, date1);
                        // The hour-angle axis turned by its counts, the way the
                        // hemisphere and its direction say; the place is what
                        // lies at that hour angle now.
                        const double haRef = ErfaLST(dateRef, westLon) - ref.Alpha_App;
                        const double ha = haRef + (south ? -s1 : s1) * dC1 * g.Axis1.RadPerCount;
                        const double expectedRA = eraAnp(ErfaLST(date1, westLon) - ha);
                        EXPECT_LT(AngleGap(r.Alpha, expectedRA), 1e-8);
                        EXPECT_NEAR(r.Delta, ref.Delta_App + s2 * dC2 * g.Axis2.RadPerCount, 1e-12);
                        EXPECT_FALSE(r.PoleCrossed);
                    }
}

// A German mount of a million counts a turn on both axes, its declination
// axis's direction defined on the east side.
TMountGeometry GermanOfAMillionCounts() {
    TMountGeometry g;
    g.Mount = Equatorial_GermanMount;
    g.Axis1 = {kTwoPi / 1e6, 1.0};
    g.Axis2 = {kTwoPi / 1e6, 1.0};
    g.SideDefineEncDir = EastSideOfPier;
    return g;
}

// The reference of those tests: right ascension 1 rad at day 47000, on the east side.
TReferenceAstro_Pos ReferenceAt(double Delta) {
    TReferenceAstro_Pos ref;
    ref.DateRef = 47000.0;
    ref.Alpha_App = 1.0;
    ref.Delta_App = Delta;
    ref.PierSideRef = EastSideOfPier;
    return ref;
}

TEST(SkyGeometry, OtherPierSideAndPoleCrossingFoldThePlace) {
    TMountGeometry g = GermanOfAMillionCounts();
    TReferenceAstro_Pos ref = ReferenceAt(0.5);

    // After a flip the axes have turned half a turn in hour angle and over the
    // pole in declination; on the other side that reads as the same place.
    const std::int32_t halfTurn = 500'000;
    const std::int32_t overPole = static_cast<std::int32_t>(std::lround((kPi - 1.0) / g.Axis2.RadPerCount));
    TEquatorialReading r = EquatorialFromCounts(g, ref, WestSideOfPier, halfTurn, overPole, ref.DateRef);
    EXPECT_NEAR(r.Alpha, 1.0, 1e-9);
    EXPECT_NEAR(r.Delta, 0.5, 1e-5);
    EXPECT_FALSE(r.PoleCrossed);
    EXPECT_EQ(r.Side, WestSideOfPier);

    // 95° of declination from the counts: 85°, right ascension + 12 h, side switched.
    const std::int32_t toNinetyFive = static_cast<std::int32_t>(std::lround((95.0 * kDegToRad - 0.5) / g.Axis2.RadPerCount));
    r = EquatorialFromCounts(g, ref, EastSideOfPier, 0, toNinetyFive, ref.DateRef);
    EXPECT_NEAR(r.Delta * kRadToDeg, 85.0, 1e-3);
    EXPECT_NEAR(r.Alpha, 1.0 + kPi, 1e-12);
    EXPECT_EQ(r.Side, WestSideOfPier);

    // Southern site, −95°: folded over the south pole to −85°.
    g.HemSud = true;
    ref.Delta_App = -0.5;
    r = EquatorialFromCounts(g, ref, EastSideOfPier, 0, -toNinetyFive, ref.DateRef);
    EXPECT_NEAR(r.Delta * kRadToDeg, -85.0, 1e-3);
}

// A German mount's side and place come from the counts however far the
// declination axis went over either pole since the reference, whatever side
// it was last read on: reading again from the side just read gives the same.
TEST(SkyGeometry, TheCountsGiveTheSideAfterAnyTravelOverThePoles) {
    const TMountGeometry g = GermanOfAMillionCounts();
    TReferenceAstro_Pos ref = ReferenceAt(17.0 * kDegToRad);
    const struct {
        TGermanSide refSide;
        double travelDeg;  // of the declination, on the reference's side
        double dec;
        bool otherSide;
    } cases[] = {
        {WestSideOfPier, -247.0, 50.0, true},   // over the south pole and up the far side
        {WestSideOfPier, 247.0, -84.0, true},   // over the north pole and down the far side
        {EastSideOfPier, 247.0, -84.0, true},
        {EastSideOfPier, -247.0, 50.0, true},
        {WestSideOfPier, 360.0, 17.0, false},   // a whole turn
        {EastSideOfPier, -100.0, -83.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.refSide << " " << c.travelDeg);
        ref.PierSideRef = c.refSide;
        const double sign = c.refSide == g.SideDefineEncDir ? 1.0 : -1.0;
        const auto counts = static_cast<std::int32_t>(std::lround(sign * c.travelDeg * kDegToRad / g.Axis2.RadPerCount));
        const TGermanSide expected = c.otherSide ? (c.refSide == EastSideOfPier ? WestSideOfPier : EastSideOfPier)
                                                 : c.refSide;
        for (TGermanSide seen : {EastSideOfPier, WestSideOfPier}) {
            const TEquatorialReading r = EquatorialFromCounts(g, ref, seen, 0, counts, ref.DateRef);
            EXPECT_EQ(r.Side, expected) << seen;
            EXPECT_NEAR(r.Delta * kRadToDeg, c.dec, 1e-3) << seen;
            EXPECT_NEAR(AngleDiffPi(r.Alpha, 1.0 + (c.otherSide ? kPi : 0.0)), 0.0, 1e-9) << seen;
            EXPECT_EQ(r.PoleCrossed, expected != seen);
        }
    }
}

// A find home takes its place from the calibration's hour angle and
// declination moved by each axis's offset since the calibration's counts: the
// place the status read gives at those counts through a reference taken at
// the calibration, whichever way the axes count, in either hemisphere, on
// either side of a German pier, over a pole included.
TEST(SkyGeometry, AFindHomeFindsThePlaceTheCountsGiveFromTheCalibration) {
    const double lst = 2.0;  // the calibration and the find home at one date
    const double date = 47000.0;
    const std::int32_t calib1 = 4'066'088, calib2 = -2'500'000;
    for (bool south : {false, true})
        for (double s1 : {1.0, -1.0})
            for (double s2 : {1.0, -1.0})
                for (TMountType mount : {Equatorial_ForkMount, Equatorial_GermanMount})
                    for (TGermanSide side : {EastSideOfPier, WestSideOfPier})
                        for (const auto& [d1, d2] : {std::pair{-15.1, -15.0}, {40.0, 25.0}, {-170.0, 80.0}}) {
                            if (mount == Equatorial_ForkMount && side == WestSideOfPier) continue;
                            SCOPED_TRACE(testing::Message() << "south=" << south << " s1=" << s1 << " s2=" << s2
                                                            << " mount=" << int(mount) << " side=" << int(side)
                                                            << " offsets " << d1 << "° " << d2 << "°");
                            TMountGeometry g = GermanOfAMillionCounts();
                            g.Mount = mount;
                            g.HemSud = south;
                            g.Axis1.Sign = s1;
                            g.Axis2.Sign = s2;
                            const double ahCal = 0.7, decCal = south ? -0.55 : 0.55;
                            TReferenceAstro_Pos calibration;
                            calibration.DateRef = date;
                            calibration.Alpha_App = lst - ahCal;
                            calibration.Delta_App = decCal;
                            calibration.Axes1_Encoder = calib1;
                            calibration.Axes2_Encoder = calib2;
                            calibration.PierSideRef = mount == Equatorial_GermanMount ? side : UnknowSideOfPier;
                            const auto c1 = static_cast<std::int32_t>(std::lround(d1 * kDegToRad / g.Axis1.RadPerCount));
                            const auto c2 = static_cast<std::int32_t>(std::lround(d2 * kDegToRad / g.Axis2.RadPerCount));
                            const TEquatorialReading read = EquatorialFromCounts(
                                g, calibration, calibration.PierSideRef, calib1 + c1, calib2 + c2, date);

                            const THomeFound f = FindHomeHourAngleAndDeclination(
                                g, ahCal, decCal, calibration.PierSideRef, c1 * g.Axis1.RadPerCount,
                                c2 * g.Axis2.RadPerCount);
                            const TFoldedHome home =
                                FoldFindHomeDeclination(eraAnp(lst - f.HourAngle), f.Declination, calibration.PierSideRef);
                            EXPECT_LT(eraSeps(home.RA, home.Dec, read.Alpha, read.Delta), 1e-9)
                                << "found RA " << home.RA << " Dec " << home.Dec << ", counted RA " << read.Alpha
                                << " Dec " << read.Delta;
                            if (mount == Equatorial_GermanMount) {
                                EXPECT_EQ(home.Side, read.Side);
                            }
                        }
}

TEST(SkyGeometry, CountDifferencesWrapLikeTheDriveRegister) {
    EXPECT_EQ(CountsSince(-2147483647 - 1, 2147483647), 1);
    EXPECT_EQ(CountsSince(5, 10), -5);
}

TEST(SkyGeometry, AltazElevationAbove90FoldsOverTheZenith) {
    TMountGeometry g;
    g.Mount = Altaz_Mount;
    g.Axis1 = {kTwoPi / 1e6, 1.0};
    g.Axis2 = {kTwoPi / 1e6, -1.0};
    TReferenceAstro_Pos ref;
    ref.AZ_App = 0.2;
    ref.ELV_App = 80.0 * kDegToRad;
    const std::int32_t twelve = static_cast<std::int32_t>(std::lround(12.0 * kDegToRad / g.Axis2.RadPerCount));
    const TAltazReading r = AltazFromCounts(g, ref, 0, -twelve);
    EXPECT_NEAR(r.Elevation * kRadToDeg, 88.0, 1e-3);
    EXPECT_NEAR(r.Azimuth, 0.2 + kPi, 1e-9);
}

// Rates against ERFA's horizon place differenced over ±1 s of the Earth's turn.
TEST(SkyGeometry, AltazRatesMatchErfaEverywhereIncludingAHairFromTheMeridian) {
    const double K = kEarthRotationRadPerSec;
    int checked = 0;
    for (double lat : {-0.8, -0.3, 0.2, 0.8})
        for (double dec : {-1.2, -0.6, 0.0, 0.5, 1.1})
            for (double ha : {-2.5, -1.0, -1e-9, 0.0, 1e-9, 0.7, 2.9}) {
                double az0, el0, az1, el1, el;
                eraHd2ae(ha, dec, lat, &az0, &el);
                if (el > 85.0 * kDegToRad) continue;  // the finite difference degrades by the zenith
                eraHd2ae(ha - K, dec, lat, &az0, &el0);
                eraHd2ae(ha + K, dec, lat, &az1, &el1);
                const double azRate = RadToArcsec(eraAnpm(az1 - az0) / 2.0);
                const double elRate = RadToArcsec((el1 - el0) / 2.0);
                double a, e;
                AltazRatesOfPlace(ha, dec, lat, a, e);
                SCOPED_TRACE(testing::Message() << "lat=" << lat << " dec=" << dec << " ha=" << ha);
                ASSERT_TRUE(std::isfinite(a) && std::isfinite(e));
                EXPECT_NEAR(a, azRate, 1e-6 * std::fabs(azRate) + 1e-6);
                EXPECT_NEAR(e, elRate, 1e-6 * std::fabs(elRate) + 1e-6);
                ++checked;
            }
    EXPECT_GT(checked, 100);
    double a, e;
    AltazRatesOfPlace(std::nan(""), 0.1, 0.8, a, e);
    EXPECT_FALSE(std::isfinite(a));
    AltazRatesOfPlace(0.0, 0.8, 0.8, a, e);  // the zenith: no direction
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(e, 0.0);
}

}  // namespace
}  // namespace zarvik::test
