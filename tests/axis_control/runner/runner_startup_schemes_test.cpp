// The start-up schemes against simulated drives (and the simulated
// accelerometer box): each reaches tracking from the drive state it expects,
// or refuses with its text; and the restart after a motion fault.
#include <gtest/gtest.h>

#include <mutex>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "axis_control/absolute_encoder/abs_encoder_math.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "simulated_drives_fixture.h"
#include "simulators/accelerometer_box/accelerometer_box.h"
#include "axis_control/runner/runner_test_hooks.h"

namespace zarvik::test {
namespace {

constexpr double kLatitude = 0.8;
constexpr double kLongitude = -0.1;

class StartupSchemes : public SimulatedDrivesHarness {
protected:
    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        general([](TGeneral_Parameters& g) {
            g.Latitude_Rad = kLatitude;
            g.Longitude_Rad = kLongitude;
            g.AbsAccelePosParams.IPStr = "127.0.0.1";
            g.AbsAccelePosParams.PoolTimeMs = 1000;
            g.AbsAccelePosParams.OneGCounts = 0.0;
            g.InitmarkSetup = {};
        });
    }

    // The settings the runner reads: the published records and the copy it is given.
    void general(const std::function<void(TGeneral_Parameters&)>& change) {
        {
            std::lock_guard g(ProcessRecordsLock());
            change(GeneralParameters);
            change(param.GenParam);
        }
        PublishRecords();
    }

    void makeRunnerWithBox() {
        makeRunner();
        runner->AcceleroLinkSettings.Port = box.Port();
        runner->AcceleroLinkSettings.MinPollIntervalMs = 50;
        runner->SeedPhasing(7);
    }

    bool has(const std::string& event) {
        const auto ev = eventList();
        return std::find(ev.begin(), ev.end(), event) != ev.end();
    }

    // The phase angles (degrees) the drive was given, in order, as the
    // drive holds them (4000 words a turn).
    std::vector<double> phasesSent(sim::SimulatedDrive& s) {
        std::vector<double> out;
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetPhaseAngle) out.push_back(r.data.back() * 360.0 / 4000.0);
        return out;
    }
    static double held(double deg) { return std::nearbyint(deg * 4000.0 / 360.0) * 360.0 / 4000.0; }
    bool sent(sim::SimulatedDrive& s, std::uint8_t opcode) {
        for (const auto& r : s.history())
            if (r.opcode == opcode) return true;
        return false;
    }

    double lstNow() const { return LocalSiderealTime(NowUTC(), TWestLongitude{kLongitude}); }

    sim::AccelerometerBoxSimulator box;
};

// ---------------------------------------------------------------- unpark

TParkInfos ParkRecord() {
    TParkInfos p;
    p.WasParked = true;
    p.AHPark = 0.3;
    p.DecPark = 1.0;
    p.EncoderValue1 = 123456;
    p.EncoderValue2 = -65432;
    p.AnglePhase1_deg = 100.0;
    p.AnglePhase2_deg = 200.0;
    p.GermanSidePark = EastSideOfPier;
    return p;
}

// The drives lost their power while parked: counts at 0, phasing marker gone.
// The phases and the stored counts are put back, and the reference holds the
// counts the drives hold afterwards, so the mount points where it was parked.
TEST_F(StartupSchemes, UnparkAfterAPowerLossPutsBackTheParkCountsAndTracks) {
    const TParkInfos park = ParkRecord();
    general([&](TGeneral_Parameters& g) {
        g.startupMount = Use_Unpark;
        g.ParkInfos = park;
    });
    makeRunner();
    runner->SetParkInfos(park);
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_TRUE(has("OnReadyToSlew"));

    EXPECT_EQ(phasesSent(sim1), std::vector<double>{held(100.0)});
    EXPECT_EQ(phasesSent(sim2), std::vector<double>{held(200.0)});
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_EQ(ref.Axes1_Encoder, 123456);
    EXPECT_EQ(ref.Axes2_Encoder, -65432);
    EXPECT_EQ(ref.Delta_App, 1.0);
    EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lstNow() - 0.3), 0.0, 1e-3);
    EXPECT_EQ(ref.PierSideRef, EastSideOfPier);
    // The sky position read from the drives is the park position.
    TAxisInfosData i1, i2;
    runner->RetrieveInfosAXIS(i1, i2);
    const double read = i1.DateUTC;
    ASSERT_TRUE(serveUntil([&] {
        runner->RetrieveInfosAXIS(i1, i2);
        return i1.DateUTC > read;
    }));
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    EXPECT_NEAR(astro.Delta_Apparent, 1.0, 1e-6);

    bool was = true;
    ReadRegistryBool("\\Park\\", "WasParked", was, true);
    EXPECT_FALSE(was);
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_FALSE(GeneralParameters.ParkInfos.WasParked);
    EXPECT_EQ(GeneralParameters.startupMount, Use_Unpark);
}

TEST_F(StartupSchemes, UnparkThatKeepsTheMountParkedSetsNoPhaseButStillTheReference) {
    const TParkInfos park = ParkRecord();
    general([&](TGeneral_Parameters& g) {
        g.startupMount = Use_Unpark;
        g.ParkInfos = park;
        g.NoUnParkOnConnect = true;
    });
    makeRunner();
    runner->SetParkInfos(park);
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
    // The event reaches this (the main) thread after the end of the start-up.
    EXPECT_TRUE(serveUntil([&] { return has("OnEndPark"); }));
    EXPECT_TRUE(phasesSent(sim1).empty());
    EXPECT_TRUE(phasesSent(sim2).empty());
    EXPECT_EQ(runner->GetReferenceCal().Delta_App, 1.0);
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_TRUE(GeneralParameters.ParkInfos.WasParked);
}

// With the accelerometers, the park is checked against the box: where it
// agrees the stored counts are kept; where the tube was moved by hand the box's
// place and side are taken at the counts the drives report.
TEST_F(StartupSchemes, UnparkIsCheckedAgainstTheAccelerometers) {
    const struct {
        const char* what;
        double boxHA, boxDec;
        bool boxWest;
        bool keepsPark;
    } cases[] = {
        {"agrees", 0.3, 1.0, false, true},
        {"moved by hand", -0.8, 0.2, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TParkInfos park = ParkRecord();
        general([&](TGeneral_Parameters& g) {
            g.startupMount = Use_Unpark;
            g.ParkInfos = park;
            g.AbsAccelePosParams.Enabled = true;
        });
        box.SetSky(c.boxHA, c.boxDec, c.boxWest, kLatitude);
        for (auto* s : {&sim1, &sim2}) s->withCore([](sim::SimDriveCore& core) { core.powerCycle(); });
        sim1.clearHistory();
        makeRunnerWithBox();
        runner->SetParkInfos(park);
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        const TReferenceAstro_Pos ref = runner->GetReferenceCal();
        if (c.keepsPark) {
            EXPECT_EQ(ref.Axes2_Encoder, -65432);
            EXPECT_EQ(ref.Delta_App, 1.0);
            EXPECT_EQ(ref.PierSideRef, EastSideOfPier);
        } else {
            EXPECT_EQ(ref.Axes2_Encoder, 0);  // the count the drive kept through the power loss
            EXPECT_NEAR(ref.Delta_App, 0.2, 1e-4);
            EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lstNow() + 0.8), 0.0, 1e-3);
            EXPECT_EQ(ref.PierSideRef, WestSideOfPier);
        }
        // The park phases differ from the box's by far more than 10°: the
        // box's phases are set.
        ASSERT_EQ(phasesSent(sim1).size(), 1u);
        EXPECT_GT(std::fabs(phasesSent(sim1)[0] - 100.0), 1.0);
        runner->Disconnect();
        runner.reset();
    }
}

// ---------------------------------------------------------------- marks, last error

TEST_F(StartupSchemes, MarksStartAsksFirstAndStartsFromTheMarks) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Marks;
        g.InitmarkSetup = {40.0, 80.0, -0.5, 0.6, 0.0, 0.0, 5000, -7000, WestSideOfPier};
    });
    prompt.scriptAnswers({true});
    makeRunner();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("ses marques"), std::string::npos);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(phasesSent(sim1), std::vector<double>{held(40.0)});
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_EQ(ref.Axes1_Encoder, 5000);
    EXPECT_EQ(ref.Axes2_Encoder, -7000);
    EXPECT_EQ(ref.Delta_App, 0.6);
    EXPECT_EQ(ref.PierSideRef, WestSideOfPier);
    EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lstNow() + 0.5), 0.0, 1e-3);
    EXPECT_EQ(static_cast<std::int32_t>(sim2.axisState(0).position), -7000);
}

TEST_F(StartupSchemes, MarksOrLastErrorAnsweredNoAbandonsTheStartup) {
    for (TstartupMountScheme scheme : {Use_Marks, Use_recoveryError}) {
        SCOPED_TRACE(int(scheme));
        general([&](TGeneral_Parameters& g) { g.startupMount = scheme; });
        prompt.scriptAnswers({false});
        makeRunner();
        ASSERT_TRUE(connect());
        runner->WaitFor();
        EXPECT_EQ(runner->ErrorMessage(), "Initialisation abandonnée !");
        EXPECT_TRUE(phasesSent(sim1).empty());
        runner.reset();
    }
}

TEST_F(StartupSchemes, LastErrorStartsFromTheLastKnownPosition) {
    TAxisInfosData a1, a2;
    a1.CodeurCount = 22222;
    a2.CodeurCount = -33333;
    a1.PhaseAngle_deg = 90.0;
    a2.PhaseAngle_deg = 270.0;
    Tinfos_Astro_Positionner last;
    last.DateUTC = NowUTC();
    last.Delta_AppNFlip = 0.25;
    last.Delta_Apparent = 0.25;
    last.AngleHorBeforePOM = 1.1;
    last.GermanSideCurrent = WestSideOfPier;
    SaveLastKnownInfos(a1, a2, last);
    TReferenceAstro_Pos stored;
    LoadLastKnownInfos(false, stored);
    general([](TGeneral_Parameters& g) { g.startupMount = Use_recoveryError; });
    prompt.scriptAnswers({true});
    makeRunner();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("derniere erreur"), std::string::npos);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(phasesSent(sim1), std::vector<double>{90.0});
    EXPECT_EQ(phasesSent(sim2), std::vector<double>{270.0});
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_EQ(ref.Axes1_Encoder, 22222);
    EXPECT_EQ(ref.Axes2_Encoder, -33333);
    EXPECT_EQ(ref.Delta_App, stored.Delta_App);
    EXPECT_EQ(ref.PierSideRef, stored.PierSideRef);
    EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lstNow() - stored.AHBeforePOM), 0.0, 1e-3);
}

// ---------------------------------------------------------------- automatic phasing

class AutoPhasing : public StartupSchemes {
protected:
    void SetUp() override {
        StartupSchemes::SetUp();
        general([](TGeneral_Parameters& g) { g.startupMount = Do_Perform_Phasing; });
        for (THardware_Parameters* hw : {&param.HWParam_Axe1, &param.HWParam_Axe2}) {
            hw->CommutParameters.ResistanceWind = 1.0;
            hw->CommutParameters.PhasePowerSeuil = 10.0;
        }
    }
    void rotor(sim::SimulatedDrive& s, double trueDeg, double jumpBeyondDeg, double goodWithinDeg = 15.0) {
        s.withCore([&](sim::SimDriveCore& core) {
            sim::SimRotor& r = core.axis(0).rotor;
            r.modelled = true;
            r.trueTurns = trueDeg / 360.0;
            r.jumpBeyondTurns = jumpBeyondDeg / 360.0;
            r.goodWithinTurns = goodWithinDeg / 360.0;
        });
    }
    static std::set<double> wrapped(const std::vector<double>& v) {
        std::set<double> out;
        for (double a : v) out.insert(std::fmod(std::fmod(a, 360.0) + 360.0, 360.0));
        return out;
    }
};

// Axis 1's rotor jumps on the trials far from its phase, and each later trial
// is shifted by the jumps so far; axis 2 tries the same order unshifted. Both
// end on the trial next to their true phase, and the mount tracks.
TEST_F(AutoPhasing, TrialsInARandomOrderFindBothPhases) {
    rotor(sim1, 95.0, 90.0);
    rotor(sim2, 200.0, 180.0);
    makeRunner();
    runner->SeedPhasing(12345);
    ASSERT_TRUE(connect(std::chrono::seconds(60)));
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);

    const std::vector<double> tried2 = phasesSent(sim2);
    ASSERT_FALSE(tried2.empty());
    EXPECT_NEAR(tried2.back(), 210.0, 0.1);
    // Distinct multiples of 30°, at most twelve.
    EXPECT_EQ(wrapped(tried2).size(), tried2.size());
    for (double a : tried2) EXPECT_NEAR(std::remainder(a, 30.0), 0.0, 0.1) << a;

    // Axis 1 ends where its rotor's field agrees with the rotor, whatever
    // the jumps on the way.
    const sim::SimAxisState s1 = sim1.axisState(0);
    EXPECT_FALSE(s1.rotor.highCurrent);
    const double error = std::remainder(s1.phaseAngle / 4000.0 - s1.rotor.trueTurns, 1.0) * 360.0;
    EXPECT_LE(std::fabs(error), 15.0);
    // Both axes follow one order: their first trials are the same angle (no
    // jump is added before the first).
    ASSERT_GE(phasesSent(sim1).size(), 1u);
    EXPECT_EQ(phasesSent(sim1)[0], tried2[0]);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_GT(sim1.axisState(0).velocity, 0.0);
}

TEST_F(AutoPhasing, TheSameSeedGivesTheSameOrderAndEveryAngleIsTriedOnce) {
    // Axis 2 never phases: all twelve angles are tried, then the start-up fails
    // naming the declination axis; axis 1 stays phased, loop open on its brake.
    rotor(sim1, 10.0, 180.0);
    rotor(sim2, 0.0, 180.0, -1.0);
    std::vector<double> first;
    for (int run = 0; run < 2; ++run) {
        sim2.clearHistory();
        makeRunner();
        runner->SeedPhasing(99);
        ASSERT_TRUE(connect(std::chrono::seconds(60)));
        runner->WaitFor();
        EXPECT_EQ(runner->ErrorMessage(), "Echec du phasing des axes (Delta) !");
        const std::vector<double> tried = phasesSent(sim2);
        ASSERT_EQ(tried.size(), 12u);
        EXPECT_EQ(wrapped(tried).size(), 12u);
        if (run == 0)
            first = tried;
        else
            EXPECT_EQ(tried, first);
        runner.reset();
    }
    const sim::SimAxisState s1 = sim1.axisState(0);
    EXPECT_EQ(s1.axisOutSense & 0x2000, 0) << "axis 1's brake is on";
    EXPECT_EQ(s1.operatingMode, 0x0001) << "axis 1's loops are open";
}

// An alt-azimuth mount has no attitude from the box: with the box enabled
// (the default) it starts as without one, and the box is never polled.
TEST_F(AutoPhasing, AnAltAzimuthMountStartsWithoutTheBoxItCannotUse) {
    for (const TstartupMountScheme scheme : {Do_Perform_Phasing, Use_Unpark}) {
        SCOPED_TRACE(scheme);
        general([&](TGeneral_Parameters& g) {
            g.MounType = Altaz_Mount;
            g.startupMount = scheme;
            g.AbsAccelePosParams.Enabled = true;
        });
        sim1.powerCycle();
        sim2.powerCycle();
        rotor(sim1, 95.0, 90.0);
        rotor(sim2, 200.0, 180.0);
        box.SetSky(0.2, 0.3, false, kLatitude);
        const int before = box.Connections();
        makeRunnerWithBox();
        ASSERT_TRUE(connect(std::chrono::seconds(60)));
        ASSERT_EQ(runner->ErrorMessage(), "");
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        serveUntil([] { return false; }, std::chrono::milliseconds(300));
        EXPECT_EQ(box.Connections(), before);
        runner->Disconnect();
        runner.reset();
    }
}

// Phased again after the drives lost their power, without a box to say
// where the mount points: the mount is where it was last known to point (the
// phasing turns the rotors, not the axes), and that place is given to the
// panel and the clients alike as a valid position, on every mount type.
TEST_F(AutoPhasing, TheMountStartsWhereItWasLastKnownWithAValidPosition) {
    for (const TMountType mount : {Equatorial_ForkMount, Altaz_Mount, Equatorial_GermanMount}) {
        SCOPED_TRACE(static_cast<int>(mount));
        general([&](TGeneral_Parameters& g) {
            g.MounType = mount;
            g.startupMount = Use_Unpark;
            g.AbsAccelePosParams.Enabled = false;
            g.ParkInfos.WasParked = false;
        });
        sim1.powerCycle();
        sim2.powerCycle();
        rotor(sim1, 95.0, 90.0);
        rotor(sim2, 200.0, 180.0);
        // Last seen 2 h east of the meridian at 30° of declination, or at
        // azimuth 120° and elevation 40°.
        TAxisInfosData a1, a2;
        a1.CodeurCount = 555555;
        a2.CodeurCount = -44444;
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC() - 1.0 / 24.0;
        last.AngleHorBeforePOM = -HoursToRad(2.0);
        last.Alpha_AppNFlip = 1.0;
        last.Delta_AppNFlip = 30.0 * kDegToRad;
        last.GermanSideCurrent = WestSideOfPier;
        last.AzimuthAppBeforePOM = 120.0 * kDegToRad;
        last.HauteurAppBeforePOM = 40.0 * kDegToRad;
        SaveLastKnownInfos(a1, a2, last);
        makeRunner();
        runner->SeedPhasing(12345);
        ASSERT_TRUE(connect(std::chrono::seconds(60)));
        ASSERT_EQ(runner->ErrorMessage(), "");
        const TDateTime started = NowUTC();
        Tinfos_Astro_Positionner astro;
        ASSERT_TRUE(serveUntil([&] {
            runner->RetrieveInfos_ASTRO(astro);
            return astro.DateUTC > started;
        }));
        EXPECT_TRUE(astro.InfoValid);
        if (mount == Altaz_Mount) {
            EXPECT_NEAR(astro.AzimuthApp, 120.0 * kDegToRad, 0.01);
            EXPECT_NEAR(astro.HauteurApp, 40.0 * kDegToRad, 0.01);
        } else {
            EXPECT_NEAR(astro.AngleHor, -HoursToRad(2.0), 0.01);
            EXPECT_NEAR(astro.Delta_Apparent, 30.0 * kDegToRad, 0.01);
        }
        if (mount == Equatorial_GermanMount) {
            EXPECT_EQ(astro.GermanSideCurrent, WestSideOfPier);
        }
        runner->Disconnect();
        runner.reset();
    }
}

// ---------------------------------------------------------------- accelerometers

TEST_F(StartupSchemes, AccelerometerStartForcesThePhasesAndTakesTheBoxAttitude) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetSky(-0.5, 0.4, true, kLatitude);
    makeRunnerWithBox();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(phasesSent(sim1).size(), 1u);
    EXPECT_EQ(phasesSent(sim2).size(), 1u);
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_EQ(ref.Axes1_Encoder, 0);
    EXPECT_EQ(ref.Axes2_Encoder, 0);
    EXPECT_NEAR(ref.Delta_App, 0.4, 1e-4);
    EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lstNow() + 0.5), 0.0, 1e-3);
    EXPECT_EQ(ref.PierSideRef, WestSideOfPier);
    // The polling runs after the start-up.
    const int before = box.Connections();
    ASSERT_TRUE(serveUntil([&] { return box.Connections() > before + 2; }));
}

TEST_F(StartupSchemes, AccelerometerStartRefusesWhatTheBoxCannotGive) {
    const struct {
        const char* what;
        std::function<void(sim::AccelerometerBoxSimulator&)> box;
        const char* address;
        double oneG;
        const char* text;
    } cases[] = {
        {"a sensor reads nothing",
         [](sim::AccelerometerBoxSimulator& b) { b.SetReadings({0, 0, 0}, {100, 16000, 300}); }, "127.0.0.1", 0.0,
         "Erreur initialisation : senseur de gravité, données non valides ! (La Norme est nulle !)"},
        {"far from the scale set",
         [](sim::AccelerometerBoxSimulator& b) {
             b.SetCountsPerG(4096.0);
             b.SetSky(0.2, 0.3, false, kLatitude);
         },
         "127.0.0.1", 16384.0, "Erreur initialisation : senseur de gravité, données non valides ! (La Norme est hors"},
        {"address that does not parse", [](sim::AccelerometerBoxSimulator&) {}, "box.local", 0.0,
         "Adresse du boîtier des accéléromètres non valide : \"box.local\""},
        {"box absent", [](sim::AccelerometerBoxSimulator& b) { b.SetFault(sim::BoxFault::Refuse); }, "127.0.0.1",
         0.0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box.SetFault(sim::BoxFault::None);
        box.SetCountsPerG(sim::kBoxCountsPerG);
        box.SetSky(0.2, 0.3, false, kLatitude);
        c.box(box);
        general([&](TGeneral_Parameters& g) {
            g.startupMount = Use_Acceleros;
            g.AbsAccelePosParams.Enabled = true;
            g.AbsAccelePosParams.IPStr = c.address;
            g.AbsAccelePosParams.OneGCounts = c.oneG;
        });
        sim1.clearHistory();
        makeRunnerWithBox();
        runner->AcceleroLinkSettings.ConnectTimeoutMs = 500;
        ASSERT_TRUE(connect());
        runner->WaitFor();
        EXPECT_NE(runner->ErrorMessage(), "");
        EXPECT_EQ(runner->ErrorMessage().find(c.text), 0u) << runner->ErrorMessage();
        EXPECT_TRUE(phasesSent(sim1).empty());
        runner.reset();
    }
    box.SetFault(sim::BoxFault::None);
}

// A box of another scale than 16384 counts per g starts the mount while the
// scale is not set.
TEST_F(StartupSchemes, BoxOfAnotherScaleStartsWhenNoScaleIsSet) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetCountsPerG(4096.0);
    box.SetSky(0.2, 0.3, false, kLatitude);
    makeRunnerWithBox();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_NEAR(runner->GetReferenceCal().Delta_App, 0.3, 1e-3);
}

TEST_F(StartupSchemes, ResynchronisationTakesTheBoxPlaceAtTheCurrentCounts) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetSky(0.2, 0.3, false, kLatitude);
    makeRunnerWithBox();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    // The tube is somewhere else now, as the polled box says. A poll is three
    // exchanges and its snapshot is kept only after the last one, so counting
    // the box's connections can end the wait while the kept snapshot is still
    // that of a poll begun before the move: wait until the runner's own reading
    // of the box has the new place.
    box.SetSky(-0.6, 0.9, true, kLatitude);
    ASSERT_TRUE(serveUntil(
        [&] {
            TParamOutAcceleroAbsPos acc;
            runner->RetrieveInfosAbsPos(acc);
            return acc.DataValid && std::fabs(acc.DecliCalcul - 0.9) < 1e-3;
        },
        std::chrono::seconds(20)));
    // The status tick may refresh the axes' snapshot at any moment: the
    // reference is taken from one snapshot between these two.
    TAxisInfosData b1, b2, i1, i2;
    runner->RetrieveInfosAXIS(b1, b2);
    runner->ForceReSyncAccelerometers();
    runner->RetrieveInfosAXIS(i1, i2);
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_NEAR(ref.Delta_App, 0.9, 1e-4);
    EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lstNow() + 0.6), 0.0, 1e-3);
    EXPECT_EQ(ref.PierSideRef, WestSideOfPier);
    EXPECT_GE(ref.DateRef, b1.DateUTC);
    EXPECT_LE(ref.DateRef, i1.DateUTC);
    EXPECT_GE(ref.Axes1_Encoder, std::min(b1.CodeurCount, i1.CodeurCount));
    EXPECT_LE(ref.Axes1_Encoder, std::max(b1.CodeurCount, i1.CodeurCount));
    EXPECT_GE(ref.Axes2_Encoder, std::min(b2.CodeurCount, i2.CodeurCount));
    EXPECT_LE(ref.Axes2_Encoder, std::max(b2.CodeurCount, i2.CodeurCount));
    EXPECT_TRUE(prompt.messages().empty());
}

// While tracking, a box that keeps disagreeing with the mount by more than
// 4° is reported to the window after its third reading, with the distance
// in whole radians and hundredths, and at most three times.
TEST_F(StartupSchemes, TrackingTellsTheWindowWhenTheBoxDisagrees) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetSky(0.2, 0.3, false, kLatitude);
    makeRunnerWithBox();
    runner->TimerPeriodOverrideMs = 20;
    runner->RateUpdatePeriodSec = 0.05;
    std::mutex postedLock;
    std::vector<std::pair<std::uintptr_t, std::intptr_t>> posted;
    runner->PostToMainForm = [&](std::uint32_t msg, std::uintptr_t w, std::intptr_t l) {
        if (msg != WM_ACCELERO_DISAGREE) return;
        std::lock_guard g(postedLock);
        posted.emplace_back(w, l);
    };
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    // Agreeing: nothing is said.
    const int before = box.Connections();
    ASSERT_TRUE(serveUntil([&] { return box.Connections() > before + 4; }));
    {
        std::lock_guard g(postedLock);
        EXPECT_TRUE(posted.empty());
    }
    // The box now reads 0.1 rad (5.7°) further north.
    box.SetSky(0.2, 0.4, false, kLatitude);
    ASSERT_TRUE(serveUntil([&] {
        std::lock_guard g(postedLock);
        return posted.size() >= 3;
    }));
    const int later = box.Connections();
    serveUntil([&] { return box.Connections() > later + 4; });
    std::lock_guard g(postedLock);
    EXPECT_EQ(posted.size(), 3u);
    for (const auto& [whole, hundredths] : posted) {
        EXPECT_EQ(whole, 0u);
        EXPECT_NEAR(static_cast<double>(hundredths), 10.0, 1.0);
    }
}

TEST_F(StartupSchemes, ResynchronisationWithoutABoxIsShownAndChangesNothing) {
    markPoweredAndPhased();
    makeRunner();
    ASSERT_TRUE(connect());
    const TReferenceAstro_Pos before = runner->GetReferenceCal();
    runner->ForceReSyncAccelerometers();
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0],
              "Impossible de calibrer la position de la monture à partir des accéléromètre de gravité !");
    const TReferenceAstro_Pos after = runner->GetReferenceCal();
    EXPECT_EQ(after.DateRef, before.DateRef);
    EXPECT_EQ(after.Delta_App, before.Delta_App);
}

// The agreement test of the tracking timer: the pier sides count only on a
// German mount away from the pole; the distance must stay within 4°.
TEST_F(StartupSchemes, AccelerometerAgreementByMountAndPlace) {
    constexpr double deg = kPi / 180.0;
    const struct {
        TMountType mount;
        TGermanSide mountSide, boxSide;
        double dec, boxDec;
        bool agrees;
        bool distanceSet;
    } cases[] = {
        {Equatorial_GermanMount, EastSideOfPier, WestSideOfPier, 30 * deg, 30 * deg, false, false},
        {Equatorial_GermanMount, EastSideOfPier, WestSideOfPier, 88 * deg, 88 * deg, true, true},
        {Equatorial_GermanMount, EastSideOfPier, WestSideOfPier, -88 * deg, -88 * deg, true, true},
        {Equatorial_ForkMount, EastSideOfPier, WestSideOfPier, 30 * deg, 30 * deg, true, true},
        {Altaz_Mount, EastSideOfPier, WestSideOfPier, 30 * deg, 30 * deg, true, true},
        {Equatorial_GermanMount, WestSideOfPier, WestSideOfPier, 10 * deg, 13.99 * deg, true, true},
        {Equatorial_GermanMount, WestSideOfPier, WestSideOfPier, 10 * deg, 14.01 * deg, false, true},
        {Equatorial_ForkMount, EastSideOfPier, EastSideOfPier, 10 * deg, 20 * deg, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.mount) << " " << c.dec / deg << " " << c.boxDec / deg);
        param.GenParam.MounType = c.mount;
        makeRunner();
        double distance = -1.0;
        EXPECT_EQ(runner->CheckAccelerometerConsistency(c.mountSide, c.boxSide, 1.0, 1.0, c.dec, c.boxDec, distance),
                  c.agrees);
        if (c.distanceSet)
            EXPECT_NEAR(distance, std::fabs(c.boxDec - c.dec), 1e-9);
        else
            EXPECT_EQ(distance, -1.0);
        runner.reset();
    }
}

// ---------------------------------------------------------------- absolute rings

// A German mount in the north, whose ring offsets were calibrated on a known
// place; and a fork mount in the south, whose axes' directions the start sets
// (axis 1 negative, axis 2 positive south of the equator).
TEST_F(StartupSchemes, AbsoluteRingsGiveThePhasesAndThePlaceWithoutRewritingTheCounts) {
    const struct {
        TMountType mount;
        double latitude;
    } cases[] = {{Equatorial_GermanMount, kLatitude}, {Equatorial_ForkMount, -0.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mount));
        sim::SimulatedDrive::Options o;
        o.model = sim::SimDriveModel::PRODIGY;
        sim::SimulatedDrive card(o);
        card.start();
        for (THardware_Parameters* hw : {&param.HWParam_Axe1, &param.HWParam_Axe2}) {
            hw->TypeInterface = Interf_ETH_ABS_Prodigy;
            hw->IPStr = card.endpoint();
            hw->DirPositif = hw == &param.HWParam_Axe1;
        }
        const std::uint32_t steps = param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
        const std::int32_t c1 = 12'345'678, c2 = -3'456'789;
        const double ha = -0.7, dec = 0.45;
        TParamPosAbsoluteInit abs;
        abs.Phase_Axe1_deg = 330.0;
        abs.Phase_Axe2_deg = 330.0;
        abs.ZeroAngleCod1 = 36'182'000;
        abs.ZeroAngleCod2 = 36'182'000;
        if (c.mount == Equatorial_GermanMount)
            HADecToAbsEncoderOffsets(c.mount, c1, c2, ha, dec, c.latitude, steps, steps, EastSideOfPier, abs);
        general([&](TGeneral_Parameters& g) {
            g.startupMount = Use_Absolute;
            g.IsAbsoluteEnc = true;
            g.InitSetupAbsPurPos = abs;
            g.MounType = c.mount;
            g.Latitude_Rad = c.latitude;
        });
        {
            std::lock_guard g(ProcessRecordsLock());
            HardwareParametersAxis1.TypeInterface = HardwareParametersAxis2.TypeInterface = Interf_ETH_ABS_Prodigy;
            PublishRecords();
        }
        // The rings keep their counts through the power loss.
        card.withCore([&](sim::SimDriveCore& core) {
            core.axis(0).quirks.absoluteCounts = core.axis(1).quirks.absoluteCounts = true;
            core.axis(0).position = c1;
            core.axis(1).position = c2;
            core.powerCycle();
        });
        makeRunner();
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        const TReferenceAstro_Pos ref = runner->GetReferenceCal();
        EXPECT_EQ(ref.Axes1_Encoder, c1);
        EXPECT_EQ(ref.Axes2_Encoder, c2);
        if (c.mount == Equatorial_GermanMount) {
            EXPECT_NEAR(ref.Delta_App, dec, 1e-6);
            EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, LocalSiderealTime(NowUTC(), TWestLongitude{kLongitude}) - ha), 0.0,
                        1e-3);
            EXPECT_EQ(ref.PierSideRef, EastSideOfPier);
            EXPECT_TRUE(runner->Axis(1)->DirPositif());
        } else {
            double h = 0, d = 0;
            TGermanSide side = EastSideOfPier;
            AbsEncodersToHADec(abs, c.mount, c1, steps, c2, steps, c.latitude, h, d, side);
            EXPECT_NEAR(ref.Delta_App, d, 1e-9);
            EXPECT_FALSE(runner->Axis(1)->DirPositif());
            EXPECT_TRUE(runner->Axis(2)->DirPositif());
        }
        float p1 = 0, p2 = 0;
        PhasesFromAbsEncoders(c.mount, 8, 8, 330.0f, abs.ZeroAngleCod1, c1, steps, 330.0f, abs.ZeroAngleCod2, c2, steps,
                              p1, p2);
        bool phase1 = false, rewritten = false;
        for (const auto& r : card.history()) {
            if (r.opcode == PMDOpcode::SetActualPosition) rewritten = true;
            if (r.opcode == PMDOpcode::SetPhaseAngle && r.axis == 0)
                phase1 = std::fabs(r.data.back() - std::fmod(p1 / 360.0 * 4000.0, 4000.0)) <= 1.0;
        }
        EXPECT_TRUE(phase1);
        EXPECT_FALSE(rewritten);
        if (c.mount == Equatorial_GermanMount) {
            // A restart after a fault takes the rings again, not the box.
            card.withCore([](sim::SimDriveCore& core) { core.axis(0).eventStatus |= 0x0010; });
            runner->EmergencyErrorBreak();
            const int boxConnections = box.Connections();
            runner->PerformAutoRestartMountAfterError();
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
            EXPECT_EQ(card.axisState(0).eventStatus & 0x0010, 0);
            EXPECT_EQ(runner->GetReferenceCal().Axes2_Encoder, c2);
            EXPECT_EQ(box.Connections(), boxConnections);
        }
        runner->Disconnect();
        runner.reset();
        card.stop();
    }
}

// ---------------------------------------------------------------- restart after a fault

// A motion error on axis 1: the window brakes both axes, then asks for the
// restart, which clears the fault, forces the phases from the box and tracks.
// The wait serves the main thread: the model's load error the restart raises
// reaches the window during the wait.
TEST_F(StartupSchemes, RestartAfterAMotionErrorReturnsToTracking) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetSky(0.4, -0.2, false, kLatitude);
    makeRunnerWithBox();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);

    // The pointing model is asked for from now on, and its file is missing.
    {
        std::lock_guard g(ProcessRecordsLock());
        PointingModelSettingsEQ.FileParams = "/nonexistent/zarvik/model.cor";
        PublishRecords();
    }
    runner->SetPOMposition(true);
    const auto loadErrors = [&] {
        const auto ev = eventList();
        return std::count(ev.begin(), ev.end(), "ONPOMLoadError");
    };
    const auto loadErrorsBefore = loadErrors();
    sim1.withCore([](sim::SimDriveCore& core) { core.axis(0).eventStatus |= 0x0010; });
    runner->EmergencyErrorBreak();
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
    ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity == 0.0; }));
    box.SetSky(0.5, -0.1, false, kLatitude);
    allStarted.ResetEvent();
    sim1.clearHistory();

    runner->PerformAutoRestartMountAfterError();
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_TRUE(allStarted.IsSet());
    EXPECT_FALSE(runner->Finished());
    EXPECT_EQ(sim1.axisState(0).eventStatus & 0x0010, 0);
    EXPECT_EQ(phasesSent(sim1).size(), 1u);
    EXPECT_NEAR(runner->GetReferenceCal().Delta_App, -0.1, 1e-4);
    // The restart takes the stored model settings: inactive and naming no
    // file, that is no model, neither loaded nor reported again.
    EXPECT_EQ(loadErrors(), loadErrorsBefore);
    ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity > 0.0; }));
    // The polling of the box runs again.
    const int before = box.Connections();
    ASSERT_TRUE(serveUntil([&] { return box.Connections() > before + 2; }));
    runner->Disconnect();
}

// A new emergency brake during the restart's waits: the restart stops there
// and the mount stays braked with its drives at rest (it used to go on and
// track); the caller hears that the restart did not happen.
TEST_F(StartupSchemes, RestartInterruptedByABrakeLeavesTheMountBraked) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetSky(0.4, -0.2, false, kLatitude);
    makeRunnerWithBox();
    std::atomic<bool> armed{false};
    const auto pause = runner->Sleep;
    runner->Sleep = [this, &armed, pause](int ms) {
        pause(ms);
        if (armed.exchange(false)) std::thread([this] { runner->EmergencyErrorBreak(); }).join();
    };
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    sim1.withCore([](sim::SimDriveCore& core) { core.axis(0).eventStatus |= 0x0010; });
    runner->EmergencyErrorBreak();
    ASSERT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity == 0.0; }));
    armed = true;
    EXPECT_ANY_THROW(runner->PerformAutoRestartMountAfterError());
    EXPECT_FALSE(armed.load());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    while (std::chrono::steady_clock::now() < until) {
        serveUntil([] { return false; }, std::chrono::milliseconds(40));
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Break_Emergency);
        ASSERT_EQ(sim1.axisState(0).velocity, 0.0);
        ASSERT_EQ(sim2.axisState(0).velocity, 0.0);
    }
    runner->Disconnect();
}

// A restart replaces no move: held at each of its steps (its drives ready,
// the tracking update idle, then tracking) while a stop, the brake, a stop
// of tracking or another client's slew, park or find home comes. A stop has
// nothing to stop while the mount is braked and leaves tracking alone; a
// stop of tracking before the restart tracks has nothing to stop either (it
// is ignored while braked), after it stops tracking; an order is taken once
// the restart has ended and reaches its end (the slew its place, the park
// parked, the homing homed), once; the brake leaves the mount braked (the
// restart fails only when it comes before tracking).
TEST_F(StartupSchemes, RestartHeldAtEachStepLeavesTheAxesAsTheStateSays) {
    using TStep = TRunnerTestHooks::TStartStep;
    enum class Stop { Abort, Brake, StopTracking, Slew, Park, FindHome };
    marksAllRound();
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    for (const TStep step : {TStep::Planned, TStep::TickIdle, TStep::SetOut}) {
        for (const Stop stop :
             {Stop::Abort, Stop::Brake, Stop::StopTracking, Stop::Slew, Stop::Park, Stop::FindHome}) {
            SCOPED_TRACE(std::to_string(int(stop)) + " at step " + std::to_string(int(step)));
            box.SetSky(0.4, -0.2, false, kLatitude);
            makeRunnerWithBox();
            std::atomic<bool> armed{false};
            std::atomic<std::uint64_t> order{0};
            TestHooks(*runner).StartStepHook = [&, step, stop](TStep at) {
                if (at != step || !armed.exchange(false)) return;
                std::thread([&, stop] {
                    switch (stop) {
                        case Stop::Abort: runner->DoStopSlewing(); break;
                        case Stop::Brake: runner->EmergencyErrorBreak(); break;
                        case Stop::StopTracking: runner->StopSideralMvt(); break;
                        case Stop::Slew: order = runner->MoveTo(lstNow() - 0.3, 0.2); break;
                        case Stop::Park: order = runner->ParkTo(0.0, 0.3); break;
                        case Stop::FindHome: order = runner->PerformFindHome(); break;
                    }
                }).join();
            };
            ASSERT_TRUE(connect());
            ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
            runner->EmergencyErrorBreak();
            ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }));
            const char* endEvent = stop == Stop::Park       ? "OnEndPark"
                                   : stop == Stop::FindHome ? "OnEndFindHome"
                                                            : "OnEndSlew";
            const std::size_t orderEnds = count(endEvent);
            armed = true;
            bool restarted = true;
            try {
                runner->PerformAutoRestartMountAfterError();
            } catch (const std::exception&) {
                restarted = false;
            }
            EXPECT_FALSE(armed.load());
            EXPECT_EQ(restarted, !(stop == Stop::Brake && step != TStep::SetOut));
            if (order.load() != 0) {
                const TMoveEndReason r = [&] {
                    serveUntil([&] { return runner->MoveEndOf(order.load()).Ended(); }, std::chrono::seconds(60));
                    return runner->MoveEndOf(order.load()).Reason;
                }();
                EXPECT_EQ(r, TMoveEndReason::Reached) << runner->MoveEndOf(order.load()).Text;
                EXPECT_TRUE(serveUntil([&] { return count(endEvent) == orderEnds + 1; }));
            }
            const TGlobalStatus expected = stop == Stop::Brake                                   ? Gstat_Break_Emergency
                                           : stop == Stop::StopTracking && step == TStep::SetOut ? Gstat_Stopped
                                           : stop == Stop::Park                                  ? Gstat_Parked
                                           : stop == Stop::FindHome                              ? Gstat_Homed
                                                                                                 : Gstat_Tracking;
            ASSERT_NO_FATAL_FAILURE(settlesAsTold(expected));
            runner->Disconnect();
            runner.reset();
            markPoweredAndPhased();
        }
    }
}

// A drive falls silent while the restart after a fault is held at each of
// its steps (either axis, by turns: its drives ready, then tracking).
// Held before it tracks, the restart fails on the silent drive and the
// caller hears which; held once it tracks, the restart is made and the fault
// path takes the mount again, told once. Either way the answering drive
// comes to rest within the silent drive's time-outs and nothing sets it out
// after its stop.
TEST_F(StartupSchemes, RestartWithADriveFallingSilentAtEachStepLeavesTheAnsweringAxisAtRest) {
    using TStep = TRunnerTestHooks::TStartStep;
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    // Each round waits for the silent drive's time-outs.
    PMDEtherTimings timings = PMDEther_DefaultTimings();
    timings.exchangeMs = 1500;
    PMDEther_SetDefaultTimings(timings);
    int round = 0;
    for (const TStep step : {TStep::Planned, TStep::SetOut}) {
        const int silent = 1 + (round++ % 2);
        sim::SimulatedDrive& quiet = silent == 1 ? sim1 : sim2;
        sim::SimulatedDrive& answering = silent == 1 ? sim2 : sim1;
        const std::string& name = silent == 1 ? param.HWParam_Axe1.Name : param.HWParam_Axe2.Name;
        SCOPED_TRACE("drive " + std::to_string(silent) + " silent at step " + std::to_string(int(step)));
        box.SetSky(0.4, -0.2, false, kLatitude);
        makeRunnerWithBox();
        std::atomic<int> faults{0};
        runner->OnDriveFault = [&faults](TAxisThreadRunner&) { ++faults; };
        std::atomic<bool> armed{false};
        // On the steady clock, as the drives' records: a step of the system
        // clock is no delay.
        std::atomic<std::chrono::steady_clock::rep> silentSince{0};
        TestHooks(*runner).StartStepHook = [&, step](TStep at) {
            if (at != step || !armed.exchange(false)) return;
            silentSince = std::chrono::steady_clock::now().time_since_epoch().count();
            quiet.injectFault(sim::SimFault::Silent, 1'000'000);
        };
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        runner->EmergencyErrorBreak();
        ASSERT_TRUE(serveUntil([&] { return bothAtRest(); }));
        armed = true;
        std::string failure;
        bool restarted = true;
        try {
            runner->PerformAutoRestartMountAfterError();
        } catch (const std::exception& e) {
            restarted = false;
            failure = e.what();
        }
        EXPECT_FALSE(armed.load());
        EXPECT_EQ(restarted, step == TStep::SetOut) << failure;
        if (!restarted) {
            EXPECT_NE(failure.find(name), std::string::npos) << failure;
        }
        // The answering drive at rest (tracking stopped) and the mount
        // stopped, or gone with its error.
        const bool over = serveUntil(
            [&] {
                const TGlobalStatus s = runner->GlobalStatus.load();
                return answering.axisState(0).velocity == 0.0 && (s == Gstat_Stopped || s == Gstat_OFFLINE) &&
                       !runner->MountMovingForClients() && (!restarted || faults.load() > 0);
            },
            std::chrono::seconds(20));
        EXPECT_TRUE(over) << "status " << int(runner->GlobalStatus.load()) << ", answering drive at "
                          << answering.axisState(0).velocity << ", faults " << faults.load();
        if (restarted) {
            EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Stopped);
            EXPECT_NE(runner->DriveFaultText().find(name), std::string::npos) << runner->DriveFaultText();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(answering.axisState(0).velocity, 0.0);
        // A failed restart is told by its own failure (the status tick may
        // have met the silence first and told it as a fault as well).
        if (restarted) {
            EXPECT_EQ(faults.load(), 1);
        } else {
            EXPECT_LE(faults.load(), 1);
        }
        // Within two of the silent drive's time-outs and a margin for a busy
        // computer, and nothing turns it after its stop.
        const std::chrono::steady_clock::time_point silentAt{std::chrono::steady_clock::duration(silentSince.load())};
        std::optional<std::chrono::steady_clock::time_point> stopped;
        for (const auto& r : answering.history()) {
            if (r.receivedSteady < silentAt || r.opcode != PMDOpcode::SetVelocity) continue;
            const bool zero = std::all_of(r.data.begin(), r.data.end(), [](std::uint16_t w) { return w == 0; });
            if (zero && !stopped) stopped = r.receivedSteady;
            if (!zero && stopped) ADD_FAILURE() << "a speed after the stop";
        }
        if (stopped) {
            const double ms = std::chrono::duration<double, std::milli>(*stopped - silentAt).count();
            EXPECT_LT(ms, 2 * timings.exchangeMs + 900.0);
            std::printf("[ figure ] answering drive stopped %.0f ms after the other fell silent\n", ms);
        }
        quiet.clearFaults();
        runner->Disconnect();
        runner.reset();
        markPoweredAndPhased();
    }
}

// The box is gone when the restart needs it: the caller hears of the failure
// from the restart itself, and the command thread ends with that text.
TEST_F(StartupSchemes, RestartThatFailsRaisesItsErrorToTheCaller) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetSky(0.4, -0.2, false, kLatitude);
    makeRunnerWithBox();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    runner->EmergencyErrorBreak();
    box.SetFault(sim::BoxFault::Refuse);
    std::string text;
    try {
        runner->PerformAutoRestartMountAfterError();
    } catch (const std::runtime_error& e) {
        text = e.what();
    }
    EXPECT_NE(text, "");
    runner->WaitFor();
    EXPECT_NE(runner->ErrorMessage().find(text), std::string::npos) << runner->ErrorMessage();
    EXPECT_NE(runner->GlobalStatus.load(), Gstat_Tracking);
    box.SetFault(sim::BoxFault::None);
}

TEST_F(StartupSchemes, RestartThatCannotBeMadeFailsAtOnceOrAfterItsWait) {
    general([](TGeneral_Parameters& g) {
        g.startupMount = Use_Acceleros;
        g.AbsAccelePosParams.Enabled = true;
    });
    box.SetSky(0.4, -0.2, false, kLatitude);
    makeRunnerWithBox();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    runner->EmergencyErrorBreak();
    // The restart is held in its first pause longer than the wait.
    std::atomic<bool> hold{true};
    runner->Sleep = [&hold](int) {
        while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    runner->AutoRestartWait = std::chrono::milliseconds(300);
    const auto t0 = std::chrono::steady_clock::now();
    try {
        runner->PerformAutoRestartMountAfterError();
        ADD_FAILURE() << "no time-out";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).find("Erreur fatale : pas de redémarrage aprés "), 0u) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    hold = false;
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    // After the end of the command thread, a restart is refused at once.
    runner->Disconnect();
    EXPECT_THROW(runner->PerformAutoRestartMountAfterError(), std::runtime_error);
}

// ---------------------------------------------------------------- park, disconnect, reconnect

std::atomic<double> gClockFactor{50.0};
double FastClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() * gClockFactor.load();
}
sim::SimulatedDrive::Options FastDrive() {
    sim::SimulatedDrive::Options o;
    o.clock = FastClock;
    return o;
}

class ParkAndReconnect : public SimulatedDrivesHarness {
protected:
    ParkAndReconnect() : SimulatedDrivesHarness(FastDrive(), FastDrive()) {}
};

TEST_F(ParkAndReconnect, AParkedMountReconnectsUnparksAndTracks) {
    Tinfos_Astro_Positionner last;
    last.DateUTC = NowUTC();
    last.GermanSideCurrent = EastSideOfPier;
    SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.startupMount = Use_Unpark;
        GeneralParameters.ParkInfos.WasParked = false;
        // The window keeps the park position there and parks to it.
        GeneralParameters.ParkInfos.AHPark = 0.0;
        GeneralParameters.ParkInfos.DecPark = 0.3;
        GeneralParameters.GermanSetup.Degt_Est_Min = 0;
        GeneralParameters.GermanSetup.Degt_West_Min = 0;
        PublishRecords();
    }
    param.GenParam.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
    markPoweredAndPhased();
    makeRunner();
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    runner->ParkTo(0.0, 0.3);
    ASSERT_TRUE(serveUntil(
        [&] {
            const auto ev = eventList();
            return std::find(ev.begin(), ev.end(), "OnEndPark") != ev.end();
        },
        std::chrono::seconds(20)));
    const std::int32_t parked1 = static_cast<std::int32_t>(sim1.axisState(0).position);
    const std::int32_t parked2 = static_cast<std::int32_t>(sim2.axisState(0).position);
    runner->Disconnect();
    runner.reset();

    // The window hands the stored park record to the next connection.
    TParkInfos park;
    {
        std::lock_guard g(ProcessRecordsLock());
        park = GeneralParameters.ParkInfos;
        param.GenParam = GeneralParameters;
    }
    ASSERT_TRUE(park.WasParked);
    events.clear();
    sim1.clearHistory();
    makeRunner();
    runner->SetParkInfos(park);
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    // The unpark starts from where the axes came to rest: the park place,
    // as near as the drives took the tube to it.
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    ASSERT_TRUE(park.RestKnown);
    EXPECT_EQ(ref.Delta_App, park.DecRest);
    EXPECT_NEAR(ref.Delta_App, 0.3, ArcsecToRad(5.0));
    EXPECT_NEAR(ref.Axes1_Encoder, parked1, 2.0);
    EXPECT_EQ(ref.Axes2_Encoder, parked2);
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_FALSE(GeneralParameters.ParkInfos.WasParked);
}

}  // namespace
}  // namespace zarvik::test
