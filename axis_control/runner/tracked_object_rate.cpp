/*
 * Gathers the rate of the followed object from its source, then passes it through one common check
 * before a caller may use it. The Moon and Sun are computed on the spot, a user rate is copied,
 * and a minor body's comes from the results its computer already holds. Failures are reported in
 * the returned record through Valid and Failure, and TrackedObjectRateText turns such a record
 * into a log line.
 */
#include "axis_control/runner/tracked_object_rate.h"

#include <cmath>

#include "axis_control/runner/aster_computer.h"
#include "axis_control/runner/runner_log.h"
#include "foundations/ephemeris/ephemerids.h"

namespace zarvik {

TTrackedObjectRate TrackedObjectRate(TSpeedvariable Kind, TDateTime When, double Latitude_Rad, double Longitude_Rad,
                                     double CustomRA, double CustomDEC, TAsterComputer* Aster,
                                     double MaxRateArcsecPerSec) {
    TTrackedObjectRate r;
    // Only marks the record: rates already filled in stay there, so a caller must test Valid
    // before reading them.
    const auto fail = [&r](std::string why) {
        r.Valid = false;
        r.Failure = std::move(why);
    };
    switch (Kind) {
        case Sidereal_Speed:
            return r;
        case Moon_Speed:
        case Sun_Speed: {
            const TEphemerisStatus st =
                Kind == Moon_Speed ? ComputeMoonTrackingRates(When, Latitude_Rad, Longitude_Rad, r.RA2000, r.DEC2000,
                                                              r.RA_speed, r.DEC_speed)
                                   : ComputeSunTrackingRates(When, Latitude_Rad, Longitude_Rad, r.RA2000, r.DEC2000,
                                                             r.RA_speed, r.DEC_speed);
            if (!st) fail(st.Message);
            r.HasPlace = true;
            break;
        }
        case Custom_speed:
            r.RA_speed = CustomRA;
            r.DEC_speed = CustomDEC;
            break;
        case AsterCom_Speed:
            r.HasPlace = true;
            // The latest rates computed in the background: a caller on a timer
            // never waits on an orbit integration.
            const auto p = Aster ? Aster->LatestPlaceRates(When) : std::nullopt;
            if (p && !p->Failure.empty()) {
                fail(p->Failure);
            } else if (p) {
                r.Name = p->Name;
                r.RA2000 = p->RA2000;
                r.DEC2000 = p->DEC2000;
                r.RA_speed = p->RA_speed;
                r.DEC_speed = p->DEC_speed;
            } else {
                fail("orbite de l'objet en cours de calcul");
            }
            break;
    }
    // Keeps the first failure's text, which the checks below could otherwise replace.
    if (!r.Valid) return r;
    // A NaN would also fail the negated comparison below; testing it first gives it its own
    // message. With a bound of 600, a rate of -600 passes and 601 on one axis is enough to fail.
    if (!(std::isfinite(r.RA_speed) && std::isfinite(r.DEC_speed)))
        fail("vitesse non finie");
    else if (!(std::fabs(r.RA_speed) <= MaxRateArcsecPerSec && std::fabs(r.DEC_speed) <= MaxRateArcsecPerSec))
        fail(RunnerFmt("vitesse de suivi au-delà de %1.0f\"/s", MaxRateArcsecPerSec));
    return r;
}

// Valid is not looked at, so a failed record prints whatever rates it holds. Sidereal_Speed gives
// an empty string.
std::string TrackedObjectRateText(TSpeedvariable Kind, const TTrackedObjectRate& Rate) {
    switch (Kind) {
        case Moon_Speed: return RunnerFmt("vitesse lunaire -> %1.5f\"/s,%1.5f\"/s", Rate.RA_speed, Rate.DEC_speed);
        case Sun_Speed: return RunnerFmt("vitesse solaire -> %1.5f\"/s,%1.5f\"/s", Rate.RA_speed, Rate.DEC_speed);
        case Custom_speed: return RunnerFmt("vitesse libre -> %1.5f\"/s,%1.5f\"/s", Rate.RA_speed, Rate.DEC_speed);
        case AsterCom_Speed:
            return RunnerFmt("vitesse asteroide ou comète -> [%s] %1.5f\"/s,%1.5f\"/s", Rate.Name.c_str(),
                             Rate.RA_speed, Rate.DEC_speed);
        case Sidereal_Speed: break;
    }
    return {};
}

}  // namespace zarvik
