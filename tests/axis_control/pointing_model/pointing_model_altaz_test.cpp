// The alt-azimuth model: its term table, loading once, failed loads, the
// forward correction, its inverse and the inverse through right ascension and
// declination.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "axis_control/pointing_model/coefficient_files.h"
#include "axis_control/pointing_model/pointing_model_altaz.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "pointing_model_test_support.h"

namespace zarvik {
namespace {

using testing::PointingFixture;
// Checks the alt-azimuth runner against formulas and numbers worked out apart from it. The term
// table is tested first, because the coefficient files built here follow its names and order. A
// typical runner test then writes such a file, builds a runner from a setup naming it, calls the
// load explicitly and compares corrected places with hand-computed ones. Angles are in radians
// throughout, and coefficients act with the opposite sign to the one in the file. Output variables
// often start at odd values such as 7, 8 and 9, so that an untouched output can be told from one
// set to zero.
constexpr double kDeg = kPi / 180.0;

// Builds a complete coefficient file with one line per table entry, in table order, since the
// loader refuses a term out of place. Terms not listed are written as 0. A name that matches no
// table entry is dropped silently, so a misspelt term in a test gives an all-zero model rather
// than an error.
std::string AltazFile(const std::vector<std::pair<std::string, double>>& nonZero) {
    std::string s = "Version=77952497\n";
    for (const Tparam_Altaz& t : BuildAltazTermTable()) {
        double v = 0.0;
        for (const auto& [name, value] : nonZero)
            if (name == t.Name) v = value;
        s += t.Name + " = " + t.FrindelyName + " = " + FixedText(v, 12) + "\n";
    }
    return s;
}

// Latitude is converted from degrees, but the longitude of -2.6 is already in radians. The right
// ascension test repeats both values for its own conversions, so they must be changed together.
TpointingModelSetupAltaz AltazSetup(const std::string& file) {
    TpointingModelSetupAltaz s;
    s.Latitude = -31.27 * kDeg;
    s.Longitude = -2.6;
    s.FileCor = file;
    return s;
}

TEST(AltazTermTable, NamesTypesAndDegrees) {
    const TAparam_Altaz t = BuildAltazTermTable();
    // Stops the test here on a wrong size, because the rows below index the table up to entry 39.
    ASSERT_EQ(t.size(), 40u);
    struct Row {
        int Entry;
        const char* Name;
        const char* Friendly;
        TType_Coef_POM Type;
        int Degree;
    };
    // The rows sample the edges of the layout: entries 0 to 7 are geometric with degree 0, then
    // come four harmonic families of eight degrees each, starting at 8, 16, 24 and 32. Entry 23 is
    // therefore degree 8 of the second family, and entry 26 degree 3 of the third.
    const Row rows[] = {
        {0, "IA", "Azimuth Offset", TType_Coef_POM::POM_Altaz_Geometric, 0},
        {2, "CA", "Perpendicularity error optical axis-ELV axis", TType_Coef_POM::POM_Altaz_Geometric, 0},
        {3, "NPAE", "AZ/ELV non perpendicularity", TType_Coef_POM::POM_Altaz_Geometric, 0},
        {7, "TXL", "Tube flexure Cotan(Elv)", TType_Coef_POM::POM_Altaz_Geometric, 0},
        {8, "HASA", "Harmonic Az, Sine(1.Az)", TType_Coef_POM::POM_Altaz_Harmonic, 1},
        {9, "HASA2", "Harmonic Az, Sine(2.Az)", TType_Coef_POM::POM_Altaz_Harmonic, 2},
        {23, "HACA8", "Harmonic Az, CoSine(8.Az)", TType_Coef_POM::POM_Altaz_Harmonic, 8},
        {26, "HESE3", "Harmonic ELV, Sine(3.Elv)", TType_Coef_POM::POM_Altaz_Harmonic, 3},
        {32, "HECE", "Harmonic ELV, CoSine(1.Elv)", TType_Coef_POM::POM_Altaz_Harmonic, 1},
        {39, "HECE8", "Harmonic ELV, CoSine(8.Elv)", TType_Coef_POM::POM_Altaz_Harmonic, 8},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(t[r.Entry].Name, r.Name);
        EXPECT_EQ(t[r.Entry].FrindelyName, r.Friendly);
        EXPECT_EQ(t[r.Entry].Type, r.Type);
        EXPECT_EQ(t[r.Entry].Deg_H, r.Degree);
        EXPECT_TRUE(t[r.Entry].Enabled);
        EXPECT_EQ(t[r.Entry].Coef, 0.0);
    }
}

// Each term's contribution per unit coefficient, written out on its own.
TEST(AltazTermTable, ContributionsAndDerivatives) {
    const TAparam_Altaz t = BuildAltazTermTable();
    auto want = [](int i, double A, double E, bool azimuth) -> double {
        using std::cos;
        using std::sin;
        using std::tan;
        // Both arrays are indexed by table entry, so a geometric term moved in the table must move
        // here too. A zero means that the term leaves that axis alone.
        const double az[8] = {1, 0, -1 / cos(E), -tan(E), -sin(A) * tan(E), -cos(A) * tan(E), 0, 0};
        const double el[8] = {0, 1, 0, 0, -cos(A), sin(A), -cos(E), -cos(E) / sin(E)};
        if (i < 8) return azimuth ? az[i] : el[i];
        // Recovers family and degree from the entry number. For entry 26, (26 - 8) / 8 = 2 picks
        // the sine of elevation, and (26 - 8) % 8 + 1 = 3 makes it sin(3E).
        const int family = (i - 8) / 8, n = (i - 8) % 8 + 1;
        switch (family) {
            case 0: return azimuth ? sin(n * A) : 0.0;
            case 1: return azimuth ? cos(n * A) : 0.0;
            case 2: return azimuth ? 0.0 : sin(n * E);
            default: return azimuth ? 0.0 : cos(n * E);
        }
    };
    const double h = 1e-6;
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(t[i].Name);
        const Tparam_Altaz& term = t[i];
        for (double A = 0.1; A < kTwoPi; A += 0.7) {
            // Elevation keeps clear of 0 and 90 degrees, where the terms divided by sin E or cos E
            // have no value.
            for (double E = 5 * kDeg; E < 86 * kDeg; E += 9 * kDeg) {
                const int n = term.Deg_H;
                EXPECT_NEAR(term.Func_AZ(A, E, n), want(i, A, E, true), 1e-12);
                EXPECT_NEAR(term.Func_ELv(A, E, n), want(i, A, E, false), 1e-12);
                // The tolerance grows with the elevation slopes, as the difference quotient loses
                // accuracy where a function is steep. For the cotangent term at 5 degrees the
                // slope is 1 / sin²E, about 132, which gives a tolerance near 2.7e-4 instead of
                // 2e-6.
                const double tol = 2e-6 * (1 + std::fabs(term.dFuncAZ_DElv(A, E, n)) + std::fabs(term.dFuncELV_DElv(A, E, n)));
                // Each analytic derivative is held against a central difference of the function
                // itself, so a sign or factor wrong in one of the two shows up even where both
                // look plausible.
                EXPECT_NEAR(term.dFuncAZ_DAz(A, E, n), (term.Func_AZ(A + h, E, n) - term.Func_AZ(A - h, E, n)) / (2 * h), tol);
                EXPECT_NEAR(term.dFuncAZ_DElv(A, E, n), (term.Func_AZ(A, E + h, n) - term.Func_AZ(A, E - h, n)) / (2 * h), tol);
                EXPECT_NEAR(term.dFuncELV_DAz(A, E, n), (term.Func_ELv(A + h, E, n) - term.Func_ELv(A - h, E, n)) / (2 * h), tol);
                EXPECT_NEAR(term.dFuncELV_DElv(A, E, n), (term.Func_ELv(A, E + h, n) - term.Func_ELv(A, E - h, n)) / (2 * h), tol);
            }
        }
    }
}

class AltazRunner : public testing::PointingModelFixture {};

TEST_F(AltazRunner, UnloadedModelGivesBackItsInput) {
    TPointingModelRunner_ALTAZ m(AltazSetup(PointingFixture("altaz_lf.cor")));
    // Before a load, the place is copied through and the distance set to 0, while the two shifts
    // keep the caller's values. Callers must not read the shifts of an unloaded model as zeros.
    double az = 0, el = 0, ddaz = 7, ddelv = 8, dist = 9;
    m.PointingModel_Correction_Altaz(1.0, 0.5, az, el, ddaz, ddelv, dist);
    EXPECT_EQ(az, 1.0);
    EXPECT_EQ(el, 0.5);
    EXPECT_EQ(dist, 0.0);
    EXPECT_EQ(ddaz, 7);
    EXPECT_EQ(ddelv, 8);
    m.PointingModel_Correction_AltazInverse(1.0, 0.5, az, el);
    EXPECT_EQ(az, 1.0);
    EXPECT_EQ(el, 0.5);
    double s1 = 3, s2 = 4;
    m.SpeedModel_Correction_Altaz(1.0, 0.5, s1, s2);
    EXPECT_EQ(s1, 3);
    EXPECT_EQ(s2, 4);
}

TEST_F(AltazRunner, AzimuthOffsetIsAppliedNegated) {
    TPointingModelRunner_ALTAZ m(AltazSetup(Write("ia.cor", AltazFile({{"IA", 1e-4}}))));
    m.LoadPointingModelParam();
    EXPECT_TRUE(m.Loaded());
    // The small azimuths force a wrap: 5e-5 - 1e-4 is -5e-5, which has to come back as 2π - 5e-5.
    // The shift itself is still reported as -1e-4, without the turn.
    for (double A : {0.0, 5e-5, 1.0, 3.5, kTwoPi - 1e-3}) {
        for (double E : {0.0, 0.3, 1.2}) {
            double az = 0, el = 0, ddaz = 0, ddelv = 0, dist = 0;
            m.PointingModel_Correction_Altaz(A, E, az, el, ddaz, ddelv, dist);
            EXPECT_DOUBLE_EQ(ddaz, -1e-4);
            EXPECT_EQ(ddelv, 0.0);
            EXPECT_NEAR(AngleDiffPi(az, A), -1e-4, 1e-15);
            EXPECT_GE(az, 0.0);
            EXPECT_LT(az, kTwoPi);
            EXPECT_EQ(el, E);
            // An azimuth shift covers less sky the higher the place is. At E = 1.2 the factor cos
            // E is about 0.36, so the distance is about 3.6e-5.
            EXPECT_NEAR(dist, 1e-4 * std::cos(E), 1e-10);
            double s1 = 3, s2 = 4;
            m.SpeedModel_Correction_Altaz(A, E, s1, s2);
            // A constant offset does not change along the sky, so it leaves the azimuth speed
            // exactly as given.
            EXPECT_EQ(s1, 3);
        }
    }
    const std::vector<std::string> log = TakeLog();
    // One line for the file, a rule, 40 terms and a closing rule make 43. The terms are logged
    // with the sign they have in the file, not the negated one that is applied: 1e-4 rad is 20.63
    // arcsec.
    ASSERT_EQ(log.size(), 43u);
    EXPECT_EQ(log[0], "Modèle de pointage chargé : " + root_.string() + "/ia.cor");
    EXPECT_EQ(log[1], std::string(104, '='));
    EXPECT_EQ(log[2], "IA=(Azimuth Offset)= 0.0001000000= 20.63 arcsec");
    EXPECT_EQ(log[3], "IE=(Elevation Offset)= 0.0000000000= 0.00 arcsec");
    EXPECT_EQ(log[42], std::string(104, '='));
}

// A term within one radian loads, but a shift beyond what a model can mean
// is no correction; a correction over the zenith comes back on the sky.
TEST_F(AltazRunner, CorrectionsStayOnTheSkyWithinTheBound) {
    TPointingModelRunner_ALTAZ big(AltazSetup(Write("big.cor", AltazFile({{"IE", 0.5}}))));
    big.LoadPointingModelParam();
    ASSERT_TRUE(big.Loaded());
    // The size of the shift alone decides here: from E = 1.5 a shift of -0.5 would still land on
    // the sky at 1.0, yet it is refused. The outputs are then those of an unloaded model, although
    // Loaded() is true.
    for (double E : {0.1, 0.8, 1.5}) {
        double az = 0, el = 0, ddaz = 7, ddelv = 8, dist = 9;
        big.PointingModel_Correction_Altaz(1.0, E, az, el, ddaz, ddelv, dist);
        EXPECT_EQ(az, 1.0);
        EXPECT_EQ(el, E);
        EXPECT_EQ(dist, 0.0);
        EXPECT_EQ(ddaz, 7);
        EXPECT_EQ(ddelv, 8);
    }

    TPointingModelRunner_ALTAZ small(AltazSetup(Write("small.cor", AltazFile({{"IE", -1e-3}}))));
    small.LoadPointingModelParam();
    const double nearZenith = kPi / 2 - 1e-4;
    double az = 0, el = 0, ddaz = 0, ddelv = 0, dist = 0;
    small.PointingModel_Correction_Altaz(1.0, nearZenith, az, el, ddaz, ddelv, dist);
    // The raw elevation is π/2 - 1e-4 + 1e-3 = π/2 + 9e-4, past the zenith. It folds back to π/2 -
    // 9e-4 and the azimuth turns by half a circle. The reported shift remains the +1e-3 before
    // folding, so it differs from el minus the input.
    EXPECT_NEAR(el, kPi / 2 - 9e-4, 1e-12);
    EXPECT_NEAR(az, 1.0 + kPi, 1e-12);
    EXPECT_NEAR(ddelv, 1e-3, 1e-15);
    EXPECT_NEAR(dist, 1e-3, 1e-9);
}

TEST_F(AltazRunner, LoadsOnlyOnce) {
    const std::string file = Write("once.cor", AltazFile({{"IE", 2e-4}}));
    TPointingModelRunner_ALTAZ m(AltazSetup(file));
    m.LoadPointingModelParam();
    std::filesystem::remove(file);  // a second read would fail
    EXPECT_NO_THROW(m.LoadPointingModelParam());
    EXPECT_EQ(m.Terms()[1].Coef, -2e-4);  // negated once only
    double az = 0, el = 0;
    m.PointingModel_Correction_Altaz(2.0, 0.7, az, el);
    EXPECT_NEAR(el, 0.7 - 2e-4, 1e-15);
}

TEST_F(AltazRunner, FailedLoadAppliesNothing) {
    // IA and IE stand before the misplaced line and are not zero, so a loader that stored terms
    // while still reading would leave them behind and fail the zero check below.
    std::string misordered = AltazFile({{"IA", 1e-3}, {"IE", 1e-3}, {"AN", 1e-3}});
    const auto npae = misordered.find("NPAE"), an = misordered.find("\nAN ");
    // Moves the whole AN line, newline included, in front of the NPAE line. The search text for AN
    // starts with a newline so that it matches at the start of a line.
    misordered = misordered.substr(0, npae) + misordered.substr(an + 1, misordered.find('\n', an + 1) - an) +
                 misordered.substr(npae, an + 1 - npae) + misordered.substr(misordered.find('\n', an + 1) + 1);
    const std::string file = Write("bad.cor", misordered);
    TPointingModelRunner_ALTAZ m(AltazSetup(file));
    // Caught by hand because the message matters too: it carries the path, then the term found and
    // the term expected at that position.
    try {
        m.LoadPointingModelParam();
        ADD_FAILURE() << "no error";
    } catch (const EPointingModelFile& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erreur de lecture sur le fichier de modèle de pointage : " + file + " : Bad Tpoint term AN <> NPAE");
    }
    EXPECT_FALSE(m.Loaded());
    for (const Tparam_Altaz& t : m.Terms()) EXPECT_EQ(t.Coef, 0.0) << t.Name;
    double az = 0, el = 0;
    m.PointingModel_Correction_Altaz(1.0, 0.6, az, el);
    EXPECT_EQ(az, 1.0);
    m.PointingModel_Correction_AltazInverse(1.0, 0.6, az, el);
    EXPECT_EQ(az, 1.0);
    EXPECT_EQ(el, 0.6);

    // Mended file, same instance: this load is the first that counts.
    Write("bad.cor", AltazFile({{"IA", 1e-3}}));
    // A failed load does not use up the single load the runner allows, so a caller may repair the
    // file and try again without building a new runner.
    m.LoadPointingModelParam();
    m.PointingModel_Correction_Altaz(1.0, 0.6, az, el);
    EXPECT_NEAR(az, 1.0 - 1e-3, 1e-15);
}

TEST_F(AltazRunner, InverseUndoesForward) {
    for (const char* name : {"altaz_lf.cor", "altaz_crlf.cor"}) {
        TPointingModelRunner_ALTAZ m(AltazSetup(PointingFixture(name)));
        m.LoadPointingModelParam();
        for (double A = 0.0; A < kTwoPi; A += 0.37) {
            // The range stops 3 degrees short of horizon and zenith, where cotangent and tangent
            // terms grow without limit and the inverse becomes ill-conditioned.
            for (double E = 3.0; E <= 87.0; E += 6.0) {
                double az = 0, el = 0, back_az = 0, back_el = 0;
                m.PointingModel_Correction_Altaz(A, E * kDeg, az, el);
                m.PointingModel_Correction_AltazInverse(az, el, back_az, back_el);
                // Azimuth is compared as an angle difference, since a result just below 2π is as
                // good as one just above 0. The bound of 1e-9 rad is about 0.0002 arcsec.
                EXPECT_NEAR(AngleDiffPi(back_az, A), 0.0, 1e-9) << A << " " << E;
                EXPECT_NEAR(back_el, E * kDeg, 1e-9) << A << " " << E;
            }
        }
    }
}

TEST_F(AltazRunner, InverseThroughTheHorizonOfTheSite) {
    TPointingModelRunner_ALTAZ m(AltazSetup(PointingFixture("altaz_lf.cor")));
    m.LoadPointingModelParam();
    const TLatitude lat{-31.27 * kDeg};
    const TWestLongitude lon{-2.6};
    // The inverse below takes no date, so the test has to make its own conversions at the current
    // time. Both places use the same instant, which keeps the sky's rotation out of the
    // comparison.
    const TDateTime now = NowUTC();
    for (double A : {0.4, 2.0, 4.4}) {
        for (double E : {20.0, 50.0, 75.0}) {
            double az = 0, el = 0;
            m.PointingModel_Correction_Altaz(A, E * kDeg, az, el);
            const TEquatorialPlace axes = AzElvToRADec(az, el, lat, lon, now);
            const TEquatorialPlace sky = AzElvToRADec(A, E * kDeg, lat, lon, now);
            double ra = 0, dec = 0;
            // Feeds in the corrected place as right ascension and declination and expects the
            // place before correction, which joins the horizon conversions with the inverse tested
            // above.
            m.PointingModel_Correction_RADECInverse(axes.RA, axes.Dec, ra, dec);
            EXPECT_NEAR(AngleDiffPi(ra, sky.RA), 0.0, 1e-8);
            EXPECT_NEAR(dec, sky.Dec, 1e-8);
        }
    }
}

// A term whose coefficient is 0 adds nothing even where its function has no
// value: at the horizon the cotangent term would otherwise give NaN.
TEST_F(AltazRunner, HorizonStaysFiniteWithoutTheCotangentTerm) {
    TPointingModelRunner_ALTAZ m(AltazSetup(Write("h.cor", AltazFile({{"IA", 1e-4}, {"HECE2", 3e-5}}))));
    m.LoadPointingModelParam();
    double az = 0, el = 0, ddaz = 0, ddelv = 0, dist = 0;
    m.PointingModel_Correction_Altaz(1.0, 0.0, az, el, ddaz, ddelv, dist);
    EXPECT_NEAR(az, 1.0 - 1e-4, 1e-15);
    // At elevation 0 the HECE2 term is cos(0) = 1 times 3e-5, applied negated. The result lies
    // just below the horizon and is returned as it is, not clamped to 0.
    EXPECT_NEAR(el, -3e-5, 1e-15);
    EXPECT_TRUE(std::isfinite(dist));
}

}  // namespace
}  // namespace zarvik
