// A stand-in for the orbit library with the same exports, for the binder's
// tests: bodies move in straight lines so places and rates are known exactly,
// every call is logged with its thread, and a sequence MET_ELEMENTS ...
// PRECESSION_AD broken into by another thread is counted.
//
// The body's "elements" are read as a straight motion:
//   RA  = C_O + C_W × (JJ − EPO)   (C_W: radians per day)
//   DEC = C_I + C_E × (JJ − EPO)   (C_E: radians per day)
//   DIST = C_Q (1 when not positive), MT = M_H, MN = M_G.
// Built without LIT_ELEMENTS when FAKE_WITHOUT_LIT_ELEMENTS is defined, and
// without ECHEC_INTEGRATION when FAKE_WITHOUT_ECHEC_INTEGRATION is.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::mutex gLogLock;
std::vector<std::string> gLog;
double gEl[13] = {};
std::thread::id gOwner;
bool gHasOwner = false;
int gInterleavings = 0;
int gSleepMicros = 0;
bool gIntegrable = true;
// INTEGRATION fails as the real library's does at its bounds: non-finite
// elements and a body no longer integrable, until the next MET_ELEMENTS.
bool gIntegrationFails = false;
bool gBodyDamaged = false;
// What ECHEC_INTEGRATION answers for a failed integration: the reason (the
// step budget unless set), the date the path reached (the target unless
// set) and the planet.
int gFailureCode = 3;
double gFailureDate = 0;
int gFailurePlanet = 0;
double gFailureTarget = 0;
double gIntegrationStart = 0;
double gSet[13] = {};

std::string ThreadTag() { return std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())); }

void Log(const char* name) {
    std::lock_guard g(gLogLock);
    gLog.push_back(std::string(name) + "@" + ThreadTag());
}

// Checks (without any lock of the fake's own: the caller must serialise) that
// the thread which set the body is the one using it.
void CheckOwner() {
    if (!gHasOwner || gOwner != std::this_thread::get_id()) ++gInterleavings;
}

void Pause() {
    if (gSleepMicros > 0) std::this_thread::sleep_for(std::chrono::microseconds(gSleepMicros));
}

}  // namespace

FAKE_EXPORT void MET_ELEMENTS(double EPO, double C_T, double C_I, double C_W, double C_O, double C_E, double C_Q,
                              double M_G, double M_H, double M_N, double A_1, double A_2, double C_C) {
    Log("MET_ELEMENTS");
    const double v[13] = {EPO, C_T, C_I, C_W, C_O, C_E, C_Q, M_G, M_H, M_N, A_1, A_2, C_C};
    std::memcpy(gEl, v, sizeof v);
    std::memcpy(gSet, v, sizeof v);
    gBodyDamaged = false;
    gOwner = std::this_thread::get_id();
    gHasOwner = true;
    Pause();
}

#ifndef FAKE_WITHOUT_LIT_ELEMENTS
FAKE_EXPORT void LIT_ELEMENTS(double* EPO, double* C_T, double* C_I, double* C_W, double* C_O, double* C_E,
                              double* C_Q, double* M_G, double* M_H, double* M_N, double* A_1, double* A_2,
                              double* C_C) {
    Log("LIT_ELEMENTS");
    double* out[13] = {EPO, C_T, C_I, C_W, C_O, C_E, C_Q, M_G, M_H, M_N, A_1, A_2, C_C};
    for (int i = 0; i < 13; ++i) *out[i] = gEl[i];
}
#endif

FAKE_EXPORT bool INTEGRABLE() {
    Log("INTEGRABLE");
    return gIntegrable && !gBodyDamaged;
}

// Moves the epoch to the target with the straight motion unchanged, as the
// real library leaves osculating elements at the target.
FAKE_EXPORT void INTEGRATION(double EPO, double) {
    Log("INTEGRATION");
    CheckOwner();
    gIntegrationStart = gEl[0];
    if (gIntegrationFails) {
        gFailureTarget = EPO;
        for (int i = 0; i < 7; ++i) gEl[i] = std::nan("");
        gBodyDamaged = true;
        return;
    }
    const double dt = EPO - gEl[0];
    gEl[4] += gEl[3] * dt;
    gEl[2] += gEl[5] * dt;
    gEl[0] = EPO;
}

#ifndef FAKE_WITHOUT_ECHEC_INTEGRATION
FAKE_EXPORT std::int16_t ECHEC_INTEGRATION(double* JJ, std::int16_t* PL) {
    Log("ECHEC_INTEGRATION");
    *JJ = gBodyDamaged ? (gFailureDate != 0 ? gFailureDate : gFailureTarget) : 0.0;
    *PL = static_cast<std::int16_t>(gBodyDamaged ? gFailurePlanet : 0);
    return static_cast<std::int16_t>(gBodyDamaged ? gFailureCode : 0);
}
#endif

FAKE_EXPORT void COORD_OBJET(double JJ, double* ASC, double* DEC, double* DIST, double* RAY, double* MT, double* MN) {
    Log("COORD_OBJET");
    CheckOwner();
    Pause();
    const double dt = JJ - gEl[0];
    *ASC = std::fmod(gEl[4] + gEl[3] * dt, 2.0 * M_PI);
    if (*ASC < 0) *ASC += 2.0 * M_PI;
    *DEC = gEl[2] + gEl[5] * dt;
    *DIST = gEl[6] > 0 ? gEl[6] : 1.0;
    *RAY = 1.0;
    *MT = gEl[8];
    *MN = gEl[7];
}

FAKE_EXPORT void COORD_PLANETE(std::uint16_t PL, double, double* ASC, double* DEC, double* DIST, double* RAY) {
    Log("COORD_PLANETE");
    *ASC = 0.1 * PL;
    *DEC = 0.0;
    *DIST = 1.0;
    *RAY = 1.0;
}

// TT − UT of 69.184 s.
FAKE_EXPORT double TU_A_TT(double T_U) {
    Log("TU_A_TT");
    return T_U + 69.184 / 86400.0;
}
FAKE_EXPORT double TT_A_TU(double T_T) { return T_T - 69.184 / 86400.0; }

// Julian day of 0 h of a Gregorian date (the day may carry a fraction).
FAKE_EXPORT double AMJ_A_JJ(double A, double M, double J) {
    Log("AMJ_A_JJ");
    if (M <= 2) {
        A -= 1;
        M += 12;
    }
    const double a = std::floor(A / 100.0);
    const double b = 2 - a + std::floor(a / 4.0);
    return std::floor(365.25 * (A + 4716)) + std::floor(30.6001 * (M + 1)) + J + b - 1524.5;
}
FAKE_EXPORT void JJ_A_AMJ(double, double* A, double* M, double* J) { *A = *M = *J = 0; }
FAKE_EXPORT double DMS(double X) { return X; }
FAKE_EXPORT double INVDMS(double X) { return X; }

FAKE_EXPORT void PRECESSION_AD(double, double, double*, double*) {
    Log("PRECESSION_AD");
    CheckOwner();
    gHasOwner = false;
}

FAKE_EXPORT void LIEU_A_LONLATALT(std::int16_t, double* LON, double* LAT, double* ALT) { *LON = *LAT = *ALT = 0; }

FAKE_EXPORT void LATALT_A_RSINRCOS(double LAT, double, double* RSIN, double* RCOS) {
    Log("LATALT_A_RSINRCOS");
    *RSIN = std::sin(LAT);
    *RCOS = std::cos(LAT);
}

// Moves the place south by the parallax times ρ cos φ′, enough to tell a
// topocentric place from a geocentric one.
FAKE_EXPORT void PARALLAXE_AD(double, double, double, double RCOS, double PAR, double*, double* DEC) {
    Log("PARALLAXE_AD");
    CheckOwner();
    *DEC -= PAR * RCOS;
}

// Test hooks.
FAKE_EXPORT void FAKE_Reset() {
    std::lock_guard g(gLogLock);
    gLog.clear();
    gInterleavings = 0;
    gSleepMicros = 0;
    gIntegrable = true;
    gIntegrationFails = false;
    gBodyDamaged = false;
    gHasOwner = false;
    gFailureCode = 3;
    gFailureDate = 0;
    gFailurePlanet = 0;
}
FAKE_EXPORT void FAKE_SetSleepMicros(int us) { gSleepMicros = us; }
FAKE_EXPORT void FAKE_SetIntegrable(bool b) { gIntegrable = b; }
FAKE_EXPORT void FAKE_SetIntegrationFails(bool b) { gIntegrationFails = b; }
// The reason a failed integration gives (ECHEC_INTEGRATION's code), the date
// (0: the target) and the planet.
FAKE_EXPORT void FAKE_SetFailureReason(int code, double date, int planet) {
    gFailureCode = code;
    gFailureDate = date;
    gFailurePlanet = planet;
}
FAKE_EXPORT int FAKE_Interleavings() { return gInterleavings; }
// The epoch the last INTEGRATION started from.
FAKE_EXPORT double FAKE_LastIntegrationStart() { return gIntegrationStart; }
// The thirteen values of the last MET_ELEMENTS.
FAKE_EXPORT void FAKE_LastSetElements(double* out) { std::memcpy(out, gSet, sizeof gSet); }
// The log, one "NAME@thread" a line; returns the length it needs.
FAKE_EXPORT std::size_t FAKE_Log(char* buf, std::size_t size) {
    std::lock_guard g(gLogLock);
    std::string all;
    for (const auto& e : gLog) all += e + "\n";
    if (buf && size > 0) {
        const std::size_t n = std::min(size - 1, all.size());
        std::memcpy(buf, all.data(), n);
        buf[n] = '\0';
    }
    return all.size() + 1;
}
