// The exports of libPendrax.so, each a thin forwarder to the library's
// own units, and the load and unload work of the library.
#include "orbit_library/pendrax.h"

#include "orbit_library/body_position.h"
#include "orbit_library/coordinates.h"
#include "orbit_library/elements.h"
#include "orbit_library/integration.h"
#include "orbit_library/theories.h"
#include "orbit_library/time_scales.h"

namespace {

// Runs when the library is loaded and when the last handle unloads it.
struct LibraryLifetime {
    // An exception leaving this noexcept constructor would end the host process during loading, so
    // whatever INIT_ELEMENTS throws is caught here.
    LibraryLifetime() noexcept {
        try {
            pendrax::INIT_ELEMENTS();
        } catch (...) {
            // Without a catalogue the library still answers from the default record.
            pendrax::FERME_CATALOGUE();
            // The catalogue is closed first: with its count at 0, ACCES_FICHE allocates no block
            // buffer and goes straight to the default record.
            pendrax::CHARGE_ELEMENTS(0);
        }
    }
    ~LibraryLifetime() { pendrax::FERME_CATALOGUE(); }
};
const LibraryLifetime g_lifetime;

// A null pointer marks an output the caller does not want.
void Put(double* out, pendrax::Real value) {
    if (out) *out = static_cast<double>(value);
}

}  // namespace

extern "C" {

void MET_ELEMENTS(double EPO, double C_T, double C_I, double C_W, double C_O, double C_E, double C_Q, double M_G,
                  double M_H, double M_N, double A_1, double A_2, double C_C) noexcept {
    // The values are matched to Elements by position and all share one type, so a swapped pair
    // would still compile; keep the struct's order.
    pendrax::MET_ELEMENTS({EPO, C_T, C_I, C_W, C_O, C_E, C_Q, M_G, M_H, M_N, A_1, A_2, C_C});
}

void LIT_ELEMENTS(double* EPO, double* C_T, double* C_I, double* C_W, double* C_O, double* C_E, double* C_Q,
                  double* M_G, double* M_H, double* M_N, double* A_1, double* A_2, double* C_C) noexcept {
    // After a failed integration C_T, C_I, C_W, C_O, C_E and C_Q read as NaN, while the magnitudes
    // and non-gravitational values stay.
    const pendrax::Elements e = pendrax::LIT_ELEMENTS();
    Put(EPO, e.epo);
    Put(C_T, e.c_t);
    Put(C_I, e.c_i);
    Put(C_W, e.c_w);
    Put(C_O, e.c_o);
    Put(C_E, e.c_e);
    Put(C_Q, e.c_q);
    Put(M_G, e.m_g);
    Put(M_H, e.m_h);
    Put(M_N, e.m_n);
    Put(A_1, e.a_1);
    Put(A_2, e.a_2);
    Put(C_C, e.c_c);
}

// Without the qualifier the call would find this export itself and recurse without end.
bool INTEGRABLE() noexcept { return pendrax::INTEGRABLE(); }

// A D_EPO of 0 or less asks for automatic steps. A step remembered from an earlier call replaces
// D_EPO's size, leaving D_EPO to choose the mode, until new elements are set. A failure is read
// through ECHEC_INTEGRATION, and later calls integrate nothing until then.
void INTEGRATION(double EPO, double D_EPO) noexcept { pendrax::INTEGRATION(EPO, D_EPO); }

std::int16_t ECHEC_INTEGRATION(double* JJ, std::int16_t* PL) noexcept {
    using pendrax::IntegrationFailure;
    using Code = pendrax::IntegrationFailureCode;
    const pendrax::IntegrationStop stop = pendrax::LastIntegrationStop();
    Code code = Code::None;
    // Mapping name by name keeps the host's codes independent of the internal enum's order. With
    // no default, a compiler that checks switches can point out an unmapped failure, which would
    // otherwise be reported as None.
    switch (pendrax::LastIntegrationFailure()) {
        case IntegrationFailure::None: code = Code::None; break;
        case IntegrationFailure::NotADate: code = Code::NotADate; break;
        case IntegrationFailure::BeyondTheSpan: code = Code::BeyondTheSpan; break;
        case IntegrationFailure::StepLimit: code = Code::StepBudget; break;
        case IntegrationFailure::ErrorBound: code = Code::ErrorBound; break;
        case IntegrationFailure::OutOfDomain: code = Code::OutOfDomain; break;
        case IntegrationFailure::Impact: code = Code::Impact; break;
        case IntegrationFailure::Capture: code = Code::Capture; break;
    }
    // Hitting the Sun gives Impact with planet 0, so a caller must test the code, not the planet,
    // to know whether the integration failed.
    Put(JJ, code == Code::None ? 0.0L : stop.date);
    if (PL) *PL = static_cast<std::int16_t>(code == Code::None ? 0 : stop.planet);
    return static_cast<std::int16_t>(code);
}

void COORD_OBJET(double JJ, double* ASC, double* DEC, double* DIST, double* RAY, double* MT, double* MN) noexcept {
    const pendrax::BodyPlace p = pendrax::COORD_OBJET(JJ);
    Put(ASC, p.asc);
    Put(DEC, p.dec);
    Put(DIST, p.dist);
    Put(RAY, p.ray);
    Put(MT, p.mt);
    Put(MN, p.mn);
}

void COORD_PLANETE(std::uint16_t PL, double JJ, double* ASC, double* DEC, double* DIST, double* RAY) noexcept {
    const pendrax::PlanetPlace p = pendrax::COORD_PLANETE(PL, JJ);
    Put(ASC, p.asc);
    Put(DEC, p.dec);
    Put(DIST, p.dist);
    Put(RAY, p.ray);
}

double TU_A_TT(double T_U) noexcept { return static_cast<double>(pendrax::TU_A_TT(T_U)); }

double TT_A_TU(double T_T) noexcept { return static_cast<double>(pendrax::TT_A_TU(T_T)); }

double AMJ_A_JJ(double A, double M, double J) noexcept { return static_cast<double>(pendrax::AMJ_A_JJ(A, M, J)); }

void JJ_A_AMJ(double JJ, double* A, double* M, double* J) noexcept {
    const pendrax::CalendarDate d = pendrax::JJ_A_AMJ(JJ);
    Put(A, d.year);
    Put(M, d.month);
    Put(J, d.day);
}

double DMS(double X) noexcept { return static_cast<double>(pendrax::DMS(X)); }

double INVDMS(double X) noexcept { return static_cast<double>(pendrax::INVDMS(X)); }

void PRECESSION_AD(double JJ_D, double JJ_A, double* ASC, double* DEC) noexcept {
    // ASC and DEC are read as well as written, so both are required; if one is null the other is
    // left as it was.
    if (!ASC || !DEC) return;
    pendrax::Real asc = *ASC, dec = *DEC;
    pendrax::PRECESSION_AD(JJ_D, JJ_A, asc, dec);
    Put(ASC, asc);
    Put(DEC, dec);
}

// LAT and ALT from here feed LATALT_A_RSINRCOS, whose RSIN and RCOS go with LON into PARALLAXE_AD.
void LIEU_A_LONLATALT(std::int16_t X, double* LON, double* LAT, double* ALT) noexcept {
    const pendrax::Site s = pendrax::LIEU_A_LONLATALT(X);
    Put(LON, s.lon);
    Put(LAT, s.lat);
    Put(ALT, s.alt);
}

void LATALT_A_RSINRCOS(double LAT, double ALT, double* RSIN, double* RCOS) noexcept {
    const pendrax::RhoSinCos r = pendrax::LATALT_A_RSINRCOS(LAT, ALT);
    Put(RSIN, r.rsin);
    Put(RCOS, r.rcos);
}

void PARALLAXE_AD(double JJ, double LON, double RSIN, double RCOS, double PAR, double* ASC, double* DEC) noexcept {
    if (!ASC || !DEC) return;
    // Untouched, bit for bit, when the site is the geocentre.
    if (RSIN == 0.0 && RCOS == 0.0) return;
    pendrax::Real asc = *ASC, dec = *DEC;
    pendrax::PARALLAXE_AD(JJ, LON, RSIN, RCOS, PAR, asc, dec);
    Put(ASC, asc);
    Put(DEC, dec);
}

}  // extern "C"
