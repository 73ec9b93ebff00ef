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
// coordinates), of a body passing 0.003 AU from Jupiter 5 500. Each step
// costs six dates of the eight planet theories, a fraction of a millisecond:
// the span of any kind fits in the step budget, a few seconds on one core.
#pragma once

#include <cmath>

namespace pendrax {

// Orbits of periods up to this are integrated over a century; longer ones
// (Halley-type and near-parabolic comets) over ten years.
inline constexpr double kShortPeriodYears = 20.0;
inline constexpr double kShortPeriodSpanYears = 100.0;
inline constexpr double kLongPeriodSpanYears = 10.0;

// Most steps (accepted and rejected) one INTEGRATION call takes: its cost
// bound, the same for every kind of orbit.
inline constexpr long kIntegrationStepLimit = 30000;

// Span in years of an orbit of perihelion distance q (AU) and eccentricity e
// (0 < e < 1); the long-period span for anything else.
inline double IntegrationSpanYears(double q, double e) {
    if (!(e > 0.0 && e < 1.0 && q > 0.0)) return kLongPeriodSpanYears;
    const double a = q / (1.0 - e);
    const double periodYears = a * std::sqrt(a);
    return periodYears <= kShortPeriodYears ? kShortPeriodSpanYears : kLongPeriodSpanYears;
}

inline double IntegrationSpanDays(double q, double e) { return IntegrationSpanYears(q, e) * 365.25; }

}  // namespace pendrax
