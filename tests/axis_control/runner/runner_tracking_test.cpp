// Tracking over two recording drives: the start that ends tracking, the sky
// position of the status read against ERFA, the ten-step velocity sequence,
// the guide-pulse try-lock, failed rate computations, the drive power-loss
// check and the limit actions.
#include "tests/support/source_path.h"
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <erfa.h>

#include <atomic>
#include <filesystem>
#include <cmath>
#include <numeric>

#include "../axis/fake_axis_drive.h"
#include "axis_control/runner/sky_geometry.h"
#include "axis_control/runner/tracked_object_rate.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/ephemeris/ephemerids.h"
#include "foundations/settings/stored_positions.h"
#include "platform/clock.h"
#include "runner_fixture.h"

namespace zarvik::test {
namespace {

constexpr double kJD1899 = 2415018.5;

double ErfaLST(double date, double westLon) { return eraAnp(eraGmst82(kJD1899, date) - westLon); }

platform::UtcTimePoint TimePointOf(double date) {
    return platform::UtcTimePoint(std::chrono::nanoseconds(static_cast<long long>((date - 25569.0) * 86400e9)));
}

class TrackingOnFakes : public RunnerHarness {
protected:
    // The start-up resumes on the last known position kept in the settings
    // store, which outlives a test in the same process: each test starts from
    // the store's own defaults (east side, counts 0) unless it stores its own,
    // not from the side and counts an earlier test left behind.
    void SetUp() override {
        RunnerHarness::SetUp();
        Tinfos_Astro_Positionner fresh;
        fresh.DateUTC = NowUTC();
        fresh.GermanSideCurrent = EastSideOfPier;
        fresh.AzimuthAppBeforePOM = kPi;
        fresh.HauteurAppBeforePOM = kHalfPi;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, fresh);
    }
    TDriveFactory factory() {
        return [this](int n) {
            auto d = std::make_unique<FakeAxisDrive>();
            d->resetOccured = false;
            d->phased = true;
            if (prepare) prepare(*d, n);
            (n == 1 ? d1 : d2).store(d.get());
            return d;
        };
    }
    void setSite(double lat, TMountType mount) {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Latitude_Rad = lat;
        GeneralParameters.MounType = mount;
        param.GenParam = GeneralParameters;
        PublishRecords();
    }
    void start(int periodMs = 20, double rateSec = 0.05) {
        makeRunner(factory());
        runner->TimerPeriodOverrideMs = periodMs;
        runner->RateUpdatePeriodSec = rateSec;
        runner->PostToMainForm = [this](std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
            std::lock_guard g(lock);
            posted.push_back({msg, w, l});
            if (msg == WM_DISPLAY_ERROR_TEXT)
                if (auto t = TakePendingErrorText()) shownErrors.push_back(*t);
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
    }
    std::vector<double> direct(FakeAxisDrive* d) {
        std::vector<double> out;
        for (const auto& c : d->calls())
            if (c.name == "SetVelocityDirect") out.push_back(c.args[0]);
        return out;
    }
    std::size_t postedCount(std::uint32_t msg) {
        std::lock_guard g(lock);
        return static_cast<std::size_t>(
            std::count_if(posted.begin(), posted.end(), [&](const auto& p) { return std::get<0>(p) == msg; }));
    }
    // Raw drive velocity of a rate in arcseconds per second for these axes (fake drive units).
    static double RawOf(double asec) { return 102.4e-6 * asec / (1296000.0 / 96e6) * 65536.0; }
    bool ended() {
        return serveUntil([&] { return runner->Finished(); });
    }
    std::size_t countOf(const std::string& what) {
        const auto v = eventList();
        return static_cast<std::size_t>(std::count(v.begin(), v.end(), what));
    }

    std::function<void(FakeAxisDrive&, int)> prepare;
    std::atomic<FakeAxisDrive*> d1{nullptr}, d2{nullptr};
    std::vector<std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>> posted;
};

TEST_F(TrackingOnFakes, ResumeEndsTrackingAtTheSiderealRateInBothHemispheres) {
    for (double lat : {0.8, -0.6}) {
        SCOPED_TRACE(lat);
        setSite(lat, Equatorial_GermanMount);
        events.clear();
        allStarted.ResetEvent();
        start(250, 3.0);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        EXPECT_EQ(eventListOnceItHas(3), (std::vector<std::string>{"OnConnect_Axis1", "OnConnect_Axis2", "OnReadyToSlew"}));
        EXPECT_TRUE(shownErrorList().empty());
        const auto v1 = d1.load()->last("Set_ModeCountouring_and_Velocity");
        const auto v2 = d2.load()->last("Set_ModeCountouring_and_Velocity");
        ASSERT_TRUE(v1 && v2);
        const double sidereal = kSiderealRateArcsecPerSec / (1296000.0 / 96e6);
        EXPECT_NEAR(v1->args[1], lat < 0 ? -sidereal : sidereal, 1e-6);
        EXPECT_EQ(v2->args[1], 0.0);
        EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
        EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);

        // Stop and back: the orders reach the axes.
        runner->StopSideralMvt();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
        EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_FixedPoint);
        EXPECT_EQ(d1.load()->last("Set_ModeCountouring_and_Velocity")->args[1], 0.0);
        runner->ReturnSideralMvt();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
        runner->Disconnect();
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner.reset();
    }
}

// The status read against ERFA: hour angle, declination, horizon place, for
// fork, German (both sides) and alt-azimuth mounts in both hemispheres and
// both axis directions.
TEST_F(TrackingOnFakes, StatusPositionMatchesErfa) {
    const double now = 47000.3;
    platform::ScopedUtcSource clock([&] { return TimePointOf(now); });
    const double westLon = -0.1;
    const struct {
        const char* what;
        TMountType mount;
        double lat;
        TGermanSide side;
        bool dir1, dir2;
    } cases[] = {
        {"fork north", Equatorial_ForkMount, 0.8, UnknowSideOfPier, true, true},
        {"fork south", Equatorial_ForkMount, -0.7, UnknowSideOfPier, false, true},
        {"german east north", Equatorial_GermanMount, 0.8, EastSideOfPier, true, false},
        {"german west north", Equatorial_GermanMount, 0.8, WestSideOfPier, false, true},
        {"german west south", Equatorial_GermanMount, -0.7, WestSideOfPier, true, true},
        {"german east south", Equatorial_GermanMount, -0.7, EastSideOfPier, false, false},
        {"altaz north", Altaz_Mount, 0.8, UnknowSideOfPier, true, false},
        {"altaz south", Altaz_Mount, -0.7, UnknowSideOfPier, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setSite(c.lat, c.mount);
        param.HWParam_Axe1.DirPositif = c.dir1;
        param.HWParam_Axe2.DirPositif = c.dir2;
        const std::int32_t stored1 = 1000, stored2 = -2000, moved1 = 2'000'000, moved2 = -700'000;
        TAxisInfosData a1, a2;
        a1.CodeurCount = stored1;
        a2.CodeurCount = stored2;
        Tinfos_Astro_Positionner stored;
        stored.DateUTC = now;
        stored.Alpha_AppNFlip = 2.0;
        stored.Delta_AppNFlip = c.lat < 0 ? -0.3 : 0.3;
        stored.GermanSideCurrent = c.side;
        stored.AzimuthAppBeforePOM = 2.5;
        stored.HauteurAppBeforePOM = 0.6;
        SaveLastKnownInfos(a1, a2, stored);
        prepare = [&](FakeAxisDrive& d, int n) { d.position = n == 1 ? stored1 + moved1 : stored2 + moved2; };
        events.clear();
        allStarted.ResetEvent();
        start(20, 3.0);
        ASSERT_TRUE(serveUntil([&] {
            Tinfos_Astro_Positionner a;
            runner->RetrieveInfos_ASTRO(a);
            return a.InfoValid;
        }));
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        const double k = kTwoPi / 96e6;
        const double s1 = c.dir1 ? 1.0 : -1.0, s2 = c.dir2 ? 1.0 : -1.0;
        double ha, dec, az, el;
        if (c.mount == Altaz_Mount) {
            az = eraAnp(2.5 + s1 * moved1 * k);
            el = 0.6 + s2 * (moved2 - 0) * k;
            eraAe2hd(az, el, c.lat, &ha, &dec);
        } else {
            const double s1h = c.lat < 0 ? -s1 : s1;
            ha = ErfaLST(now, westLon) - 2.0 + s1h * moved1 * k;
            const double sign = (c.mount == Equatorial_GermanMount && c.side != EastSideOfPier) ? -1.0 : 1.0;
            dec = stored.Delta_AppNFlip + sign * s2 * moved2 * k;
            eraHd2ae(ha, dec, c.lat, &az, &el);
        }
        EXPECT_LT(std::fabs(eraAnpm(astro.AngleHor - ha)), 1e-7);
        EXPECT_NEAR(astro.Delta_Apparent, dec, 1e-7);
        EXPECT_LT(std::fabs(eraAnpm(astro.AzimuthApp - az)), 1e-7);
        EXPECT_NEAR(astro.HauteurApp, el, 1e-7);
        EXPECT_LT(std::fabs(eraAnpm(astro.Alpha_Apparent - (ErfaLST(now, westLon) - ha))), 1e-7);
        double pa = eraHd2pa(ha, dec, c.lat);
        if (c.mount != Altaz_Mount) {
            EXPECT_LT(std::fabs(eraAnpm(astro.ParalacticApp + pa)), 1e-6);
        }
        runner->Disconnect();
        runner.reset();
    }
}

TEST_F(TrackingOnFakes, TenStepSequenceAveragesTheFractionalRate) {
    start();
    runner->SetRefracSpeed(false);
    // Let an update without refraction pass, then watch ten steps.
    const std::size_t before = direct(d1.load()).size();
    ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= before + 3; }));
    const std::size_t from = direct(d1.load()).size();
    ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= from + 10; }));
    const auto sent = direct(d1.load());
    const std::vector<double> ten(sent.begin() + static_cast<long>(from), sent.begin() + static_cast<long>(from) + 10);
    const double mean = std::accumulate(ten.begin(), ten.end(), 0.0) / 10.0;
    const double expected = RawOf(kSiderealRateArcsecPerSec);
    EXPECT_LE(std::fabs(mean - expected), 0.1) << mean << " vs " << expected;
    for (double v : ten) EXPECT_LE(std::fabs(v - expected), 1.0);
    // Axis 2 rests: all zeros.
    for (double v : direct(d2.load())) EXPECT_EQ(v, 0.0);
    TSpeedVariableInfos infos;
    runner->RetrieveVarSpeed(infos);
    EXPECT_EQ(infos.TypeSpeed, Sidereal_Speed);
    EXPECT_EQ(infos.VectAxe1_Arcsec_sec, 0.0);
}

TEST_F(TrackingOnFakes, GuidePulseHoldingAnAxisKeepsTheUpdateOffThatAxisOnly) {
    start();
    TAxisSingle* a1 = runner->Axis(1);
    a1->SecPulsG.lock();
    serveUntil([] { return false; }, std::chrono::milliseconds(60));
    const std::size_t held1 = direct(d1.load()).size(), held2 = direct(d2.load()).size();
    ASSERT_TRUE(serveUntil([&] { return direct(d2.load()).size() >= held2 + 5; }));
    EXPECT_EQ(direct(d1.load()).size(), held1);
    a1->SecPulsG.unlock();
    ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= held1 + 3; }));
}

// The Moon's rates from the ephemeris routines: the hour-angle axis runs
// slower by the Moon's eastward motion, the declination axis at its rate,
// whichever way the axes count.
TEST_F(TrackingOnFakes, MoonRatesAreFollowedForBothAxisDirections) {
    for (bool dir : {true, false}) {
        SCOPED_TRACE(dir);
        param.HWParam_Axe1.DirPositif = dir;
        param.HWParam_Axe2.DirPositif = dir;
        TAxisInfosData a1, a2;
        Tinfos_Astro_Positionner stored;
        stored.DateUTC = NowUTC();
        stored.Alpha_AppNFlip = 1.0;
        stored.Delta_AppNFlip = 0.3;
        stored.GermanSideCurrent = EastSideOfPier;
        SaveLastKnownInfos(a1, a2, stored);
        allStarted.ResetEvent();
        start();
        runner->SetRefracSpeed(false);
        runner->SetSpeedType(nullptr, Moon_Speed, 0.0, 0.0);
        TSpeedVariableInfos infos;
        ASSERT_TRUE(serveUntil([&] {
            runner->RetrieveVarSpeed(infos);
            return infos.HasCoord && infos.RA_speed != 0.0;
        }));
        const std::size_t from = direct(d1.load()).size();
        ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= from + 2; }));
        runner->RetrieveVarSpeed(infos);
        double ra, dec, raRate, decRate;
        ASSERT_TRUE(bool(ComputeMoonTrackingRates(infos.LastDate, param.GenParam.Latitude_Rad,
                                                  param.GenParam.Longitude_Rad, ra, dec, raRate, decRate)));
        EXPECT_NEAR(infos.RA_speed, raRate, 1e-9);
        EXPECT_NEAR(infos.DEC_speed, decRate, 1e-9);
        EXPECT_NEAR(infos.RA2000, ra, 1e-12);
        EXPECT_NEAR(infos.VectAxe1_Arcsec_sec, raRate, 1e-9);
        const double s = dir ? 1.0 : -1.0;
        // German mount on the side that defines the encoder direction: no mirror.
        EXPECT_NEAR(direct(d1.load()).back(), s * RawOf(kSiderealRateArcsecPerSec - raRate), 1.5);
        EXPECT_NEAR(direct(d2.load()).back(), s * RawOf(decRate), 1.5);
        runner->Disconnect();
        runner.reset();
    }
}

// A rate that cannot be computed keeps the rates in use; one beyond the axis
// maximum is held at the maximum: neither stops an axis nor ends the connection.
TEST_F(TrackingOnFakes, FailedOrExcessiveRatesNeverStopTheAxes) {
    start();
    runner->SetRefracSpeed(false);
    ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= 3; }));
    runner->SetSpeedType(nullptr, Custom_speed, std::nan(""), 0.0);
    const std::size_t failing = direct(d1.load()).size();
    ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= failing + 6; }));
    const double expected = RawOf(kSiderealRateArcsecPerSec);
    const auto sent = direct(d1.load());
    for (std::size_t i = failing + 1; i < sent.size(); ++i) EXPECT_LE(std::fabs(sent[i] - expected), 1.0);

    // A rate no tracking needs, beyond the axis's maximum or only beyond the
    // tracking bound, fails the same way: the axes go on at the last good rates.
    for (const double absurd : {1e9, -1e300, 1000.0}) {
        SCOPED_TRACE(absurd);
        runner->SetSpeedType(nullptr, Custom_speed, absurd, 0.0);
        const std::size_t from = direct(d1.load()).size();
        ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= from + 4; }));
        const auto after = direct(d1.load());
        for (std::size_t i = from + 1; i < after.size(); ++i) EXPECT_LE(std::fabs(after[i] - expected), 1.0);
    }
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(runner->ErrorMessage(), "");
}

// A drive that came back without its settings ends the connection, naming the
// axis and the power loss; one failed marker read alone does not.
TEST_F(TrackingOnFakes, DrivePowerLossEndsTheConnection) {
    const struct {
        const char* what;
        std::function<void(FakeAxisDrive&)> lose;
        const char* text;
    } cases[] = {
        {"gains lost", [](FakeAxisDrive& d) { d.kp = 0; }, "gains"},
        {"marker lost", [](FakeAxisDrive& d) { d.phased = false; }, "phasage perdu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        allStarted.ResetEvent();
        start();
        c.lose(*d2.load());
        ASSERT_TRUE(ended());
        const std::string e = runner->ErrorMessage();
        EXPECT_NE(e.find("OnTimerFastStatus-> Erreur fatale : "), std::string::npos) << e;
        EXPECT_NE(e.find("Delta"), std::string::npos) << e;
        EXPECT_NE(e.find("perte d'alimentation"), std::string::npos) << e;
        EXPECT_NE(e.find(c.text), std::string::npos) << e;
        EXPECT_EQ(eventList().back(), "OnDisConnectError");
        runner.reset();
    }
}

TEST_F(TrackingOnFakes, LimitsStopTheAxesThenTakeTheirAction) {
    const double now = 47000.3;
    platform::ScopedUtcSource clock([&] { return TimePointOf(now); });
    const double westLon = -0.1;
    const struct {
        const char* what;
        bool elevation;
        TActionPillarHit action;
        TOrderExec order;
    } cases[] = {
        {"low elevation", true, DoSimpleStopSidereal_onHitPillar, Order_StopLimits},
        {"pier: park", false, DoParkTelescope_onHitPillar, Order_Park},
        {"pier: stop", false, DoSimpleStopSidereal_onHitPillar, Order_StopSideralStrack},
        {"pier: flip", false, DoFlipMountNoAsk_onHitPillar, Order_Slew},
        {"pier: ask", false, DoFlipMountAsk_onHitPillar, Order_StopSideralStrack},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setSite(0.8, Equatorial_GermanMount);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Enable_ElvChk = c.elevation;
            GeneralParameters.ELEV_Min_rad = 1.5;
            GeneralParameters.GermanSetup.Enable_Safety_TubeW = !c.elevation;
            GeneralParameters.GermanSetup.Degt_West_Min = 30;
            GeneralParameters.GermanSetup.Min_AfterTubeWest = 10;
            GeneralParameters.GermanSetup.Degt_Est_Min = -30;
            GeneralParameters.GermanSetup.Action_OnPillarHit = c.action;
            GeneralParameters.ParkInfos.AHPark = 0.25;
            GeneralParameters.ParkInfos.DecPark = 0.75;
            PublishRecords();
        }
        // Tube west, one radian west of the meridian: past the west limit (40 min of time).
        TAxisInfosData a1, a2;
        Tinfos_Astro_Positionner stored;
        stored.DateUTC = now;
        stored.Alpha_AppNFlip = eraAnp(ErfaLST(now, westLon) - 1.0);
        stored.Delta_AppNFlip = 0.3;
        stored.GermanSideCurrent = WestSideOfPier;
        SaveLastKnownInfos(a1, a2, stored);
        prepare = {};
        events.clear();
        taken.clear();
        posted.clear();
        allStarted.ResetEvent();
        start();
        ASSERT_TRUE(serveUntil([&] {
            const auto t = takenOrders();
            return std::find(t.begin(), t.end(), c.order) != t.end();
        }));
        // Both axes were stopped before the action.
        for (FakeAxisDrive* d : {d1.load(), d2.load()}) {
            bool stopped = false;
            for (const auto& call : d->calls())
                if (call.name == "Set_ModeCountouring_and_Velocity" && call.args[1] == 0.0)
                    stopped = true;
            EXPECT_TRUE(stopped);
        }
        EXPECT_EQ(runner->Axis(1)->AxisStatus() == Axis_Tracking, false);
        // Whatever became of the action, tracking did not go on towards the limit.
        const std::size_t sentAfterStop = direct(d1.load()).size();
        serveUntil([] { return false; }, std::chrono::milliseconds(150));
        if (runner->GlobalStatus.load() != Gstat_Tracking) {
            EXPECT_EQ(direct(d1.load()).size(), sentAfterStop);
        }
        if (c.order == Order_Park) {
            std::lock_guard g(lock);
            EXPECT_EQ(taken.back().Args.A, 0.25);
            EXPECT_EQ(taken.back().Args.B, 0.75);
        }
        if (c.order == Order_Slew) {
            std::lock_guard g(lock);
            EXPECT_NEAR(taken.back().Args.A, stored.Alpha_AppNFlip, 1e-6);
        }
        if (c.elevation) {
            ASSERT_TRUE(serveUntil([&] { return countOf("OnStopOnlimits") == 1; }));
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_LowElevationSidTrack);
        }
        if (c.action == DoFlipMountAsk_onHitPillar && !c.elevation) {
            ASSERT_TRUE(serveUntil([&] { return postedCount(WM_ASK_FLIP) == 1; }));
            ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
            // Declined: a later hit only stops tracking.
            runner->DisableAnyFurtherAskForFlip();
            runner->ReturnSideralMvt();
            ASSERT_TRUE(serveUntil([&] {
                const auto t = takenOrders();
                return std::count(t.begin(), t.end(), Order_StopSideralStrack) == 2;
            }));
            serveUntil([] { return false; }, std::chrono::milliseconds(60));
            EXPECT_EQ(postedCount(WM_ASK_FLIP), 1u);
        }
        EXPECT_EQ(runner->ErrorMessage(), "");
        runner->Disconnect();
        runner.reset();
    }
}

// The alt-azimuth PID correction, on a runner that is not started (only its
// site is used): where it applies, its limits and its sums.
TEST_F(TrackingOnFakes, AltazCorrectionAppliesWithinItsLimits) {
    setSite(0.8, Altaz_Mount);
    makeRunner(factory());
    runner->SetPID_Altaz(0.1f, 0.01f, 0.5f, 2.0f, 0.0f, 0.0f);
    const double date = 47000.3;
    auto placeAt = [&](double az, double elv, double& ra, double& dec) {
        runner->ReturnDate_RADECPosit(date, az, elv, ra, dec);
    };
    const struct {
        const char* what;
        double targetAz, targetElv, dAz_asec, dElv_asec, sumAz;
        bool applied;
        // Corrected rates from 10 and 5 arcsec/s: each correction works
        // against its error (a mount past its target is slowed).
        double expectAz, expectElv;
    } cases[] = {
        {"within", 1.0, 0.5, 599.9, 10.0, 0.0, true, 10.0 - (0.1 * 599.9 + 0.01 * 599.9 + 0.5 * 599.9), 5.0 - 20.0},
        // The 600" loss is judged on the sky: an azimuth error counts for
        // its cosine of the elevation.
        {"azimuth at 600 on the sky", 1.0, 0.5, 600.001 / std::cos(0.5), 10.0, 0.0, false, 10.0, 5.0},
        {"elevation at 600", 1.0, 0.5, 10.0, -600.001, 0.0, false, 10.0, 5.0},
        // Near the zenith the target is kept and corrected.
        {"by the zenith", 1.0, 89.6 * kDegToRad, 10.0, 10.0, 0.0, true, 10.0 - (0.1 * 10.0 + 0.01 * 10.0 + 0.5 * 10.0),
         5.0 - 20.0},
        {"a large azimuth error by the zenith", 1.0, 89.6 * kDegToRad, 3600.0, 0.0, 0.0, true,
         10.0 - (0.1 * 3600.0 + 0.01 * 3600.0 + 0.5 * 3600.0), 5.0},
        {"elevation term cut at 50", 1.0, 0.5, 0.0, 100.0, 0.0, true, 10.0, 5.0 - 50.0},
        {"integral saturates", 1.0, 0.5, 500.0, 0.0, 9900.0, true, 10.0 - (50.0 + 100.0 + 250.0), 5.0},
        {"azimuth across north", 359.99 * kDegToRad, 0.5, 72.0, 0.0, 0.0, true, 10.0 - (7.2 + 0.72 + 36.0), 5.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        double tRA, tDEC, cRA, cDEC;
        placeAt(c.targetAz, c.targetElv, tRA, tDEC);
        placeAt(c.targetAz + ArcsecToRad(c.dAz_asec), c.targetElv + ArcsecToRad(c.dElv_asec), cRA, cDEC);
        TAltazPidSums sums{c.sumAz, 3.0, 0.0, 0.0};
        double errAz = 0, errElv = 0, az = 10.0, elv = 5.0;
        TContribsPID ca, ce;
        const bool applied =
            runner->AltazCorrection().Correct(date, cRA, cDEC, tRA, tDEC, sums, errAz, errElv, az, elv, ca, ce);
        const double sumAz = sums.AZ, sumElv = sums.ELV, prevAz = sums.PrevErrAZ;
        EXPECT_EQ(applied, c.applied);
        EXPECT_NEAR(errAz, c.dAz_asec, 1e-3);
        EXPECT_NEAR(errElv, c.dElv_asec, 1e-3);
        EXPECT_NEAR(az, c.expectAz, 1e-2);
        EXPECT_NEAR(elv, c.expectElv, 1e-2);
        if (!applied) {
            EXPECT_EQ(sumAz, 0.0);
            EXPECT_EQ(sumElv, 0.0);
        } else {
            EXPECT_NEAR(prevAz, c.dAz_asec, 1e-3);
            EXPECT_LE(sumAz, 10000.0);
        }
    }
}

// The alt-azimuth target: locked by the start, still under sidereal rate,
// moved at a user rate, re-anchored where the mount is after a hand-pad release.
TEST_F(TrackingOnFakes, AltazTargetDriftsAndIsReanchoredAfterARelease) {
    setSite(0.8, Altaz_Mount);
    // Well away from the zenith, where no correction runs and the target is locked again at every tick.
    TAxisInfosData i1, i2;
    Tinfos_Astro_Positionner stored;
    stored.DateUTC = NowUTC();
    stored.AzimuthAppBeforePOM = 2.5;
    stored.HauteurAppBeforePOM = 0.6;
    SaveLastKnownInfos(i1, i2, stored);
    start();
    auto astro = [&] {
        Tinfos_Astro_Positionner a;
        runner->RetrieveInfos_ASTRO(a);
        return a;
    };
    const Tinfos_Astro_Positionner locked = astro();
    ASSERT_TRUE(locked.TargetCpt.ValidTarget);
    EXPECT_EQ(locked.TargetCpt.TypeResetAZ, AZRes_SlewSync);
    serveUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(astro().TargetCpt.TargetRA_app, locked.TargetCpt.TargetRA_app);  // sidereal: it stays

    runner->SetSpeedType(nullptr, Custom_speed, 0.0, 36.0);
    serveUntil([] { return false; }, std::chrono::milliseconds(60));
    const Tinfos_Astro_Positionner a0 = astro();
    serveUntil([] { return false; }, std::chrono::milliseconds(300));
    const Tinfos_Astro_Positionner a1 = astro();
    const double seconds = (a1.DatePrevVarSpeed - a0.DatePrevVarSpeed) * 86400.0;
    ASSERT_GT(seconds, 0.1);
    EXPECT_NEAR(RadToArcsec(a1.TargetCpt.TargetDEC_app - a0.TargetCpt.TargetDEC_app), 36.0 * seconds, 1e-3);
    EXPECT_EQ(a1.TargetCpt.TargetRA_app, a0.TargetCpt.TargetRA_app);

    runner->SetSpeedType(nullptr, Sidereal_Speed, 0.0, 0.0);
    runner->SetLockedRA_DEC2CurrentPos(0.3);
    const Tinfos_Astro_Positionner released = astro();
    EXPECT_EQ(released.TargetCpt.TypeResetAZ, AZRes_HandPaddle);
    ASSERT_TRUE(serveUntil([&] { return astro().TargetCpt.TypeResetAZ == AZRes_None; }));
    const Tinfos_Astro_Positionner anchored = astro();
    EXPECT_TRUE(anchored.TargetCpt.ValidTarget);
    // On the place the mount pointed at when the release ended (the fake axes stand still).
    EXPECT_LT(std::fabs(RadToArcsec(AngleDiffPi(anchored.TargetCpt.TargetRA_app, anchored.Alpha_Apparent))), 30.0);
    EXPECT_GT(std::fabs(RadToArcsec(AngleDiffPi(anchored.TargetCpt.TargetRA_app, locked.TargetCpt.TargetRA_app))),
              1.0);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

// The alt-azimuth target follows the same object rates as an equatorial
// mount's axes, and no other: a rate no tracking needs or one that is not a
// number leaves the target where it is; the Moon's moves it at the ephemeris
// rate, and the window is shown what is followed.
TEST_F(TrackingOnFakes, AltazTargetFollowsOnlyTheRatesTrackingFollows) {
    setSite(0.8, Altaz_Mount);
    TAxisInfosData i1, i2;
    Tinfos_Astro_Positionner stored;
    stored.DateUTC = NowUTC();
    stored.AzimuthAppBeforePOM = 2.5;
    stored.HauteurAppBeforePOM = 0.6;
    SaveLastKnownInfos(i1, i2, stored);
    start();
    auto astro = [&] {
        Tinfos_Astro_Positionner a;
        runner->RetrieveInfos_ASTRO(a);
        return a;
    };
    // The target's drift over at least two status reads at the rate in use.
    auto drift = [&](double& seconds) {
        const Tinfos_Astro_Positionner a0 = astro();
        serveUntil([&] { return (astro().DatePrevVarSpeed - a0.DatePrevVarSpeed) * 86400.0 > 0.15; });
        const Tinfos_Astro_Positionner a1 = astro();
        seconds = (a1.DatePrevVarSpeed - a0.DatePrevVarSpeed) * 86400.0;
        return std::pair{RadToArcsec(a1.TargetCpt.TargetRA_app - a0.TargetCpt.TargetRA_app),
                         RadToArcsec(a1.TargetCpt.TargetDEC_app - a0.TargetCpt.TargetDEC_app)};
    };
    const struct {
        double ra, dec;
    } refused[] = {{0.0, 1000.0}, {-600.5, 0.0}, {std::nan(""), 0.0}, {0.0, HUGE_VAL}};
    for (const auto& c : refused) {
        SCOPED_TRACE(::testing::Message() << c.ra << " " << c.dec);
        runner->SetSpeedType(nullptr, Custom_speed, c.ra, c.dec);
        serveUntil([] { return false; }, std::chrono::milliseconds(60));
        double seconds = 0.0;
        const auto [dRA, dDEC] = drift(seconds);
        ASSERT_GT(seconds, 0.1);
        EXPECT_EQ(dRA, 0.0);
        EXPECT_EQ(dDEC, 0.0);
    }

    runner->SetSpeedType(nullptr, Moon_Speed, 0.0, 0.0);
    TSpeedVariableInfos infos;
    ASSERT_TRUE(serveUntil([&] {
        runner->RetrieveVarSpeed(infos);
        return infos.TypeSpeed == Moon_Speed && infos.HasCoord;
    }));
    double ra, dec, raRate, decRate;
    ASSERT_TRUE(bool(ComputeMoonTrackingRates(infos.LastDate, param.GenParam.Latitude_Rad,
                                              param.GenParam.Longitude_Rad, ra, dec, raRate, decRate)));
    EXPECT_NEAR(infos.RA_speed, raRate, 1e-9);
    EXPECT_NEAR(infos.DEC_speed, decRate, 1e-9);
    EXPECT_NEAR(infos.RA2000, ra, 1e-12);
    EXPECT_NEAR(infos.DEC2000, dec, 1e-12);
    double seconds = 0.0;
    const auto [dRA, dDEC] = drift(seconds);
    // The Moon's rate hardly changes over the drift's second.
    EXPECT_NEAR(dRA, raRate * seconds, 1e-3 + 1e-3 * std::fabs(raRate * seconds));
    EXPECT_NEAR(dDEC, decRate * seconds, 1e-3 + 1e-3 * std::fabs(decRate * seconds));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
}

// The bound and the refusals of the tracked object's rate, whatever the mount.
TEST(TrackedObjectRate, RefusesWhatNoTrackingNeeds) {
    const struct {
        TSpeedvariable kind;
        double ra, dec;
        bool valid;
    } cases[] = {
        {Sidereal_Speed, 1e9, 1e9, true},  // the user rate is not read
        {Custom_speed, 600.0, -600.0, true},
        {Custom_speed, 600.001, 0.0, false},
        {Custom_speed, 0.0, -600.001, false},
        {Custom_speed, std::nan(""), 0.0, false},
        {Custom_speed, 0.0, -HUGE_VAL, false},
        {AsterCom_Speed, 0.0, 0.0, false},  // no computer: no rate yet
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " " << c.ra << " " << c.dec);
        const TTrackedObjectRate r = TrackedObjectRate(c.kind, 47000.3, 0.8, -0.1, c.ra, c.dec, nullptr, 600.0);
        EXPECT_EQ(r.Valid, c.valid);
        EXPECT_EQ(r.Failure.empty(), c.valid);
        if (c.valid && c.kind == Custom_speed) {
            EXPECT_EQ(r.RA_speed, c.ra);
            EXPECT_EQ(r.DEC_speed, c.dec);
            EXPECT_FALSE(r.HasPlace);
        }
    }
    // A minor body whose orbit cannot be computed has no rate, and says why:
    // its zeros are no place at 0 h, 0°.
    struct FailedAster : TAsterComputer {
        bool Init(double, double, double, const TObjectSysSolar&) override { return true; }
        TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime) override {
            return {"(1) Ceres", 0.0, 0.0, 0.0, 0.0, "orbite non calculable : essai"};
        }
    } failed;
    const TTrackedObjectRate r = TrackedObjectRate(AsterCom_Speed, 47000.3, 0.8, -0.1, 0.0, 0.0, &failed, 600.0);
    EXPECT_FALSE(r.Valid);
    EXPECT_EQ(r.Failure, "orbite non calculable : essai");
}

// A minor body whose place and rates are fixed: what the runner does with them.
class FixedRatesAster : public TAsterComputer {
public:
    bool Init(double, double, double, const TObjectSysSolar&) override { return true; }
    TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime) override { return {"(1) Ceres", 1.2, -0.4, 0.75, -0.3, ""}; }
};

// A minor body whose rate computation takes as long as the test wants (an
// orbit integrated over decades).
struct RateGate {
    std::mutex lock;
    std::condition_variable changed;
    int entered = 0;
    bool open = false;
    void Open() {
        std::lock_guard g(lock);
        open = true;
        changed.notify_all();
    }
    int Entered() {
        std::lock_guard g(lock);
        return entered;
    }
};

class GatedRatesAster : public TAsterComputer {
public:
    explicit GatedRatesAster(std::shared_ptr<RateGate> gate) : gate_(std::move(gate)) {}
    bool Init(double, double, double, const TObjectSysSolar&) override { return true; }
    TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime) override {
        std::unique_lock g(gate_->lock);
        ++gate_->entered;
        gate_->changed.wait(g, [&] { return gate_->open; });
        return {"(1) Ceres", 1.2, -0.4, 0.75, -0.3, ""};
    }

private:
    std::shared_ptr<RateGate> gate_;
};

// The limits are watched on their own snapshot while a minor body's rates are
// still being computed: a low elevation stops the mount at once, not after
// the integration.
TEST_F(TrackingOnFakes, TheSafetyChecksNeverWaitOnAMinorBodysRate) {
    setSite(0.8, Equatorial_GermanMount);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = false;
        GeneralParameters.ELEV_Min_rad = 1.5;
        GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
        PublishRecords();
    }
    TAxisInfosData a1, a2;
    Tinfos_Astro_Positionner stored;
    stored.DateUTC = NowUTC();
    stored.Alpha_AppNFlip = eraAnp(ErfaLST(stored.DateUTC, -0.1) - 0.5);
    stored.Delta_AppNFlip = 0.3;
    stored.GermanSideCurrent = WestSideOfPier;
    SaveLastKnownInfos(a1, a2, stored);
    start();
    auto gate = std::make_shared<RateGate>();
    runner->AsterComputerFactory = [gate] { return std::make_unique<GatedRatesAster>(gate); };
    TObjectSysSolar body;
    runner->SetSpeedType(&body, AsterCom_Speed, 0.0, 0.0);
    ASSERT_TRUE(serveUntil([&] { return gate->Entered() >= 1; }));
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        PublishRecords();
    }
    const bool stopped = serveUntil([&] { return countOf("OnStopOnlimits") == 1; });
    const int computations = gate->Entered();
    gate->Open();
    EXPECT_TRUE(stopped);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_LowElevationSidTrack);
    EXPECT_EQ(computations, 1) << "one computation at a time";
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = false;
        PublishRecords();
    }
    runner->Disconnect();
    runner.reset();
}

// Each rate term reaches both axes on top of the sidereal base: the Sun's from
// the ephemeris, a minor body's from its computer, a user rate as typed, and
// the pointing model's own rate.
TEST_F(TrackingOnFakes, RateTermsReachTheAxes) {
    enum class Term { Sun, MinorBody, User, PointingModel };
    for (Term term : {Term::Sun, Term::MinorBody, Term::User, Term::PointingModel}) {
        SCOPED_TRACE(static_cast<int>(term));
        allStarted.ResetEvent();
        const std::string modelFile = (zarvik_test::SourcePath(__FILE__).parent_path().parent_path() /
                                       "pointing_model" / "fixtures" / "eq_versioned_german_crlf.cor")
                                          .string();
        if (term == Term::PointingModel) {
            std::lock_guard g(ProcessRecordsLock());
            PointingModelSettingsEQ.Enabled = true;
            PointingModelSettingsEQ.FileParams = modelFile;
            PublishRecords();
        }
        makeRunner(factory());
        runner->TimerPeriodOverrideMs = 20;
        runner->RateUpdatePeriodSec = 0.05;
        runner->AsterComputerFactory = [] { return std::make_unique<FixedRatesAster>(); };
        if (term == Term::PointingModel) {
            TpointingModelSetup setup;
            setup.Latitude = param.GenParam.Latitude_Rad;
            setup.Longitude = param.GenParam.Longitude_Rad;
            setup.Enabled = true;
            setup.GermanMount = true;
            setup.FileParams = modelFile;
            runner->SetPointingModelSetupEQ(setup);
        }
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        runner->SetRefracSpeed(false);
        TObjectSysSolar body;
        body.IsAster = true;
        switch (term) {
            case Term::Sun: runner->SetSpeedType(nullptr, Sun_Speed, 0.0, 0.0); break;
            case Term::MinorBody: runner->SetSpeedType(&body, AsterCom_Speed, 0.0, 0.0); break;
            case Term::User: runner->SetSpeedType(nullptr, Custom_speed, 1.5, -2.5); break;
            case Term::PointingModel: runner->SetSpeedType(nullptr, Sidereal_Speed, 0.0, 0.0); break;
        }
        // Two updates after the choice: the last one used it.
        const std::size_t from = direct(d1.load()).size();
        ASSERT_TRUE(serveUntil([&] { return direct(d1.load()).size() >= from + 20; }));
        TSpeedVariableInfos infos;
        runner->RetrieveVarSpeed(infos);
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        double raRate = 0, decRate = 0;
        switch (term) {
            case Term::Sun: {
                double ra, dec;
                ASSERT_TRUE(bool(ComputeSunTrackingRates(infos.LastDate, param.GenParam.Latitude_Rad,
                                                         param.GenParam.Longitude_Rad, ra, dec, raRate, decRate)));
                EXPECT_TRUE(infos.HasCoord);
                EXPECT_NEAR(infos.RA2000, ra, 1e-12);
                break;
            }
            case Term::MinorBody:
                raRate = 0.75, decRate = -0.3;
                EXPECT_EQ(infos.ObjectName, "(1) Ceres");
                EXPECT_NEAR(infos.RA2000, 1.2, 1e-12);
                EXPECT_NEAR(infos.DEC2000, -0.4, 1e-12);
                break;
            case Term::User: raRate = 1.5, decRate = -2.5; break;
            case Term::PointingModel:
                ASSERT_TRUE(astro.PointingModelEnabledSpeed);
                // The model's rate is subtracted: it is the mount's own drift.
                raRate = -astro.Speed_POM_RA, decRate = -astro.Speed_POM_DEC;
                EXPECT_GT(std::fabs(raRate) + std::fabs(decRate), 1e-4) << "the fixture model must have a rate";
                break;
        }
        EXPECT_NEAR(infos.VectAxe1_Arcsec_sec, term == Term::PointingModel ? -raRate : raRate, 1e-3);
        EXPECT_NEAR(direct(d1.load()).back(), RawOf(kSiderealRateArcsecPerSec - raRate), 1.5);
        EXPECT_NEAR(direct(d2.load()).back(), RawOf(decRate), 1.5);
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        runner->Disconnect();
        runner.reset();
        std::lock_guard g(ProcessRecordsLock());
        PointingModelSettingsEQ.Enabled = false;
        PublishRecords();
    }
}

}  // namespace
}  // namespace zarvik::test
