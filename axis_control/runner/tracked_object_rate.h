#pragma once
// The tracked object's own rate on the sky (the Moon's, the Sun's, a user
// rate, a minor body's) and, for an object that has one, its place: what both
// mount kinds follow, an equatorial mount on top of the sidereal rate, an
// alt-azimuth mount by moving its locked target.
#include <string>

#include "axis_control/axis/speed_variable.h"
#include "foundations/records/drive_records.h"

namespace zarvik {

class TAsterComputer;

struct TTrackedObjectRate {
    // False: no rate to follow now (Failure says why); whatever is in use stays.
    bool Valid = true;
    std::string Failure;
    bool HasPlace = false;                   // the Moon, the Sun, a minor body
    double RA2000 = 0.0, DEC2000 = 0.0;      // radians
    double RA_speed = 0.0, DEC_speed = 0.0;  // arcseconds per second
    std::string Name;                        // a minor body's
};

// The rate of the object of kind Kind at When for a site (radians, longitude
// positive west). A user rate is CustomRA / CustomDEC; a minor body's is the
// latest its computer has (none yet, or a failed computation, is no rate:
// the rates in use stay). A rate that is not a number or that no tracking
// needs (beyond MaxRateArcsecPerSec on either axis) is no rate either: it
// would run the mount away under a tracking status. The sidereal kind has no
// rate of its own and is always valid.
TTrackedObjectRate TrackedObjectRate(TSpeedvariable Kind, TDateTime When, double Latitude_Rad, double Longitude_Rad,
                                     double CustomRA, double CustomDEC, TAsterComputer* Aster,
                                     double MaxRateArcsecPerSec);

// The rate's line for the log: "<what> -> <RA>"/s,<DEC>"/s".
std::string TrackedObjectRateText(TSpeedvariable Kind, const TTrackedObjectRate& Rate);

}  // namespace zarvik
