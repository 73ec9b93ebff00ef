#pragma once
// Satellite positions from TLE mean elements with SGP4 as element sets are
// fitted today (the revised model, near-earth and deep-space, WGS-72
// constants; see sgp4_model.h), and the geometry seen from a ground site:
// sub-satellite point, azimuth, elevation, range and range rate, topocentric
// right ascension and declination, the Sun and the Earth's shadow.
//
// A result depends only on the record and the instant. The model's working
// storage belongs to the object (it keeps the set-up of the last elements and
// their resonance states, which change no result): one object must not be
// used by two threads at once, but separate objects run in parallel.
#include <string>

#include "moving_targets/satellites/sgp4_model.h"
#include "moving_targets/satellites/sgp_math.h"
#include "moving_targets/satellites/tle_elements.h"

namespace zarvik {

class TSatComputer {
public:
    TSatComputer();

    // Site: latitude and longitude in degrees (longitude east positive, any
    // turn), altitude in metres. The place name is kept for the caller.
    void SetObservingPlace(double Lat_deg, double Long_deg, double Alt_m, const std::string& ObsPlace);
    // (latitude rad, east longitude rad in [0, 2π), altitude km, 0).
    const Tvector4& Obs_geodetic() const { return f_geodetic; }
    const std::string& ObsPlace() const { return f_ObsPlace; }

    // Elements from a TLE entry (name line, line 1, line 2), as the element
    // store decodes them.
    static void Convert_Satellite_Data(const Three_line& lines, TElemSat& ElemSat, TDateTime DateTLE) {
        ConvertTLEToElemSat(lines, ElemSat, DateTLE);
    }

    // Position (earth radii) and velocity (earth radii per minute, fourth
    // elements not filled) at a UTC Julian date. False when the model fails
    // for these elements at this time; pos and vel are then left as they were.
    bool SGP_Compute(TElemSat ElemSat, double time, Tvector4& pos, Tvector4& vel);

    // The two models at tsince minutes from the epoch (SGP4: near-earth terms
    // only; SDP4: with the deep-space terms). They set their terms up for
    // elements other than the last ones (whatever ElemSat.iflag says) and
    // clear iflag. False on a model failure, LastError() then says which
    // (pos and vel untouched): elements out of range, a time since the epoch
    // that is not finite or beyond 50 years, or one of the revised model's
    // errors, a decayed satellite included.
    bool PropagateSGP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel);
    bool PropagateSDP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel);
    // Why the last evaluation failed (None after a success).
    Sgp4Error LastError() const { return last_error_; }

    // Earth radii and earth radii per minute to km and km/s, with lengths.
    static void Convert_Sat_State(Tvector4& pos, Tvector4& vel);

    // Sub-satellite latitude, east longitude in [0, 2π) and altitude (km) of a
    // position in km at a UTC Julian date; [3] receives the position's angle
    // arctan(y/x). False, with geodetic untouched, for a position that is not
    // finite.
    bool Calculate_LatLonAlt(const Tvector4& pos, double time, Tvector4& geodetic) const;

    // Azimuth in [0, 2π) from north through east, elevation, range (km) and
    // range rate (km/s) from the site geodetic of a satellite at pos, vel (km,
    // km/s, as Convert_Sat_State gives them). With dorefraction, the
    // elevation includes the refraction of a standard atmosphere when the
    // refracted elevation is 0 or more. visible: elevation ≥ 0.
    void Calculate_ALTAZ(const Tvector4& pos, const Tvector4& vel, Tvector4 geodetic, double time, bool dorefraction,
                         Tvector4& obs_set, bool& visible) const;
    // The same with topocentric right ascension in [0, 2π) and declination of
    // date in place of azimuth and elevation.
    void Calculate_RADec(const Tvector4& pos, const Tvector4& vel, Tvector4 geodetic, double time, bool dorefraction,
                         Tvector4& obs_set, bool& visible) const;

    // Geocentric Sun (km) on the equator and equinox of date, with its length,
    // at a UTC Julian date (unperturbed solar theory: within about 50″ of the
    // apparent place).
    static void Calculate_Solar_Position(double time, Tvector4& solar);
    // True when the satellite sat (km, with length) is in the Earth's shadow
    // for the Sun at sol (km, with length); depth (rad) is how far inside the
    // shadow's edge it is.
    static bool Sat_Eclipsed(const Tvector4& sat, const Tvector4& sol, double& depth);

    // Observer position (km) and velocity (km/s), both with lengths, at a UTC
    // Julian date; geodetic[3] receives the site's local sidereal angle.
    static void Calculate_User_PosVel(double time, Tvector4& geodetic, Tvector4& obs_pos, Tvector4& obs_vel);

private:
    bool Propagate(TElemSat& ElemSat, bool deep, double tsince, Tvector4& pos, Tvector4& vel);

    Tvector4 f_geodetic{0, 0, 0, 0};
    std::string f_ObsPlace;
    Sgp4Model model_;
    Sgp4Error last_error_ = Sgp4Error::None;
};

}  // namespace zarvik
