// The checks and conversions behind the main window's mount commands.
#include <gtest/gtest.h>

#include <cmath>

#include "control_panel/main_window/main_commands_logic.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "tests/support/synthetic_satellite_pass.h"

namespace zarvik::testing {
namespace {

TEST(MainCommandsLogic, SpeedBarLawAndCaption) {
    EXPECT_NEAR(SpeedBarFactor(1000), 1.0104, 1e-4);
    EXPECT_NEAR(SpeedBarFactor(1), 29997.0, 0.5);
    // The slower axis sets the speed: at 1 the bar gives about its maximum.
    EXPECT_NEAR(PaddleSpeedForBar(1, 5.0, 2.0), 2.0 * 3600.0 * 29997.0 / 30000.0, 1.0);
    EXPECT_NEAR(PaddleSpeedForBar(1000, 2.0, 5.0), 2.0 * 3600.0 / 29691.0, 1e-3);
    struct Case {
        double speed;
        int unit;
        double value;
    } cases[] = {{59.9, 0, 59.9}, {60.0, 1, 1.0}, {3599.0, 1, 3599.0 / 60.0}, {3600.0, 2, 1.0}, {18000.0, 2, 5.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        const TSpeedCaption s = SpeedCaptionOf(c.speed);
        EXPECT_EQ(s.Unit, c.unit);
        EXPECT_NEAR(s.Value, c.value, 1e-9);
    }
}

TEST(MainCommandsLogic, OffsetsBelowFiveDegreesAreSentOthersRefused) {
    struct Case {
        const char* name;
        double ra;
        int raUnit;
        double dec;
        int decUnit;
        TOffsetAction action;
    } cases[] = {
        {"4 deg and 4.9 deg", 4.0, 2, 4.9, 2, TOffsetAction::Move},
        {"5 deg in RA", 5.0, 2, 0.0, 2, TOffsetAction::TooFar},
        {"5 deg in Dec", 0.0, 2, -5.0, 2, TOffsetAction::TooFar},
        {"299 arcmin", 299.0, 1, 0.0, 0, TOffsetAction::Move},
        {"300 arcmin", 300.0, 1, 0.0, 0, TOffsetAction::TooFar},
        {"17999 arcsec", 0.0, 0, 17999.0, 0, TOffsetAction::Move},
        {"18000 arcsec", 0.0, 0, 18000.0, 0, TOffsetAction::TooFar},
        {"both zero", 0.0, 0, 0.0, 2, TOffsetAction::Nothing},
        {"not a number", std::nan(""), 0, 1.0, 0, TOffsetAction::TooFar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TOffsetDecision d = DecideOffset(c.ra, c.raUnit, c.dec, c.decUnit);
        EXPECT_EQ(d.Action, c.action);
    }
    // Units: arcseconds, arcminutes, degrees; the RA offset is an angle as it stands.
    const TOffsetDecision d = DecideOffset(4.0, 2, 4.9, 2);
    EXPECT_NEAR(d.RA, 4.0 * kDegToRad, 1e-15);
    EXPECT_NEAR(d.Dec, 4.9 * kDegToRad, 1e-15);
    EXPECT_NEAR(OffsetToRadians(90.0, 1), 1.5 * kDegToRad, 1e-15);
    EXPECT_NEAR(OffsetToRadians(36.0, 0), 0.01 * kDegToRad, 1e-15);
}

TEST(MainCommandsLogic, UserRates) {
    struct Case {
        const char* name;
        int format;
        double first, second, dec;
        double ra, decRate;
    } cases[] = {
        {"RA/DEC per hour", 0, 3600.0, -7200.0, 0.5, 1.0, -2.0},
        {"60''/min at 90 deg, dec 0", 1, 60.0, 90.0, 0.0, 1.0, 0.0},
        {"60''/min at 90 deg, dec 60", 1, 60.0, 90.0, kPi / 3.0, 2.0, 0.0},
        {"60''/min at 0 deg", 1, 60.0, 0.0, 0.7, 0.0, 1.0},
        {"at the pole", 1, 60.0, 90.0, kPi / 2.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TRatePair r = CustomRates(c.format, c.first, c.second, c.dec);
        EXPECT_NEAR(r.RA, c.ra, 1e-12);
        EXPECT_NEAR(r.Dec, c.decRate, 1e-12);
    }
}

TEST(MainCommandsLogic, ParkFieldsCarrySixtyMinutes) {
    struct Case {
        double value;
        bool plus;
        long long whole, minutes;
    } cases[] = {
        {2.9999, true, 3, 0}, {2.5, true, 2, 30}, {0.0, false, 0, 0}, {-1.25, false, 1, 15},
        {-0.99999, false, 1, 0}, {11.9999, true, 12, 0}, {45.0 + 59.6 / 60.0, true, 46, 0}, {1.0 / 120.0, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const TParkFieldParts p = ParkFieldPartsOf(c.value);
        EXPECT_EQ(p.Plus, c.plus);
        EXPECT_EQ(p.Whole, c.whole);
        EXPECT_EQ(p.Minutes, c.minutes);
    }
}

// A pass sampled every 0.25 s from a start hour angle (hours) and declination
// (degrees), moving by the given steps per sample.
TASatelliteTrackingStruc Pass(int n, double ha0, double dHa, double dec0 = 20.0, double dDec = 0.0,
                              TDateTime start = 46000.0) {
    TASatelliteTrackingStruc p;
    for (int i = 0; i < n; ++i) {
        TSatelliteTrackingStruc s;
        s.AH = HoursToRad(ha0 + i * dHa);
        s.DEC_App = (dec0 + i * dDec) * kDegToRad;
        s.DateUTC = start + SecondsToDays(0.25 * i);
        p.push_back(s);
    }
    return p;
}

TEST(MainCommandsLogic, GermanTrimmingOfASatellitePass) {
    // Limits: the east side up to 0.5 h past the meridian, the west side from 0.5 h before it.
    const std::int32_t east = -30, west = 30;
    struct Case {
        const char* name;
        TASatelliteTrackingStruc pass;
        std::size_t kept;
        bool forced;
        TGermanSide forcedSide;
    } cases[] = {
        {"start at 11 h: emptied", Pass(100, 11.0, -0.01), 0, false, UnknowSideOfPier},
        {"start at -11 h: emptied", Pass(100, -11.0, 0.01), 0, false, UnknowSideOfPier},
        // From the east side (hour angle above 0.5 h) to the west side: cut where it leaves the east
        // limit (sample 126 is at -0.52 h, already on the west side), and the mirror case.
        {"east-to-west crossing cut", Pass(200, 2.0, -0.02), 126, false, UnknowSideOfPier},
        {"west-to-east crossing cut", Pass(200, -2.0, 0.02), 126, false, UnknowSideOfPier},
        // Starts where both sides are allowed, more than 8 samples: the side it moves to is
        // forced and the pass is kept whole (no side to compare with).
        {"both sides, rising hour angle", Pass(20, 0.0, 0.1), 20, true, EastSideOfPier},
        {"both sides, falling hour angle", Pass(20, 0.0, -0.1), 20, true, WestSideOfPier},
        {"both sides, 8 samples only", Pass(8, 0.0, 0.01), 8, false, UnknowSideOfPier},
        // Beyond 80 degrees of declination.
        {"declination cut", Pass(100, 3.0, 0.0, 70.0, 0.5), 21, false, UnknowSideOfPier},
        {"declination cut south", Pass(100, 3.0, 0.0, -70.0, -0.5), 21, false, UnknowSideOfPier},
        // Beyond 10.5 h of hour angle.
        {"hour angle cut", Pass(100, 10.0, 0.1), 6, false, UnknowSideOfPier},
        {"empty", TASatelliteTrackingStruc{}, 0, false, UnknowSideOfPier},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        TASatelliteTrackingStruc p = c.pass;
        const TSatelliteTrim t = TrimGermanSatellitePass(p, east, west);
        EXPECT_EQ(p.size(), c.kept);
        EXPECT_EQ(t.ForceSidePierDepart, c.forced);
        EXPECT_EQ(t.SidePierStartForce, c.forcedSide);
        for (const TSatelliteTrackingStruc& s : p)
            EXPECT_EQ(s.SidePier, GermanSideForHourAngle(s.AH, east, west));
        for (std::size_t i = 0; i < p.size(); ++i) EXPECT_FALSE(OppositePierSides(p[i].SidePier, p[0].SidePier));
        if (c.kept > 0 && c.kept < c.pass.size()) {
            EXPECT_TRUE(OppositePierSides(GermanSideForHourAngle(c.pass[c.kept].AH, east, west), p[0].SidePier) ||
                        std::fabs(RadToHours(c.pass[c.kept].AH)) > 10.5 || std::fabs(c.pass[c.kept].DEC_App) > 80.0 * kDegToRad)
                << "cut at sample " << c.kept;
        }
    }
    EXPECT_TRUE(OppositePierSides(EastSideOfPier, WestSideOfPier));
    EXPECT_TRUE(OppositePierSides(WestSideOfPier, EastSideOfPier));
    EXPECT_FALSE(OppositePierSides(BothSideofPier, WestSideOfPier));
    EXPECT_FALSE(OppositePierSides(EastSideOfPier, EastSideOfPier));
    EXPECT_FALSE(OppositePierSides(UnknowSideOfPier, EastSideOfPier));
}

TEST(MainCommandsLogic, SatellitePassRefusals) {
    const TDateTime now = 46000.0;
    struct Case {
        const char* name;
        TASatelliteTrackingStruc pass;
        double startInSec;
        TSatellitePassRefusal refusal;
    } cases[] = {
        {"starts in 20 s", Pass(100, 3.0, 0.0), 20.0, TSatellitePassRefusal::TooSoon},
        {"starts in 21 s", Pass(100, 3.0, 0.0), 21.0, TSatellitePassRefusal::None},
        {"already started", Pass(100, 3.0, 0.0), -5.0, TSatellitePassRefusal::TooSoon},
        {"empty", TASatelliteTrackingStruc{}, 60.0, TSatellitePassRefusal::TooShort},
        {"5 s long", Pass(21, 3.0, 0.0), 60.0, TSatellitePassRefusal::TooShort},
        {"5.25 s long", Pass(22, 3.0, 0.0), 60.0, TSatellitePassRefusal::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDateTime start = now + SecondsToDays(c.startInSec);
        TASatelliteTrackingStruc p = c.pass;
        for (std::size_t i = 0; i < p.size(); ++i) p[i].DateUTC = start + SecondsToDays(0.25 * i);
        EXPECT_EQ(CheckSatellitePass(p, start, now), c.refusal);
    }
}

// The third check weighs every sample's rates against each axis's top speed
// and the acceleration setting (5°/s and 1°/s² here: 18 000"/s, 3 600"/s²).
// A satellite moving at w along a great circle that passes d from the zenith
// turns about it by phi(t) = atan2(sin(w t), cos(w t) sin(d)), t from its
// closest: at w / sin(d) at its closest, the azimuth's rate; passing d from
// the pole, phi is the hour angle's turn. The reference is worked out from
// phi alone, each sample's rate taken over the quarter second that follows
// it as the trajectory holds it: the check must find the same samples beyond
// reach, the same worst need, and the speed peaks of about 206 000 and
// 344 000"/s (w / sin(d), less the averaging over a quarter second).
TEST(MainCommandsLogic, SatellitePassesBeyondTheAxesReach) {
    const TDateTime now = 46000.0;
    const TDateTime start = now + SecondsToDays(60.0);
    const TSatelliteAxesReach axes{5.0 * 3600.0, 5.0 * 3600.0, 1.0 * 3600.0};
    const TSatelliteAxesReach speedsOnly{axes.MaxSpeed1, axes.MaxSpeed2, 0.0};
    const double latitude = 0.8, w = 1.0 * kDegToRad, h = 0.25;
    struct Circle {
        double d = 0.0;        // distance of the point passed
        double closest = 0.0;  // seconds from the pass's first sample to its closest
    };
    // From 10° off the zenith (or the pole), heading to pass d from it at w,
    // its samples from about secondsToClosest before its closest.
    const auto pastPoint = [&](double toAz, double toElv, double d, double secondsToClosest, Circle& circle) {
        TSyntheticPass p;
        p.Azimuth0 = toAz;
        p.Elevation0 = toElv - 10.0 * kDegToRad;
        p.Heading = kHalfPi - std::asin(std::sin(d) / std::sin(10.0 * kDegToRad));
        p.RateRadPerSec = w;
        p.Samples = 120;
        p.Latitude = latitude;
        p.Start = start;
        TASatelliteTrackingStruc pass = MakeSyntheticPass(p);
        const double closest = std::acos(std::cos(10.0 * kDegToRad) / std::cos(d)) / w;
        const std::size_t skip = static_cast<std::size_t>(std::max(0.0, (closest - secondsToClosest) / h));
        pass.erase(pass.begin(), pass.begin() + static_cast<std::ptrdiff_t>(skip));
        for (std::size_t i = 0; i < pass.size(); ++i) pass[i].DateUTC = start + SecondsToDays(h * double(i));
        circle = {d, closest - h * double(skip)};
        return pass;
    };
    // The reference: sample k's rate and need, from phi.
    struct Reference {
        int first = -1, last = -1;
        double speed = 0.0, acceleration = 0.0;  // the peaks, arcsec/s and arcsec/s²
    };
    const auto reference = [&](const Circle& c, std::size_t samples, const TSatelliteAxesReach& limits) {
        const auto phi = [&](double t) { return std::atan2(std::sin(w * (t - c.closest)), std::cos(w * (t - c.closest)) * std::sin(c.d)); };
        const auto rate = [&](std::size_t k) { return RadToArcsec(AngleDiffPi(phi(h * double(k) + h), phi(h * double(k)))) / h; };
        Reference r;
        for (std::size_t k = 0; k < samples; ++k) {
            const double v = std::fabs(rate(k)), a = k > 0 ? std::fabs(rate(k) - rate(k - 1)) / h : 0.0;
            r.speed = std::max(r.speed, v);
            r.acceleration = std::max(r.acceleration, a);
            const bool beyond = v > limits.MaxSpeed1 || (limits.MaxAcceleration > 0.0 && a > limits.MaxAcceleration);
            if (!beyond) continue;
            if (r.first < 0) r.first = static_cast<int>(k);
            r.last = static_cast<int>(k);
        }
        return r;
    };
    Circle zenith, pole, zenithSoon;
    TSyntheticPass reachable;
    reachable.Azimuth0 = kPi + 0.3;
    reachable.Elevation0 = 50.0 * kDegToRad;
    reachable.Heading = 0.4;
    reachable.Samples = 200;
    reachable.Latitude = latitude;
    reachable.Start = start;
    // A rate that steps up by 1 800"/s from one sample to the next: some 7 200"/s².
    TASatelliteTrackingStruc step = MakeSyntheticPass(reachable);
    for (std::size_t i = 60; i < step.size(); ++i) step[i].SpeedELV += ArcsecToRad(1800.0);
    struct Case {
        const char* name;
        TASatelliteTrackingStruc pass;
        bool altaz;
        const Circle* circle;  // the great circle passing a point, or none
        TSatellitePassRefusal refusal;
        TSatelliteReachLimit limit;
        int axis;
    } cases[] = {
        {"alt-az 1° from the zenith", pastPoint(0.7, kHalfPi, 1.0 * kDegToRad, 10.0, zenith), true, &zenith,
         TSatellitePassRefusal::None, TSatelliteReachLimit::Acceleration, 1},
        {"fork 0.6° from the pole", pastPoint(0.0, latitude, 0.6 * kDegToRad, 10.0, pole), false, &pole,
         TSatellitePassRefusal::None, TSatelliteReachLimit::Acceleration, 1},
        {"alt-az beyond reach 3 s after its start", pastPoint(0.7, kHalfPi, 1.0 * kDegToRad, 3.0, zenithSoon), true,
         &zenithSoon, TSatellitePassRefusal::BeyondReach, TSatelliteReachLimit::Acceleration, 1},
        {"a rate step", step, true, nullptr, TSatellitePassRefusal::None, TSatelliteReachLimit::Acceleration, 2},
        {"reachable alt-az", MakeSyntheticPass(reachable), true, nullptr, TSatellitePassRefusal::None,
         TSatelliteReachLimit::None, 0},
        {"reachable fork", MakeSyntheticPass(reachable), false, nullptr, TSatellitePassRefusal::None,
         TSatelliteReachLimit::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSatellitePassCheck check = CheckSatellitePass(c.pass, start, now, c.altaz, axes);
        EXPECT_EQ(check.Refusal, c.refusal);
        const TSatellitePassReach& r = check.Reach;
        EXPECT_EQ(r.Limit, c.limit);
        const platform::TToldText text = SatellitePassReachText(c.pass, r);
        if (c.limit == TSatelliteReachLimit::None) {
            EXPECT_TRUE(r.Within());
            EXPECT_EQ(text.French, "");
            EXPECT_TRUE(SatellitePassReach(c.pass, c.altaz, speedsOnly).Within());
            continue;
        }
        ASSERT_FALSE(r.Within());
        EXPECT_EQ(r.Axis, c.axis);
        EXPECT_EQ(r.Allowed, 3600.0);
        EXPECT_NE(text.French.find("hors d'atteinte des axes de "), std::string::npos) << text.French;
        EXPECT_NE(text.French.find("accélération de l'axe " + std::to_string(c.axis) + " jusqu'à "), std::string::npos)
            << text.French;
        EXPECT_NE(text.French.find("au-delà de l'accélération maximale de 3600\"/s²"), std::string::npos) << text.French;
        if (!c.circle) {
            EXPECT_EQ(r.First, 60);
            EXPECT_EQ(r.Last, 60);
            EXPECT_NEAR(r.Needed, 7200.0, 0.03 * 7200.0);
            continue;
        }
        // Against the reference, both limits weighed, then the speeds alone.
        const Reference both = reference(*c.circle, c.pass.size(), axes);
        EXPECT_NEAR(r.First, both.first, 1);
        EXPECT_NEAR(r.Last, both.last, 1);
        EXPECT_NEAR(r.Needed, both.acceleration, 0.05 * both.acceleration);
        const TSatellitePassReach speeds = SatellitePassReach(c.pass, c.altaz, speedsOnly);
        const Reference fast = reference(*c.circle, c.pass.size(), speedsOnly);
        EXPECT_EQ(speeds.Limit, TSatelliteReachLimit::Speed);
        EXPECT_EQ(speeds.Axis, 1);
        EXPECT_EQ(speeds.Allowed, 18000.0);
        EXPECT_NEAR(speeds.First, fast.first, 1);
        EXPECT_NEAR(speeds.Last, fast.last, 1);
        EXPECT_NEAR(speeds.Needed, fast.speed, 0.02 * fast.speed);
        // The peak of the quarter-second rates falls short of w / sin(d) by
        // their averaging only: by less than 5%.
        EXPECT_NEAR(speeds.Needed, 3600.0 / std::sin(c.circle->d), 0.05 * 3600.0 / std::sin(c.circle->d));
        EXPECT_GT(speeds.Needed, 196000.0);
        EXPECT_LT(speeds.Needed, 351000.0);
        const std::string told = SatellitePassReachText(c.pass, speeds).French;
        EXPECT_NE(told.find("vitesse de l'axe 1 jusqu'à "), std::string::npos) << told;
        EXPECT_NE(told.find("au-delà de sa vitesse maximale de 18000\"/s"), std::string::npos) << told;
    }
}

}  // namespace
}  // namespace zarvik::testing
