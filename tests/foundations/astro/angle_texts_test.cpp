// Angle and time texts, including every carry.
#include "foundations/astro/angle_texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

// Compares the texts written for angles in radians with tables of expected strings. Two small
// helpers build the angles from sexagesimal fields, so a case can be read directly against its
// text. A negative angle is written as a minus before the helper, because a minus on the first
// field alone would leave minutes and seconds positive. Many cases sit where the last field rounds
// up to 60, which must carry into the next unit and never be printed. The last test covers values
// that are not finite or too large to split.
double Hms(double h, double m, double s) { return (h + m / 60.0 + s / 3600.0) * kPi / 12.0; }
double Dms(double d, double m, double s) { return (d + m / 60.0 + s / 3600.0) * kDegToRad; }

struct TextCase {
    double angle;
    const char* text;
};

TEST(RadToHMSText, FieldsAndExactCarries) {
    // Rounding comes before the split into fields, so a carry can run through all of them. The
    // angle 1e-9 rad short of a full turn lacks only about 0.000014 s, rounds to 24 h and is
    // written as 00 h.
    const TextCase cases[] = {
        {0.0, "00h00m00.000s"},
        {Hms(7, 5, 9.123), "07h05m09.123s"},
        {Hms(13, 0, 0.0004), "13h00m00.000s"},
        {Hms(13, 0, 0.0006), "13h00m00.001s"},
        {Hms(1, 59, 59.9996), "02h00m00.000s"},   // seconds carry into minutes and hours
        {Hms(23, 59, 59.99998), "00h00m00.000s"},  // a full turn after rounding
        {kTwoPi - 1e-9, "00h00m00.000s"},
        {-Hms(1, 0, 0), "23h00m00.000s"},          // reduced into a turn first
        {kTwoPi + Hms(2, 30, 0), "02h30m00.000s"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(RadToHMSText(c.angle), c.text) << c.angle;
}

TEST(RadToHMSTextInt, WholeSecondsRoundHalfToEvenAndCarry) {
    // At 23h59m59.7s the rounded value is 24 h, which starts again at 00h. Ties go to the even
    // second, so 2.5 gives 02 but 3.5 gives 04.
    const TextCase cases[] = {
        {Hms(7, 5, 9.4), "07h05m09s"},
        {Hms(1, 0, 59.6), "01h01m00s"},
        {Hms(23, 59, 59.7), "00h00m00s"},
        {Hms(3, 0, 2.5), "03h00m02s"},  // half to even
        {Hms(3, 0, 3.5), "03h00m04s"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(RadToHMSTextInt(c.angle), c.text) << c.angle;
}

TEST(HourAngleHMSText, SignedWithFourSignificantSecondDigits) {
    // Seconds are rounded to four significant digits and then printed with three decimals: 12.3456
    // becomes 12.35 and shows as 12.350, while 9.87654 keeps three decimals as 9.877. At 59.996
    // the rounding gives 60.00, which carries up to 3 h. 13 h is past half a turn, so 24 h is
    // taken off to leave -11 h.
    const TextCase cases[] = {
        {-Hms(3, 15, 12.34), "-03h15m12.340s"},
        {Hms(0, 0, 12.3456), "+00h00m12.350s"},
        {Hms(0, 0, 9.87654), "+00h00m09.877s"},
        {Hms(0, 0, 9.9996), "+00h00m10.000s"},
        {Hms(2, 59, 59.996), "+03h00m00.000s"},
        {-Hms(2, 59, 59.996), "-03h00m00.000s"},
        {Hms(13, 0, 0), "-11h00m00.000s"},  // brought into half a turn either side
        {0.0, "+00h00m00.000s"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(HourAngleHMSText(c.angle), c.text) << c.angle;
}

TEST(HourAngleHMText, MinutesCarryIntoHours) {
    // Rounding works on the size of the angle and the sign is put back afterwards: 4 h 29 m 50 s
    // becomes 4 h 30 m on the negative side too. The 29 s in the last case are under half a minute
    // and are dropped.
    const TextCase cases[] = {
        {Hms(1, 5, 0), "+01h05m"},
        {Hms(1, 59, 40), "+02h00m"},
        {-Hms(4, 29, 50), "-04h30m"},
        {Hms(1, 0, 29), "+01h00m"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(HourAngleHMText(c.angle), c.text) << c.angle;
}

TEST(RadToDMSText, SignPaddingAndCarries) {
    // The sign is written on its own, so -0° 30' keeps its minus before "00". Degrees are padded
    // to two digits but may take three, and 59.996'' rounds to 60.00'' and carries.
    const TextCase cases[] = {
        {Dms(5, 12, 33.25), "+05\u00b012'33.25''"},
        {-Dms(0, 30, 0), "-00\u00b030'00.00''"},
        {Dms(5, 59, 59.999), "+06\u00b000'00.00''"},
        {-Dms(9, 59, 59.996), "-10\u00b000'00.00''"},
        {Dms(123, 4, 5.5), "+123\u00b004'05.50''"},
        {0.0, "+00\u00b000'00.00''"},
    };
    for (const TextCase& c : cases) EXPECT_EQ(RadToDMSText(c.angle), c.text) << c.angle;
}

TEST(RadToDMSTextInt, WholeArcsecondsAndTheirAliases) {
    // Unlike the hour texts, these do not wrap at a full turn: 359° 59' 59.7'' reads +360° and not
    // 0°.
    const TextCase cases[] = {
        {-Dms(45, 7, 3.2), "-45\u00b007'03''"},
        {Dms(89, 59, 59.6), "+90\u00b000'00''"},
        {Dms(10, 0, 0.5), "+10\u00b000'00''"},  // half to even
        {Dms(359, 59, 59.7), "+360\u00b000'00''"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(RadToDMSTextInt(c.angle), c.text) << c.angle;
        EXPECT_EQ(AzimuthText(c.angle), c.text);
        EXPECT_EQ(ElevationText(c.angle), c.text);
    }
}

TEST(AutoUnitTexts, PickTheLargestUnitAboveOne) {
    const double deg = kDegToRad;
    EXPECT_EQ(AngularSpeedText(2.5 * deg), "2.5\u00b0 /sec");
    // Exactly one degree is not above one, so it is written in minutes.
    EXPECT_EQ(AngularSpeedText(1.0 * deg), "60.0' /sec");
    // The unit is chosen by the size of the speed, without its sign.
    EXPECT_EQ(AngularSpeedText(-0.5 * deg), "-30.0' /sec");
    EXPECT_EQ(AngularSpeedText(15.041 / 3600.0 * deg), "15.0'' /sec");
    EXPECT_EQ(AngleAutoUnitText(12.34 * deg), "12.3 \u00b0");
    EXPECT_EQ(AngleAutoUnitText(0.5 * deg), "30.0 '");
    EXPECT_EQ(AngleAutoUnitText(2.0 / 3600.0 * deg), "2.0 ''");
    // Below one arcsecond the unit is the milliarcsecond: 0.25'' is 250 mas.
    EXPECT_EQ(AngleAutoUnitText(0.25 / 3600.0 * deg), "250.0 mas");
}

TEST(HoursMinutesText, PaddedWithSignAndCarry) {
    EXPECT_EQ(HoursMinutesText(Hms(1.5, 0, 0)), "+  1 h 30 m");
    EXPECT_EQ(HoursMinutesText(-Hms(11, 5, 0)), "- 11 h  5 m");
    // 2 h 59 m 45 s rounds to 180 minutes, so it reads 3 h 0 m and not 2 h 60 m.
    EXPECT_EQ(HoursMinutesText(Hms(2, 59, 45)), "+  3 h  0 m");
}

// A value that is not a number, or one too large to split into whole units,
// reads as a fixed placeholder; periodic texts reduce any finite angle first.
TEST(AngleTexts, NonFiniteAndHugeAngles) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    using Text = std::string (*)(double);
    const struct {
        const char* name;
        Text text;
    } texts[] = {
        {"RadToHMSText", RadToHMSText},         {"RadToHMSTextInt", RadToHMSTextInt},
        {"HourAngleHMSText", HourAngleHMSText}, {"HourAngleHMText", HourAngleHMText},
        {"RadToDMSText", RadToDMSText},         {"RadToDMSTextInt", RadToDMSTextInt},
        {"AzimuthText", AzimuthText},           {"ElevationText", ElevationText},
        {"AngularSpeedText", AngularSpeedText}, {"AngleAutoUnitText", AngleAutoUnitText},
        {"HoursMinutesText", HoursMinutesText},
    };
    for (const auto& t : texts) {
        for (double x : {nan, inf, -inf}) EXPECT_EQ(t.text(x), "???") << t.name << " " << x;
    }
    // Degree texts count the whole angle, so 1e20 rad is refused, while a million turns still fit
    // as 360000000°. Hour texts take off whole turns first, so added turns leave the text
    // unchanged.
    const struct {
        Text text;
        double angle;
        const char* expected;
    } cases[] = {
        {RadToDMSText, 1e20, "???"},
        {RadToDMSText, -1e20, "???"},
        {RadToDMSTextInt, 1e20, "???"},
        {AzimuthText, -1e300, "???"},
        {ElevationText, 1e20, "???"},
        {HoursMinutesText, 1e20, "???"},
        {RadToDMSTextInt, 1e6 * kTwoPi, "+360000000\u00b000'00''"},  // large but still counted
        // Hour-angle texts reduce by whole turns, however many.
        {HourAngleHMText, Hms(1, 5, 0) + 40.0 * kTwoPi, "+01h05m"},
        {HourAngleHMText, -Hms(1, 5, 0) - 1e6 * kTwoPi, "-01h05m"},
        {HourAngleHMSText, Hms(3, 15, 12.34) + 1000.0 * kTwoPi, "+03h15m12.340s"},
        {RadToHMSTextInt, Hms(7, 5, 9) - 3.0 * kTwoPi, "07h05m09s"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.text(c.angle), c.expected) << c.angle;
    // Whatever the magnitude, the sexagesimal texts stay short.
    for (double x = 1.0; x < 1e300; x *= 7.3) {
        for (const auto& t : texts) {
            // These two write the value as one number in a chosen unit and are not held to the
            // length limit.
            if (t.text == AngularSpeedText || t.text == AngleAutoUnitText) continue;
            EXPECT_LT(t.text(x).size(), 40u) << t.name << " " << x;
            EXPECT_LT(t.text(-x).size(), 40u) << t.name << " " << -x;
        }
    }
}

}  // namespace
}  // namespace zarvik
