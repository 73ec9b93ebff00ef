#pragma once
// Equatorial mount model: the 15 terms, their partial derivatives, the Newton
// inverse, and the forward/inverse corrections for a given local sidereal
// time. Pure functions of their arguments; angles in radians, hour angle
// positive west of the meridian.

#include <initializer_list>
#include <string>

#include "foundations/astro/angle_units.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

enum class TModelMountType { EQ_GEM_Mount = 0, EQ_FORK_Mount = 1 };

// The model at one (h, d): the mount position it gives and the Jacobian of
// that position with respect to (h, d), identity included.
struct TPointingTermsEQ {
    double H = 0.0;      // h + ΔH
    double Delta = 0.0;  // d + Δδ
    double dH_dh = 1.0;
    double dH_dd = 0.0;
    double dDelta_dh = 0.0;
    double dDelta_dd = 1.0;
};

// Evaluates the model at hour angle h and declination d for the site latitude
// in p.Latitude. sec d is taken as 1e18 when cos d is exactly 0; the model is
// not meant for the poles themselves.
TPointingTermsEQ EvalPointingTermsEQ(const TParamBasePOM_EQ& p, double h, double d);

struct TInverseRunEQ {
    double h = 0.0;
    double d = 0.0;
    int Iterations = 0;
    bool Converged = false;  // both last Newton steps below the tolerance
};

// Newton's method for (h, d) with h + ΔH(h, d) = TargetH and
// d + Δδ(h, d) = TargetDelta, starting from the targets. Stops after
// MaxIterations or once both steps are below Tolerance_rad. A singular or
// non-finite Jacobian ends the run unconverged.
TInverseRunEQ InvertPointingModelEQ(const TParamBasePOM_EQ& p, double TargetH, double TargetDelta,
                                    double Tolerance_rad, int MaxIterations);

// Iteration limit, starting tolerance and the largest tolerance the inverse
// accepts when it relaxes a run that did not converge.
inline constexpr int kInverseMaxIterationsEQ = 200;
inline constexpr double kInverseToleranceEQ = 1e-15;
inline constexpr double kInverseToleranceLimitEQ = 5e-5;

// The largest shift on the sky a correction may make: 10°. Index offsets,
// non-perpendicularities, flexure and polar misalignment stay within a degree
// or two even on a roughly set-up mount; a larger shift means a model that
// does not belong to the mount or a file not written in radians, and pointing
// by it would send the telescope far from its target. Measured as the
// distance between the two places, so the large hour-angle shifts near the
// pole (a small distance there) stay allowed.
inline constexpr double kMaxModelShift_rad = 10.0 * kDegToRad;
// The largest coefficient a coefficient file may hold: one radian. A value
// beyond it is a file in other units (arcseconds, degrees), refused at load.
inline constexpr double kMaxModelCoefficient_rad = 1.0;

// Brings a declination of any size back into [−π/2, π/2]; each fold over a
// pole turns the hour angle H by half a turn.
void FoldOverPoles(double& H, double& Delta);

// Forward correction of the apparent place (Alpha, Delta) for the local
// sidereal time Lst: where the mount must point. FlipThroughPole is set for a
// German mount looking through the pole (hour angle and declination taken
// half a turn further round). The result is folded back over the poles and
// its right ascension lies in [0, 2π). Returns false (outputs untouched) when
// the result is not finite or lies more than kMaxModelShift_rad from the input.
bool CorrectForwardAtLst(const TParamBasePOM_EQ& p, bool FlipThroughPole, double Lst, double Alpha,
                         double Delta, double& AlphaOut, double& DeltaOut);

// Inverse: the apparent place that the mount position (Alpha, Delta) sees at
// Lst. The solve starts at 1e-15 rad and doubles its tolerance after each
// unconverged run while it stays at or below 5e-5 rad. On failure (no
// convergence, or a place more than kMaxModelShift_rad from the input) returns
// false with the outputs untouched and Iterations holding the last run's count.
bool CorrectInverseAtLst(const TParamBasePOM_EQ& p, bool FlipThroughPole, double Lst, double Alpha,
                         double Delta, double& AlphaOut, double& DeltaOut, int& Iterations);

// An angle in arcseconds below one arcminute, else in arcminutes below one
// degree, else in degrees, with one decimal ("12.3 arcSec", "1.5 arcMin",
// "2.0 °"). A negative angle of a minute or more always reads in arcminutes.
std::string ModelAngleText(double x_rad);

// x with Decimals fixed decimals, "." as separator whatever the locale.
std::string FixedText(double x, int Decimals);

// Format with each "%s" or "%d" replaced, in order, by the next of Args
// (texts of any length, unlike a fixed buffer).
std::string FillFormat(std::string Format, std::initializer_list<std::string> Args);

// a − b brought into (−π, π], for shifts and rates of right ascension that
// must not jump by a turn when the place crosses 0h.
double RightAscensionShift(double a, double b);

}  // namespace zarvik
