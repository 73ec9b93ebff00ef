// How far from its epoch of osculation an orbit is integrated, and at what
// cost. Header-only, so the host can name the span in its messages without
// calling into the library.
//
// The step control keeps the error one step makes in the body's place within
// half a millimetre (the place, not any one element: a long period's elements
// are strongly tied, and the perihelion time alone would ask for ever shorter
// steps as the period grows). A century takes about 13 500 steps for a
// main-belt asteroid or a Hilda, 18 000 for a near-Earth asteroid, 19 000 for
// a Jupiter Trojan (or one passing 0.00025 AU from the Earth), 16 000 to
// 17 000 for a Jupiter-family comet near the Sun, 15 500 for a comet of 18
// years and perihelion 0.5 AU; a close approach to Jupiter adds some
// hundreds. Ten years of a Halley-type or long-period comet take about 1 500
// (orbits beyond an eccentricity of 0.7 are integrated in rectangular
// coordinates), of a body passing 0.003 AU from Jupiter 5 500. Orbits that
// spend long near the Earth cost more: a century of a retrograde orbit near
// 1 AU (q 0.95-0.98, i 175-180°, meeting the Earth twice a year at 60 km/s)
// 38 000 to 55 000 steps, a body captured by the Earth some 100 a day while
// captured (39 000 for 400 days). Each step costs six dates of the eight
// planet theories, a fraction of a millisecond: the span of any kind fits in
// its step budget (below), seconds on one core.
#pragma once

#include <cmath>

namespace pendrax {

// Orbits of periods up to this are integrated over a century; longer ones
// (Halley-type and near-parabolic comets) over ten years.
inline constexpr double kShortPeriodYears = 20.0;
inline constexpr double kShortPeriodSpanYears = 100.0;
inline constexpr double kLongPeriodSpanYears = 10.0;

// The step budget of one INTEGRATION call (accepted and rejected steps)
// follows the orbit: kIntegrationStepLimit, plus kStepsPerDay for each day
// the integration has covered, plus kStepsPerDayNearPlanet for each day it
// has spent within kNearPlanetSpheres sphere-of-influence radii of a planet
// (up to kLongestStayNearPlanetDays of them).
// It is checked at every step, so an integration whose steps collapse (a
// runaway) stops after kIntegrationStepLimit steps without progress, while
// one that follows a body close to a planet for months (a temporary capture
// by the Earth takes some 90 steps a day) or meets the Earth twice a year for
// a century (a retrograde orbit near 1 AU: 38 000 to 55 000 steps) goes on.
// A stay inside one planet's sphere of influence longer than
// kLongestStayNearPlanetDays is a capture the integration does not follow: it
// stops there, naming the planet. Fixed
// steps have the base count alone, as their number is known beforehand.
inline constexpr long kIntegrationStepLimit = 30000;
inline constexpr double kStepsPerDay = 1.0;
inline constexpr double kStepsPerDayNearPlanet = 150.0;
inline constexpr double kNearPlanetSpheres = 3.0;
inline constexpr double kLongestStayNearPlanetDays = 730.0;

// The budget of an integration that has covered days, nearDays of them near
// a planet.
inline double IntegrationStepBudget(double days, double nearDays) {
    return static_cast<double>(kIntegrationStepLimit) + kStepsPerDay * days + kStepsPerDayNearPlanet * nearDays;
}

// Span in years of an orbit of perihelion distance q (AU) and eccentricity e
// (0 < e < 1); the long-period span for anything else.
inline double IntegrationSpanYears(double q, double e) {
    if (!(e > 0.0 && e < 1.0 && q > 0.0)) return kLongPeriodSpanYears;
    const double a = q / (1.0 - e);
    const double periodYears = a * std::sqrt(a);
    return periodYears <= kShortPeriodYears ? kShortPeriodSpanYears : kLongPeriodSpanYears;
}

inline double IntegrationSpanDays(double q, double e) { return IntegrationSpanYears(q, e) * 365.25; }

// The most steps one integration over the whole span of an orbit of
// perihelion distance q and eccentricity e may cost: its budget over the
// span, with the longest stay near a planet it follows. A century costs at
// most 176 000 steps (an ordinary one 13 500 to 19 000, a retrograde orbit
// near 1 AU up to 55 000), ten years 143 000.
inline double IntegrationSpanSteps(double q, double e) {
    return IntegrationStepBudget(IntegrationSpanDays(q, e), kLongestStayNearPlanetDays);
}

// The Earth's orbit runs from kEarthPerihelionAU to kEarthAphelionAU from the
// Sun. A retrograde orbit (inclination above 90 degrees) whose range of
// distances from the Sun, q to q (1 + e) / (1 - e), takes it in meets the
// Earth twice a year head-on, at some 60 km/s: its span costs far more than
// a prograde one's (a century of q 0.95-0.98, i 175-180 degrees: 38 600 to
// 54 700 steps, against some 18 000 for its prograde twin).
inline constexpr double kEarthPerihelionAU = 0.9833;
inline constexpr double kEarthAphelionAU = 1.0167;
inline constexpr double kRetrogradeNearEarthSpanSteps = 60000.0;

// Whether an elliptic orbit of perihelion distance q (AU), eccentricity e and
// inclination i (radians, to the ecliptic) is retrograde, crosses the Earth's
// orbit and is integrated over a century (a Halley-type comet meets the Earth
// once a period, its ten years cost little).
inline bool RetrogradeNearEarth(double q, double e, double i) {
    if (!(e > 0.0 && e < 1.0 && q > 0.0 && std::cos(i) < 0.0)) return false;
    if (IntegrationSpanYears(q, e) != kShortPeriodSpanYears) return false;
    const double aphelion = q * (1.0 + e) / (1.0 - e);
    return q <= kEarthAphelionAU && aphelion >= kEarthPerihelionAU;
}

// What the library states of an orbit's integration from its record alone,
// before any date is asked: its span, the most steps one call over it may
// take (IntegrationSpanSteps), whether it is of a kind that meets the Earth
// often, and the steps its span costs. The cost is the most for any orbit but
// a retrograde one crossing the Earth's orbit, whose century is stated at
// kRetrogradeNearEarthSpanSteps, what such an orbit takes.
struct IntegrationSpanStatement {
    double years = 0.0;
    double mostSteps = 0.0;
    bool retrogradeNearEarth = false;
    double costSteps = 0.0;
};

inline IntegrationSpanStatement StateIntegrationSpan(double q, double e, double i) {
    IntegrationSpanStatement s;
    s.years = IntegrationSpanYears(q, e);
    s.mostSteps = IntegrationSpanSteps(q, e);
    s.retrogradeNearEarth = RetrogradeNearEarth(q, e, i);
    s.costSteps = s.retrogradeNearEarth ? kRetrogradeNearEarthSpanSteps : s.mostSteps;
    return s;
}

}  // namespace pendrax
