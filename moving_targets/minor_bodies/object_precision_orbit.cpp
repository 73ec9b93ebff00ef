#include "moving_targets/minor_bodies/object_precision_orbit.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "orbit_library/integration_span.h"
#include "platform/ui_text.h"

namespace zarvik {
namespace {

// The Earth's equatorial radius in AU: the horizontal parallax at 1 AU.
constexpr double kEarthRadiusAU = 4.263451511677259e-5;
constexpr double kGaussK = 0.01720209895;

std::filesystem::path ProgramFolder() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = '\0';
    return std::filesystem::path(buf).parent_path();
}

// A '/' in the name: that file. A bare name: the program's folder first, then
// the loader's own search.
void* LoadLibraryFile(const std::string& file) {
    if (file.find('/') != std::string::npos) return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    const std::filesystem::path besideProgram = ProgramFolder() / file;
    std::error_code ec;
    if (!ProgramFolder().empty() && std::filesystem::exists(besideProgram, ec))
        if (void* h = ::dlopen(besideProgram.c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    return ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

// Osculating elements an integration of one record reached, by library.
struct KeptState {
    const void* library;
    double record[13];
    double elements[13];  // LIT_ELEMENTS at their epoch elements[0]
};
// Most recently used first; guarded by OrbitLibraryLock().
std::vector<KeptState>& KeptStates() {
    static std::vector<KeptState> states;
    return states;
}

KeptState* FindKept(const void* library, const double (&record)[13]) {
    for (KeptState& k : KeptStates())
        if (k.library == library && std::memcmp(k.record, record, sizeof record) == 0) return &k;
    return nullptr;
}

// The record whose integration, the last one the library ran, ended on an
// open osculating orbit (a new comet's may be), and the date it reached: the
// library still holds that body and its integrator's state, and a later place
// goes on from there (open elements cannot be given back to it). Any other
// elements given to the library end it. Guarded by OrbitLibraryLock().
struct OpenOrbitInLibrary {
    const void* library = nullptr;
    double record[13] = {};
    double tt = 0;
};
OpenOrbitInLibrary& OpenOrbit() {
    static OpenOrbitInLibrary open;
    return open;
}

const OpenOrbitInLibrary* FindOpen(const void* library, const double (&record)[13]) {
    const OpenOrbitInLibrary& o = OpenOrbit();
    if (o.library == nullptr || o.library != library || std::memcmp(o.record, record, sizeof record) != 0)
        return nullptr;
    return &o;
}

// Records whose integration failed, with the date and the reason; most
// recent first, guarded by OrbitLibraryLock().
struct FailedOrbit {
    const void* library;
    double record[13];
    double tt;
    platform::TToldText reason;
};
std::vector<FailedOrbit>& FailedOrbits() {
    static std::vector<FailedOrbit> failures;
    return failures;
}

FailedOrbit* FindFailed(const void* library, const double (&record)[13]) {
    for (FailedOrbit& f : FailedOrbits())
        if (f.library == library && std::memcmp(f.record, record, sizeof record) == 0) return &f;
    return nullptr;
}

void RememberFailure(const void* library, const double (&record)[13], double tt, const platform::TToldText& reason) {
    std::vector<FailedOrbit>& all = FailedOrbits();
    if (FailedOrbit* old = FindFailed(library, record)) all.erase(all.begin() + (old - all.data()));
    FailedOrbit f{library, {}, tt, reason};
    std::memcpy(f.record, record, sizeof f.record);
    all.insert(all.begin(), std::move(f));
    if (all.size() > KeptStateBodies) all.resize(KeptStateBodies);
}

// The failures' reasons are shown to the person who chose the body.
constexpr const char* kOrbitTexts = "zarvik::TOrbitAsterComputer";

platform::TToldText SpanText(double years) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", years);
    return platform::toldFormat(
        kOrbitTexts,
        QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                          "date à plus de %1 ans de l'époque des éléments (limite de l'intégration)"),
        {buf});
}

// A Julian day (TT) as the calendar date it falls on, to the minute (UTC
// and TT differ by about a minute).
std::string DateText(double jd) {
    if (!std::isfinite(jd) || jd <= 0) return "?";
    const double days = jd - 2415018.5;  // the panel's day count
    const TCivilDate day = CivilDateOfDayNumber(static_cast<std::int64_t>(std::floor(days)));
    const int minutes = static_cast<int>(std::floor((days - std::floor(days)) * 1440.0));
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04ld-%02d-%02d %02d:%02d", static_cast<long>(day.Year), day.Month, day.Day,
                  minutes / 60, minutes % 60);
    return buf;
}

// Planets 1-8 as the failures name them.
constexpr const char* kPlanetNames[8] = {
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "Mercure"),
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "Vénus"),
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "la Terre"),
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "Mars"),
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "Jupiter"),
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "Saturne"),
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "Uranus"),
    QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "Neptune")};

// The Sun, which an impact names as planet 0 (as COORD_PLANETE numbers it).
constexpr const char* kSunName = QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer", "le Soleil");

// A template with a planet's name in %1 (0: the Sun), a date in %2 and a
// number in %3: the name told in each language.
platform::TToldText PlanetFormat(const char* frenchTemplate, int planet, const std::string& date,
                                 const std::string& number = {}) {
    const char* name = planet >= 1 && planet <= 8 ? kPlanetNames[planet - 1] : planet == 0 ? kSunName : "?";
    return {platform::frenchFormat(frenchTemplate, {name, date, number}),
            platform::uiFormat(kOrbitTexts, frenchTemplate, {platform::uiText(kOrbitTexts, name), date, number})};
}

// Why the library's integration left no place, as it says (ECHEC_INTEGRATION),
// for a record whose span is spanYears.
platform::TToldText StoppedText(pendrax::IntegrationFailureCode code, double reached, int planet,
                                double spanYears) {
    using Code = pendrax::IntegrationFailureCode;
    const std::string date = DateText(reached);
    switch (code) {
        case Code::BeyondTheSpan: return SpanText(spanYears);
        case Code::NotADate:
            return platform::toldText(kOrbitTexts, QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                                                                     "date ou pas d'intégration non numérique"));
        case Code::StepBudget:
            return platform::toldFormat(
                kOrbitTexts,
                QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                                  "intégration interrompue le %1 TT : plus de pas que son budget n'en accorde (%2 "
                                  "pas, et plus avec le temps parcouru)"),
                {date, std::to_string(pendrax::kIntegrationStepLimit)});
        case Code::Capture:
            return PlanetFormat(QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                                                  "capture par %1 : l'intégration a épuisé son budget de pas près de "
                                                  "la planète le %2 TT"),
                                planet, date);
        case Code::ErrorBound:
            return platform::toldFormat(
                kOrbitTexts,
                QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                                  "intégration interrompue le %1 TT : aucun pas, si court soit-il, ne tient l'erreur "
                                  "dans sa borne"),
                {date});
        case Code::Impact:
            return PlanetFormat(QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                                                  "impact : la trajectoire entre dans %1 le %2 TT, pas de position "
                                                  "au-delà"),
                                planet, date);
        case Code::OutOfDomain:
        case Code::None:
            break;
    }
    return platform::toldFormat(
        kOrbitTexts,
        QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                          "intégration interrompue le %1 TT : orbite hors du domaine de ses équations"),
        {date});
}

template <typename Fn>
bool Bind(void* handle, Fn& fn, const char* name) {
    fn = reinterpret_cast<Fn>(::dlsym(handle, name));
    return fn != nullptr;
}

}  // namespace

platform::TRankedRecursiveMutex& OrbitLibraryLock() {
    static platform::TRankedRecursiveMutex lock{platform::lock_rank::OrbitLibrary};
    return lock;
}

bool IsOrbitLibraryPresent(const std::string& libraryFile) {
    void* h = LoadLibraryFile(libraryFile);
    if (!h) return false;
    ::dlclose(h);
    return true;
}

double AsterMeanMotionDegPerDay(const TAster_orbit_Data& aster) {
    if (aster.N_Param != 0) return aster.N_Param;
    const double a = aster.Semi_Major_axis_a;
    return kGaussK / (a * std::sqrt(a)) * kRadToDeg;
}

TObjectPrecisionOrbit::TObjectPrecisionOrbit(std::string libraryFile) : LibraryFile(std::move(libraryFile)) {}

TObjectPrecisionOrbit::~TObjectPrecisionOrbit() {
    if (Handle) ::dlclose(Handle);
    Handle = nullptr;
}

bool TObjectPrecisionOrbit::Init(double Latitude, double Longitude, double Altitude_m) {
    if (!Handle) Handle = LoadLibraryFile(LibraryFile);
    if (!Handle) throw std::runtime_error("DLL <Pendrax.DLL> handle error !");
    Bound = false;
    bool all = true;
    all &= Bind(Handle, DLL_SetElementsProc, "MET_ELEMENTS");
    all &= Bind(Handle, DLL_ReadElementsProc, "LIT_ELEMENTS");
    all &= Bind(Handle, DLL_Orbit_is_Integrable, "INTEGRABLE");
    all &= Bind(Handle, DLL_ExecIntegration, "INTEGRATION");
    all &= Bind(Handle, DLL_CoordObjectproc, "COORD_OBJET");
    all &= Bind(Handle, DLL_Coord_Planete_Proc, "COORD_PLANETE");
    all &= Bind(Handle, DLL_ExecPrecession, "PRECESSION_AD");
    all &= Bind(Handle, DLL_Convert_AMJ_2_JJD, "AMJ_A_JJ");
    all &= Bind(Handle, DLL_Convert_JJD_2_AMJ, "JJ_A_AMJ");
    all &= Bind(Handle, DLL_ConvertTU_2_TT, "TU_A_TT");
    all &= Bind(Handle, DLL_ConvertTT_2_TU, "TT_A_TU");
    all &= Bind(Handle, DLL_InvDms, "INVDMS");
    all &= Bind(Handle, DLL_GetLieuFromMPC_ObsNum, "LIEU_A_LONLATALT");
    all &= Bind(Handle, DLL_ExecGeoide, "LATALT_A_RSINRCOS");
    all &= Bind(Handle, DLL_ExecPARALLAXE, "PARALLAXE_AD");
    if (!all) throw std::runtime_error("DLL <Pendrax.DLL> Init Error !");
    // The failure's reason is a later export: a library of the sixteen
    // routines alone still places bodies, and its failures go without reason.
    Bind(Handle, DLL_IntegrationFailure, "ECHEC_INTEGRATION");
    Bound = true;

    Longitude_Site = -Longitude;
    latitude_Site = Latitude;
    AltitudeM_Site = Altitude_m;
    std::lock_guard g(OrbitLibraryLock());
    DLL_ExecGeoide(Latitude, Altitude_m, &RSIN_site, &RCOS_site);
    return true;
}

void TObjectPrecisionOrbit::RequireBound() const {
    if (!Bound) throw std::runtime_error("ObjectPrecisionOrbit : bibliothèque d'orbites non initialisée");
}

double TObjectPrecisionOrbit::ConvertDateToJJ(TDateTime Date) const {
    const TCivilDate day = CivilDateOfDayNumber(static_cast<std::int64_t>(std::floor(Date)));
    return DLL_Convert_AMJ_2_JJD(static_cast<int>(day.Year), day.Month, day.Day) + (Date - std::floor(Date));
}

void ForgetKeptOrbitStates() {
    std::lock_guard g(OrbitLibraryLock());
    KeptStates().clear();
    FailedOrbits().clear();
    OpenOrbit() = {};
}

bool TObjectPrecisionOrbit::RefusedBeforeIntegration(const double (&R)[13], double TT, double& RA2000,
                                                     double& DEC2000, double& Distance, double& Magnitude) {
    if (!EnableIntegration) return false;
    const FailedOrbit* f = FindFailed(Handle, R);
    if (!f || !(std::fabs(TT - f->tt) <= FailedOrbitRetryDays)) return false;
    Fail(f->reason, RA2000, DEC2000, Distance, Magnitude);
    return true;
}

void TObjectPrecisionOrbit::Fail(const platform::TToldText& Reason, double& RA2000, double& DEC2000,
                                 double& Distance, double& Magnitude) {
    FLastFailure = Reason.French;
    FLastFailureShown = Reason.Shown;
    RA2000 = DEC2000 = Distance = std::numeric_limits<double>::quiet_NaN();
    Magnitude = 0;
}

void TObjectPrecisionOrbit::SetElements(const double (&E)[13]) {
    OpenOrbit() = {};
    DLL_SetElementsProc(E[0], E[1], E[2], E[3], E[4], E[5], E[6], E[7], E[8], E[9], E[10], E[11], E[12]);
}

double TObjectPrecisionOrbit::SetBody(const double (&R)[13], double TT) {
    if (!EnableIntegration) {
        SetElements(R);
        return R[0];
    }
    const KeptState* kept = FindKept(Handle, R);
    const bool keptNearer = kept && std::fabs(TT - kept->elements[0]) < std::fabs(TT - R[0]);
    const double nearest = keptNearer ? kept->elements[0] : R[0];
    // The library still holds this body, open where its integration ended.
    if (const OpenOrbitInLibrary* open = FindOpen(Handle, R);
        open && std::fabs(TT - open->tt) <= std::fabs(TT - nearest))
        return open->tt;
    if (!keptNearer) {
        SetElements(R);
        return R[0];
    }
    SetElements(kept->elements);
    return kept->elements[0];
}

void TObjectPrecisionOrbit::PlaceOfCurrentBody(double JD_UT, double TT, double& RA2000, double& DEC2000,
                                               double& Distance, double& Magnitude, const double (*Record)[13],
                                               double StartEpoch) {
    bool integrated = false;
    if (EnableIntegration && DLL_Orbit_is_Integrable()) {
        // The library integrates only elliptic orbits; it judges any other.
        if (Record && (*Record)[5] > 0.0 && (*Record)[5] < 1.0) {
            const double years = pendrax::IntegrationSpanYears((*Record)[6], (*Record)[5]);
            if (!(std::fabs(TT - (*Record)[0]) <= years * 365.25)) {
                RememberFailure(Handle, *Record, TT, SpanText(years));
                Fail(SpanText(years), RA2000, DEC2000, Distance, Magnitude);
                return;
            }
        }
        // Whether this place goes on from the library's own state of an
        // open orbit (SetBody gave it no elements).
        const bool fromOpen = Record && FindOpen(Handle, *Record);
        OpenOrbit() = {};
        DLL_ExecIntegration(TT, -1.0);
        integrated = true;
        KeptState* kept = Record ? FindKept(Handle, *Record) : nullptr;
        // Keep what this integration reached when it is the first of this
        // record, or when it went far enough from the state it started from.
        if (Record && (!kept || fromOpen || std::fabs(TT - StartEpoch) > KeptStateRefreshDays)) {
            KeptState next{Handle, {}, {}};
            std::memcpy(next.record, *Record, sizeof next.record);
            double* E = next.elements;
            DLL_ReadElementsProc(&E[0], &E[1], &E[2], &E[3], &E[4], &E[5], &E[6], &E[7], &E[8], &E[9], &E[10],
                                 &E[11], &E[12]);
            bool finite = true;
            for (double v : next.elements) finite = finite && std::isfinite(v);
            if (finite && E[0] == TT && E[5] > 0.0 && E[5] < 1.0) {
                std::vector<KeptState>& all = KeptStates();
                if (kept) all.erase(all.begin() + (kept - all.data()));
                all.insert(all.begin(), next);
                if (all.size() > KeptStateBodies) all.resize(KeptStateBodies);
            } else if (finite && E[0] == TT && E[5] >= 1.0) {
                // The library integrates from elliptic elements only: an
                // orbit whose osculating elements are open at TT goes on
                // from the library's state, which this integration left at TT.
                OpenOrbitInLibrary& open = OpenOrbit();
                open.library = Handle;
                std::memcpy(open.record, *Record, sizeof open.record);
                open.tt = TT;
            }
        }
    }
    double dist = 0, ray = 0, mt = 0, mn = 0;
    DLL_CoordObjectproc(TT, &RA2000, &DEC2000, &dist, &ray, &mt, &mn);
    Distance = dist;
    Magnitude = mt;
    // An integration that stops leaves elements that give no place.
    if (integrated && Record && !(std::isfinite(RA2000) && std::isfinite(DEC2000))) {
        platform::TToldText stopped = platform::toldText(
            kOrbitTexts, QT_TRANSLATE_NOOP("zarvik::TOrbitAsterComputer",
                                           "intégration interrompue, sans raison donnée par la bibliothèque d'orbites"));
        if (DLL_IntegrationFailure) {
            double reached = 0;
            std::int16_t planet = 0;
            const auto code = static_cast<pendrax::IntegrationFailureCode>(DLL_IntegrationFailure(&reached, &planet));
            stopped = StoppedText(code, reached, planet, pendrax::IntegrationSpanYears((*Record)[6], (*Record)[5]));
        }
        FLastFailure = stopped.French;
        FLastFailureShown = stopped.Shown;
        RememberFailure(Handle, *Record, TT, stopped);
    }
    if (Syscoord == Topocentric_sys)
        DLL_ExecPARALLAXE(JD_UT, Longitude_Site, RSIN_site, RCOS_site, kEarthRadiusAU / dist, &RA2000, &DEC2000);
    DLL_ExecPrecession(JD_UT, 2451545.0, &RA2000, &DEC2000);
    if (std::isfinite(RA2000)) {
        RA2000 = std::fmod(RA2000, kTwoPi);
        if (RA2000 < 0) RA2000 += kTwoPi;
    }
}

void TObjectPrecisionOrbit::ComputeAsterPosition(const std::string&, TDateTime Date, TAster_orbit_Data A,
                                                 double& RA2000, double& DEC2000, double& Distance,
                                                 double& Magnitude, double& Illum) {
    RequireBound();
    std::lock_guard g(OrbitLibraryLock());
    const double JD_UT = ConvertDateToJJ(Date);
    const double n = AsterMeanMotionDegPerDay(A);
    const double EPO = A.Elem_Epoch;
    const double T = EPO - A.Mean_Anomally_M / n;
    const double record[13] = {EPO,
                               T,
                               A.Inclinaison_i * kDegToRad,
                               A.Perihelie_Arg_w_ * kDegToRad,
                               A.Ascending_node_Wo * kDegToRad,
                               A.Eccentricity_e,
                               (1.0 - A.Eccentricity_e) * A.Semi_Major_axis_a,
                               A.Gslope,
                               A.Mag_aster,
                               0,
                               0,
                               0,
                               0};
    const double TT = DLL_ConvertTU_2_TT(JD_UT);
    FLastFailure.clear();
    FLastFailureShown.clear();
    Illum = 0;
    if (RefusedBeforeIntegration(record, TT, RA2000, DEC2000, Distance, Magnitude)) return;
    const double start = SetBody(record, TT);
    PlaceOfCurrentBody(JD_UT, TT, RA2000, DEC2000, Distance, Magnitude, &record, start);
}

void TObjectPrecisionOrbit::ComputeCometPosition(const std::string&, TDateTime Date, TComet_orbit C, double& RA2000,
                                                 double& DEC2000, double& Distance, double& Magnitude,
                                                 double& Illum) {
    RequireBound();
    std::lock_guard g(OrbitLibraryLock());
    const double JD_UT = ConvertDateToJJ(Date);
    // The epoch of osculation the file gives; older records without one fall
    // back to the perihelion date.
    const double EPO = C.Osculation_Epoch > 0 ? C.Osculation_Epoch : C.Epoque_Elem;
    const double record[13] = {EPO,
                               C.Epoque_Elem,
                               C.Inclinaison_i * kDegToRad,
                               C.Perihelie_Arg_w_ * kDegToRad,
                               C.Ascending_node_Wo * kDegToRad,
                               C.Eccentricity_e,
                               C.Perihelion_dist,
                               C.Activity_Parameter,
                               C.AbsoluteMag,
                               0,
                               0,
                               0,
                               0};
    const double TT = DLL_ConvertTU_2_TT(JD_UT);
    FLastFailure.clear();
    FLastFailureShown.clear();
    Illum = 0;
    if (RefusedBeforeIntegration(record, TT, RA2000, DEC2000, Distance, Magnitude)) return;
    const double start = SetBody(record, TT);
    PlaceOfCurrentBody(JD_UT, TT, RA2000, DEC2000, Distance, Magnitude, &record, start);
}

void TObjectPrecisionOrbit::ComputePlanetePosition(const std::string&, TDateTime Date, unsigned char PlaneteIndex,
                                                   double& RA2000, double& DEC2000) {
    if (PlaneteIndex > 10)
        throw std::out_of_range("ObjectPrecisionOrbit.ComputePlanetePosition : Index out of Bounds !!");
    // Seen from the Earth's centre the Earth has no place: the library answers
    // zeros, and the parallax of a zero distance would make them NaN.
    if (PlaneteIndex == 3)
        throw std::invalid_argument("ObjectPrecisionOrbit.ComputePlanetePosition : no geocentric place for the Earth !!");
    RequireBound();
    std::lock_guard g(OrbitLibraryLock());
    FLastFailure.clear();
    FLastFailureShown.clear();
    const double JD_UT = ConvertDateToJJ(Date);
    const double TT = DLL_ConvertTU_2_TT(JD_UT);
    double dist = 0, ray = 0;
    if (PlaneteIndex <= 9) {
        DLL_Coord_Planete_Proc(PlaneteIndex, TT, &RA2000, &DEC2000, &dist, &ray);
    } else {
        // Pluto's osculating elements of 2025 Nov 21.0 TT, integrated by this
        // library from those of 2006 Sep 22.0: its period gives them a span
        // of ten years either side, and a date beyond it is a failure.
        const double epoch = 2461000.5, e = 0.247070464738, q = 29.620115961810;
        const double years = pendrax::IntegrationSpanYears(q, e);
        if (EnableIntegration && !(std::fabs(TT - epoch) <= years * 365.25)) {
            double magnitude = 0;
            Fail(SpanText(years), RA2000, DEC2000, dist, magnitude);
            return;
        }
        OpenOrbit() = {};
        DLL_SetElementsProc(epoch, 2447705.4202988119, 17.1758130930 * kDegToRad, 113.1766084914 * kDegToRad,
                            110.3361676862 * kDegToRad, e, q, 0.15, -0.7, 0, 0, 0, 0);
        if (EnableIntegration && DLL_Orbit_is_Integrable()) DLL_ExecIntegration(TT, -1.0);
        double mt = 0, mn = 0;
        DLL_CoordObjectproc(TT, &RA2000, &DEC2000, &dist, &ray, &mt, &mn);
    }
    if (Syscoord == Topocentric_sys)
        DLL_ExecPARALLAXE(JD_UT, Longitude_Site, RSIN_site, RCOS_site, kEarthRadiusAU / dist, &RA2000, &DEC2000);
    DLL_ExecPrecession(JD_UT, 2451545.0, &RA2000, &DEC2000);
    if (std::isfinite(RA2000)) {
        RA2000 = std::fmod(RA2000, kTwoPi);
        if (RA2000 < 0) RA2000 += kTwoPi;
    }
}

}  // namespace zarvik
