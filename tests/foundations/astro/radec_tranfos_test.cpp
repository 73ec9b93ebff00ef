// J2000 to observed place: each step against an independent reference, the
// whole chain against an ERFA/PAL chain, and the inverse against the forward.
#include "foundations/astro/radec_tranfos.h"

#include <erfa.h>
#include <gtest/gtest.h>
#include <star/pal.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundations/astro/angle_units.h"
#include "foundations/astro/precession_nutation.h"

namespace zarvik {
namespace {

// One milliarcsecond in radians; 1000 * kMas in the tolerances below is one arcsecond.
constexpr double kMas = 4.84813681109536e-9;
// Date-time of JD 2451545.0 (2000-01-01 12:00 UTC).
constexpr TDateTime kJ2000DateTime = 36526.5;

// Longitude counts positive to the west, so the default −7.3 is a site 7.3° east. The second group
// is the weather, with the temperature in °C and then the pressure; the refraction test below
// repeats these same numbers, so the two must change together.
TRADECtranfos MakeSite(double lat_deg = 47.5, double lon_west_deg = -7.3, double height = 420.0) {
    return TRADECtranfos({lat_deg * kDegToRad, lon_west_deg * kDegToRad, height}, {8.0, 965.0, 0.55, 0.6});
}

// Tests switch every step off and then one back on, so that a disagreement can only come from the
// step under test.
void AllSwitches(TRADECtranfos& t, bool on) {
    t.Precession_Active = t.Nutation_Active = t.Refraction_Active = t.Diurnal_Active = on;
}

TEST(TRADECtranfos, SiteGeometryMatchesTheReferenceEllipsoid) {
    // The series describe the ellipsoid of radius 6378160 m and flattening
    // 1/298.25.
    for (double lat_deg : {-89.0, -60.0, -33.3, 0.0, 12.0, 45.0, 71.0, 89.9}) {
        for (double h : {0.0, 2400.0}) {
            const TRADECtranfos t = MakeSite(lat_deg, 0.0, h);
            double xyz[3];
            ASSERT_EQ(eraGd2gce(6378160.0, 1.0 / 298.25, 0.0, lat_deg * kDegToRad, h, xyz), 0);
            // Distance_centre_terre is expressed in equatorial radii, hence the division below.
            // Its tolerance of 2e-8 corresponds to about 0.13 m at the site.
            const double rho = std::hypot(xyz[0], xyz[1], xyz[2]);
            // The latitude is that of the ellipsoid's surface under the site.
            if (h == 0.0) {
                EXPECT_NEAR(t.geocentric_Latitude, std::atan2(xyz[2], std::hypot(xyz[0], xyz[1])), 0.01 * 1000 * kMas)
                    << lat_deg;
            }
            EXPECT_NEAR(t.Distance_centre_terre, rho / 6378160.0, 2e-8) << lat_deg;
        }
    }
    EXPECT_EQ(MakeSite().temp_lapse_rate_troposphere, 0.0065);
}

// The comparison is exact on purpose: with all steps off the coordinates must come back bit for
// bit, which even a harmless trip through a unit vector and back would not guarantee.
TEST(TRADECtranfos, StartsWithEveryStepSwitchedOnAndAllOffIsTheIdentity) {
    TRADECtranfos t = MakeSite();
    EXPECT_TRUE(t.Precession_Active && t.Nutation_Active && t.Refraction_Active && t.Diurnal_Active);
    AllSwitches(t, false);
    for (const auto& [ra, dec] : {std::pair{0.0, 0.0}, {1.3, -0.4}, {6.2, 1.5}}) {
        const TEquatorialPlace f = t.ConvertRADEC2000_to_RADECobs(45000.25, ra, dec);
        EXPECT_EQ(f.RA, ra);
        EXPECT_EQ(f.Dec, dec);
        const TEquatorialPlace b = t.ConvertRADECobs_to_RADEC2000(45000.25, ra, dec);
        EXPECT_EQ(b.RA, ra);
        EXPECT_EQ(b.Dec, dec);
    }
}

TEST(TRADECtranfos, PrecessionMatchesIau1976AndIsTheIdentityAtJ2000) {
    TRADECtranfos t = MakeSite();
    AllSwitches(t, false);
    t.Precession_Active = true;
    const TEquatorialPlace same = t.ConvertRADEC2000_to_RADECobs(kJ2000DateTime, 2.5, 0.3);
    EXPECT_EQ(same.RA, 2.5);
    EXPECT_EQ(same.Dec, 0.3);
    for (TDateTime date : {20000.125, 41000.5, 52000.75, 60000.0}) {
        double p[3][3];
        eraPmat76(JulianDate(date), 0.0, p);
        for (const auto& [ra, dec] : {std::pair{0.0, 0.0}, {1e-9, 0.7}, {3.1, -1.2}, {5.9, 1.5}}) {
            double v[3], w[3], ra_ref, dec_ref;
            eraS2c(ra, dec, v);
            eraRxp(p, v, w);
            eraC2s(w, &ra_ref, &dec_ref);
            const TEquatorialPlace f = t.ConvertRADEC2000_to_RADECobs(date, ra, dec);
            // The first date lies before J2000, where the star at right ascension 0 precesses to a
            // slightly negative angle. It has to come out just below a full turn instead.
            EXPECT_GE(f.RA, 0.0);
            EXPECT_LT(f.RA, kTwoPi);
            // The angular separation is compared, not the coordinates: right ascensions on either
            // side of 0 differ by nearly a full turn, and close to the pole a tiny displacement is
            // a large change of right ascension.
            EXPECT_LT(eraSeps(f.RA, f.Dec, ra_ref, dec_ref), 1e-12) << date << " " << ra;
        }
    }
}

TEST(TRADECtranfos, LongTermPrecessionGoesThereAndBack) {
    const TRADECtranfos t = MakeSite();
    // The first date is half a day short of two Julian centuries after J2000 (73049.5 of 73050
    // days), right beside the switch to the long-term precession. The other two lie about 4
    // centuries before and 10 after.
    for (double jd : {2524594.5, 2305000.5, 2816000.25}) {
        for (const auto& [ra, dec] : {std::pair{0.2, 0.1}, {4.0, -1.3}, {2.2, 1.55}}) {
            const TEquatorialPlace there = t.Precession_Apply_J2000ref(ra, dec, jd, false);
            // The place must really have moved, by more than one arcsecond; otherwise two calls
            // that do nothing would pass the round trip.
            EXPECT_GT(eraSeps(there.RA, there.Dec, ra, dec), 1000.0 * kMas);
            const TEquatorialPlace back = t.Precession_Apply_J2000ref(there.RA, there.Dec, jd, true);
            EXPECT_LT(eraSeps(back.RA, back.Dec, ra, dec), 1e-9) << jd;
        }
    }
}

TEST(ApplyNutation, FirstOrderShiftFollowsTheFullRotation) {
    // The place is shifted to first order with a fixed obliquity; away from
    // the poles it follows the full rotation of the same theory to a few mas.
    for (double jd : {2440000.5, 2451545.0, 2460000.25, 2470000.75}) {
        const TNutation n = ComputeNutation(jd);
        double m[3][3];
        eraNutm80(jd, 0.0, m);
        // The grid stops at about 60° of declination because the neglected second-order terms grow
        // with its tangent, and the 5 mas bound would not hold near the poles.
        for (double dec = -1.05; dec <= 1.05; dec += 0.15) {
            for (double ra = 0.1; ra < kTwoPi; ra += 0.4) {
                // ApplyNutation changes its arguments in place, so it works on copies; ra and dec
                // must stay untouched for the reference rotation.
                double r = ra, d = dec;
                ApplyNutation(r, d, n.DeltaPsi, n.DeltaEps, true);
                double v[3], w[3], r_ref, d_ref;
                eraS2c(ra, dec, v);
                eraRxp(m, v, w);
                eraC2s(w, &r_ref, &d_ref);
                EXPECT_LT(eraSeps(r, d, r_ref, d_ref), 5.0 * kMas) << jd << " " << ra << " " << dec;
            }
        }
    }
}

TEST(AddDeclinationFolded, FoldsOverEitherPole) {
    struct Case {
        double ra, delta, dec, ra_out, dec_out;
    };
    const Case cases[] = {
        {1.0, 0.1, 0.2, 1.0, 0.3},
        {0.5, 0.2, 1.5, 0.5 + kPi, kPi - 1.7},
        {5.0, -0.3, -1.4, 5.0 + kPi - kTwoPi, -kPi + 1.7},
        {4.0, 0.0, kPi / 2, 4.0, kPi / 2},
    };
    for (const Case& c : cases) {
        double ra = c.ra;
        EXPECT_NEAR(AddDeclinationFolded(ra, c.delta, c.dec), c.dec_out, 1e-15);
        EXPECT_NEAR(ra, c.ra_out, 1e-15);
    }
}

TEST(ApplyNutation, AStarNextToThePoleCrossesIt) {
    // 0.02" from the north pole, pushed 10" further north.
    double ra = kPi / 2, dec = kPi / 2 - 1e-7;
    // At right ascension 90° the whole change of obliquity goes into declination, and its effect
    // on right ascension, multiplied by a tangent of about 1e7 here, vanishes with the cosine. The
    // sum overshoots the pole by 5e-5 − 1e-7, so the star ends that far down the other side, at
    // 270°.
    ApplyNutation(ra, dec, 0.0, 5e-5, true);
    EXPECT_LE(dec, kPi / 2);
    EXPECT_NEAR(dec, kPi / 2 - 5e-5 + 1e-7, 1e-12);
    EXPECT_NEAR(ra, 3 * kPi / 2, 1e-9);
    // Exactly at the pole only the declination moves.
    double ra_pole = 1.0, dec_pole = -kPi / 2;
    ApplyNutation(ra_pole, dec_pole, 8e-5, 4e-5, true);
    // The tangent of the declination is enormous at the pole, so the right ascension is only
    // required to stay a finite angle within one turn.
    EXPECT_TRUE(std::isfinite(ra_pole));
    EXPECT_GE(ra_pole, 0.0);
    EXPECT_LT(ra_pole, kTwoPi);
    EXPECT_GE(dec_pole, -kPi / 2);
}

TEST(ApplyDiurnalAberration, MatchesTheObserverVelocityAndSparesThePoles) {
    const TRADECtranfos t = MakeSite(-31.0, 0.0, 1800.0);
    // The site's speed in units of the speed of light. It scales with the distance from the
    // Earth's axis, which is the geocentric distance times the cosine of the geocentric latitude,
    // not of the geodetic one.
    const double k = t.Distance_centre_terre * 1.5472e-6 * std::cos(t.geocentric_Latitude);
    for (double lst : {0.3, 2.9, 5.0}) {
        for (double dec = -1.4; dec <= 1.4; dec += 0.35) {
            for (double ra = 0.0; ra < kTwoPi; ra += 0.9) {
                // Apparent direction: the unit vector plus the site's velocity
                // in units of the speed of light, eastward at the sidereal time.
                double v[3];
                eraS2c(ra, dec, v);
                // The velocity points to the east point of the horizon, at right ascension lst +
                // 90° on the equator, hence (−sin, cos, 0): the third component does not change.
                double w[3] = {v[0] - k * std::sin(lst), v[1] + k * std::cos(lst), v[2]};
                double r_ref, d_ref;
                eraC2s(w, &r_ref, &d_ref);
                double r = ra, d = dec;
                t.ApplyDiurnalAberration(true, r, d, lst);
                EXPECT_LT(eraSeps(r, d, r_ref, d_ref), 0.01 * kMas);
                // Starts from the displaced r and d left by the call above, so this checks that
                // false undoes what true did.
                t.ApplyDiurnalAberration(false, r, d, lst);
                EXPECT_LT(eraSeps(r, d, ra, dec), 1e-12);
            }
        }
    }
    for (double pole : {kPi / 2, -kPi / 2}) {
        double ra = 2.0, dec = pole;
        t.ApplyDiurnalAberration(true, ra, dec, 0.7);
        // The shift in right ascension goes as 1/cos(dec), which explodes at a pole; the value has
        // to be left exactly as it was.
        EXPECT_EQ(ra, 2.0);
    }
}

TEST(TRADECtranfos, RefractionOfTrueAndObservedElevationsAreInverse) {
    const TRADECtranfos t = MakeSite();
    EXPECT_EQ(t.RefractionForTrueElevation(kPi / 2), 0.0);
    EXPECT_EQ(t.RefractionForObservedElevation(kPi / 2), 0.0);
    // At 45° the tangent of the zenith distance is 1, so the fast formula A tan z + B tan³ z
    // reduces to A + B.
    EXPECT_NEAR(t.RefractionForObservedElevation(kPi / 4), t.RefA + t.RefB, 1e-15);
    // Elevations grow by a factor of 1.3, from 0.3° to about 74°, which puts most of the samples
    // low down, where refraction changes fastest.
    for (double el_deg = 0.3; el_deg < 90.0; el_deg *= 1.3) {
        const double h = el_deg * kDegToRad;
        const double r = t.RefractionForTrueElevation(h);
        EXPECT_GT(r, 0.0) << el_deg;
        // The observed elevation is the true one plus its refraction, so asking for the refraction
        // at h + r must return the same r.
        EXPECT_NEAR(t.RefractionForObservedElevation(h + r), r, 1e-10) << el_deg;
    }
    // Near the horizon the integral itself is used, with the object's weather.
    const double z = 88.0 * kDegToRad;
    EXPECT_DOUBLE_EQ(t.RefractionForObservedElevation(kPi / 2 - z),
                     RefractionIntegral(z, 420.0, 8.0 + 273.1, 965.0, 0.55, 0.6, t.geocentric_Latitude, 0.0065, 1e-8));
}

TEST(TRADECtranfos, RefractionLeavesPointsAtOrBelowTheHorizonAlone) {
    const TRADECtranfos t = MakeSite(47.5);
    // The first point is on the meridian at 90 − 47.5 − 45.8 ≈ −3.3° of elevation, the second
    // about 48° below the horizon.
    const double lst = 1.0;
    // Declination far south of what rises at 47.5° north.
    for (const auto& [ra, dec] : {std::pair{1.0, -0.8}, {4.0, -0.1}}) {
        const TRefractionStep a = t.ApplyRefraction(ra, dec, lst);
        EXPECT_EQ(a.RA, ra);
        EXPECT_EQ(a.Dec, dec);
        EXPECT_EQ(a.Refraction, 0.0);
        EXPECT_LE(a.UnrefractedElevation, 0.0);
        const TRefractionStep b = t.RemoveRefraction(ra, dec, lst);
        EXPECT_EQ(b.RA, ra);
        EXPECT_EQ(b.Dec, dec);
        EXPECT_EQ(b.Refraction, 0.0);
        double sra = 0.0, sdec = 0.0;
        // This call takes an hour angle, sidereal time minus right ascension, where the two above
        // take the right ascension and the sidereal time.
        t.ProvideSpeedRefract(lst - ra, dec, sra, sdec);
        EXPECT_EQ(sra, 0.0);
        EXPECT_EQ(sdec, 0.0);
    }
    // Above the horizon it lifts the point by the refraction, azimuth unchanged.
    const TRefractionStep a = t.ApplyRefraction(1.2, 0.5, lst);
    double az = 0.0, el = 0.0;
    eraHd2ae(lst - 1.2, 0.5, 47.5 * kDegToRad, &az, &el);
    EXPECT_NEAR(a.UnrefractedElevation, el, 1e-13);
    EXPECT_NEAR(a.Azimuth, az, 1e-13);
    EXPECT_NEAR(a.RefractedElevation, el + t.RefractionForTrueElevation(el), 1e-13);
    double ha_obs = 0.0, dec_obs = 0.0;
    eraAe2hd(az, a.RefractedElevation, 47.5 * kDegToRad, &ha_obs, &dec_obs);
    EXPECT_NEAR(a.Dec, dec_obs, 1e-13);
    // The two right ascensions may differ by whole turns; the remainder folds the difference into
    // ±π, so 2π counts as 0.
    EXPECT_NEAR(std::remainder(a.RA - (lst - ha_obs), kTwoPi), 0.0, 1e-13);
}

TEST(TRADECtranfos, SiderealTimeOfTruePlacesIsTheApparentOne) {
    TRADECtranfos t = MakeSite();
    const TDateTime date = 47123.625;
    const double mean = LocalSiderealTime(date, TWestLongitude{t.InitparamConstant_RADECtranfos.geodetic_Longitude});
    // True places are counted from the true equinox, so their sidereal time is the mean one plus
    // the equation of the equinoxes. With nutation off no such term may be added, and the mean
    // time must come back exactly.
    const double eqeq = eraEqeq94(JulianDate(date), 0.0);
    EXPECT_NEAR(std::remainder(t.SiderealTimeForPlaces(date) - mean - eqeq, kTwoPi), 0.0, 3 * kMas);
    t.Nutation_Active = false;
    EXPECT_EQ(t.SiderealTimeForPlaces(date), mean);
}

// The same chain assembled from ERFA and PAL: IAU 1976 precession, the full
// IAU 1980 nutation rotation, the site's velocity, and refraction from the
// fast formula (for points high enough that it alone applies).
TEquatorialPlace ReferenceChain(const TRADECtranfos& t, TDateTime date, double ra, double dec) {
    const double jd = JulianDate(date);
    double p[3][3], n[3][3], v[3], w[3], x[3];
    // The order matters: precession takes J2000 to the mean equator of date, nutation takes that
    // to the true equator, and only then come the site's velocity and the refraction. Rotations do
    // not commute, so swapping the first two would give another place.
    eraPmat76(jd, 0.0, p);
    eraNutm80(jd, 0.0, n);
    eraS2c(ra, dec, v);
    eraRxp(p, v, w);
    eraRxp(n, w, x);
    // Day number 0 is JD 2415018.5. Whole days and the fraction are passed separately to keep the
    // time of day precise, and the longitude is subtracted because it counts positive to the west.
    const double days = std::floor(date);
    const double last = eraAnp(eraGmst82(2415018.5 + days, date - days) + eraEqeq94(jd, 0.0) -
                               t.InitparamConstant_RADECtranfos.geodetic_Longitude);
    const double k = t.Distance_centre_terre * 1.5472e-6 * std::cos(t.geocentric_Latitude);
    double y[3] = {x[0] - k * std::sin(last), x[1] + k * std::cos(last), x[2]};
    double ra_app, dec_app;
    eraC2s(y, &ra_app, &dec_app);
    const double phi = t.InitparamConstant_RADECtranfos.geodetic_Latitude;
    double az, el;
    // Refraction acts in the vertical plane: the place is turned to azimuth and elevation, only
    // the zenith distance changes, and the way back uses the same azimuth and sidereal time.
    eraHd2ae(last - ra_app, dec_app, phi, &az, &el);
    double zr;
    palRefz(kPi / 2 - el, t.RefA, t.RefB, &zr);
    double ha_obs, dec_obs;
    eraAe2hd(az, kPi / 2 - zr, phi, &ha_obs, &dec_obs);
    return {eraAnp(last - ha_obs), dec_obs};
}

TEST(TRADECtranfos, WholeChainAgreesWithAnIndependentChain) {
    for (double lat : {47.5, -33.9, 5.0}) {
        const TRADECtranfos t = MakeSite(lat, -20.0, 900.0);
        for (TDateTime date : {40000.2, 46000.81, 51544.5, 58000.33}) {
            for (double ra = 0.05; ra < kTwoPi; ra += 0.23) {
                for (double dec = -1.3; dec <= 1.3; dec += 0.2) {
                    const double last = t.SiderealTimeForPlaces(date);
                    // The sine of the elevation is compared with sin 20°. It is worked out from
                    // the J2000 place, which precession over these dates displaces by less than a
                    // degree, so the cut is approximate but stays well above the horizon.
                    if (std::sin(dec) * std::sin(lat * kDegToRad) +
                            std::cos(dec) * std::cos(lat * kDegToRad) * std::cos(last - ra) <
                        std::sin(20.0 * kDegToRad))
                        continue;  // too low for the fast formula
                    const TEquatorialPlace ours = t.ConvertRADEC2000_to_RADECobs(date, ra, dec);
                    const TEquatorialPlace ref = ReferenceChain(t, date, ra, dec);
                    // First-order nutation with a fixed obliquity: a few mas.
                    EXPECT_LT(eraSeps(ours.RA, ours.Dec, ref.RA, ref.Dec), 8.0 * kMas)
                        << lat << " " << date << " " << ra << " " << dec;
                }
            }
        }
    }
}

// No elevation cut is made, so points under the horizon run through as well; refraction leaves
// them alone in both directions. The bound of 1e-9 rad, about 0.2 mas, is tighter than the few mas
// between first-order nutation and the full rotation, so the inverse has to undo the very same
// first-order step.
TEST(TRADECtranfos, ForwardThenInverseClosesEverywhereAboveTheHorizon) {
    for (double lat : {51.0, -24.6, 0.0, 78.0}) {
        const TRADECtranfos t = MakeSite(lat, 110.0, 2400.0);
        for (TDateTime date : {30000.75, 45000.4, 60000.123, 109576.0 /* JD 2524594.5 */}) {
            for (double ra = 0.0; ra < kTwoPi; ra += 0.31) {
                for (double dec = -1.5; dec <= 1.5; dec += 0.1) {
                    const TEquatorialPlace obs = t.ConvertRADEC2000_to_RADECobs(date, ra, dec);
                    const TEquatorialPlace back = t.ConvertRADECobs_to_RADEC2000(date, obs.RA, obs.Dec);
                    EXPECT_LT(eraSeps(back.RA, back.Dec, ra, dec), 1e-9) << lat << " " << date << " " << ra << " " << dec;
                }
            }
        }
    }
}

// Drift rates by the same finite difference, built from ERFA's coordinate
// turns and PAL's fast refraction formula.
void ReferenceDrift(const TRADECtranfos& t, double ha, double dec, double& rate_ra, double& rate_dec) {
    const double phi = t.InitparamConstant_RADECtranfos.geodetic_Latitude;
    // The angle the Earth turns in one second, about 15.04". As the two samples are one second
    // apart, their difference in arcseconds is already a rate per second.
    const double step = kTwoPi / 86164.09;
    double ha_obs[2], dec_obs[2];
    for (int i = 0; i < 2; ++i) {
        double az, el, zr;
        eraHd2ae(ha + i * step, dec, phi, &az, &el);
        palRefz(kPi / 2 - el, t.RefA, t.RefB, &zr);
        eraAe2hd(az, kPi / 2 - zr, phi, &ha_obs[i], &dec_obs[i]);
    }
    // The step itself is subtracted so that only the part due to refraction remains, and the
    // remainder removes the whole turn that appears when the observed hour angle passes ±π between
    // the samples.
    rate_ra = RadToArcsec(std::remainder(ha_obs[1] - ha_obs[0] - step, kTwoPi));
    rate_dec = RadToArcsec(dec_obs[1] - dec_obs[0]);
}

TEST(ProvideSpeedRefract, MatchesAnIndependentFiniteDifference) {
    const TRADECtranfos t = MakeSite(44.0);
    for (double ha = -2.5; ha <= 2.5; ha += 0.25) {
        for (double dec = -0.2; dec <= 1.4; dec += 0.2) {
            double az, el;
            eraHd2ae(ha, dec, 44.0 * kDegToRad, &az, &el);
            // Low points are skipped because the reference uses the fast refraction formula alone.
            if (el < 20.0 * kDegToRad) continue;
            double ra_rate = 0.0, dec_rate = 0.0, ra_ref = 0.0, dec_ref = 0.0;
            t.ProvideSpeedRefract(ha, dec, ra_rate, dec_rate);
            ReferenceDrift(t, ha, dec, ra_ref, dec_ref);
            EXPECT_NEAR(ra_rate, ra_ref, 1e-6) << ha << " " << dec;
            EXPECT_NEAR(dec_rate, dec_ref, 1e-6) << ha << " " << dec;
        }
    }
}

TEST(ProvideSpeedRefract, NoFullTurnWhereTheHourAngleWraps) {
    // East of the meridian at about −6 h the hour angle read back from the
    // horizon jumps by a whole turn; every one-second step across it must
    // still give a drift of a fraction of an arcsecond per second.
    const TRADECtranfos t = MakeSite(50.0);
    // Starting points are half a second apart while each drift spans a full second, so the
    // intervals overlap and the jump near −π/2 ≈ −1.571 cannot fall between two of them.
    const double step = kTwoPi / 86164.09 / 2.0;
    double worst = 0.0;
    for (double ha = -1.59; ha < -1.55; ha += step) {
        double ra_rate = 0.0, dec_rate = 0.0;
        t.ProvideSpeedRefract(ha, 0.6, ra_rate, dec_rate);
        worst = std::max(worst, std::fabs(ra_rate));
        EXPECT_LT(std::fabs(dec_rate), 1.0);
    }
    // Rules out a pass with no drift at all. A whole turn left in the difference would show as
    // 1,296,000" per second, far over the limit below.
    EXPECT_GT(worst, 0.0);
    EXPECT_LT(worst, 1.0);
}

// Weather that is not a number (a faulty sensor the caller did not catch)
// gives no refraction and no drift: never an exception on the timer thread.
TEST(ProvideSpeedRefract, WeatherThatIsNotANumberGivesNoDrift) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Puts the NaN in one of the first three fields at a time, so each is shown to be enough on
    // its own to stop the drift.
    const TInitparamVariables_RADECtranfos weathers[] = {
        {nan, 1013.0, 0.5, 0.6}, {10.0, nan, 0.5, 0.6}, {10.0, 1013.0, nan, 0.6}};
    for (const auto& w : weathers) {
        const TRADECtranfos t({47.5 * kDegToRad, -7.3 * kDegToRad, 420.0}, w);
        for (double dec : {0.6, (47.5 - 89.0) * kDegToRad}) {  // high, and 1° above the horizon
            // Starting from 9 shows that the zeros are written by the call and are not left over
            // from the initial values.
            double ra_rate = 9.0, dec_rate = 9.0;
            EXPECT_NO_THROW(t.ProvideSpeedRefract(0.3, dec, ra_rate, dec_rate));
            EXPECT_EQ(ra_rate, 0.0);
            EXPECT_EQ(dec_rate, 0.0);
        }
    }
}

}  // namespace
}  // namespace zarvik
