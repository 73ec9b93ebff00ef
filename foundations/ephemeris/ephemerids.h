#pragma once
// Places and tracking rates of the Sun and the Moon for the observing site.
//
// Longitudes here follow the system's convention (positive West, as in
// Longitude_Rad); latitudes are geodetic. Dates are UTC date-times (days since
// 1899-12-30). Every routine works on its own context, so the tracking timer's
// thread and the main thread may call them at the same time.
//
// Places are topocentric apparent right ascension (in [0, 2π)) and declination
// of date, after diurnal parallax and aberration, without refraction; elevation
// is refracted; azimuth counts from North through East. Rates are the change
// over the following hour in degrees per hour, that is arcseconds per second.
//
// A date whose year lies outside 1..9999 throws EConvertError. A Kepler
// solution that does not converge, or a place that is not finite, comes back
// as a failed TEphemerisStatus and leaves the outputs untouched, so the caller
// keeps its previous values.

#include <optional>
#include <string>

#include "foundations/ephemeris/ephemeris_engine.h"

namespace zarvik {

// One place and its change over the following hour (radians).
struct TPlaceAndRate {
  double RA = 0.0;
  double Dec = 0.0;
  double Elevation = 0.0;
  double Azimuth = 0.0;
  double RAChange = 0.0;  // in [−π, π]
  double DecChange = 0.0;
};

struct TAzimuthElevation {
  double Azimuth = 0.0;
  double Elevation = 0.0;
};

// The Sun seen from the site of Context at the date (RA reduced to [0, 2π)).
TEphemerisStatus ComputeSunParameters(TEphemeridsContext& Context, TDateTime Date, THorizonPlace& Place);
// The Moon seen from the site of Context at the date (RA reduced to [0, 2π)).
TEphemerisStatus ComputeMoonParameters(TEphemeridsContext& Context, TDateTime Date, THorizonPlace& Place);

TEphemerisStatus SunPlaceAndRate(TDateTime Date, double Longitude, double Latitude, TPlaceAndRate& Result);
TEphemerisStatus MoonPlaceAndRate(TDateTime Date, double Longitude, double Latitude, TPlaceAndRate& Result);

// Latitude before longitude. RA, Dec in radians; RARate, DecRate in
// arcseconds per second (right ascension as an angle).
TEphemerisStatus ComputeSunTrackingRates(TDateTime Date, double Latitude, double Longitude, double& RA, double& Dec,
                                         double& RARate, double& DecRate);
TEphemerisStatus ComputeMoonTrackingRates(TDateTime Date, double Latitude, double Longitude, double& RA, double& Dec,
                                          double& RARate, double& DecRate);

// Longitude before latitude. Empty on failure, with the reason in *Error when
// given.
std::optional<double> SunElevation(TDateTime Date, double Longitude, double Latitude, std::string* Error = nullptr);
std::optional<TAzimuthElevation> SunAzimuthElevation(TDateTime Date, double Longitude, double Latitude,
                                                     std::string* Error = nullptr);

}  // namespace zarvik
