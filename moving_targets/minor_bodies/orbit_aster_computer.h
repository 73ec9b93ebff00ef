#pragma once
// Place and rates of one asteroid or comet for the command thread's
// minor-body tracking: the J2000 place seen from the site at a UTC date-time
// and the rates of motion in right ascension and declination (arcseconds per
// second), from a second place a little later.
//
// The command thread knows the rate computer through its interface
// TAsterComputer and makes one with MakeOrbitAsterComputer (its factory).
// Each place is one locked computation of the binder, so several threads may
// call Compute_Aster_Comet_Speed on one object at once.
#include <memory>
#include <mutex>
#include <string>

#include "axis_control/runner/aster_computer.h"
#include "foundations/records/drive_records.h"
#include "foundations/records/minor_body_records.h"
#include "moving_targets/minor_bodies/object_precision_orbit.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank OrbitFailure;
}  // namespace platform::lock_rank

namespace zarvik {

class TOrbitAsterComputer final : public TAsterComputer {
public:
    explicit TOrbitAsterComputer(std::string libraryFile = pendrax::kLibraryFileName);
    ~TOrbitAsterComputer() override;

    // Latitude and longitude in radians (longitude positive WEST), altitude
    // in metres. Keeps a copy of the body and makes the binder. False when the
    // orbit library cannot be loaded; an export missing is logged with the
    // binder's text and gives False too, so the command thread falls back to
    // the sidereal rate instead of keeping a rate kind without a computer.
    bool Init(double Latitude, double Longitude, double Altitude_m, const TObjectSysSolar& ObjectSysSolar) override;
    // The binder's Init as it stands: throws "DLL <Pendrax.DLL> Init Error !"
    // when an export is missing.
    bool InitOrThrow(double Latitude, double Longitude, double Altitude_m, const TObjectSysSolar& ObjectSysSolar);

    // Place at Date (UTC) and rates from the place a step later: 2 h, halved
    // while the two places lie more than 20″ apart and the step exceeds 60 s
    // (never below 56.25 s). The right-ascension difference is taken in
    // (−π, π], so crossing 0 h gives the true rate; the rate is that of the
    // coordinate (no cos δ). Any failure, a place or rate that is not a finite
    // number included, is a failure: Failure says why ("orbite non
    // calculable : …", logged so), FailureShown the same in the interface
    // language, and the place and rates mean nothing.
    TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime Date) override;

    TObjectPrecisionOrbit* Binder() { return ObjectPrecisionOrbit.get(); }

private:
    void Place(TDateTime Date, double& RA, double& DEC);

    std::string LibraryFile;
    TObjectSysSolar FObjectSysSolar;
    std::unique_ptr<TObjectPrecisionOrbit> ObjectPrecisionOrbit;
    platform::TRankedMutex FailureLock{platform::lock_rank::OrbitFailure};
    std::string FLastFailure;  // the last failure logged, until a success
};

// The command thread's factory: a computer over the orbit library found by
// its file name.
std::unique_ptr<TAsterComputer> MakeOrbitAsterComputer();

// Separation of two places in arcseconds, the right-ascension difference
// brought into (−π, π] first.
double AngularSeparationArcsec(double ra1, double dec1, double ra2, double dec2);
// a − b brought into (−π, π].
double WrappedRaDifference(double a, double b);

}  // namespace zarvik
