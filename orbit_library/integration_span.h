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
// meet the inner planets head-on cost more: a century of a retrograde orbit
// across the path of the Earth, Venus or Mercury (q 0.37-0.99, i 175-180°)
// 38 000 to 85 000 steps. A body captured by a planet costs what its steps
// there take: by the Earth some 100 a day (39 000 for 400 days), by Jupiter 2
// to 4 (11 000 for 3 060 days). Each step costs six dates of the eight planet
// theories, a fraction of a millisecond: the span of any kind fits in its
// step budget (below), seconds on one core, some 20 for the costliest
// retrograde centuries.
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
// has spent within kNearPlanetSpheres sphere-of-influence radii of a planet,
// however many.
// It is checked at every step, so an integration whose steps collapse (a
// runaway) stops after kIntegrationStepLimit steps without progress, while
// one that follows a body close to a planet for months or years (a temporary
// capture by the Earth takes some 90 steps a day, one by Jupiter 2 to 4) or
// meets the inner planets head-on for a century (a retrograde orbit near
// their paths: up to some 3 steps a day) goes on. A body near a planet when
// its budget runs out is a capture the integration does not follow: it stops
// there, naming the planet. The budget depends on the path alone, not on
// where a call started: the integration that follows a body from its epoch and
// one that goes on from a state kept on the way land, or stop, alike. Fixed
// steps have the base count alone, as their number is known beforehand.
inline constexpr long kIntegrationStepLimit = 30000;
inline constexpr double kStepsPerDay = 4.0;
inline constexpr double kStepsPerDayNearPlanet = 150.0;
inline constexpr double kNearPlanetSpheres = 3.0;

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
// perihelion distance q and eccentricity e may cost away from the planets:
// its budget over the span (each day near a planet then earns
// kStepsPerDayNearPlanet more). A century: 176 100 steps, ten years 44 610.
inline double IntegrationSpanSteps(double q, double e) { return IntegrationStepBudget(IntegrationSpanDays(q, e), 0.0); }

// The paths of the planets a retrograde orbit meets head-on most often, from
// perihelion to aphelion (AU): Mercury's, Venus's and the Earth's. A
// retrograde orbit (inclination above 90 degrees) whose range of distances
// from the Sun, q to q (1 + e) / (1 - e), takes one of them in meets that
// planet twice a period at 60 to 100 km/s, and passes it often at moderate
// distance: its span costs several times a prograde one's, 2 to 3 steps a
// day over its whole century (q 0.95-0.99 across the Earth's path: 38 600 to
// 84 500 steps; q 0.65-0.71 across Venus's: 60 400 to 77 200; q 0.37 across
// Mercury's: 77 200; their prograde twins some 18 000 to 25 600). Such a
// century is stated at kRetrogradeSpanSteps, within the budget of any
// century (IntegrationSpanSteps).
inline constexpr double kMercuryPerihelionAU = 0.3075;
inline constexpr double kMercuryAphelionAU = 0.4667;
inline constexpr double kVenusPerihelionAU = 0.7184;
inline constexpr double kVenusAphelionAU = 0.7282;
inline constexpr double kEarthPerihelionAU = 0.9833;
inline constexpr double kEarthAphelionAU = 1.0167;
inline constexpr double kRetrogradeSpanSteps = 120000.0;

// Whether an elliptic orbit of perihelion distance q (AU), eccentricity e and
// inclination i (radians, to the ecliptic) is retrograde, ranges across the
// path running from perihelion to aphelion (AU) and is integrated over a
// century (a Halley-type comet meets a planet once a period, its ten years
// cost little).
inline bool RetrogradeAcross(double q, double e, double i, double perihelion, double aphelion) {
    if (!(e > 0.0 && e < 1.0 && q > 0.0 && std::cos(i) < 0.0)) return false;
    if (IntegrationSpanYears(q, e) != kShortPeriodSpanYears) return false;
    const double farthest = q * (1.0 + e) / (1.0 - e);
    return q <= aphelion && farthest >= perihelion;
}

inline bool RetrogradeNearEarth(double q, double e, double i) {
    return RetrogradeAcross(q, e, i, kEarthPerihelionAU, kEarthAphelionAU);
}

// Across the path of Mercury, Venus or the Earth.
inline bool RetrogradeNearInnerPlanet(double q, double e, double i) {
    return RetrogradeAcross(q, e, i, kMercuryPerihelionAU, kMercuryAphelionAU) ||
           RetrogradeAcross(q, e, i, kVenusPerihelionAU, kVenusAphelionAU) || RetrogradeNearEarth(q, e, i);
}

// What the library states of an orbit's integration from its record alone,
// before any date is asked: its span, the most steps one call over it may
// take away from the planets (IntegrationSpanSteps), whether it is of a kind
// that meets the Earth, or any of the inner planets, head-on often, and the
// steps its span costs: the most for any orbit but a retrograde one across
// the path of Mercury, Venus or the Earth, whose century is stated at
// kRetrogradeSpanSteps, what such an orbit takes.
struct IntegrationSpanStatement {
    double years = 0.0;
    double mostSteps = 0.0;
    bool retrogradeNearEarth = false;
    bool retrogradeNearInnerPlanet = false;
    double costSteps = 0.0;
};

inline IntegrationSpanStatement StateIntegrationSpan(double q, double e, double i) {
    IntegrationSpanStatement s;
    s.years = IntegrationSpanYears(q, e);
    s.mostSteps = IntegrationSpanSteps(q, e);
    s.retrogradeNearEarth = RetrogradeNearEarth(q, e, i);
    s.retrogradeNearInnerPlanet = RetrogradeNearInnerPlanet(q, e, i);
    s.costSteps = s.retrogradeNearInnerPlanet ? kRetrogradeSpanSteps : s.mostSteps;
    return s;
}

}  // namespace pendrax
