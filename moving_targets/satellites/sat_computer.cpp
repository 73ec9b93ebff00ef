/*
 * Turns orbital elements and an instant into a satellite's place as seen from a ground site.
 * SGP_Compute picks the near-earth or deep-space branch and gives a state in earth radii and
 * minutes, which Convert_Sat_State must bring to km and km/s, with lengths in the fourth elements,
 * before the geometry methods take it. Calculate_RADec starts from the result of Calculate_ALTAZ,
 * which in turn gets the site's own state from Calculate_User_PosVel. The sidereal angle ties the
 * turning site to the axes in which satellite and Sun are given.
 */
#include "moving_targets/satellites/sat_computer.h"

#include <algorithm>
#include <cmath>

#include "moving_targets/satellites/sgp_time.h"
#include "foundations/astro/angle_units.h"

namespace zarvik {

namespace {

// WGS-72 earth radius (km) and minutes per day.
constexpr double kXkmper = 6378.135;
constexpr double kMinutesPerDay = 1440.0;

// Observer and Sun.
constexpr double kFlatteningTerm = 0.006694317778266722;  // f (2 − f), f = 1/298.26
// Equals 1 − kFlatteningTerm, because f (2 − f) and (1 − f)² add up to 1; the two must change
// together.
constexpr double kOneMinusFSquared = 0.9933056822217334;  // (1 − f)²
constexpr double kEarthRotation = 7.292115855228083e-5;   // rad/s
constexpr double kSolarRadius = 696000.0;                 // km
constexpr double kAstronomicalUnit = 149597870.0;         // km

// Refraction of a standard atmosphere (arcminutes) at an elevation in degrees.
// The formula is singular at −5.11° and swings to any value near it; nothing
// lower than −1° can be lifted to the horizon, so below that it is held at
// its −1° value (which leaves such a point below the horizon, unrefracted).
double RefractionArcmin(double h_deg) {
    const double h = std::max(h_deg, -1.0);
    // At 0° this gives about 29′. At the −1° limit it gives about 38.8′, which lifts a point only
    // to about −0.35°.
    return 1.02 / std::tan(DegToRad(h + 10.3 / (h + 5.11)));
}

bool AllFinite(const Tvector4& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

}  // namespace

TSatComputer::TSatComputer() = default;

void TSatComputer::SetObservingPlace(double Lat_deg, double Long_deg, double Alt_m, const std::string& ObsPlace) {
    // The longitude is brought into one turn first, so −2.5° is stored as 357.5°. The geometry
    // methods do not read this field: they work on the geodetic vector the caller passes.
    f_geodetic = {DegToRad(Lat_deg), DegToRad(ModuloPositive(Long_deg, 360.0)), Alt_m / 1000.0, 0.0};
    f_ObsPlace = ObsPlace;
}

// ElemSat is a copy here, so the cleared iflag does not reach the caller's record, as it does when
// PropagateSGP4 or PropagateSDP4 is called directly.
bool TSatComputer::SGP_Compute(TElemSat ElemSat, double time, Tvector4& pos, Tvector4& vel) {
    const double tsince = (time - ElemSat.julian_epoch) * kMinutesPerDay;
    if (ElemSat.ideep != 0) return PropagateSDP4(ElemSat, tsince, pos, vel);
    return PropagateSGP4(ElemSat, tsince, pos, vel);
}

bool TSatComputer::PropagateSGP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel) {
    return Propagate(ElemSat, false, tsince, pos, vel);
}

bool TSatComputer::PropagateSDP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel) {
    return Propagate(ElemSat, true, tsince, pos, vel);
}

bool TSatComputer::Propagate(TElemSat& ElemSat, bool deep, double tsince, Tvector4& pos, Tvector4& vel) {
    last_error_ = Sgp4Error::None;
    // Set up again for other elements; elements already set up give the same
    // terms, so the kept resonance states stay.
    if (!model_.SetUpFor(ElemSat, deep)) {
        // A failed set-up returns before iflag, pos or vel has been touched.
        const Sgp4Error init = model_.Init(ElemSat, deep);
        if (init != Sgp4Error::None) {
            last_error_ = init;
            return false;
        }
    }
    ElemSat.iflag = 0;
    std::array<double, 3> p{}, v{};
    const Sgp4Error error = model_.Propagate(tsince, p, v);
    // The model can report no error and still give an infinite or NaN component; that counts as an
    // element failure, so a true return means finite values.
    if (error == Sgp4Error::None && !(AllFinite({p[0], p[1], p[2], 0.0}) && AllFinite({v[0], v[1], v[2], 0.0}))) {
        last_error_ = Sgp4Error::Elements;
        return false;
    }
    if (error != Sgp4Error::None) {
        last_error_ = error;
        return false;
    }
    // The fourth elements keep whatever the caller had there; they are no lengths of this state
    // until Convert_Sat_State computes them.
    pos = {p[0], p[1], p[2], pos[3]};
    vel = {v[0], v[1], v[2], vel[3]};
    return true;
}

void TSatComputer::Convert_Sat_State(Tvector4& pos, Tvector4& vel) {
    for (int i = 0; i < 3; ++i) {
        pos[i] *= kXkmper;
        // The model's velocity is per minute, hence the 60: 0.07 earth radii per minute becomes
        // about 7.44 km/s. The scaling is done in place, so a second call on the same vectors
        // would apply it twice.
        vel[i] *= kXkmper / 60.0;
    }
    VectorMagnitude(pos);
    VectorMagnitude(vel);
}

void TSatComputer::Calculate_User_PosVel(double time, Tvector4& geodetic, Tvector4& obs_pos, Tvector4& obs_vel) {
    const double lat = geodetic[0];
    geodetic[3] = ModuloPositive(SiderealAngleOfJulianDate(time) + geodetic[1], kTwoPi);
    const double theta = geodetic[3];
    const double sinlat = std::sin(lat);
    const double c = 1.0 / std::sqrt(1.0 + kFlatteningTerm * (-sinlat * sinlat));
    // At the equator c is 1 and the radius is 6378.135 km; at a pole sq is about 0.99665, which
    // gives 6356.75 km.
    const double sq = kOneMinusFSquared * c;
    const double achcp = (kXkmper * c + geodetic[2]) * std::cos(lat);
    obs_pos = {achcp * std::cos(theta), achcp * std::sin(theta), (kXkmper * sq + geodetic[2]) * sinlat, 0.0};
    // The site moves only by the Earth's rotation, so there is no z component; at sea level on the
    // equator the speed is about 0.465 km/s.
    obs_vel = {-kEarthRotation * obs_pos[1], kEarthRotation * obs_pos[0], 0.0, 0.0};
    VectorMagnitude(obs_pos);
    VectorMagnitude(obs_vel);
}

bool TSatComputer::Calculate_LatLonAlt(const Tvector4& pos, double time, Tvector4& geodetic) const {
    if (!AllFinite(pos) || !std::isfinite(time)) return false;
    const double theta = ArcTanOfSinCos(pos[1], pos[0]);
    const double lon = ModuloPositive(theta - SiderealAngleOfJulianDate(time), kTwoPi);
    const double r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1]);
    double lat = ArcTanOfSinCos(pos[2], r);
    double c = 1.0;
    // Converges to rounding in a handful of steps; the cap only guards
    // against a pair of values that alternate in the last bit.
    constexpr int kMaxIterations = 50;
    // Starts from the geocentric latitude and corrects it for the flattening until a step is under
    // 1e-10 rad, less than a millimetre on the ground.
    for (int i = 0; i < kMaxIterations; ++i) {
        const double phi = lat;
        const double sinphi = std::sin(phi);
        c = 1.0 / std::sqrt(1.0 - kFlatteningTerm * sinphi * sinphi);
        lat = ArcTanOfSinCos(pos[2] + kXkmper * c * kFlatteningTerm * sinphi, r);
        if (std::fabs(lat - phi) < 1e-10) break;
    }
    geodetic = {lat, lon, r / std::cos(lat) - kXkmper * c, theta};
    return true;
}

void TSatComputer::Calculate_ALTAZ(const Tvector4& pos, const Tvector4& vel, Tvector4 geodetic, double time,
                                   bool dorefraction, Tvector4& obs_set, bool& visible) const {
    Tvector4 obs_pos{}, obs_vel{}, range{}, rgvel{};
    // Also writes the sidereal angle into geodetic[3], which the rotation below reads, so this
    // call must come first. geodetic is a copy, and the caller's vector stays as it was.
    Calculate_User_PosVel(time, geodetic, obs_pos, obs_vel);
    for (int i = 0; i < 3; ++i) {
        range[i] = pos[i] - obs_pos[i];
        rgvel[i] = vel[i] - obs_vel[i];
    }
    VectorMagnitude(range);
    const double sin_lat = std::sin(geodetic[0]), cos_lat = std::cos(geodetic[0]);
    const double sin_theta = std::sin(geodetic[3]), cos_theta = std::cos(geodetic[3]);
    // The range vector is turned to the site's south, east and zenith axes.
    const double top_s = sin_lat * cos_theta * range[0] + sin_lat * sin_theta * range[1] - cos_lat * range[2];
    const double top_e = -sin_theta * range[0] + cos_theta * range[1];
    const double top_z = cos_lat * cos_theta * range[0] + cos_lat * sin_theta * range[1] + sin_lat * range[2];
    // The arctangent covers only half a turn, so the signs choose the quadrant: south 1, east 1
    // gives −45° + 180° = 135°; south −1, east −1 gives −45° + 360° = 315°.
    double az = std::atan(-top_e / top_s);
    if (top_s > 0.0) az = az + kPi;
    if (az < 0.0) az = az + kTwoPi;
    const double el = ArcSineSafe(top_z / range[3]);
    obs_set = {az, el, range[3], VectorDot(range, rgvel) / range[3]};
    if (dorefraction) {
        const double h_deg = RadToDeg(el);
        obs_set[1] = DegToRad(h_deg + RefractionArcmin(h_deg) / 60.0);
    }
    // Visibility is judged after refraction: a geometric −0.3° becomes about +0.23° and counts as
    // visible, while −1° stays negative and gets its geometric value back.
    if (obs_set[1] >= 0.0) {
        visible = true;
    } else {
        obs_set[1] = el;
        visible = false;
    }
}

void TSatComputer::Calculate_RADec(const Tvector4& pos, const Tvector4& vel, Tvector4 geodetic, double time,
                                   bool dorefraction, Tvector4& obs_set, bool& visible) const {
    Calculate_ALTAZ(pos, vel, geodetic, time, dorefraction, obs_set, visible);
    const double az = obs_set[0], el = obs_set[1];
    const double phi = geodetic[0];
    // Calculate_ALTAZ filled the sidereal angle in its own copy of geodetic, so it is computed
    // again here.
    const double theta = ModuloPositive(SiderealAngleOfJulianDate(time) + geodetic[1], kTwoPi);
    const double sin_theta = std::sin(theta), cos_theta = std::cos(theta);
    const double sin_phi = std::sin(phi), cos_phi = std::cos(phi);
    const double lxh = -std::cos(az) * std::cos(el);
    const double lyh = std::sin(az) * std::cos(el);
    const double lzh = std::sin(el);
    // Undoes the rotation of Calculate_ALTAZ. The direction comes from the returned elevation, so
    // any refraction is carried into right ascension and declination; range and range rate stay in
    // elements 2 and 3.
    const double sx = sin_phi * cos_theta * lxh - sin_theta * lyh + cos_theta * cos_phi * lzh;
    const double ey = sin_phi * sin_theta * lxh + cos_theta * lyh + sin_theta * cos_phi * lzh;
    const double zz = -cos_phi * lxh + sin_phi * lzh;
    obs_set[1] = ArcSineSafe(zz);
    const double cos_dec = std::sqrt(1.0 - zz * zz);
    obs_set[0] = ModuloTwoPi(ArcTanOfSinCos(ey / cos_dec, sx / cos_dec));
}

void TSatComputer::Calculate_Solar_Position(double time, Tvector4& solar) {
    const double mjd = time - 2415020.0;
    const double year = 1900.0 + mjd / 365.25;
    // Centuries of ephemeris time: the offset is in seconds, hence the division by 86400 before it
    // joins the days.
    const double t = (mjd + EphemerisTimeOffset(year) / 86400.0) / 36525.0;
    const double m =
        DegToRad(ModuloPositive(358.47583 + ModuloPositive(35999.04975 * t, 360.0) - (0.000150 + 0.0000033 * t) * t * t,
                                360.0));
    const double l = DegToRad(ModuloPositive(279.69668 + ModuloPositive(36000.76892 * t, 360.0) + 0.0003025 * t * t, 360.0));
    const double e = 0.01675104 - (0.0000418 + 0.000000126 * t) * t;
    const double c = DegToRad((1.919460 - (0.004789 + 0.000014 * t) * t) * std::sin(m) +
                              (0.020094 - 0.000100 * t) * std::sin(2.0 * m) + 0.000293 * std::sin(3.0 * m));
    const double o = DegToRad(ModuloPositive(259.18 - 1934.142 * t, 360.0));
    const double lsa = ModuloPositive(l + c - DegToRad(0.00569 - 0.00479 * std::sin(o)), kTwoPi);
    const double nu = ModuloPositive(m + c, kTwoPi);
    double r = 1.0000002 * (1.0 - e * e) / (1.0 + e * std::cos(nu));
    const double eps =
        DegToRad(23.452294 - (0.0130125 + (0.00000164 - 0.000000503 * t) * t) * t + 0.00256 * std::cos(o));
    r = kAstronomicalUnit * r;
    // The Sun is placed in the ecliptic by its longitude, then tilted by eps onto the equator; r,
    // now in km, is also the length that Sat_Eclipsed callers need.
    solar = {r * std::cos(lsa), r * std::sin(lsa) * std::cos(eps), r * std::sin(lsa) * std::sin(eps), r};
}

bool TSatComputer::Sat_Eclipsed(const Tvector4& sat, const Tvector4& sol, double& depth) {
    // Needs the length in sat[3], so Convert_Sat_State must have run on this vector.
    const double sd_earth = ArcSineSafe(kXkmper / sat[3]);
    Tvector4 rho{};
    VectorDifference(sol, sat, rho);
    const double sd_sun = ArcSineSafe(kSolarRadius / rho[3]);
    Tvector4 earth{}, sun = sol;
    VectorScale(-1.0, sat, earth);
    const double delta = VectorAngle(sun, earth);
    // The Sun is wholly hidden when its far edge still lies behind the Earth's disc. At 6778 km
    // from the centre the Earth's half-width is about 70.2° and the Sun's 0.27°, so the shadow
    // begins just under 70° of separation. depth is set even when the result is false.
    depth = sd_earth - sd_sun - delta;
    if (sd_sun > sd_earth) return false;
    return depth >= 0.0;
}

}  // namespace zarvik
