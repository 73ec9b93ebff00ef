// Tracking held for as long as it is used: every mount type tracks a place
// for ten minutes of simulated time against two simulated drives whose clock,
// and the program's UTC clock with them, run ten or twenty times the wall
// clock. The
// mount's place is computed here from the drives' encoder counts with ERFA,
// independently of the command thread, and compared with the place synced on.
#include <gtest/gtest.h>

#include <erfa.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>

#include "axis_control/axis/speed_variable.h"
#include "axis_control/runner/sky_geometry.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "platform/clock.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

constexpr double kTrackSec = 600.0;        // ten minutes
constexpr double kBoundArcsec = 30.0;
constexpr double kJD1899 = 2415018.5;

double ErfaLST(TDateTime date, double westLon) { return eraAnp(eraGmst82(kJD1899, date) - westLon); }

struct TLongTrackingCase {
    const char* Name;
    TMountType Mount;
    TGermanSide Side;  // German mounts
    double HourAngleH;  // of the place, hours (west positive)
    // Simulated seconds per wall second, and the command thread's tick in
    // wall milliseconds: some 0.25 s of simulated time, as on Ethernet. The
    // alt-azimuth correction acts at every tick on the error of the last
    // status read: a wall-clock jitter of the ticks, multiplied by the pace,
    // would show as errors of its own, so its clock runs slower, as slow as
    // where it tracks past the zenith (on a computer with all its cores busy
    // a tick half a second late, at ten times the wall clock, left 50").
    double Pace;
    int TickMs;
};
void PrintTo(const TLongTrackingCase& c, std::ostream* os) { *os << c.Name; }

// Drives whose clock, and the program's UTC clock with it, run Pace times the
// wall clock.
class PacedDrivesHarness : public SimulatedDrivesHarness {
protected:
    explicit PacedDrivesHarness(double Pace) : PacedDrivesHarness(std::make_shared<DrivePace>(Pace)) {}
    explicit PacedDrivesHarness(std::shared_ptr<DrivePace> Pace)
        : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)), pace_(std::move(Pace)) {}

    void SetUp() override {
        // The program's UTC clock runs with the drives' from now on.
        using namespace std::chrono;
        const platform::UtcTimePoint start = platform::utcNow();
        const double paceStart = pace_->Now();
        auto pace = pace_;
        clock_ = std::make_unique<platform::ScopedUtcSource>([start, paceStart, pace] {
            return start + duration_cast<nanoseconds>(duration<double>(pace->Now() - paceStart));
        });
        SimulatedDrivesHarness::SetUp();
    }
    void TearDown() override {
        SimulatedDrivesHarness::TearDown();
        clock_.reset();
    }

    // An alt-azimuth mount at that latitude with the correction's shipped
    // gains and no elevation check, its drives powered and phased.
    void useAltazAt(double Lat) {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Altaz_Mount;
            GeneralParameters.Latitude_Rad = Lat;
            GeneralParameters.Enable_ElvChk = false;
            GeneralParameters.AltazTrackSetup.AZ_PID = {0.75, 0.05, 2.0};
            GeneralParameters.AltazTrackSetup.ELV_PID = {0.75, 0.05, 2.0};
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        markPoweredAndPhased();
    }

    // The mount's reference: the place (Ra, Dec) at T0 where the axes stand
    // at counts C1 and C2.
    void referenceAt(TDateTime T0, double Ra, double Dec, double C1, double C2,
                     TGermanSide Side = TReferenceAstro_Pos{}.PierSideRef) {
        TReferenceAstro_Pos ref;
        ref.DateRef = T0;
        ref.Alpha_App = Ra;
        ref.Delta_App = Dec;
        ref.Axes1_Encoder = static_cast<std::int32_t>(C1);
        ref.Axes2_Encoder = static_cast<std::int32_t>(C2);
        ref.PierSideRef = Side;
        runner->SetReferenceAstro_Infos(ref, true);
    }

    std::shared_ptr<DrivePace> pace_;
    std::unique_ptr<platform::ScopedUtcSource> clock_;
};

class LongTracking : public PacedDrivesHarness, public ::testing::WithParamInterface<TLongTrackingCase> {
protected:
    LongTracking() : PacedDrivesHarness(GetParam().Pace) {}
};

// The hour angle (west positive) at which the place of declination Lat
// stands at elevation E, for a site at latitude Lat: sin E = sin² φ + cos² φ cos H.
double HourAngleAtElevation(double E, double Lat) {
    const double s = std::sin(Lat), c = std::cos(Lat);
    return std::acos((std::sin(E) - s * s) / (c * c));
}

TEST_P(LongTracking, PointingErrorStaysWithinThirtyArcsecondsForTenMinutes) {
    const TLongTrackingCase& c = GetParam();
    const double lat = 45.5 * kDegToRad;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = c.Mount;
        GeneralParameters.Latitude_Rad = lat;
        GeneralParameters.Enable_ElvChk = false;
        GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
        GeneralParameters.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        // The alt-azimuth correction with the gains the settings ship with.
        GeneralParameters.AltazTrackSetup.AZ_PID = {0.75, 0.05, 2.0};
        GeneralParameters.AltazTrackSetup.ELV_PID = {0.75, 0.05, 2.0};
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    markPoweredAndPhased();
    storeLastPosition(2.5, 0.6);
    makeRunner();
    runner->TimerPeriodOverrideMs = c.TickMs;
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->SetRefracSpeed(false);

    // Synced on the place with the drives at rest: the place and the counts
    // belong to the same instant.
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] {
        return runner->GlobalStatus.load() == Gstat_Stopped && sim1.axisState(0).velocity == 0.0 &&
               sim2.axisState(0).velocity == 0.0;
    }));
    const bool altaz = c.Mount == Altaz_Mount;
    const double westLon = param.GenParam.Longitude_Rad;
    // 80° high crosses the hour circles a little within an hour of the
    // meridian here (57 min); the equatorial places are 5° from the pole.
    const double ha0 = altaz ? std::copysign(HourAngleAtElevation(80.0 * kDegToRad, lat), c.HourAngleH)
                             : HoursToRad(c.HourAngleH);
    const double dec = altaz ? lat : 85.0 * kDegToRad;
    const TDateTime t0 = NowUTC();
    const double ra = eraAnp(ErfaLST(t0, westLon) - ha0);
    const double c1 = sim1.axisState(0).position, c2 = sim2.axisState(0).position;
    referenceAt(t0, ra, dec, c1, c2, c.Side);
    double az0 = 0.0, el0 = 0.0;
    eraHd2ae(ha0, dec, lat, &az0, &el0);
    if (altaz) {
        ASSERT_NEAR(el0, 80.0 * kDegToRad, 1e-9);
    }
    runner->ReturnSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));

    // The mount's place from the counts: each axis moves its coordinate by
    // its counts from the sync, in its direction (axis 1 against the hour
    // angle in the south, the declination axis mirrored on the pier side
    // other than the one its direction was defined on).
    const double k = kTwoPi / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
    const double s1 = param.HWParam_Axe1.DirPositif ? 1.0 : -1.0;
    const double s2 = (param.HWParam_Axe2.DirPositif ? 1.0 : -1.0) *
                      (c.Mount == Equatorial_GermanMount && c.Side != EastSideOfPier ? -1.0 : 1.0);
    double worst = 0.0, worstAt = 0.0, elapsed = 0.0;
    std::string firstBreach;
    const auto look = [&] {
        const double p1 = sim1.axisState(0).position, p2 = sim2.axisState(0).position;
        const TDateTime t = NowUTC();
        elapsed = (t - t0) * 86400.0;
        const double lst = ErfaLST(t, westLon);
        double sep;
        if (altaz) {
            double azT, elT;
            eraHd2ae(eraAnpm(lst - ra), dec, lat, &azT, &elT);
            const double az = az0 + s1 * (p1 - c1) * k, el = el0 + s2 * (p2 - c2) * k;
            sep = eraSeps(az, el, azT, elT);
        } else {
            const double ha = ha0 + s1 * (p1 - c1) * k, d = dec + s2 * (p2 - c2) * k;
            sep = eraSeps(-ha, d, -(lst - ra), dec);
        }
        const double arcsec = RadToArcsec(sep);
        if (arcsec > worst) {
            worst = arcsec;
            worstAt = elapsed;
        }
        if (arcsec > kBoundArcsec && firstBreach.empty())
            firstBreach = std::to_string(arcsec) + "\" at " + std::to_string(elapsed) + " s";
        return elapsed >= kTrackSec;
    };
    const auto wall = std::chrono::milliseconds(static_cast<long long>(kTrackSec / c.Pace * 1000.0 * 3));
    ASSERT_TRUE(serveUntil(look, wall)) << "only " << elapsed << " s of tracking";
    EXPECT_EQ(firstBreach, "");
    EXPECT_LT(worst, kBoundArcsec) << "at " << worstAt << " s";
    RecordProperty("worst_arcsec", std::to_string(worst));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(runner->ErrorMessage(), "");
    runner->Disconnect();
}

const TLongTrackingCase kLongTrackingCases[] = {
    {"GermanTubeEastAnHourEast", Equatorial_GermanMount, EastSideOfPier, -1.0, 20.0, 12},
    {"GermanTubeWestAnHourEast", Equatorial_GermanMount, WestSideOfPier, -1.0, 20.0, 12},
    {"GermanTubeEastAnHourWest", Equatorial_GermanMount, EastSideOfPier, 1.0, 20.0, 12},
    {"GermanTubeWestAnHourWest", Equatorial_GermanMount, WestSideOfPier, 1.0, 20.0, 12},
    {"ForkAnHourEast", Equatorial_ForkMount, UnknowSideOfPier, -1.0, 20.0, 12},
    {"ForkAnHourWest", Equatorial_ForkMount, UnknowSideOfPier, 1.0, 20.0, 12},
    {"AltAzAnHourEast", Altaz_Mount, UnknowSideOfPier, -1.0, 4.0, 60},
    {"AltAzAnHourWest", Altaz_Mount, UnknowSideOfPier, 1.0, 4.0, 60},
};
INSTANTIATE_TEST_SUITE_P(Mounts, LongTracking, ::testing::ValuesIn(kLongTrackingCases),
                         [](const ::testing::TestParamInfo<TLongTrackingCase>& i) { return std::string(i.param.Name); });

// An alt-azimuth mount restarted with its elevation axis past the zenith
// (the tube 85° high, the axis at 95°): the restart keeps the axis where it
// stands and tracking turns it the way it turns there, the place held within
// 10" for a minute of simulated time, also after a sync there. The place is
// computed from the counts with ERFA, the axis's angle read unfolded (the
// sky place of (A + 180°, 180° − E) is that of (A, E)).
class AltazPastTheZenithTracking : public PacedDrivesHarness {
protected:
    AltazPastTheZenithTracking() : PacedDrivesHarness(kPace) {}
    // Slow enough that a tick late by a busy computer stays a small error.
    static constexpr double kPace = 4.0;
};

TEST_F(AltazPastTheZenithTracking, TheRestartedAndTheSyncedPlaceAreKeptWithinTenArcsecondsForAMinute) {
    constexpr double kSec = 60.0, kBound = 10.0;
    const double lat = 45.5 * kDegToRad;
    useAltazAt(lat);
    // Azimuth 300° (north-west), the axis at 95°: the tube points at
    // azimuth 120°, 85° high.
    const double axisAz = 300.0 * kDegToRad, axisElv = 95.0 * kDegToRad;
    storeLastPosition(axisAz, axisElv);
    makeRunner();
    runner->TimerPeriodOverrideMs = 60;
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->SetRefracSpeed(false);
    const double k = kTwoPi / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
    const double s1 = param.HWParam_Axe1.DirPositif ? 1.0 : -1.0;
    const double s2 = param.HWParam_Axe2.DirPositif ? 1.0 : -1.0;
    const double westLon = param.GenParam.Longitude_Rad;
    // Follows the place (ra, dec) from the axes at (az0, el0) with counts
    // (c1, c2) at t0, for kSec: the worst separation.
    const auto follow = [&](double ra, double dec, double az0, double el0, double c1, double c2, TDateTime t0,
                            std::string& breach) {
        double worst = 0.0, elapsed = 0.0;
        const auto look = [&] {
            const double p1 = sim1.axisState(0).position, p2 = sim2.axisState(0).position;
            const TDateTime t = NowUTC();
            elapsed = (t - t0) * 86400.0;
            double azT, elT;
            eraHd2ae(eraAnpm(ErfaLST(t, westLon) - ra), dec, lat, &azT, &elT);
            const double az = az0 + s1 * (p1 - c1) * k, el = el0 + s2 * (p2 - c2) * k;
            const double arcsec = RadToArcsec(eraSeps(az, el, azT, elT));
            if (arcsec > kBound && breach.empty())
                breach = std::to_string(arcsec) + "\" at " + std::to_string(elapsed) + " s (axis at " +
                         std::to_string(el / kDegToRad) + "°)";
            worst = std::max(worst, arcsec);
            return elapsed >= kSec;
        };
        EXPECT_TRUE(serveUntil(look, std::chrono::milliseconds(static_cast<long long>(kSec / kPace * 3000.0))))
            << "only " << elapsed << " s of tracking";
        return worst;
    };
    // The restart's place, at the counts the drives held as they started.
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    EXPECT_NEAR(astro.HauteurApp, 85.0 * kDegToRad, 0.01);
    {
        // The place resumed on, at the counts of the stored position (the
        // drives have not moved since: they start at rest, the reference
        // taken as they start).
        TReferenceAstro_Pos ref = runner->GetReferenceCal();
        double azT, elT;
        eraHd2ae(eraAnpm(ErfaLST(ref.DateRef, westLon) - ref.Alpha_App), ref.Delta_App, lat, &azT, &elT);
        ASSERT_NEAR(RadToArcsec(eraSeps(axisAz, axisElv, azT, elT)), 0.0, 1.0);
        std::string breach;
        const double worst = follow(ref.Alpha_App, ref.Delta_App, axisAz, axisElv, ref.Axes1_Encoder,
                                    ref.Axes2_Encoder, ref.DateRef, breach);
        EXPECT_EQ(breach, "");
        EXPECT_LT(worst, kBound);
        RecordProperty("restart_worst_arcsec", std::to_string(worst));
    }
    // Synced there with the drives at rest: the axis stays past the zenith.
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] {
        return runner->GlobalStatus.load() == Gstat_Stopped && sim1.axisState(0).velocity == 0.0 &&
               sim2.axisState(0).velocity == 0.0;
    }));
    const TDateTime t0 = NowUTC();
    const double c1 = sim1.axisState(0).position, c2 = sim2.axisState(0).position;
    // The place the axes point at, as they stand: computed here from where
    // the restart put them.
    const TReferenceAstro_Pos ref0 = runner->GetReferenceCal();
    const double az0 = axisAz + s1 * (c1 - ref0.Axes1_Encoder) * k;
    const double el0 = axisElv + s2 * (c2 - ref0.Axes2_Encoder) * k;
    ASSERT_GT(el0, kPi / 2.0);
    double ha = 0.0, dec = 0.0;
    eraAe2hd(az0, el0, lat, &ha, &dec);
    const double ra = eraAnp(ErfaLST(t0, westLon) - ha);
    referenceAt(t0, ra, dec, c1, c2);
    runner->ReturnSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    std::string breach;
    const double worst = follow(ra, dec, az0, el0, c1, c2, t0, breach);
    EXPECT_EQ(breach, "");
    EXPECT_LT(worst, kBound);
    RecordProperty("sync_worst_arcsec", std::to_string(worst));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->Disconnect();
}

// An alt-azimuth mount tracks a place through its culmination a few tenths
// of a degree from the zenith, from 75 s before to 75 s after (of simulated
// time): while the rates the place needs stay within the axes' top speed
// (18 000"/s) the mount keeps it within 10" on the sky; a place passing at
// 89.97° needs up to 20 000"/s for 7 s, the azimuth axis runs at its top
// speed and falls behind, the operator is told, and the mount is back within
// 10" no later than 10 s after the rates are within reach again. The target
// is never given up.
struct TZenithPassCase {
    const char* Name;
    double CulminationDeg;
};
void PrintTo(const TZenithPassCase& c, std::ostream* os) { *os << c.Name; }

class AltazZenithPass : public PacedDrivesHarness, public ::testing::WithParamInterface<TZenithPassCase> {
protected:
    AltazZenithPass() : PacedDrivesHarness(kPace) {}
    // Slow enough that a tick late by a busy computer stays a small error.
    static constexpr double kPace = 4.0;
};

TEST_P(AltazZenithPass, ThePlaceIsKeptWithinTenArcsecondsWhileItsRatesAreWithinReach) {
    // Judged from kSettleSec on: the axes start from rest at hundreds of
    // arcseconds a second.
    constexpr double kHalfSec = 75.0, kBound = 10.0, kBackSec = 10.0, kSettleSec = 15.0;
    const double lat = 45.5 * kDegToRad;
    useAltazAt(lat);
    storeLastPosition(kPi, 80.0 * kDegToRad);
    makeRunner();
    runner->TimerPeriodOverrideMs = 60;
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->SetRefracSpeed(false);
    runner->StopSideralMvt();
    ASSERT_TRUE(serveUntil([&] {
        return runner->GlobalStatus.load() == Gstat_Stopped && sim1.axisState(0).velocity == 0.0 &&
               sim2.axisState(0).velocity == 0.0;
    }));
    // Culminating south of the zenith, a minute of hour angle from now.
    const double dec = lat - (90.0 - GetParam().CulminationDeg) * kDegToRad;
    const double westLon = param.GenParam.Longitude_Rad;
    const double ha0 = -kHalfSec * kEarthRotationRadPerSec;
    const TDateTime t0 = NowUTC();
    const double ra = eraAnp(ErfaLST(t0, westLon) - ha0);
    const double c1 = sim1.axisState(0).position, c2 = sim2.axisState(0).position;
    referenceAt(t0, ra, dec, c1, c2);
    double az0 = 0.0, el0 = 0.0;
    eraHd2ae(ha0, dec, lat, &az0, &el0);
    runner->ReturnSideralMvt();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));

    const double k = kTwoPi / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
    const double s1 = param.HWParam_Axe1.DirPositif ? 1.0 : -1.0;
    const double s2 = param.HWParam_Axe2.DirPositif ? 1.0 : -1.0;
    const double reach = runner->Axis(1)->MaxSpeedArcsecPerSec();
    double worstInReach = 0.0, elapsed = 0.0, lastOutOfReach = -1.0;
    std::string breach;
    bool told = false, lost = false;
    const auto look = [&] {
        const double p1 = sim1.axisState(0).position, p2 = sim2.axisState(0).position;
        const TDateTime t = NowUTC();
        elapsed = (t - t0) * 86400.0;
        const double ha = eraAnpm(ErfaLST(t, westLon) - ra);
        double azT, elT;
        eraHd2ae(ha, dec, lat, &azT, &elT);
        const double az = az0 + s1 * (p1 - c1) * k, el = el0 + s2 * (p2 - c2) * k;
        const double arcsec = RadToArcsec(eraSeps(az, el, azT, elT));
        // The azimuth rate the place needs now.
        double azRate = 0.0, elRate = 0.0;
        AltazRatesOfPlace(ha, dec, lat, azRate, elRate);
        if (std::fabs(azRate) > reach) lastOutOfReach = elapsed;
        TSpeedVariableInfos speeds;
        runner->RetrieveVarSpeed(speeds);
        told = told || speeds.Note == TTrackingNote::OutOfReach;
        lost = lost || speeds.Note == TTrackingNote::TargetLost;
        const bool judged = elapsed > kSettleSec && (lastOutOfReach < 0.0 || elapsed > lastOutOfReach + kBackSec);
        if (judged) {
            worstInReach = std::max(worstInReach, arcsec);
            if (arcsec > kBound && breach.empty())
                breach = std::to_string(arcsec) + "\" at " + std::to_string(elapsed) + " s, " +
                         std::to_string(elT * kRadToDeg) + "° high";
        }
        return elapsed >= 2.0 * kHalfSec;
    };
    ASSERT_TRUE(serveUntil(look, std::chrono::milliseconds(static_cast<long long>(2.0 * kHalfSec / kPace * 3000.0))))
        << "only " << elapsed << " s of tracking";
    EXPECT_EQ(breach, "");
    EXPECT_LT(worstInReach, kBound);
    EXPECT_FALSE(lost);
    EXPECT_EQ(told, lastOutOfReach >= 0.0);
    RecordProperty("worst_arcsec", std::to_string(worstInReach));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    runner->Disconnect();
}

const TZenithPassCase kZenithPassCases[] = {
    {"At89_5", 89.5}, {"At89_7", 89.7}, {"At89_9", 89.9}, {"At89_97BeyondReachForSevenSeconds", 89.97}};
INSTANTIATE_TEST_SUITE_P(Culminations, AltazZenithPass, ::testing::ValuesIn(kZenithPassCases),
                         [](const ::testing::TestParamInfo<TZenithPassCase>& i) { return std::string(i.param.Name); });

}  // namespace
}  // namespace zarvik::test
