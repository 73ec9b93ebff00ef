/*
 * Computes the Sun's and Moon's places for a site, and how fast they move, as needed to track
 * them. The two place functions share one signature, so PlaceAndRate can run either of them at the
 * date and an hour later and difference the results. TrackingRates rescales those differences, and
 * the Sun elevation functions keep only the horizon coordinates. Failures travel up as a status,
 * and outputs are assigned only after every step has succeeded.
 */
#include "foundations/ephemeris/ephemerids.h"

#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/ephemeris/lunar_theory.h"
#include "foundations/astro/precession_nutation.h"

namespace zarvik {

namespace {

// The rates use standard air: the settings' altitude and weather do not
// matter at the level of a tracking rate.
constexpr double kSitePressure_hPa = 1023.0;
constexpr double kSiteTemperature_C = 25.0;
constexpr double kSiteHeight_m = 0.0;

bool IsFinite(const THorizonPlace& p) {
  return std::isfinite(p.RA) && std::isfinite(p.Dec) && std::isfinite(p.Elevation) && std::isfinite(p.Azimuth);
}

TEphemerisStatus NotFinite(const char* caller) {
  return TEphemerisStatus::Failure(std::string(caller) + " ->" + "Résultat non fini");
}

using TPlaceStep = TEphemerisStatus (*)(TEphemeridsContext&, TDateTime, THorizonPlace&);

// Place at the date and one hour later, each from a freshly initialised site
// and Earth solution.
TEphemerisStatus PlaceAndRate(TPlaceStep step, TDateTime Date, double Longitude, double Latitude,
                              TPlaceAndRate& Result) {
  // One local context serves both dates. The site is set once, but the Earth solution belongs to a
  // date and must be renewed before the second step.
  TEphemeridsContext ctx;
  // The engine counts longitudes positive to the East.
  InitEphemeridsSite(ctx, -Longitude, Latitude, kSitePressure_hPa, kSiteTemperature_C, kSiteHeight_m);
  THorizonPlace now, later;
  if (auto st = InitOrbit_Earth_Ephemerids_Engine(ctx, Date); !st) return st;
  if (auto st = step(ctx, Date, now); !st) return st;
  // Dates count in days, so this is one hour. The rate is therefore the mean over the coming hour,
  // not the instantaneous value at Date.
  const TDateTime dateLater = Date + 1.0 / 24.0;
  if (auto st = InitOrbit_Earth_Ephemerids_Engine(ctx, dateLater); !st) return st;
  if (auto st = step(ctx, dateLater, later); !st) return st;
  TPlaceAndRate r;
  r.RA = now.RA;
  r.Dec = now.Dec;
  r.Elevation = now.Elevation;
  r.Azimuth = now.Azimuth;
  // Right ascension wraps at a full turn: from 6.28 to 0.01 rad a plain subtraction would give
  // -6.27 instead of about 0.013. Declination has no such jump and is subtracted directly.
  r.RAChange = AngleDiffPi(later.RA, now.RA);
  r.DecChange = later.Dec - now.Dec;
  Result = r;
  return {};
}

TEphemerisStatus TrackingRates(TPlaceStep step, TDateTime Date, double Latitude, double Longitude, double& RA,
                               double& Dec, double& RARate, double& DecRate) {
  TPlaceAndRate r;
  // Longitude comes first here but second in this function's own parameters; both are doubles, so
  // the compiler would not notice a swap.
  if (auto st = PlaceAndRate(step, Date, Longitude, Latitude, r); !st) return st;
  RA = r.RA;
  Dec = r.Dec;
  // Degrees per hour are arcseconds per second.
  RARate = r.RAChange * kRadToDeg;
  // A change of 0.004 rad in the hour is 0.229 degrees, hence 0.229 arcseconds per second, since
  // degrees to arcseconds and hours to seconds share the factor 3600.
  DecRate = r.DecChange * kRadToDeg;
  return {};
}

}  // namespace

TEphemerisStatus ComputeSunParameters(TEphemeridsContext& Context, TDateTime Date, THorizonPlace& Place) {
  const double jd = DateTimeToJulianDay(Date);
  // Solves the Earth's orbit into the context for this same jd before Dosun is handed that
  // context, so the two calls must keep this order.
  if (auto st = SolveOrbit("ComputeSunParameters", Context.EarthVector, Context.Earth, Context.EarthPolar, jd); !st) {
    return st;
  }
  TApparentSun sun;
  if (auto st = Dosun(Context, jd, sun); !st) return st;
  THorizonPlace p = sun.Site;
  NormalizeAngle2Pi(p.RA);
  // Place keeps its previous value when a coordinate is infinite or not a number, though the
  // context has already been updated.
  if (!IsFinite(p)) return NotFinite("ComputeSunParameters");
  Place = p;
  return {};
}

TEphemerisStatus ComputeMoonParameters(TEphemeridsContext& Context, TDateTime Date, THorizonPlace& Place) {
  const double jd = DateTimeToJulianDay(Date);
  const TObliquity ob = MeanObliquity(jd);
  // Unlike the Sun, the Moon's place takes nothing from the context's Earth solution; only the
  // site is read below. A parallax of 0.0166 rad gives a distance of about 0.00257 AU.
  const TMoonPlace moon = MoonApparentPlace(jd, ob);
  // Distance in AU from the parallax: one Earth radius over sin π.
  THorizonPlace p = HorizonReduction(Context.Site, moon.RA, moon.Dec, 4.263523e-5 / std::sin(moon.Parallax),
                                     Context.Site.LongitudeEast_deg, jd);
  NormalizeAngle2Pi(p.RA);
  if (!IsFinite(p)) return NotFinite("ComputeMoonParameters");
  Place = p;
  return {};
}

TEphemerisStatus SunPlaceAndRate(TDateTime Date, double Longitude, double Latitude, TPlaceAndRate& Result) {
  return PlaceAndRate(&ComputeSunParameters, Date, Longitude, Latitude, Result);
}

TEphemerisStatus MoonPlaceAndRate(TDateTime Date, double Longitude, double Latitude, TPlaceAndRate& Result) {
  return PlaceAndRate(&ComputeMoonParameters, Date, Longitude, Latitude, Result);
}

TEphemerisStatus ComputeSunTrackingRates(TDateTime Date, double Latitude, double Longitude, double& RA, double& Dec,
                                         double& RARate, double& DecRate) {
  return TrackingRates(&ComputeSunParameters, Date, Latitude, Longitude, RA, Dec, RARate, DecRate);
}

TEphemerisStatus ComputeMoonTrackingRates(TDateTime Date, double Latitude, double Longitude, double& RA, double& Dec,
                                          double& RARate, double& DecRate) {
  return TrackingRates(&ComputeMoonParameters, Date, Latitude, Longitude, RA, Dec, RARate, DecRate);
}

std::optional<double> SunElevation(TDateTime Date, double Longitude, double Latitude, std::string* Error) {
  TPlaceAndRate r;
  if (auto st = SunPlaceAndRate(Date, Longitude, Latitude, r); !st) {
    // Error may be null, and is written only on failure, so after a success it still holds
    // whatever text the caller left there.
    if (Error) *Error = st.Message;
    return std::nullopt;
  }
  return r.Elevation;
}

std::optional<TAzimuthElevation> SunAzimuthElevation(TDateTime Date, double Longitude, double Latitude,
                                                     std::string* Error) {
  TPlaceAndRate r;
  if (auto st = SunPlaceAndRate(Date, Longitude, Latitude, r); !st) {
    if (Error) *Error = st.Message;
    return std::nullopt;
  }
  return TAzimuthElevation{r.Azimuth, r.Elevation};
}

}  // namespace zarvik
