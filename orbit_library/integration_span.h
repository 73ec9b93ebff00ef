// How far from its epoch of osculation an orbit is integrated, and at what
// cost. Header-only, so the host can name the span in its messages without
// calling into the library.
//
// The step control keeps the error of the perihelion time within a small
// fraction of the period: a main-belt asteroid takes about 260 steps a year
// and a Jupiter-family comet about 170 (steps of 1.4 to 2 days, not the 15
// days of the step ceiling), a near-parabolic comet 1 200 to 2 500. Each step
// costs five dates of the eight planet theories, about 0.2 ms. A century of
// a short-period orbit then fits in the step budget (about 6 s at most on
// one core); a long-period orbit gets ten years, within the same budget.
#pragma once

#include <cmath>

namespace pendrax {

// Orbits of periods up to this are integrated over a century; longer ones
// (Halley-type and near-parabolic comets) over ten years.
inline constexpr double kShortPeriodYears = 20.0;
inline constexpr double kShortPeriodSpanYears = 100.0;
inline constexpr double kLongPeriodSpanYears = 10.0;

// Most steps (accepted and rejected) one INTEGRATION call takes: its cost
// bound. A century of a main-belt asteroid takes about 27 000.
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
