#pragma once
// J2000 mean place to the observed place of the site and back: precession,
// nutation, diurnal aberration and atmospheric refraction, each switchable;
// and the drift rates refraction causes while a star is tracked.
//
// The J2000 place is a mean place of J2000.0 (no proper motion, annual
// aberration or light deflection are applied). Angles in radians; the site
// longitude counts positive to the west.
#include "foundations/astro/astro_computations.h"
#include "foundations/astro/refraction.h"

namespace zarvik {

struct TInitparamConstant_RADECtranfos {
    double geodetic_Latitude = 0.0;   // rad
    double geodetic_Longitude = 0.0;  // rad, positive west
    double Elevation_meter = 0.0;     // above sea level
};

struct TInitparamVariables_RADECtranfos {
    double Temperature_celcius = 10.0;
    double Pression_mb = 1013.25;
    double Relative_Humidity = 0.5;  // 0..1
    double Wavelength_microns = 0.55;
};

// Result of adding refraction to a place or removing it.
struct TRefractionStep {
    double RA;                    // rad, the place after the step
    double Dec;                   // rad
    double Refraction;            // rad, 0 at or below the horizon
    double RefractedElevation;    // rad
    double UnrefractedElevation;  // rad
    double Azimuth;               // rad, [0, 2π)
};

// Mean obliquity used by the first-order nutation of a place (23.45°).
inline constexpr double kNutationFixedObliquity = 0.40927970959267028579;

// Adds Δ to an angle and reduces the sum into [0, 2π).
double AddAngle2Pi(double delta, double angle);
// Declination dec + delta folded back over a pole: beyond ±π/2 it is
// reflected and the right ascension turned by half a turn (kept in [0, 2π)).
double AddDeclinationFolded(double& ra, double delta, double dec);
// First-order nutation of a place with the fixed obliquity above: adds it
// (add = true) or takes it away.
void ApplyNutation(double& ra, double& dec, double dpsi, double deps, bool add);

class TRADECtranfos {
public:
    TRADECtranfos(const TInitparamConstant_RADECtranfos& constants, const TInitparamVariables_RADECtranfos& variables);
    virtual ~TRADECtranfos() = default;

    // J2000 place to the observed place at the UTC date-time.
    TEquatorialPlace ConvertRADEC2000_to_RADECobs(TDateTime DateUT, double RA2000, double DEC2000) const;
    // The inverse: an observed place back to J2000. Each correction is taken
    // away by solving for the place that the forward step maps onto the given
    // one, so forward then back closes to far better than a milliarcsecond.
    TEquatorialPlace ConvertRADECobs_to_RADEC2000(TDateTime DateUT, double RA_app, double DEC_app) const;

    // Precession between J2000.0 and the Julian date J (to J2000 when
    // ToJ2000).
    TEquatorialPlace Precession_Apply_J2000ref(double Ra0, double Dec0, double J, bool ToJ2000) const;

    // Diurnal aberration of the site added to (add) or removed from a place of
    // date, at the local sidereal time lst.
    void ApplyDiurnalAberration(bool add, double& ra, double& dec, double lst) const;

    // Refraction of a point at the unrefracted (true) elevation, and of a
    // point at the observed elevation.
    double RefractionForTrueElevation(double elevation) const;
    double RefractionForObservedElevation(double elevation) const;

    // Adds refraction to an unrefracted place of date at the sidereal time
    // lst; a point at or below the horizon is returned unchanged.
    TRefractionStep ApplyRefraction(double ra, double dec, double lst) const;
    // Takes refraction away from an observed place.
    TRefractionStep RemoveRefraction(double ra, double dec, double lst) const;

    // Drift of the observed place that refraction causes while a point at hour
    // angle AH_vacc and declination DEC_vacc is tracked at the sidereal rate,
    // in arcseconds per second: the hour-angle drift beyond the sidereal rate
    // and the declination drift. 0 for both when the point is at or below the
    // horizon, or when the weather gives no refraction (not a number); both
    // not a number (never an exception) for a place that is not a number.
    void ProvideSpeedRefract(double AH_vacc, double DEC_vacc, double& Arcsec_Sec_RA, double& Arcsec_Sec_DEC) const;

    // Local sidereal time matched to the frame of a place after the active
    // steps: apparent when nutation is applied (the place then refers to the
    // true equinox), mean otherwise.
    double SiderealTimeForPlaces(TDateTime DateUT) const;

    TInitparamConstant_RADECtranfos InitparamConstant_RADECtranfos;
    TInitparamVariables_RADECtranfos InitparamVariables_RADECtranfos;
    double Distance_centre_terre;  // equatorial Earth radii
    double geocentric_Latitude;    // rad
    double temp_lapse_rate_troposphere;
    double RefA;
    double RefB;
    bool Precession_Active = true;
    bool Nutation_Active = true;
    bool Refraction_Active = true;
    bool Diurnal_Active = true;

private:
    double TemperatureKelvin() const;
    double IntegralAt(double zenith_distance) const;
    double HADecToElevation(double ha, double dec) const;
    double HADecToAzimuth(double ha, double dec) const;
};

}  // namespace zarvik
