// Calling contract of the orbit library libPendrax.so, shared by the library
// and the program's binder that loads it by file name.
//
// Every export is a C function that never throws. Reals are doubles passed by
// value; an output is the address of a double the routine writes. Angles are
// radians, dates Julian days (UT or TT as each routine says), distances AU,
// altitudes metres, geocentric site coordinates Earth equatorial radii
// (6378140 m); longitudes are positive towards the east.
//
// Not thread-safe. The library keeps process-wide state and takes no lock of
// its own; it relies entirely on its caller's:
// - the current body (MET_ELEMENTS, LIT_ELEMENTS, INTEGRABLE) and the element
//   catalogue's buffered block;
// - the integrator's state (last step, remembered step size, planetary masses,
//   perturber positions and their history by date); INTEGRATION also rewrites
//   the current body's elements, which COORD_OBJET then reads;
// - the time scales: the TT - UT table, converted in place on the first
//   TU_A_TT or TT_A_TU, and the sidereal time of the last date PARALLAXE_AD
//   used, so even these conversions write shared state.
// A caller therefore holds one lock across every call, whichever export, and
// holds it across a whole sequence such as MET_ELEMENTS ... INTEGRATION ...
// COORD_OBJET, which is one computation on one body. In this program that lock
// is OrbitLibraryLock() (moving_targets/minor_bodies/object_precision_orbit.h).
#pragma once

#include <cstdint>

#define PENDRAX_EXPORT __attribute__((visibility("default")))

extern "C" {

// Current body: epoch of osculation (TT, 0 or less: none), perihelion time
// (TT), inclination, argument of perihelion, node (J2000 ecliptic), e, q (AU),
// slope (G, or comet K when its integer part is not 0), H, nuclear H,
// non-gravitational A1, A2 (1e-8 AU/day²) and the distance coefficient.
PENDRAX_EXPORT void MET_ELEMENTS(double EPO, double C_T, double C_I, double C_W, double C_O, double C_E,
                                 double C_Q, double M_G, double M_H, double M_N, double A_1, double A_2,
                                 double C_C) noexcept;
PENDRAX_EXPORT void LIT_ELEMENTS(double* EPO, double* C_T, double* C_I, double* C_W, double* C_O, double* C_E,
                                 double* C_Q, double* M_G, double* M_H, double* M_N, double* A_1, double* A_2,
                                 double* C_C) noexcept;
PENDRAX_EXPORT bool INTEGRABLE() noexcept;
// Integrates the current body's elements to EPO (TT); D_EPO > 0 fixed steps of
// that size, otherwise automatic steps starting from |D_EPO| days. A target
// or step that is not finite, a target beyond the span of the orbit's kind
// from the epoch of osculation (IntegrationSpanYears of integration_span.h: a
// century for periods up to 20 years, ten years beyond), an integration that
// would take more steps than its budget (IntegrationStepBudget: 30 000 and
// more with the time covered, and the time spent near a planet; spent near a
// planet, a capture), and a path that enters a planet (its equatorial radius)
// or the Sun (696 000 km: the body has hit it) are refused as damaged
// elements are: the elements become NaN, the body is no longer integrable,
// and ECHEC_INTEGRATION says why. The automatic steps keep within that bound
// over the whole span of every kind of orbit. MET_ELEMENTS refuses at once
// elements that have no place (q of 0 or less, e below 0, a value that is not
// a number): they stay as given (LIT_ELEMENTS), the body is not integrable,
// COORD_OBJET gives no place (NaN) and ECHEC_INTEGRATION answers 5 with the
// epoch given.
PENDRAX_EXPORT void INTEGRATION(double EPO, double D_EPO) noexcept;
// Why the last INTEGRATION left the current body without elements: 0 it did
// not (or was not asked), 1 a target or step that is not a number, 2 a target
// beyond the span, 3 the step budget, 4 the error bound, 5 an orbit out of the
// domain of its equations, 6 an impact: the path entered planet PL (its
// equatorial radius; PL 0: the Sun), 7 a capture: the budget spent near
// planet PL. JJ is the date the path reached (TT; an impact's, the date it
// entered the planet or the Sun); PL 0 when no planet is concerned. After
// MET_ELEMENTS and before any INTEGRATION, 0 (or 5 for elements refused).
PENDRAX_EXPORT std::int16_t ECHEC_INTEGRATION(double* JJ, std::int16_t* PL) noexcept;
// Geocentric place (mean equator and equinox of JJ, TT), distances, total and
// nuclear magnitudes of the current body.
PENDRAX_EXPORT void COORD_OBJET(double JJ, double* ASC, double* DEC, double* DIST, double* RAY, double* MT,
                                double* MN) noexcept;
// PL 0 the Sun (apparent place), 1-8 Mercury to Neptune, 9 the Moon.
PENDRAX_EXPORT void COORD_PLANETE(std::uint16_t PL, double JJ, double* ASC, double* DEC, double* DIST,
                                  double* RAY) noexcept;

PENDRAX_EXPORT double TU_A_TT(double T_U) noexcept;
PENDRAX_EXPORT double TT_A_TU(double T_T) noexcept;
PENDRAX_EXPORT double AMJ_A_JJ(double A, double M, double J) noexcept;
// Before JD 0 the Julian calendar goes on (year -4712 and earlier); a JJ
// that is not finite gives NaN.
PENDRAX_EXPORT void JJ_A_AMJ(double JJ, double* A, double* M, double* J) noexcept;
PENDRAX_EXPORT double DMS(double X) noexcept;
PENDRAX_EXPORT double INVDMS(double X) noexcept;

PENDRAX_EXPORT void PRECESSION_AD(double JJ_D, double JJ_A, double* ASC, double* DEC) noexcept;
// Observatory by Minor Planet Center code (a leading letter counts 10-35).
PENDRAX_EXPORT void LIEU_A_LONLATALT(std::int16_t X, double* LON, double* LAT, double* ALT) noexcept;
PENDRAX_EXPORT void LATALT_A_RSINRCOS(double LAT, double ALT, double* RSIN, double* RCOS) noexcept;
// Topocentric correction; JJ is UT, PAR the horizontal parallax.
PENDRAX_EXPORT void PARALLAXE_AD(double JJ, double LON, double RSIN, double RCOS, double PAR, double* ASC,
                                 double* DEC) noexcept;

}  // extern "C"

namespace pendrax {

// Pointer types for a binder that resolves the exports by name.
using MetElementsFn = decltype(&::MET_ELEMENTS);
using LitElementsFn = decltype(&::LIT_ELEMENTS);
using IntegrableFn = decltype(&::INTEGRABLE);
using IntegrationFn = decltype(&::INTEGRATION);
using EchecIntegrationFn = decltype(&::ECHEC_INTEGRATION);
using CoordObjetFn = decltype(&::COORD_OBJET);
using CoordPlaneteFn = decltype(&::COORD_PLANETE);
using TuATtFn = decltype(&::TU_A_TT);
using TtATuFn = decltype(&::TT_A_TU);
using AmjAJjFn = decltype(&::AMJ_A_JJ);
using JjAAmjFn = decltype(&::JJ_A_AMJ);
using DmsFn = decltype(&::DMS);
using InvDmsFn = decltype(&::INVDMS);
using PrecessionAdFn = decltype(&::PRECESSION_AD);
using LieuALonLatAltFn = decltype(&::LIEU_A_LONLATALT);
using LatAltARsinRcosFn = decltype(&::LATALT_A_RSINRCOS);
using ParallaxeAdFn = decltype(&::PARALLAXE_AD);

// File name of the library and of its optional element catalogue.
inline constexpr const char* kLibraryFileName = "libPendrax.so";
inline constexpr const char* kCatalogueFileName = "orb_omg.cat";

// The export names: the sixteen in ordinal order, then the failure's reason.
inline constexpr const char* kExportNames[17] = {
    "MET_ELEMENTS", "LIT_ELEMENTS", "INTEGRABLE",    "INTEGRATION",      "COORD_OBJET",
    "COORD_PLANETE", "TU_A_TT",     "TT_A_TU",       "AMJ_A_JJ",         "JJ_A_AMJ",
    "DMS",           "INVDMS",      "PRECESSION_AD", "LIEU_A_LONLATALT", "LATALT_A_RSINRCOS",
    "PARALLAXE_AD",  "ECHEC_INTEGRATION"};

// The reasons ECHEC_INTEGRATION gives.
enum class IntegrationFailureCode : std::int16_t {
    None = 0,
    NotADate = 1,
    BeyondTheSpan = 2,
    StepBudget = 3,
    ErrorBound = 4,
    OutOfDomain = 5,
    Impact = 6,
    Capture = 7,
};

}  // namespace pendrax
