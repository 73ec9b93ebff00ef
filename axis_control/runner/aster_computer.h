#pragma once
// What the command thread needs of the minor-body rate computer: place and
// rates of one asteroid or comet. The computer itself (over the orbit library)
// belongs to the minor-body code; the runner only creates one through a
// factory, initialises it for the site and hands it to the rate computations.
#include <string>

#include "foundations/records/drive_records.h"
#include "foundations/records/minor_body_records.h"

namespace zarvik {

// TObjectSysSolar (foundations/records/minor_body_records.h): the body record of
// the minor-body code; the runner passes it through without reading it.

struct TAsterPlaceRates {
    std::string Name;
    double RA2000 = 0.0, DEC2000 = 0.0;      // radians
    double RA_speed = 0.0, DEC_speed = 0.0;  // arcseconds per second
};

class TAsterComputer {
public:
    virtual ~TAsterComputer() = default;
    // Site latitude and longitude in radians (longitude positive west),
    // altitude in metres. False, without raising, when the orbit library is
    // missing or the body cannot be set up; the computer keeps its own copy of
    // the body.
    virtual bool Init(double Latitude, double Longitude, double Altitude_m, const TObjectSysSolar& Body) = 0;
    // Any failure gives zero rates.
    virtual TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime DateUTC) = 0;
};

}  // namespace zarvik
