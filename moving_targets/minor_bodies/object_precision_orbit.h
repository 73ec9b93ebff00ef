#pragma once
// The orbit-library binder: loads libPendrax.so by file name, binds its
// exports by name and turns one asteroid or comet record into its J2000 place
// seen from the site.
//
// The library keeps its current body in process-wide state, so every
// computation of every binder runs whole under the one recursive lock
// OrbitLibraryLock(): two bodies computed on two threads never interleave
// their MET_ELEMENTS ... PRECESSION_AD sequences.
//
// Where the library is looked for: a name with a '/' is loaded as it stands;
// a bare name first in the running program's folder, then along the dynamic
// loader's search (LD_LIBRARY_PATH, the loader's cache, the system folders).
#include <cstddef>
#include <mutex>
#include <string>

#include "foundations/records/drive_records.h"
#include "foundations/records/minor_body_records.h"
#include "orbit_library/pendrax.h"
#include "platform/ranked_mutex.h"
#include "platform/ui_text.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank OrbitLibrary;
}  // namespace platform::lock_rank

namespace zarvik {

enum TsysCoord { Topocentric_sys, Geocentric_sys };

// The one lock over every sequence of calls into the orbit library.
platform::TRankedRecursiveMutex& OrbitLibraryLock();

// True when the library file can be loaded (it is freed again at once).
bool IsOrbitLibraryPresent(const std::string& libraryFile = pendrax::kLibraryFileName);

class TObjectPrecisionOrbit {
public:
    explicit TObjectPrecisionOrbit(std::string libraryFile = pendrax::kLibraryFileName);
    // Frees the library when a handle is held.
    ~TObjectPrecisionOrbit();
    TObjectPrecisionOrbit(const TObjectPrecisionOrbit&) = delete;
    TObjectPrecisionOrbit& operator=(const TObjectPrecisionOrbit&) = delete;

    // Latitude in radians, Longitude in radians positive towards the WEST (the
    // system's convention), altitude in metres. Loads the library (once per
    // object), binds the fifteen exports and keeps the site. True, or throws
    // std::runtime_error "DLL <Pendrax.DLL> handle error !" (no library) or
    // "DLL <Pendrax.DLL> Init Error !" (an export missing; the library stays
    // loaded until the destructor).
    bool Init(double Latitude, double Longitude, double Altitude_m);

    // Place at a UTC date-time: RA2000 in [0, 2π) and DEC2000 in radians on
    // the mean equator and equinox J2000.0, topocentric unless Syscoord says
    // geocentric; Distance the geocentric distance (AU); Magnitude the total
    // magnitude (0 when not computable); Illum always 0. Caller is not used.
    // Throws on a library that was not initialised. A place that is not a
    // finite number is returned as the library gave it: callers check.
    void ComputeAsterPosition(const std::string& Caller, TDateTime Date, TAster_orbit_Data Aster_orbit_Data,
                              double& RA2000, double& DEC2000, double& Distance, double& Magnitude, double& Illum);
    void ComputeCometPosition(const std::string& Caller, TDateTime Date, TComet_orbit Comet_orbit_Data,
                              double& RA2000, double& DEC2000, double& Distance, double& Magnitude, double& Illum);
    // 0 the Sun, 1-8 Mercury to Neptune, 9 the Moon, 10 Pluto (from built-in
    // elements of 2025, integrated ten years either side: beyond, NaN with
    // LastFailure naming the span). An index above 10 throws std::out_of_range and the Earth's
    // index 3 std::invalid_argument, both before the lock is taken.
    // Why the last asteroid, comet or Pluto place of this binder is not a number;
    // empty when it is one. An integration that cannot succeed (a date
    // beyond the orbit's integration span from its epoch of osculation, an
    // integration stopped at its cost bound or leaving the elements' domain)
    // is a failure, not a place; an orbit the library does not integrate
    // keeps its two-body place.
    const std::string& LastFailure() const { return FLastFailure; }
    // The same in the interface language.
    const std::string& LastFailureShown() const { return FLastFailureShown; }

    void ComputePlanetePosition(const std::string& Caller, TDateTime Date, unsigned char PlaneteIndex,
                                double& RA2000, double& DEC2000);

    TsysCoord Syscoord = Topocentric_sys;
    bool EnableIntegration = true;

    bool Loaded() const { return Handle != nullptr; }
    double RsinSite() const { return RSIN_site; }
    double RcosSite() const { return RCOS_site; }
    double LongitudeSiteEast() const { return Longitude_Site; }

private:
    double ConvertDateToJJ(TDateTime Date) const;
    // Makes the body current in the library from the thirteen values of its
    // record: from the osculating elements kept of an earlier integration of
    // the same record when they lie nearer to TT than the record's epoch.
    // Returns the epoch the integration will start from. An orbit open where
    // the library's last integration of the record left it goes on from the
    // library's own state when that lies nearer still.
    double SetBody(const double (&Record)[13], double TT);
    // Gives the library a body's elements (which ends any open orbit it held).
    void SetElements(const double (&Elements)[13]);
    // Integration (when enabled and possible), place, parallax, precession;
    // keeps the osculating elements reached when Record is given.
    void PlaceOfCurrentBody(double JD_UT, double TT, double& RA2000, double& DEC2000, double& Distance,
                            double& Magnitude, const double (*Record)[13], double StartEpoch);
    void RequireBound() const;
    // Before any integration: a record that failed near TT (within a day)
    // fails again at once.
    bool RefusedBeforeIntegration(const double (&Record)[13], double TT, double& RA2000, double& DEC2000,
                                  double& Distance, double& Magnitude);
    void Fail(const platform::TToldText& Reason, double& RA2000, double& DEC2000, double& Distance,
              double& Magnitude);

    std::string LibraryFile;
    pendrax::MetElementsFn DLL_SetElementsProc = nullptr;
    pendrax::LitElementsFn DLL_ReadElementsProc = nullptr;
    pendrax::IntegrableFn DLL_Orbit_is_Integrable = nullptr;
    pendrax::IntegrationFn DLL_ExecIntegration = nullptr;
    pendrax::EchecIntegrationFn DLL_IntegrationFailure = nullptr;  // null: a library without it
    pendrax::PrecessionAdFn DLL_ExecPrecession = nullptr;
    pendrax::CoordPlaneteFn DLL_Coord_Planete_Proc = nullptr;
    pendrax::CoordObjetFn DLL_CoordObjectproc = nullptr;
    pendrax::TuATtFn DLL_ConvertTU_2_TT = nullptr;
    pendrax::TtATuFn DLL_ConvertTT_2_TU = nullptr;
    pendrax::AmjAJjFn DLL_Convert_AMJ_2_JJD = nullptr;
    pendrax::JjAAmjFn DLL_Convert_JJD_2_AMJ = nullptr;
    pendrax::InvDmsFn DLL_InvDms = nullptr;
    pendrax::LieuALonLatAltFn DLL_GetLieuFromMPC_ObsNum = nullptr;
    pendrax::LatAltARsinRcosFn DLL_ExecGeoide = nullptr;
    pendrax::ParallaxeAdFn DLL_ExecPARALLAXE = nullptr;
    void* Handle = nullptr;
    bool Bound = false;
    double RSIN_site = 0, RCOS_site = 0;
    double Longitude_Site = 0;  // radians, positive east
    double latitude_Site = 0;
    double AltitudeM_Site = 0;
    std::string FLastFailure;
    std::string FLastFailureShown;
};

// Mean daily motion (degrees per day) the binder uses: N_Param, or from the
// semi-major axis by the Gaussian constant when N_Param is 0.
double AsterMeanMotionDegPerDay(const TAster_orbit_Data& aster);

// A body integrated from an epoch decades old costs seconds a place, and a
// rate needs several places on every tracking update. So the binders keep,
// process-wide under OrbitLibraryLock(), the osculating elements that the
// integration of each of the last few records reached (per library), and a
// later place of the same record integrates onward from them: a step or two
// instead of decades. The kept elements move on once a place lies more than
// KeptStateRefreshDays from them, so restarts stay rare.
inline constexpr double KeptStateRefreshDays = 1.0;
inline constexpr std::size_t KeptStateBodies = 4;
// A record whose integration failed is not integrated again (it costs up to
// the integration's cost bound each time) until its elements change or the
// date moves more than FailedOrbitRetryDays from the failure's.
inline constexpr double FailedOrbitRetryDays = 1.0;
// Forgets every kept state and every failure (tests compare with a fresh
// integration).
void ForgetKeptOrbitStates();

}  // namespace zarvik
