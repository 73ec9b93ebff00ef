#pragma once
// Alt-azimuth mount model: 40 terms (eight geometric, four families of eight
// harmonics), the sums of their contributions and the fixed-point inverse.
// Azimuth from north through east, elevation above the horizon, radians.

#include <cstdint>
#include <string>
#include <vector>

namespace zarvik {

enum class TType_Coef_POM { POM_NoneType = 0, POM_Altaz_Geometric = 1, POM_Altaz_Harmonic = 2 };

// Contribution of one term per unit coefficient, at (Az, Elv), n the harmonic
// degree (0 for a geometric term).
using TFunction_POM_AltZ = double (*)(double Az, double Elv, int n);

struct Tparam_Altaz {
    bool Enabled = true;
    std::string Name;
    std::string FrindelyName;
    TType_Coef_POM Type = TType_Coef_POM::POM_NoneType;
    double Coef = 0.0;  // rad
    std::uint16_t Deg_H = 0;
    TFunction_POM_AltZ Func_AZ = nullptr;
    TFunction_POM_AltZ Func_ELv = nullptr;
    // Partial derivatives of the two contributions; kept with the term for
    // analysis, the corrections do not use them.
    TFunction_POM_AltZ dFuncAZ_DAz = nullptr;
    TFunction_POM_AltZ dFuncAZ_DElv = nullptr;
    TFunction_POM_AltZ dFuncELV_DAz = nullptr;
    TFunction_POM_AltZ dFuncELV_DElv = nullptr;
};

using TAparam_Altaz = std::vector<Tparam_Altaz>;

inline constexpr int kAltazTermCount = 40;

// The 40 terms in file order, all enabled, all coefficients 0.
TAparam_Altaz BuildAltazTermTable();

// Σ Coef × Func_AZ (resp. Func_ELv) over the enabled terms at (A, E).
double SumAltazTermsAZ(const TAparam_Altaz& Table, double A, double E);
double SumAltazTermsELV(const TAparam_Altaz& Table, double A, double E);

// Fixed-point inverse of A' = A + ΣAZ(A, E), E' = E + ΣELV(A, E): finds (A, E)
// for the targets (At, Et). Each step uses the new azimuth at once for the
// elevation. Stops after MaxIterations or when a step moves the place by less
// than Tolerance_rad on the sky. The azimuth is not reduced. Returns the
// number of iterations done.
int InvertAltazModel(const TAparam_Altaz& Table, double At, double Et, double Tolerance_rad, int MaxIterations,
                     double& A, double& E);

inline constexpr int kAltazInverseMaxIterations = 30;
inline constexpr double kAltazInverseTolerance = 1e-18;

}  // namespace zarvik
