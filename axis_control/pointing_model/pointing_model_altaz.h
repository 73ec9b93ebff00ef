#pragma once
// The alt-azimuth pointing model of a mount: 40 terms read once from the
// coefficient file, the forward correction of an azimuth and elevation, and
// its inverse (also as right ascension and declination). It has no rate
// correction.

#include <mutex>
#include <string>

#include "axis_control/pointing_model/pointing_terms_altaz.h"
#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank PointingModel;
extern const TLockRank PointingModelLoad;
}  // namespace platform::lock_rank

namespace zarvik {

// The status timer, the command thread and slew planning call the
// corrections while a load may be running: all of them read the table under
// FCriticalSection_POM, and a load publishes the complete, negated table in
// one step. A file that fails to load leaves the model unloaded with all
// coefficients 0, so neither direction applies any of its terms.
class TPointingModelRunner_ALTAZ {
public:
    explicit TPointingModelRunner_ALTAZ(const TpointingModelSetupAltaz& PointingModelSetup);
    ~TPointingModelRunner_ALTAZ() = default;
    TPointingModelRunner_ALTAZ(const TPointingModelRunner_ALTAZ&) = delete;
    TPointingModelRunner_ALTAZ& operator=(const TPointingModelRunner_ALTAZ&) = delete;

    // Reads the setup's FileCor once per instance; later calls do nothing even
    // if the file changed. Raises EPointingModelFile on failure.
    void LoadPointingModelParam();

    // Forward correction: the axis position for a wanted azimuth and
    // elevation. Unloaded: the input comes back with DIST = 0 and DDAZ, DDELV
    // untouched. A result that is not finite is treated the same way.
    void PointingModel_Correction_Altaz(double AZ_in, double ELV_in, double& AZ_out, double& ELV_out, double& DDAZ,
                                        double& DDELV, double& DIST);
    void PointingModel_Correction_Altaz(double AZ_in, double ELV_in, double& AZ_out, double& ELV_out);

    // The model has no rate terms: the outputs keep what they held.
    void SpeedModel_Correction_Altaz(double AZ_in, double ELV_in, double& SpeedAZ_out, double& SpeedELV_out);

    // The azimuth and elevation seen from an axis position (azimuth not
    // reduced).
    void PointingModel_Correction_AltazInverse(double AZ_in, double ELV_in, double& AZ_out, double& ELV_out);
    // The same through the site's horizon at the current time.
    void PointingModel_Correction_RADECInverse(double RA_in, double DEC_in, double& RA_out, double& DEC_out);

    bool Loaded() const;
    // A copy of the term table as the corrections use it (negated after a load).
    TAparam_Altaz Terms() const;

private:
    TAparam_Altaz FpointParams;
    bool Floaded = false;
    TpointingModelSetupAltaz FpointingModelSetup;
    mutable platform::TRankedMutex FCriticalSection_POM{platform::lock_rank::PointingModel};
    platform::TRankedMutex FLoadLock{platform::lock_rank::PointingModelLoad};  // one load at a time; not held by the corrections
};

}  // namespace zarvik
