/*
 * Applies the error terms of an equatorial mount as shifts of hour angle and declination, and
 * undoes them by Newton's method. The forward path turns right ascension into hour angle with Lst,
 * evaluates the terms, folds the declination and turns back; the inverse puts an iterative solve
 * in the middle, which also uses the evaluator's derivatives. Both write the resulting place only
 * on success and refuse one farther than kMaxModelShift_rad from the input. No state is kept
 * between calls, so the caller must pass coefficients that no load is changing meanwhile.
 */
#include "axis_control/pointing_model/pointing_terms_eq.h"

#include <charconv>
#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"

namespace zarvik {

TPointingTermsEQ EvalPointingTermsEQ(const TParamBasePOM_EQ& p, double h, double d) {
    const double sh = std::sin(h);
    const double ch = std::cos(h);
    const double sd = std::sin(d);
    const double cd = std::cos(d);
    // With an infinite secant a zero coefficient would give 0 × ∞ = NaN; 1e18 keeps such a term at
    // 0.
    const double sec = (cd == 0.0) ? 1e18 : 1.0 / cd;
    const double td = sd * sec;
    const double sec2 = sec * sec;  // d(tan d)/dd
    const double sp = std::sin(p.Latitude);
    const double cp = std::cos(p.Latitude);

    // The declination-axis flexure factor and its hour-angle derivative.
    const double dabWeight = sh * sh * sp * sp + ch * ch;
    const double dabWeight_dh = 2.0 * sh * ch * (sp * sp - 1.0);
    const double dabGeom = td * sp + cp * ch;

    // At 60° of declination sec = 2 and td ≈ 1.73, so CH shifts the hour angle by 2·CH and NP by
    // 1.73·NP. A term added here or to dDelta needs its derivatives below as well, or the Newton
    // steps of the inverse go astray.
    const double dH = p.IH + p.CH * sec + p.NP * td + p.ME * sh * td - p.MA * ch * td + p.TF * cp * sh * sec -
                      p.DAF * (ch * cp + td * sp) - p.DAB * dabWeight * dabGeom + p.DNP * sh * td + p.HCEC * ch +
                      p.HCES * sh;
    const double dDelta = p.ID + p.ME * ch + p.MA * sh + p.TF * (cp * ch * sd - sp * cd) + p.FO * ch + p.DCEC * cd +
                          p.DCES * sd;

    TPointingTermsEQ r;
    r.H = h + dH;
    r.Delta = d + dDelta;
    r.dH_dh = 1.0 + p.ME * ch * td + p.MA * sh * td + p.TF * cp * ch * sec + p.DAF * sh * cp -
              p.DAB * (dabWeight_dh * dabGeom - dabWeight * cp * sh) + p.DNP * ch * td - p.HCEC * sh + p.HCES * ch;
    r.dH_dd = p.CH * sec * td + p.NP * sec2 + p.ME * sh * sec2 - p.MA * ch * sec2 + p.TF * cp * sh * sec * td -
              p.DAF * sp * sec2 - p.DAB * dabWeight * sp * sec2 + p.DNP * sh * sec2;
    r.dDelta_dh = -p.ME * sh + p.MA * ch - p.TF * cp * sh * sd - p.FO * sh;
    r.dDelta_dd = 1.0 + p.TF * (cp * ch * cd + sp * sd) - p.DCEC * sd + p.DCES * cd;
    return r;
}

TInverseRunEQ InvertPointingModelEQ(const TParamBasePOM_EQ& p, double TargetH, double TargetDelta,
                                    double Tolerance_rad, int MaxIterations) {
    TInverseRunEQ run;
    run.h = TargetH;
    run.d = TargetDelta;
    while (run.Iterations < MaxIterations) {
        ++run.Iterations;
        const TPointingTermsEQ m = EvalPointingTermsEQ(p, run.h, run.d);
        const double eH = m.H - TargetH;
        const double eD = m.Delta - TargetDelta;
        const double det = m.dDelta_dd * m.dH_dh - m.dH_dd * m.dDelta_dh;
        // Cramer's rule for the 2 × 2 system Jacobian × step = −error. With only IH = 0.001 set,
        // the Jacobian is the identity and the first step is −0.001 in h and 0 in d. A det of 0
        // gives an infinity or NaN, caught below before the place is touched.
        const double stepH = (-eH * m.dDelta_dd + eD * m.dH_dd) / det;
        const double stepD = (-eD * m.dH_dh + eH * m.dDelta_dh) / det;
        if (!std::isfinite(stepH) || !std::isfinite(stepD)) {
            return run;  // singular: no point iterating on NaN
        }
        run.h += stepH;
        run.d += stepD;
        if (std::fabs(stepH) < Tolerance_rad && std::fabs(stepD) < Tolerance_rad) {
            run.Converged = true;
            return run;
        }
    }
    return run;
}

void FoldOverPoles(double& H, double& Delta) {
    // Whole turns go first, then what lies past a pole is mirrored: 100° becomes 80° and −100°
    // becomes −80°, each with H turned by 180°. Exactly ±90° stays. H is not reduced here.
    double d = std::remainder(Delta, kTwoPi);  // [−π, π]
    if (d > kPi / 2.0) {
        d = kPi - d;
        H += kPi;
    } else if (d < -kPi / 2.0) {
        d = -kPi - d;
        H += kPi;
    }
    Delta = d;
}

bool CorrectForwardAtLst(const TParamBasePOM_EQ& p, bool FlipThroughPole, double Lst, double Alpha,
                         double Delta, double& AlphaOut, double& DeltaOut) {
    double h = Lst - Alpha;
    NormalizeAnglePi(h);
    double d = Delta;
    // Half a turn on both angles reverses their sines and cosines but not the tangent: at 60° of
    // declination CH then contributes −2·CH instead of 2·CH, while IH acts as before.
    if (FlipThroughPole) {
        h += kPi;
        d += kPi;
    }
    const TPointingTermsEQ m = EvalPointingTermsEQ(p, h, d);
    double hOut = m.H;
    double dOut = m.Delta;
    // Taken off before the fold, which would turn 240° into −60° instead of giving back 60°.
    if (FlipThroughPole) {
        dOut -= kPi;
        hOut -= kPi;
    }
    if (!std::isfinite(hOut) || !std::isfinite(dOut)) {
        return false;
    }
    FoldOverPoles(hOut, dOut);
    double a = Lst - hOut;
    if (!std::isfinite(a)) {
        return false;
    }
    NormalizeAngle2Pi(a);
    if (!(AngularDistance(Alpha, Delta, a, dOut) <= kMaxModelShift_rad)) {
        return false;
    }
    AlphaOut = a;
    DeltaOut = dOut;
    return true;
}

bool CorrectInverseAtLst(const TParamBasePOM_EQ& p, bool FlipThroughPole, double Lst, double Alpha,
                         double Delta, double& AlphaOut, double& DeltaOut, int& Iterations) {
    double h = Lst - Alpha;
    double d = Delta;
    if (FlipThroughPole) {
        h += kPi;
        d += kPi;
    }
    Iterations = 0;
    if (!std::isfinite(h) || !std::isfinite(d)) {
        return false;
    }
    TInverseRunEQ run;
    // Each run starts afresh from the mount place, with the tolerance doubled after a run that did
    // not converge, up to and including the limit. Iterations reports the last run alone.
    for (double tol = kInverseToleranceEQ; tol <= kInverseToleranceLimitEQ; tol *= 2.0) {
        run = InvertPointingModelEQ(p, h, d, tol, kInverseMaxIterationsEQ);
        if (run.Converged) {
            break;
        }
    }
    Iterations = run.Iterations;
    if (!run.Converged) {
        return false;
    }
    if (FlipThroughPole) {
        run.h -= kPi;
        run.d -= kPi;
    }
    FoldOverPoles(run.h, run.d);
    double a = Lst - run.h;
    NormalizeAngle2Pi(a);
    if (!(AngularDistance(Alpha, Delta, a, run.d) <= kMaxModelShift_rad)) {
        return false;
    }
    AlphaOut = a;
    DeltaOut = run.d;
    return true;
}

std::string FixedText(double x, int Decimals) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, Decimals);
    if (res.ec != std::errc()) {
        return std::isnan(x) ? "nan" : (x < 0 ? "-inf" : "inf");
    }
    return std::string(buf, res.ptr);
}

std::string ModelAngleText(double x_rad) {
    const double a = RadToArcsec(x_rad);
    if (std::fabs(a) < 59.9999999999) {
        return FixedText(a, 1) + " arcSec";
    }
    const double m = a / 60.0;
    if (m < 59.9999999999) {
        return FixedText(m, 1) + " arcMin";
    }
    return FixedText(a / 3600.0, 1) + " °";
}

std::string FillFormat(std::string Format, std::initializer_list<std::string> Args) {
    std::size_t from = 0;
    for (const std::string& a : Args) {
        std::size_t pos = Format.find('%', from);
        while (pos != std::string::npos && pos + 1 < Format.size() && Format[pos + 1] != 's' && Format[pos + 1] != 'd') {
            pos = Format.find('%', pos + 1);
        }
        if (pos == std::string::npos || pos + 1 >= Format.size()) break;
        Format.replace(pos, 2, a);
        // The search resumes after the inserted text, so a % inside an argument is not taken for a
        // placeholder. Surplus arguments are dropped and surplus placeholders stay in the text.
        from = pos + a.size();
    }
    return Format;
}

double RightAscensionShift(double a, double b) {
    double d = std::remainder(a - b, kTwoPi);  // [−π, π]
    // Half a turn gets one sign, +π, whichever way the difference was taken. Across the zero of
    // right ascension, 1° against 359° gives +2°, not −358°.
    if (d <= -kPi) {
        d += kTwoPi;
    }
    return d;
}

}  // namespace zarvik
