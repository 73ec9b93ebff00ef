// The satellite loop's arithmetic: the PID correction of one sample with its
// thresholds, sign rules and guards, the samples that bracket a date, and the
// exact text of the loop's CSV line.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "axis_control/runner/satellite_pass_math.h"
#include "foundations/astro/angle_units.h"

namespace zarvik::test {
namespace {

double Arcmin(double m) { return ArcsecToRad(m * 60.0); }

TSatelliteLoopGains DefaultGains() {
    TSatelliteLoopGains g;
    g.PID = {0.1, 0.0, 0.0};
    return g;
}

TSatelliteSampleInput Sample(double e1Arcmin, double e2Arcmin, double dt = 0.25) {
    TSatelliteSampleInput in;
    in.Base1 = 100.0;
    in.Base2 = -40.0;
    in.E1 = Arcmin(e1Arcmin);
    in.E2 = Arcmin(e2Arcmin);
    in.Dt = dt;
    in.Max1 = in.Max2 = 18000.0;
    return in;
}

// The value after a field's name in a CSV line (NaN when the name is not there).
double FieldAfter(const std::string& Line, const std::string& Name) {
    std::vector<std::string> fields;
    std::stringstream in(Line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    for (std::size_t k = 0; k + 1 < fields.size(); ++k)
        if (fields[k] == Name) return std::stod(fields[k + 1]);
    return std::numeric_limits<double>::quiet_NaN();
}

// A speed the axis's top speed clamps shows in the log what was taken off:
// every line adds up, the speed sent being its rate, its lead and its
// correction (with the axis's sign) plus the clamp.
TEST(SatellitePassMath, TheLogLineOfAClampedSpeedAddsUp) {
    struct Case {
        const char* name;
        double base1, base2, e1, e2;  // arcsec/s, arcminutes
        bool negate1, negate2;
        double clamp1, clamp2;        // expected, arcsec/s
    };
    // P = 0.1, dt = 0.25 s: a 3' error gives a 72"/s correction; top speed 18000"/s.
    const Case cases[] = {
        {"within the top speed", 17000.0, -40.0, 3.0, 3.0, false, false, 0.0, 0.0},
        {"axis 1 above it", 18000.0, -40.0, -3.0, 0.0, false, false, -74.5, 0.0},
        {"axis 2 below it", 100.0, -17970.0, 0.0, -3.0, false, false, 0.0, 43.5},
        {"axis 2 negated on the tube's other side", 100.0, 17950.0, 0.0, 3.0, false, true, 0.0, 20.5},
        {"axis 1 negated on a southern site", -17990.0, -40.0, 3.0, 0.0, true, false, -59.5, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSatelliteSampleInput in = Sample(c.e1, c.e2);
        in.Base1 = c.base1;
        in.Base2 = c.base2;
        in.Lead1 = 2.5;
        in.Lead2 = -1.5;
        in.NegateAxis1 = c.negate1;
        in.NegateAxis2 = c.negate2;
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {Arcmin(1.0)}, {Arcmin(1.0)}, DefaultGains());
        TSatelliteTimerLine L;
        L.AltAz = true;
        L.Base1 = in.Base1;
        L.Base2 = in.Base2;
        L.Lead1 = in.Lead1;
        L.Lead2 = in.Lead2;
        L.Speed1 = out.Speed1;
        L.Speed2 = out.Speed2;
        L.Clamp1 = out.Clamp1;
        L.Clamp2 = out.Clamp2;
        L.Log = out.Log;
        const std::string line = SatelliteTimerCsvLine(L);
        EXPECT_LE(std::fabs(out.Speed1), 18000.0);
        EXPECT_LE(std::fabs(out.Speed2), 18000.0);
        EXPECT_NEAR(FieldAfter(line, "Clamp_Axe1 (\"/s)"), c.clamp1, 0.02) << line;
        EXPECT_NEAR(FieldAfter(line, "Clamp_Axe2 (\"/s)"), c.clamp2, 0.02) << line;
        const double sign1 = c.negate1 ? -1.0 : 1.0, sign2 = c.negate2 ? -1.0 : 1.0;
        EXPECT_NEAR(FieldAfter(line, "Axe1_Speed (\"/s)="),
                    sign1 * (FieldAfter(line, "Raw_Axe1_Spd (\"/s)") + FieldAfter(line, "Lead_Axe1 (\"/s)") -
                             FieldAfter(line, "SpeedCor_Axe1 (\"/s)")) +
                        FieldAfter(line, "Clamp_Axe1 (\"/s)"),
                    0.03)
            << line;
        EXPECT_NEAR(FieldAfter(line, "Axe2_Speed (\"/s)="),
                    sign2 * (FieldAfter(line, "Raw_Axe2_Spd (\"/s)") + FieldAfter(line, "Lead_Axe2 (\"/s)") +
                             FieldAfter(line, "SpeedCor_Axe2 (\"/s)")) +
                        FieldAfter(line, "Clamp_Axe2 (\"/s)"),
                    0.03)
            << line;
    }
}

TEST(SatellitePassMath, ThresholdsAndSignRules) {
    struct Case {
        const char* name;
        double e1, e2;   // arcminutes
        bool east;       // German mount, tube east
        double speed1, speed2;
        bool south = false;  // equatorial mount, southern site
    };
    // P = 0.1, dt = 0.25 s: a 3' (180") error gives a 72"/s correction.
    const Case cases[] = {
        {"0.05' is left alone", 0.05, -0.05, false, 100.0, -40.0},
        {"0.1' (the minimum itself) is left alone", 0.1, 0.1, false, 100.0, -40.0},
        {"3': axis 1 minus, axis 2 plus", 3.0, 3.0, false, 100.0 - 72.0, -40.0 + 72.0},
        {"-3' on both axes", -3.0, -3.0, false, 100.0 + 72.0, -40.0 - 72.0},
        {"120' (SeuilArcMax itself) is corrected too", 120.0, -120.0, false, 100.0 - 2880.0, -40.0 - 2880.0},
        {"200' (a step of the clock) is corrected", 200.0, 0.0, false, 100.0 - 4800.0, -40.0},
        {"119' is corrected", 119.0, 0.0, false, 100.0 - 0.1 * 119.0 * 60.0 / 0.25, -40.0},
        {"tube off its defining side: axis 2 negated after the correction", 3.0, 3.0, true, 100.0 - 72.0, -(-40.0 + 72.0)},
        {"tube east, no correction", 0.0, 0.0, true, 100.0, 40.0},
        {"southern site: axis 1 negated after the correction", 3.0, 3.0, false, -(100.0 - 72.0), -40.0 + 72.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSatelliteSampleInput in = Sample(c.e1, c.e2);
        in.NegateAxis2 = c.east;
        in.NegateAxis1 = c.south;
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {}, {}, DefaultGains());
        EXPECT_NEAR(out.Speed1, c.speed1, 1e-6);
        EXPECT_NEAR(out.Speed2, c.speed2, 1e-6);
        // The log keeps a correction only where one was applied.
        EXPECT_NEAR(out.Log.Axe1_Error_arcsec, c.e1 * 60.0, 1e-9);
        EXPECT_NEAR(out.Log.Axe2_Error_arcsec, c.e2 * 60.0, 1e-9);
        const bool corrected1 = std::fabs(c.e1) > 0.1;
        if (!corrected1) EXPECT_EQ(out.Log.Correct_Axe1_Asec_Speed, 0.0);
        else EXPECT_NEAR(out.Log.Correct_Axe1_Asec_Speed, 0.1 * c.e1 * 60.0 / 0.25, 1e-6);
    }
}

// An error read at a date that may be off by its doubt proves only what lies
// beyond the doubt: the terms are computed from that (nothing where the
// doubt covers it all), the log keeps the error read, and the history the
// next sample's integral and derivative use holds what was believed.
TEST(SatellitePassMath, AnErrorIsTakenLessItsDoubt) {
    struct Case {
        const char* name;
        double e1, doubt1;  // arcminutes
        double believed1;   // arcminutes
        bool corrected1;    // beyond the dead band (0.1')
    };
    const Case cases[] = {
        {"no doubt", 3.0, 0.0, 3.0, true},
        {"part of it doubted", 10.0, 7.0, 3.0, true},
        {"negative, part doubted", -10.0, 7.0, -3.0, true},
        {"all of it doubted", -9.7, 9.8, 0.0, false},
        {"what remains within the dead band", 0.15, 0.1, 0.05, false},
        {"doubt not a number", 3.0, std::numeric_limits<double>::quiet_NaN(), 3.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSatelliteSampleInput in = Sample(c.e1, 3.0);
        in.Doubt1 = Arcmin(c.doubt1);
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {Arcmin(1.0)}, {Arcmin(1.0)}, DefaultGains());
        EXPECT_NEAR(out.Log.Axe1_Error_arcsec, c.e1 * 60.0, 1e-9);
        // The log keeps the doubt beside it (none where it is not a number).
        EXPECT_NEAR(out.Log.Axe1_Doubt_arcsec, std::isfinite(c.doubt1) ? c.doubt1 * 60.0 : 0.0, 1e-9);
        EXPECT_EQ(out.Log.Axe2_Doubt_arcsec, 0.0);
        EXPECT_NEAR(RadToArcsec(out.Believed1), c.believed1 * 60.0, 1e-6);
        const double corrected = c.corrected1 ? 0.1 * c.believed1 * 60.0 / 0.25 : 0.0;
        EXPECT_NEAR(out.Log.Correct_Axe1_Asec_Speed, corrected, 1e-6);
        EXPECT_NEAR(out.Speed1, 100.0 - corrected, 1e-6);
        // The other axis, without doubt, as ever.
        EXPECT_NEAR(out.Log.Correct_Axe2_Asec_Speed, 0.1 * 180.0 / 0.25, 1e-6);
        EXPECT_EQ(out.Believed2, in.E2);
    }
}

TEST(SatellitePassMath, IntegralAndDerivativeUseTheLatestErrors) {
    TSatelliteLoopGains g;
    g.PID = {0.0, 1.0, 1.0};
    // Twelve earlier errors: the integral is the mean of the latest eleven.
    std::vector<double> prev1, prev2;
    for (int k = 0; k < 12; ++k) {
        prev1.push_back(ArcsecToRad(k == 0 ? 1000.0 : 60.0));  // the oldest is out of the window
        prev2.push_back(ArcsecToRad(-30.0));
    }
    prev1.back() = ArcsecToRad(170.0);  // latest: (10 x 60 + 170) / 11 = 70
    TSatelliteSampleInput in = Sample(3.0, -1.0, 0.5);
    const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, prev1, prev2, g);
    EXPECT_NEAR(out.RawI1, 70.0 / 0.5, 1e-6);
    EXPECT_NEAR(out.RawI2, -30.0 / 0.5, 1e-6);
    EXPECT_NEAR(out.RawD1, (180.0 - 170.0) / 0.5, 1e-6);
    EXPECT_NEAR(out.RawD2, (-60.0 + 30.0) / 0.5, 1e-6);
    EXPECT_NEAR(out.Log.InteErrorAxe_1_Acss, 140.0, 1e-6);
    EXPECT_NEAR(out.Log.Correct_Axe1_Asec_Speed, 140.0 + 20.0, 1e-6);
    EXPECT_NEAR(out.Speed1, 100.0 - 160.0, 1e-6);
    // No history: no integral, no derivative.
    const TSatelliteSampleSpeeds none = ComputeSatelliteSample(in, {}, {}, g);
    EXPECT_EQ(none.Log.Correct_Axe1_Asec_Speed, 0.0);
    EXPECT_EQ(none.Speed1, 100.0);
}

// No correction is computed where dt means nothing, and every speed that
// comes out is finite and within the axis's maximum.
TEST(SatellitePassMath, GuardsAgainstDivisionByZeroAndRunawaySpeeds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        bool first;
        double dt;
    };
    for (const Case& c : {Case{"first sample", true, 0.25}, Case{"dt 0", false, 0.0}, Case{"dt < 0", false, -0.1},
                          Case{"dt NaN", false, nan}, Case{"dt inf", false, inf}}) {
        SCOPED_TRACE(c.name);
        TSatelliteSampleInput in = Sample(3.0, 3.0, c.dt);
        in.FirstSample = c.first;
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {Arcmin(1.0)}, {Arcmin(1.0)}, DefaultGains());
        EXPECT_EQ(out.Speed1, 100.0);
        EXPECT_EQ(out.Speed2, -40.0);
        EXPECT_EQ(out.Log.PropErrorAxe_1_Acss, 0.0);
        EXPECT_EQ(out.Log.Correct_Axe2_Asec_Speed, 0.0);
    }
    {
        SCOPED_TRACE("tiny dt: the correction is clamped to the axis maximum");
        TSatelliteSampleInput in = Sample(100.0, -100.0, 1e-6);
        in.Max1 = 500.0;
        in.Max2 = 600.0;
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {}, {}, DefaultGains());
        EXPECT_EQ(out.Speed1, -500.0);
        EXPECT_EQ(out.Speed2, -600.0);
    }
    {
        SCOPED_TRACE("error not a number: the trajectory rate");
        TSatelliteSampleInput in = Sample(0.0, 0.0);
        in.E1 = nan;
        in.E2 = inf;
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {}, {}, DefaultGains());
        EXPECT_EQ(out.Speed1, 100.0);
        EXPECT_EQ(out.Speed2, -40.0);
    }
    {
        SCOPED_TRACE("trajectory rate not a number: 0");
        TSatelliteSampleInput in = Sample(0.0, 0.0);
        in.Base1 = nan;
        in.Base2 = inf;
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {}, {}, DefaultGains());
        EXPECT_EQ(out.Speed1, 0.0);
        EXPECT_EQ(out.Speed2, 0.0);
    }
    {
        SCOPED_TRACE("an axis without a usable maximum gets 0");
        TSatelliteSampleInput in = Sample(0.0, 0.0);
        in.Max1 = 0.0;
        in.Max2 = nan;
        const TSatelliteSampleSpeeds out = ComputeSatelliteSample(in, {}, {}, DefaultGains());
        EXPECT_EQ(out.Speed1, 0.0);
        EXPECT_EQ(out.Speed2, 0.0);
    }
}

TEST(SatellitePassMath, BracketIndex) {
    TASatelliteTrackingStruc s(5);
    for (int k = 0; k < 5; ++k) s[static_cast<std::size_t>(k)].DateUTC = 100.0 + k;
    struct Case {
        double date;
        int index;
    };
    for (const Case& c : {Case{99.0, 0}, Case{100.0, 0}, Case{100.5, 0}, Case{101.0, 1}, Case{102.999, 2},
                          Case{103.0, 3}, Case{103.9, 3}, Case{104.0, -1}, Case{250.0, -1},
                          Case{std::numeric_limits<double>::quiet_NaN(), -1}}) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(SatelliteBracketIndex(s, c.date), c.index);
    }
    EXPECT_EQ(SatelliteBracketIndex(TASatelliteTrackingStruc(1), 0.0), -1);
    EXPECT_EQ(SatelliteBracketIndex({}, 0.0), -1);
}

// The satellite's place between two samples, for both mount kinds: each axis
// along its own pair of samples, axis 1 the short way round through 0.
TEST(SatellitePassMath, TargetBetweenSamples) {
    constexpr double kDeg = kPi / 180.0;
    TASatelliteTrackingStruc s(4);
    for (int k = 0; k < 4; ++k) {
        TSatelliteTrackingStruc& x = s[static_cast<std::size_t>(k)];
        x.DateUTC = 100.0 + k;
        x.POMEnable = k == 2;
    }
    // Azimuth and right ascension cross 0 between samples 1 and 2.
    const double first[4] = {350.0, 359.0, 1.0, 5.0}, second[4] = {10.0, 20.0, 40.0, 44.0};
    for (int k = 0; k < 4; ++k) {
        TSatelliteTrackingStruc& x = s[static_cast<std::size_t>(k)];
        x.Azimuth = x.RA_App = first[k] * kDeg;
        x.Elevation = x.DEC_App = second[k] * kDeg;
        x.DEC_App = -x.DEC_App;  // the kinds read different fields
    }
    struct Case {
        const char* name;
        bool altaz;
        int i1;
        double date1;
        int i2;
        double date2;
        double axis1Deg, axis2Deg;
        bool pom;
    };
    const Case cases[] = {
        {"alt-az, both at their first sample", true, 0, 100.0, 0, 100.0, 350.0, 10.0, false},
        {"alt-az, across 0", true, 1, 101.75, 1, 101.25, 0.5, 25.0, true},
        {"alt-az, each axis its own pair", true, 0, 100.5, 2, 102.5, 354.5, 42.0, false},
        {"equatorial, across 0", false, 1, 101.25, 1, 101.5, 359.5, -30.0, true},
        {"equatorial, last pair", false, 2, 102.5, 2, 103.0, 3.0, -44.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TSatelliteTarget t = SatelliteTargetAt(s, c.i1, c.date1, c.i2, c.date2, c.altaz);
        EXPECT_NEAR(t.Axis1 / kDeg, c.axis1Deg, 1e-9);
        EXPECT_NEAR(t.Axis2 / kDeg, c.axis2Deg, 1e-9);
        EXPECT_GE(t.Axis1, 0.0);
        EXPECT_LT(t.Axis1, 2.0 * kPi);
        EXPECT_EQ(t.POMEnable, c.pom);
        EXPECT_EQ(t.Index1, c.i1);
        EXPECT_EQ(t.Index2, c.i2);
        EXPECT_EQ(t.From1.DateUTC, 100.0 + c.i1);
        EXPECT_EQ(t.From2Date, 100.0 + c.i2);
        EXPECT_EQ(t.Span1, 1.0);
        EXPECT_EQ(t.Span2, 1.0);
    }
}

// An axis that takes each interval's rate 8 ms late, on a trajectory whose
// rate grows by 300"/s each second: held at the plain rates it falls behind
// by the growth times the lag every second; held at the led rates it covers
// the trajectory's travel.
TEST(SatellitePassMath, LedRatesTakenLateCoverTheTrajectory) {
    const double T = 0.25, lag = 0.008, a = 300.0;
    const auto place = [&](double t) { return 5000.0 * t + a * t * t / 2.0; };
    const auto rate = [&](int k) { return (place((k + 1) * T) - place(k * T)) / T; };  // the interval's own rate
    double plain = 0.0, led = 0.0, prevPlain = rate(0), prevLed = rate(0);
    const int n = 40;
    for (int k = 1; k <= n; ++k) {
        const double given = rate(k) + SatelliteRateLead(rate(k), rate(k - 1), T, lag);
        plain += prevPlain * lag + rate(k) * (T - lag);
        led += prevLed * lag + given * (T - lag);
        prevPlain = rate(k);
        prevLed = given;
    }
    const double travel = place((n + 1) * T) - place(T);
    EXPECT_NEAR(travel - plain, a * lag * n * T, 0.05);  // 24" behind after 10 s
    EXPECT_NEAR(led, travel, 0.05);

    // A lag beyond a fifth of the interval counts as a fifth; anything not a
    // number gives no lead.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_DOUBLE_EQ(SatelliteRateLead(1100.0, 1000.0, T, 1.0), 100.0 / T * (T / 5.0));
    EXPECT_DOUBLE_EQ(SatelliteRateLead(1100.0, 1000.0, T, -0.01), 0.0);
    EXPECT_DOUBLE_EQ(SatelliteRateLead(900.0, 1000.0, T, 0.01), -100.0 / T * 0.01);
    for (const auto& c : {std::array<double, 3>{nan, T, 0.01}, std::array<double, 3>{1000.0, 0.0, 0.01},
                          std::array<double, 3>{1000.0, T, nan}, std::array<double, 3>{1000.0, nan, 0.01}})
        EXPECT_DOUBLE_EQ(SatelliteRateLead(1100.0, c[0], c[1], c[2]), 0.0);
}

TEST(SatellitePassMath, TimerCsvLineExactText) {
    TSatelliteTimerLine L;
    L.Index = 3;
    L.Now = 46000.5;
    L.SampleDate = 46000.25;
    L.SecApplied = 0.75;
    L.Delay = 0.012;
    L.Base1 = 100.5;
    L.Base2 = -20.25;
    L.Lead1 = 0.25;
    L.Lead2 = -0.75;
    L.Speed1 = 95.75;  // 100.5 + 0.25 - 5
    L.Speed2 = -16.5;  // -20.25 - 0.75 + 4.5
    L.Log.Correct_Axe1_Asec_Speed = 5.0;
    L.Log.Correct_Axe2_Asec_Speed = 4.5;
    L.Log.Axe1_Error_arcsec = 30.0;
    L.Log.Axe2_Error_arcsec = -40.0;
    L.Log.PropErrorAxe_1_Acss = 1.3;
    L.Log.PropErrorAxe_2_Acss = 2.6;
    L.Log.InteErrorAxe_1_Acss = 0.0;
    L.Log.InteErrorAxe_2_Acss = 0.5;
    L.Log.DerivErrorAxe_1_Acss = -1.0;
    L.Log.DerivErrorAxe_2_Acss = 0.0;
    L.ErrAZ = Arcmin(2.0);
    L.ErrELV = Arcmin(-1.5);
    L.ErrTot = Arcmin(2.5);
    L.ErrAZCor = Arcmin(1.0);
    L.ErrRA = Arcmin(0.25);
    L.ErrDEC = Arcmin(-0.5);
    L.ErrRACor = Arcmin(0.2);
    // The lead columns follow every column the log always had: the fields
    // before them keep their places for a reader that counts them.
    const std::string main =
        "Index=,3,Date=,46000.500000000000,DateUTC=,46000.250000000000,Sec Applied=,0.750,Delta (sec)=,0.012,"
        "Raw_Axe1_Spd (\"/s),100.50,Raw_Axe2_Spd (\"/s),-20.25,SpeedCor_Axe1 (\"/s),5.00,SpeedCor_Axe2 (\"/s),4.50,"
        "Axe1_Speed (\"/s)=,95.75,Axe2_Speed (\"/s)=,-16.50,Axe1_Error PID (\")=,30.00,Axe2_Error PID (\")=,-40.00,"
        "PropErrorAxe_1 (\"/s)=,1.3,PropErrorAxe_2 (\"/s)=,2.6,InteErrorAxe_1 (\"/s)=,0.0,InteErrorAxe_2 (\"/s)=,0.5,"
        "DerivErrorAxe_1 (\"/s)=,-1.0,DerivErrorAxe_2 (\"/s)=,0.0,";
    L.Clamp1 = -47.8;
    const std::string lead =
        "Lead_Axe1 (\"/s),0.25,Lead_Axe2 (\"/s),-0.75,Clamp_Axe1 (\"/s),-47.80,Clamp_Axe2 (\"/s),0.00,";
    L.AltAz = true;
    EXPECT_EQ(SatelliteTimerCsvLine(L), main + "Dist AZ (')" + ",2.000,Dist ELV(')" + ",-1.500,Dist TOT(')" +
                                            ",2.500,Dist AZCOR(')" + ",1.000,," + lead);
    L.AltAz = false;
    EXPECT_EQ(SatelliteTimerCsvLine(L), main + "Dist RA (')" + ",0.25,Dist DEC(')" + ",-0.50,Dist TOT(')" +
                                            ",2.50,Dist RACOR(')" + ",0.20," + lead);
    // Field by field: the sent speeds at the 19th and 21st fields, the
    // distances from the 39th, as in every log written before the leads.
    for (bool altAz : {true, false}) {
        L.AltAz = altAz;
        std::vector<std::string> fields;
        std::stringstream in(SatelliteTimerCsvLine(L));
        for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
        ASSERT_GE(fields.size(), 46u);
        EXPECT_EQ(fields[18], "Axe1_Speed (\"/s)=");
        EXPECT_EQ(fields[20], "Axe2_Speed (\"/s)=");
        EXPECT_EQ(fields[38], altAz ? "Dist AZ (')" : "Dist RA (')");
        EXPECT_EQ(fields[fields.size() - 8], "Lead_Axe1 (\"/s)");
        EXPECT_EQ(fields[fields.size() - 5], "-0.75");
        EXPECT_EQ(fields[fields.size() - 4], "Clamp_Axe1 (\"/s)");
        EXPECT_EQ(fields[fields.size() - 1], "0.00");
    }
}

}  // namespace
}  // namespace zarvik::test
