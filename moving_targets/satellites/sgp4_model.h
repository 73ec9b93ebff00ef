#pragma once
// The SGP4 propagator as element sets are fitted today: the revised model of
// the 2006 re-examination of the 1980 report (WGS-72 constants, improved
// mode), near-earth and deep-space in one. Positions come back in earth radii,
// velocities in earth radii per minute, in the TEME frame of the elements.
//
// The deep-space resonance integrator advances from the epoch in fixed
// 720-minute steps, so its state at each step boundary depends only on the
// elements: the model keeps every boundary it has reached and starts the next
// evaluation from the nearest one, with the same arithmetic (and the same
// result) as a start from the epoch.
#include <array>
#include <cstddef>
#include <vector>

#include "moving_targets/satellites/tle_elements.h"

namespace zarvik {

// The revised model's refusals, with its own numbers, and ours (from 100 on).
enum class Sgp4Error {
    None = 0,
    MeanEccentricity = 1,       // mean eccentricity outside [-0.001, 1)
    MeanMotion = 2,             // mean motion not positive
    PerturbedEccentricity = 3,  // perturbed eccentricity outside [0, 1]
    SemiLatusRectum = 4,        // semi-latus rectum negative
    Decayed = 6,                // radius below one earth radius: the satellite has decayed
    Elements = 100,             // elements the model can't start from (e ≥ 1, n ≤ 0, not finite)
    TimeSinceEpoch = 101,       // a time since the epoch that is not finite or absurdly far
};

// The revised model's text for an error (English, as in its reference).
const char* Sgp4ErrorText(Sgp4Error error);

// Largest time from the epoch the model is asked for, in minutes (50 years):
// no element set means anything there, and the resonance integration must
// stay bounded.
inline constexpr double kSgp4MaxMinutesFromEpoch = 50.0 * 365.25 * 1440.0;

class Sgp4Model {
public:
    // Sets the model up for the elements. deep: the deep-space terms (the
    // caller's choice, from the period of 225 minutes or more). Returns
    // Elements when they are not finite, e ∉ [0, 1) or n ≤ 0; the model is
    // then not usable.
    Sgp4Error Init(const TElemSat& elements, bool deep);
    // Position (earth radii) and velocity (earth radii per minute) at tsince
    // minutes from the epoch. On an error, pos and vel are left as they were,
    // except Decayed, which the revised model reports with its state.
    Sgp4Error Propagate(double tsince, std::array<double, 3>& pos, std::array<double, 3>& vel);

    bool Ready() const { return ready_; }
    bool DeepSpace() const { return method_deep_; }
    // True when the model was set up for exactly these elements and this
    // choice of terms.
    bool SetUpFor(const TElemSat& elements, bool deep) const;

private:
    struct ResonanceState {
        double xli, xni;
    };
    void DeepPeriodics(double t, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const;
    void DeepSecularAndResonance(double t, double& em, double& argpm, double& inclm, double& mm, double& nodem,
                                 double& nm);
    // The resonance state after k steps of 720 minutes from the epoch, the
    // way given by the sign of dir.
    ResonanceState ResonanceAt(std::size_t k, int dir);
    // Time derivatives of the resonance terms at a state and time.
    void ResonanceRates(const ResonanceState& s, double atime, double& xndt, double& xldot, double& xnddt) const;

    bool ready_ = false;
    bool method_deep_ = false;
    bool isimp_ = false;
    // What the set-up was made for.
    double key_[11] = {};
    bool key_deep_ = false;

    // Elements (after the deep-space epoch periodics).
    double bstar_ = 0, ecco_ = 0, argpo_ = 0, inclo_ = 0, mo_ = 0, no_kozai_ = 0, nodeo_ = 0, no_unkozai_ = 0;
    // Near-earth terms.
    double aycof_ = 0, con41_ = 0, cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0, delmo_ = 0, eta_ = 0;
    double argpdot_ = 0, omgcof_ = 0, sinmao_ = 0, t2cof_ = 0, t3cof_ = 0, t4cof_ = 0, t5cof_ = 0, x1mth2_ = 0;
    double x7thm1_ = 0, mdot_ = 0, nodedot_ = 0, xlcof_ = 0, xmcof_ = 0, nodecf_ = 0;
    // Deep-space terms.
    int irez_ = 0;
    double d2201_ = 0, d2211_ = 0, d3210_ = 0, d3222_ = 0, d4410_ = 0, d4422_ = 0, d5220_ = 0, d5232_ = 0;
    double d5421_ = 0, d5433_ = 0, dedt_ = 0, del1_ = 0, del2_ = 0, del3_ = 0, didt_ = 0, dmdt_ = 0, dnodt_ = 0;
    double domdt_ = 0, e3_ = 0, ee2_ = 0, se2_ = 0, se3_ = 0;
    double sgh2_ = 0, sgh3_ = 0, sgh4_ = 0, sh2_ = 0, sh3_ = 0, si2_ = 0, si3_ = 0, sl2_ = 0, sl3_ = 0, sl4_ = 0;
    double gsto_ = 0, xfact_ = 0, xgh2_ = 0, xgh3_ = 0, xgh4_ = 0, xh2_ = 0, xh3_ = 0, xi2_ = 0, xi3_ = 0;
    double xl2_ = 0, xl3_ = 0, xl4_ = 0, xlamo_ = 0, zmol_ = 0, zmos_ = 0;
    // Resonance states at the step boundaries reached, from the epoch
    // (index 0) forwards and backwards.
    std::vector<ResonanceState> forward_, backward_;
};

}  // namespace zarvik
