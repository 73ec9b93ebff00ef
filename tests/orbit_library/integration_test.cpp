// The element integrator: its tableau and orders, its step rules seen through
// an evaluation counter, and its result against a Cartesian integration of
// the same problem (scipy's DOP853, committed CSV).
#include "orbit_library/integration.h"

#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "orbit_library/body_position.h"
#include "orbit_library/elements.h"
#include "orbit_library/pendrax_loader.h"

namespace pendrax {
namespace {

constexpr double kPiD = std::numbers::pi;
constexpr double kDeg = kPiD / 180.0;
constexpr double kArcsec = kPiD / 648000.0;
constexpr Real kEpoch = 2459600.5L;

// An asteroid with its mean anomaly at the epoch, as the reference script has it.
Elements Body(double a, double e, double i, double w, double node, double m0, double a1 = 0, double a2 = 0) {
    const Real n = kGauss / (a * std::sqrt(static_cast<Real>(a)));
    return {kEpoch, kEpoch - m0 * kDeg / n, i * kDeg, w * kDeg, node * kDeg, e, a * (1 - e), 0.15, 10.0, 0.0,
            a1,     a2,                     0.0};
}

class Integrator : public ::testing::Test {
protected:
    void SetUp() override {
        ResetPerturberMasses();
        Counters() = {};
    }
    void TearDown() override { ResetPerturberMasses(); }
};

TEST(DormandPrince, TableauInvariants) {
    const DormandPrinceTableau& t = Tableau();
    for (int s = 1; s < 7; ++s) {
        Real row = 0.0L;
        for (int m = 0; m < s; ++m) row += t.a[s][m];
        EXPECT_NEAR(static_cast<double>(row), static_cast<double>(t.c[s]), 1e-18) << "row " << s;
    }
    Real sum_b = 0.0L, sum_err = 0.0L;
    for (int m = 0; m < 7; ++m) {
        sum_b += t.b[m];
        sum_err += t.error[m];
        if (m < 6) {
            EXPECT_EQ(t.a[6][m], t.b[m]) << "the seventh row is b";
        }
    }
    EXPECT_NEAR(static_cast<double>(sum_b), 1.0, 1e-18);
    EXPECT_NEAR(static_cast<double>(sum_err), 0.0, 1e-18);
    // Order conditions of the 5th-order weights up to order 5 for the
    // quadrature part: Σ b c^(q-1) = 1/q.
    for (int q = 1; q <= 5; ++q) {
        Real sum = 0.0L;
        for (int m = 0; m < 7; ++m) sum += t.b[m] * std::pow(t.c[m], q - 1);
        EXPECT_NEAR(static_cast<double>(sum), 1.0 / q, 1e-17) << q;
    }
    Real w0[7], w1[7];
    DenseWeights(0.0L, w0);
    DenseWeights(1.0L, w1);
    for (int m = 0; m < 7; ++m) {
        EXPECT_EQ(w0[m], 0.0L);
        EXPECT_NEAR(static_cast<double>(w1[m]), static_cast<double>(t.b[m]), 1e-17) << m;
    }
}

// One step of y' = y from y(0) = 1 with the library's tableau; also the dense
// value at θ and the embedded error estimate.
struct ExpStep {
    Real y1, dense, error;
};
ExpStep StepExp(Real h, Real theta) {
    const DormandPrinceTableau& t = Tableau();
    Real k[7];
    for (int s = 0; s < 7; ++s) {
        Real y = 1.0L;
        for (int m = 0; m < s; ++m) y += h * t.a[s][m] * k[m];
        k[s] = y;
    }
    ExpStep out{1.0L, 1.0L, 0.0L};
    Real w[7];
    DenseWeights(theta, w);
    for (int m = 0; m < 7; ++m) {
        out.y1 += h * t.b[m] * k[m];
        out.dense += h * w[m] * k[m];
        out.error += t.error[m] * k[m];
    }
    return out;
}

TEST(DormandPrince, OrderFiveOnExponentialGrowthAndOrderFourDenseOutput) {
    for (Real h : {0.2L, 0.1L}) {
        const ExpStep a = StepExp(h, 0.5L), b = StepExp(h / 2, 0.5L);
        // Local error of an order-p step falls as h^(p+1).
        const Real step_ratio = std::fabs(a.y1 - std::exp(h)) / std::fabs(b.y1 - std::exp(h / 2));
        const Real dense_ratio = std::fabs(a.dense - std::exp(h / 2)) / std::fabs(b.dense - std::exp(h / 4));
        EXPECT_NEAR(static_cast<double>(std::log2(step_ratio)), 6.0, 0.25) << static_cast<double>(h);
        EXPECT_NEAR(static_cast<double>(std::log2(dense_ratio)), 5.0, 0.25) << static_cast<double>(h);
        // The embedded estimate is of order 4: its rate falls as h^4.
        EXPECT_NEAR(static_cast<double>(std::log2(std::fabs(a.error / b.error))), 4.0, 0.25);
    }
}

TEST_F(Integrator, ZeroMassesKeepTheElements) {
    const Real none[8] = {};
    SetPerturberMasses(none);
    const Elements start = Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0);
    MET_ELEMENTS(start);
    INTEGRATION(kEpoch + 300.0L, -1.0L);
    const Elements end = LIT_ELEMENTS();
    EXPECT_EQ(end.epo, kEpoch + 300.0L);
    EXPECT_NEAR(static_cast<double>(end.c_i), static_cast<double>(start.c_i), 1e-13);
    EXPECT_NEAR(static_cast<double>(end.c_w), static_cast<double>(start.c_w), 1e-13);
    EXPECT_NEAR(static_cast<double>(end.c_o), static_cast<double>(start.c_o), 1e-13);
    EXPECT_NEAR(static_cast<double>(end.c_e), static_cast<double>(start.c_e), 1e-13);
    EXPECT_NEAR(static_cast<double>(end.c_q), static_cast<double>(start.c_q), 1e-12);
    // The perihelion time only moves by whole periods.
    const Real period = 2 * kPi / (kGauss / std::pow(start.c_q / (1 - start.c_e), 1.5L));
    const Real turns = (end.c_t - start.c_t) / period;
    EXPECT_NEAR(static_cast<double>(turns - std::round(turns)), 0.0, 1e-9);
    EXPECT_GT(Counters().accepted_steps, 0);
}

TEST_F(Integrator, FixedStepsTakeTheirCountAndATargetInsideTheLastStepIsFree) {
    MET_ELEMENTS(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
    INTEGRATION(kEpoch + 30.0L, 2.0L);
    EXPECT_EQ(Counters().accepted_steps, 15);
    EXPECT_EQ(Counters().rejected_steps, 0);
    EXPECT_EQ(Counters().error_estimates, 0);
    EXPECT_EQ(Counters().derivative_evaluations, 15 * 6);
    EXPECT_EQ(RememberedStep(), 2.0L);
    // Inside [28, 30]: dense output alone.
    INTEGRATION(kEpoch + 29.0L, 2.0L);
    EXPECT_EQ(Counters().derivative_evaluations, 15 * 6);
    EXPECT_EQ(LIT_ELEMENTS().epo, kEpoch + 29.0L);
    // A second call keeps the remembered 2-day step, whatever it asks.
    INTEGRATION(kEpoch + 60.0L, 5.0L);
    EXPECT_EQ(Counters().accepted_steps, 30);
}

TEST_F(Integrator, AutomaticStepsStartFromOneDayAndAreRemembered) {
    MET_ELEMENTS(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
    INTEGRATION(kEpoch, -1.0L);
    EXPECT_EQ(Counters().derivative_evaluations, 0);
    EXPECT_EQ(RememberedStep(), 1.0L);
    INTEGRATION(kEpoch + 100.0L, -1.0L);
    EXPECT_GT(Counters().error_estimates, 0);
    EXPECT_EQ(Counters().derivative_evaluations, 7 * (Counters().accepted_steps + Counters().rejected_steps));
    const Real remembered = RememberedStep();
    EXPECT_GT(remembered, 0.0L);
    EXPECT_LE(remembered, 15.0L);
    // A target behind restarts from the start of the last step.
    const long before = Counters().derivative_evaluations;
    INTEGRATION(kEpoch + 50.0L, -1.0L);
    EXPECT_GT(Counters().derivative_evaluations, before);
    EXPECT_EQ(LIT_ELEMENTS().epo, kEpoch + 50.0L);
}

TEST_F(Integrator, LandingAtTheEpochOnlyMovesThePerihelionTime) {
    const Elements start = Body(2.6, 0.18, 11.0, 140.0, 60.0, 250.0);
    MET_ELEMENTS(start);
    INTEGRATION(kEpoch, -1.0L);
    const Elements e = LIT_ELEMENTS();
    EXPECT_EQ(e.c_i, start.c_i);
    EXPECT_EQ(e.c_e, start.c_e);
    EXPECT_NEAR(static_cast<double>(e.c_q), static_cast<double>(start.c_q), 1e-15);
    const Real period = 2 * kPi / (kGauss / std::pow(start.c_q / (1 - start.c_e), 1.5L));
    EXPECT_NEAR(static_cast<double>(e.c_t - start.c_t), static_cast<double>(period), 1e-6)
        << "M = 250°: the nearest passage is the next one";
    EXPECT_LE(std::fabs(e.c_t - kEpoch), period / 2);
}

TEST_F(Integrator, NotIntegrableBodiesStayAsTheyAre) {
    Elements start = Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0);
    start.epo = 0.0L;
    MET_ELEMENTS(start);
    INTEGRATION(kEpoch + 100.0L, -1.0L);
    const Elements e = LIT_ELEMENTS();
    EXPECT_EQ(e.c_t, start.c_t);
    EXPECT_EQ(e.c_q, start.c_q);
    EXPECT_EQ(Counters().derivative_evaluations, 0);
    EXPECT_EQ(RememberedStep(), 1.0L);
}

TEST_F(Integrator, AfterLandingThePerihelionIsTheNearestPassage) {
    MET_ELEMENTS(Body(2.4, 0.5, 25.0, 200.0, 110.0, 340.0));
    for (Real days : {37.0L, 180.0L, 333.3L, -120.0L}) {
        INTEGRATION(kEpoch + days, -1.0L);
        const Elements e = LIT_ELEMENTS();
        const Real a = e.c_q / (1 - e.c_e);
        const Real n = kGauss / (2 * kPi * a * std::sqrt(a));  // revolutions per day
        EXPECT_LE(std::fabs(kEpoch + days - e.c_t), 1 / (2 * n) + 1e-9) << static_cast<double>(days);
    }
}

TEST_F(Integrator, TheNonGravitationalLawIsEvaluatedOnlyWhenAsked) {
    MET_ELEMENTS(Body(2.4, 0.5, 25.0, 200.0, 110.0, 340.0));
    INTEGRATION(kEpoch + 60.0L, -1.0L);
    EXPECT_EQ(Counters().g_evaluations, 0);
    Counters() = {};
    MET_ELEMENTS(Body(2.4, 0.5, 25.0, 200.0, 110.0, 340.0, 2.0, 0.3));
    INTEGRATION(kEpoch + 60.0L, -1.0L);
    EXPECT_GT(Counters().g_evaluations, 0);
    EXPECT_EQ(Counters().g_evaluations, Counters().derivative_evaluations);
}

// A radial push 1e8 times a comet's drives e beyond 1 within hours: fixed
// steps, which stay in the elements, stop at once; automatic steps carry the
// orbit on in rectangular coordinates and land on the open orbit.
TEST_F(Integrator, ElementsLeavingTheirDomainStopFixedStepsAndAreCarriedOnByAutomaticOnes) {
    Counters() = {};
    MET_ELEMENTS(Body(2.4, 0.5, 25.0, 200.0, 110.0, 340.0, 5.0e8, 0.0));
    INTEGRATION(kEpoch + 400.0L, 2.0L);
    Elements e = LIT_ELEMENTS();
    EXPECT_TRUE(std::isnan(static_cast<double>(e.c_e)));
    EXPECT_TRUE(std::isnan(static_cast<double>(e.c_q)));
    EXPECT_FALSE(INTEGRABLE());
    EXPECT_EQ(LastIntegrationFailure(), IntegrationFailure::OutOfDomain);
    BodyPlace p = COORD_OBJET(kEpoch + 400.0L);
    EXPECT_FALSE(std::isfinite(static_cast<double>(p.asc)) && std::isfinite(static_cast<double>(p.dist)));
    // Stopped at once, not after 400 000 steps of 0.001 day.
    EXPECT_LT(Counters().derivative_evaluations, 200);
    // And a further call without new elements does nothing.
    const long evaluations = Counters().derivative_evaluations;
    INTEGRATION(kEpoch + 500.0L, 2.0L);
    EXPECT_EQ(Counters().derivative_evaluations, evaluations);

    Counters() = {};
    MET_ELEMENTS(Body(2.4, 0.5, 25.0, 200.0, 110.0, 340.0, 5.0e8, 0.0));
    INTEGRATION(kEpoch + 400.0L, -1.0L);
    e = LIT_ELEMENTS();
    EXPECT_EQ(LastIntegrationFailure(), IntegrationFailure::None);
    EXPECT_EQ(FormOfLastStep(), IntegrationForm::Rectangular);
    EXPECT_TRUE(INTEGRABLE());
    EXPECT_GT(e.c_e, 1.0L);
    p = COORD_OBJET(kEpoch + 400.0L);
    EXPECT_TRUE(std::isfinite(static_cast<double>(p.asc)) && std::isfinite(static_cast<double>(p.dist)));
    EXPECT_GT(p.ray, 10.0L) << "pushed away from the Sun";
    EXPECT_LT(Counters().accepted_steps + Counters().rejected_steps, kIntegrationStepLimit);
}

// Targets no integration can reach in reasonable time, or that are no date,
// are refused as damaged elements are: non-finite elements, no longer
// integrable, and nothing integrated.
TEST_F(Integrator, AbsurdTargetsAndStepsAreRefusedWithoutIntegrating) {
    const Real kSpan = IntegrationSpanDays(2.6 * (1 - 0.18), 0.18);
    ASSERT_EQ(kSpan, 36525.0L);  // a main-belt asteroid: a century
    const Real inf = std::numeric_limits<Real>::infinity();
    const Real nan = std::numeric_limits<Real>::quiet_NaN();
    struct Case {
        const char* what;
        Real target, step;
    } cases[] = {
        {"+inf", inf, -1.0L},
        {"-inf", -inf, -1.0L},
        {"NaN target", nan, -1.0L},
        {"1e300", 1e300L, -1.0L},
        {"a million days on", kEpoch + 1e6L, -1.0L},
        {"just beyond the span ahead", kEpoch + kSpan + 1.0L, -1.0L},
        {"just beyond the span behind", kEpoch - kSpan - 1.0L, 2.0L},
        {"NaN step", kEpoch + 10.0L, nan},
        {"infinite step", kEpoch + 10.0L, inf},
    };
    for (const Case& c : cases) {
        Counters() = {};
        MET_ELEMENTS(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
        INTEGRATION(c.target, c.step);
        const Elements e = LIT_ELEMENTS();
        EXPECT_EQ(Counters().derivative_evaluations, 0) << c.what;
        EXPECT_FALSE(INTEGRABLE()) << c.what;
        EXPECT_TRUE(std::isnan(static_cast<double>(e.c_t)) && std::isnan(static_cast<double>(e.c_e)) &&
                    std::isnan(static_cast<double>(e.c_q)))
            << c.what;
        const BodyPlace p = COORD_OBJET(kEpoch);
        EXPECT_FALSE(std::isfinite(static_cast<double>(p.asc)) && std::isfinite(static_cast<double>(p.dist)))
            << c.what;
    }
    // Within the span, from an integrated state as well as from the epoch.
    MET_ELEMENTS(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
    INTEGRATION(kEpoch + 200.0L, -1.0L);
    INTEGRATION(kEpoch - 150.0L, -1.0L);
    EXPECT_TRUE(INTEGRABLE());
    EXPECT_TRUE(std::isfinite(static_cast<double>(LIT_ELEMENTS().c_e)));
}

// The span of each kind of orbit: a century for periods up to 20 years, ten
// years beyond, and a step budget that a century of the short periods fits
// in. The steps a decade take stay as they were in the first one (the
// perihelion time is kept near the steps' dates), so a century is ten
// decades' worth of steps.
TEST_F(Integrator, ACenturyOfAShortPeriodOrbitFitsTheStepBudget) {
    EXPECT_EQ(IntegrationSpanYears(2.77 * (1 - 0.076), 0.076), 100.0);  // main belt
    EXPECT_EQ(IntegrationSpanYears(0.336, 0.848), 100.0);               // Jupiter-family
    EXPECT_EQ(IntegrationSpanYears(1.0, 0.97), 10.0);                   // 190-year period
    EXPECT_EQ(IntegrationSpanYears(1.0, 0.9975), 10.0);                 // near-parabolic
    EXPECT_EQ(IntegrationSpanYears(1.0, 1.0), 10.0);
    const struct {
        const char* what;
        Elements body;
    } kinds[] = {{"main belt", Body(2.77, 0.076, 10.6, 73.6, 80.3, 77.4)},
                 {"Jupiter-family", Body(2.215, 0.8483, 11.78, 186.5, 334.57, 10.0)}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.what);
        MET_ELEMENTS(k.body);
        long decade[2];
        for (int d = 0; d < 2; ++d) {
            Counters() = {};
            INTEGRATION(kEpoch + (d + 1) * 3652.5L, -1.0L);
            ASSERT_TRUE(INTEGRABLE());
            decade[d] = Counters().accepted_steps + Counters().rejected_steps;
        }
        std::printf("%s: %ld then %ld steps a decade\n", k.what, decade[0], decade[1]);
        EXPECT_LT(decade[1], 1.05 * decade[0]);
        EXPECT_LT(10 * std::max(decade[0], decade[1]), 0.95 * kIntegrationStepLimit);
    }
}

// The step control's measure: the place change that element changes make,
// to first order, against the two-body places themselves. The changes are
// taken one by one and together in the proportions a step's errors have for
// a long period (T and a tied): what a sum of separate bounds would overstate
// by orders of magnitude.
TEST(PlaceError, IsTheChangeOfTheTwoBodyPlace) {
    const struct {
        const char* what;
        double a, e;
    } orbits[] = {{"main belt", 2.77, 0.076}, {"Trojan", 5.2, 0.08}, {"Jupiter-family", 3.3, 0.55},
                  {"long period", 2500.0, 0.9996}, {"a of 250 000 AU", 250000.0, 0.99999}};
    const Real t = kEpoch + 40.0L;
    for (const auto& o : orbits) {
        const Real y[kElementCount] = {kEpoch - 10.0L, 0.3L, 1.1L, 2.2L, o.e, o.a};
        auto place = [&](const Real (&el)[kElementCount]) {
            MET_ELEMENTS({kEpoch, el[kElT], el[kElI], el[kElW], el[kElO], el[kElE], el[kElA] * (1 - el[kElE]), 0.15, 10,
                          0, 0, 0, 0});
            return POSITION_HELIO(0, t);
        };
        const Vector3 p0 = place(y);
        const double scale = o.a > 100 ? 1e-9 : 1e-7;
        // T, i, ω, Ω, e, a one by one, then T and a as a long period ties them.
        Real changes[7][kElementCount] = {};
        for (int j = 0; j < kElementCount; ++j) changes[j][j] = scale * (j == kElA ? o.a : j == kElE ? 1e-3 : 1.0);
        changes[6][kElA] = scale * o.a;
        changes[6][kElT] = -1.5L * (t - y[kElT]) * scale;  // keeps the mean anomaly
        for (const auto& dy : changes) {
            Real moved[kElementCount];
            for (int j = 0; j < kElementCount; ++j) moved[j] = y[j] + dy[j];
            const Vector3 p1 = place(moved);
            const double actual = std::hypot(static_cast<double>(p1.x - p0.x), static_cast<double>(p1.y - p0.y),
                                             static_cast<double>(p1.z - p0.z));
            const double estimate = static_cast<double>(PlaceError(y, dy, t));
            SCOPED_TRACE(o.what);
            // The tilt is bounded by the sum of two turns, not combined: at
            // most a factor √2 above.
            EXPECT_GT(estimate, 0.99 * actual);
            EXPECT_LT(estimate, 1.45 * actual + 1e-13);
        }
    }
}

TEST_F(Integrator, TheStepCountOfOneCallIsCapped) {
    SetIntegrationStepLimit(100);
    MET_ELEMENTS(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
    INTEGRATION(kEpoch + 10.0L, 0.01L);  // would take 1000 fixed steps
    const long evaluations = Counters().derivative_evaluations;
    ResetIntegrationStepLimit();
    EXPECT_EQ(Counters().accepted_steps, 100);
    EXPECT_EQ(evaluations, 600);
    EXPECT_FALSE(INTEGRABLE());
    EXPECT_TRUE(std::isnan(static_cast<double>(LIT_ELEMENTS().c_e)));
    // The limit is per call: an integration that needs fewer steps lands.
    MET_ELEMENTS(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
    SetIntegrationStepLimit(100);
    INTEGRATION(kEpoch + 0.5L, 0.01L);
    ResetIntegrationStepLimit();
    EXPECT_TRUE(INTEGRABLE());
    EXPECT_EQ(LIT_ELEMENTS().epo, kEpoch + 0.5L);
}

// The zonal potential U = −μ J2 R² (3 cos²θ − 1) / (2ρ³) of a planet whose
// equator has the given node and inclination in the integration frame, at the
// body's position s relative to the planet.
Real ZonalPotential(const Real (&s)[3], Real mu_j2_r2, Real node_deg, Real incl_deg) {
    const Real cn = std::cos(node_deg * kDegree), sn = std::sin(node_deg * kDegree);
    const Real ci = std::cos(incl_deg * kDegree), si = std::sin(incl_deg * kDegree);
    const Real z = (s[0] * sn - s[1] * cn) * si + s[2] * ci;
    const Real rho = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    const Real c = z / rho;
    return -mu_j2_r2 * (3 * c * c - 1) / (2 * rho * rho * rho);
}

TEST(ZonalTerm, IsTheGradientOfTheJ2PotentialOnTheBody) {
    struct Planet {
        int index;
        Real inverse_mass, j2, radius_km, node_deg, incl_deg;
    } planets[] = {{3, 328900.5L, 0.00108263L, 6378.14L, 0.0L, 23.4392L},
                   {4, 3098710.0L, 0.001964L, 3397.2L, 47.172L, 1.85L},
                   {5, 1047.35L, 0.01475L, 71492.0L, 99.949L, 1.306L},
                   {6, 3498.0L, 0.01645L, 60268.0L, 168.8147L, 28.0679L}};
    ResetPerturberMasses();
    for (const Planet& p : planets) {
        const Real radius = p.radius_km / 149597870.0L;
        const Real mass = 1.0L / static_cast<Real>(static_cast<float>(p.inverse_mass));
        const Real k = 0.0002959122082855911L * mass * p.j2 * radius * radius;
        for (const Vector3& delta : {Vector3{0.001L, -0.002L, 0.0015L}, Vector3{-0.02L, 0.01L, -0.03L},
                                     Vector3{0.0L, 0.0L, 0.004L}, Vector3{0.003L, 0.004L, 0.0L}}) {
            const Vector3 a = J2Acceleration(p.index, delta);
            const Real s[3] = {-delta.x, -delta.y, -delta.z};
            const Real size = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
            Real grad[3];
            for (int j = 0; j < 3; ++j) {
                Real plus[3] = {s[0], s[1], s[2]}, minus[3] = {s[0], s[1], s[2]};
                const Real step = 1e-5L * size;
                plus[j] += step;
                minus[j] -= step;
                grad[j] = (ZonalPotential(plus, k, p.node_deg, p.incl_deg) -
                           ZonalPotential(minus, k, p.node_deg, p.incl_deg)) /
                          (2 * step);
            }
            const Real scale = std::sqrt(grad[0] * grad[0] + grad[1] * grad[1] + grad[2] * grad[2]);
            EXPECT_NEAR(static_cast<double>(a.x / scale), static_cast<double>(grad[0] / scale), 1e-8) << p.index;
            EXPECT_NEAR(static_cast<double>(a.y / scale), static_cast<double>(grad[1] / scale), 1e-8) << p.index;
            EXPECT_NEAR(static_cast<double>(a.z / scale), static_cast<double>(grad[2] / scale), 1e-8) << p.index;
        }
    }
}

// The reference: body, jd, x, y, z (J2000 equatorial, AU).
std::map<std::string, std::vector<std::array<double, 4>>> ReadReference() {
    std::map<std::string, std::vector<std::array<double, 4>>> out;
    std::ifstream in(std::string(ORBIT_TEST_DATA_DIR) + "/integration_reference.csv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("body,", 0) == 0) continue;
        std::istringstream fields(line);
        std::string name, cell;
        std::getline(fields, name, ',');
        std::array<double, 4> row{};
        for (double& v : row) {
            std::getline(fields, cell, ',');
            v = std::stod(cell);
        }
        out[name].push_back(row);
    }
    return out;
}

void J2000Position(Real t, double out[3]) {
    Vector3 p = POSITION_HELIO(0, t);
    PRECESSION_XYZ(p.x, p.y, p.z, t, 2451545.0L);
    out[0] = static_cast<double>(p.x);
    out[1] = static_cast<double>(p.y);
    out[2] = static_cast<double>(p.z);
}

TEST_F(Integrator, MatchesTheCartesianIntegrationOver400Days) {
    const auto reference = ReadReference();
    ASSERT_EQ(reference.size(), 3u);
    struct Case {
        const char* name;
        Elements elements;
        double tolerance_arcsec;  // measured: 0.000003" at most, 1.8e-11 AU
    } cases[] = {
        {"asteroid", Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0), 0.001},
        {"comet", Body(2.4, 0.5, 25.0, 200.0, 110.0, 340.0, 2.0, 0.3), 0.001},
        {"comet_no_ng", Body(2.4, 0.5, 25.0, 200.0, 110.0, 340.0), 0.001},
    };
    for (const Case& c : cases) {
        const auto& rows = reference.at(c.name);
        ASSERT_EQ(rows.size(), 17u) << c.name;
        MET_ELEMENTS(c.elements);
        double worst = 0.0, worst_jd = 0.0, worst_two_body = 0.0, worst_r = 0.0;
        for (const auto& row : rows) {
            INTEGRATION(row[0], -1.0L);
            double ours[3];
            J2000Position(row[0], ours);
            const double sep = eraSepp(ours, const_cast<double*>(&row[1])) / kArcsec;
            if (sep > worst) worst = sep, worst_jd = row[0];
            worst_r = std::max(worst_r, std::fabs(eraPm(ours) - eraPm(const_cast<double*>(&row[1]))));
        }
        // Without the integration the place is far off: the test has teeth.
        MET_ELEMENTS(c.elements);
        const auto& last = rows.back();
        double two_body[3];
        J2000Position(last[0], two_body);
        worst_two_body = eraSepp(two_body, const_cast<double*>(&last[1])) / kArcsec;
        std::printf("%s: worst %.6f\" at JD %.1f, distance %.3g AU; two-body at the end %.1f\"\n", c.name, worst,
                    worst_jd, worst_r, worst_two_body);
        EXPECT_LT(worst, c.tolerance_arcsec) << c.name << " worst at JD " << worst_jd;
        EXPECT_GT(worst_two_body, 20 * worst) << c.name;
    }
}

TEST(Perturbers, TheCommittedPositionsAreStillTheLibrarys) {
    std::ifstream in(std::string(ORBIT_TEST_DATA_DIR) + "/perturbers_j2000.csv");
    std::string line;
    std::getline(in, line);
    int checked = 0;
    for (int k = 0; std::getline(in, line); ++k) {
        if (k % 97 != 0) continue;
        std::istringstream fields(line);
        std::string cell;
        std::getline(fields, cell, ',');
        const double jd = std::stod(cell);
        const PerturberPositions& pos = POSITIONS_DES_PLANETES(jd);
        for (const Vector3& v : pos.position) {
            for (Real want : {v.x, v.y, v.z}) {
                std::getline(fields, cell, ',');
                EXPECT_NEAR(std::stod(cell), static_cast<double>(want), 1e-12) << jd;
            }
        }
        ++checked;
    }
    EXPECT_GT(checked, 5);
}

}  // namespace
}  // namespace pendrax

namespace pendrax {
namespace {

TEST(IntegrationExport, TheLoadedLibraryIntegratesAsItsUnitsDo) {
    pendrax_test::LoadedPendrax lib;
    const Elements e = Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0);
    lib.met_elements(static_cast<double>(e.epo), static_cast<double>(e.c_t), static_cast<double>(e.c_i),
                     static_cast<double>(e.c_w), static_cast<double>(e.c_o), static_cast<double>(e.c_e),
                     static_cast<double>(e.c_q), 0.15, 10.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_TRUE(lib.integrable());
    lib.integration(static_cast<double>(kEpoch) + 120.0, -1.0);
    double v[6];
    lib.coord_objet(static_cast<double>(kEpoch) + 120.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    const auto read = pendrax_test::ReadElements(lib);
    EXPECT_EQ(read.v[0], static_cast<double>(kEpoch) + 120.0);

    ResetPerturberMasses();
    Elements same = e;
    for (Real* field : {&same.epo, &same.c_t, &same.c_i, &same.c_w, &same.c_o, &same.c_e, &same.c_q}) {
        *field = static_cast<double>(*field);
    }
    MET_ELEMENTS(same);
    INTEGRATION(kEpoch + 120.0L, -1.0L);
    const BodyPlace p = COORD_OBJET(kEpoch + 120.0L);
    EXPECT_NEAR(v[0], static_cast<double>(p.asc), 1e-12);
    EXPECT_NEAR(v[1], static_cast<double>(p.dec), 1e-12);
    EXPECT_NEAR(v[2], static_cast<double>(p.dist), 1e-12);
}

TEST(IntegrationExport, ANaNTargetLeavesTheBodyDamagedNotIntegrable) {
    pendrax_test::LoadedPendrax lib;
    const Elements e = Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0);
    lib.met_elements(static_cast<double>(e.epo), static_cast<double>(e.c_t), static_cast<double>(e.c_i),
                     static_cast<double>(e.c_w), static_cast<double>(e.c_o), static_cast<double>(e.c_e),
                     static_cast<double>(e.c_q), 0.15, 10.0, 0.0, 0.0, 0.0, 0.0);
    lib.integration(std::numeric_limits<double>::quiet_NaN(), -1.0);
    EXPECT_FALSE(lib.integrable());
    const auto read = pendrax_test::ReadElements(lib);
    for (int k : {1, 2, 3, 4, 5, 6}) EXPECT_TRUE(std::isnan(read.v[k])) << k;
}

}  // namespace
}  // namespace pendrax

namespace pendrax {
namespace {

// Elements (T, i, ω, Ω, e, a) of a body at perihelion at t, on the J2000
// ecliptic direction of the Earth, `offset` AU beyond it.
void BesideTheEarth(Real t, Real offset, Real (&y)[kElementCount]) {
    const Vector3 earth = POSITIONS_DES_PLANETES(t).position[2];
    constexpr Real kEps = 0.4090928040284035L;
    const Real ey = earth.y * std::cos(kEps) + earth.z * std::sin(kEps);
    const Real lambda = std::atan2(ey, earth.x);
    const Real distance = std::sqrt(earth.x * earth.x + earth.y * earth.y + earth.z * earth.z);
    const Real e = 0.2L;
    y[kElT] = t;
    y[kElI] = 10.0L * kDegree;
    y[kElW] = 0.0L;
    y[kElO] = lambda;
    y[kElE] = e;
    y[kElA] = (distance + offset) / (1 - e);
}

TEST(ZonalTerm, AppliesOnlyOnceTheStepHasEnteredASphereOfInfluence) {
    ResetPerturberMasses();
    const Real t = 2459700.5L;
    Real inside[kElementCount], near[kElementCount], far[kElementCount];
    BesideTheEarth(t, 0.004L, inside);  // within the Earth's 0.00619 AU
    BesideTheEarth(t, 0.02L, near);     // within five radii, outside the sphere
    BesideTheEarth(t, 0.2L, far);
    Real dy_far[kElementCount], dy_near[kElementCount], dy_inside[kElementCount], dy_near_after[kElementCount];

    ResetCloseApproach();
    DERIVEES_GAUSS(t, far, dy_far);
    EXPECT_EQ(CloseApproachOfStep().planet, 0);

    DERIVEES_GAUSS(t, near, dy_near);
    EXPECT_EQ(CloseApproachOfStep().planet, 3);
    EXPECT_NEAR(static_cast<double>(CloseApproachOfStep().largest_ratio), 0.00619 / 0.02, 2e-4);

    DERIVEES_GAUSS(t, inside, dy_inside);
    EXPECT_GT(CloseApproachOfStep().largest_ratio, 1.0L);

    // The same near state again: the step has now been inside a sphere, so
    // the Earth's J2 joins, a small change on top of the point mass.
    DERIVEES_GAUSS(t, near, dy_near_after);
    for (int j = 0; j < kElementCount; ++j) {
        const Real change = std::fabs(dy_near_after[j] - dy_near[j]);
        EXPECT_LT(change, 1e-3L * std::fabs(dy_near[j]) + 1e-30L) << j;
    }
    Real total_change = 0.0L;
    for (int j = 0; j < kElementCount; ++j) total_change += std::fabs(dy_near_after[j] - dy_near[j]);
    EXPECT_GT(total_change, 0.0L);
    ResetCloseApproach();
}

}  // namespace
}  // namespace pendrax

namespace pendrax {
namespace {

// Bodies whose osculating elements break down, against a Cartesian
// integration of the same forces by another integrator (scipy's DOP853,
// scripts/gen_encounter_reference.py, committed CSV): their elements at the
// epoch, the reference's own convergence (AU) and their J2000 places.
struct EncounterBody {
    Elements elements{};
    double convergence = 0.0;
    std::vector<std::array<double, 4>> places;
    // Where the path enters a planet: the date, the planet, and the two
    // reference runs' difference (days).
    std::array<double, 3> entry{};
};

std::map<std::string, EncounterBody> ReadEncounterReference() {
    std::map<std::string, EncounterBody> out;
    std::ifstream in(std::string(ORBIT_TEST_DATA_DIR) + "/encounter_reference.csv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string kind, name, cell;
        std::getline(fields, kind, ',');
        std::getline(fields, name, ',');
        std::vector<long double> v;
        while (std::getline(fields, cell, ',')) v.push_back(std::stold(cell));
        EncounterBody& b = out[name];
        if (kind == "elements" && v.size() == 7) {
            b.elements = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], 0.15, 10.0, 0.0, 0.0, 0.0, 0.0};
        } else if (kind == "convergence" && v.size() == 1) {
            b.convergence = static_cast<double>(v[0]);
        } else if (kind == "entry" && v.size() == 3) {
            b.entry = {static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2])};
        } else if (kind == "place" && v.size() == 4) {
            b.places.push_back({static_cast<double>(v[0]), static_cast<double>(v[1]), static_cast<double>(v[2]),
                                static_cast<double>(v[3])});
        }
    }
    return out;
}

// Angle (arcseconds) between the body's place and the reference's as seen
// from the Earth (the library's), and the distance from the Earth (AU).
struct SkyDifference {
    double arcsec, distance;
};
SkyDifference FromTheEarth(const std::array<double, 4>& want) {
    const Vector3 earth = POSITIONS_DES_PLANETES(want[0]).position[2];
    double ours[3];
    J2000Position(want[0], ours);
    double a[3] = {ours[0] - static_cast<double>(earth.x), ours[1] - static_cast<double>(earth.y),
                   ours[2] - static_cast<double>(earth.z)};
    double b[3] = {want[1] - static_cast<double>(earth.x), want[2] - static_cast<double>(earth.y),
                   want[3] - static_cast<double>(earth.z)};
    return {eraSepp(a, b) / kArcsec, eraPm(b)};
}

bool Landed() {
    const Elements e = LIT_ELEMENTS();
    return INTEGRABLE() && std::isfinite(static_cast<double>(e.c_e)) && std::isfinite(static_cast<double>(e.c_q));
}

// A near-Earth asteroid passing 0.00025 AU from the Earth (its heliocentric
// inclination dipping near 0) and a body passing 0.003 AU from Jupiter (its
// heliocentric eccentricity swinging above 1): each place integrated from the
// epoch agrees with the reference within 1", or within what the reference's
// own convergence allows.
TEST_F(Integrator, CloseApproachesKeepTheirPlaceThroughThePassage) {
    const auto reference = ReadEncounterReference();
    for (const char* name : {"earth_approach", "jupiter_flyby"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(reference.count(name), 1u);
        const EncounterBody& body = reference.at(name);
        ASSERT_GE(body.places.size(), 4u);
        for (const auto& place : body.places) {
            MET_ELEMENTS(body.elements);
            ASSERT_TRUE(INTEGRABLE());
            INTEGRATION(place[0], -1.0L);
            ASSERT_TRUE(Landed()) << "JD " << place[0];
            const SkyDifference d = FromTheEarth(place);
            const double allowed = std::max(1.0, 3.0 * body.convergence / d.distance / kArcsec);
            std::printf("%s JD %.1f: %.6f\" at %.4f AU from the Earth\n", name, place[0], d.arcsec, d.distance);
            EXPECT_LT(d.arcsec, allowed) << "JD " << place[0];
        }
    }
}

// A path that would pass 2 880 km from the Earth's centre: its places before
// it reaches the Earth agree with the reference, and every date after it
// enters the Earth (the reference's date, to the minute) is a failure naming
// the impact and the Earth, never a place along the point-mass hyperbola
// through the Earth (once placed a year later).
TEST_F(Integrator, APathIntoTheEarthEndsThereWithAnImpact) {
    const auto reference = ReadEncounterReference();
    ASSERT_EQ(reference.count("earth_impact"), 1u);
    const EncounterBody& body = reference.at("earth_impact");
    ASSERT_GE(body.places.size(), 4u);
    ASSERT_EQ(body.entry[1], 3.0);
    for (const auto& place : body.places) {
        MET_ELEMENTS(body.elements);
        INTEGRATION(place[0], -1.0L);
        ASSERT_TRUE(Landed()) << "JD " << place[0];
        const SkyDifference d = FromTheEarth(place);
        EXPECT_LT(d.arcsec, std::max(1.0, 3.0 * body.convergence / d.distance / kArcsec)) << "JD " << place[0];
    }
    const double entry = body.entry[0];
    for (const double after : {1.0 / 1440.0, 0.01, 1.0, 30.0, 366.0, 370.0}) {
        SCOPED_TRACE(after);
        MET_ELEMENTS(body.elements);
        INTEGRATION(entry + after, -1.0L);
        EXPECT_FALSE(Landed());
        EXPECT_EQ(LastIntegrationFailure(), IntegrationFailure::Impact)
            << IntegrationFailureText(LastIntegrationFailure());
        EXPECT_EQ(LastIntegrationStop().planet, 3);
        EXPECT_NEAR(static_cast<double>(LastIntegrationStop().date), entry, 1.0 / 1440.0);
        const BodyPlace p = COORD_OBJET(entry + after);
        EXPECT_FALSE(std::isfinite(static_cast<double>(p.asc)) && std::isfinite(static_cast<double>(p.dist)));
    }
    // A minute before the entry the body is still above the ground.
    MET_ELEMENTS(body.elements);
    INTEGRATION(entry - 1.0 / 1440.0, -1.0L);
    EXPECT_TRUE(Landed());
}

// The place of a reference body integrated in one call from its epoch: it
// lands and agrees with the reference within 1", or what the reference's own
// convergence allows. Returns the call's steps (0: no landing).
long PlaceInOneCall(const EncounterBody& body, const std::array<double, 4>& place, double& worst) {
    MET_ELEMENTS(body.elements);
    EXPECT_TRUE(INTEGRABLE());
    Counters() = {};
    INTEGRATION(place[0], -1.0L);
    const long steps = Counters().accepted_steps + Counters().rejected_steps;
    if (!Landed()) {
        ADD_FAILURE() << "JD " << place[0] << ": " << IntegrationFailureText(LastIntegrationFailure()) << " after "
                      << steps << " steps";
        return 0;
    }
    const SkyDifference d = FromTheEarth(place);
    worst = std::max(worst, d.arcsec);
    EXPECT_LT(d.arcsec, std::max(1.0, 3.0 * body.convergence / d.distance / kArcsec)) << "JD " << place[0];
    std::printf("  JD %.2f (%+.0f d): %.4f\" at %.5f AU from the Earth, %ld steps\n", place[0],
                place[0] - static_cast<double>(body.elements.epo), d.arcsec, d.distance, steps);
    return steps;
}

// A body temporarily captured by the Earth (bound 0.004 AU from it at 0.3
// km/s, and near it for the 800 days the reference follows), placed a year
// and more either side of its epoch, each in one call: each lands, within a
// budget bounded by the time spent near the Earth (it once ran out of its
// 30 000 steps some ten months on).
TEST_F(Integrator, ABodyCapturedByTheEarthIsPlacedAYearFromItsEpoch) {
    const auto reference = ReadEncounterReference();
    ASSERT_EQ(reference.count("minimoon"), 1u);
    const EncounterBody& body = reference.at("minimoon");
    double worst = 0.0;
    long most = 0;
    for (const auto& place : body.places) {
        const double days = std::fabs(place[0] - static_cast<double>(body.elements.epo));
        if (days < 365.0) continue;
        const long steps = PlaceInOneCall(body, place, worst);
        EXPECT_LT(steps, IntegrationStepBudget(days, days));
        most = std::max(most, steps);
    }
    std::printf("captured body: worst %.4f\", at most %ld steps\n", worst, most);
    EXPECT_GT(most, 0);
}

// Retrograde orbits near 1 AU meet the Earth twice a year at 60 km/s: each
// reaches the end of its century on the side given, in one call, within the
// budget its span states (they once ran out of the 30 000 steps inside it),
// and within the cost the library states for its kind from its record alone,
// before the body is given to it or any date asked.
void RetrogradeOrbitsReachTheirCentury(int side) {
    const auto reference = ReadEncounterReference();
    double worst = 0.0;
    for (const char* name : {"retro_0", "retro_1", "retro_2"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(reference.count(name), 1u);
        const EncounterBody& body = reference.at(name);
        const double q = static_cast<double>(body.elements.c_q), e = static_cast<double>(body.elements.c_e);
        const IntegrationSpanStatement stated = StateIntegrationSpan(q, e, static_cast<double>(body.elements.c_i));
        ASSERT_EQ(IntegrationSpanYears(q, e), 100.0);
        EXPECT_TRUE(stated.retrogradeNearEarth);
        EXPECT_EQ(stated.years, 100.0);
        EXPECT_LE(stated.costSteps, stated.mostSteps);
        int found = 0;
        for (const auto& place : body.places) {
            if ((place[0] - static_cast<double>(body.elements.epo)) * side < 36525.0) continue;
            ++found;
            const long steps = PlaceInOneCall(body, place, worst);
            std::printf("%s: %ld steps for a century (the span's stated cost %.0f, most %.0f)\n", name, steps,
                        stated.costSteps, IntegrationSpanSteps(q, e));
            EXPECT_GT(steps, 0);
            EXPECT_LE(steps, stated.costSteps);
            EXPECT_LT(steps, IntegrationStepBudget(36525.0, 0.0));
        }
        EXPECT_EQ(found, 1);
    }
    std::printf("retrograde orbits: worst %.4f\"\n", worst);
}

TEST_F(Integrator, RetrogradeOrbitsNearTheEarthReachTheirCenturyAhead) { RetrogradeOrbitsReachTheirCentury(1); }

TEST_F(Integrator, RetrogradeOrbitsNearTheEarthReachTheirCenturyBack) { RetrogradeOrbitsReachTheirCentury(-1); }

// The kind of orbit the span's statement names is read from the record: the
// retrograde reference orbits are stated as meeting the Earth often, while
// their prograde twins (the same q and e, inclination 180 degrees less), the
// other reference bodies and retrograde orbits that do not reach the Earth's
// distance keep the statement of any orbit: the span, and its most as cost.
TEST(IntegrationSpan, OnlyRetrogradeOrbitsCrossingTheEarthsAreStatedAsMeetingItOften) {
    const auto reference = ReadEncounterReference();
    ASSERT_GE(reference.size(), 4u);
    const double kPi = std::acos(-1.0);
    for (const auto& [name, body] : reference) {
        SCOPED_TRACE(name);
        const double q = static_cast<double>(body.elements.c_q), e = static_cast<double>(body.elements.c_e);
        const double i = static_cast<double>(body.elements.c_i);
        const bool retro = name.rfind("retro_", 0) == 0;
        EXPECT_EQ(StateIntegrationSpan(q, e, i).retrogradeNearEarth, retro);
        const double prograde = i > kPi / 2 ? kPi - i : i;
        const IntegrationSpanStatement twin = StateIntegrationSpan(q, e, prograde);
        EXPECT_FALSE(twin.retrogradeNearEarth);
        EXPECT_EQ(twin.years, IntegrationSpanYears(q, e));
        EXPECT_EQ(twin.mostSteps, IntegrationSpanSteps(q, e));
        EXPECT_EQ(twin.costSteps, IntegrationSpanSteps(q, e));
        if (retro) {
            const IntegrationSpanStatement stated = StateIntegrationSpan(q, e, i);
            EXPECT_EQ(stated.years, twin.years);
            EXPECT_EQ(stated.mostSteps, twin.mostSteps);
            EXPECT_LT(stated.costSteps, twin.costSteps);
        }
    }
    // Retrograde, but wholly inside or outside the Earth's orbit, at the
    // edges of its range of distances, or of a period integrated ten years.
    const double i175 = 175.0 * kPi / 180.0;
    const struct {
        double q, e;
        bool meets;
    } cases[] = {{0.5, 0.2, false},  {1.2, 0.1, false},   {kEarthAphelionAU, 0.1, true}, {1.02, 0.1, false},
                 {0.7, 0.17, true},  {0.7, 0.16, false}, {0.59, 0.967, false} /* a Halley-type comet */};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "q " << c.q << " e " << c.e);
        EXPECT_EQ(RetrogradeNearEarth(c.q, c.e, i175), c.meets);
        EXPECT_FALSE(RetrogradeNearEarth(c.q, c.e, kPi - i175));
    }
    EXPECT_FALSE(RetrogradeNearEarth(0.95, 1.0, i175));  // open: no span of this kind
}

// Osculating elements an integration reached, as the program keeps them
// (doubles) to go on from.
Elements KeptAt(const Elements& from, Real date) {
    MET_ELEMENTS(from);
    INTEGRATION(date, -1.0L);
    Elements kept = LIT_ELEMENTS();
    for (Real* field : {&kept.epo, &kept.c_t, &kept.c_i, &kept.c_w, &kept.c_o, &kept.c_e, &kept.c_q})
        *field = static_cast<double>(*field);
    return kept;
}

// Retrograde orbits across the paths of Venus, Mercury and the Earth are
// stated from their record, before any date is asked, as of the costly kind
// (their prograde twins, and retrograde orbits between the planets' paths,
// are not); and the costliest of them (near-circular across Venus's path,
// and near 1 AU) reach the end of their century in one call within that
// stated cost and the budget (the first once stopped 80 years on at 59 328
// steps, its budget spent; the second took 80 000 steps against the 60 000
// stated). Their centuries back, and the other kinds, are measured by the
// orbit library's benchmark (bench/orbit_library).
TEST_F(Integrator, RetrogradeOrbitsAcrossTheInnerPlanetsPathsAreStatedAndReachTheirCentury) {
    const double deg = kPiD / 180.0;
    const struct {
        double q, e, i_deg;
        bool costly;
    } kinds[] = {{0.70, 0.04, 179.0, true},  {0.71, 0.03, 175.0, true},  {0.65, 0.10, 175.0, true},
                 {0.37, 0.03, 179.0, true},  {0.99, 0.01, 179.9, true},  {0.95, 0.20, 175.0, true},
                 {0.55, 0.10, 175.0, false}, {0.85, 0.05, 175.0, false}, {1.10, 0.10, 179.0, false}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(testing::Message() << "q " << k.q << " e " << k.e << " i " << k.i_deg);
        const IntegrationSpanStatement stated = StateIntegrationSpan(k.q, k.e, k.i_deg * deg);
        EXPECT_EQ(stated.retrogradeNearInnerPlanet, k.costly);
        EXPECT_EQ(stated.years, 100.0);
        EXPECT_EQ(stated.costSteps, k.costly ? kRetrogradeSpanSteps : stated.mostSteps);
        EXPECT_LE(stated.costSteps, stated.mostSteps);
        EXPECT_FALSE(StateIntegrationSpan(k.q, k.e, (180.0 - k.i_deg) * deg).retrogradeNearInnerPlanet);
    }
    for (const auto& k : {kinds[0], kinds[4]}) {
        SCOPED_TRACE(testing::Message() << "q " << k.q << " e " << k.e << " i " << k.i_deg);
        const IntegrationSpanStatement stated = StateIntegrationSpan(k.q, k.e, k.i_deg * deg);
        const Elements orbit{kEpoch, kEpoch, k.i_deg * kDegree, 30.0L * kDegree, 100.0L * kDegree, k.e, k.q,
                             0.15,   10.0,   0.0,               0.0,              0.0,               0.0};
        MET_ELEMENTS(orbit);
        Counters() = {};
        INTEGRATION(kEpoch + 36525.0L, -1.0L);
        const long steps = Counters().accepted_steps + Counters().rejected_steps;
        std::printf("retrograde q %.2f e %.2f i %.1f: %ld steps for a century (stated %.0f, budget %.0f)\n", k.q, k.e,
                    k.i_deg, steps, stated.costSteps, IntegrationStepBudget(36525.0, 0.0));
        EXPECT_TRUE(Landed()) << IntegrationFailureText(LastIntegrationFailure()) << " at "
                              << static_cast<double>(LastIntegrationStop().date - kEpoch) << " d";
        EXPECT_LE(steps, stated.costSteps);
    }
}

// A capture is followed for as long as the budget its steps earn near the
// planet lasts, whatever the stay: the captured body from its state 400 days
// before the epoch, within 0.005 AU of the Earth for the 800 days after, lands
// and agrees with the reference (it was once stopped at 730 days as a
// capture). A capture whose steps cost more than they earn (here with a day
// near a planet earning 40 steps, less than the 100 such a stay takes, and a
// base count of 5 000) is a failure naming the capture and the Earth, within
// the stay.
TEST_F(Integrator, ACaptureIsFollowedWhileItsBudgetLastsAndIsAFailureNamingItBeyond) {
    const auto reference = ReadEncounterReference();
    ASSERT_EQ(reference.count("minimoon"), 1u);
    const EncounterBody& body = reference.at("minimoon");
    const Elements early = KeptAt(body.elements, body.elements.epo - 400.0L);
    ASSERT_TRUE(std::isfinite(static_cast<double>(early.c_e)));
    double worst = 0.0;
    const std::array<double, 4>* last = nullptr;
    for (const auto& place : body.places) {
        if (place[0] > (last ? (*last)[0] : 0.0)) last = &place;
    }
    ASSERT_NE(last, nullptr);
    EncounterBody from_early = body;
    from_early.elements = early;
    const long steps = PlaceInOneCall(from_early, *last, worst);
    std::printf("captured body over 800 days: %.4f\", %ld steps\n", worst, steps);
    EXPECT_GT(steps, 0);

    MET_ELEMENTS(early);
    SetIntegrationStepLimit(5000, 40.0);
    INTEGRATION(early.epo + 800.0L, -1.0L);
    ResetIntegrationStepLimit();
    EXPECT_FALSE(Landed());
    EXPECT_EQ(LastIntegrationFailure(), IntegrationFailure::Capture) << IntegrationFailureText(LastIntegrationFailure());
    EXPECT_EQ(LastIntegrationStop().planet, 3);
    const double stopped = static_cast<double>(LastIntegrationStop().date - early.epo);
    std::printf("captured body, 40 steps a day near the Earth: stopped at %+.1f d\n", stopped);
    EXPECT_GT(stopped, 30.0);
    EXPECT_LT(stopped, 800.0);
}

// A body held by Jupiter (bound 0.05 AU from it at 5.0 km/s about it) for the
// years the reference follows it, a few steps a day: placed 700, 760 and
// 3 060 days on and 760 days back in one call from its epoch, and again going
// on from the state a first call kept at +700 days (as the program's rate
// computer does); each agrees with the reference, and the two ways with each
// other (it was once refused from +730 days on as a capture, while a call
// going on from a kept state landed).
TEST_F(Integrator, ABodyHeldByJupiterIsPlacedForYearsFromItsEpochOrAKeptState) {
    const auto reference = ReadEncounterReference();
    ASSERT_EQ(reference.count("jupiter_capture"), 1u);
    const EncounterBody& body = reference.at("jupiter_capture");
    ASSERT_EQ(body.places.size(), 4u);
    double worst = 0.0;
    const Elements kept = KeptAt(body.elements, body.elements.epo + 700.0L);
    ASSERT_TRUE(std::isfinite(static_cast<double>(kept.c_e)));
    for (const auto& place : body.places) {
        const double days = place[0] - static_cast<double>(body.elements.epo);
        SCOPED_TRACE(days);
        const long steps = PlaceInOneCall(body, place, worst);
        EXPECT_GT(steps, 0);
        EXPECT_LT(steps, IntegrationStepBudget(std::fabs(days), 0.0));
        if (steps == 0) continue;
        double fresh[3];
        J2000Position(place[0], fresh);
        if (days <= 700.0) continue;
        EncounterBody going_on = body;
        going_on.elements = kept;
        EXPECT_GT(PlaceInOneCall(going_on, place, worst), 0);
        double continued[3];
        J2000Position(place[0], continued);
        const double apart = std::hypot(fresh[0] - continued[0], fresh[1] - continued[1], fresh[2] - continued[2]);
        std::printf("  from the epoch and from +700 d: %.3g AU apart\n", apart);
        EXPECT_LT(apart, 1e-9);
    }
    std::printf("body held by Jupiter: worst %.4f\"\n", worst);
}

// A comet whose perihelion (0.003 AU) lies inside the Sun: its places before
// it reaches the Sun agree with the reference, and every date after it
// enters the Sun (the reference's date, to the minute) is a failure naming
// the impact and the Sun (planet 0), never a place on the point-mass path
// through the Sun (once placed after its perihelion), whether from the epoch
// or going on from a place a minute before the entry.
TEST_F(Integrator, APathIntoTheSunEndsThereWithAnImpact) {
    const auto reference = ReadEncounterReference();
    ASSERT_EQ(reference.count("sun_grazer"), 1u);
    const EncounterBody& body = reference.at("sun_grazer");
    ASSERT_GE(body.places.size(), 3u);
    ASSERT_EQ(body.entry[1], 0.0);
    ASSERT_LT(static_cast<double>(body.elements.c_q), static_cast<double>(SunRadius()));
    double worst = 0.0;
    for (const auto& place : body.places) EXPECT_GT(PlaceInOneCall(body, place, worst), 0);
    std::printf("sun-grazing comet before its entry: worst %.4f\"\n", worst);
    const double entry = body.entry[0];
    for (const bool going_on : {false, true}) {
        for (const double after : {1.0 / 1440.0, 0.01, 0.1, 1.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << (going_on ? "going on, " : "from the epoch, ") << after);
            MET_ELEMENTS(body.elements);
            if (going_on) {
                INTEGRATION(entry - 1.0 / 1440.0, -1.0L);
                ASSERT_TRUE(Landed());
            }
            INTEGRATION(entry + after, -1.0L);
            EXPECT_FALSE(Landed());
            EXPECT_EQ(LastIntegrationFailure(), IntegrationFailure::Impact)
                << IntegrationFailureText(LastIntegrationFailure());
            EXPECT_EQ(LastIntegrationStop().planet, 0);
            EXPECT_NEAR(static_cast<double>(LastIntegrationStop().date), entry, 1.0 / 1440.0);
            const BodyPlace p = COORD_OBJET(entry + after);
            EXPECT_FALSE(std::isfinite(static_cast<double>(p.asc)) && std::isfinite(static_cast<double>(p.dist)));
        }
    }
}

// Long-period comets of a = 250 000 AU in ten directions: where the planets
// carry the heliocentric 1/a through zero the osculating orbit turns
// hyperbolic; their places agree with the reference over the whole ten
// years either side of the epoch.
TEST_F(Integrator, LongPeriodCometsKeepTheirPlaceOverTheirSpan) {
    const auto reference = ReadEncounterReference();
    int comets = 0;
    double worst = 0.0;
    for (const auto& [name, body] : reference) {
        if (name.rfind("comet_", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++comets;
        ASSERT_EQ(body.places.size(), 12u);
        // Each side from the epoch, outwards, as one integration goes on.
        for (int side : {-1, 1}) {
            MET_ELEMENTS(body.elements);
            ASSERT_TRUE(INTEGRABLE());
            std::vector<std::array<double, 4>> places;
            for (const auto& p : body.places) {
                if ((p[0] - static_cast<double>(body.elements.epo)) * side > 0) places.push_back(p);
            }
            std::sort(places.begin(), places.end(), [&](const auto& a, const auto& b) { return a[0] * side < b[0] * side; });
            for (const auto& place : places) {
                INTEGRATION(place[0], -1.0L);
                ASSERT_TRUE(Landed()) << "JD " << place[0];
                const SkyDifference d = FromTheEarth(place);
                worst = std::max(worst, d.arcsec);
                const double allowed = std::max(0.01, 3.0 * body.convergence / d.distance / kArcsec);
                EXPECT_LT(d.arcsec, allowed) << "JD " << place[0];
            }
        }
    }
    EXPECT_EQ(comets, 10);
    std::printf("long-period comets: worst %.6f\"\n", worst);
}

// A comet of period 18 years and perihelion 0.5 AU reaches the end of its
// century within the step budget, whatever the orientation of its orbit.
TEST_F(Integrator, ACenturyOfAnEighteenYearCometFitsTheStepBudget) {
    const Real a = std::pow(18.0L, 2.0L / 3.0L), e = 1.0L - 0.5L / a;
    ASSERT_EQ(IntegrationSpanYears(0.5, static_cast<double>(e)), 100.0);
    for (int k : {1, 5}) {
        SCOPED_TRACE(k);
        const Elements comet{kEpoch, kEpoch + 300.0L * k, (5.0L + 20.0L * k) * kDegree, (30.0L + 47.0L * k) * kDegree,
                             (80.0L + 133.0L * k) * kDegree, e, 0.5L, 0.15, 10.0, 0.0, 0.0, 0.0, 0.0};
        Counters() = {};
        MET_ELEMENTS(comet);
        INTEGRATION(kEpoch + 36525.0L, -1.0L);
        const long steps = Counters().accepted_steps + Counters().rejected_steps;
        std::printf("18-year comet %d: %ld steps for its century\n", k, steps);
        EXPECT_TRUE(Landed());
        EXPECT_LT(steps, 0.8 * kIntegrationStepLimit);
    }
}

}  // namespace
}  // namespace pendrax

namespace pendrax {
namespace {

// A body 0.001 AU from the Earth heading straight at it hits the Earth some
// four hours later: a failure naming the impact, the Earth and the date,
// never a place (it once went on to the Earth's centre, where no step kept
// the error within the bound). Every other failure names its own reason.
TEST_F(Integrator, AFailureNamesItsReasonAndGivesNoPlace) {
    const Real t = kEpoch;
    const Vector3 earth = POSITIONS_DES_PLANETES(t).position[2];
    const Vector3 before = POSITIONS_DES_PLANETES(t - 0.01L).position[2];
    const Vector3 after = POSITIONS_DES_PLANETES(t + 0.01L).position[2];
    const Vector3 earth_v{(after.x - before.x) / 0.02L, (after.y - before.y) / 0.02L, (after.z - before.z) / 0.02L};
    // 10 km/s towards the Earth from 0.001 AU out of the ecliptic.
    const Real speed = 10.0L * 86400.0L / 149597870.0L;
    const Vector3 out{0.0L, -std::sin(0.4090928040284035L), std::cos(0.4090928040284035L)};
    const Real state[kElementCount] = {earth.x + 0.001L * out.x,         earth.y + 0.001L * out.y,
                                       earth.z + 0.001L * out.z,         earth_v.x - speed * out.x,
                                       earth_v.y - speed * out.y,        earth_v.z - speed * out.z};
    const OsculatingElements o = ElementsOfState(state, t);
    MET_ELEMENTS({t, o.c_t, o.c_i, o.c_w, o.c_o, o.c_e, o.c_q, 0.15, 10.0, 0.0, 0.0, 0.0, 0.0});
    ASSERT_TRUE(INTEGRABLE());
    INTEGRATION(t + 1.0L, -1.0L);
    EXPECT_EQ(LastIntegrationFailure(), IntegrationFailure::Impact)
        << IntegrationFailureText(LastIntegrationFailure());
    EXPECT_EQ(LastIntegrationStop().planet, 3);
    // 0.001 AU less the Earth's radius at 10 km/s and more as it falls.
    const double hours = static_cast<double>(LastIntegrationStop().date - t) * 24.0;
    EXPECT_GT(hours, 3.0);
    EXPECT_LT(hours, (0.001 * 149597870.0 - 6378.14) / 10.0 / 3600.0);
    EXPECT_FALSE(INTEGRABLE());
    EXPECT_TRUE(std::isnan(static_cast<double>(LIT_ELEMENTS().c_e)));
    const BodyPlace p = COORD_OBJET(t + 1.0L);
    EXPECT_FALSE(std::isfinite(static_cast<double>(p.asc)) && std::isfinite(static_cast<double>(p.dist)));

    const struct {
        Real target, step;
        long limit;
        IntegrationFailure why;
    } cases[] = {{kEpoch + 36526.0L, -1.0L, kIntegrationStepLimit, IntegrationFailure::BeyondTheSpan},
                 {std::numeric_limits<Real>::quiet_NaN(), -1.0L, kIntegrationStepLimit, IntegrationFailure::NotADate},
                 {kEpoch + 10.0L, 0.01L, 100, IntegrationFailure::StepLimit},
                 {kEpoch + 10.0L, -1.0L, kIntegrationStepLimit, IntegrationFailure::None}};
    for (const auto& c : cases) {
        MET_ELEMENTS(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
        SetIntegrationStepLimit(c.limit);
        INTEGRATION(c.target, c.step);
        ResetIntegrationStepLimit();
        EXPECT_EQ(LastIntegrationFailure(), c.why) << IntegrationFailureText(LastIntegrationFailure());
        EXPECT_EQ(*IntegrationFailureText(LastIntegrationFailure()) != '\0', c.why != IntegrationFailure::None);
    }
}

// The two-body conversions the rectangular form starts from and lands with:
// a state and its elements give each other back, for an ellipse, an orbit
// near a parabola, an open one and one in the ecliptic plane; and the
// universal two-body motion agrees with the library's own two-body places.
TEST(RectangularForm, ElementsAndStatesGiveEachOtherBack) {
    const struct {
        const char* what;
        Real q, e, i_deg;
        Real since_perihelion;
    } orbits[] = {{"main belt", 2.5L, 0.1L, 10.0L, 400.0L},
                  {"a of 250 000 AU", 1.2L, 1.0L - 1.2L / 250000.0L, 70.0L, -150.0L},
                  {"hyperbolic", 0.8L, 1.02L, 120.0L, 60.0L},
                  {"flat", 1.1L, 0.3L, 0.0L, 90.0L}};
    const Real t = kEpoch;
    for (const auto& o : orbits) {
        SCOPED_TRACE(o.what);
        MET_ELEMENTS({t, t - o.since_perihelion, o.i_deg * kDegree, 1.2L, 0.7L, o.e, o.q, 0.15, 10, 0, 0, 0, 0});
        // The library's two-body places about t give the state.
        Real state[kElementCount];
        const Real dt = 1e-3L;
        Vector3 p0 = POSITION_HELIO(0, t), pm = POSITION_HELIO(0, t - dt), pp = POSITION_HELIO(0, t + dt);
        PRECESSION_XYZ(p0.x, p0.y, p0.z, t, 2451545.0L);
        PRECESSION_XYZ(pm.x, pm.y, pm.z, t - dt, 2451545.0L);
        PRECESSION_XYZ(pp.x, pp.y, pp.z, t + dt, 2451545.0L);
        const Real sx[6] = {p0.x, p0.y, p0.z, (pp.x - pm.x) / (2 * dt), (pp.y - pm.y) / (2 * dt), (pp.z - pm.z) / (2 * dt)};
        for (int j = 0; j < kElementCount; ++j) state[j] = sx[j];
        const OsculatingElements back = ElementsOfState(state, t);
        EXPECT_NEAR(static_cast<double>(back.c_e), static_cast<double>(o.e), 1e-9);
        EXPECT_NEAR(static_cast<double>(back.c_q / o.q), 1.0, 1e-9);
        EXPECT_NEAR(static_cast<double>(back.c_i), static_cast<double>(o.i_deg * kDegree), 1e-9);
        EXPECT_NEAR(static_cast<double>(back.c_t - (t - o.since_perihelion)), 0.0, 1e-5);
        if (o.i_deg != 0.0L) {
            EXPECT_NEAR(static_cast<double>(back.c_w), 1.2, 1e-8);
            EXPECT_NEAR(static_cast<double>(back.c_o), 0.7, 1e-8);
        } else {
            EXPECT_NEAR(static_cast<double>(MODULO_2PI(back.c_w + back.c_o)), 1.9, 1e-8);
        }
        // Ten days of two-body motion against the library's place.
        Real later[kElementCount];
        ASSERT_TRUE(KeplerMotion(state, 10.0L, later));
        Vector3 p10 = POSITION_HELIO(0, t + 10.0L);
        PRECESSION_XYZ(p10.x, p10.y, p10.z, t + 10.0L, 2451545.0L);
        const double miss = std::hypot(static_cast<double>(later[kX] - p10.x), static_cast<double>(later[kY] - p10.y),
                                       static_cast<double>(later[kZ] - p10.z));
        EXPECT_LT(miss, 1e-9);
        if (o.e < 1.0L) {
            Real el[kElementCount] = {back.c_t, back.c_i, back.c_w, back.c_o, back.c_e, back.c_q / (1 - back.c_e)};
            Real again[kElementCount];
            StateOfElements(el, t, again);
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(static_cast<double>(again[j] - state[j]), 0.0, 1e-12) << j;
        }
    }
}

}  // namespace
}  // namespace pendrax

namespace pendrax {
namespace {

// The thirteen values of MET_ELEMENTS through the library's exports.
struct ExportElements {
    double v[13];
};

ExportElements FromElements(const Elements& e) {
    return {{static_cast<double>(e.epo), static_cast<double>(e.c_t), static_cast<double>(e.c_i),
             static_cast<double>(e.c_w), static_cast<double>(e.c_o), static_cast<double>(e.c_e),
             static_cast<double>(e.c_q), static_cast<double>(e.m_g), static_cast<double>(e.m_h),
             static_cast<double>(e.m_n), static_cast<double>(e.a_1), static_cast<double>(e.a_2),
             static_cast<double>(e.c_c)}};
}

void Give(const pendrax_test::LoadedPendrax& lib, const ExportElements& e) {
    const double* v = e.v;
    lib.met_elements(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12]);
}

bool FinitePlace(const pendrax_test::LoadedPendrax& lib, double jj) {
    double v[6];
    lib.coord_objet(jj, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// Elements with no place (a perihelion at or inside the Sun's centre, a
// negative eccentricity, a value that is not a number) are refused by
// MET_ELEMENTS itself: not integrable, the failure named (an orbit out of the
// domain of its equations, at the epoch given), before and after an
// integration is asked; never a place that is not a number with no failure
// named (q of 0 or less was once integrable, its place NaN and ECHEC 0).
TEST(IntegrationExport, ElementsWithoutAPlaceAreRefusedWithTheirFailureNamed) {
    pendrax_test::LoadedPendrax lib;
    const ExportElements good = FromElements(Body(2.6, 0.18, 11.0, 140.0, 60.0, 30.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        int field;
        double value;
    } cases[] = {{"q 0", 6, 0.0},           {"q -1", 6, -1.0},         {"q -1e-9", 6, -1e-9},
                 {"e -0.1", 5, -0.1},        {"epoch +inf", 0, inf},     {"epoch NaN", 0, nan},
                 {"T NaN", 1, nan},          {"i NaN", 2, nan},          {"w +inf", 3, inf},
                 {"node NaN", 4, nan},       {"e NaN", 5, nan},          {"q +inf", 6, inf},
                 {"A1 NaN", 10, nan},        {"A2 -inf", 11, -inf},      {"distance coefficient NaN", 12, nan}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A failure left by an earlier body is not this one's.
        Give(lib, good);
        double jj = -1;
        std::int16_t planet = -1;
        EXPECT_EQ(lib.echec_integration(&jj, &planet), 0);
        ExportElements bad = good;
        bad.v[c.field] = c.value;
        Give(lib, bad);
        EXPECT_FALSE(lib.integrable());
        EXPECT_EQ(lib.echec_integration(&jj, &planet), 5);
        EXPECT_EQ(planet, 0);
        EXPECT_EQ(jj, std::isfinite(bad.v[0]) ? bad.v[0] : 0.0);
        EXPECT_FALSE(FinitePlace(lib, bad.v[0] + 100.0));
        lib.integration(static_cast<double>(kEpoch) + 100.0, -1.0);
        EXPECT_EQ(lib.echec_integration(&jj, &planet), 5);
        EXPECT_FALSE(FinitePlace(lib, static_cast<double>(kEpoch) + 100.0));
    }
    // Orbits the library places but does not integrate keep their place, and
    // no failure: open, without epoch, in the ecliptic plane.
    for (const auto& [field, value] : {std::pair{5, 1.2}, std::pair{5, 1.0}, std::pair{0, 0.0}, std::pair{2, 0.0}}) {
        SCOPED_TRACE(testing::Message() << "field " << field << " = " << value);
        ExportElements other = good;
        other.v[field] = value;
        Give(lib, other);
        EXPECT_FALSE(lib.integrable());
        lib.integration(static_cast<double>(kEpoch) + 100.0, -1.0);
        double jj = -1;
        std::int16_t planet = -1;
        EXPECT_EQ(lib.echec_integration(&jj, &planet), 0);
        EXPECT_TRUE(FinitePlace(lib, static_cast<double>(kEpoch) + 100.0));
    }
}

// Elements drawn over the reference's domain (perihelia from 0.05 to 40 AU,
// elliptic and open orbits at any inclination, perihelion passages within a
// period of the epoch, targets within 400 days and the span), some of
// them damaged: through the exports a place is always finite, or the
// failure is named, never both and never neither.
TEST(IntegrationExport, FuzzedElementsGiveAFinitePlaceOrANamedFailure) {
    pendrax_test::LoadedPendrax lib;
    unsigned long long seed = 0x2545F4914F6CDD1DULL;
    auto uniform = [&seed](double lo, double hi) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        return lo + (hi - lo) * static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double damage[] = {0.0, -0.5, nan, std::numeric_limits<double>::infinity(), -1e-12};
    int placed = 0, named = 0;
    for (int k = 0; k < 120; ++k) {
        const double q = std::exp(uniform(std::log(0.05), std::log(40.0)));
        const double e = uniform(0.0, 1.0) < 0.85 ? uniform(0.0, 0.98) : uniform(0.98, 1.5);
        const double epoch = static_cast<double>(kEpoch) + std::floor(uniform(-20000.0, 20000.0));
        const double a = e < 1.0 ? q / (1.0 - e) : q;
        const double period = std::min(365.25 * a * std::sqrt(a), 40000.0);
        ExportElements el{{epoch, epoch + uniform(-0.5, 0.5) * period, uniform(0.0, kPiD), uniform(0.0, 2 * kPiD),
                           uniform(0.0, 2 * kPiD), e, q, 0.15, uniform(5.0, 20.0), 0.0, 0.0, 0.0, 0.0}};
        if (uniform(0.0, 1.0) < 0.25) {
            const int field = static_cast<int>(uniform(0.0, 7.0));
            el.v[field] = damage[static_cast<int>(uniform(0.0, 5.0))];
        }
        const double span = e > 0.0 && e < 1.0 && q > 0.0 ? IntegrationSpanDays(q, e) : 3652.5;
        const double target = epoch + uniform(-1.0, 1.0) * std::min(span, 400.0);
        SCOPED_TRACE(testing::Message() << "case " << k << ": epoch " << el.v[0] << " T " << el.v[1] << " i "
                                        << el.v[2] << " w " << el.v[3] << " node " << el.v[4] << " e " << el.v[5]
                                        << " q " << el.v[6] << ", target " << target);
        Give(lib, el);
        lib.integration(target, -1.0);
        double jj = 0;
        std::int16_t planet = 0;
        const int why = lib.echec_integration(&jj, &planet);
        const bool finite = FinitePlace(lib, target);
        EXPECT_NE(finite, why != 0) << "failure " << why;
        placed += finite;
        named += why != 0;
    }
    std::printf("fuzzed elements: %d placed, %d failures named\n", placed, named);
    EXPECT_GT(placed, 60);
    EXPECT_GT(named, 15);
}

}  // namespace
}  // namespace pendrax
