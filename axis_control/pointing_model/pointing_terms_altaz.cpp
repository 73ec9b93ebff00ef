/*
 * Builds the table of terms whose weighted sums shift an azimuth and elevation, and evaluates and
 * inverts those sums. Each term carries function pointers for its contribution to either axis,
 * with a function returning 0 for an axis it leaves alone, so the summing loops need no null check
 * and treat geometric and harmonic terms alike. The inverse calls the same two sums as the forward
 * direction, which keeps both consistent when a term changes. Nothing here locks, so a table
 * shared between threads must be guarded by the caller.
 */
#include "axis_control/pointing_model/pointing_terms_altaz.h"

#include <cmath>
#include <cstdio>

#include "foundations/astro/astro_computations.h"

namespace zarvik {

namespace {

double Zero(double, double, int) { return 0.0; }
double One(double, double, int) { return 1.0; }

// The tables below fill these fields by position: both contributions, then ∂AZ/∂Az, ∂AZ/∂Elv,
// ∂ELV/∂Az and ∂ELV/∂Elv. All six share one signature, so a swapped pair still compiles.
struct TermDef {
    const char* Name;
    const char* FrindelyName;
    TFunction_POM_AltZ Func_AZ;
    TFunction_POM_AltZ Func_ELv;
    TFunction_POM_AltZ dFuncAZ_DAz;
    TFunction_POM_AltZ dFuncAZ_DElv;
    TFunction_POM_AltZ dFuncELV_DAz;
    TFunction_POM_AltZ dFuncELV_DElv;
};

double Sec2(double E) {
    const double t = std::tan(E);
    return 1.0 + t * t;
}

// The functions with 1/cos E or tan E grow towards the zenith, where a small tilt takes a large
// turn in azimuth: CA contributes −2 per unit at 60° of elevation and about −11.5 at 85°.
const TermDef kGeometric[] = {
    {"IA", "Azimuth Offset", One, Zero, Zero, Zero, Zero, Zero},
    {"IE", "Elevation Offset", Zero, One, Zero, Zero, Zero, Zero},
    {"CA", "Perpendicularity error optical axis-ELV axis", [](double, double E, int) { return -1.0 / std::cos(E); },
     Zero, Zero, [](double, double E, int) { return -std::sin(E) / (std::cos(E) * std::cos(E)); }, Zero, Zero},
    {"NPAE", "AZ/ELV non perpendicularity", [](double, double E, int) { return -std::tan(E); }, Zero, Zero,
     [](double, double E, int) { return -Sec2(E); }, Zero, Zero},
    {"AN", "Zenith NS error", [](double A, double E, int) { return -std::sin(A) * std::tan(E); },
     [](double A, double, int) { return -std::cos(A); },
     [](double A, double E, int) { return -std::cos(A) * std::tan(E); },
     [](double A, double E, int) { return -std::sin(A) * Sec2(E); }, [](double A, double, int) { return std::sin(A); },
     Zero},
    {"AW", "Zenith EW error", [](double A, double E, int) { return -std::cos(A) * std::tan(E); },
     [](double A, double, int) { return std::sin(A); },
     [](double A, double E, int) { return std::sin(A) * std::tan(E); },
     [](double A, double E, int) { return -std::cos(A) * Sec2(E); }, [](double A, double, int) { return std::cos(A); },
     Zero},
    {"TF", "Tube flexure Cos(Elv)", Zero, [](double, double E, int) { return -std::cos(E); }, Zero, Zero, Zero,
     [](double, double E, int) { return std::sin(E); }},
    {"TXL", "Tube flexure Cotan(Elv)", Zero, [](double, double E, int) { return -std::cos(E) / std::sin(E); }, Zero,
     Zero, Zero,
     [](double, double E, int) {
         const double c = std::cos(E) / std::sin(E);
         return 1.0 + c * c;
     }},
};

struct HarmonicDef {
    const char* Name;
    const char* FrindelyFormat;  // carries the degree
    TermDef Funcs;               // Name and FrindelyName unused
};

// The builder expands each row into degrees 1 to 8, and the degree reaches the functions as n:
// HASA of degree 3 gives sin 90° = 1 at an azimuth of 30°. The derivatives carry the factor n from
// the chain rule.
const HarmonicDef kHarmonics[] = {
    {"HASA", "Harmonic Az, Sine(%d.Az)",
     {nullptr, nullptr, [](double A, double, int n) { return std::sin(n * A); }, Zero,
      [](double A, double, int n) { return n * std::cos(n * A); }, Zero, Zero, Zero}},
    {"HACA", "Harmonic Az, CoSine(%d.Az)",
     {nullptr, nullptr, [](double A, double, int n) { return std::cos(n * A); }, Zero,
      [](double A, double, int n) { return -n * std::sin(n * A); }, Zero, Zero, Zero}},
    {"HESE", "Harmonic ELV, Sine(%d.Elv)",
     {nullptr, nullptr, Zero, [](double, double E, int n) { return std::sin(n * E); }, Zero, Zero, Zero,
      [](double, double E, int n) { return n * std::cos(n * E); }}},
    {"HECE", "Harmonic ELV, CoSine(%d.Elv)",
     {nullptr, nullptr, Zero, [](double, double E, int n) { return std::cos(n * E); }, Zero, Zero, Zero,
      [](double, double E, int n) { return -n * std::sin(n * E); }}},
};

Tparam_Altaz MakeTerm(const TermDef& f, std::string Name, std::string FrindelyName, TType_Coef_POM Type, int n) {
    Tparam_Altaz t;
    t.Name = std::move(Name);
    t.FrindelyName = std::move(FrindelyName);
    t.Type = Type;
    t.Deg_H = static_cast<std::uint16_t>(n);
    t.Func_AZ = f.Func_AZ;
    t.Func_ELv = f.Func_ELv;
    t.dFuncAZ_DAz = f.dFuncAZ_DAz;
    t.dFuncAZ_DElv = f.dFuncAZ_DElv;
    t.dFuncELV_DAz = f.dFuncELV_DAz;
    t.dFuncELV_DElv = f.dFuncELV_DElv;
    return t;
}

}  // namespace

TAparam_Altaz BuildAltazTermTable() {
    TAparam_Altaz table;
    table.reserve(kAltazTermCount);
    for (const TermDef& g : kGeometric) {
        table.push_back(MakeTerm(g, g.Name, g.FrindelyName, TType_Coef_POM::POM_Altaz_Geometric, 0));
    }
    for (const HarmonicDef& h : kHarmonics) {
        for (int n = 1; n <= 8; ++n) {
            std::string name = h.Name;
            // Degree 1 carries no number: HASA, HASA2, up to HASA8. After the eight geometric
            // terms HASA starts at index 8, HACA at 16, HESE at 24 and HECE at 32.
            if (n > 1) {
                name += std::to_string(n);
            }
            char friendly[64];
            std::snprintf(friendly, sizeof friendly, h.FrindelyFormat, n);
            table.push_back(MakeTerm(h.Funcs, name, friendly, TType_Coef_POM::POM_Altaz_Harmonic, n));
        }
    }
    return table;
}

double SumAltazTermsAZ(const TAparam_Altaz& Table, double A, double E) {
    double sum = 0.0;
    for (const Tparam_Altaz& t : Table) {
        // A zero coefficient adds nothing, even where its function is unbounded
        // (TXL at the horizon would otherwise turn 0 × ∞ into NaN).
        if (t.Enabled && t.Coef != 0.0) {
            sum += t.Coef * t.Func_AZ(A, E, t.Deg_H);
        }
    }
    return sum;
}

double SumAltazTermsELV(const TAparam_Altaz& Table, double A, double E) {
    double sum = 0.0;
    for (const Tparam_Altaz& t : Table) {
        if (t.Enabled && t.Coef != 0.0) {
            sum += t.Coef * t.Func_ELv(A, E, t.Deg_H);
        }
    }
    return sum;
}

// The shift depends on the place being sought, so each pass takes it at the latest estimate,
// starting from the target. With IA alone at −10 arcsec, the first pass puts A 10 arcsec above At
// and the second arrives at the same value again.
int InvertAltazModel(const TAparam_Altaz& Table, double At, double Et, double Tolerance_rad, int MaxIterations,
                     double& A, double& E) {
    A = At;
    E = Et;
    int done = 0;
    while (done < MaxIterations) {
        ++done;
        const double aNew = At - SumAltazTermsAZ(Table, A, E);
        const double eNew = Et - SumAltazTermsELV(Table, aNew, E);
        const double moved = AngularDistance(A, E, aNew, eNew);
        A = aNew;
        E = eNew;
        if (moved < Tolerance_rad) {
            break;
        }
    }
    // A result equal to MaxIterations can mean that the last pass met the tolerance or that none
    // did. With MaxIterations at 0 the targets come back unchanged.
    return done;
}

}  // namespace zarvik
