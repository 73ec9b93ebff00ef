/*
 * Predicts a satellite's position and velocity from mean orbital elements with the SGP4 theory and
 * its deep-space extension, on WGS-72 constants. Init turns one element set into stored
 * coefficients, and Propagate evaluates them for a time in minutes from the epoch; SetUpFor tells
 * whether the stored set-up still fits given elements. With the deep flag, Propagate also runs
 * DeepSecularAndResonance and then DeepPeriodics for the pull of Sun and Moon and, near one or two
 * revolutions a day, resonance with the earth's rotation. The resonance integration is kept in two
 * growing chains of states, one forward and one backward in time, so later calls reuse earlier
 * steps. Lengths are in earth radii, times in minutes and angles in radians throughout.
 */
#include "moving_targets/satellites/sgp4_model.h"
#include "foundations/astro/angle_units.h"

#include <cmath>

namespace zarvik {

namespace {
// Exponent of Kepler's third law as used here: semi-major axis = (kXke / mean motion)^(2/3), in
// earth radii for a mean motion in rad/min.
constexpr double kX2o3 = 2.0 / 3.0;

// WGS-72.
constexpr double kRadiusEarthKm = 6378.135;
constexpr double kMu = 398600.8;
// Square root of the gravitational parameter in earth radii and minutes, about 0.0743669. The
// factor 60 turns seconds into minutes. Mean elements are fitted with these same WGS-72 values, so
// changing the radius or kMu alone would shift the predicted positions.
const double kXke = 60.0 / std::sqrt(kRadiusEarthKm * kRadiusEarthKm * kRadiusEarthKm / kMu);
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
// Negative, about -0.002345. It scales the long-period terms that come from the earth's
// north-south asymmetry.
constexpr double kJ3oJ2 = kJ3 / kJ2;

// Lunar-solar constants.
constexpr double kZns = 1.19459e-5, kZes = 0.01675, kZnl = 1.5835218e-4, kZel = 0.05490;
// Strength of the solar and the lunar perturbation. Init's two-pass loop starts with the first and
// switches to the second.
constexpr double kC1ss = 2.9864797e-6, kC1l = 4.7968065e-7;
// Sine and cosine of the inclination and perigee angle of the Sun's apparent orbit, taken as
// fixed. The Moon's counterparts change with the date and are computed in Init.
constexpr double kZsinis = 0.39785416, kZcosis = 0.91744867, kZcosgs = 0.1945905, kZsings = -0.98088458;
// Resonance constants.
constexpr double kQ22 = 1.7891679e-6, kQ31 = 2.1460748e-6, kQ33 = 2.2123015e-7;
// Gravity-field factors of the half-day resonance; Init folds them into the d2201_ to d5433_
// coefficients.
constexpr double kRoot22 = 1.7891679e-6, kRoot44 = 7.3636953e-9, kRoot54 = 2.1765803e-9;
constexpr double kRoot32 = 3.7393792e-7, kRoot52 = 1.1428639e-7;
constexpr double kRptim = 4.37526908801129966e-3;  // earth rotation, rad/min
// Phase angles of the one-day resonance terms, subtracted from the resonance angle in
// ResonanceRates; the next line holds those of the half-day terms.
constexpr double kFasx2 = 0.13130908, kFasx4 = 2.8843198, kFasx6 = 0.37448087;
constexpr double kG22 = 5.7686396, kG32 = 0.95240898, kG44 = 1.8014998, kG52 = 1.0508330, kG54 = 4.4108898;
// Resonance step of half a day, forward and backward, and half its square: 720 * 720 / 2 = 259200,
// the factor of the second-order term. The three values must change together.
constexpr double kStepp = 720.0, kStepn = -720.0, kStep2 = 259200.0;

// Greenwich mean sidereal angle of a UT1 Julian date (IAU 1982), rad in [0, 2π).
double Gstime(double jdut1) {
    // Julian centuries since J2000, negative for earlier dates.
    const double tut1 = (jdut1 - 2451545.0) / 36525.0;
    // The polynomial gives seconds of time, not an angle. At J2000 it is 67310.54841 s.
    double temp = -6.2e-6 * tut1 * tut1 * tut1 + 0.093104 * tut1 * tut1 +
                  (876600.0 * 3600 + 8640184.812866) * tut1 + 67310.54841;
    // 240 seconds of time make one degree, so 67310.54841 s becomes about 280.46 degrees before
    // the conversion to radians.
    temp = std::fmod(temp * (kPi / 180.0) / 240.0, kTwoPi);
    // fmod keeps the sign of its argument, so dates before J2000 can leave a negative angle that
    // needs one turn added.
    if (temp < 0.0) temp += kTwoPi;
    return temp;
}

// The element values a set-up depends on, in a fixed order.
void KeyOf(const TElemSat& el, double (&key)[11]) {
    // Init and SetUpFor both take their key from here, so the order only has to agree with itself.
    // A new element that influences Init must be added here and the array sizes raised, or
    // SetUpFor would accept a stale set-up.
    const double values[11] = {el.bstar, el.xndt2o, el.xndd6o, el.eo, el.omegao, el.f_xincl,
                               el.xmo,   el.xno,    el.xnodeo, el.julian_epoch, el.epoch};
    for (int i = 0; i < 11; ++i) key[i] = values[i];
}

}  // namespace

// The switch has no default, so a compiler can warn when a new enumerator lacks a text; a value
// outside the enumeration falls through to the empty string.
const char* Sgp4ErrorText(Sgp4Error error) {
    switch (error) {
        case Sgp4Error::None: return "";
        case Sgp4Error::MeanEccentricity: return "mean eccentricity not within range -0.001 <= e < 1.0";
        case Sgp4Error::MeanMotion: return "mean motion less than or equal to zero";
        case Sgp4Error::PerturbedEccentricity: return "perturbed eccentricity not within range 0.0 <= e <= 1.0";
        case Sgp4Error::SemiLatusRectum: return "semilatus rectum less than zero";
        case Sgp4Error::Decayed: return "satellite has decayed";
        case Sgp4Error::Elements: return "elements out of range";
        case Sgp4Error::TimeSinceEpoch: return "time since epoch not finite or too far from the epoch";
    }
    return "";
}

// True only after an Init that ran to its end with the same deep flag and exactly equal element
// values. There is no tolerance: a change in the last digit of bstar already asks for a new Init.
bool Sgp4Model::SetUpFor(const TElemSat& elements, bool deep) const {
    if (!ready_ || deep != key_deep_) return false;
    double key[11];
    KeyOf(elements, key);
    // Written as a negated equality so that a NaN, which equals nothing, counts as a difference.
    for (int i = 0; i < 11; ++i)
        if (!(key[i] == key_[i])) return false;
    return true;
}

// Replaces the whole state, including the resonance chains of the previous elements, then derives
// the coefficients in dependency order. ready_ is set only on the last step, so a rejected element
// set does not count as set up. The deep flag is taken as given; the orbital period is not
// compared with it.
Sgp4Error Sgp4Model::Init(const TElemSat& el, bool deep) {
    *this = Sgp4Model{};
    KeyOf(el, key_);
    key_deep_ = deep;
    // Also covers key values that no formula below uses, so a non-finite one among them still
    // rejects the set.
    for (double v : key_)
        if (!std::isfinite(v)) return Sgp4Error::Elements;
    // An eccentricity of 1 or more would make 1 - e² zero or negative, and a mean motion of zero
    // would be divided by just below. A perfectly circular orbit, e = 0, is accepted.
    if (!(el.eo >= 0.0 && el.eo < 1.0) || !(el.xno > 0.0)) return Sgp4Error::Elements;
    bstar_ = el.bstar;
    ecco_ = el.eo;
    argpo_ = el.omegao;
    inclo_ = el.f_xincl;
    mo_ = el.xmo;
    no_kozai_ = el.xno;
    nodeo_ = el.xnodeo;
    // Days from 1950 January 0.0 UT, as the lunar-solar terms count them.
    const double epoch = el.julian_epoch - 2433281.5;

    // Heights of 78 km and 120 km bound the drag model's density function. ss is the lower one as
    // a distance from the earth's centre, about 1.01223 radii, and qzms2t the fourth power of the
    // 42 km between them.
    const double ss = 78.0 / kRadiusEarthKm + 1.0;
    const double qzms2ttemp = (120.0 - 78.0) / kRadiusEarthKm;
    const double qzms2t = qzms2ttemp * qzms2ttemp * qzms2ttemp * qzms2ttemp;

    // Recovered mean motion and semi-major axis.
    const double eccsq = ecco_ * ecco_;
    const double omeosq = 1.0 - eccsq;
    const double rteosq = std::sqrt(omeosq);
    const double cosio = std::cos(inclo_);
    const double cosio2 = cosio * cosio;
    // The element set's mean motion includes an oblateness effect that has to be taken out first.
    // A trial axis gives a correction, the corrected axis gives a better one, and that one yields
    // no_unkozai_. Where 3 cos² i = 1, near 54.7 degrees, d1 is zero and the mean motion stays as
    // it was.
    const double ak = std::pow(kXke / no_kozai_, kX2o3);
    const double d1 = 0.75 * kJ2 * (3.0 * cosio2 - 1.0) / (rteosq * omeosq);
    double del = d1 / (ak * ak);
    const double adel = ak * (1.0 - del * del - del * (1.0 / 3.0 + 134.0 * del * del / 81.0));
    del = d1 / (adel * adel);
    no_unkozai_ = no_kozai_ / (1.0 + del);
    const double ao = std::pow(kXke / no_unkozai_, kX2o3);
    const double sinio = std::sin(inclo_);
    const double po = ao * omeosq;
    const double con42 = 1.0 - 5.0 * cosio2;
    // Works out to 3 cos² i - 1, the form in which Propagate recomputes it for deep orbits.
    con41_ = -con42 - cosio2 - cosio2;
    const double posq = po * po;
    const double rp = ao * (1.0 - ecco_);
    // Adds back the offset taken off above, since Gstime expects a full Julian date.
    gsto_ = Gstime(epoch + 2433281.5);

    // With a perigee below 220 km the higher-order drag terms are left out, both at the end of
    // Init and in Propagate.
    isimp_ = rp < 220.0 / kRadiusEarthKm + 1.0;
    double sfour = ss;
    double qzms24 = qzms2t;
    const double perige = (rp - 1.0) * kRadiusEarthKm;
    // Low perigees pull the lower density height down. At 140 km sfour becomes 62 km; at 90 km it
    // would be 12 km but is held at 20 km. Both limits join without a jump: 156 - 78 = 78 and 98 -
    // 78 = 20.
    if (perige < 156.0) {
        sfour = perige - 78.0;
        if (perige < 98.0) sfour = 20.0;
        const double qzms24temp = (120.0 - sfour) / kRadiusEarthKm;
        qzms24 = qzms24temp * qzms24temp * qzms24temp * qzms24temp;
        // Only now does sfour turn from a height in kilometres into a distance in earth radii; the
        // fourth power above needs the height.
        sfour = sfour / kRadiusEarthKm + 1.0;
    }
    const double pinvsq = 1.0 / posq;
    const double tsi = 1.0 / (ao - sfour);
    eta_ = ao * ecco_ * tsi;
    const double etasq = eta_ * eta_;
    const double eeta = ecco_ * eta_;
    // The absolute value keeps the power 3.5 below real when eta_ exceeds 1.
    const double psisq = std::fabs(1.0 - etasq);
    const double coef = qzms24 * std::pow(tsi, 4.0);
    const double coef1 = coef / std::pow(psisq, 3.5);
    const double cc2 = coef1 * no_unkozai_ *
                       (ao * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                        0.375 * kJ2 * tsi / psisq * con41_ * (8.0 + 3.0 * etasq * (8.0 + etasq)));
    cc1_ = bstar_ * cc2;
    double cc3 = 0.0;
    // Divides by the eccentricity, so for nearly circular orbits the term stays zero. xmcof_ below
    // has the same guard because eeta also shrinks to zero with the eccentricity.
    if (ecco_ > 1.0e-4) cc3 = -2.0 * coef * tsi * kJ3oJ2 * no_unkozai_ * sinio / ecco_;
    x1mth2_ = 1.0 - cosio2;
    cc4_ = 2.0 * no_unkozai_ * coef1 * ao * omeosq *
           (eta_ * (2.0 + 0.5 * etasq) + ecco_ * (0.5 + 2.0 * etasq) -
            kJ2 * tsi / (ao * psisq) *
                (-3.0 * con41_ * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                 0.75 * x1mth2_ * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * argpo_)));
    cc5_ = 2.0 * coef1 * ao * omeosq * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
    const double cosio4 = cosio2 * cosio2;
    const double temp1 = 1.5 * kJ2 * pinvsq * no_unkozai_;
    const double temp2 = 0.5 * temp1 * kJ2 * pinvsq;
    const double temp3 = -0.46875 * kJ4 * pinvsq * pinvsq * no_unkozai_;
    mdot_ = no_unkozai_ + 0.5 * temp1 * rteosq * con41_ +
            0.0625 * temp2 * rteosq * (13.0 - 78.0 * cosio2 + 137.0 * cosio4);
    argpdot_ = -0.5 * temp1 * con42 + 0.0625 * temp2 * (7.0 - 114.0 * cosio2 + 395.0 * cosio4) +
               temp3 * (3.0 - 36.0 * cosio2 + 49.0 * cosio4);
    const double xhdot1 = -temp1 * cosio;
    nodedot_ = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * cosio2) + 2.0 * temp3 * (3.0 - 7.0 * cosio2)) * cosio;
    const double xpidot = argpdot_ + nodedot_;
    omgcof_ = bstar_ * cc3 * std::cos(argpo_);
    xmcof_ = 0.0;
    if (ecco_ > 1.0e-4) xmcof_ = -kX2o3 * coef * bstar_ / eeta;
    nodecf_ = 3.5 * omeosq * xhdot1 * cc1_;
    t2cof_ = 1.5 * cc1_;
    // A retrograde equatorial orbit would divide by 1 + cos i = 0.
    if (std::fabs(cosio + 1.0) > 1.5e-12)
        xlcof_ = -0.25 * kJ3oJ2 * sinio * (3.0 + 5.0 * cosio) / (1.0 + cosio);
    else
        xlcof_ = -0.25 * kJ3oJ2 * sinio * (3.0 + 5.0 * cosio) / 1.5e-12;
    aycof_ = -0.5 * kJ3oJ2 * sinio;
    // Epoch values of the drag modulation. Propagate subtracts delmo_ and sinmao_ from the same
    // expressions at time t, so those corrections vanish at t = 0.
    const double delmotemp = 1.0 + eta_ * std::cos(mo_);
    delmo_ = delmotemp * delmotemp * delmotemp;
    sinmao_ = std::sin(mo_);
    x7thm1_ = 7.0 * cosio2 - 1.0;

    if (deep) {
        method_deep_ = true;
        // Deep orbits always take the simple drag form, whatever their perigee, so the block at
        // the end of Init is skipped for them.
        isimp_ = true;
        // The lunar-solar geometry is frozen at the epoch; later motion enters through the rates
        // and through DeepPeriodics.
        const double tc = 0.0;
        double inclm = inclo_;
        // Lunar-solar terms common to the secular and periodic parts.
        double nm = no_unkozai_;
        double em = ecco_;
        const double snodm = std::sin(nodeo_), cnodm = std::cos(nodeo_);
        const double sinomm = std::sin(argpo_), cosomm = std::cos(argpo_);
        const double sinim = std::sin(inclo_), cosim = std::cos(inclo_);
        double emsq = em * em;
        const double betasq = 1.0 - emsq;
        const double rtemsq = std::sqrt(betasq);
        // Changes the day count from 1950 to one starting at Julian date 2415020.0 (2433281.5 -
        // 18261.5), the origin of the lunar and solar angles below.
        const double day = epoch + 18261.5 + tc / 1440.0;
        // Node of the Moon's orbit on the ecliptic. It moves backwards, one turn in about 6798
        // days or 18.6 years, hence the minus sign.
        const double xnodce = std::fmod(4.5236020 - 9.2422029e-4 * day, kTwoPi);
        const double stem = std::sin(xnodce), ctem = std::cos(xnodce);
        // Cosine of the Moon's orbital inclination to the equator. It stays between about 0.878
        // and 0.949, that is 18 to 29 degrees, so zsinil never comes near zero in the divisions
        // that follow.
        const double zcosil = 0.91375164 - 0.03568096 * ctem;
        const double zsinil = std::sqrt(1.0 - zcosil * zcosil);
        const double zsinhl = 0.089683511 * stem / zsinil;
        const double zcoshl = std::sqrt(1.0 - zsinhl * zsinhl);
        const double gam = 5.8351514 + 0.0019443680 * day;
        double zx = 0.39785416 * stem / zsinil;
        const double zy = zcoshl * ctem + 0.91744867 * zsinhl * stem;
        zx = std::atan2(zx, zy);
        zx = gam + zx - xnodce;
        const double zcosgl = std::cos(zx), zsingl = std::sin(zx);
        // Start values for the Sun, whose node is the zero direction, so the satellite's own node
        // is used unchanged. The loop replaces them with the Moon's for its second pass.
        double zcosg = kZcosgs, zsing = kZsings, zcosi = kZcosis, zsini = kZsinis;
        double zcosh = cnodm, zsinh = snodm;
        double cc = kC1ss;
        const double xnoi = 1.0 / nm;
        double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0;
        double z1 = 0, z2 = 0, z3 = 0, z11 = 0, z12 = 0, z13 = 0, z21 = 0, z22 = 0, z23 = 0, z31 = 0, z32 = 0, z33 = 0;
        double ss1 = 0, ss2 = 0, ss3 = 0, ss4 = 0, ss5 = 0, ss6 = 0, ss7 = 0;
        double sz1 = 0, sz2 = 0, sz3 = 0, sz11 = 0, sz12 = 0, sz13 = 0, sz21 = 0, sz22 = 0, sz23 = 0;
        double sz31 = 0, sz32 = 0, sz33 = 0;
        // The same geometry is run twice, first for the Sun and then for the Moon. The results of
        // the first pass are copied to the names with an extra leading s; those of the second
        // simply remain in s1 to s7 and z1 to z33 after the loop.
        for (int lsflg = 1; lsflg <= 2; ++lsflg) {
            const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
            const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
            const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
            const double a8 = zsing * zsini;
            const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
            const double a10 = zcosg * zsini;
            const double a2 = cosim * a7 + sinim * a8;
            const double a4 = cosim * a9 + sinim * a10;
            const double a5 = -sinim * a7 + cosim * a8;
            const double a6 = -sinim * a9 + cosim * a10;
            const double x1 = a1 * cosomm + a2 * sinomm;
            const double x2 = a3 * cosomm + a4 * sinomm;
            const double x3 = -a1 * sinomm + a2 * cosomm;
            const double x4 = -a3 * sinomm + a4 * cosomm;
            const double x5 = a5 * sinomm;
            const double x6 = a6 * sinomm;
            const double x7 = a5 * cosomm;
            const double x8 = a6 * cosomm;
            z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
            z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
            z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
            z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * emsq;
            z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * emsq;
            z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * emsq;
            z11 = -6.0 * a1 * a5 + emsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
            z12 = -6.0 * (a1 * a6 + a3 * a5) + emsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
            z13 = -6.0 * a3 * a6 + emsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
            z21 = 6.0 * a2 * a5 + emsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
            z22 = 6.0 * (a4 * a5 + a2 * a6) + emsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
            z23 = 6.0 * a4 * a6 + emsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
            // These reuse z1 to z3 from above and must follow them, with z31 to z33 already final.
            z1 = z1 + z1 + betasq * z31;
            z2 = z2 + z2 + betasq * z32;
            z3 = z3 + z3 + betasq * z33;
            s3 = cc * xnoi;
            s2 = -0.5 * s3 / rtemsq;
            s4 = s3 * rtemsq;
            s1 = -15.0 * em * s4;
            s5 = x1 * x3 + x2 * x4;
            s6 = x2 * x3 + x1 * x4;
            s7 = x2 * x4 - x1 * x3;
            if (lsflg == 1) {
                ss1 = s1; ss2 = s2; ss3 = s3; ss4 = s4; ss5 = s5; ss6 = s6; ss7 = s7;
                sz1 = z1; sz2 = z2; sz3 = z3;
                sz11 = z11; sz12 = z12; sz13 = z13;
                sz21 = z21; sz22 = z22; sz23 = z23;
                sz31 = z31; sz32 = z32; sz33 = z33;
                zcosg = zcosgl;
                zsing = zsingl;
                zcosi = zcosil;
                zsini = zsinil;
                // Cosine and, on the next line, sine of the satellite's node measured from the
                // Moon's node on the equator, by the angle difference formulas.
                zcosh = zcoshl * cnodm + zsinhl * snodm;
                zsinh = snodm * zcoshl - cnodm * zsinhl;
                cc = kC1l;
            }
        }
        // Phases of Moon and Sun at the epoch, which DeepPeriodics advances by kZnl and kZns per
        // minute. The daily rates agree with those constants: (0.22997150 - 0.0019443680) / 1440
        // is 1.58352e-4, and 0.017201977 / 1440 is 1.19458e-5.
        zmol_ = std::fmod(4.7199672 + 0.22997150 * day - gam, kTwoPi);
        zmos_ = std::fmod(6.2565837 + 0.017201977 * day, kTwoPi);
        // Solar amplitudes of the periodic terms, from the saved first pass.
        se2_ = 2.0 * ss1 * ss6;
        se3_ = 2.0 * ss1 * ss7;
        si2_ = 2.0 * ss2 * sz12;
        si3_ = 2.0 * ss2 * (sz13 - sz11);
        sl2_ = -2.0 * ss3 * sz2;
        sl3_ = -2.0 * ss3 * (sz3 - sz1);
        sl4_ = -2.0 * ss3 * (-21.0 - 9.0 * emsq) * kZes;
        sgh2_ = 2.0 * ss4 * sz32;
        sgh3_ = 2.0 * ss4 * (sz33 - sz31);
        sgh4_ = -18.0 * ss4 * kZes;
        sh2_ = -2.0 * ss2 * sz22;
        sh3_ = -2.0 * ss2 * (sz23 - sz21);
        // Lunar amplitudes, from the values the second pass left behind.
        ee2_ = 2.0 * s1 * s6;
        e3_ = 2.0 * s1 * s7;
        xi2_ = 2.0 * s2 * z12;
        xi3_ = 2.0 * s2 * (z13 - z11);
        xl2_ = -2.0 * s3 * z2;
        xl3_ = -2.0 * s3 * (z3 - z1);
        xl4_ = -2.0 * s3 * (-21.0 - 9.0 * emsq) * kZel;
        xgh2_ = 2.0 * s4 * z32;
        xgh3_ = 2.0 * s4 * (z33 - z31);
        xgh4_ = -18.0 * s4 * kZel;
        xh2_ = -2.0 * s2 * z22;
        xh3_ = -2.0 * s2 * (z23 - z21);

        // Secular rates and resonance.
        double argpm = 0.0, nodem = 0.0, mm = 0.0;
        // The limits of the one-day case are 0.8 and 1.2 revolutions a day; those of the half-day
        // case are about 1.89 and 2.12, with an eccentricity of at least 0.5. An orbit at 0.004375
        // rad/min gets 1, one at 0.00875 with e = 0.7 gets 2, and the same motion with e = 0.01
        // gets 0.
        irez_ = 0;
        if (0.0034906585 < nm && nm < 0.0052359877) irez_ = 1;
        if (8.26e-3 <= nm && nm <= 9.24e-3 && em >= 0.5) irez_ = 2;
        const double ses = ss1 * kZns * ss5;
        const double sis = ss2 * kZns * (sz11 + sz13);
        const double sls = -kZns * ss3 * (sz1 + sz3 - 14.0 - 6.0 * emsq);
        const double sghs = ss4 * kZns * (sz31 + sz33 - 6.0);
        double shs = -kZns * ss2 * (sz21 + sz23);
        // Within 3 degrees of the equatorial plane, in either sense of rotation, the node is
        // poorly defined and its rate would grow as 1 / sin i, so the rate is set to zero.
        if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shs = 0.0;
        if (sinim != 0.0) shs = shs / sinim;
        // Needs shs after its division by sin i, so it must stay below that step.
        const double sgs = sghs - cosim * shs;
        dedt_ = ses + s1 * kZnl * s5;
        didt_ = sis + s2 * kZnl * (z11 + z13);
        dmdt_ = sls - kZnl * s3 * (z1 + z3 - 14.0 - 6.0 * emsq);
        const double sghl = s4 * kZnl * (z31 + z33 - 6.0);
        double shll = -kZnl * s2 * (z21 + z23);
        if (inclm < 5.2359877e-2 || inclm > kPi - 5.2359877e-2) shll = 0.0;
        domdt_ = sgs + sghl;
        dnodt_ = shs;
        if (sinim != 0.0) {
            domdt_ = domdt_ - cosim / sinim * shll;
            dnodt_ = dnodt_ + shll / sinim;
        }
        const double theta = std::fmod(gsto_ + tc * kRptim, kTwoPi);
        // With a time of zero the additions below leave em at its epoch value.
        // DeepSecularAndResonance applies the same rates for the real time.
        const double t = 0.0;
        em = em + dedt_ * t;
        inclm = inclm + didt_ * t;
        argpm = argpm + domdt_ * t;
        nodem = nodem + dnodt_ * t;
        mm = mm + dmdt_ * t;
        if (irez_ != 0) {
            // Inverse of the semi-major axis; each further factor of it below raises the order of
            // a gravity term by one.
            const double aonv = std::pow(nm / kXke, kX2o3);
            if (irez_ == 2) {
                const double cosisq = cosim * cosim;
                const double emo = em;
                // The eccentricity functions are evaluated for the epoch eccentricity; em and emsq
                // are put back at the end of the block.
                em = ecco_;
                const double emsqo = emsq;
                emsq = eccsq;
                const double eoc = em * emsq;
                const double g201 = -0.306 - (em - 0.64) * 0.440;
                double g211, g310, g322, g410, g422, g520, g533, g521, g532;
                // Cubic fits in the eccentricity, split into ranges with different limits. For e =
                // 0.68 the terms up to g422 use the upper set, g520 the middle quadratic because e
                // is not above 0.715, and g533, g521 and g532 the lower set because e is below
                // 0.7.
                if (em <= 0.65) {
                    g211 = 3.616 - 13.2470 * em + 16.2900 * emsq;
                    g310 = -19.302 + 117.3900 * em - 228.4190 * emsq + 156.5910 * eoc;
                    g322 = -18.9068 + 109.7927 * em - 214.6334 * emsq + 146.5816 * eoc;
                    g410 = -41.122 + 242.6940 * em - 471.0940 * emsq + 313.9530 * eoc;
                    g422 = -146.407 + 841.8800 * em - 1629.014 * emsq + 1083.4350 * eoc;
                    g520 = -532.114 + 3017.977 * em - 5740.032 * emsq + 3708.2760 * eoc;
                } else {
                    g211 = -72.099 + 331.819 * em - 508.738 * emsq + 266.724 * eoc;
                    g310 = -346.844 + 1582.851 * em - 2415.925 * emsq + 1246.113 * eoc;
                    g322 = -342.585 + 1554.908 * em - 2366.899 * emsq + 1215.972 * eoc;
                    g410 = -1052.797 + 4758.686 * em - 7193.992 * emsq + 3651.957 * eoc;
                    g422 = -3581.690 + 16178.110 * em - 24462.770 * emsq + 12422.520 * eoc;
                    if (em > 0.715)
                        g520 = -5149.66 + 29936.92 * em - 54087.36 * emsq + 31324.56 * eoc;
                    else
                        g520 = 1464.74 - 4664.75 * em + 3763.64 * emsq;
                }
                if (em < 0.7) {
                    g533 = -919.22770 + 4988.6100 * em - 9064.7700 * emsq + 5542.21 * eoc;
                    g521 = -822.71072 + 4568.6173 * em - 8491.4146 * emsq + 5337.524 * eoc;
                    g532 = -853.66600 + 4690.2500 * em - 8624.7700 * emsq + 5341.4 * eoc;
                } else {
                    g533 = -37995.780 + 161616.52 * em - 229838.20 * emsq + 109377.94 * eoc;
                    g521 = -51752.104 + 218913.95 * em - 309468.16 * emsq + 146349.42 * eoc;
                    g532 = -40023.880 + 170470.89 * em - 242699.48 * emsq + 115605.82 * eoc;
                }
                const double sini2 = sinim * sinim;
                const double f220 = 0.75 * (1.0 + 2.0 * cosim + cosisq);
                const double f221 = 1.5 * sini2;
                const double f321 = 1.875 * sinim * (1.0 - 2.0 * cosim - 3.0 * cosisq);
                const double f322 = -1.875 * sinim * (1.0 + 2.0 * cosim - 3.0 * cosisq);
                const double f441 = 35.0 * sini2 * f220;
                const double f442 = 39.3750 * sini2 * sini2;
                const double f522 = 9.84375 * sinim *
                                    (sini2 * (1.0 - 2.0 * cosim - 5.0 * cosisq) +
                                     0.33333333 * (-2.0 + 4.0 * cosim + 6.0 * cosisq));
                const double f523 = sinim * (4.92187512 * sini2 * (-2.0 - 4.0 * cosim + 10.0 * cosisq) +
                                             6.56250012 * (1.0 + 2.0 * cosim - 3.0 * cosisq));
                const double f542 =
                    29.53125 * sinim * (2.0 - 8.0 * cosim + cosisq * (-12.0 + 8.0 * cosim + 10.0 * cosisq));
                const double f543 =
                    29.53125 * sinim * (-2.0 - 8.0 * cosim + cosisq * (12.0 + 8.0 * cosim - 10.0 * cosisq));
                const double xno2 = nm * nm;
                const double ainv2 = aonv * aonv;
                // t1 starts with 1/a² and gains a factor 1/a before each next group, giving 1/a³,
                // 1/a⁴ and 1/a⁵. The groups therefore cannot be reordered.
                double t1 = 3.0 * xno2 * ainv2;
                double tmp = t1 * kRoot22;
                d2201_ = tmp * f220 * g201;
                d2211_ = tmp * f221 * g211;
                t1 = t1 * aonv;
                tmp = t1 * kRoot32;
                d3210_ = tmp * f321 * g310;
                d3222_ = tmp * f322 * g322;
                t1 = t1 * aonv;
                tmp = 2.0 * t1 * kRoot44;
                d4410_ = tmp * f441 * g410;
                d4422_ = tmp * f442 * g422;
                t1 = t1 * aonv;
                tmp = t1 * kRoot52;
                d5220_ = tmp * f522 * g520;
                d5232_ = tmp * f523 * g532;
                tmp = 2.0 * t1 * kRoot54;
                d5421_ = tmp * f542 * g521;
                d5433_ = tmp * f543 * g533;
                // Start of the resonance angle, M + 2 node - 2 theta, which changes slowly for an
                // orbit of two turns a day.
                xlamo_ = std::fmod(mo_ + nodeo_ + nodeo_ - theta - theta, kTwoPi);
                // Rate of that angle without the mean motion itself; ResonanceRates adds the
                // current mean motion to it.
                xfact_ = mdot_ + dmdt_ + 2.0 * (nodedot_ + dnodt_ - kRptim) - no_unkozai_;
                em = emo;
                emsq = emsqo;
            }
            if (irez_ == 1) {
                const double g200 = 1.0 + emsq * (-2.5 + 0.8125 * emsq);
                const double g310 = 1.0 + 2.0 * emsq;
                const double g300 = 1.0 + emsq * (-6.0 + 6.60937 * emsq);
                const double f220 = 0.75 * (1.0 + cosim) * (1.0 + cosim);
                const double f311 = 0.9375 * sinim * sinim * (1.0 + 3.0 * cosim) - 0.75 * (1.0 + cosim);
                double f330 = 1.0 + cosim;
                f330 = 1.875 * f330 * f330 * f330;
                // del1_ first holds a factor shared by all three coefficients. Its own final value
                // must be assigned last, or del2_ and del3_ would be scaled by it as well.
                del1_ = 3.0 * nm * nm * aonv * aonv;
                del2_ = 2.0 * del1_ * f220 * g200 * kQ22;
                del3_ = 3.0 * del1_ * f330 * g300 * kQ33 * aonv;
                del1_ = del1_ * f311 * g310 * kQ31 * aonv;
                // For one turn a day the slow angle is M + node + perigee - theta.
                // DeepSecularAndResonance undoes exactly this sum.
                xlamo_ = std::fmod(mo_ + nodeo_ + argpo_ - theta, kTwoPi);
                xfact_ = mdot_ + xpidot - kRptim + dmdt_ + domdt_ + dnodt_ - no_unkozai_;
            }
            // Both chains start with the epoch state. ResonanceAt reads the last entry of a chain
            // and so relies on it not being empty.
            forward_.push_back({xlamo_, no_unkozai_});
            backward_.push_back({xlamo_, no_unkozai_});
        }
    }

    // Higher-order drag coefficients, used only for near-earth orbits with a perigee of 220 km or
    // more. Each builds on the ones before it.
    if (!isimp_) {
        const double cc1sq = cc1_ * cc1_;
        d2_ = 4.0 * ao * tsi * cc1sq;
        const double temp = d2_ * tsi * cc1_ / 3.0;
        d3_ = (17.0 * ao + sfour) * temp;
        d4_ = 0.5 * temp * ao * tsi * (221.0 * ao + 31.0 * sfour) * cc1_;
        t3cof_ = d2_ + 2.0 * cc1sq;
        t4cof_ = 0.25 * (3.0 * d3_ + cc1_ * (12.0 * d2_ + 10.0 * cc1sq));
        t5cof_ = 0.2 * (3.0 * d4_ + 12.0 * cc1_ * d3_ + 6.0 * d2_ * d2_ + 15.0 * cc1sq * (2.0 * d2_ + cc1sq));
    }
    ready_ = true;
    return Sgp4Error::None;
}

// Adds the lunar-solar periodic terms at t minutes from the epoch to the elements, in place. The
// solar part comes first, then the same formulas with the Moon's phase and amplitudes.
void Sgp4Model::DeepPeriodics(double t, double& ep, double& inclp, double& nodep, double& argpp, double& mp) const {
    double zm = zmos_ + kZns * t;
    // First-order step from mean to true anomaly, M + 2 e sin M, accurate enough for the small
    // eccentricities of these two orbits.
    double zf = zm + 2.0 * kZes * std::sin(zm);
    double sinzf = std::sin(zf);
    // Equals -cos(2 zf) / 4, and f3 equals -sin(2 zf) / 4, so these terms repeat twice per orbit
    // of the perturbing body.
    double f2 = 0.5 * sinzf * sinzf - 0.25;
    double f3 = -0.5 * sinzf * std::cos(zf);
    const double ses = se2_ * f2 + se3_ * f3;
    const double sis = si2_ * f2 + si3_ * f3;
    const double sls = sl2_ * f2 + sl3_ * f3 + sl4_ * sinzf;
    const double sghs = sgh2_ * f2 + sgh3_ * f3 + sgh4_ * sinzf;
    const double shs = sh2_ * f2 + sh3_ * f3;
    zm = zmol_ + kZnl * t;
    zf = zm + 2.0 * kZel * std::sin(zm);
    sinzf = std::sin(zf);
    f2 = 0.5 * sinzf * sinzf - 0.25;
    f3 = -0.5 * sinzf * std::cos(zf);
    const double sel = ee2_ * f2 + e3_ * f3;
    const double sil = xi2_ * f2 + xi3_ * f3;
    const double sll = xl2_ * f2 + xl3_ * f3 + xl4_ * sinzf;
    const double sghl = xgh2_ * f2 + xgh3_ * f3 + xgh4_ * sinzf;
    const double shll = xh2_ * f2 + xh3_ * f3;
    // The revised model takes nothing off for the epoch's own periodics
    // (they are part of the fitted elements).
    const double pe = ses + sel;
    const double pinc = sis + sil;
    const double pl = sls + sll;
    double pgh = sghs + sghl;
    double ph = shs + shll;
    inclp = inclp + pinc;
    ep = ep + pe;
    // Taken after the inclination has been changed, so both branches below work with the perturbed
    // angle.
    const double sinip = std::sin(inclp);
    const double cosip = std::cos(inclp);
    // The revised model takes the perturbed inclination for the choice.
    if (inclp >= 0.2) {
        // From 0.2 rad, about 11.5 degrees, the division by sin i is harmless. Below that, and for
        // a negative inclination, the other branch avoids it.
        ph = ph / sinip;
        pgh = pgh - cosip * ph;
        argpp = argpp + pgh;
        nodep = nodep + ph;
        mp = mp + pl;
    } else {
        // Lyddane's modification for low inclinations.
        const double sinop = std::sin(nodep);
        const double cosop = std::cos(nodep);
        // sin i sin node and sin i cos node stay well defined as the inclination goes to zero,
        // where the node alone does not. They are corrected first and the node is recovered from
        // them.
        double alfdp = sinip * sinop;
        double betdp = sinip * cosop;
        const double dalf = ph * cosop + pinc * cosip * sinop;
        const double dbet = -ph * sinop + pinc * cosip * cosop;
        alfdp = alfdp + dalf;
        betdp = betdp + dbet;
        nodep = std::fmod(nodep, kTwoPi);
        // The corrected sum of the angles, built with the old node. The perigee argument is what
        // remains of it once the new node and mean anomaly are known.
        const double xls = mp + argpp + pl + pgh + (cosip - pinc * sinip) * nodep;
        const double xnoh = nodep;
        nodep = std::atan2(alfdp, betdp);
        // atan2 answers between -π and π, so the new node may be a full turn away from the old
        // one. With an old node of 6.2 and a result of -0.1 a turn is added, giving 6.183; without
        // this, cosip * nodep below would put a false jump into the perigee.
        if (std::fabs(xnoh - nodep) > kPi) {
            if (nodep < xnoh)
                nodep = nodep + kTwoPi;
            else
                nodep = nodep - kTwoPi;
        }
        mp = mp + pl;
        // Uses the mean anomaly already corrected on the step before.
        argpp = xls - mp - cosip * nodep;
    }
}

}  // namespace zarvik

namespace zarvik {

// Gives the rate of the mean motion, the rate of the resonance angle and the second derivative of
// the mean motion for one state. atime matters only in the half-day case. Meant for resonant
// orbits: any irez_ other than 2 is handled as the one-day case.
void Sgp4Model::ResonanceRates(const ResonanceState& s, double atime, double& xndt, double& xldot,
                               double& xnddt) const {
    const double xli = s.xli;
    if (irez_ != 2) {
        xndt = del1_ * std::sin(xli - kFasx2) + del2_ * std::sin(2.0 * (xli - kFasx4)) +
               del3_ * std::sin(3.0 * (xli - kFasx6));
        xldot = s.xni + xfact_;
        xnddt = del1_ * std::cos(xli - kFasx2) + 2.0 * del2_ * std::cos(2.0 * (xli - kFasx4)) +
                3.0 * del3_ * std::cos(3.0 * (xli - kFasx6));
        // Chain rule: the cosines are derivatives by the angle, and the angle's rate turns them
        // into derivatives by time.
        xnddt = xnddt * xldot;
    } else {
        // The half-day terms also depend on the perigee, which is advanced to the time of the
        // state.
        const double xomi = argpo_ + argpdot_ * atime;
        const double x2omi = xomi + xomi;
        const double x2li = xli + xli;
        xndt = d2201_ * std::sin(x2omi + xli - kG22) + d2211_ * std::sin(xli - kG22) +
               d3210_ * std::sin(xomi + xli - kG32) + d3222_ * std::sin(-xomi + xli - kG32) +
               d4410_ * std::sin(x2omi + x2li - kG44) + d4422_ * std::sin(x2li - kG44) +
               d5220_ * std::sin(xomi + xli - kG52) + d5232_ * std::sin(-xomi + xli - kG52) +
               d5421_ * std::sin(xomi + x2li - kG54) + d5433_ * std::sin(-xomi + x2li - kG54);
        xldot = s.xni + xfact_;
        // Terms in twice the resonance angle get a factor 2 from the derivative, which is why they
        // stand in a separate bracket.
        xnddt = d2201_ * std::cos(x2omi + xli - kG22) + d2211_ * std::cos(xli - kG22) +
                d3210_ * std::cos(xomi + xli - kG32) + d3222_ * std::cos(-xomi + xli - kG32) +
                d5220_ * std::cos(xomi + xli - kG52) + d5232_ * std::cos(-xomi + xli - kG52) +
                2.0 * (d4410_ * std::cos(x2omi + x2li - kG44) + d4422_ * std::cos(x2li - kG44) +
                       d5421_ * std::cos(xomi + x2li - kG54) + d5433_ * std::cos(-xomi + x2li - kG54));
        xnddt = xnddt * xldot;
    }
}

// Returns the state after k steps of 720 minutes in the direction of dir, extending the stored
// chain when it is too short. A chain grows by two states per day of distance from the epoch and
// keeps them until the next Init. Call only when irez_ is not 0, since the chains are empty
// otherwise.
Sgp4Model::ResonanceState Sgp4Model::ResonanceAt(std::size_t k, int dir) {
    std::vector<ResonanceState>& states = dir > 0 ? forward_ : backward_;
    const double delt = dir > 0 ? kStepp : kStepn;
    // Each step from the last one kept, exactly as from the epoch: the time
    // of step j is j·delt, which a sum of whole 720s reaches without rounding.
    while (states.size() <= k) {
        const std::size_t j = states.size() - 1;
        // A copy, because push_back may move the vector's storage.
        const ResonanceState s = states[j];
        const double atime = static_cast<double>(j) * delt;
        double xndt = 0, xldot = 0, xnddt = 0;
        ResonanceRates(s, atime, xndt, xldot, xnddt);
        states.push_back({s.xli + xldot * delt + xndt * kStep2, s.xni + xndt * delt + xnddt * kStep2});
    }
    return states[k];
}

// Applies the lunar-solar rates to the elements in place and, for resonant orbits, replaces the
// mean anomaly and mean motion by the integrated ones. Without resonance nm is left as passed in.
void Sgp4Model::DeepSecularAndResonance(double t, double& em, double& argpm, double& inclm, double& mm,
                                        double& nodem, double& nm) {
    const double theta = std::fmod(gsto_ + t * kRptim, kTwoPi);
    em = em + dedt_ * t;
    inclm = inclm + didt_ * t;
    argpm = argpm + domdt_ * t;
    nodem = nodem + dnodt_ * t;
    mm = mm + dmdt_ * t;
    if (irez_ == 0) return;
    // Whole steps while 720 minutes or more remain, then a Taylor step.
    const int dir = t > 0.0 ? 1 : -1;
    const double delt = dir > 0 ? kStepp : kStepn;
    std::size_t k = 0;
    {
        // The number of whole steps the stepping loop takes: the first k
        // with |t − k·delt| < 720, found without stepping.
        const double estimate = std::floor(std::fabs(t) / kStepp);
        // Starts one step below the estimate, so a quotient rounded up cannot overshoot, and
        // counts up from there. For t = 10000 the estimate is 13, k starts at 12 with 1360 minutes
        // left and ends at 13 with 640 left. For t = -1000 it ends at 1, one step backwards with
        // -280 minutes left.
        k = estimate > 1.0 ? static_cast<std::size_t>(estimate) - 1 : 0;
        while (std::fabs(t - static_cast<double>(k) * delt) >= kStepp) ++k;
    }
    const ResonanceState s = ResonanceAt(k, dir);
    const double atime = static_cast<double>(k) * delt;
    double xndt = 0, xldot = 0, xnddt = 0;
    ResonanceRates(s, atime, xndt, xldot, xnddt);
    // Signed remainder, negative for times before the epoch and smaller than one step in size.
    const double ft = t - atime;
    nm = s.xni + xndt * ft + xnddt * ft * ft * 0.5;
    const double xl = s.xli + xldot * ft + xndt * ft * ft * 0.5;
    // Solves the definition of the resonance angle for the mean anomaly. node and perigee must
    // already carry their secular changes, so this has to come after the additions above.
    if (irez_ != 1)
        mm = xl - 2.0 * nodem + 2.0 * theta;
    else
        mm = xl - nodem - argpm + theta;
    const double dndt = nm - no_unkozai_;
    nm = no_unkozai_ + dndt;
}

// Computes the state tsince minutes from the epoch, negative for earlier times. Errors other than
// Decayed return before pos and vel are written, leaving them as they were; Decayed comes with
// both filled in. The call may extend the resonance chains, so one object must not be propagated
// by two threads at once.
Sgp4Error Sgp4Model::Propagate(double tsince, std::array<double, 3>& pos, std::array<double, 3>& vel) {
    if (!ready_) return Sgp4Error::Elements;
    if (!std::isfinite(tsince) || std::fabs(tsince) > kSgp4MaxMinutesFromEpoch) return Sgp4Error::TimeSinceEpoch;
    const double t = tsince;
    const double xmdf = mo_ + mdot_ * t;
    const double argpdf = argpo_ + argpdot_ * t;
    const double nodedf = nodeo_ + nodedot_ * t;
    double argpm = argpdf;
    double mm = xmdf;
    const double t2 = t * t;
    double nodem = nodedf + nodecf_ * t2;
    // tempa scales the axis, tempe lowers the eccentricity and templ advances the mean longitude;
    // all three carry the drag and have no effect at t = 0.
    double tempa = 1.0 - cc1_ * t;
    double tempe = bstar_ * cc4_ * t;
    double templ = t2cof_ * t2;
    if (!isimp_) {
        const double delomg = omgcof_ * t;
        const double delmtemp = 1.0 + eta_ * std::cos(xmdf);
        const double delm = xmcof_ * (delmtemp * delmtemp * delmtemp - delmo_);
        const double temp = delomg + delm;
        // What is added to the mean anomaly is taken from the perigee, so their sum is unchanged.
        // The sine of mm further down needs the shifted value.
        mm = xmdf + temp;
        argpm = argpdf - temp;
        const double t3 = t2 * t;
        const double t4 = t3 * t;
        tempa = tempa - d2_ * t2 - d3_ * t3 - d4_ * t4;
        tempe = tempe + bstar_ * cc5_ * (std::sin(mm) - sinmao_);
        templ = templ + t3cof_ * t3 + t4 * (t4cof_ + t * t5cof_);
    }
    double nm = no_unkozai_;
    double em = ecco_;
    double inclm = inclo_;
    if (method_deep_) DeepSecularAndResonance(t, em, argpm, inclm, mm, nodem, nm);

    // Resonance can change the mean motion, so it is tested again before the power; the negated
    // form also catches a NaN.
    if (!(nm > 0.0)) return Sgp4Error::MeanMotion;
    const double am = std::pow(kXke / nm, kX2o3) * tempa * tempa;
    // The drag has just shrunk the axis by tempa squared, and the mean motion is brought back into
    // line with it.
    nm = kXke / std::pow(am, 1.5);
    em = em - tempe;
    // Slightly negative results, down to -0.001, are accepted and raised to the small floor on the
    // next step.
    if (!(em < 1.0 && em >= -0.001)) return Sgp4Error::MeanEccentricity;
    if (em < 1.0e-6) em = 1.0e-6;
    mm = mm + no_unkozai_ * templ;
    // Summed before the single angles are reduced to one turn; the mean anomaly is then rebuilt
    // from the reduced ones so that the four stay consistent.
    double xlm = mm + argpm + nodem;
    nodem = std::fmod(nodem, kTwoPi);
    argpm = std::fmod(argpm, kTwoPi);
    xlm = std::fmod(xlm, kTwoPi);
    mm = std::fmod(xlm - argpm - nodem, kTwoPi);

    const double sinim = std::sin(inclm);
    const double cosim = std::cos(inclm);
    double ep = em;
    double xincp = inclm;
    double argpp = argpm;
    double nodep = nodem;
    double mp = mm;
    double sinip = sinim;
    double cosip = cosim;
    double aycof = aycof_, xlcof = xlcof_, con41 = con41_, x1mth2 = x1mth2_, x7thm1 = x7thm1_;
    if (method_deep_) {
        DeepPeriodics(t, ep, xincp, nodep, argpp, mp);
        // A negative inclination describes the same orbit as the positive one with the node half a
        // turn further and the perigee half a turn back.
        if (xincp < 0.0) {
            xincp = -xincp;
            nodep = nodep + kPi;
            argpp = argpp - kPi;
        }
        if (ep < 0.0 || ep > 1.0) return Sgp4Error::PerturbedEccentricity;
        sinip = std::sin(xincp);
        cosip = std::cos(xincp);
        // Init's values belong to the mean inclination; a deep orbit needs them for the perturbed
        // one.
        aycof = -0.5 * kJ3oJ2 * sinip;
        if (std::fabs(cosip + 1.0) > 1.5e-12)
            xlcof = -0.25 * kJ3oJ2 * sinip * (3.0 + 5.0 * cosip) / (1.0 + cosip);
        else
            xlcof = -0.25 * kJ3oJ2 * sinip * (3.0 + 5.0 * cosip) / 1.5e-12;
    }

    // Long-period periodics, then Kepler's equation.
    const double axnl = ep * std::cos(argpp);
    // Inverse of the semi-latus rectum, the scale of the long-period corrections.
    double temp = 1.0 / (am * (1.0 - ep * ep));
    const double aynl = ep * std::sin(argpp) + temp * aycof;
    const double xl = mp + argpp + nodep + temp * xlcof * axnl;
    // Mean argument of latitude, the known side of Kepler's equation as written with axnl and
    // aynl. This form has no trouble with nearly circular orbits, where the perigee is ill
    // defined.
    const double u = std::fmod(xl - nodep, kTwoPi);
    double eo1 = u;
    // Any start value above the tolerance will do; it only lets the loop begin.
    double tem5 = 9999.9;
    double sineo1 = 0, coseo1 = 0;
    // Newton's iteration, ended by a step below 1e-12 or after ten rounds without reporting a
    // failure. tem5 holds first the derivative and then the step, which is limited to 0.95 rad so
    // that a high eccentricity cannot throw the angle far off.
    for (int ktr = 1; std::fabs(tem5) >= 1.0e-12 && ktr <= 10; ++ktr) {
        sineo1 = std::sin(eo1);
        coseo1 = std::cos(eo1);
        tem5 = 1.0 - coseo1 * axnl - sineo1 * aynl;
        tem5 = (u - aynl * coseo1 + axnl * sineo1 - eo1) / tem5;
        if (std::fabs(tem5) >= 0.95) tem5 = tem5 > 0.0 ? 0.95 : -0.95;
        eo1 = eo1 + tem5;
    }

    // Short-period periodics.
    const double ecose = axnl * coseo1 + aynl * sineo1;
    const double esine = axnl * sineo1 - aynl * coseo1;
    const double el2 = axnl * axnl + aynl * aynl;
    const double pl = am * (1.0 - el2);
    // Happens when axnl and aynl together exceed an eccentricity of 1; betal below would then be
    // the root of a negative number.
    if (pl < 0.0) return Sgp4Error::SemiLatusRectum;
    const double rl = am * (1.0 - ecose);
    const double rdotl = std::sqrt(am) * esine / rl;
    const double rvdotl = std::sqrt(pl) / rl;
    const double betal = std::sqrt(1.0 - el2);
    temp = esine / (1.0 + betal);
    const double sinu = am / rl * (sineo1 - aynl - axnl * temp);
    const double cosu = am / rl * (coseo1 - axnl + aynl * temp);
    double su = std::atan2(sinu, cosu);
    const double sin2u = (cosu + cosu) * sinu;
    const double cos2u = 1.0 - 2.0 * sinu * sinu;
    temp = 1.0 / pl;
    const double temp1 = 0.5 * kJ2 * temp;
    const double temp2 = temp1 * temp;
    // Same inclination functions as in Init, here for the perturbed inclination.
    if (method_deep_) {
        const double cosisq = cosip * cosip;
        con41 = 3.0 * cosisq - 1.0;
        x1mth2 = 1.0 - cosisq;
        x7thm1 = 7.0 * cosisq - 1.0;
    }
    // Radius, argument of latitude, node and inclination each get their oblateness ripple at twice
    // the orbital frequency. sin2u and cos2u come from the uncorrected angle, so changing su does
    // not disturb the later steps.
    const double mrt = rl * (1.0 - 1.5 * temp2 * betal * con41) + 0.5 * temp1 * x1mth2 * cos2u;
    su = su - 0.25 * temp2 * x7thm1 * sin2u;
    const double xnode = nodep + 1.5 * temp2 * cosip * sin2u;
    const double xinc = xincp + 1.5 * temp2 * cosip * sinip * cos2u;
    // Dividing by kXke brings the rate into the units of rdotl, where the gravitational parameter
    // is 1; the factor kXke at the end turns the sum into earth radii per minute.
    const double mvt = rdotl - nm * temp1 * x1mth2 * sin2u / kXke;
    const double rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5 * con41) / kXke;

    // Orientation.
    const double sinsu = std::sin(su), cossu = std::cos(su);
    const double snod = std::sin(xnode), cnod = std::cos(xnode);
    const double sini = std::sin(xinc), cosi = std::cos(xinc);
    const double xmx = -snod * cosi;
    const double xmy = cnod * cosi;
    // u is the unit vector from the earth's centre to the satellite and v the one at right angles
    // to it in the orbital plane, along the motion. The velocity is the radial rate along u plus
    // the transverse rate along v.
    const double ux = xmx * sinsu + cnod * cossu;
    const double uy = xmy * sinsu + snod * cossu;
    const double uz = sini * sinsu;
    const double vx = xmx * cossu - cnod * sinsu;
    const double vy = xmy * cossu - snod * sinsu;
    const double vz = sini * cossu;
    // Earth radii and earth radii per minute (the revised model's km/s over
    // its km-per-radius and minutes).
    pos = {mrt * ux, mrt * uy, mrt * uz};
    vel = {(mvt * ux + rvdot * vx) * kXke, (mvt * uy + rvdot * vy) * kXke, (mvt * uz + rvdot * vz) * kXke};
    // A radius below 1 lies inside the earth. The test comes last, so the computed state is still
    // handed back with the error.
    if (mrt < 1.0) return Sgp4Error::Decayed;
    return Sgp4Error::None;
}

}  // namespace zarvik
