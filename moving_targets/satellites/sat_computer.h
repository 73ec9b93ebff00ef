#pragma once
// Satellite positions from TLE mean elements with the SGP4 (near-earth) and
// SDP4 (deep-space) models of Spacetrack Report #3, WGS-72 constants, and the
// geometry seen from a ground site: sub-satellite point, azimuth, elevation,
// range and range rate, topocentric right ascension and declination, the Sun
// and the Earth's shadow.
//
// Each evaluation initialises the model from the elements again, so a result
// depends only on the record and the instant. The model's working storage
// belongs to the object: one object must not be used by two threads at once,
// but separate objects run in parallel.
#include <string>

#include "moving_targets/satellites/sgp_math.h"
#include "moving_targets/satellites/tle_elements.h"

namespace zarvik {

// Which part of the deep-space lunar-solar model to run.
enum class TDeepSpaceEntry { Initialisation, Secular, Periodic };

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

    // The two models at tsince minutes from the epoch. They initialise their
    // terms when ElemSat.iflag is set, and clear it. False on a model failure
    // (pos and vel untouched).
    bool PropagateSGP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel);
    bool PropagateSDP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel);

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
    void DeepSpace(TDeepSpaceEntry ientry, const TElemSat& ElemSat);
    void DeepInitialisation(const TElemSat& ElemSat);
    void DeepSecular(const TElemSat& ElemSat);
    void DeepPeriodic();
    void ResonanceDotTerms();

    // Arguments shared by the three deep-space entries.
    double f_eqsq = 0, f_siniq = 0, f_cosiq = 0, f_rtf_eqsq = 0, f_ao = 0, f_cosq2 = 0, f_sinomo = 0, f_cosomo = 0;
    double f_bsq = 0, f_f_xlldot = 0, f_omgdt = 0, f_xnodot = 0, f_xnodp = 0;
    double f_xll = 0, f_omgasm = 0, f_xnodes = 0, f_em = 0, f_xinc = 0, f_xn = 0, f_t = 0;
    double f_qoms2t = 0;
    double f_Xke = 0;
    Tvector4 f_geodetic{0, 0, 0, 0};
    std::string f_ObsPlace;

    // Near-earth terms set by the initialisation of PropagateSGP4.
    struct NearEarthTerms {
        double aodp, aycof, c1, c4, c5, cosio, d2, d3, d4, delmo, omgcof, eta, omgdot, sinio, xnodp, sinmo;
        double t2cof, t3cof, t4cof, t5cof, x1mth2, x3thm1, x7thm1, xmcof, xmdot, xnodcf, xnodot, xlcof;
        bool isimp;
    } sgp4_{};

    // Deep-space terms set by the initialisation of PropagateSDP4.
    struct DeepSpaceTerms {
        double x3thm1, c1, x1mth2, c4, xnodcf, t2cof, xlcof, aycof, x7thm1;
        double cosiq, siniq, xmdot, omgdot, xnodot, xnodp, aodp;
    } sdp4_{};

    // Lunar-solar and resonance terms of the deep-space model.
    struct LunarSolarTerms {
        double thgr, xnq, xqncl, omegaq, zmol, zmos, savtsn, ee2, e3, xi2, xl2, xl3, xl4;
        double xgh2, xgh3, xgh4, xh2, xh3, sse, ssi, ssg, xi3, se2, si2, sl2, sgh2, sh2;
        double se3, si3, sl3, sgh3, sh3, sl4, sgh4, ssl, ssh;
        double d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433, del1, del2, del3;
        double fasx2, fasx4, fasx6, xlamo, xfact, xni, atime, stepp, stepn, step2;
        double d2201, d2211, xli;
        // periodic terms kept between two calls less than 30 minutes apart
        double pe, pinc, pl, sghs, sghl, shs, shl;
        // dot terms of the resonance integrator
        double xndot, xnddt, xldot;
        bool iresfl, isynfl;
    } deep_{};

    // Lunar node and orientation of the day last initialised.
    struct LunarDayCache {
        double preep = -1e300;  // no day yet
        double zcosil = 0, zsinil = 0, zsinhl = 0, zcoshl = 0, zcosgl = 0, zsingl = 0, zmol = 0, zmos = 0;
    } lunar_day_;
};

}  // namespace zarvik
