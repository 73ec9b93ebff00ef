#pragma once
// What the command thread needs of the minor-body rate computer: place and
// rates of one asteroid or comet. The computer itself (over the orbit library)
// belongs to the minor-body code; the runner only creates one through a
// factory, initialises it for the site and hands it to the rate computations.
#include <memory>
#include <optional>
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
    // Not empty: no place and no rates, for this reason (French, as logged).
    std::string Failure;
    // The same reason in the interface language, for the person who chose the
    // body; empty where the computer gives none (then Failure is shown).
    std::string FailureShown = {};
};

class TAsterComputer : public std::enable_shared_from_this<TAsterComputer> {
public:
    TAsterComputer();
    virtual ~TAsterComputer();
    TAsterComputer(const TAsterComputer&) = delete;
    TAsterComputer& operator=(const TAsterComputer&) = delete;
    // Site latitude and longitude in radians (longitude positive west),
    // altitude in metres. False, without raising, when the orbit library is
    // missing or the body cannot be set up; the computer keeps its own copy of
    // the body.
    virtual bool Init(double Latitude, double Longitude, double Altitude_m, const TObjectSysSolar& Body) = 0;
    // A failure is a result whose Failure says why, never a place.
    virtual TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime DateUTC) = 0;

    // For the command thread's timers, which must never wait on an orbit
    // integration (the first place of a body whose elements are decades old
    // takes seconds): asks for the place and rates at DateUTC on a background
    // thread, unless one is already under way, and returns at once the result
    // of the latest computation that has ended (its place is that of the date
    // it was asked for), or nothing while none has. The computer must be
    // owned by a std::shared_ptr, which the background computation shares
    // until it ends; otherwise the computation runs here and now.
    std::optional<TAsterPlaceRates> LatestPlaceRates(TDateTime DateUTC);

private:
    struct Background;
    std::shared_ptr<Background> FBackground;
};

}  // namespace zarvik
