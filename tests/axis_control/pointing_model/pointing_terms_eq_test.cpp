// Equatorial model terms, derivatives and the forward/inverse corrections at a
// given sidereal time.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "axis_control/pointing_model/pointing_terms_eq.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

// The classic published mount-model terms, transcribed on their own from the
// literature: each gives (ΔH, Δδ) = true place minus mount position, per unit
// coefficient, at hour angle h and declination d for latitude phi. The model
// under test computes the mount position from the true place, so its shift
// must be the negation of these, term for term.
struct ClassicTerm {
    // Field selects the one coefficient to set, so a single loop can drive every term. The two
    // functions return the shift for a coefficient of 1, in radians.
    const char* Name;
    double TParamBasePOM_EQ::*Field;
    std::function<double(double h, double d, double phi)> TrueMinusMountH;
    std::function<double(double h, double d, double phi)> TrueMinusMountD;
};

// A term that leaves an axis alone gets a function returning zero, so the tests check that it does
// not leak into that axis. For example, MA at h = 0 and d = 45° gives true minus mount +1 in hour
// angle and 0 in declination, so the model must shift the hour angle by -coef and leave the
// declination as it is.
std::vector<ClassicTerm> ClassicTerms() {
    using std::cos;
    using std::sin;
    using std::tan;
    auto none = [](double, double, double) { return 0.0; };
    return {
        {"IH", &TParamBasePOM_EQ::IH, [](double, double, double) { return -1.0; }, none},
        {"ID", &TParamBasePOM_EQ::ID, none, [](double, double, double) { return -1.0; }},
        {"NP", &TParamBasePOM_EQ::NP, [](double, double d, double) { return -tan(d); }, none},
        {"CH", &TParamBasePOM_EQ::CH, [](double, double d, double) { return -1.0 / cos(d); }, none},
        {"ME", &TParamBasePOM_EQ::ME, [](double h, double d, double) { return -sin(h) * tan(d); },
         [](double h, double, double) { return -cos(h); }},
        {"MA", &TParamBasePOM_EQ::MA, [](double h, double d, double) { return cos(h) * tan(d); },
         [](double h, double, double) { return -sin(h); }},
        {"FO", &TParamBasePOM_EQ::FO, none, [](double h, double, double) { return -cos(h); }},
        {"TF", &TParamBasePOM_EQ::TF, [](double h, double d, double phi) { return -cos(phi) * sin(h) / cos(d); },
         [](double h, double d, double phi) { return -(cos(phi) * cos(h) * sin(d) - sin(phi) * cos(d)); }},
        {"DAF", &TParamBasePOM_EQ::DAF,
         [](double h, double d, double phi) { return cos(phi) * cos(h) + sin(phi) * tan(d); }, none},
    };
}

struct Place {
    double h, d, phi;
};

// Gives 4 latitudes × 15 hour angles × 15 declinations = 900 places, in radians, with both
// hemispheres and the equator among the latitudes. Declination stops at ±84° because tan d and
// 1/cos d grow without bound at the poles, and fixed tolerances would fail there.
std::vector<Place> Grid() {
    std::vector<Place> g;
    for (double phi : {-33.9 * kDeg, 0.0, 45.5 * kDeg, 78.0 * kDeg}) {
        for (double h = -175.0; h <= 180.0; h += 25.0) {
            for (double d = -84.0; d <= 84.0; d += 12.0) {
                g.push_back({h * kDeg, d * kDeg, phi});
            }
        }
    }
    return g;
}

TEST(PointingTermsEq, ClassicTermsAgreeTermByTerm) {
    const double coef = 3.7e-4;
    for (const ClassicTerm& term : ClassicTerms()) {
        SCOPED_TRACE(term.Name);
        for (const Place& pl : Grid()) {
            // A fresh parameter set for each place leaves the other coefficients at their zero
            // defaults, so any shift comes from the term under test alone.
            TParamBasePOM_EQ p;
            p.Latitude = pl.phi;
            p.*term.Field = coef;
            const TPointingTermsEQ r = EvalPointingTermsEQ(p, pl.h, pl.d);
            // The minus sign turns true minus mount into mount minus true, which is the direction
            // the model computes. The plain difference, without wrapping, expects H on the same
            // turn as h.
            EXPECT_NEAR(r.H - pl.h, -coef * term.TrueMinusMountH(pl.h, pl.d, pl.phi), 1e-15);
            EXPECT_NEAR(r.Delta - pl.d, -coef * term.TrueMinusMountD(pl.h, pl.d, pl.phi), 1e-15);
        }
    }
}

TEST(PointingTermsEq, ClassicTermsAddUp) {
    const std::vector<ClassicTerm> terms = ClassicTerms();
    for (const Place& pl : Grid()) {
        TParamBasePOM_EQ p;
        p.Latitude = pl.phi;
        double wantH = 0.0, wantD = 0.0;
        double c = 1.1e-4;
        for (const ClassicTerm& t : terms) {
            p.*t.Field = c;
            wantH -= c * t.TrueMinusMountH(pl.h, pl.d, pl.phi);
            wantD -= c * t.TrueMinusMountD(pl.h, pl.d, pl.phi);
            // Each coefficient differs from the last in sign and size (1.1e-4, -1.43e-4, 1.859e-4
            // and so on), so two swapped terms or a lost sign change the sum instead of cancelling
            // out.
            c = -c * 1.3;
        }
        const TPointingTermsEQ r = EvalPointingTermsEQ(p, pl.h, pl.d);
        EXPECT_NEAR(r.H - pl.h, wantH, 1e-14);
        EXPECT_NEAR(r.Delta - pl.d, wantD, 1e-14);
    }
}

// The remaining terms have no classic counterpart to compare with; their
// functions as the model defines them, checked one at a time.
TEST(PointingTermsEq, FurtherTermsFollowTheirDefinitions) {
    // H and D here are the model's own shifts, mount minus true, so they are compared without the
    // negation that the classic terms need.
    struct Row {
        const char* Name;
        double TParamBasePOM_EQ::*Field;
        std::function<double(double, double, double)> H, D;
    };
    auto none = [](double, double, double) { return 0.0; };
    const std::vector<Row> rows = {
        {"DAB", &TParamBasePOM_EQ::DAB,
         [](double h, double d, double f) {
             const double s = std::sin(h), c = std::cos(h), sf = std::sin(f);
             return -(s * s * sf * sf + c * c) * (std::tan(d) * sf + std::cos(f) * c);
         },
         none},
        {"DNP", &TParamBasePOM_EQ::DNP, [](double h, double d, double) { return std::sin(h) * std::tan(d); }, none},
        {"HCEC", &TParamBasePOM_EQ::HCEC, [](double h, double, double) { return std::cos(h); }, none},
        {"HCES", &TParamBasePOM_EQ::HCES, [](double h, double, double) { return std::sin(h); }, none},
        {"DCEC", &TParamBasePOM_EQ::DCEC, none, [](double, double d, double) { return std::cos(d); }},
        {"DCES", &TParamBasePOM_EQ::DCES, none, [](double, double d, double) { return std::sin(d); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Name);
        for (const Place& pl : Grid()) {
            TParamBasePOM_EQ p;
            p.Latitude = pl.phi;
            p.*row.Field = 2.5e-4;
            const TPointingTermsEQ r = EvalPointingTermsEQ(p, pl.h, pl.d);
            EXPECT_NEAR(r.H - pl.h, 2.5e-4 * row.H(pl.h, pl.d, pl.phi), 1e-15);
            EXPECT_NEAR(r.Delta - pl.d, 2.5e-4 * row.D(pl.h, pl.d, pl.phi), 1e-15);
        }
    }
}

// Every coefficient is set, with unequal sizes and mixed signs, so a missing or exchanged term
// shows. The scale multiplies all of them but not the latitude: IH is 2.1e-3 rad at scale 1 and
// 0.042 rad, about 2.4°, at scale 20.
TParamBasePOM_EQ AllTerms(double phi, double scale) {
    TParamBasePOM_EQ p;
    p.Latitude = phi;
    p.IH = 2.1e-3 * scale;
    p.ID = -1.3e-3 * scale;
    p.NP = 4.0e-4 * scale;
    p.CH = -7.5e-4 * scale;
    p.ME = 9.0e-4 * scale;
    p.MA = -6.1e-4 * scale;
    p.FO = 3.3e-4 * scale;
    p.DAF = -2.2e-4 * scale;
    p.TF = 5.4e-4 * scale;
    p.DAB = 1.7e-4 * scale;
    p.DNP = -2.9e-4 * scale;
    p.HCEC = 1.2e-4 * scale;
    p.HCES = -8.0e-5 * scale;
    p.DCEC = 6.0e-5 * scale;
    p.DCES = -4.5e-5 * scale;
    return p;
}

// The Newton inverse lives on these: a wrong sign in one entry still
// converges, slowly, so compare each entry with a central difference.
TEST(PointingTermsEq, DerivativesMatchFiniteDifferences) {
    // A compromise for the central difference: a smaller step would magnify rounding, which is
    // about 1e-16 / 1e-6 = 1e-10 here, while a larger one would add truncation error, which grows
    // with the square of the step.
    const double step = 1e-6;
    for (const Place& pl : Grid()) {
        const TParamBasePOM_EQ p = AllTerms(pl.phi, 20.0);  // large terms so every entry counts
        const TPointingTermsEQ r = EvalPointingTermsEQ(p, pl.h, pl.d);
        const TPointingTermsEQ hp = EvalPointingTermsEQ(p, pl.h + step, pl.d);
        const TPointingTermsEQ hm = EvalPointingTermsEQ(p, pl.h - step, pl.d);
        const TPointingTermsEQ dp = EvalPointingTermsEQ(p, pl.h, pl.d + step);
        const TPointingTermsEQ dm = EvalPointingTermsEQ(p, pl.h, pl.d - step);
        // The derivatives of tan d and 1/cos d steepen towards the poles, so the tolerance grows
        // with 1/cos² d: 2e-7 at the equator and about 9e-6 at 84°.
        const double tol = 1e-7 * (1.0 + 1.0 / (std::cos(pl.d) * std::cos(pl.d)));
        EXPECT_NEAR(r.dH_dh, (hp.H - hm.H) / (2 * step), tol);
        EXPECT_NEAR(r.dH_dd, (dp.H - dm.H) / (2 * step), tol);
        EXPECT_NEAR(r.dDelta_dh, (hp.Delta - hm.Delta) / (2 * step), tol);
        EXPECT_NEAR(r.dDelta_dd, (dp.Delta - dm.Delta) / (2 * step), tol);
    }
}

TEST(PointingTermsEq, ZeroModelLeavesEveryPlace) {
    const TParamBasePOM_EQ p;
    for (double lst : {0.0, 1.0, 6.2}) {
        for (const Place& pl : Grid()) {
            double a = 0.0, d = 0.0;
            // Adding two full turns keeps the argument of fmod positive, since fmod keeps the sign
            // of its first argument. With lst 0 and h 175° the plain difference would be negative
            // and the right ascension out of range.
            const double alpha = std::fmod(lst - pl.h + 4 * kPi, kTwoPi);
            ASSERT_TRUE(CorrectForwardAtLst(p, false, lst, alpha, pl.d, a, d));
            EXPECT_NEAR(RightAscensionShift(a, alpha), 0.0, 1e-14);
            EXPECT_DOUBLE_EQ(d, pl.d);
        }
    }
}

// Right ascension is sidereal time minus hour angle, so raising the mount's hour angle by IH
// lowers the right ascension by the same 1e-4. Places near 0h also check that the result is
// brought back into 0 to 2π.
TEST(PointingTermsEq, IndexErrorInHourAngleLowersRightAscension) {
    TParamBasePOM_EQ p;
    p.IH = 1e-4;
    for (const Place& pl : Grid()) {
        const double lst = 2.5;
        double alpha = lst - pl.h;
        NormalizeAngle2Pi(alpha);
        double a = 0.0, d = 0.0;
        ASSERT_TRUE(CorrectForwardAtLst(p, false, lst, alpha, pl.d, a, d));
        EXPECT_NEAR(RightAscensionShift(a, alpha), -1e-4, 1e-13);
        EXPECT_NEAR(d, pl.d, 1e-15);
        EXPECT_GE(a, 0.0);
        EXPECT_LT(a, kTwoPi);
    }
}

TEST(PointingTermsEq, GermanEastSideLooksThroughThePole) {
    struct Case {
        const char* Name;
        double TParamBasePOM_EQ::*Field;
        double SignOnEastSide;  // of the declination shift, relative to the normal side
    };
    // ME and FO shift the declination in proportion to cos h, which changes sign when the hour
    // angle turns by 12 h. The shift of ID does not depend on h, so it keeps its sign on both
    // sides.
    const Case cases[] = {{"ME", &TParamBasePOM_EQ::ME, -1.0},
                          {"ID", &TParamBasePOM_EQ::ID, +1.0},
                          {"FO", &TParamBasePOM_EQ::FO, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TParamBasePOM_EQ p;
        p.Latitude = 45.0 * kDeg;
        p.*c.Field = 2e-4;
        for (const Place& pl : Grid()) {
            if (std::fabs(std::cos(pl.h)) < 0.1 && c.Field != &TParamBasePOM_EQ::ID) continue;
            const double lst = 1.0;
            double alpha = lst - pl.h;
            NormalizeAngle2Pi(alpha);
            double aN = 0, dN = 0, aE = 0, dE = 0;
            ASSERT_TRUE(CorrectForwardAtLst(p, false, lst, alpha, pl.d, aN, dN));
            ASSERT_TRUE(CorrectForwardAtLst(p, true, lst, alpha, pl.d, aE, dE));
            EXPECT_NEAR(dE - pl.d, c.SignOnEastSide * (dN - pl.d), 1e-14);
        }
    }
}

TEST(PointingTermsEq, CorrectionBeyondThePoleFoldsBack) {
    struct Case {
        double Delta, ID;
    };
    for (const Case c : {Case{89.99 * kDeg, 1e-3}, Case{-89.99 * kDeg, -1e-3}}) {
        TParamBasePOM_EQ p;
        p.ID = c.ID;
        const double lst = 0.3, alpha = 5.0;
        double a = 0, d = 0;
        ASSERT_TRUE(CorrectForwardAtLst(p, false, lst, alpha, c.Delta, a, d));
        // For the first case the raw declination is 89.99° + 0.057° = 90.047°. Past the pole the
        // same point lies at 180° - 90.047° = 89.953°, seen from the opposite right ascension.
        const double raw = c.Delta + c.ID;
        EXPECT_NEAR(d, (raw > 0 ? kPi : -kPi) - raw, 1e-14);
        EXPECT_LE(std::fabs(d), kPi / 2);
        EXPECT_NEAR(std::fabs(RightAscensionShift(a, alpha)), kPi, 1e-12);  // turned by 12 h
    }
}

// Whatever the coefficients, a correction either stays on the sky within the
// bound a model can mean, or fails and leaves its outputs alone.
TEST(PointingTermsEq, AbsurdModelsFailAndNoCorrectionLeavesTheSky) {
    struct Case {
        const char* Name;
        double TParamBasePOM_EQ::*Field;
        double Value;
        bool Applied;
    };
    const Case cases[] = {
        {"DCEC 1e9 (declination sent round the sky)", &TParamBasePOM_EQ::DCEC, 1e9, false},
        {"ID 7 (three and a half folds over the poles)", &TParamBasePOM_EQ::ID, 7.0, false},
        {"ID -3.5", &TParamBasePOM_EQ::ID, -3.5, false},
        {"IH 120.5 (arcseconds read as radians)", &TParamBasePOM_EQ::IH, 120.5, false},
        {"IH 0.5 (29°, beyond the bound)", &TParamBasePOM_EQ::IH, 0.5, false},
        {"CH 0.2", &TParamBasePOM_EQ::CH, 0.2, false},
        {"ID 0.17 (just under 10°)", &TParamBasePOM_EQ::ID, 0.17, true},
        {"IH 1e-3", &TParamBasePOM_EQ::IH, 1e-3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TParamBasePOM_EQ p;
        p.Latitude = 0.75;
        p.*c.Field = c.Value;
        int applied = 0, tried = 0;
        for (bool flip : {false, true}) {
            // Near a pole an hour-angle offset is a small shift on the sky, so
            // the refused ones are tried away from the poles; the applied ones
            // everywhere.
            for (double delta : {-1.5, -0.6, 0.0, 0.4, 1.2, 1.55}) {
                // At declination 1.55 an IH of 0.5 moves the place by only about 0.5 × cos 1.55 =
                // 0.01 rad, which is within the bound, so a refusal can't be expected there.
                if (!c.Applied && std::fabs(delta) > 1.0) continue;
                // Neither start value can be a valid result: 11 is above 2π and 22 is above π/2. A
                // failed call that wrote to its outputs would therefore show.
                double a = 11.0, d = 22.0;
                ++tried;
                const bool ok = CorrectForwardAtLst(p, flip, 0.3, 2.0, delta, a, d);
                if (!ok) {
                    EXPECT_EQ(a, 11.0);
                    EXPECT_EQ(d, 22.0);
                    continue;
                }
                ++applied;
                EXPECT_LE(std::fabs(d), kPi / 2);
                EXPECT_GE(a, 0.0);
                EXPECT_LT(a, kTwoPi);
                double ai = 0.0, di = 0.0;
                int iterations = 0;
                // The inverse is allowed to fail here; only a result it does return must lie on
                // the sky.
                if (CorrectInverseAtLst(p, flip, 0.3, a, d, ai, di, iterations)) {
                    EXPECT_LE(std::fabs(di), kPi / 2);
                }
            }
        }
        // All or nothing: an applied row must succeed in all 12 tries (two sides, six
        // declinations), and a refused row in none of its 6.
        EXPECT_EQ(applied, c.Applied ? tried : 0);
    }
}

TEST(PointingTermsEq, FoldOverPolesTakesAnyNumberOfTurns) {
    struct Case {
        double Delta, WantDelta;
        bool Turned;
    };
    // Whole turns drop out without touching the hour angle. A declination still beyond a pole is
    // then mirrored and the hour angle turned by half a turn: π + 0.2 becomes π - (π + 0.2) =
    // -0.2. Exactly ±π/2 is still on the sky and must stay unchanged.
    const Case cases[] = {
        {0.3, 0.3, false},           {kPi / 2, kPi / 2, false},         {-kPi / 2, -kPi / 2, false},
        {kPi / 2 + 0.1, kPi / 2 - 0.1, true}, {-kPi / 2 - 0.1, -kPi / 2 + 0.1, true},
        {0.3 + 2 * kTwoPi, 0.3, false}, {0.3 - 3 * kTwoPi, 0.3, false}, {kPi + 0.2, -0.2, true},
        {kPi / 2 + 0.1 + 5 * kTwoPi, kPi / 2 - 0.1, true},
    };
    for (const Case& c : cases) {
        double h = 1.0, d = c.Delta;
        FoldOverPoles(h, d);
        EXPECT_NEAR(d, c.WantDelta, 1e-12) << c.Delta;
        // The remainder brings the turn into -π to π, and the absolute value accepts a half turn
        // in either direction, since both reach the same hour angle.
        EXPECT_NEAR(std::fabs(std::remainder(h - 1.0, kTwoPi)), c.Turned ? kPi : 0.0, 1e-12) << c.Delta;
    }
    // Neighbouring doubles near 1e9 are about 1e-7 apart, so no exact declination is expected,
    // only one that lies between the poles.
    double h = 0.0, d = 1e9;
    FoldOverPoles(h, d);
    EXPECT_LE(std::fabs(d), kPi / 2);
}

TEST(PointingTermsEq, InverseUndoesForwardOverTheSky) {
    for (double phi : {-30.0 * kDeg, 44.0 * kDeg}) {
        const TParamBasePOM_EQ p = AllTerms(phi, 1.0);
        for (bool flip : {false, true}) {
            for (double lst : {0.0, 3.0}) {
                for (double alpha = 0.05; alpha < kTwoPi; alpha += 0.41) {
                    for (double dec = -85.0; dec <= 85.0; dec += 8.5) {
                        const double delta = dec * kDeg;
                        double aF = 0, dF = 0, aI = 0, dI = 0;
                        int iterations = 0;
                        ASSERT_TRUE(CorrectForwardAtLst(p, flip, lst, alpha, delta, aF, dF));
                        ASSERT_TRUE(CorrectInverseAtLst(p, flip, lst, aF, dF, aI, dI, iterations));
                        // A bound on convergence as well as on the result: an inverse with a wrong
                        // derivative could still reach the 1e-9 rad accuracy (about 0.0002
                        // arcseconds) but need many more steps.
                        EXPECT_LT(iterations, 20);
                        EXPECT_NEAR(RightAscensionShift(aI, alpha), 0.0, 1e-9) << alpha << " " << dec;
                        EXPECT_NEAR(dI, delta, 1e-9) << alpha << " " << dec;
                    }
                }
            }
        }
    }
}

TEST(PointingTermsEq, SingularModelInverseFailsWithoutTouchingOutputs) {
    TParamBasePOM_EQ p;
    // The slope of δ - sin δ is 1 - cos δ, which is 0 at δ = 0, so a Newton step there has nothing
    // to divide by.
    p.DCES = -1.0;  // δ' = δ − sin δ is flat at the equator
    double a = 11.0, d = 22.0;
    int iterations = -1;
    EXPECT_FALSE(CorrectInverseAtLst(p, false, 1.0, 0.5, 0.0, a, d, iterations));
    EXPECT_EQ(a, 11.0);
    EXPECT_EQ(d, 22.0);
    // The count starts at -1, so this shows that it is reported on failure too, unlike the place,
    // which stays untouched.
    EXPECT_GE(iterations, 1);
}

TEST(PointingTermsEq, NonFiniteInputGivesNoResult) {
    const TParamBasePOM_EQ p = AllTerms(0.7, 1.0);
    double a = 11.0, d = 22.0;
    int it = 0;
    EXPECT_FALSE(CorrectForwardAtLst(p, false, 1.0, std::nan(""), 0.2, a, d));
    EXPECT_FALSE(CorrectInverseAtLst(p, false, 1.0, 0.3, INFINITY, a, d, it));
    EXPECT_EQ(a, 11.0);
    EXPECT_EQ(d, 22.0);
}

// The plain difference is brought into the range above -π up to and including π. For the first
// case 0.001 - (2π - 0.002) = 0.003 - 2π, and adding a turn gives 0.003. A difference of exactly
// -π must read as +π, so the sign at half a turn says nothing about direction.
TEST(PointingTermsEq, RightAscensionShiftStaysWithinHalfATurn) {
    struct Case {
        double a, b, want;
    };
    const Case cases[] = {
        {0.001, kTwoPi - 0.002, 0.003},  // crossing 0h forwards
        {kTwoPi - 0.002, 0.001, -0.003},  // and backwards
        {1.0, 0.5, 0.5},
        {kPi, 0.0, kPi},   // half a turn reads +π
        {0.0, kPi, kPi},   // from either side
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RightAscensionShift(c.a, c.b), c.want, 1e-12) << c.a << " " << c.b;
    }
}

TEST(PointingTermsEq, ModelAngleTextTable) {
    struct Case {
        double arcsec;
        const char* text;
    };
    // The unit is chosen from the unrounded angle, and rounding to one decimal comes after: 3599
    // arcseconds are 59.98 minutes and print as 60.0 arcMin, not 1.0 °. The values 60 and 3600 sit
    // right on the switches, so the trip through radians must not drop them into the smaller unit.
    const Case cases[] = {
        {0.0, "0.0 arcSec"},
        {12.34, "12.3 arcSec"},
        {-12.36, "-12.4 arcSec"},
        {59.9, "59.9 arcSec"},
        {59.99, "60.0 arcSec"},  // below the switch, rounded by the format
        {60.0, "1.0 arcMin"},
        {-60.0, "-1.0 arcMin"},
        {90.0, "1.5 arcMin"},
        {3599.0, "60.0 arcMin"},
        {3600.0, "1.0 °"},
        {-7200.0, "-120.0 arcMin"},  // negative angles of a minute or more stay in minutes
        {9000.0, "2.5 °"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelAngleText(ArcsecToRad(c.arcsec)), c.text) << c.arcsec;
    }
}

}  // namespace
}  // namespace zarvik
