// The equatorial model runner: loading (and failing to load) coefficient
// files, corrections at a date and now, rates, the inverse and the sky
// statistics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "axis_control/pointing_model/coefficient_files.h"
#include "axis_control/pointing_model/pointing_model.h"
#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "pointing_model_test_support.h"

namespace zarvik {
namespace {

using testing::PointingFixture;
// Exercises the equatorial runner through coefficient files, either fixtures or short ones written
// on the spot. A load replaces the whole model or, when it throws, leaves the former one in place;
// the corrections then work from whatever model is held. The forms that take a date give
// repeatable results and serve as the reference for those that use the current time, for the rates
// and for the inverse. Right ascensions near 0 h get particular care, because there a plain
// subtraction can be wrong by a full turn.
constexpr double kDeg = kPi / 180.0;

// The mount kind comes from the setup and is separate from the type a file may declare; the pier
// side test depends on that. Longitude is in radians and counted positive towards the west.
TpointingModelSetup SiteSetup(bool german, double longitude = 0.39) {
    TpointingModelSetup s;
    s.Latitude = 43.75 * kDeg;
    s.Longitude = longitude;
    s.GermanMount = german;
    return s;
}

// Writes the unversioned layout: a leading number, then 15 values known by position alone. Short
// lists are filled up with zeros, so {0, 0, 4e-4} sets the third term, ME, and nothing else. A
// value put one place off silently tests another term.
std::string LegacyFile(std::initializer_list<double> coefsInFileOrder) {
    std::string s = "789955491\r\n";
    int n = 0;
    for (double c : coefsInFileOrder) {
        s += FixedText(c, 12) + "\r\n";
        ++n;
    }
    for (; n < 15; ++n) s += "0\r\n";
    return s;
}

// Compares exactly, without tolerance, because a model kept after a failed load must be the same
// numbers and not merely close ones. Walking the file order table through member pointers brings
// in every term listed there.
bool SameCoefficients(const TpointParams& a, const TpointParams& b) {
    if (a.Type_Model != b.Type_Model || a.Params.NameModel != b.Params.NameModel) return false;
    for (const TEqTermSlot& s : kEqFileTermOrder)
        if (a.Params.*s.Field != b.Params.*s.Field) return false;
    return a.Params.Latitude == b.Params.Latitude && a.Params.Longitude == b.Params.Longitude;
}

class EqRunner : public testing::PointingModelFixture {};

TEST_F(EqRunner, UnloadedModelGivesBackEveryPlace) {
    TPointingModelRunner m(SiteSetup(true));
    const TpointParams p = m.PointParams();
    // Without a file the type is fork even though this setup says German, so the type alone does
    // not tell which mount is configured.
    EXPECT_EQ(p.Type_Model, TModelMountType::EQ_FORK_Mount);
    EXPECT_EQ(p.Params.Latitude, 43.75 * kDeg);
    for (TGermanSide side : {EastSideOfPier, WestSideOfPier}) {
        for (double ra : {0.0, 1.0, 4.0}) {
            for (double dec : {-1.2, 0.0, 0.7}) {
                // In contrast to the alt-azimuth runner, an unloaded model here does compute its
                // outputs, so the 9s must all be overwritten with values near zero.
                double a = 0, d = 0, dra = 9, ddec = 9, dist = 9, sra = 9, sdec = 9;
                m.PointingModel_Correction(side, ra, dec, a, d, dra, ddec, dist, sra, sdec);
                EXPECT_NEAR(RightAscensionShift(a, ra), 0.0, 1e-12);
                EXPECT_NEAR(d, dec, 1e-12);
                EXPECT_NEAR(dra, 0.0, 1e-12);
                // Near a cosine of 1, a rounding error of 1e-16 already becomes an angle of about
                // 1.4e-8 rad, so this bound has to be far wider than those on the coordinates.
                EXPECT_NEAR(dist, 0.0, 1e-7);  // arccos resolution
                EXPECT_NEAR(sra, 0.0, 1e-9);
                EXPECT_NEAR(sdec, 0.0, 1e-9);
                m.PointingModel_CorrectionInverse(side, ra, dec, a, d, dra, ddec);
                EXPECT_NEAR(RightAscensionShift(a, ra), 0.0, 1e-12);
                EXPECT_NEAR(d, dec, 1e-12);
            }
        }
    }
}

TEST_F(EqRunner, LoadsEachLayoutAndLogsTheTerms) {
    TPointingModelRunner m(SiteSetup(true));
    m.LoadCorrectionList(PointingFixture("eq_versioned_german_crlf.cor"));
    TpointParams p = m.PointParams();
    EXPECT_EQ(p.Type_Model, TModelMountType::EQ_GEM_Mount);
    EXPECT_EQ(p.Params.NameModel, "German, All Sky Model");
    EXPECT_DOUBLE_EQ(p.Params.IH, 6e-4);
    // The site comes from the setup and must survive a load that replaces the coefficients.
    EXPECT_DOUBLE_EQ(p.Params.Latitude, 43.75 * kDeg);
    EXPECT_DOUBLE_EQ(p.Params.Longitude, 0.39);
    const std::vector<std::string> log = TakeLog();
    ASSERT_EQ(log.size(), 17u);
    EXPECT_EQ(log[0], "Load pointing model file : " + PointingFixture("eq_versioned_german_crlf.cor"));
    EXPECT_EQ(log[1], "CH = 20.6 arcSec");
    EXPECT_EQ(log[6], "IH = 2.1 arcMin");
    EXPECT_EQ(log[16], "German Mount -> All Sky Model");

    // Loading again replaces the whole model, type and name included.
    m.LoadCorrectionList(PointingFixture("eq_legacy_crlf.cor"));
    p = m.PointParams();
    EXPECT_EQ(p.Type_Model, TModelMountType::EQ_FORK_Mount);
    EXPECT_EQ(p.Params.NameModel, "Default, model_legacy");
    EXPECT_DOUBLE_EQ(p.Params.IH, -6e-4);
    EXPECT_EQ(TakeLog().size(), 16u);  // a legacy file says nothing of its mount
}

TEST_F(EqRunner, FailedLoadKeepsThePreviousModel) {
    // Has a valid first line but 5 of the 15 values, so the failure comes after some terms have
    // already been read.
    const std::string halfRead = Write("half.cor", "789955491\n1e-4\n2e-4\n3e-4\n4e-4\n5e-4\n");
    const std::string badMagic = Write("magic.cor", LegacyFile({1e-3}).replace(0, 9, "789955490"));
    // Written in arcseconds, and an absurd term: refused whole.
    const std::string arcseconds = Write("arcsec.cor", LegacyFile({31.2, -41.7, 12.0, 3.3, -60.1, 120.5}));
    // The absurd value is the fourteenth, after thirteen acceptable ones, which shows that a late
    // refusal also discards what came before it.
    const std::string absurd = Write("absurd.cor", LegacyFile({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e9}));
    for (const std::string& bad : {halfRead, badMagic, arcseconds, absurd}) {
        TPointingModelRunner m(SiteSetup(true));
        m.LoadCorrectionList(PointingFixture("eq_versioned_german_crlf.cor"));
        const TpointParams before = m.PointParams();
        double a0 = 0, d0 = 0;
        // A fixed date makes the result depend on the model alone, so the values before and after
        // the failed load can be compared for exact equality.
        m.PointingModel_Correction_byDate(46100.2, WestSideOfPier, 1.0, 0.3, a0, d0);

        EXPECT_THROW(m.LoadCorrectionList(bad), EPointingModelFile);
        EXPECT_TRUE(SameCoefficients(m.PointParams(), before));
        double a1 = 0, d1 = 0;
        m.PointingModel_Correction_byDate(46100.2, WestSideOfPier, 1.0, 0.3, a1, d1);
        EXPECT_EQ(a1, a0);
        EXPECT_EQ(d1, d0);
    }
    // With nothing loaded before, nothing of the half-read file is applied
    // either way.
    TPointingModelRunner fresh(SiteSetup(false));
    EXPECT_THROW(fresh.LoadCorrectionList(halfRead), EPointingModelFile);
    // The reference is a second runner that has not loaded anything, so the check does not rely on
    // knowing the default values.
    EXPECT_TRUE(SameCoefficients(fresh.PointParams(), TPointingModelRunner(SiteSetup(false)).PointParams()));
    double a = 0, d = 0;
    fresh.PointingModel_CorrectionInverse_byDate(46100.2, WestSideOfPier, 1.0, 0.3, a, d);
    EXPECT_NEAR(a, 1.0, 1e-13);
    EXPECT_NEAR(d, 0.3, 1e-13);
}

TEST_F(EqRunner, InverseAtADateUndoesTheForwardCorrection) {
    for (bool german : {true, false}) {
        TPointingModelRunner m(SiteSetup(german));
        m.DisableLog();
        m.LoadCorrectionList(PointingFixture("eq_versioned_fork_lf.cor"));
        for (TGermanSide side : {EastSideOfPier, WestSideOfPier}) {
            // The dates lie 0.37 day apart, close to 9 hours, so each place is tried at two very
            // different hour angles.
            for (double date : {46100.0, 46100.37}) {
                for (double ra = 0.1; ra < kTwoPi; ra += 0.55) {
                    // Declination runs from -80 to 85 degrees and leaves out the poles, where
                    // right ascension loses its meaning and could not be recovered.
                    for (double dec = -80.0; dec <= 85.0; dec += 11.0) {
                        double aF = 0, dF = 0, aI = 0, dI = 0;
                        m.PointingModel_Correction_byDate(date, side, ra, dec * kDeg, aF, dF);
                        m.PointingModel_CorrectionInverse_byDate(date, side, aF, dF, aI, dI);
                        EXPECT_NEAR(RightAscensionShift(aI, ra), 0.0, 1e-9);
                        EXPECT_NEAR(dI, dec * kDeg, 1e-9);
                    }
                }
            }
        }
    }
}

// Only a German mount looks through the pole on the east side.
TEST_F(EqRunner, PierSideMattersOnlyOnAGermanMount) {
    const std::string meOnly = Write("me.cor", LegacyFile({0, 0, 4e-4}));
    for (bool german : {true, false}) {
        TPointingModelRunner m(SiteSetup(german));
        // This layout loads as a fork model for both runners, so the GermanMount flag of the setup
        // is what makes the east side differ, not the type in the file.
        m.LoadCorrectionList(meOnly);
        double aE = 0, dE = 0, aW = 0, dW = 0;
        const double date = 46100.1, ra = 2.0, dec = 0.4;
        m.PointingModel_Correction_byDate(date, EastSideOfPier, ra, dec, aE, dE);
        m.PointingModel_Correction_byDate(date, WestSideOfPier, ra, dec, aW, dW);
        const double h = HourAngleOfDate(TWestLongitude{0.39}, ra, date);
        // With ME alone the declination shift is ME times the cosine of the hour angle. The west
        // side shows it with this sign on both mounts; on the east side the German mount reverses
        // it, while the other gives the same shift again.
        EXPECT_NEAR(dW - dec, 4e-4 * std::cos(h), 1e-12);
        EXPECT_NEAR(dE - dec, german ? -(dW - dec) : (dW - dec), 1e-12);
    }
}

TEST_F(EqRunner, CorrectionNowGivesShiftsAndRatesOfTheDatedOne) {
    TPointingModelRunner m(SiteSetup(true));
    m.LoadCorrectionList(PointingFixture("eq_versioned_fork_lf.cor"));
    // The comparisons below are exact, so they hold when the runner works at the very instant read
    // here.
    const TDateTime now = NowUTC();
    for (TGermanSide side : {EastSideOfPier, WestSideOfPier}) {
        const double ra = 3.1, dec = 0.52;
        double a = 0, d = 0, dra = 0, ddec = 0, dist = 0, sra = 0, sdec = 0;
        m.PointingModel_Correction(side, ra, dec, a, d, dra, ddec, dist, sra, sdec);
        double a1 = 0, d1 = 0, a2 = 0, d2 = 0;
        m.PointingModel_Correction_byDate(now, side, ra, dec, a1, d1);
        // Dates count in days, so 600 s is 600 / 86400. The place is kept and only the time moves
        // on, which makes the rate the change of the correction and not the motion of the sky.
        m.PointingModel_Correction_byDate(now + 600.0 / 86400.0, side, ra, dec, a2, d2);
        EXPECT_EQ(a, a1);
        EXPECT_EQ(d, d1);
        EXPECT_DOUBLE_EQ(dra, a1 - ra);
        EXPECT_DOUBLE_EQ(ddec, d1 - dec);
        EXPECT_DOUBLE_EQ(dist, AngularDistance(ra, dec, a1, d1));
        // The rate is in arcseconds per second. The plain difference a2 - a1 is good enough
        // because 3.1 rad is far from 0 h; the next test covers places where it is not.
        EXPECT_NEAR(sra, RadToArcsec(a2 - a1) / 600.0, 1e-12);
        EXPECT_NEAR(sdec, RadToArcsec(d2 - d1) / 600.0, 1e-12);
        EXPECT_GT(std::fabs(sra) + std::fabs(sdec), 1e-5);  // the fixture's terms do move

        double qa = 0, qd = 0, sa = 0, sd = 0, sdra = 0, sddec = 0;
        // The shorter forms must agree with the full one to the last bit, so a change to the
        // correction has to reach all of them.
        m.PointingModel_Correction_Quick(side, ra, dec, qa, qd);
        m.PointingModel_CorrectionSide(side, ra, dec, sa, sd, sdra, sddec);
        EXPECT_EQ(qa, a1);
        EXPECT_EQ(sa, a1);
        EXPECT_EQ(sd, d1);
        EXPECT_DOUBLE_EQ(sdra, dra);
    }
    const std::vector<std::string> log = TakeLog();
    ASSERT_FALSE(log.empty());
    // Searching backwards from position 0 is a test for how the line starts; the numbers after it
    // are left open because they depend on the current time.
    EXPECT_EQ(log.back().rfind("Pointing Model Correction : " + RadToHMSTextInt(3.1) + " " + RadToDMSTextInt(0.52) +
                                   " -> DRA= ",
                               0),
              0u)
        << log.back();
    // The log gives rates per hour, whereas the output arguments checked above are per second.
    EXPECT_EQ(log.back().substr(log.back().size() - 4), "\"/h ");
}

// The sidereal time is held near 0 h so that a place just past 0 h crosses
// it, either within the 600 s the rate spans or by the shift itself.
TEST_F(EqRunner, RightAscensionCrossingZeroHoursGivesNoFullTurn) {
    // With west longitude equal to the Greenwich sidereal time, the local sidereal time is 0 h,
    // and a place near 0 h stands close to the meridian whenever the test runs.
    const double gmst = LocalSiderealTime(NowUTC(), TWestLongitude{0.0});
    struct Case {
        const char* Name;
        std::initializer_list<double> Coefs;  // file order CH NP ME MA ID IH TF FO DAF DAB DNP HCEC HCES
        double Ra;
    };
    // In the first case the shift is tiny at the start, but the hour angle grows by about 0.044
    // rad in 600 s and the HCES term grows with it, far beyond the 1e-7 left to 0 h. In the other
    // two, an IH of 2e-5 is twenty times the distance of 1e-6 to the crossing.
    const Case cases[] = {
        {"rate crosses", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-3}, 1e-7},
        {"shift crosses", {0, 0, 0, 0, 0, 2e-5}, 1e-6},
        {"shift crosses backwards", {0, 0, 0, 0, 0, -2e-5}, kTwoPi - 1e-6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPointingModelRunner m(SiteSetup(false, gmst));
        m.LoadCorrectionList(Write("cross.cor", LegacyFile(c.Coefs)));
        double a = 0, d = 0, dra = 0, ddec = 0, dist = 0, sra = 0, sdec = 0;
        m.PointingModel_Correction(WestSideOfPier, c.Ra, 0.2, a, d, dra, ddec, dist, sra, sdec);
        const TDateTime now = NowUTC();
        double a1 = 0, d1 = 0, a2 = 0, d2 = 0;
        m.PointingModel_Correction_byDate(now, WestSideOfPier, c.Ra, 0.2, a1, d1);
        m.PointingModel_Correction_byDate(now + 600.0 / 86400.0, WestSideOfPier, c.Ra, 0.2, a2, d2);
        // Taking the difference within half a turn gives the true small change. Plain subtraction
        // across 0 h would add 1296000 arcsec, and dividing that by 600 s gives the figure quoted
        // below.
        EXPECT_NEAR(sra, RadToArcsec(AngleDiffPi(a2, a1)) / 600.0, 1e-9);
        EXPECT_LT(std::fabs(sra), 1.0);  // a full turn would read about 2160 "/s
        EXPECT_NEAR(dra, AngleDiffPi(a1, c.Ra), 1e-15);
        EXPECT_LT(std::fabs(dra), 1e-3);
    }
}

TEST_F(EqRunner, InverseThatCannotConvergeReportsAndGivesBackThePlace) {
    TPointingModelRunner m(SiteSetup(false));
    // δ' = δ − sin δ is flat at the equator.
    m.LoadCorrectionList(Write("flat.cor", LegacyFile({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1.0})));
    // Throws away the lines written by the load, so the count of three further down covers the two
    // inverse calls alone.
    TakeLog();
    double a = 0, d = 0, dra = 7, ddec = 7;
    m.PointingModel_CorrectionInverse_byDate(46100.0, WestSideOfPier, 1.25, 0.0, a, d);
    EXPECT_EQ(a, 1.25);
    EXPECT_EQ(d, 0.0);
    // The form with shifts sets them to 0 on failure and does not leave the 7s, so the caller sees
    // a consistent "no correction". No exception is thrown; the log is the only sign of the
    // failure.
    m.CorrectionInverseSide(WestSideOfPier, 1.25, 0.0, a, d, dra, ddec);
    EXPECT_EQ(a, 1.25);
    EXPECT_EQ(dra, 0.0);
    EXPECT_EQ(ddec, 0.0);

    const std::string text = "Erreur lors du calcul du modèle de pointage inverse (Alpha=" + RadToHMSTextInt(1.25) +
                             " Delta=" + RadToDMSTextInt(0.0) + "), le nombre d'itération est dépassé (1/200)!";
    const std::vector<std::string> log = TakeLog();
    // Each failed inverse reports once, and the form by side adds its usual result line even after
    // a failure.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0], text);
    EXPECT_EQ(log[1], text);
    EXPECT_EQ(log[2], "Pointing Model Correction Inverse by Side : " + RadToHMSTextInt(1.25) + " " +
                          RadToDMSTextInt(0.0) + " -> DRA= 0.0 arcSec DDEC= 0.0 arcSec");
    const std::vector<std::string> errors = ErrorLogLines();
    // The same message must also reach the error log, once per call. It is searched for inside the
    // lines, so other text around it does not matter.
    EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                            [&](const std::string& l) { return l.find(text) != std::string::npos; }),
              2);
}

TEST_F(EqRunner, StatisticsOverTheSky) {
    // IH shifts every place by IH cos δ on the sky; HCES moves with the hour
    // angle, so the rate is not zero.
    const std::string file = Write("stats.cor", LegacyFile({0, 0, 0, 0, 0, 1e-4, 0, 0, 0, 0, 0, 0, 2e-5}));
    struct Case {
        bool German;
        TGermanSide Side;
        int HourAngleSign;  // of the places kept: +1 west only, −1 east only, 0 both
    };
    // The side limits the search on a German mount alone: with the telescope west of the pier the
    // places kept have hour angles of 0 or less, and east of it 0 or more. An unknown side, or
    // another mount, takes in the whole range.
    const Case cases[] = {{false, UnknowSideOfPier, 0}, {false, EastSideOfPier, 0}, {true, WestSideOfPier, -1},
                          {true, EastSideOfPier, +1}, {true, UnknowSideOfPier, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.German) + " " + std::to_string(c.Side));
        TPointingModelRunner m(SiteSetup(c.German));
        m.LoadCorrectionList(file);
        m.DisableLog();
        TakeLog();
        TStatsPOM s;
        // These marks show that the search leaves the place of the slowest rate untouched;
        // SpeedMin itself comes back as 2π.
        s.AHMinSpd = 123.0;
        s.DECMinSpd = 456.0;
        m.FindMinMaxSphere(c.Side, s, 2026);
        EXPECT_TRUE(TakeLog().empty());
        EXPECT_GT(s.DistMax, 0.99e-4);
        // The two terms together can reach at most 1e-4 + 2e-5 = 1.2e-4, and the bound leaves a
        // little room above that.
        EXPECT_LE(s.DistMax, 1.21e-4);
        // Both shifts shrink with cos δ, so the largest distance must be found near the equator
        // and the smallest close to the 80 degree limit of the search.
        EXPECT_LT(std::fabs(s.DECmaxPos), 10 * kDeg);
        EXPECT_GE(s.DistMin, 1e-4 * std::cos(80 * kDeg) - 2e-5);
        EXPECT_LT(s.DistMin, 0.3e-4);
        EXPECT_GT(std::fabs(s.DECMinPos), 70 * kDeg);
        EXPECT_LT(std::fabs(s.DECMinPos), 80 * kDeg);
        EXPECT_GT(s.SpeedMax, 0.0);
        EXPECT_EQ(s.SpeedMin, kTwoPi);
        EXPECT_EQ(s.AHMinSpd, 123.0);
        EXPECT_EQ(s.DECMinSpd, 456.0);
        // Zero is accepted for either side, because a place on the meridian belongs to both
        // halves.
        for (double ah : {s.AHmaxPos, s.AHMinPos, s.AHmaxSpd}) {
            if (c.HourAngleSign < 0) {
                EXPECT_LE(ah, 0.0);
            }
            if (c.HourAngleSign > 0) {
                EXPECT_GE(ah, 0.0);
            }
        }
        TStatsPOM again;
        m.FindMinMaxSphere(c.Side, again, 2026);
        // A second search with a fresh result structure must match exactly, which shows that
        // nothing carries over in the runner from one search to the next.
        EXPECT_EQ(again.DistMax, s.DistMax);
        EXPECT_EQ(again.AHmaxSpd, s.AHmaxSpd);
    }
}

}  // namespace
}  // namespace zarvik
