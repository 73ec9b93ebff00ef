#pragma once
// A synthetic satellite pass for the tests and benchmarks of the satellite
// loop: the satellite runs along a great circle of the sky at a steady
// angular rate, from a given azimuth and elevation, one sample every 0.25 s.
// Apparent right ascension and declination come from the horizon place at
// each sample's date; the rates, as the trajectory builder gives them, are
// those of the quarter second that follows each sample, up to the next place.
#include <algorithm>
#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/records/mount_records.h"

namespace zarvik::testing {

struct TSyntheticPass {
    double Azimuth0 = 0.0, Elevation0 = 0.5;  // start, radians
    double Heading = 0.5;      // direction of motion from the azimuth direction towards the zenith, radians
    double RateRadPerSec = 0.5 * kDegToRad;
    TDateTime Start = 0.0;     // date of the first sample
    int Samples = 13;
    double Latitude = 0.8, WestLongitude = -0.1;
};

struct TSyntheticHorizon {
    double Az, Elv;
};

inline TSyntheticHorizon SyntheticPlaceAt(const TSyntheticPass& P, double Seconds) {
    const double ca = std::cos(P.Azimuth0), sa = std::sin(P.Azimuth0);
    const double ce = std::cos(P.Elevation0), se = std::sin(P.Elevation0);
    const double p0[3] = {ce * ca, ce * sa, se};
    const double eAz[3] = {-sa, ca, 0.0};
    const double eElv[3] = {-se * ca, -se * sa, ce};
    const double ch = std::cos(P.Heading), sh = std::sin(P.Heading);
    const double wt = P.RateRadPerSec * Seconds;
    double v[3];
    for (int k = 0; k < 3; ++k) v[k] = std::cos(wt) * p0[k] + std::sin(wt) * (ch * eAz[k] + sh * eElv[k]);
    double az = std::atan2(v[1], v[0]);
    NormalizeAngle2Pi(az);
    return {az, std::asin(std::clamp(v[2], -1.0, 1.0))};
}

// A pass along any path of the sky: Place gives the horizon place at each
// second from Start (the rates as MakeSyntheticPass gives them).
template <class TPlaceAt>
TASatelliteTrackingStruc MakePassAlong(TPlaceAt Place, TDateTime Start, int Samples, double Latitude,
                                       double WestLongitude, double SpeedTot) {
    const TLatitude lat{Latitude};
    const TWestLongitude lon{WestLongitude};
    auto equatorial = [&](double seconds) {
        const TSyntheticHorizon h = Place(seconds);
        return AzElvToRADec(h.Az, h.Elv, lat, lon, Start + seconds / 86400.0);
    };
    constexpr double h = 0.25;
    TASatelliteTrackingStruc out;
    for (int k = 0; k < Samples; ++k) {
        const double t = 0.25 * k;
        TSatelliteTrackingStruc s;
        s.DateUTC = Start + t / 86400.0;
        s.DateJDD = s.DateUTC + 2415018.5;
        s.SecFrom0 = t;
        const TSyntheticHorizon here = Place(t);
        s.Azimuth = here.Az;
        s.Elevation = here.Elv;
        const TEquatorialPlace eq = equatorial(t);
        s.RA_App = eq.RA;
        s.DEC_App = eq.Dec;
        const TSyntheticHorizon b = Place(t + h);
        s.SpeedAZ = AngleDiffPi(b.Az, here.Az) / h;
        s.SpeedELV = (b.Elv - here.Elv) / h;
        const TEquatorialPlace eb = equatorial(t + h);
        s.SpeedRA = AngleDiffPi(eb.RA, eq.RA) / h;
        s.SpeedDEC = (eb.Dec - eq.Dec) / h;
        s.SpeedTot = SpeedTot;
        s.Valid = true;
        out.push_back(s);
    }
    return out;
}

inline TASatelliteTrackingStruc MakeSyntheticPass(const TSyntheticPass& P) {
    return MakePassAlong([&P](double seconds) { return SyntheticPlaceAt(P, seconds); }, P.Start, P.Samples,
                         P.Latitude, P.WestLongitude, P.RateRadPerSec);
}

// A pass of 41 samples starting SecondsAhead from now, AwayAz in azimuth
// from the place given (and at least 25° high), as the mount tests hand over.
inline TASatelliteTrackingStruc SyntheticPassNear(double Azimuth, double Elevation, double AwayAz, double SecondsAhead,
                                                  double Latitude, double WestLongitude) {
    TSyntheticPass p;
    p.Azimuth0 = Azimuth + AwayAz;
    p.Elevation0 = std::max(Elevation, 25.0 * kDegToRad) + 0.2 * kDegToRad;
    p.Heading = 0.4;
    p.RateRadPerSec = 0.5 * kDegToRad;
    p.Start = NowUTC() + SecondsAhead / 86400.0;
    p.Samples = 41;
    p.Latitude = Latitude;
    p.WestLongitude = WestLongitude;
    return MakeSyntheticPass(p);
}

}  // namespace zarvik::testing
