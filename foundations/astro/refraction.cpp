#include "foundations/astro/refraction.h"

#include <algorithm>
#include <cmath>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/pap_math.h"

namespace zarvik {

namespace {

constexpr double kEarthRadius = 6378120.0;     // m
constexpr double kTropopauseHeight = 11000.0;  // m
constexpr double kTopHeight = 80000.0;         // m
constexpr double kDryAirMolarMass = 28.9644;
constexpr double kWaterMolarMass = 18.0152;
constexpr double kGasConstant = 8314.32;
constexpr double kDelta = 18.36;  // exponent of the water-vapour density
constexpr double kMaxZenithDistance = 1.623156204;  // 93°

// Largest strip count before a layer's integral stops refining. Down to the
// horizon any weather within physical ranges converges by 2048 strips at the
// 1e-8 rad precision the program asks for. Below it (down to the 93° held),
// cold dense air bends the ray so much that the refinement may never
// converge, and so may weather outside physical ranges (a pressure in
// pascals, -200 °C) at any zenith distance; each doubling doubles the cost,
// and this bound keeps one integral within some tens of milliseconds whatever
// it is given.
constexpr int kMaxStrips = 1 << 14;

double Integrand(const TAtmospherePoint& p) { return p.RadialGradient / (p.Index + p.RadialGradient); }

// Simpson's rule over [z_start, z_end] of the integrand along the ray with
// invariant sk0, radii found by Newton's method from r_start. strips is the
// starting count and comes back as the final one; previous is the estimate to
// compare the first pass with.
template <typename Model>
double IntegrateLayer(Model model, double z_start, double z_end, double f_start, double f_end, double r_start,
                      double sk0, double tol, int& strips, double previous) {
    double sum_even = 0.0, sum_odd = 0.0;
    bool first_pass = true;
    for (;;) {
        const double h = (z_end - z_start) / strips;
        double r = r_start;
        for (int i = 1; i < strips; i += first_pass ? 1 : 2) {
            const double z = z_start + h * i;
            const double sz = std::sin(z);
            if (sz > 1e-20) {
                const double target = sk0 / sz;
                double correction = 1e6;
                for (int j = 0; j < 5 && std::fabs(correction) > 1.0; ++j) {
                    const TAtmospherePoint p = model(r);
                    correction = (r * p.Index - target) / (p.Index + p.RadialGradient);
                    r -= correction;
                }
            }
            const double f = Integrand(model(r));
            if (i % 2 == 0)
                sum_even += f;
            else
                sum_odd += f;
        }
        const double estimate = h * (f_start + f_end + 4.0 * sum_odd + 2.0 * sum_even) / 3.0;
        // Written so that an estimate that is not a number ends the loop.
        if (!(std::fabs(estimate - previous) > tol) || strips >= kMaxStrips) return estimate;
        previous = estimate;
        sum_even += sum_odd;
        sum_odd = 0.0;
        strips *= 2;
        first_pass = false;
    }
}

}  // namespace

TAtmospherePoint TroposphereModel(const TAtmosphereModel& m, double r) {
    const double t = std::max(std::min(m.Tdk - m.Alpha * (r - m.R0), 320.0), 100.0);
    const double q = t / m.Tdk;
    const double qg = std::pow(q, m.Gamma - 2.0);
    const double qd = std::pow(q, kDelta - 2.0);
    return {t, 1.0 + (m.C1 * qg - (m.C2 - m.C5 / t) * qd) * q, r * (-m.C3 * qg + (m.C4 - m.C6 / q) * qd)};
}

TAtmospherePoint StratosphereModel(const TAtmosphereModel& m, double r) {
    const double b = m.GammaAl / m.AtTropopause.Temperature;
    const double w = (m.AtTropopause.Index - 1.0) * std::exp(-b * (r - m.Rt));
    return {m.AtTropopause.Temperature, 1.0 + w, -r * b * w};
}

double RefractionIntegral(double zobs, double hm, double tdk, double pmb, double rh, double wl, double phi,
                          double tlr, double eps) {
    double zobs1 = zobs;
    NormalizeAnglePi(zobs1);
    const double zobs2 = std::isnan(zobs1) ? zobs1 : std::min(std::fabs(zobs1), kMaxZenithDistance);

    const double hm_ok = std::clamp(hm, -1000.0, 10000.0);
    const double tdk_ok = std::clamp(tdk, 100.0, 500.0);
    const double pmb_ok = std::clamp(pmb, 0.0, 10000.0);
    const double rh_ok = std::clamp(rh, 0.0, 1.0);
    const double wl_ok = std::max(wl, 0.1);
    const double alpha = std::clamp(std::fabs(tlr), 0.001, 0.01);
    const double tol = std::clamp(std::fabs(eps), 1e-12, 0.1) / 2.0;

    const bool optical = wl_ok <= 100.0;
    const double wl2 = wl_ok * wl_ok;
    const double a = optical ? (287.604 + 1.6288 / wl2 + 0.0136 / (wl2 * wl2)) * 273.155 / 1013.25 * 1e-6 : 77.624e-6;
    const double g = 9.784 * (1.0 - 0.0026 * std::cos(phi + phi) - 0.00000028 * hm_ok);
    TAtmosphereModel m{};
    m.GammaAl = g * kDryAirMolarMass / kGasConstant;
    m.Gamma = m.GammaAl / alpha;
    m.Alpha = alpha;
    m.Tdk = tdk_ok;

    const double tc = tdk_ok - 273.155;
    const double psat = std::pow(10.0, (0.7859 + 0.03477 * tc) / (1.0 + 0.00412 * tc)) *
                        (1.0 + pmb_ok * (0.0000045 + 0.0000000006 * tc * tc));
    const double pw0 = pmb_ok > 0.0 ? rh_ok * psat / (1.0 - (1.0 - rh_ok) * psat / pmb_ok) : 0.0;
    const double w = pw0 * (1.0 - kWaterMolarMass / kDryAirMolarMass) * m.Gamma / (kDelta - m.Gamma);
    m.C1 = a * (pmb_ok + w) / tdk_ok;
    m.C2 = (a * w + (optical ? 11.2684e-6 : 12.92e-6) * pw0) / tdk_ok;
    m.C3 = (m.Gamma - 1.0) * alpha * m.C1 / tdk_ok;
    m.C4 = (kDelta - 1.0) * alpha * m.C2 / tdk_ok;
    m.C5 = optical ? 0.0 : 0.371897 * pw0 / tdk_ok;
    m.C6 = m.C5 * (kDelta - 2.0) * alpha / (tdk_ok * tdk_ok);

    m.R0 = kEarthRadius + hm_ok;
    m.Rt = kEarthRadius + kTropopauseHeight;
    const double rs = kEarthRadius + kTopHeight;

    const auto troposphere = [&m](double r) { return TroposphereModel(m, r); };
    const auto stratosphere = [&m](double r) { return StratosphereModel(m, r); };

    const TAtmospherePoint at0 = troposphere(m.R0);
    const double sk0 = at0.Index * m.R0 * std::sin(zobs2);
    const double f0 = Integrand(at0);

    m.AtTropopause = troposphere(m.Rt);
    const double st = sk0 / (m.Rt * m.AtTropopause.Index);
    const double zt = ArcTan2(st, std::sqrt(std::fabs(1.0 - st * st)));
    const double ft = Integrand(m.AtTropopause);

    const TAtmospherePoint atTs = stratosphere(m.Rt);
    const double sts = sk0 / (m.Rt * atTs.Index);
    const double zts = ArcTan2(sts, std::sqrt(std::fabs(1.0 - sts * sts)));
    const double fts = Integrand(atTs);

    const TAtmospherePoint atS = stratosphere(rs);
    const double ss = sk0 / (rs * atS.Index);
    const double zs = ArcTan2(ss, std::sqrt(std::fabs(1.0 - ss * ss)));
    const double fs = Integrand(atS);

    int strips = 8;
    const double ref_troposphere = IntegrateLayer(troposphere, zobs2, zt, f0, ft, m.R0, sk0, tol, strips, 1e6);
    const double ref_stratosphere =
        IntegrateLayer(stratosphere, zts, zs, fts, fs, m.Rt, sk0, tol, strips, ref_troposphere);
    const double ref = ref_troposphere + ref_stratosphere;
    return zobs1 < 0.0 ? -ref : ref;
}

TRefractionConstants ComputeRefractionConstants(double hm, double tdk, double pmb, double rh, double wl, double phi,
                                                double tlr, double eps) {
    const double r1 = RefractionIntegral(kPi / 4.0, hm, tdk, pmb, rh, wl, phi, tlr, eps);
    const double r2 = RefractionIntegral(1.325817663668033, hm, tdk, pmb, rh, wl, phi, tlr, eps);
    return {(64.0 * r1 - r2) / 60.0, (r2 - 4.0 * r1) / 60.0};
}

double RefractedZenithDistance(double zu, double A, double B) {
    constexpr double kZ83 = 1.4486232791552935;  // 83°
    constexpr double kRef83 = 0.13807433773042652;
    const double z1 = std::min(zu, kZ83);

    double zl = z1;
    double t = std::tan(zl);
    double c = std::cos(zl);
    zl = zl - (A * t + B * t * t * t) / (1.0 + (A + 3.0 * B * t * t) / (c * c));
    t = std::tan(zl);
    c = std::cos(zl);
    double ref = z1 - zl + (zl - z1 + A * t + B * t * t * t) / (1.0 + (A + 3.0 * B * t * t) / (c * c));

    if (zu > z1) {
        const double e = 90.0 - std::min(93.0, zu * kRadToDeg);
        const double e2 = e * e;
        ref = (ref / kRef83) * (0.55445 - 0.01133 * e + 0.00202 * e2) / (1.0 + 0.28385 * e + 0.0239 * e2);
    }
    return zu - ref;
}

}  // namespace zarvik
