#pragma once
// Atmospheric refraction by numerical integration through a model atmosphere
// (Hohenkerk & Sinclair 1985: a troposphere with a constant temperature lapse
// rate up to 11 km, an isothermal stratosphere above it up to 80 km), the two
// constants of the fast formula A tan z + B tan³ z derived from it, and the
// inversion of the fast formula. Refraction is in radians and positive: the
// amount by which it raises the apparent elevation.

namespace zarvik {

// Temperature (K), refractive index and r dn/dr at a radius of one layer.
struct TAtmospherePoint {
    double Temperature;
    double Index;
    double RadialGradient;  // r dn/dr
};

// Constants of the model atmosphere for one site and weather, after the
// inputs have been brought into the model's range.
struct TAtmosphereModel {
    double R0;       // observer's radius, m
    double Tdk;      // observer's temperature, K
    double Alpha;    // lapse rate, K/m
    double GammaAl;  // g M / R
    double Gamma;
    double C1, C2, C3, C4, C5, C6;
    double Rt;  // tropopause radius, m
    TAtmospherePoint AtTropopause;  // troposphere values at Rt
};

// The troposphere at radius r.
TAtmospherePoint TroposphereModel(const TAtmosphereModel& m, double r);
// The stratosphere at radius r (above the tropopause).
TAtmospherePoint StratosphereModel(const TAtmosphereModel& m, double r);

// Refraction for the observed zenith distance zobs (rad; a negative one gives
// a negative refraction). hm height (m), tdk temperature (K), pmb pressure
// (mbar), rh relative humidity (0..1), wl wavelength (µm; beyond 100 µm the
// radio formula), phi latitude (rad), tlr lapse rate (K/m), eps precision
// (rad). Inputs outside the model are clamped into it; zenith distances
// beyond 93° are held at 93°. The integration's cost is bounded whatever the
// inputs (each layer stops refining at 16384 strips).
double RefractionIntegral(double zobs, double hm, double tdk, double pmb, double rh, double wl, double phi,
                          double tlr, double eps);

struct TRefractionConstants {
    double A;  // rad
    double B;  // rad
};

// A and B of the fast formula, fitted to the integral at 45° and at arctan 4
// (about 76°) zenith distance.
TRefractionConstants ComputeRefractionConstants(double hm, double tdk, double pmb, double rh, double wl, double phi,
                                                double tlr, double eps);

// Observed zenith distance of an unrefracted one (rad), by two Newton steps
// on the fast formula up to 83° and an empirical high-zenith-distance curve
// joined to it beyond (held at its 93° value further out).
double RefractedZenithDistance(double zu, double A, double B);

}  // namespace zarvik
