// Precession, nutation and obliquity against ERFA.
#include "foundations/astro/precession_nutation.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundations/astro/angle_units.h"

namespace zarvik {
namespace {

constexpr double kMas = 4.84813681109536e-9;  // one milliarcsecond in radians
constexpr double kMicroArcsec = kMas / 1000.0;

// About two hundred dates spread over two centuries around J2000, off the
// whole and half days so that no argument lines up by chance.
std::vector<double> DatesWithinTwoCenturies() {
    std::vector<double> dates;
    for (int i = 0; i < 200; ++i) dates.push_back(kJ2000 - 72000.0 + i * 723.4567 + 0.1234);
    return dates;
}

TEST(MeanObliquity, MatchesIau1980WithinTwoCenturies) {
    for (double jd : DatesWithinTwoCenturies()) {
        const TObliquity o = MeanObliquity(jd);
        EXPECT_NEAR(o.Epsilon, eraObl80(jd, 0.0), 1e-14) << jd;
        EXPECT_NEAR(o.CosEps, std::cos(o.Epsilon), 1e-15);
        EXPECT_NEAR(o.SinEps, std::sin(o.Epsilon), 1e-15);
    }
}

TEST(MeanObliquity, LongTermPolynomialJoinsTheShortOneAtTwoCenturies) {
    // Both forms describe the same obliquity: at the switch they agree to a
    // few hundredths of an arcsecond, and far out the long-term one stays sane.
    for (double t : {-2.0, 2.0}) {
        const double jd = kJ2000 + t * kDaysPerJulianCentury;
        const double shortForm = ArcsecToRad(84381.448 + t * (-46.815 + t * (-0.00059 + t * 0.001813)));
        EXPECT_NEAR(MeanObliquity(jd).Epsilon, shortForm, 0.05 * kMas * 1000.0) << t;
    }
    // Ten millennia ahead the obliquity is still between 22 and 24.5 degrees.
    const double far = MeanObliquity(kJ2000 + 100.0 * kDaysPerJulianCentury).Epsilon;
    EXPECT_GT(far, 22.0 * kDegToRad);
    EXPECT_LT(far, 24.5 * kDegToRad);
}

TEST(ComputeNutation, MatchesTheFullIau1980SeriesToMicroarcseconds) {
    // Any wrong coefficient of the table (0.1 mas steps) or rate (0.01 mas per
    // century) shows as a disagreement of at least a microarcsecond somewhere
    // over these dates, which reach three centuries out to weigh the rates.
    std::vector<double> dates = DatesWithinTwoCenturies();
    for (int i = 0; i < 40; ++i) dates.push_back(kJ2000 - 3.0 * kDaysPerJulianCentury + i * 2000.321);
    for (int i = 0; i < 40; ++i) dates.push_back(kJ2000 + 2.2 * kDaysPerJulianCentury + i * 2000.321);
    double worst = 0.0;
    for (double jd : dates) {
        double dpsi = 0.0, deps = 0.0;
        eraNut80(jd, 0.0, &dpsi, &deps);
        const TNutation n = ComputeNutation(jd);
        EXPECT_NEAR(n.DeltaPsi, dpsi, 0.2 * kMicroArcsec) << jd;
        EXPECT_NEAR(n.DeltaEps, deps, 0.2 * kMicroArcsec) << jd;
        worst = std::max({worst, std::fabs(n.DeltaPsi - dpsi), std::fabs(n.DeltaEps - deps)});
    }
    RecordProperty("worst_microarcsec", std::to_string(worst / kMicroArcsec));
}

TEST(ComputeNutation, PublishedCheckValues) {
    struct Case {
        double jd, dpsi_arcsec, deps_arcsec;
    };
    // Sums of the published series, and the worked example of a standard
    // textbook for 1987 April 10.
    for (const Case& c : {Case{2451545.0, -13.9234, -5.7738}, Case{2446895.5, -3.7878, 9.4425}}) {
        const TNutation n = ComputeNutation(c.jd);
        EXPECT_NEAR(RadToArcsec(n.DeltaPsi), c.dpsi_arcsec, 0.00006) << c.jd;
        EXPECT_NEAR(RadToArcsec(n.DeltaEps), c.deps_arcsec, 0.00006) << c.jd;
    }
}

TEST(ComputeNutation, RotationOfTheMeanToTheTrueEquatorMatchesErfaMatrix) {
    // The full rotation R1(-(ε+Δε)) R3(-Δψ) R1(ε) built from our angles is the
    // nutation matrix of the same theory.
    for (double jd : DatesWithinTwoCenturies()) {
        const TNutation n = ComputeNutation(jd);
        const double eps = MeanObliquity(jd).Epsilon;
        double r[3][3];
        eraIr(r);
        eraRx(eps, r);
        eraRz(-n.DeltaPsi, r);
        eraRx(-(eps + n.DeltaEps), r);
        double ref[3][3];
        eraNutm80(jd, 0.0, ref);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(r[i][j], ref[i][j], 1e-12) << jd;
    }
}

TEST(EquationOfEquinoxes, MatchesErfa) {
    for (double jd : DatesWithinTwoCenturies()) EXPECT_NEAR(EquationOfEquinoxes(jd), eraEqeq94(jd, 0.0), 3 * kMas) << jd;
}

TEST(PrecessionMatrix, MatchesIau1976WithinTwoCenturies) {
    for (double jd : DatesWithinTwoCenturies()) {
        double ref[3][3];
        eraPmat76(jd, 0.0, ref);
        const TMatrix3 m = PrecessionMatrixFromJ2000(jd);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(m[i][j], ref[i][j], 1e-12) << jd;
    }
}

TEST(PrecessionMatrix, IdentityAtJ2000AndOrthonormalEverywhere) {
    const TVector3 v = UnitVectorOfRADec(1.2, -0.4);
    EXPECT_EQ(PrecessFromJ2000(v, kJ2000), v);
    EXPECT_EQ(PrecessToJ2000(v, kJ2000), v);
    for (double t : {-30.0, -5.0, -2.01, 0.5, 1.99, 2.01, 5.0, 30.0}) {
        const double jd = kJ2000 + t * kDaysPerJulianCentury;
        const TMatrix3 m = PrecessionMatrixFromJ2000(jd);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const double dot = m[i][0] * m[j][0] + m[i][1] * m[j][1] + m[i][2] * m[j][2];
                EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-14) << t;
            }
        const TVector3 back = PrecessToJ2000(PrecessFromJ2000(v, jd), jd);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], v[i], 1e-14) << t;
    }
}

// Largest displacement, in arcseconds, between the directions two rotations
// give to a few test stars.
double WorstSeparationArcsec(const TMatrix3& m, double ref[3][3]) {
    double worst = 0.0;
    for (const auto& [ra, dec] : {std::pair{0.3, 0.2}, {2.0, -1.0}, {4.5, 1.3}}) {
        const TVector3 v = UnitVectorOfRADec(ra, dec);
        const TVector3 a = MultiplyMatrix(m, v);
        double pv[3] = {v[0], v[1], v[2]}, b[3];
        eraRxp(ref, pv, b);
        worst = std::max(worst, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
    }
    return RadToArcsec(worst);
}

TEST(PrecessionMatrix, LongTermRouteJoinsIau1976AndFollowsAModernModel) {
    // Beyond two centuries the ecliptic route takes over: it must continue the
    // IAU 1976 angles (which stay good to centiarcseconds for a few more
    // centuries) and stay within the known 0.3"/century drift of the 1976
    // precession rate from a modern long-term model.
    for (double t : {-5.0, -2.0001, 2.0001, 2.5, 5.0}) {
        const double jd = kJ2000 + t * kDaysPerJulianCentury;
        double iau76[3][3];
        eraPmat76(jd, 0.0, iau76);
        EXPECT_LT(WorstSeparationArcsec(PrecessionMatrixFromJ2000(jd), iau76), 0.02) << t;
    }
    for (double t : {-20.0, -10.0, -2.5, 2.5, 10.0, 20.0}) {
        const double jd = kJ2000 + t * kDaysPerJulianCentury;
        double ltp[3][3];
        eraLtp(2000.0 + 100.0 * t, ltp);
        EXPECT_LT(WorstSeparationArcsec(PrecessionMatrixFromJ2000(jd), ltp), 0.1 + 0.4 * std::fabs(t)) << t;
    }
}

TEST(ArcTanQuadrant, CoversEveryAxisAndQuadrant) {
    struct Case {
        double x, y, expected;
    };
    const Case cases[] = {
        {0.0, 0.0, 0.0},         {0.0, 1.0, kPi / 2},         {0.0, -1.0, 3 * kPi / 2},
        {1.0, 0.0, 0.0},         {-1.0, 0.0, -kPi},           {1.0, 1.0, kPi / 4},
        {-1.0, 1.0, 3 * kPi / 4}, {-1.0, -1.0, 5 * kPi / 4}, {1.0, -1.0, -kPi / 4},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ArcTanQuadrant(c.x, c.y), c.expected) << c.x << " " << c.y;
}

TEST(SinCosMultiples, RecurrenceMatchesDirectEvaluation) {
    const TSinCosMultiples m = SinCosMultiples(2.345, 4);
    for (int k = 0; k <= 4; ++k) {
        EXPECT_NEAR(m.Sin[k], std::sin(k * 2.345), 1e-15);
        EXPECT_NEAR(m.Cos[k], std::cos(k * 2.345), 1e-15);
    }
}

TEST(RADecOfVector, RoundTripsAndHandlesThePoles) {
    double ra = 0.0, dec = 0.0;
    for (const auto& [r, d] : {std::pair{0.0, 0.0}, {1e-9, 0.3}, {kPi, -0.2}, {kTwoPi - 1e-9, 1.5}}) {
        RADecOfVector(UnitVectorOfRADec(r, d), ra, dec);
        EXPECT_NEAR(ra, r, 1e-15);
        EXPECT_NEAR(dec, d, 1e-15);
    }
    RADecOfVector({0.0, 0.0, 1.0}, ra, dec);
    EXPECT_EQ(ra, 0.0);
    EXPECT_EQ(dec, kPi / 2);
}

}  // namespace
}  // namespace zarvik
