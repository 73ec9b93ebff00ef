// The satellite pass handed over by the window before its preparation.
#include "axis_control/runner/axis_thread_runner.h"

namespace zarvik {

void TAxisThreadRunner::SetTrackingSatelliteData(const std::string& SatelliteName,
                                                 const TASatelliteTrackingStruc& Data, bool ForceSidePierDepart,
                                                 TGermanSide SidePierStartForce) {
    FSatelliteName = SatelliteName;
    FSatelliteTrackingData = Data;
    FForceSidePierDepart = ForceSidePierDepart;
    FSidePierStartForce = SidePierStartForce;
}

}  // namespace zarvik
