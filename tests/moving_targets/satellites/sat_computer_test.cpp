// Observer geometry, Sun and shadow of the satellite computer against
// references built here with ERFA, and the propagator's behaviour on repeated
// and failing evaluations.
#include "moving_targets/satellites/sat_computer.h"

#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

#include "moving_targets/satellites/sgp_time.h"
#include "sgp4_test_support.h"

namespace zarvik {
namespace {

using sgp4_test::ElementsOf;

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kArcsec = kDeg / 3600.0;
constexpr double kEarthKm = 6378.135;
constexpr double kFlattening = 1.0 / 298.26;

// Published element sets: near-earth (the report's own), 12 h resonant,
// 24 h synchronous, and a low-inclination synchronous orbit.
TElemSat NearEarth() {
    return ElementsOf("88888", "1 88888U          80275.98708465  .00073094  13844-3  66816-4 0    87",
                      "2 88888  72.8435 115.9689 0086731  52.6988 110.5714 16.05824518  1058");
}
TElemSat Molniya() {
    return ElementsOf("MOLNIYA 1-36", "1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
                      "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380");
}
TElemSat Geostationary() {
    return ElementsOf("ITALSAT 2", "1 24208U 96044A   06177.04061740 -.00000094  00000-0  10000-3 0  1600",
                      "2 24208   3.8536  80.0121 0026640 311.0977  48.3000  1.00778054 36119");
}
TElemSat LowInclinationSynchronous() {
    return ElementsOf("SMS 1 AKM", "1 09998U 74033F   05148.79417928 -.00000112  00000-0  00000+0 0  4480",
                      "2 09998   9.4958 313.1750 0270971 327.5225  30.8097  1.16186785 45878");
}

// Rotation of the inertial frame into the Earth-fixed one at a Julian date
// plus dt seconds (a two-part date keeps the sidereal angle to the
// microsecond).
double Gmst(double jd, double dt_s = 0.0) { return eraGmst82(2400000.5, jd - 2400000.5 + dt_s / 86400.0); }
void EarthFixed(double p[3], double jd, double out[3]) {
    double r[3][3];
    eraIr(r);
    eraRz(Gmst(jd), r);
    eraRxp(r, p, out);
}
void Inertial(double p[3], double jd, double out[3], double dt_s = 0.0) {
    double r[3][3];
    eraIr(r);
    eraRz(-Gmst(jd, dt_s), r);
    eraRxp(r, p, out);
}

struct Site {
    double lat_deg, lon_deg, alt_m;
};

void SiteEarthFixed(const Site& s, double out[3]) {
    ASSERT_EQ(eraGd2gce(kEarthKm, kFlattening, s.lon_deg * kDeg, s.lat_deg * kDeg, s.alt_m / 1000.0, out), 0);
}

struct ReferenceObservation {
    double az, el, range, range_rate, ra, dec;
};

// Topocentric place of a satellite (inertial km, km/s) from ERFA's sidereal
// time, ellipsoid and horizon routines; the site's velocity from the rate of
// ERFA's sidereal time.
ReferenceObservation Reference(const Tvector4& pos, const Tvector4& vel, const Site& s, double jd) {
    double site[3];
    SiteEarthFixed(s, site);
    double sat_f[3], rho_f[3], site_i[3], rho_i[3];
    double p[3] = {pos[0], pos[1], pos[2]};
    EarthFixed(p, jd, sat_f);
    eraPmp(sat_f, site, rho_f);
    double lon_v = 0, dec_v = 0;
    eraC2s(rho_f, &lon_v, &dec_v);
    ReferenceObservation r{};
    eraHd2ae(s.lon_deg * kDeg - lon_v, dec_v, s.lat_deg * kDeg, &r.az, &r.el);
    r.range = eraPm(rho_f);
    Inertial(site, jd, site_i);
    eraPmp(p, site_i, rho_i);
    eraC2s(rho_i, &r.ra, &r.dec);
    r.ra = eraAnp(r.ra);
    const double omega = eraAnpm(Gmst(jd, 100.0) - Gmst(jd, -100.0)) / 200.0;  // rad/s
    const double rho_dot[3] = {vel[0] + omega * site_i[1], vel[1] - omega * site_i[0], vel[2]};
    r.range_rate = (rho_i[0] * rho_dot[0] + rho_i[1] * rho_dot[1] + rho_i[2] * rho_dot[2]) / eraPm(rho_i);
    return r;
}

// Angle between two directions given as (longitude-like, latitude-like).
double Separation(double a1, double b1, double a2, double b2) { return eraSeps(a1, b1, a2, b2); }

// Inertial position of a point at (az, el, range) from a site at jd.
Tvector4 PointSeenAt(const Site& s, double jd, double az, double el, double range_km) {
    double ha = 0, dec = 0, u[3], site[3], p_f[3], p_i[3];
    eraAe2hd(az, el, s.lat_deg * kDeg, &ha, &dec);
    eraS2c(s.lon_deg * kDeg - ha, dec, u);
    SiteEarthFixed(s, site);
    for (int k = 0; k < 3; ++k) p_f[k] = site[k] + range_km * u[k];
    Inertial(p_f, jd, p_i);
    return {p_i[0], p_i[1], p_i[2], eraPm(p_i)};
}

const Site kSites[] = {
    {48.85, 2.35, 35.0}, {-33.9, 18.4, 1500.0}, {19.8, -155.5, 4200.0}, {64.1, -21.9, 0.0}, {-0.2, 100.0, 10.0},
};

TEST(SatGeometry, HorizonAndEquatorialPlacesAgreeWithErfa) {
    const TElemSat sats[] = {NearEarth(), Molniya(), Geostationary()};
    int checked = 0, visible_count = 0;
    for (const TElemSat& sat : sats) {
        for (int i = 0; i < 12; ++i) {
            const double jd = sat.julian_epoch + 0.37 * i + 0.0123;
            TSatComputer computer;
            Tvector4 pos{}, vel{};
            ASSERT_TRUE(computer.SGP_Compute(sat, jd, pos, vel));
            TSatComputer::Convert_Sat_State(pos, vel);
            for (const Site& s : kSites) {
                computer.SetObservingPlace(s.lat_deg, s.lon_deg, s.alt_m, "");
                const ReferenceObservation ref = Reference(pos, vel, s, jd);
                Tvector4 obs{};
                bool visible = false;
                computer.Calculate_ALTAZ(pos, vel, computer.Obs_geodetic(), jd, false, obs, visible);
                SCOPED_TRACE(sat.NameSat.str() + " jd " + std::to_string(jd));
                EXPECT_LT(Separation(obs[0], obs[1], ref.az, ref.el), 1.0 * kArcsec);
                EXPECT_NEAR(obs[1], ref.el, 1.0 * kArcsec);
                EXPECT_GE(obs[0], 0.0);
                EXPECT_LT(obs[0], 2 * kPi);
                EXPECT_NEAR(obs[2], ref.range, 1e-6);
                EXPECT_NEAR(obs[3], ref.range_rate, 1e-8);
                EXPECT_EQ(visible, ref.el >= 0.0);
                visible_count += visible;
                computer.Calculate_RADec(pos, vel, computer.Obs_geodetic(), jd, false, obs, visible);
                EXPECT_LT(Separation(obs[0], obs[1], ref.ra, ref.dec), 1.0 * kArcsec);
                EXPECT_GE(obs[0], 0.0);
                EXPECT_LT(obs[0], 2 * kPi);
                ++checked;
            }
        }
    }
    EXPECT_EQ(checked, 180);
    EXPECT_GT(visible_count, 20);
}

TEST(SatGeometry, SubSatellitePointAgreesWithErfa) {
    const TElemSat sats[] = {NearEarth(), Molniya(), Geostationary()};
    TSatComputer computer;
    for (const TElemSat& sat : sats) {
        for (int i = 0; i < 40; ++i) {
            const double jd = sat.julian_epoch + 0.0731 * i;
            Tvector4 pos{}, vel{};
            ASSERT_TRUE(computer.SGP_Compute(sat, jd, pos, vel));
            TSatComputer::Convert_Sat_State(pos, vel);
            double p[3] = {pos[0], pos[1], pos[2]}, f[3], lon = 0, lat = 0, h = 0;
            EarthFixed(p, jd, f);
            ASSERT_EQ(eraGc2gde(kEarthKm, kFlattening, f, &lon, &lat, &h), 0);
            Tvector4 geo{};
            ASSERT_TRUE(computer.Calculate_LatLonAlt(pos, jd, geo));
            EXPECT_NEAR(geo[0], lat, 1e-9);
            EXPECT_NEAR(std::remainder(geo[1] - lon, 2 * kPi), 0.0, 1e-9);
            EXPECT_GE(geo[1], 0.0);
            EXPECT_LT(geo[1], 2 * kPi);
            EXPECT_NEAR(geo[2], h, 1e-5);
            EXPECT_NEAR(std::remainder(geo[3] - std::atan2(pos[1], pos[0]), 2 * kPi), 0.0, 1e-12);
        }
    }
}

TEST(SatGeometry, LatitudeIterationReturnsOnValuesThatAreNotNumbers) {
    TSatComputer computer;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Tvector4 bad[] = {{nan, 7000, 0, 0}, {7000, 0, nan, 0}, {inf, 0, 0, 0}, {0, 0, -inf, 0}};
    for (const Tvector4& pos : bad) {
        Tvector4 geo{1, 2, 3, 4};
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(computer.Calculate_LatLonAlt(pos, 2460000.5, geo));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_EQ(geo, (Tvector4{1, 2, 3, 4}));
    }
    Tvector4 geo{};
    EXPECT_FALSE(computer.Calculate_LatLonAlt({7000, 0, 0, 0}, nan, geo));
    // Next to a pole the iteration still ends.
    ASSERT_TRUE(computer.Calculate_LatLonAlt({1.0, 0, 7000, 0}, 2460000.5, geo));
    EXPECT_NEAR(geo[0], kPi / 2, 2e-4);
    EXPECT_NEAR(geo[2], 7000 - kEarthKm * (1 - kFlattening), 1e-3);
}

TEST(SatGeometry, ObservingPlaceLongitudeEastInOneTurn) {
    TSatComputer computer;
    computer.SetObservingPlace(45.5, -2.0, 1250.0, "");
    EXPECT_DOUBLE_EQ(computer.Obs_geodetic()[0], 45.5 * kDeg);
    EXPECT_DOUBLE_EQ(computer.Obs_geodetic()[1], 358.0 * kDeg);
    EXPECT_DOUBLE_EQ(computer.Obs_geodetic()[2], 1.25);
    EXPECT_EQ(computer.Obs_geodetic()[3], 0.0);
    computer.SetObservingPlace(-10.0, 725.0, 0.0, "Somewhere");
    EXPECT_NEAR(computer.Obs_geodetic()[1], 5.0 * kDeg, 1e-15);
    EXPECT_EQ(computer.ObsPlace(), "Somewhere");
}

TEST(SatGeometry, RefractionAndVisibility) {
    const Site s{43.75, 6.92, 1270.0};
    const double jd = 2460300.2345;
    TSatComputer computer;
    computer.SetObservingPlace(s.lat_deg, s.lon_deg, s.alt_m, "");
    struct Row {
        double true_el_deg, shown_el_deg, tol_deg;
        bool visible;
    };
    const Row rows[] = {
        {0.0, 0.483, 0.0005, true},    // 28.98 arcminutes
        {45.0, 45.017, 0.0005, true},  //
        {-0.5, 0.0616, 0.0005, true},  // lifted above the horizon
        {-1.0, -1.0, 1e-6, false},      // would be −0.35°: left unrefracted
        {-30.0, -30.0, 1e-6, false},    //
        {89.0, 89.0003, 0.0001, true},
    };
    for (const Row& r : rows) {
        const Tvector4 pos = PointSeenAt(s, jd, 123.0 * kDeg, r.true_el_deg * kDeg, 900.0);
        const Tvector4 vel{0, 0, 0, 0};
        Tvector4 obs{};
        bool visible = !r.visible;
        computer.Calculate_ALTAZ(pos, vel, computer.Obs_geodetic(), jd, true, obs, visible);
        EXPECT_NEAR(obs[1] / kDeg, r.shown_el_deg, r.tol_deg) << r.true_el_deg;
        EXPECT_EQ(visible, r.visible) << r.true_el_deg;
        EXPECT_NEAR(obs[0], 123.0 * kDeg, 1.0 * kArcsec);
        // Without refraction the same point is visible only from 0° up.
        computer.Calculate_ALTAZ(pos, vel, computer.Obs_geodetic(), jd, false, obs, visible);
        EXPECT_NEAR(obs[1] / kDeg, r.true_el_deg, 1e-6);
        EXPECT_EQ(visible, obs[1] >= 0.0);
    }
    // Near the threshold of about −0.57°, whatever refraction lifts to 0 or
    // above is visible and shown refracted; anything else is shown as it is.
    for (double el = -0.60; el <= -0.54; el += 0.0025) {
        const Tvector4 pos = PointSeenAt(s, jd, 200.0 * kDeg, el * kDeg, 1500.0);
        Tvector4 obs{};
        bool visible = false;
        computer.Calculate_ALTAZ(pos, {0, 0, 0, 0}, computer.Obs_geodetic(), jd, true, obs, visible);
        if (visible) {
            EXPECT_GE(obs[1], 0.0);
            EXPECT_GT(obs[1], el * kDeg + 0.5 * kDeg);
        } else {
            EXPECT_NEAR(obs[1], el * kDeg, 1.0 * kArcsec);
        }
    }
    // The refraction formula is singular at −5.11°: nothing below the horizon
    // but the last half degree is ever lifted, however near the singularity.
    // Beside a scan, the elevations where the formula's tangent argument
    // h + 10.3/(h + 5.11) lies just past a multiple of 180° (the formula
    // would lift them by degrees): x = h + 5.11 solves x² − (5.11 + A)x + 10.3 = 0.
    std::vector<double> elevations;
    for (double el = -8.0; el <= -0.6; el += 0.005) elevations.push_back(el);
    for (int k : {-3, -2, -1, 1, 2, 3}) {
        const double b = 5.11 + 180.0 * k + 0.1;
        const double root = std::sqrt(b * b - 41.2);
        const double x = k > 0 ? (b - root) / 2.0 : (b + root) / 2.0;
        elevations.push_back(x - 5.11);
    }
    for (double el : elevations) {
        const Tvector4 pos = PointSeenAt(s, jd, 200.0 * kDeg, el * kDeg, 1500.0);
        Tvector4 obs{};
        bool visible = true;
        computer.Calculate_ALTAZ(pos, {0, 0, 0, 0}, computer.Obs_geodetic(), jd, true, obs, visible);
        EXPECT_FALSE(visible) << el;
        EXPECT_NEAR(obs[1], el * kDeg, 1.0 * kArcsec) << el;
    }
    // Right ascension and declination follow the refracted elevation.
    const Tvector4 pos = PointSeenAt(s, jd, 200.0 * kDeg, 5.0 * kDeg, 1500.0);
    Tvector4 plain{}, refracted{};
    bool visible = false;
    computer.Calculate_RADec(pos, {0, 0, 0, 0}, computer.Obs_geodetic(), jd, false, plain, visible);
    computer.Calculate_RADec(pos, {0, 0, 0, 0}, computer.Obs_geodetic(), jd, true, refracted, visible);
    const double lift = 1.02 / std::tan((5.0 + 10.3 / 10.11) * kDeg) / 60.0 * kDeg;
    EXPECT_NEAR(Separation(plain[0], plain[1], refracted[0], refracted[1]), lift, 0.01 * kArcsec);
}

// The Sun from ERFA's Earth ephemeris, with annual aberration, precession
// and the IAU 1980 nutation: the apparent place of date.
TEST(SatSun, ApparentPlaceWithinTheTheorysAccuracy) {
    double worst = 0.0;
    for (int i = 0; i < 60; ++i) {
        const double jd = 2444239.5 + i * 467.37 + 0.3;  // 1980 to 2056
        int iy = 0, im = 0, id = 0;
        double fd = 0, dat = 0;
        eraJd2cal(jd, 0.0, &iy, &im, &id, &fd);
        eraDat(iy, im, id, fd, &dat);
        const double tt = jd + (32.184 + dat) / 86400.0;
        double pvh[2][3], pvb[2][3];
        eraEpv00(2451545.0, tt - 2451545.0, pvh, pvb);
        double sun[3], unit[3], v[3], apparent[3], rbpn[3][3], of_date[3];
        eraSxp(-1.0, pvh[0], sun);
        const double dist_au = eraPm(sun);
        eraSxp(1.0 / dist_au, sun, unit);
        eraSxp(ERFA_AULT / ERFA_DAYSEC, pvb[1], v);  // AU/day in units of c
        eraAb(unit, v, dist_au, std::sqrt(1.0 - eraPdp(v, v)), apparent);
        eraPnm80(2451545.0, tt - 2451545.0, rbpn);
        eraRxp(rbpn, apparent, of_date);
        Tvector4 solar{};
        TSatComputer::Calculate_Solar_Position(jd, solar);
        double p[3] = {solar[0], solar[1], solar[2]};
        const double sep = eraSepp(p, of_date);
        worst = std::max(worst, sep);
        EXPECT_LT(sep, 52.0 * kArcsec) << jd;
        EXPECT_NEAR(solar[3], dist_au * ERFA_DAU / 1000.0, 7e-5 * solar[3]) << jd;
        EXPECT_NEAR(solar[3], eraPm(p), 1e-6);
    }
    EXPECT_GT(worst, 5.0 * kArcsec);  // the theory is not exact: the reference is really independent
}

// A Sun along +x at 1 AU; satellites at an angle δ from the anti-Sun line.
TEST(SatEclipse, ShadowCasesBuiltFromGeometry) {
    const double au = 149597870.0;
    const Tvector4 sol{au, 0, 0, au};
    auto sat_at = [](double r, double delta) {
        return Tvector4{-r * std::cos(delta), r * std::sin(delta), 0.0, r};
    };
    auto sun_radius_seen = [&](const Tvector4& sat) {
        const double dx = au - sat[0], dy = -sat[1];
        return std::asin(696000.0 / std::sqrt(dx * dx + dy * dy));
    };
    double depth = 0;
    // Straight behind the Earth: deepest shadow.
    Tvector4 sat = sat_at(7000.0, 0.0);
    EXPECT_TRUE(TSatComputer::Sat_Eclipsed(sat, sol, depth));
    EXPECT_NEAR(depth, std::asin(kEarthKm / 7000.0) - sun_radius_seen(sat), 1e-12);
    // On the day side, and above the terminator.
    EXPECT_FALSE(TSatComputer::Sat_Eclipsed(sat_at(7000.0, kPi), sol, depth));
    EXPECT_LT(depth, 0.0);
    EXPECT_FALSE(TSatComputer::Sat_Eclipsed(sat_at(7000.0, kPi / 2), sol, depth));
    // Either side of the shadow's edge.
    for (double r : {6800.0, 26560.0, 42164.0}) {
        double edge = std::asin(kEarthKm / r) - sun_radius_seen(sat_at(r, 0.0));
        edge = std::asin(kEarthKm / r) - sun_radius_seen(sat_at(r, edge));
        EXPECT_TRUE(TSatComputer::Sat_Eclipsed(sat_at(r, edge - 1e-7), sol, depth)) << r;
        EXPECT_GT(depth, 0.0);
        EXPECT_FALSE(TSatComputer::Sat_Eclipsed(sat_at(r, edge + 1e-7), sol, depth)) << r;
    }
    // Beyond the umbra's tip (about 1.38 million km) the Sun's disc looks
    // larger than the Earth's: never eclipsed, even straight behind.
    for (double r : {1.5e6, 3e6, 1e7}) EXPECT_FALSE(TSatComputer::Sat_Eclipsed(sat_at(r, 0.0), sol, depth)) << r;
    EXPECT_TRUE(TSatComputer::Sat_Eclipsed(sat_at(1.2e6, 0.0), sol, depth));
}

bool SameBits(const Tvector4& a, const Tvector4& b) { return std::memcmp(a.data(), b.data(), sizeof a) == 0; }

TEST(SatPropagation, RepeatedEvaluationsAgreeBitForBit) {
    const TElemSat sats[] = {NearEarth(), Molniya(), Geostationary(), LowInclinationSynchronous()};
    for (const TElemSat& sat : sats) {
        for (double days : {-3.3, 0.0, 0.25, 17.9}) {
            const double jd = sat.julian_epoch + days;
            TSatComputer fresh, busy;
            Tvector4 p1{}, v1{}, p2{}, v2{};
            ASSERT_TRUE(fresh.SGP_Compute(sat, jd, p1, v1));
            // Other satellites, other epochs (another lunar-solar day) and
            // other times on the same object in between.
            for (const TElemSat& other : sats) {
                Tvector4 p{}, v{};
                busy.SGP_Compute(other, other.julian_epoch + 40.1, p, v);
                busy.SGP_Compute(sat, jd + 0.01, p, v);
            }
            ASSERT_TRUE(busy.SGP_Compute(sat, jd, p2, v2));
            EXPECT_TRUE(SameBits(p1, p2) && SameBits(v1, v2)) << sat.NameSat.str() << " " << days;
        }
    }
}

TEST(SatPropagation, FailureLeavesTheStateUntouched) {
    TSatComputer computer;
    const Tvector4 p0{1, 2, 3, 4}, v0{5, 6, 7, 8};
    for (TElemSat sat : {NearEarth(), Molniya()}) {
        sat.eo = 1.02;  // hyperbolic: √(1 − e²) fails
        Tvector4 pos = p0, vel = v0;
        EXPECT_FALSE(computer.SGP_Compute(sat, sat.julian_epoch + 0.1, pos, vel)) << sat.NameSat.str();
        EXPECT_EQ(pos, p0);
        EXPECT_EQ(vel, v0);
    }
    TElemSat still = NearEarth();
    still.xno = 0.0;  // (XKE/n)^(2/3) of an infinite base
    Tvector4 pos = p0, vel = v0;
    EXPECT_FALSE(computer.SGP_Compute(still, still.julian_epoch, pos, vel));
    EXPECT_EQ(pos, p0);
    // The object stays usable.
    EXPECT_TRUE(computer.SGP_Compute(NearEarth(), NearEarth().julian_epoch, pos, vel));
}

// The resonance states kept at step boundaries change nothing: a year of
// times in any order on one computer gives, bit for bit, what a fresh
// computer gives for each time alone.
TEST(SatPropagation, KeptResonanceStatesGiveTheSameBits) {
    for (const TElemSat& sat : {Molniya(), Geostationary(), LowInclinationSynchronous()}) {
        std::vector<double> times;
        for (int k = 0; k < 120; ++k) times.push_back(((k * 37) % 120 - 20) * 3.0431 * 1440.0 + (k % 7) * 101.3);
        TSatComputer busy;
        for (const double t : times) {
            TSatComputer fresh;
            TElemSat a = sat, b = sat;
            Tvector4 p1{}, v1{}, p2{}, v2{};
            ASSERT_TRUE(fresh.PropagateSDP4(a, t, p1, v1));
            ASSERT_TRUE(busy.PropagateSDP4(b, t, p2, v2));
            EXPECT_TRUE(SameBits(p1, p2) && SameBits(v1, v2)) << sat.NameSat.str() << " " << t;
        }
    }
}

// A time since the epoch that is not finite or absurdly far (an epoch read
// without its point puts "now" 6e12 days on) is refused at once: the
// resonance integration never starts on it.
TEST(SatPropagation, AbsurdTimesSinceTheEpochAreRefusedAtOnce) {
    const double inf = std::numeric_limits<double>::infinity();
    const auto started = std::chrono::steady_clock::now();
    for (const TElemSat& sat : {NearEarth(), Geostationary(), Molniya()}) {
        for (const double t : {std::numeric_limits<double>::quiet_NaN(), inf, -inf, 8.9e15, -8.9e15, 1e12,
                               kSgp4MaxMinutesFromEpoch * 1.001}) {
            TSatComputer computer;
            TElemSat el = sat;
            Tvector4 pos{}, vel{};
            EXPECT_FALSE(el.ideep ? computer.PropagateSDP4(el, t, pos, vel) : computer.PropagateSGP4(el, t, pos, vel))
                << sat.NameSat.str() << " " << t;
            EXPECT_EQ(computer.LastError(), Sgp4Error::TimeSinceEpoch) << sat.NameSat.str() << " " << t;
        }
        // A record whose epoch is not a date at all.
        TElemSat damaged = sat;
        damaged.julian_epoch = std::numeric_limits<double>::quiet_NaN();
        TSatComputer computer;
        Tvector4 pos{}, vel{};
        EXPECT_FALSE(computer.SGP_Compute(damaged, 2461000.5, pos, vel));
        // The last time allowed still evaluates (50 years of resonance steps).
        TElemSat el = sat;
        EXPECT_TRUE(el.ideep ? computer.PropagateSDP4(el, -kSgp4MaxMinutesFromEpoch, pos, vel)
                             : computer.PropagateSGP4(el, 1000.0, pos, vel))
            << Sgp4ErrorText(computer.LastError());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

// Decayed sets give the revised model's errors instead of places inside
// the Earth: the mean eccentricity taken out of range by drag, then the
// radius below the surface.
TEST(SatPropagation, DecayedSetsAreRefusedWithTheRevisedModelsErrors) {
    struct Case {
        TElemSat sat;
        double last_good, refused;
        Sgp4Error error;
    };
    const Case cases[] = {
        {ElementsOf("29141", "1 29141U 85108AA  06170.26783845  .99999999  00000-0  13519-0 0   718",
                    "2 29141  82.4288 273.4882 0015848 277.2124  83.9133 15.93343074  6828"),
         420.0, 440.0, Sgp4Error::Decayed},
        {ElementsOf("28872", "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
                    "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708"),
         50.0, 55.0, Sgp4Error::Decayed},
        {ElementsOf("22312", "1 22312U 93002D   06094.46235912  .99999999  81888-5  49949-3 0  3953",
                    "2 22312  62.1486  77.4698 0308723 267.9229  88.7392 15.95744531 98783"),
         474.2028672, 494.2028672, Sgp4Error::MeanEccentricity},
    };
    for (const Case& c : cases) {
        TSatComputer computer;
        TElemSat el = c.sat;
        const Tvector4 p0{1, 2, 3, 4};
        Tvector4 pos = p0, vel{};
        ASSERT_TRUE(computer.PropagateSGP4(el, c.last_good, pos, vel)) << c.sat.NameSat.str();
        TSatComputer::Convert_Sat_State(pos, vel);
        EXPECT_GT(pos[3], 6378.135) << c.sat.NameSat.str();
        pos = p0;
        EXPECT_FALSE(computer.PropagateSGP4(el, c.refused, pos, vel)) << c.sat.NameSat.str();
        EXPECT_EQ(computer.LastError(), c.error) << c.sat.NameSat.str();
        EXPECT_EQ(pos, p0);
    }
}

// Before the epoch the resonance integrator steps backwards, 720 minutes at
// a time: the orbit runs on smoothly through the epoch and every step.
TEST(SatPropagation, ResonantOrbitRunsSmoothlyThroughTheEpochAndTheSteps) {
    for (const TElemSat& sat : {Molniya(), LowInclinationSynchronous(), Geostationary()}) {
        TSatComputer computer;
        for (double t_min = -2880.0; t_min <= 2880.0; t_min += 720.0) {
            for (double offset : {-1.0 / 60.0, 0.0, 1.0 / 60.0}) {
                const double t = t_min + offset;
                Tvector4 p0{}, v0{}, p1{}, v1{};
                TElemSat a = sat, b = sat;
                ASSERT_TRUE(computer.PropagateSDP4(a, t, p0, v0));
                ASSERT_TRUE(computer.PropagateSDP4(b, t + 1.0 / 60.0, p1, v1));
                TSatComputer::Convert_Sat_State(p0, v0);
                TSatComputer::Convert_Sat_State(p1, v1);
                // One second on: where the velocity takes it, to metres.
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(p1[k], p0[k] + 0.5 * (v0[k] + v1[k]), 0.002) << sat.NameSat.str() << " " << t;
            }
        }
    }
}

// Each computer holds its own working storage: pass searches on separate
// threads give what one thread alone gives.
TEST(SatPropagation, SeparateComputersRunInParallel) {
    const TElemSat sats[] = {NearEarth(), Molniya(), Geostationary(), LowInclinationSynchronous()};
    auto run = [&](int which, std::vector<Tvector4>& out) {
        TSatComputer computer;
        const TElemSat& sat = sats[which];
        for (int i = 0; i < 400; ++i) {
            Tvector4 pos{}, vel{};
            computer.SGP_Compute(sat, sat.julian_epoch - 3.0 + i * 0.02, pos, vel);
            out.push_back(pos);
        }
    };
    std::vector<Tvector4> alone[4], together[4];
    for (int k = 0; k < 4; ++k) run(k, alone[k]);
    {
        std::vector<std::thread> threads;
        for (int k = 0; k < 4; ++k) threads.emplace_back(run, k, std::ref(together[k]));
        for (std::thread& t : threads) t.join();
    }
    for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(together[k].size(), alone[k].size());
        for (std::size_t i = 0; i < alone[k].size(); ++i) EXPECT_TRUE(SameBits(together[k][i], alone[k][i])) << k << " " << i;
    }
}

// The low-inclination node taken from its sine and cosine lands on one of
// two turns: the orbit must not depend on which.
TEST(SatPropagation, LowInclinationNodeOnEitherTurn) {
    for (double node_deg : {269.9, 270.1, 89.9, 359.95, 0.05}) {
        TElemSat a = LowInclinationSynchronous(), b = a;
        a.xnodeo = node_deg * kDeg;
        a.omegao = a.omegao + 0.1 * kDeg;
        b.xnodeo = (node_deg + 0.1) * kDeg;
        TSatComputer computer;
        for (double days : {0.0, 0.3, -0.6}) {
            Tvector4 pa{}, pb{}, v{};
            ASSERT_TRUE(computer.SGP_Compute(a, a.julian_epoch + days, pa, v));
            ASSERT_TRUE(computer.SGP_Compute(b, b.julian_epoch + days, pb, v));
            TSatComputer::Convert_Sat_State(pa, v);
            TSatComputer::Convert_Sat_State(pb, v);
            double d[3] = {pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]};
            // Ω + ω held: the two orbits differ by a tilt of 0.1° at 9.5°.
            EXPECT_LT(eraPm(d), 20.0) << node_deg << " " << days;
        }
    }
}

// An equatorial element set (inclination 0.0000) has a 0/0 in the
// lunar-solar node rate, whose limit is 0.
TEST(SatPropagation, EquatorialDeepSpaceOrbit) {
    TElemSat flat = Geostationary(), tilted = flat;
    flat.f_xincl = 0.0;
    tilted.f_xincl = 1e-7;
    TSatComputer computer;
    for (double days : {0.0, 1.0, 10.0}) {
        Tvector4 pf{}, pt{}, v{};
        ASSERT_TRUE(computer.SGP_Compute(flat, flat.julian_epoch + days, pf, v)) << days;
        ASSERT_TRUE(computer.SGP_Compute(tilted, tilted.julian_epoch + days, pt, v)) << days;
        TSatComputer::Convert_Sat_State(pf, v);
        TSatComputer::Convert_Sat_State(pt, v);
        double d[3] = {pf[0] - pt[0], pf[1] - pt[1], pf[2] - pt[2]};
        EXPECT_LT(eraPm(d), 1.0) << days;
        EXPECT_NEAR(pf[3], 41950.0, 250.0);  // n = 1.00778 rev/day, e = 0.0027
    }
}

// A near-earth element set with an eccentricity of exactly 0 divides by e in
// two drag terms; it must still propagate, next to its e = 1e-7 neighbour.
TEST(SatPropagation, CircularNearEarthOrbit) {
    const char* line1 = "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836";
    const TElemSat circular =
        ElementsOf("CBERS 2", line1, "2 28057  98.4283 247.6961 0000000  88.1964 271.9322 14.35478080140550");
    const TElemSat nearly =
        ElementsOf("CBERS 2", line1, "2 28057  98.4283 247.6961 0000001  88.1964 271.9322 14.35478080140550");
    ASSERT_EQ(circular.eo, 0.0);
    TSatComputer computer;
    for (double days : {0.0, 0.5, 2.0, -1.0}) {
        Tvector4 pc{}, pn{}, v{};
        ASSERT_TRUE(computer.SGP_Compute(circular, circular.julian_epoch + days, pc, v)) << days;
        ASSERT_TRUE(computer.SGP_Compute(nearly, nearly.julian_epoch + days, pn, v)) << days;
        TSatComputer::Convert_Sat_State(pc, v);
        TSatComputer::Convert_Sat_State(pn, v);
        double d[3] = {pc[0] - pn[0], pc[1] - pn[1], pc[2] - pn[2]};
        EXPECT_LT(eraPm(d), 0.005) << days;
    }
}

}  // namespace
}  // namespace zarvik
