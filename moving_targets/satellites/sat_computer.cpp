#include "moving_targets/satellites/sat_computer.h"

#include <cmath>
#include <exception>
#include <numbers>
#include <stdexcept>

#include "moving_targets/satellites/sgp_time.h"

namespace zarvik {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// WGS-72 model constants (distance unit: one earth radius, time unit: minute).
constexpr double kXkmper = 6378.135;
constexpr double kAe = 1.0;
constexpr double kQoms2t = 1.8802791590152705e-9;
constexpr double kS = 1.0122292801892716;
constexpr double kCk2 = 5.413079e-4;
constexpr double kCk4 = 6.2098875e-7;
constexpr double kA3ovk2 = 0.004690140306468832;
constexpr double kE6a = 1e-6;
constexpr double kTothrd = 2.0 / 3.0;
constexpr double kMinutesPerDay = 1440.0;

// Observer and Sun.
constexpr double kFlatteningTerm = 0.006694317778266722;  // f (2 − f), f = 1/298.26
constexpr double kOneMinusFSquared = 0.9933056822217334;  // (1 − f)²
constexpr double kEarthRotation = 7.292115855228083e-5;   // rad/s
constexpr double kSolarRadius = 696000.0;                 // km
constexpr double kAstronomicalUnit = 149597870.0;         // km

// Deep-space constants.
constexpr double kZns = 1.19459e-5, kC1ss = 2.9864797e-6, kZes = 0.01675;
constexpr double kZnl = 1.5835218e-4, kC1l = 4.7968065e-7, kZel = 0.05490;
constexpr double kZcosis = 0.91744867, kZsinis = 0.39785416, kZsings = -0.98088458, kZcosgs = 0.1945905;
constexpr double kQ22 = 1.7891679e-6, kQ31 = 2.1460748e-6, kQ33 = 2.2123015e-7;
constexpr double kG22 = 5.7686396, kG32 = 0.95240898, kG44 = 1.8014998, kG52 = 1.0508330, kG54 = 4.4108898;
constexpr double kRoot22 = 1.7891679e-6, kRoot32 = 3.7393792e-7, kRoot44 = 7.3636953e-9;
constexpr double kRoot52 = 1.1428639e-7, kRoot54 = 2.1765803e-9;
constexpr double kThdt = 4.3752691e-3;

// Refraction of a standard atmosphere (arcminutes) at an elevation in degrees.
double RefractionArcmin(double h_deg) { return 1.02 / std::tan(DegToRad(h_deg + 10.3 / (h_deg + 5.11))); }

double GuardedSqrt(const std::string& tag, double x) {
    if (x >= 0.0) return std::sqrt(x);
    throw std::domain_error("SQRT less than zero ->" + tag);
}

bool AllFinite(const Tvector4& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// Long-period periodics, Kepler's equation, short-period periodics and the
// orientation vectors shared by both models; pos and vel come back in earth
// radii and earth radii per minute.
struct ShortPeriodInput {
    double a, e, omega, xl, xnode, xinc, xn;
    double xlcof, aycof, x3thm1, x1mth2, x7thm1, cosio, sinio;
};

void PeriodicsAndOrientation(const ShortPeriodInput& in, double xke, const std::string& tag, Tvector4& pos,
                             Tvector4& vel) {
    const double a = in.a, e = in.e, xn = in.xn;
    const double beta = GuardedSqrt(tag, 1.0 - e * e);
    // Long-period periodics.
    const double axn = e * std::cos(in.omega);
    double temp = 1.0 / (a * beta * beta);
    const double xll = temp * in.xlcof * axn;
    const double aynl = temp * in.aycof;
    const double xlt = in.xl + xll;
    const double ayn = e * std::sin(in.omega) + aynl;
    // Kepler's equation for E + ω.
    const double capu = ModuloTwoPi(xlt - in.xnode);
    double temp2 = capu;
    double sinepw = 0, cosepw = 0, temp3 = 0, temp4 = 0, temp5 = 0, temp6 = 0;
    for (int i = 1; i <= 10; ++i) {
        sinepw = std::sin(temp2);
        cosepw = std::cos(temp2);
        temp3 = axn * sinepw;
        temp4 = ayn * cosepw;
        temp5 = axn * cosepw;
        temp6 = ayn * sinepw;
        const double epw = (capu - temp4 + temp3 - temp2) / (1.0 - temp5 - temp6) + temp2;
        if (std::fabs(epw - temp2) <= kE6a) break;
        temp2 = epw;
    }
    // Short-period preliminary quantities.
    const double ecose = temp5 + temp6;
    const double esine = temp3 - temp4;
    const double elsq = axn * axn + ayn * ayn;
    temp = 1.0 - elsq;
    const double pl = a * temp;
    const double r = a * (1.0 - ecose);
    double temp1 = 1.0 / r;
    const double rdot = xke * GuardedSqrt(tag, a) * esine * temp1;
    const double rfdot = xke * GuardedSqrt(tag, pl) * temp1;
    temp2 = a * temp1;
    const double betal = GuardedSqrt(tag, temp);
    temp3 = 1.0 / (1.0 + betal);
    const double cosu = temp2 * (cosepw - axn + ayn * esine * temp3);
    const double sinu = temp2 * (sinepw - ayn - axn * esine * temp3);
    const double u = ArcTanOfSinCos(sinu, cosu);
    const double sin2u = 2.0 * sinu * cosu;
    const double cos2u = 2.0 * cosu * cosu - 1.0;
    temp = 1.0 / pl;
    temp1 = kCk2 * temp;
    temp2 = temp1 * temp;
    // Short periodics.
    const double rk = r * (1.0 - 1.5 * temp2 * betal * in.x3thm1) + 0.5 * temp1 * in.x1mth2 * cos2u;
    const double uk = u - 0.25 * temp2 * in.x7thm1 * sin2u;
    const double xnodek = in.xnode + 1.5 * temp2 * in.cosio * sin2u;
    const double xinck = in.xinc + 1.5 * temp2 * in.cosio * in.sinio * cos2u;
    const double rdotk = rdot - xn * temp1 * in.x1mth2 * sin2u;
    const double rfdotk = rfdot + xn * temp1 * (in.x1mth2 * cos2u + 1.5 * in.x3thm1);
    // Orientation vectors.
    const double sinuk = std::sin(uk), cosuk = std::cos(uk);
    const double sinik = std::sin(xinck), cosik = std::cos(xinck);
    const double sinnok = std::sin(xnodek), cosnok = std::cos(xnodek);
    const double xmx = -sinnok * cosik;
    const double xmy = cosnok * cosik;
    const double ux = xmx * sinuk + cosnok * cosuk;
    const double uy = xmy * sinuk + sinnok * cosuk;
    const double uz = sinik * sinuk;
    const double vx = xmx * cosuk - cosnok * sinuk;
    const double vy = xmy * cosuk - sinnok * sinuk;
    const double vz = sinik * cosuk;
    pos[0] = rk * ux;
    pos[1] = rk * uy;
    pos[2] = rk * uz;
    vel[0] = rdotk * ux + rfdotk * vx;
    vel[1] = rdotk * uy + rfdotk * vy;
    vel[2] = rdotk * uz + rfdotk * vz;
}

// Mean motion n″ and semi-major axis a″ of the model from the elements.
struct RecoveredElements {
    double cosio, theta2, x3thm1, eosq, betao2, betao, xnodp, aodp;
};

RecoveredElements RecoverMeanMotion(const TElemSat& el, double xke, const std::string& tag) {
    RecoveredElements r{};
    const double a1 = PowerOf(xke / el.xno, kTothrd);
    r.cosio = std::cos(el.f_xincl);
    r.theta2 = r.cosio * r.cosio;
    r.x3thm1 = 3.0 * r.theta2 - 1.0;
    r.eosq = el.eo * el.eo;
    r.betao2 = 1.0 - r.eosq;
    r.betao = GuardedSqrt(tag, r.betao2);
    const double del1 = 1.5 * kCk2 * r.x3thm1 / (a1 * a1 * r.betao * r.betao2);
    const double ao = a1 * (1.0 - del1 * (0.5 * kTothrd + del1 * (1.0 + 134.0 / 81.0 * del1)));
    const double delo = 1.5 * kCk2 * r.x3thm1 / (ao * ao * r.betao * r.betao2);
    r.xnodp = el.xno / (1.0 + delo);
    r.aodp = ao / (1.0 - delo);
    return r;
}

// s* and QOMS24 of the atmosphere below a perigee of 156 km.
void AtmosphereParameters(double aodp, double eo, double& s4, double& qoms24) {
    s4 = kS;
    qoms24 = kQoms2t;
    const double perige = (aodp * (1.0 - eo) - kAe) * kXkmper;
    if (perige < 156.0) {
        s4 = perige - 78.0;
        if (perige <= 98.0) s4 = 20.0;
        qoms24 = PowerOf((120.0 - s4) * kAe / kXkmper, 4.0);
        s4 = s4 / kXkmper + kAe;
    }
}

}  // namespace

TSatComputer::TSatComputer() : f_qoms2t(kQoms2t), f_Xke(std::sqrt(3600.0 * 398600.8 / (kXkmper * kXkmper * kXkmper))) {}

void TSatComputer::SetObservingPlace(double Lat_deg, double Long_deg, double Alt_m, const std::string& ObsPlace) {
    f_geodetic = {DegToRad(Lat_deg), DegToRad(ModuloPositive(Long_deg, 360.0)), Alt_m / 1000.0, 0.0};
    f_ObsPlace = ObsPlace;
}

bool TSatComputer::SGP_Compute(TElemSat ElemSat, double time, Tvector4& pos, Tvector4& vel) {
    const double tsince = (time - ElemSat.julian_epoch) * kMinutesPerDay;
    if (ElemSat.ideep != 0) return PropagateSDP4(ElemSat, tsince, pos, vel);
    return PropagateSGP4(ElemSat, tsince, pos, vel);
}

bool TSatComputer::PropagateSGP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel) {
    try {
        const std::string tag = "SGP4_compute : " + ElemSat.NameSat.str();
        NearEarthTerms& w = sgp4_;
        const double eo = ElemSat.eo, xincl = ElemSat.f_xincl, omegao = ElemSat.omegao, xmo = ElemSat.xmo;
        const double bstar = ElemSat.bstar;
        if (ElemSat.iflag != 0) {
            const RecoveredElements rec = RecoverMeanMotion(ElemSat, f_Xke, tag);
            w.cosio = rec.cosio;
            w.x3thm1 = rec.x3thm1;
            w.xnodp = rec.xnodp;
            w.aodp = rec.aodp;
            const double theta2 = rec.theta2, betao2 = rec.betao2, betao = rec.betao;
            // Below a perigee of 220 km only the simplified drag terms.
            w.isimp = (w.aodp * (1.0 - eo) / kAe) < (220.0 / kXkmper + kAe);
            double s4 = 0, qoms24 = 0;
            AtmosphereParameters(w.aodp, eo, s4, qoms24);
            const double pinvsq = 1.0 / (w.aodp * w.aodp * betao2 * betao2);
            const double tsi = 1.0 / (w.aodp - s4);
            w.eta = w.aodp * eo * tsi;
            const double etasq = w.eta * w.eta;
            const double eeta = eo * w.eta;
            const double psisq = std::fabs(1.0 - etasq);
            const double coef = qoms24 * PowerOf(tsi, 4.0);
            const double coef1 = coef / PowerOf(psisq, 3.5);
            const double c2 = coef1 * w.xnodp *
                              (w.aodp * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                               0.75 * kCk2 * tsi / psisq * w.x3thm1 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
            w.c1 = bstar * c2;
            w.sinio = std::sin(xincl);
            // A circular element set (e = 0) has no perigee: the drag terms of
            // ω and M, which divide by e, are left out instead of failing.
            const double c3 = eo != 0.0 ? coef * tsi * kA3ovk2 * w.xnodp * kAe * w.sinio / eo : 0.0;
            w.x1mth2 = 1.0 - theta2;
            w.c4 = 2.0 * w.xnodp * coef1 * w.aodp * betao2 *
                   (w.eta * (2.0 + 0.5 * etasq) + eo * (0.5 + 2.0 * etasq) -
                    2.0 * kCk2 * tsi / (w.aodp * psisq) *
                        (-3.0 * w.x3thm1 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                         0.75 * w.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * omegao)));
            w.c5 = 2.0 * coef1 * w.aodp * betao2 * (1.0 + 2.75 * (etasq + eeta) + eeta * etasq);
            const double theta4 = theta2 * theta2;
            const double temp1 = 3.0 * kCk2 * pinvsq * w.xnodp;
            const double temp2 = temp1 * kCk2 * pinvsq;
            const double temp3 = 1.25 * kCk4 * pinvsq * pinvsq * w.xnodp;
            w.xmdot = w.xnodp + 0.5 * temp1 * betao * w.x3thm1 +
                      0.0625 * temp2 * betao * (13.0 - 78.0 * theta2 + 137.0 * theta4);
            const double x1m5th = 1.0 - 5.0 * theta2;
            w.omgdot = -0.5 * temp1 * x1m5th + 0.0625 * temp2 * (7.0 - 114.0 * theta2 + 395.0 * theta4) +
                       temp3 * (3.0 - 36.0 * theta2 + 49.0 * theta4);
            const double xhdot1 = -temp1 * w.cosio;
            w.xnodot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * theta2) + 2.0 * temp3 * (3.0 - 7.0 * theta2)) * w.cosio;
            w.omgcof = bstar * c3 * std::cos(omegao);
            w.xmcof = eeta != 0.0 ? -kTothrd * coef * bstar * kAe / eeta : 0.0;
            w.xnodcf = 3.5 * betao2 * xhdot1 * w.c1;
            w.t2cof = 1.5 * w.c1;
            w.xlcof = 0.125 * kA3ovk2 * w.sinio * (3.0 + 5.0 * w.cosio) / (1.0 + w.cosio);
            w.aycof = 0.25 * kA3ovk2 * w.sinio;
            w.delmo = CubeOf(1.0 + w.eta * std::cos(xmo));
            w.sinmo = std::sin(xmo);
            w.x7thm1 = 7.0 * theta2 - 1.0;
            if (!w.isimp) {
                const double c1sq = w.c1 * w.c1;
                w.d2 = 4.0 * w.aodp * tsi * c1sq;
                const double temp = w.d2 * tsi * w.c1 / 3.0;
                w.d3 = (17.0 * w.aodp + s4) * temp;
                w.d4 = 0.5 * temp * w.aodp * tsi * (221.0 * w.aodp + 31.0 * s4) * w.c1;
                w.t3cof = w.d2 + 2.0 * c1sq;
                w.t4cof = 0.25 * (3.0 * w.d3 + w.c1 * (12.0 * w.d2 + 10.0 * c1sq));
                w.t5cof = 0.2 * (3.0 * w.d4 + 12.0 * w.c1 * w.d3 + 6.0 * w.d2 * w.d2 + 15.0 * c1sq * (2.0 * w.d2 + c1sq));
            }
            ElemSat.iflag = 0;
        }
        // Secular gravity and atmospheric drag.
        const double xmdf = xmo + w.xmdot * tsince;
        const double omgadf = omegao + w.omgdot * tsince;
        const double xnoddf = ElemSat.xnodeo + w.xnodot * tsince;
        double omega = omgadf;
        double xmp = xmdf;
        const double tsq = tsince * tsince;
        const double xnode = xnoddf + w.xnodcf * tsq;
        double tempa = 1.0 - w.c1 * tsince;
        double tempe = bstar * w.c4 * tsince;
        double templ = w.t2cof * tsq;
        if (!w.isimp) {
            const double delomg = w.omgcof * tsince;
            const double delm = w.xmcof * (CubeOf(1.0 + w.eta * std::cos(xmdf)) - w.delmo);
            const double temp = delomg + delm;
            xmp = xmdf + temp;
            omega = omgadf - temp;
            const double tcube = tsq * tsince;
            const double tfour = tsince * tcube;
            tempa = tempa - w.d2 * tsq - w.d3 * tcube - w.d4 * tfour;
            tempe = tempe + bstar * w.c5 * (std::sin(xmp) - w.sinmo);
            templ = templ + w.t3cof * tcube + tfour * (w.t4cof + tsince * w.t5cof);
        }
        ShortPeriodInput in{};
        in.a = w.aodp * tempa * tempa;
        in.e = eo - tempe;
        in.omega = omega;
        in.xl = xmp + omega + xnode + w.xnodp * templ;
        in.xnode = xnode;
        in.xinc = xincl;
        in.xn = f_Xke / PowerOf(in.a, 1.5);
        in.xlcof = w.xlcof;
        in.aycof = w.aycof;
        in.x3thm1 = w.x3thm1;
        in.x1mth2 = w.x1mth2;
        in.x7thm1 = w.x7thm1;
        in.cosio = w.cosio;
        in.sinio = w.sinio;
        Tvector4 p = pos, v = vel;
        PeriodicsAndOrientation(in, f_Xke, tag, p, v);
        if (!AllFinite(p) || !AllFinite(v)) return false;
        pos = p;
        vel = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TSatComputer::PropagateSDP4(TElemSat& ElemSat, double tsince, Tvector4& pos, Tvector4& vel) {
    try {
        const std::string tag = "SDP4_compute : " + ElemSat.NameSat.str();
        DeepSpaceTerms& w = sdp4_;
        const double eo = ElemSat.eo, xincl = ElemSat.f_xincl, omegao = ElemSat.omegao;
        const double bstar = ElemSat.bstar;
        if (ElemSat.iflag != 0) {
            const RecoveredElements rec = RecoverMeanMotion(ElemSat, f_Xke, tag);
            w.cosiq = rec.cosio;
            w.x3thm1 = rec.x3thm1;
            w.xnodp = rec.xnodp;
            w.aodp = rec.aodp;
            const double theta2 = rec.theta2, betao2 = rec.betao2, betao = rec.betao, eosq = rec.eosq;
            double s4 = 0, qoms24 = 0;
            AtmosphereParameters(w.aodp, eo, s4, qoms24);
            const double pinvsq = 1.0 / (w.aodp * w.aodp * betao2 * betao2);
            const double sing = std::sin(omegao);
            const double cosg = std::cos(omegao);
            const double tsi = 1.0 / (w.aodp - s4);
            const double eta = w.aodp * eo * tsi;
            const double etasq = eta * eta;
            const double eeta = eo * eta;
            const double psisq = std::fabs(1.0 - etasq);
            const double coef = qoms24 * PowerOf(tsi, 4.0);
            const double coef1 = coef / PowerOf(psisq, 3.5);
            const double c2 = coef1 * w.xnodp *
                              (w.aodp * (1.0 + 1.5 * etasq + eeta * (4.0 + etasq)) +
                               0.75 * kCk2 * tsi / psisq * w.x3thm1 * (8.0 + 3.0 * etasq * (8.0 + etasq)));
            w.c1 = bstar * c2;
            w.siniq = std::sin(xincl);
            w.x1mth2 = 1.0 - theta2;
            w.c4 = 2.0 * w.xnodp * coef1 * w.aodp * betao2 *
                   (eta * (2.0 + 0.5 * etasq) + eo * (0.5 + 2.0 * etasq) -
                    2.0 * kCk2 * tsi / (w.aodp * psisq) *
                        (-3.0 * w.x3thm1 * (1.0 - 2.0 * eeta + etasq * (1.5 - 0.5 * eeta)) +
                         0.75 * w.x1mth2 * (2.0 * etasq - eeta * (1.0 + etasq)) * std::cos(2.0 * omegao)));
            const double theta4 = theta2 * theta2;
            const double temp1 = 3.0 * kCk2 * pinvsq * w.xnodp;
            const double temp2 = temp1 * kCk2 * pinvsq;
            const double temp3 = 1.25 * kCk4 * pinvsq * pinvsq * w.xnodp;
            w.xmdot = w.xnodp + 0.5 * temp1 * betao * w.x3thm1 +
                      0.0625 * temp2 * betao * (13.0 - 78.0 * theta2 + 137.0 * theta4);
            const double x1m5th = 1.0 - 5.0 * theta2;
            w.omgdot = -0.5 * temp1 * x1m5th + 0.0625 * temp2 * (7.0 - 114.0 * theta2 + 395.0 * theta4) +
                       temp3 * (3.0 - 36.0 * theta2 + 49.0 * theta4);
            const double xhdot1 = -temp1 * w.cosiq;
            w.xnodot = xhdot1 + (0.5 * temp2 * (4.0 - 19.0 * theta2) + 2.0 * temp3 * (3.0 - 7.0 * theta2)) * w.cosiq;
            w.xnodcf = 3.5 * betao2 * xhdot1 * w.c1;
            w.t2cof = 1.5 * w.c1;
            w.xlcof = 0.125 * kA3ovk2 * w.siniq * (3.0 + 5.0 * w.cosiq) / (1.0 + w.cosiq);
            w.aycof = 0.25 * kA3ovk2 * w.siniq;
            w.x7thm1 = 7.0 * theta2 - 1.0;
            ElemSat.iflag = 0;
            f_eqsq = eosq;
            f_siniq = w.siniq;
            f_cosiq = w.cosiq;
            f_rtf_eqsq = betao;
            f_ao = w.aodp;
            f_cosq2 = theta2;
            f_sinomo = sing;
            f_cosomo = cosg;
            f_bsq = betao2;
            f_f_xlldot = w.xmdot;
            f_omgdt = w.omgdot;
            f_xnodot = w.xnodot;
            f_xnodp = w.xnodp;
            DeepSpace(TDeepSpaceEntry::Initialisation, ElemSat);
        }
        // Secular gravity, drag and lunar-solar terms.
        const double xmdf = ElemSat.xmo + w.xmdot * tsince;
        const double omgadf = omegao + w.omgdot * tsince;
        const double xnoddf = ElemSat.xnodeo + w.xnodot * tsince;
        const double tsq = tsince * tsince;
        const double xnode = xnoddf + w.xnodcf * tsq;
        const double tempa = 1.0 - w.c1 * tsince;
        const double tempe = bstar * w.c4 * tsince;
        const double templ = w.t2cof * tsq;
        f_xll = xmdf;
        f_omgasm = omgadf;
        f_xnodes = xnode;
        f_xn = w.xnodp;
        f_t = tsince;
        DeepSpace(TDeepSpaceEntry::Secular, ElemSat);
        const double a = PowerOf(f_Xke / f_xn, kTothrd) * tempa * tempa;
        f_em = f_em - tempe;
        f_xll = f_xll + w.xnodp * templ;
        DeepSpace(TDeepSpaceEntry::Periodic, ElemSat);
        ShortPeriodInput in{};
        in.a = a;
        in.e = f_em;
        in.omega = f_omgasm;
        in.xl = f_xll + f_omgasm + f_xnodes;
        in.xnode = f_xnodes;
        in.xinc = f_xinc;
        in.xn = f_Xke / PowerOf(a, 1.5);
        in.xlcof = w.xlcof;
        in.aycof = w.aycof;
        in.x3thm1 = w.x3thm1;
        in.x1mth2 = w.x1mth2;
        in.x7thm1 = w.x7thm1;
        in.cosio = w.cosiq;
        in.sinio = w.siniq;
        Tvector4 p = pos, v = vel;
        PeriodicsAndOrientation(in, f_Xke, tag, p, v);
        if (!AllFinite(p) || !AllFinite(v)) return false;
        pos = p;
        vel = v;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TSatComputer::DeepSpace(TDeepSpaceEntry ientry, const TElemSat& ElemSat) {
    switch (ientry) {
        case TDeepSpaceEntry::Initialisation:
            DeepInitialisation(ElemSat);
            break;
        case TDeepSpaceEntry::Secular:
            DeepSecular(ElemSat);
            break;
        case TDeepSpaceEntry::Periodic:
            DeepPeriodic();
            break;
    }
}

void TSatComputer::DeepInitialisation(const TElemSat& ElemSat) {
    LunarSolarTerms& d = deep_;
    const std::string tag = "Ideep_compute : " + ElemSat.NameSat.str();
    const double eqsq = f_eqsq, siniq = f_siniq, cosiq = f_cosiq, rteqsq = f_rtf_eqsq, cosq2 = f_cosq2;
    const double sinomo = f_sinomo, cosomo = f_cosomo, bsq = f_bsq;
    double ds50 = 0;
    d.thgr = SiderealAngleOfTleEpoch(ElemSat.epoch, ds50);
    const double eq = ElemSat.eo;
    d.xnq = f_xnodp;
    const double aqnv = 1.0 / f_ao;
    d.xqncl = ElemSat.f_xincl;
    const double xmao = ElemSat.xmo;
    const double xpidot = f_omgdt + f_xnodot;
    const double sinq = std::sin(ElemSat.xnodeo);
    const double cosq = std::cos(ElemSat.xnodeo);
    d.omegaq = ElemSat.omegao;

    // Lunar node and orientation, recomputed only for a new day.
    const double day = ds50 + 18261.5;  // days since 1900 January 0.5
    LunarDayCache& c = lunar_day_;
    if (day != c.preep) {
        const double xnodce = 4.5236020 - 9.2422029e-4 * day;
        const double stem = std::sin(xnodce);
        const double ctem = std::cos(xnodce);
        c.zcosil = 0.91375164 - 0.03568096 * ctem;
        c.zsinil = GuardedSqrt(tag, 1.0 - c.zcosil * c.zcosil);
        c.zsinhl = 0.089683511 * stem / c.zsinil;
        c.zcoshl = GuardedSqrt(tag, 1.0 - c.zsinhl * c.zsinhl);
        const double cc = 4.7199672 + 0.22997150 * day;
        const double gam = 5.8351514 + 0.0019443680 * day;
        c.zmol = ModuloTwoPi(cc - gam);
        double zx = 0.39785416 * stem / c.zsinil;
        const double zy = c.zcoshl * ctem + 0.91744867 * c.zsinhl * stem;
        zx = ArcTanOfSinCos(zx, zy);
        zx = gam + zx - xnodce;
        c.zcosgl = std::cos(zx);
        c.zsingl = std::sin(zx);
        c.zmos = ModuloTwoPi(6.2565837 + 0.017201977 * day);
        c.preep = day;
    }
    d.zmol = c.zmol;
    d.zmos = c.zmos;

    // Solar terms, then lunar terms.
    d.savtsn = 1e20;
    double zcosg = kZcosgs, zsing = kZsings, zcosi = kZcosis, zsini = kZsinis;
    double zcosh = cosq, zsinh = sinq;
    double cc = kC1ss, zn = kZns, ze = kZes;
    const double xnoi = 1.0 / d.xnq;
    double se = 0, si = 0, sl = 0, sgh = 0, sh = 0;
    for (int pass = 0; pass < 2; ++pass) {
        const double a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const double a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const double a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const double a8 = zsing * zsini;
        const double a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const double a10 = zcosg * zsini;
        const double a2 = cosiq * a7 + siniq * a8;
        const double a4 = cosiq * a9 + siniq * a10;
        const double a5 = -siniq * a7 + cosiq * a8;
        const double a6 = -siniq * a9 + cosiq * a10;
        const double x1 = a1 * cosomo + a2 * sinomo;
        const double x2 = a3 * cosomo + a4 * sinomo;
        const double x3 = -a1 * sinomo + a2 * cosomo;
        const double x4 = -a3 * sinomo + a4 * cosomo;
        const double x5 = a5 * sinomo;
        const double x6 = a6 * sinomo;
        const double x7 = a5 * cosomo;
        const double x8 = a6 * cosomo;
        const double z31 = 12.0 * x1 * x1 - 3.0 * x3 * x3;
        const double z32 = 24.0 * x1 * x2 - 6.0 * x3 * x4;
        const double z33 = 12.0 * x2 * x2 - 3.0 * x4 * x4;
        double z1 = 3.0 * (a1 * a1 + a2 * a2) + z31 * eqsq;
        double z2 = 6.0 * (a1 * a3 + a2 * a4) + z32 * eqsq;
        double z3 = 3.0 * (a3 * a3 + a4 * a4) + z33 * eqsq;
        const double z11 = -6.0 * a1 * a5 + eqsq * (-24.0 * x1 * x7 - 6.0 * x3 * x5);
        const double z12 = -6.0 * (a1 * a6 + a3 * a5) + eqsq * (-24.0 * (x2 * x7 + x1 * x8) - 6.0 * (x3 * x6 + x4 * x5));
        const double z13 = -6.0 * a3 * a6 + eqsq * (-24.0 * x2 * x8 - 6.0 * x4 * x6);
        const double z21 = 6.0 * a2 * a5 + eqsq * (24.0 * x1 * x5 - 6.0 * x3 * x7);
        const double z22 = 6.0 * (a4 * a5 + a2 * a6) + eqsq * (24.0 * (x2 * x5 + x1 * x6) - 6.0 * (x4 * x7 + x3 * x8));
        const double z23 = 6.0 * a4 * a6 + eqsq * (24.0 * x2 * x6 - 6.0 * x4 * x8);
        z1 = z1 + z1 + bsq * z31;
        z2 = z2 + z2 + bsq * z32;
        z3 = z3 + z3 + bsq * z33;
        const double s3 = cc * xnoi;
        const double s2 = -0.5 * s3 / rteqsq;
        const double s4 = s3 * rteqsq;
        const double s1 = -15.0 * eq * s4;
        const double s5 = x1 * x3 + x2 * x4;
        const double s6 = x2 * x3 + x1 * x4;
        const double s7 = x2 * x4 - x1 * x3;
        se = s1 * zn * s5;
        si = s2 * zn * (z11 + z13);
        sl = -zn * s3 * (z1 + z3 - 14.0 - 6.0 * eqsq);
        sgh = s4 * zn * (z31 + z33 - 6.0);
        sh = -zn * s2 * (z21 + z23);
        if (d.xqncl < 5.2359877e-2) sh = 0.0;
        d.ee2 = 2.0 * s1 * s6;
        d.e3 = 2.0 * s1 * s7;
        d.xi2 = 2.0 * s2 * z12;
        d.xi3 = 2.0 * s2 * (z13 - z11);
        d.xl2 = -2.0 * s3 * z2;
        d.xl3 = -2.0 * s3 * (z3 - z1);
        d.xl4 = -2.0 * s3 * (-21.0 - 9.0 * eqsq) * ze;
        d.xgh2 = 2.0 * s4 * z32;
        d.xgh3 = 2.0 * s4 * (z33 - z31);
        d.xgh4 = -18.0 * s4 * ze;
        d.xh2 = -2.0 * s2 * z22;
        d.xh3 = -2.0 * s2 * (z23 - z21);
        if (pass == 1) break;
        // Keep the solar terms; set up the Moon.
        d.sse = se;
        d.ssi = si;
        d.ssl = sl;
        // sh is held at 0 below 3° of inclination, which also holds for an
        // equatorial orbit, where dividing by sin i would give 0/0.
        d.ssh = sh == 0.0 ? 0.0 : sh / siniq;
        d.ssg = sgh - cosiq * d.ssh;
        d.se2 = d.ee2;
        d.si2 = d.xi2;
        d.sl2 = d.xl2;
        d.sgh2 = d.xgh2;
        d.sh2 = d.xh2;
        d.se3 = d.e3;
        d.si3 = d.xi3;
        d.sl3 = d.xl3;
        d.sgh3 = d.xgh3;
        d.sh3 = d.xh3;
        d.sl4 = d.xl4;
        d.sgh4 = d.xgh4;
        zcosg = c.zcosgl;
        zsing = c.zsingl;
        zcosi = c.zcosil;
        zsini = c.zsinil;
        zcosh = c.zcoshl * cosq + c.zsinhl * sinq;
        zsinh = sinq * c.zcoshl - cosq * c.zsinhl;
        zn = kZnl;
        cc = kC1l;
        ze = kZel;
    }
    d.sse = d.sse + se;
    d.ssi = d.ssi + si;
    d.ssl = d.ssl + sl;
    if (sh == 0.0) {
        d.ssg = d.ssg + sgh;
    } else {
        d.ssg = d.ssg + sgh - cosiq / siniq * sh;
        d.ssh = d.ssh + sh / siniq;
    }

    // Geopotential resonance of 12-hour and 24-hour orbits.
    d.iresfl = false;
    d.isynfl = false;
    double bfact = 0;
    if (d.xnq < 0.0052359877 && d.xnq > 0.0034906585) {
        // Synchronous resonance.
        d.iresfl = true;
        d.isynfl = true;
        const double g200 = 1.0 + eqsq * (-2.5 + 0.8125 * eqsq);
        const double g310 = 1.0 + 2.0 * eqsq;
        const double g300 = 1.0 + eqsq * (-6.0 + 6.60937 * eqsq);
        const double f220 = 0.75 * (1.0 + cosiq) * (1.0 + cosiq);
        const double f311 = 0.9375 * siniq * siniq * (1.0 + 3.0 * cosiq) - 0.75 * (1.0 + cosiq);
        double f330 = 1.0 + cosiq;
        f330 = 1.875 * f330 * f330 * f330;
        d.del1 = 3.0 * d.xnq * d.xnq * aqnv * aqnv;
        d.del2 = 2.0 * d.del1 * f220 * g200 * kQ22;
        d.del3 = 3.0 * d.del1 * f330 * g300 * kQ33 * aqnv;
        d.del1 = d.del1 * f311 * g310 * kQ31 * aqnv;
        d.fasx2 = 0.13130908;
        d.fasx4 = 2.8843198;
        d.fasx6 = 0.37448087;
        d.xlamo = xmao + ElemSat.xnodeo + ElemSat.omegao - d.thgr;
        bfact = f_f_xlldot + xpidot - kThdt;
        bfact = bfact + d.ssl + d.ssg + d.ssh;
    } else {
        if (d.xnq < 0.00826 || d.xnq > 0.00924) return;
        if (eq < 0.5) return;
        // Half-day resonance.
        d.iresfl = true;
        const double eoc = eq * eqsq;
        const double g201 = -0.306 - (eq - 0.64) * 0.440;
        double g211, g310, g322, g410, g422, g520, g533, g521, g532;
        if (eq <= 0.65) {
            g211 = 3.616 - 13.247 * eq + 16.290 * eqsq;
            g310 = -19.302 + 117.390 * eq - 228.419 * eqsq + 156.591 * eoc;
            g322 = -18.9068 + 109.7927 * eq - 214.6334 * eqsq + 146.5816 * eoc;
            g410 = -41.122 + 242.694 * eq - 471.094 * eqsq + 313.953 * eoc;
            g422 = -146.407 + 841.880 * eq - 1629.014 * eqsq + 1083.435 * eoc;
            g520 = -532.114 + 3017.977 * eq - 5740.0 * eqsq + 3708.276 * eoc;
        } else {
            g211 = -72.099 + 331.819 * eq - 508.738 * eqsq + 266.724 * eoc;
            g310 = -346.844 + 1582.851 * eq - 2415.925 * eqsq + 1246.113 * eoc;
            g322 = -342.585 + 1554.908 * eq - 2366.899 * eqsq + 1215.972 * eoc;
            g410 = -1052.797 + 4758.686 * eq - 7193.992 * eqsq + 3651.957 * eoc;
            g422 = -3581.69 + 16178.11 * eq - 24462.77 * eqsq + 12422.52 * eoc;
            if (eq <= 0.715)
                g520 = 1464.74 - 4664.75 * eq + 3763.64 * eqsq;
            else
                g520 = -5149.66 + 29936.92 * eq - 54087.36 * eqsq + 31324.56 * eoc;
        }
        if (eq < 0.7) {
            g533 = -919.2277 + 4988.61 * eq - 9064.77 * eqsq + 5542.21 * eoc;
            g521 = -822.71072 + 4568.6173 * eq - 8491.4146 * eqsq + 5337.524 * eoc;
            g532 = -853.666 + 4690.25 * eq - 8624.77 * eqsq + 5341.4 * eoc;
        } else {
            g533 = -37995.78 + 161616.52 * eq - 229838.2 * eqsq + 109377.94 * eoc;
            g521 = -51752.104 + 218913.95 * eq - 309468.16 * eqsq + 146349.42 * eoc;
            g532 = -40023.88 + 170470.89 * eq - 242699.48 * eqsq + 115605.82 * eoc;
        }
        const double sini2 = siniq * siniq;
        const double f220 = 0.75 * (1.0 + 2.0 * cosiq + cosq2);
        const double f221 = 1.5 * sini2;
        const double f321 = 1.875 * siniq * (1.0 - 2.0 * cosiq - 3.0 * cosq2);
        const double f322 = -1.875 * siniq * (1.0 + 2.0 * cosiq - 3.0 * cosq2);
        const double f441 = 35.0 * sini2 * f220;
        const double f442 = 39.3750 * sini2 * sini2;
        const double f522 = 9.84375 * siniq *
                            (sini2 * (1.0 - 2.0 * cosiq - 5.0 * cosq2) + 0.33333333 * (-2.0 + 4.0 * cosiq + 6.0 * cosq2));
        const double f523 = siniq * (4.92187512 * sini2 * (-2.0 - 4.0 * cosiq + 10.0 * cosq2) +
                                     6.56250012 * (1.0 + 2.0 * cosiq - 3.0 * cosq2));
        const double f542 = 29.53125 * siniq * (2.0 - 8.0 * cosiq + cosq2 * (-12.0 + 8.0 * cosiq + 10.0 * cosq2));
        const double f543 = 29.53125 * siniq * (-2.0 - 8.0 * cosiq + cosq2 * (12.0 + 8.0 * cosiq - 10.0 * cosq2));
        const double xno2 = d.xnq * d.xnq;
        const double ainv2 = aqnv * aqnv;
        double temp1 = 3.0 * xno2 * ainv2;
        double temp = temp1 * kRoot22;
        d.d2201 = temp * f220 * g201;
        d.d2211 = temp * f221 * g211;
        temp1 = temp1 * aqnv;
        temp = temp1 * kRoot32;
        d.d3210 = temp * f321 * g310;
        d.d3222 = temp * f322 * g322;
        temp1 = temp1 * aqnv;
        temp = 2.0 * temp1 * kRoot44;
        d.d4410 = temp * f441 * g410;
        d.d4422 = temp * f442 * g422;
        temp1 = temp1 * aqnv;
        temp = temp1 * kRoot52;
        d.d5220 = temp * f522 * g520;
        d.d5232 = temp * f523 * g532;
        temp = 2.0 * temp1 * kRoot54;
        d.d5421 = temp * f542 * g521;
        d.d5433 = temp * f543 * g533;
        d.xlamo = xmao + ElemSat.xnodeo + ElemSat.xnodeo - d.thgr - d.thgr;
        bfact = f_f_xlldot + f_xnodot + f_xnodot - kThdt - kThdt;
        bfact = bfact + d.ssl + d.ssh + d.ssh;
    }
    d.xfact = bfact - d.xnq;
    // Integrator from the epoch.
    d.xli = d.xlamo;
    d.xni = d.xnq;
    d.atime = 0.0;
    d.stepp = 720.0;
    d.stepn = -720.0;
    d.step2 = 259200.0;
}

void TSatComputer::ResonanceDotTerms() {
    LunarSolarTerms& d = deep_;
    if (d.isynfl) {
        d.xndot = d.del1 * std::sin(d.xli - d.fasx2) + d.del2 * std::sin(2.0 * (d.xli - d.fasx4)) +
                  d.del3 * std::sin(3.0 * (d.xli - d.fasx6));
        d.xnddt = d.del1 * std::cos(d.xli - d.fasx2) + 2.0 * d.del2 * std::cos(2.0 * (d.xli - d.fasx4)) +
                  3.0 * d.del3 * std::cos(3.0 * (d.xli - d.fasx6));
    } else {
        const double xomi = d.omegaq + f_omgdt * d.atime;
        const double x2omi = xomi + xomi;
        const double x2li = d.xli + d.xli;
        d.xndot = d.d2201 * std::sin(x2omi + d.xli - kG22) + d.d2211 * std::sin(d.xli - kG22) +
                  d.d3210 * std::sin(xomi + d.xli - kG32) + d.d3222 * std::sin(-xomi + d.xli - kG32) +
                  d.d4410 * std::sin(x2omi + x2li - kG44) + d.d4422 * std::sin(x2li - kG44) +
                  d.d5220 * std::sin(xomi + d.xli - kG52) + d.d5232 * std::sin(-xomi + d.xli - kG52) +
                  d.d5421 * std::sin(xomi + x2li - kG54) + d.d5433 * std::sin(-xomi + x2li - kG54);
        d.xnddt = d.d2201 * std::cos(x2omi + d.xli - kG22) + d.d2211 * std::cos(d.xli - kG22) +
                  d.d3210 * std::cos(xomi + d.xli - kG32) + d.d3222 * std::cos(-xomi + d.xli - kG32) +
                  d.d5220 * std::cos(xomi + d.xli - kG52) + d.d5232 * std::cos(-xomi + d.xli - kG52) +
                  2.0 * (d.d4410 * std::cos(x2omi + x2li - kG44) + d.d4422 * std::cos(x2li - kG44) +
                         d.d5421 * std::cos(xomi + x2li - kG54) + d.d5433 * std::cos(-xomi + x2li - kG54));
    }
    d.xldot = d.xni + d.xfact;
    d.xnddt = d.xnddt * d.xldot;
}

void TSatComputer::DeepSecular(const TElemSat& ElemSat) {
    LunarSolarTerms& d = deep_;
    const double t = f_t;
    f_xll = f_xll + d.ssl * t;
    f_omgasm = f_omgasm + d.ssg * t;
    f_xnodes = f_xnodes + d.ssh * t;
    f_em = ElemSat.eo + d.sse * t;
    f_xinc = ElemSat.f_xincl + d.ssi * t;
    if (f_xinc < 0.0) {
        f_xinc = -f_xinc;
        f_xnodes = f_xnodes + kPi;
        f_omgasm = f_omgasm - kPi;
    }
    if (!d.iresfl) return;

    double delt = 0.0;
    auto integrate_step = [&] {
        ResonanceDotTerms();
        d.xli = d.xli + d.xldot * delt + d.xndot * d.step2;
        d.xni = d.xni + d.xndot * delt + d.xnddt * d.step2;
        d.atime = d.atime + delt;
    };
    // Steps back towards the epoch while the last integrated time lies
    // beyond the one asked, restarting from the epoch when it is 0 or on the
    // other side of it.
    for (;;) {
        if (d.atime == 0.0 || (t >= 0.0 && d.atime < 0.0) || (t < 0.0 && d.atime >= 0.0)) {
            delt = t >= 0.0 ? d.stepp : d.stepn;
            d.atime = 0.0;
            d.xni = d.xnq;
            d.xli = d.xlamo;
            break;
        }
        if (std::fabs(t) >= std::fabs(d.atime)) {
            delt = t > 0.0 ? d.stepp : d.stepn;
            break;
        }
        delt = t >= 0.0 ? d.stepn : d.stepp;
        integrate_step();
    }
    // Whole steps towards t, then a second-order step for the rest.
    while (std::fabs(t - d.atime) >= d.stepp) integrate_step();
    const double ft = t - d.atime;
    ResonanceDotTerms();
    f_xn = d.xni + d.xndot * ft + d.xnddt * ft * ft * 0.5;
    const double xl = d.xli + d.xldot * ft + d.xndot * ft * ft * 0.5;
    const double temp = -f_xnodes + d.thgr + t * kThdt;
    f_xll = xl - f_omgasm + temp;
    if (!d.isynfl) f_xll = xl + temp + temp;
}

void TSatComputer::DeepPeriodic() {
    LunarSolarTerms& d = deep_;
    const double t = f_t;
    const double sinis = std::sin(f_xinc);
    const double cosis = std::cos(f_xinc);
    if (std::fabs(d.savtsn - t) >= 30.0) {
        d.savtsn = t;
        double zm = d.zmos + kZns * t;
        double zf = zm + 2.0 * kZes * std::sin(zm);
        double sinzf = std::sin(zf);
        double f2 = 0.5 * sinzf * sinzf - 0.25;
        double f3 = -0.5 * sinzf * std::cos(zf);
        const double ses = d.se2 * f2 + d.se3 * f3;
        const double sis = d.si2 * f2 + d.si3 * f3;
        const double sls = d.sl2 * f2 + d.sl3 * f3 + d.sl4 * sinzf;
        d.sghs = d.sgh2 * f2 + d.sgh3 * f3 + d.sgh4 * sinzf;
        d.shs = d.sh2 * f2 + d.sh3 * f3;
        zm = d.zmol + kZnl * t;
        zf = zm + 2.0 * kZel * std::sin(zm);
        sinzf = std::sin(zf);
        f2 = 0.5 * sinzf * sinzf - 0.25;
        f3 = -0.5 * sinzf * std::cos(zf);
        const double sel = d.ee2 * f2 + d.e3 * f3;
        const double sil = d.xi2 * f2 + d.xi3 * f3;
        const double sll = d.xl2 * f2 + d.xl3 * f3 + d.xl4 * sinzf;
        d.sghl = d.xgh2 * f2 + d.xgh3 * f3 + d.xgh4 * sinzf;
        d.shl = d.xh2 * f2 + d.xh3 * f3;
        d.pe = ses + sel;
        d.pinc = sis + sil;
        d.pl = sls + sll;
    }
    double pgh = d.sghs + d.sghl;
    double ph = d.shs + d.shl;
    f_xinc = f_xinc + d.pinc;
    f_em = f_em + d.pe;
    if (d.xqncl >= 0.2) {
        // Periodics applied directly.
        ph = ph / f_siniq;
        pgh = pgh - f_cosiq * ph;
        f_omgasm = f_omgasm + pgh;
        f_xnodes = f_xnodes + ph;
        f_xll = f_xll + d.pl;
    } else {
        // Lyddane's modification for low inclinations.
        const double sinok = std::sin(f_xnodes);
        const double cosok = std::cos(f_xnodes);
        double alfdp = sinis * sinok;
        double betdp = sinis * cosok;
        const double dalf = ph * cosok + d.pinc * cosis * sinok;
        const double dbet = -ph * sinok + d.pinc * cosis * cosok;
        alfdp = alfdp + dalf;
        betdp = betdp + dbet;
        double xls = f_xll + f_omgasm + cosis * f_xnodes;
        const double dls = d.pl + pgh - d.pinc * f_xnodes * sinis;
        xls = xls + dls;
        const double xnoh = f_xnodes;
        f_xnodes = ArcTanOfSinCos(alfdp, betdp);
        // xls holds cos i times the node on the secular node's turn: the new
        // node must be taken on that same turn, or ω absorbs (1 − cos i) 2π,
        // thousands of kilometres along the orbit.
        if (std::fabs(xnoh - f_xnodes) > kPi) {
            const double turns = std::round((xnoh - f_xnodes) / kTwoPi);
            f_xnodes = f_xnodes + turns * kTwoPi;
        }
        f_xll = f_xll + d.pl;
        f_omgasm = xls - f_xll - std::cos(f_xinc) * f_xnodes;
    }
}

void TSatComputer::Convert_Sat_State(Tvector4& pos, Tvector4& vel) {
    for (int i = 0; i < 3; ++i) {
        pos[i] *= kXkmper;
        vel[i] *= kXkmper / 60.0;
    }
    VectorMagnitude(pos);
    VectorMagnitude(vel);
}

void TSatComputer::Calculate_User_PosVel(double time, Tvector4& geodetic, Tvector4& obs_pos, Tvector4& obs_vel) {
    const double lat = geodetic[0];
    geodetic[3] = ModuloPositive(SiderealAngleOfJulianDate(time) + geodetic[1], kTwoPi);
    const double theta = geodetic[3];
    const double sinlat = std::sin(lat);
    const double c = 1.0 / std::sqrt(1.0 + kFlatteningTerm * (-sinlat * sinlat));
    const double sq = kOneMinusFSquared * c;
    const double achcp = (kXkmper * c + geodetic[2]) * std::cos(lat);
    obs_pos = {achcp * std::cos(theta), achcp * std::sin(theta), (kXkmper * sq + geodetic[2]) * sinlat, 0.0};
    obs_vel = {-kEarthRotation * obs_pos[1], kEarthRotation * obs_pos[0], 0.0, 0.0};
    VectorMagnitude(obs_pos);
    VectorMagnitude(obs_vel);
}

bool TSatComputer::Calculate_LatLonAlt(const Tvector4& pos, double time, Tvector4& geodetic) const {
    if (!AllFinite(pos) || !std::isfinite(time)) return false;
    const double theta = ArcTanOfSinCos(pos[1], pos[0]);
    const double lon = ModuloPositive(theta - SiderealAngleOfJulianDate(time), kTwoPi);
    const double r = std::sqrt(pos[0] * pos[0] + pos[1] * pos[1]);
    double lat = ArcTanOfSinCos(pos[2], r);
    double c = 1.0;
    // Converges to rounding in a handful of steps; the cap only guards
    // against a pair of values that alternate in the last bit.
    constexpr int kMaxIterations = 50;
    for (int i = 0; i < kMaxIterations; ++i) {
        const double phi = lat;
        const double sinphi = std::sin(phi);
        c = 1.0 / std::sqrt(1.0 - kFlatteningTerm * sinphi * sinphi);
        lat = ArcTanOfSinCos(pos[2] + kXkmper * c * kFlatteningTerm * sinphi, r);
        if (std::fabs(lat - phi) < 1e-10) break;
    }
    geodetic = {lat, lon, r / std::cos(lat) - kXkmper * c, theta};
    return true;
}

void TSatComputer::Calculate_ALTAZ(const Tvector4& pos, const Tvector4& vel, Tvector4 geodetic, double time,
                                   bool dorefraction, Tvector4& obs_set, bool& visible) const {
    Tvector4 obs_pos{}, obs_vel{}, range{}, rgvel{};
    Calculate_User_PosVel(time, geodetic, obs_pos, obs_vel);
    for (int i = 0; i < 3; ++i) {
        range[i] = pos[i] - obs_pos[i];
        rgvel[i] = vel[i] - obs_vel[i];
    }
    VectorMagnitude(range);
    const double sin_lat = std::sin(geodetic[0]), cos_lat = std::cos(geodetic[0]);
    const double sin_theta = std::sin(geodetic[3]), cos_theta = std::cos(geodetic[3]);
    const double top_s = sin_lat * cos_theta * range[0] + sin_lat * sin_theta * range[1] - cos_lat * range[2];
    const double top_e = -sin_theta * range[0] + cos_theta * range[1];
    const double top_z = cos_lat * cos_theta * range[0] + cos_lat * sin_theta * range[1] + sin_lat * range[2];
    double az = std::atan(-top_e / top_s);
    if (top_s > 0.0) az = az + kPi;
    if (az < 0.0) az = az + kTwoPi;
    const double el = ArcSineSafe(top_z / range[3]);
    obs_set = {az, el, range[3], VectorDot(range, rgvel) / range[3]};
    if (dorefraction) {
        const double h_deg = RadToDeg(el);
        obs_set[1] = DegToRad(h_deg + RefractionArcmin(h_deg) / 60.0);
    }
    if (obs_set[1] >= 0.0) {
        visible = true;
    } else {
        obs_set[1] = el;
        visible = false;
    }
}

void TSatComputer::Calculate_RADec(const Tvector4& pos, const Tvector4& vel, Tvector4 geodetic, double time,
                                   bool dorefraction, Tvector4& obs_set, bool& visible) const {
    Calculate_ALTAZ(pos, vel, geodetic, time, dorefraction, obs_set, visible);
    const double az = obs_set[0], el = obs_set[1];
    const double phi = geodetic[0];
    const double theta = ModuloPositive(SiderealAngleOfJulianDate(time) + geodetic[1], kTwoPi);
    const double sin_theta = std::sin(theta), cos_theta = std::cos(theta);
    const double sin_phi = std::sin(phi), cos_phi = std::cos(phi);
    const double lxh = -std::cos(az) * std::cos(el);
    const double lyh = std::sin(az) * std::cos(el);
    const double lzh = std::sin(el);
    const double sx = sin_phi * cos_theta * lxh - sin_theta * lyh + cos_theta * cos_phi * lzh;
    const double ey = sin_phi * sin_theta * lxh + cos_theta * lyh + sin_theta * cos_phi * lzh;
    const double zz = -cos_phi * lxh + sin_phi * lzh;
    obs_set[1] = ArcSineSafe(zz);
    const double cos_dec = std::sqrt(1.0 - zz * zz);
    obs_set[0] = ModuloTwoPi(ArcTanOfSinCos(ey / cos_dec, sx / cos_dec));
}

void TSatComputer::Calculate_Solar_Position(double time, Tvector4& solar) {
    const double mjd = time - 2415020.0;
    const double year = 1900.0 + mjd / 365.25;
    const double t = (mjd + EphemerisTimeOffset(year) / 86400.0) / 36525.0;
    const double m =
        DegToRad(ModuloPositive(358.47583 + ModuloPositive(35999.04975 * t, 360.0) - (0.000150 + 0.0000033 * t) * t * t,
                                360.0));
    const double l = DegToRad(ModuloPositive(279.69668 + ModuloPositive(36000.76892 * t, 360.0) + 0.0003025 * t * t, 360.0));
    const double e = 0.01675104 - (0.0000418 + 0.000000126 * t) * t;
    const double c = DegToRad((1.919460 - (0.004789 + 0.000014 * t) * t) * std::sin(m) +
                              (0.020094 - 0.000100 * t) * std::sin(2.0 * m) + 0.000293 * std::sin(3.0 * m));
    const double o = DegToRad(ModuloPositive(259.18 - 1934.142 * t, 360.0));
    const double lsa = ModuloPositive(l + c - DegToRad(0.00569 - 0.00479 * std::sin(o)), kTwoPi);
    const double nu = ModuloPositive(m + c, kTwoPi);
    double r = 1.0000002 * (1.0 - e * e) / (1.0 + e * std::cos(nu));
    const double eps =
        DegToRad(23.452294 - (0.0130125 + (0.00000164 - 0.000000503 * t) * t) * t + 0.00256 * std::cos(o));
    r = kAstronomicalUnit * r;
    solar = {r * std::cos(lsa), r * std::sin(lsa) * std::cos(eps), r * std::sin(lsa) * std::sin(eps), r};
}

bool TSatComputer::Sat_Eclipsed(const Tvector4& sat, const Tvector4& sol, double& depth) {
    const double sd_earth = ArcSineSafe(kXkmper / sat[3]);
    Tvector4 rho{};
    VectorDifference(sol, sat, rho);
    const double sd_sun = ArcSineSafe(kSolarRadius / rho[3]);
    Tvector4 earth{}, sun = sol;
    VectorScale(-1.0, sat, earth);
    const double delta = VectorAngle(sun, earth);
    depth = sd_earth - sd_sun - delta;
    if (sd_sun > sd_earth) return false;
    return depth >= 0.0;
}

}  // namespace zarvik
