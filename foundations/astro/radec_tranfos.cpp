#include "foundations/astro/radec_tranfos.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/precession_nutation.h"

namespace zarvik {

namespace {

constexpr double kLapseRate = 0.0065;          // K per metre
constexpr double kIntegralPrecision = 1e-8;    // rad
constexpr double kCosArcTan4 = 0.242535625;    // below this cosine the fast formula is not good enough
constexpr double kDiurnalAberration = 1.5472e-6;  // rad per equatorial Earth radius

// A cosine this small is a right angle as far as the inputs can tell
// (cos(π/2) is 6e-17, never exactly 0).
constexpr double kRightAngleCosine = 1e-12;

// Iterations that take a small correction away by solving forward(x) = y.
constexpr int kInverseIterations = 3;

struct TShift {
    double dRA, dDec;
};

TShift NutationShift(double ra, double dec, double dpsi, double deps) {
    const double ce = std::cos(kNutationFixedObliquity), se = std::sin(kNutationFixedObliquity);
    const double sa = std::sin(ra), ca = std::cos(ra);
    // At a celestial pole the right ascension has no meaning to shift.
    const double td = std::fabs(std::cos(dec)) < kRightAngleCosine ? 0.0 : std::tan(dec);
    return {(ce + se * sa * td) * dpsi - ca * td * deps, se * ca * dpsi + sa * deps};
}

void ApplyShift(double& ra, double& dec, const TShift& s, bool add) {
    const double sign = add ? 1.0 : -1.0;
    ra = AddAngle2Pi(sign * s.dRA, ra);
    dec = AddDeclinationFolded(ra, sign * s.dDec, dec);
}

// Takes a shift away from (ra, dec): finds the place that shift(place) moves
// onto the given one. The first pass is the shift evaluated at the given
// place; later passes evaluate it where the solution lies.
template <typename Shift>
void RemoveShift(double& ra, double& dec, Shift shift) {
    const double ra_obs = ra, dec_obs = dec;
    for (int i = 0; i < kInverseIterations; ++i) {
        const TShift s = shift(ra, dec);
        ra = ra_obs;
        dec = dec_obs;
        ApplyShift(ra, dec, s, false);
    }
}

}  // namespace

double AddAngle2Pi(double delta, double angle) {
    double r = angle + delta;
    NormalizeAngle2Pi(r);
    return r;
}

double AddDeclinationFolded(double& ra, double delta, double dec) {
    double n = dec + delta;
    if (n > kPi / 2.0) {
        n = kPi - n;
        ra = AddAngle2Pi(kPi, ra);
    }
    if (n < -kPi / 2.0) {
        n = -kPi - n;
        ra = AddAngle2Pi(kPi, ra);
    }
    return n;
}

void ApplyNutation(double& ra, double& dec, double dpsi, double deps, bool add) {
    ApplyShift(ra, dec, NutationShift(ra, dec, dpsi, deps), add);
}

TRADECtranfos::TRADECtranfos(const TInitparamConstant_RADECtranfos& constants,
                             const TInitparamVariables_RADECtranfos& variables)
    : InitparamConstant_RADECtranfos(constants), InitparamVariables_RADECtranfos(variables) {
    const double phi = constants.geodetic_Latitude;
    geocentric_Latitude =
        phi - (0.19242861 * std::sin(2 * phi) - 0.00032314 * std::sin(4 * phi) + 0.00000072 * std::sin(6 * phi)) *
                  kDegToRad;
    Distance_centre_terre = 0.998327073 + 0.001676438 * std::cos(2 * phi) - 0.000003519 * std::cos(4 * phi) +
                            0.000000008 * std::cos(6 * phi) + constants.Elevation_meter / 6378160.0;
    temp_lapse_rate_troposphere = kLapseRate;
    const TRefractionConstants ab = ComputeRefractionConstants(
        constants.Elevation_meter, TemperatureKelvin(), variables.Pression_mb, variables.Relative_Humidity,
        variables.Wavelength_microns, geocentric_Latitude, temp_lapse_rate_troposphere, kIntegralPrecision);
    RefA = ab.A;
    RefB = ab.B;
}

// The weather's temperature in kelvin as this model has always taken it.
double TRADECtranfos::TemperatureKelvin() const { return InitparamVariables_RADECtranfos.Temperature_celcius + 273.1; }

double TRADECtranfos::IntegralAt(double zenith_distance) const {
    return RefractionIntegral(zenith_distance, InitparamConstant_RADECtranfos.Elevation_meter, TemperatureKelvin(),
                              InitparamVariables_RADECtranfos.Pression_mb,
                              InitparamVariables_RADECtranfos.Relative_Humidity,
                              InitparamVariables_RADECtranfos.Wavelength_microns, geocentric_Latitude,
                              temp_lapse_rate_troposphere, kIntegralPrecision);
}

TEquatorialPlace TRADECtranfos::Precession_Apply_J2000ref(double Ra0, double Dec0, double J, bool ToJ2000) const {
    if (J == kJ2000) return {Ra0, Dec0};
    const TVector3 v = UnitVectorOfRADec(Ra0, Dec0);
    const TVector3 p = ToJ2000 ? PrecessToJ2000(v, J) : PrecessFromJ2000(v, J);
    TEquatorialPlace out{};
    RADecOfVector(p, out.RA, out.Dec);
    return out;
}

void TRADECtranfos::ApplyDiurnalAberration(bool add, double& ra, double& dec, double lst) const {
    const double k = Distance_centre_terre * kDiurnalAberration * std::cos(geocentric_Latitude);
    const auto shift = [k, lst](double r, double d) {
        const double h = lst - r;
        const double cd = std::cos(d);
        return TShift{std::fabs(cd) < kRightAngleCosine ? 0.0 : k * std::cos(h) / cd, k * std::sin(h) * std::sin(d)};
    };
    if (add)
        ApplyShift(ra, dec, shift(ra, dec), true);
    else
        RemoveShift(ra, dec, shift);
}

double TRADECtranfos::RefractionForTrueElevation(double elevation) const {
    const double zu = kPi / 2.0 - elevation;
    double zr = RefractedZenithDistance(zu, RefA, RefB);
    if (std::cos(zr) < kCosArcTan4) {
        for (int i = 0; i < 9; ++i) {
            const double d = zr + IntegralAt(zr) - zu;
            zr -= d;
            if (std::fabs(d) < 1e-10) break;
        }
    }
    return zu - zr;
}

double TRADECtranfos::RefractionForObservedElevation(double elevation) const {
    const double z = kPi / 2.0 - elevation;
    if (std::cos(z) < kCosArcTan4) return IntegralAt(z);
    const double t = std::tan(z);
    return t * (RefA + RefB * t * t);
}

double TRADECtranfos::HADecToElevation(double ha, double dec) const {
    const double phi = InitparamConstant_RADECtranfos.geodetic_Latitude;
    const double s = std::sin(dec) * std::sin(phi) + std::cos(dec) * std::cos(ha) * std::cos(phi);
    // Rounding may carry the sine a hair past ±1; a place that is not a number
    // comes out as one, for the caller to see, and never raises here.
    if (!std::isfinite(s)) return std::numeric_limits<double>::quiet_NaN();
    return std::asin(std::clamp(s, -1.0, 1.0));
}

double TRADECtranfos::HADecToAzimuth(double ha, double dec) const {
    const double phi = InitparamConstant_RADECtranfos.geodetic_Latitude;
    return ArcTanQuadrant(std::sin(dec) * std::cos(phi) - std::cos(dec) * std::cos(ha) * std::sin(phi),
                          -std::cos(dec) * std::sin(ha));
}

TRefractionStep TRADECtranfos::ApplyRefraction(double ra, double dec, double lst) const {
    const double ha = lst - ra;
    TRefractionStep out{ra, dec, 0.0, 0.0, 0.0, 0.0};
    const double h = HADecToElevation(ha, dec);
    double az = HADecToAzimuth(ha, dec);
    out.UnrefractedElevation = h;
    out.RefractedElevation = h;
    if (h > 0.0) {
        out.Refraction = RefractionForTrueElevation(h);
        const double h_obs = h + out.Refraction;
        out.RefractedElevation = h_obs;
        // The horizontal-to-equatorial turn is the same formula both ways.
        out.RA = AddAngle2Pi(-HADecToAzimuth(az, h_obs), lst);
        out.Dec = HADecToElevation(az, h_obs);
    }
    NormalizeAngle2Pi(az);
    out.Azimuth = az;
    return out;
}

TRefractionStep TRADECtranfos::RemoveRefraction(double ra, double dec, double lst) const {
    const double ha = lst - ra;
    TRefractionStep out{ra, dec, 0.0, 0.0, 0.0, 0.0};
    const double h_obs = HADecToElevation(ha, dec);
    double az = HADecToAzimuth(ha, dec);
    out.RefractedElevation = h_obs;
    out.UnrefractedElevation = h_obs;
    if (h_obs > 0.0) {
        out.Refraction = RefractionForObservedElevation(h_obs);
        const double h = h_obs - out.Refraction;
        out.UnrefractedElevation = h;
        out.RA = AddAngle2Pi(-HADecToAzimuth(az, h), lst);
        out.Dec = HADecToElevation(az, h);
    }
    NormalizeAngle2Pi(az);
    out.Azimuth = az;
    return out;
}

double TRADECtranfos::SiderealTimeForPlaces(TDateTime DateUT) const {
    double lst = LocalSiderealTime(DateUT, TWestLongitude{InitparamConstant_RADECtranfos.geodetic_Longitude});
    if (Nutation_Active) {
        lst += EquationOfEquinoxes(JulianDate(DateUT));
        NormalizeAngle2Pi(lst);
    }
    return lst;
}

TEquatorialPlace TRADECtranfos::ConvertRADEC2000_to_RADECobs(TDateTime DateUT, double RA2000, double DEC2000) const {
    const double jd = JulianDate(DateUT);
    double lst = LocalSiderealTime(DateUT, TWestLongitude{InitparamConstant_RADECtranfos.geodetic_Longitude});
    TEquatorialPlace p{RA2000, DEC2000};
    if (Precession_Active) p = Precession_Apply_J2000ref(RA2000, DEC2000, jd, false);
    if (Nutation_Active) {
        const TNutation n = ComputeNutation(jd);
        ApplyNutation(p.RA, p.Dec, n.DeltaPsi, n.DeltaEps, true);
        // The place now refers to the true equinox: its hour angle comes from
        // the apparent sidereal time.
        lst = AddAngle2Pi(n.DeltaPsi * MeanObliquity(jd).CosEps, lst);
    }
    if (Diurnal_Active) ApplyDiurnalAberration(true, p.RA, p.Dec, lst);
    if (Refraction_Active) {
        const TRefractionStep r = ApplyRefraction(p.RA, p.Dec, lst);
        p = {r.RA, r.Dec};
    }
    return p;
}

TEquatorialPlace TRADECtranfos::ConvertRADECobs_to_RADEC2000(TDateTime DateUT, double RA_app, double DEC_app) const {
    const double jd = JulianDate(DateUT);
    double lst = LocalSiderealTime(DateUT, TWestLongitude{InitparamConstant_RADECtranfos.geodetic_Longitude});
    TNutation n{0.0, 0.0};
    if (Nutation_Active) {
        n = ComputeNutation(jd);
        lst = AddAngle2Pi(n.DeltaPsi * MeanObliquity(jd).CosEps, lst);
    }
    TEquatorialPlace p{RA_app, DEC_app};
    if (Refraction_Active) {
        const TRefractionStep r = RemoveRefraction(p.RA, p.Dec, lst);
        p = {r.RA, r.Dec};
    }
    if (Diurnal_Active) ApplyDiurnalAberration(false, p.RA, p.Dec, lst);
    if (Nutation_Active) {
        RemoveShift(p.RA, p.Dec, [&n](double r, double d) { return NutationShift(r, d, n.DeltaPsi, n.DeltaEps); });
    }
    if (Precession_Active) p = Precession_Apply_J2000ref(p.RA, p.Dec, jd, true);
    return p;
}

void TRADECtranfos::ProvideSpeedRefract(double AH_vacc, double DEC_vacc, double& Arcsec_Sec_RA,
                                        double& Arcsec_Sec_DEC) const {
    constexpr double dt = 1.0;  // s
    const double step = kTwoPi * dt / kSiderealDaySeconds;
    Arcsec_Sec_RA = 0.0;
    Arcsec_Sec_DEC = 0.0;
    if (!std::isfinite(AH_vacc) || !std::isfinite(DEC_vacc)) {
        // No drift can be told for a place that is not a number: the caller keeps its rates.
        Arcsec_Sec_RA = Arcsec_Sec_DEC = std::numeric_limits<double>::quiet_NaN();
        return;
    }
    const double h1 = HADecToElevation(AH_vacc, DEC_vacc);
    const double a1 = HADecToAzimuth(AH_vacc, DEC_vacc);
    const double h2 = HADecToElevation(AH_vacc + step, DEC_vacc);
    const double a2 = HADecToAzimuth(AH_vacc + step, DEC_vacc);
    if (!(h1 > 0.0 && h2 > 0.0)) return;
    const double h1_obs = h1 + RefractionForTrueElevation(h1);
    const double h2_obs = h2 + RefractionForTrueElevation(h2);
    // Weather that is not a number gives no refraction, hence no drift.
    if (!std::isfinite(h1_obs) || !std::isfinite(h2_obs)) return;
    const double ha1 = HADecToAzimuth(a1, h1_obs), dec1 = HADecToElevation(a1, h1_obs);
    const double ha2 = HADecToAzimuth(a2, h2_obs), dec2 = HADecToElevation(a2, h2_obs);
    // The quadrant routine jumps by a whole turn near an hour angle of −6 h;
    // a step across it must not read as a turn in one second.
    double dha = ha2 - ha1 - step;
    NormalizeAnglePi(dha);
    if (dha == -kPi) dha = kPi;
    Arcsec_Sec_RA = RadToArcsec(dha / dt);
    Arcsec_Sec_DEC = RadToArcsec((dec2 - dec1) / dt);
}

}  // namespace zarvik
