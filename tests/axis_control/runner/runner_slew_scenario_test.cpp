// Slews, parks and their ends over two simulated drives whose clock runs 50
// times faster than the wall clock, so a half-turn slew lasts under a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include <sched.h>

#include "axis_control/axis/ion_module_drive.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/settings_registry.h"
#include "axis_control/runner/slew_planning.h"
#include "axis_control/runner/runner_test_hooks.h"
#include "foundations/settings/stored_positions.h"
#include "motion_link/pmd_commands.h"
#include "motion_link/pmd_ether.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

class SlewOnSimulatedDrives : public SimulatedDrivesHarness {
protected:
    explicit SlewOnSimulatedDrives(double Pace = 50.0)
        : SimulatedDrivesHarness(DriveAtPace(Pace), DriveAtPace(Pace)) {}

    // A slew on a tracking alt-azimuth mount whose every tick's speed
    // commands wait 2 x 40 ms for the drives' mode, against a timer period of
    // 20 ms: a tick is nearly always under way when the slew starts. The slew
    // sets out within 10 s (`Then` runs once it has or that time is up) and
    // ends.
    void slewWithTicksBackToBack(const std::function<void()>& Then = {}) {
        for (sim::SimulatedDrive* s : {&sim1, &sim2})
            s->injectFault(sim::SimFault::LateReply, 1'000'000, PMDOpcode::GetActiveOperatingMode, 40);
        const TEquatorialPlace p = AzElvToRADec(120.0 * kDegToRad, 40.0 * kDegToRad,
                                                TLatitude{param.GenParam.Latitude_Rad},
                                                TWestLongitude{param.GenParam.Longitude_Rad}, NowUTC());
        const std::uint64_t slew = runner->MoveTo(p.RA, p.Dec);
        const bool setOut = serveUntil([&] { return count("OnStartSlew") == 1; }, std::chrono::seconds(10));
        if (Then) Then();
        sim1.clearFaults();
        sim2.clearFaults();
        EXPECT_TRUE(setOut) << "status " << int(runner->GlobalStatus.load());
        EXPECT_TRUE(serveUntil([&] { return runner->MoveEndOf(slew).Ended(); }, std::chrono::seconds(30)));
        runner->Disconnect();
    }

    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        // Last seen on the east side at the counts the drives start from,
        // with no clearance either side of the meridian.
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.GermanSideCurrent = EastSideOfPier;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.GermanSetup.Degt_Est_Min = 0;
            GeneralParameters.GermanSetup.Degt_West_Min = 0;
            PublishRecords();
        }
        param.GenParam.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        // Powered and phased by an earlier connection: the start resumes.
        markPoweredAndPhased();
    }

    void connectResumed() {
        makeRunner();
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
    }
    // Connected with the park settings at that hour angle and declination,
    // the mount not parked.
    void connectParkSettingsAt(double AH, double Dec) {
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.ParkInfos.AHPark = AH;
            GeneralParameters.ParkInfos.DecPark = Dec;
            GeneralParameters.ParkInfos.WasParked = false;
            PublishRecords();
        }
        connectResumed();
    }
    bool gotoSent(sim::SimulatedDrive& s) {
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetPosition) return true;
        return false;
    }
    // The mount's type, in the runner's parameters and the process's settings.
    void useMount(TMountType Type) {
        param.GenParam.MounType = Type;
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Type;
        PublishRecords();
    }
    double countsPerRadian() const { return param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour / kTwoPi; }
    // Synchronised on a place at the counts read, with the second axis
    // BackDeg degrees back from where it stands.
    void syncWithAxis2Back(const TAxisInfosData& A1, const TAxisInfosData& A2, double RA, double Dec, double BackDeg) {
        TReferenceAstro_Pos ref;
        ref.DateRef = A1.DateUTC;
        ref.Alpha_App = RA;
        ref.Delta_App = Dec;
        ref.Axes1_Encoder = A1.CodeurCount;
        ref.Axes2_Encoder = A2.CodeurCount - static_cast<std::int32_t>(std::lround(
                                                 DirectionSign(param.HWParam_Axe2.DirPositif) * BackDeg * kDegToRad *
                                                 countsPerRadian()));
        runner->SetReferenceAstro_Infos(ref, false);
    }
    // The sky place of the first status read that starts after this call
    // (a move's end is read from the axes as they stand after it).
    Tinfos_Astro_Positionner placeOfTheNextRead() {
        TAxisInfosData i1, i2;
        runner->RetrieveInfosAXIS(i1, i2);
        const double before = i1.DateUTC;
        EXPECT_TRUE(serveUntil([&] {
            runner->RetrieveInfosAXIS(i1, i2);
            return i1.DateUTC > before;
        }));
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        return astro;
    }

};

// A German mount on the east side asked for a place east of the meridian
// flips to the west side: the declination axis goes over the pole, the slew
// ends by itself and both axes track.
TEST_F(SlewOnSimulatedDrives, GermanSlewThatNeedsAFlipEndsTrackingOnTheOtherSide) {
    connectResumed();
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    ASSERT_EQ(astro.GermanSideCurrent, EastSideOfPier);
    const double lst = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad});
    double ra = lst + HoursToRad(2.0);  // two hours east of the meridian
    NormalizeAngle2Pi(ra);
    const double dec = 0.3;
    EXPECT_EQ(runner->DestinationSideOfPier(ra, dec), WestSideOfPier);

    const std::uint64_t slew = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] { return count("OnStartSlew") == 1; }));
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    runner->RetrieveInfos_ASTRO(astro);
    EXPECT_EQ(astro.GermanSideCurrent, WestSideOfPier);
    // The status read finds the mount on the target.
    astro = placeOfTheNextRead();
    // Declination within one count. The right ascension is off by the lead:
    // the lead is planned for the drives' 40 s move, which the fast clock
    // makes last under a second of the sky's time (about 0.003 rad).
    EXPECT_NEAR(astro.Delta_Apparent, dec, kTwoPi / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour);
    EXPECT_NEAR(AngleDiffPi(astro.Alpha_Apparent, ra), 0.0, 0.006);
    // Over the pole: from declination 0 to the mechanical 180° − 0.3 rad.
    EXPECT_NEAR(sim2.axisState(0).position, std::nearbyint((kPi - dec) * countsPerRadian()), 1.0);
    // Axis 2 rests, axis 1 turns at the sidereal rate again.
    EXPECT_EQ(sim2.axisState(0).velocity, 0.0);
    EXPECT_NEAR(sim1.axisState(0).velocity, 15.041068640261905 * param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour / 1296000.0,
                2.0);
    EXPECT_EQ(count("OnDisConnectError"), 0u);
    runner->Disconnect();
}

// A client reads the place as soon as the slew no longer shows: that place is
// read after both axes stopped, even when a slow status read taken on the way
// was under way as the move ended.
TEST_F(SlewOnSimulatedDrives, ThePlaceReadWhenASlewEndsIsTheOneItEndedOn) {
    connectResumed();
    const double lst = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad});
    double ra = lst - HoursToRad(1.0);
    NormalizeAngle2Pi(ra);
    const double dec = -0.2;
    // Every position read is answered 150 ms late, with the position the
    // drive had when it was asked.
    for (sim::SimulatedDrive* s : {&sim1, &sim2})
        s->injectFault(sim::SimFault::LateReply, 1'000'000, PMDOpcode::GetActualPosition, 150);

    const std::uint64_t slew = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_SlewingTo; }));
    const auto moving = [&] {
        const TGlobalStatus s = runner->GlobalStatus.load();
        return s == Gstat_SlewingTo || s == Gstat_AboutSlewingTo;
    };
    // Polled as a client polls Slewing, without serving the window's events.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (moving() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(moving());
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    sim1.clearFaults();
    sim2.clearFaults();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached);
    // The right ascension is off by the lead planned for the drives' own
    // time (as in the slew above) and by the fast tracking during the late
    // reads: within 0.02 rad, where a read from before the end is tens of
    // degrees off.
    EXPECT_NEAR(astro.Delta_Apparent, dec, kTwoPi / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour);
    EXPECT_NEAR(AngleDiffPi(astro.Alpha_Apparent, ra), 0.0, 0.02);
    runner->Disconnect();
}

// A fork mount whose declination axis stands past the pole (a calibration's
// search for its marks or the hand pad may leave it there) reads the place it
// points at folded back over the pole; a slew plans its travel from where the
// axes stand, so it ends on its place and the axis back on this side.
TEST_F(SlewOnSimulatedDrives, AForkPastThePoleSlewsToItsPlace) {
    useMount(Equatorial_ForkMount);
    connectResumed();
    // Synchronised on the meridian at 80° with the declination axis 13° back
    // from where it stands: it stands at 93°, 3° past the pole.
    TAxisInfosData a1, a2;
    runner->RetrieveInfosAXIS(a1, a2);
    const double lst = LocalSiderealTime(a1.DateUTC, TWestLongitude{param.GenParam.Longitude_Rad});
    syncWithAxis2Back(a1, a2, lst, 80.0 * kDegToRad, 13.0);
    Tinfos_Astro_Positionner astro;
    ASSERT_TRUE(serveUntil([&] {
        runner->RetrieveInfos_ASTRO(astro);
        return std::fabs(astro.Delta_AppNFlip - 93.0 * kDegToRad) < 0.01;
    })) << astro.Delta_AppNFlip;
    ASSERT_NEAR(astro.Delta_Apparent, 87.0 * kDegToRad, 0.01);  // read over the pole
    double ra = lst - HoursToRad(1.0);
    NormalizeAngle2Pi(ra);
    const double dec = 80.0 * kDegToRad;
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached);
    // Read once the axes are back at tracking after the end.
    astro = placeOfTheNextRead();
    // Within the lead the fast clock shortens (as the slews above).
    EXPECT_NEAR(astro.Delta_AppNFlip, dec, 0.02);
    EXPECT_NEAR(astro.Delta_Apparent, dec, 0.02);
    EXPECT_NEAR(AngleDiffPi(astro.Alpha_Apparent, ra) * std::cos(dec), 0.0, 0.02);
    runner->Disconnect();
}

TEST_F(SlewOnSimulatedDrives, SlewBelowTheElevationLimitIsRefusedWithItsTextAndNothingMoves) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Enable_ElvChk = true;
        // Slews read the live limit, as tracking does.
        GeneralParameters.ELEV_Min_rad = 10.0 * kDegToRad;
        PublishRecords();
    }
    param.GenParam.ELEV_Min_rad = 10.0 * kDegToRad;
    connectResumed();
    const TGlobalStatus before = runner->GlobalStatus.load();
    sim1.clearHistory();
    sim2.clearHistory();
    runner->MoveTo(1.0, -1.4);  // 80° south: never above 10° at 46° north
    ASSERT_TRUE(serveUntil([&] { return count("OnStartSlewError") == 1; }));
    EXPECT_NE(runner->NonFatalMessage().find("La coordonnée de pointage sollicité est en dessous de la hauteur limite ("),
              std::string::npos)
        << runner->NonFatalMessage();
    EXPECT_NE(runner->NonFatalMessage().find("°<10.0°) !"), std::string::npos);
    // A notice for the operator, no question: nothing waits for an answer.
    EXPECT_TRUE(serveUntil([&] { return !prompt.messages().empty(); }));
    const auto shown = prompt.messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), runner->NonFatalMessage());
    EXPECT_TRUE(prompt.questions().empty());
    EXPECT_EQ(runner->GlobalStatus.load(), before);
    EXPECT_EQ(count("OnStartSlew"), 0u);
    EXPECT_FALSE(gotoSent(sim1));
    EXPECT_FALSE(gotoSent(sim2));
    EXPECT_FALSE(runner->Finished());
    // A place that is not a number is refused the same way.
    runner->MoveTo(std::nan(""), 0.5);
    ASSERT_TRUE(serveUntil([&] { return count("OnStartSlewError") == 2; }));
    EXPECT_FALSE(gotoSent(sim1));
    runner->Disconnect();
}

TEST_F(SlewOnSimulatedDrives, ParkStoresItsRecordInOneGoAndTheUnparkStartsFromIt) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.ParkInfos.AHPark = 0.0;
        GeneralParameters.ParkInfos.DecPark = 1.2;
        GeneralParameters.ParkInfos.WasParked = false;
        GeneralParameters.startupMount = Use_Absolute;
        PublishRecords();
    }
    connectResumed();
    runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(serveUntil([&] { return count("OnStartPark") == 1; }));
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Parked);
    // Loops open, brakes on.
    EXPECT_EQ(sim1.axisState(0).operatingMode, 0x0001);
    EXPECT_EQ(sim2.axisState(0).operatingMode, 0x0001);
    const std::int32_t parked1 = static_cast<std::int32_t>(sim1.axisState(0).position);
    const std::int32_t parked2 = static_cast<std::int32_t>(sim2.axisState(0).position);
    EXPECT_NEAR(parked2, 1.2 * countsPerRadian(), 1.0);

    // The eleven values of the park record, read back from the store.
    double ah = -1, decp = -1, az = -1, elv = -1, time = -1, ph1 = -1, ph2 = -1;
    bool was = false;
    std::int32_t e1 = -1, e2 = -1, side = -1;
    ReadRegistryFloat("\\Park\\", "AHpark", ah, -1);
    ReadRegistryFloat("\\Park\\", "DECpark", decp, -1);
    ReadRegistryFloat("\\Park\\", "AZpark", az, -1);
    ReadRegistryFloat("\\Park\\", "ELVpark", elv, -1);
    ReadRegistryFloat("\\Park\\", "TimePark", time, -1);
    ReadRegistryBool("\\Park\\", "WasParked", was, false);
    ReadRegistryInteger("\\Park\\", "Encoder1", e1, -1);
    ReadRegistryInteger("\\Park\\", "Encoder2", e2, -1);
    ReadRegistryFloat("\\Park\\", "AnglePhase1", ph1, -1);
    ReadRegistryFloat("\\Park\\", "AnglePhase2", ph2, -1);
    ReadRegistryInteger("\\Park\\", "GermanSide", side, -1);
    EXPECT_EQ(ah, 0.0);
    EXPECT_EQ(decp, 1.2);
    EXPECT_NE(az, -1);
    EXPECT_NE(elv, -1);
    EXPECT_NEAR(time, NowUTC(), 1.0 / 1440);
    EXPECT_TRUE(was);
    EXPECT_EQ(e1, parked1);
    EXPECT_EQ(e2, parked2);
    EXPECT_NE(ph1, -1);
    EXPECT_NE(ph2, -1);
    EXPECT_EQ(side, int(EastSideOfPier));
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.startupMount, Use_Unpark);
        EXPECT_TRUE(GeneralParameters.ParkInfos.WasParked);
    }

    // Where the axes came to rest, beside it: the park place as the sky
    // stood when the park was ordered, turned on over the slew.
    bool restKnown = false;
    double ahRest = -9, decRest = -9;
    ReadRegistryBool("\\Park\\", "RestKnown", restKnown, false);
    ReadRegistryFloat("\\Park\\", "AHrest", ahRest, -9);
    ReadRegistryFloat("\\Park\\", "DECrest", decRest, -9);
    EXPECT_TRUE(restKnown);
    EXPECT_NEAR(ahRest, 0.0, 0.01);
    EXPECT_NEAR(decRest, 1.2, ArcsecToRad(5.0));

    // Unpark: the reference is the resting place at the parked counts.
    runner->DO_UnPark();
    ASSERT_TRUE(serveUntil([&] { return count("OnUnPark") == 1; }, std::chrono::seconds(20)));
    bool wasAfter = true;
    ReadRegistryBool("\\Park\\", "WasParked", wasAfter, true);
    EXPECT_FALSE(wasAfter);
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_EQ(ref.Delta_App, decRest);
    EXPECT_EQ(ref.Axes2_Encoder, parked2);
    const double lst = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad});
    EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lst - ahRest), 0.0, 1e-4);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_EQ(count("OnDisConnectError"), 0u);
    runner->Disconnect();
}

// A park to a place other than the park settings' (a client's SetPark, or
// the park fields changed while the mount parks) records where the mount
// went: the unpark starts from the place the axes stand at, not from the
// settings' place 30° away.
TEST_F(SlewOnSimulatedDrives, AParkElsewhereThanTheSettingsRecordsThePlaceItReached) {
    connectParkSettingsAt(0.0, 1.2);
    const double ah = HoursToRad(-1.0), dec = 0.68;
    runner->ParkTo(ah, dec);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1; }, std::chrono::seconds(20)));
    double storedAH = -9, storedDec = -9;
    ReadRegistryFloat("\\Park\\", "AHpark", storedAH, -9);
    ReadRegistryFloat("\\Park\\", "DECpark", storedDec, -9);
    EXPECT_EQ(storedAH, ah);
    EXPECT_EQ(storedDec, dec);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.ParkInfos.DecPark, dec);
    }
    EXPECT_EQ(CurrentSettings()->GenParam.ParkInfos.DecPark, dec);
    runner->DO_UnPark();
    ASSERT_TRUE(serveUntil([&] { return count("OnUnPark") == 1; }, std::chrono::seconds(30)));
    // The unpark starts from where the axes came to rest: the place reached,
    // less what the sky turned during the slew.
    double ahRest = -9, decRest = -9;
    ReadRegistryFloat("\\Park\\", "AHrest", ahRest, -9);
    ReadRegistryFloat("\\Park\\", "DECrest", decRest, -9);
    EXPECT_NEAR(ahRest, ah, 0.01);
    EXPECT_NEAR(decRest, dec, ArcsecToRad(5.0));
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_EQ(ref.Delta_App, decRest);
    const double lst = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad});
    EXPECT_NEAR(AngleDiffPi(ref.Alpha_App, lst - ahRest), 0.0, 1e-4);
    runner->Disconnect();
}

// A park ordered while a slew turns the tube over the pier: the park's side
// is decided while the slew is still on the east side, and the slew crosses
// the pole before the park reads where the axes stand. The park still ends
// on its place, and the unpark finds the mount there.
TEST_F(SlewOnSimulatedDrives, AParkOrderedAsASlewTurnsOverThePierEndsOnItsPlace) {
    connectParkSettingsAt(0.0, 1.2);
    const TWestLongitude lon{param.GenParam.Longitude_Rad};
    const auto raAt = [&](double hours) {
        double ra = LocalSiderealTime(NowUTC(), lon) - HoursToRad(hours);
        NormalizeAngle2Pi(ra);
        return ra;
    };
    const auto place = [&] {
        const TDateTime from = NowUTC();
        Tinfos_Astro_Positionner a;
        serveUntil([&] {
            runner->RetrieveInfos_ASTRO(a);
            return a.DateUTC > from;
        });
        return a;
    };
    const std::uint64_t east = runner->MoveTo(raAt(2.0), 0.5);
    ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(east).Ended(); }, std::chrono::seconds(20)));
    ASSERT_EQ(place().GermanSideCurrent, EastSideOfPier);
    // The park's side decided, the command thread waits for the slew to
    // cross the pole (or to end).
    std::atomic<bool> armed{false};
    std::atomic<std::uint64_t> over{0};
    TestHooks(*runner).PierSideDecidedHook = [&] {
        if (!armed.exchange(false)) return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        Tinfos_Astro_Positionner a;
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            runner->RetrieveInfos_ASTRO(a);
        } while (a.GermanSideCurrent == EastSideOfPier && !runner->MoveEndOf(over.load()).Ended() &&
                 std::chrono::steady_clock::now() < until);
    };
    over = runner->MoveTo(raAt(-2.0), 1.32);
    ASSERT_TRUE(serveUntil([&] { return count("OnStartSlew") == 2; }, std::chrono::seconds(10)));
    armed = true;
    runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1; }, std::chrono::seconds(30)));
    EXPECT_FALSE(armed.load()) << "the park's side was never decided with the slew under way";
    const Tinfos_Astro_Positionner parked = place();
    EXPECT_NEAR(RadToHours(AngleDiffPi(parked.AngleHorBeforePOM, 0.0)), 0.0, 0.05);
    EXPECT_NEAR(parked.Delta_Apparent, 1.2, 0.01);
    runner->DO_UnPark();
    ASSERT_TRUE(serveUntil([&] { return count("OnUnPark") == 1; }, std::chrono::seconds(30)));
    const Tinfos_Astro_Positionner unparked = place();
    EXPECT_NEAR(unparked.Delta_Apparent, parked.Delta_Apparent, 0.01);
    EXPECT_EQ(unparked.GermanSideCurrent, parked.GermanSideCurrent);
    TestHooks(*runner).PierSideDecidedHook = nullptr;
    runner->Disconnect();
}

// The counts a park records and the counts an unpark writes into the drives
// are the ones the reference takes, even while every position read is slow
// and a status read taken before is still under way. Here the declination
// drive holds other counts while parked (as one that lost its power would):
// the unpark puts the park counts back and the reference takes those.
TEST_F(SlewOnSimulatedDrives, ParkAndUnparkTakeTheCountsTheDrivesHoldBehindASlowStatusRead) {
    connectParkSettingsAt(0.0, 1.2);
    for (sim::SimulatedDrive* s : {&sim1, &sim2})
        s->injectFault(sim::SimFault::LateReply, 1'000'000, PMDOpcode::GetActualPosition, 150);
    runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1; }, std::chrono::seconds(30)));
    const std::int32_t parked2 = static_cast<std::int32_t>(sim2.axisState(0).position);
    std::int32_t recorded2 = -1;
    ReadRegistryInteger("\\Park\\", "Encoder2", recorded2, -1);
    EXPECT_EQ(recorded2, parked2);

    sim2.withCore([](sim::SimDriveCore& core) { core.axis(0).position += 10'000'000; });
    runner->DO_UnPark();
    ASSERT_TRUE(serveUntil([&] { return count("OnUnPark") == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(static_cast<std::int32_t>(sim2.axisState(0).position), recorded2);
    EXPECT_EQ(runner->GetReferenceCal().Axes2_Encoder, recorded2);
    sim1.clearFaults();
    sim2.clearFaults();
    runner->Disconnect();
}

// A park stopped on the way ends as a slew would: tracking, not parking for ever.
TEST_F(SlewOnSimulatedDrives, AbortedParkEndsTracking) {
    connectResumed();
    runner->ParkTo(0.0, 1.2);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_ParkingTo; }));
    runner->DoStopSlewing();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }));
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    EXPECT_EQ(count("OnEndPark"), 0u);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    runner->Disconnect();
}

// The end-of-move watcher ticking while a slew or a park sets out (the mount
// already shows its moving state, the drive commands not yet sent) leaves the
// move to its real end: a slew is reached with both axes tracking on its
// place, a park is reached only parked.
TEST_F(SlewOnSimulatedDrives, TheWatcherTickingAsAMoveSetsOutLeavesItToItsRealEnd) {
    makeRunner();
    TestHooks(*runner).MoveSettingOutHook = [this] {
        const std::uint64_t from = runner->EndOfMoveTicks();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (runner->EndOfMoveTicks() < from + 3 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    const double lst = LocalSiderealTime(NowUTC(), TWestLongitude{param.GenParam.Longitude_Rad});
    double ra = lst - HoursToRad(1.5);
    NormalizeAngle2Pi(ra);
    const double dec = 0.5;

    // Waits serving the window's events, as the window does.
    const auto endOf = [&](std::uint64_t id) {
        serveUntil([&] { return runner->MoveEndOf(id).Ended(); }, std::chrono::seconds(30));
        return runner->MoveEndOf(id);
    };
    const std::uint64_t slew = runner->MoveTo(ra, dec);
    const TMoveEnd slewEnd = endOf(slew);
    EXPECT_EQ(slewEnd.Reason, TMoveEndReason::Reached) << slewEnd.Text;
    // Ended at its place: both axes back on tracking, the declination at rest
    // on its destination.
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Tracking);
    EXPECT_EQ(sim2.axisState(0).velocity, 0.0);
    EXPECT_NEAR(placeOfTheNextRead().Delta_Apparent, dec, 2.0 / countsPerRadian());
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(20)));

    const std::uint64_t park = runner->ParkTo(0.0, 1.2);
    const TMoveEnd parkEnd = endOf(park);
    EXPECT_EQ(parkEnd.Reason, TMoveEndReason::Reached) << parkEnd.Text;
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Parked);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Parked);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1; }, std::chrono::seconds(20)));
    runner->Disconnect();
}

// A park ordered just as the end-of-move watcher finds a slew's first axis
// finished: the watcher acts on the slew it read, never on the park's axes
// setting out meanwhile (the park used to lose its declination axis to the
// slew's end, tracking instead of parking, and never arrived).
TEST_F(SlewOnSimulatedDrives, AParkSettingOutAsTheWatcherEndsASlewsAxisStillArrives) {
    connectResumed();
    std::atomic<bool> armed{true}, caught{false};
    TestHooks(*runner).EndOfMoveAxisReadHook = [&](int axis, bool done) {
        if (axis != 2 || !done || runner->GlobalStatus.load() != Gstat_SlewingTo || !armed.exchange(false)) return;
        caught = true;
        // The park is ordered now: give it every chance to set out before
        // the watcher goes on.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (runner->GlobalStatus.load() == Gstat_SlewingTo && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto more = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (runner->GlobalStatus.load() != Gstat_ParkingTo && std::chrono::steady_clock::now() < more)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    Tinfos_Astro_Positionner astro;
    runner->RetrieveInfos_ASTRO(astro);
    // The right ascension far, the declination near: the declination axis
    // ends first while the slew goes on.
    double ra = astro.Alpha_Apparent - HoursToRad(1.0);
    NormalizeAngle2Pi(ra);
    const std::uint64_t slew = runner->MoveTo(ra, astro.Delta_Apparent + 0.01);
    ASSERT_TRUE(serveUntil([&] { return caught.load(); }, std::chrono::seconds(30)));
    const std::uint64_t park = runner->ParkTo(0.0, 1.2);
    serveUntil([&] { return runner->MoveEndOf(park).Ended(); }, std::chrono::seconds(60));
    const TMoveEnd parkEnd = runner->MoveEndOf(park);
    EXPECT_EQ(parkEnd.Reason, TMoveEndReason::Reached) << parkEnd.Text;
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_Parked);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_Parked);
    EXPECT_TRUE(runner->MoveEndOf(slew).Ended());
    ASSERT_TRUE(serveUntil([&] { return count("OnEndPark") == 1 && count("OnEndSlew") == 1; }, std::chrono::seconds(10)));
    TestHooks(*runner).EndOfMoveAxisReadHook = nullptr;
    runner->Disconnect();
}

// An alt-azimuth slew whose short way would cross north goes the long way
// round, and at the end both axes go on at once at the tracking rates of the
// place reached (a guide pulse asked right after the slew adds to them),
// which the tracking updates then keep within a small change.
TEST_F(SlewOnSimulatedDrives, AltazSlewNeverCrossesNorthAndTracksAtOnceAtItsEnd) {
    useMount(Altaz_Mount);
    connectResumed();
    // The sky position says azimuth 0, elevation 0: a target at azimuth 350°
    // is reached through east and south.
    const TEquatorialPlace p = AzElvToRADec(350.0 * kDegToRad, 30.0 * kDegToRad, TLatitude{param.GenParam.Latitude_Rad},
                                            TWestLongitude{param.GenParam.Longitude_Rad}, NowUTC());
    runner->MoveTo(p.RA, p.Dec);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(30)));
    const double perDegree = param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour / 360.0;
    // Axis 1 (direction positive) counts follow the azimuth: 350° of travel
    // through east, not 10° through north; within the lead.
    EXPECT_NEAR(sim1.axisState(0).position / perDegree, 350.0, 0.5);
    EXPECT_NEAR(sim2.axisState(0).position / perDegree, 30.0, 0.5);
    // The velocity each drive was given (the drive may still be ramping to
    // it when the end is seen on a busy machine), in counts per second.
    const auto given = [](sim::SimulatedDrive& s) {
        double cycle = 0.0;
        s.withCore([&](sim::SimDriveCore& c) { cycle = c.cycleSeconds(); });
        return s.axisState(0).active.velocity / 65536.0 / cycle;
    };
    const double atEnd1 = given(sim1), atEnd2 = given(sim2);
    serveUntil([] { return false; }, std::chrono::milliseconds(1500));
    const double tracked1 = given(sim1), tracked2 = given(sim2);
    EXPECT_NE(tracked1, 0.0);
    EXPECT_NE(tracked2, 0.0);
    EXPECT_NEAR(atEnd1, tracked1, 0.05 * std::fabs(tracked1));
    EXPECT_NEAR(atEnd2, tracked2, 0.05 * std::fabs(tracked2));
    runner->Disconnect();
}


// An alt-azimuth mount changes its rates at every tick of the tracking
// timer. With each tick's drive exchanges slower than the timer's period (a
// slow link, a place by the zenith), the ticks run back to back; a slew still
// sets out: while it waits for the timer to be idle, the ticks leave their
// update out.
TEST_F(SlewOnSimulatedDrives, AnAltazSlewSetsOutWhileTheTrackingTicksRunBackToBack) {
    useMount(Altaz_Mount);
    makeRunner();
    runner->TimerPeriodOverrideMs = 20;
    // The start-up's waits shortened as elsewhere; the start's look at the
    // timer every 25 ms as in the program.
    runner->Sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms == 25 ? 25 : ms / 40)); };
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    slewWithTicksBackToBack();
}

// The same start with every thread of the command thread on one processor, as
// on a computer whose other cores are busy, and with the shortened waits every
// runner test uses: the start's look at the timer every 25 ms must still leave
// the processor to the tick it waits for (same real-time priority where the
// system grants it: a wait that never sleeps starves the tick for ever).
TEST_F(SlewOnSimulatedDrives, AStartWaitingForATickLeavesItTheProcessor) {
    useMount(Altaz_Mount);
    cpu_set_t all, one;
    CPU_ZERO(&one);
    sched_getaffinity(0, sizeof all, &all);
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) {
            CPU_SET(c, &one);
            break;
        }
    // The runner's threads start from this one and take its processor.
    sched_setaffinity(0, sizeof one, &one);
    makeRunner();
    runner->TimerPeriodOverrideMs = 20;
    const bool connected = connect();
    sched_setaffinity(0, sizeof all, &all);
    // Whatever the outcome, every thread of the process gets its processors
    // back before the end, so that a starved runner can still be stopped.
    const auto unpin = [&] {
        for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
            sched_setaffinity(std::stoi(task.path().filename().string()), sizeof all, &all);
    };
    ASSERT_TRUE(connected);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    slewWithTicksBackToBack(unpin);
}

// A guide pulse waits for the end of a tracking update before its velocity
// goes out. With the alt-azimuth ticks back to back (as above, each tick's
// exchanges 2 x 150 ms late), the ticks that begin while it waits leave their
// update out, as for a move's start: of the updates (each sends both drives
// a velocity), at most the one under way when the pulse was asked and one
// begun before the pulse's thread came to its wait (on a busy computer) come
// before the pulse's own velocity.
TEST_F(SlewOnSimulatedDrives, AnAltazGuidePulseWaitsForOneTrackingUpdateAtMostWhenTheTicksRunBackToBack) {
    useMount(Altaz_Mount);
    makeRunner();
    runner->TimerPeriodOverrideMs = 20;
    std::atomic<int> started{0};
    std::atomic<std::int64_t> startedAt{0};
    TestHooks(*runner).PulseStartingHook = [&](int) {
        startedAt = std::chrono::steady_clock::now().time_since_epoch().count();
        ++started;
    };
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->ErrorMessage(), "");
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    for (sim::SimulatedDrive* s : {&sim1, &sim2})
        s->injectFault(sim::SimFault::LateReply, 1'000'000, PMDOpcode::GetActiveOperatingMode, 150);
    // The ticks under way, slowed by the drives' late replies.
    ASSERT_TRUE(serveUntil([&] { return sim1.lateRepliesDone() >= 4; }));
    // The velocities a drive received between two instants (steady clock).
    const auto velocitiesBetween = [](sim::SimulatedDrive& s, std::chrono::steady_clock::time_point from,
                                      std::chrono::steady_clock::time_point to) {
        int n = 0;
        for (const auto& r : s.history())
            if (r.opcode == PMDOpcode::SetVelocity && r.receivedSteady >= from && r.receivedSteady < to) ++n;
        return n;
    };
    for (int round = 0; round < 3; ++round) {
        for (int axis : {1, 2}) {
            SCOPED_TRACE(axis);
            sim::SimulatedDrive& other = axis == 1 ? sim2 : sim1;
            const int before = started.load();
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_TRUE(axis == 1 ? runner->DO_PulseGuideAxe1(100) : runner->DO_PulseGuideAxe2(100));
            ASSERT_TRUE(serveUntil([&] { return started.load() > before; }, std::chrono::seconds(20)))
                << "the pulse never started, status " << int(runner->GlobalStatus.load());
            const std::chrono::steady_clock::time_point at{std::chrono::steady_clock::duration(startedAt.load())};
            EXPECT_LE(velocitiesBetween(other, asked, at), 2)
                << "tracking updates before the pulse's velocity, "
                << std::chrono::duration<double, std::milli>(at - asked).count() << " ms after it was asked";
            EXPECT_TRUE(serveUntil([&] { return !runner->IsPulseGuiding(); }, std::chrono::seconds(10)));
        }
    }
    sim1.clearFaults();
    sim2.clearFaults();
    runner->Disconnect();
}

// Drives at the wall clock's pace: a move lasts what its profile says.
class SlewAtDrivePace : public SlewOnSimulatedDrives {
protected:
    SlewAtDrivePace() : SlewOnSimulatedDrives(1.0) {}
};

// The acceleration changed (a window putting the user's own back) between
// the slew's time bound and its drive commands: the bound follows the
// profile the drives were given, and the slew ends reached, not timed out.
TEST_F(SlewAtDrivePace, ASlewWhoseAccelerationChangesAsItSetsOutIsBoundByTheProfileItRuns) {
    const auto acceleration = [](double DegSec2) {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MaxAcc_deg_sec2 = DegSec2;
        PublishRecords();
    };
    acceleration(5.0);
    // A fork: no change of side on the way.
    useMount(Equatorial_ForkMount);
    connectResumed();
    runner->MoveEndMarginSec = 1.0;
    TestHooks(*runner).MoveSettingOutHook = [&] { acceleration(0.5); };
    // Ten degrees in declination from where the mount points: about 2.8 s
    // at 5°/s², 9 s at 0.5°/s².
    Tinfos_Astro_Positionner astro;
    ASSERT_TRUE(serveUntil([&] {
        runner->RetrieveInfos_ASTRO(astro);
        return astro.InfoValid;
    }));
    const double dec = astro.Delta_Apparent + (astro.Delta_Apparent > 0.0 ? -10.0 : 10.0) * kDegToRad;
    const std::uint64_t slew = runner->MoveTo(astro.Alpha_Apparent, dec);
    ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(slew).Ended(); }, std::chrono::seconds(30)));
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached) << runner->MoveEndOf(slew).Text;
    TestHooks(*runner).MoveSettingOutHook = nullptr;
    runner->Disconnect();
    acceleration(1.0);
}

// An alt-azimuth mount whose elevation axis stands past the zenith (the hand
// pad may take it there) reads the place it points at folded back over the
// zenith, azimuth turned half round; a slew plans its travel from where the
// axes stand, so it ends on its place with the axis back under the zenith.
TEST_F(SlewOnSimulatedDrives, AnAltazPastTheZenithSlewsToItsPlace) {
    useMount(Altaz_Mount);
    connectResumed();
    const TLatitude lat{param.GenParam.Latitude_Rad};
    const TWestLongitude lon{param.GenParam.Longitude_Rad};
    // Synchronised on azimuth 200°, elevation 70° with the elevation axis 30°
    // back from where it stands: it stands at 100°, 10° past the zenith, and
    // reads azimuth 20°, elevation 80°.
    TAxisInfosData a1, a2;
    runner->RetrieveInfosAXIS(a1, a2);
    const TEquatorialPlace synced = AzElvToRADec(200.0 * kDegToRad, 70.0 * kDegToRad, lat, lon, a1.DateUTC);
    syncWithAxis2Back(a1, a2, synced.RA, synced.Dec, 30.0);
    Tinfos_Astro_Positionner astro;
    ASSERT_TRUE(serveUntil([&] {
        runner->RetrieveInfos_ASTRO(astro);
        return std::fabs(astro.HauteurApp - 80.0 * kDegToRad) < 0.01;
    })) << astro.HauteurApp * kRadToDeg;
    ASSERT_NEAR(AngleDiffPi(astro.AzimuthApp, 20.0 * kDegToRad), 0.0, 0.01);
    // A place in the south-east, 60° up.
    const TEquatorialPlace p = AzElvToRADec(130.0 * kDegToRad, 60.0 * kDegToRad, lat, lon, NowUTC());
    const std::uint64_t slew = runner->MoveTo(p.RA, p.Dec);
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(runner->MoveEndOf(slew).Reason, TMoveEndReason::Reached);
    astro = placeOfTheNextRead();
    // Within the lead the fast clock shortens (as the slews above).
    EXPECT_NEAR(astro.Delta_Apparent, p.Dec, 0.02);
    EXPECT_NEAR(AngleDiffPi(astro.Alpha_Apparent, p.RA) * std::cos(p.Dec), 0.0, 0.02);
    EXPECT_LT(astro.HauteurApp, 80.0 * kDegToRad);
    runner->Disconnect();
}

// Absolute calibration then find-home over the simulated rings: each ends by
// itself once both axes have seen two marks, the calibration stores the home
// reference and the find-home re-synchronises the mount from it.
class HomingOnSimulatedDrives : public SlewOnSimulatedDrives {
protected:
    // Slower drives: no two marks may pass between two checks of the watcher.
    HomingOnSimulatedDrives() : SlewOnSimulatedDrives(10.0) {}
};

TEST_F(HomingOnSimulatedDrives, CalibrationThenFindHomeEndOnTheMarksAndResynchronise) {
    for (sim::SimulatedDrive* s : {&sim1, &sim2})
        s->withCore([](sim::SimDriveCore& core) {
            // Mark distances of 501, 499 and 502 units of 2000 counts: sectors 0, 1 and 2.
            core.axis(0).referenceMarks = {400'000, 1'402'000, 2'400'000, 3'404'000};
        });
    connectResumed();
    const std::uint64_t calibration = runner->PerformAbsoluteCalibration();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndFindHome") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->MoveEndOf(calibration).Reason, TMoveEndReason::Reached);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Homed);
    EXPECT_EQ(runner->Axis(1)->AxisStatus(), Axis_FixedPoint);
    EXPECT_EQ(runner->Axis(2)->AxisStatus(), Axis_FixedPoint);
    TAbsRecordInfos home;
    LoadHomePosition(home);
    ASSERT_TRUE(home.CodeurCountABS_Axe1.Valid);
    ASSERT_TRUE(home.CodeurCountABS_Axe2.Valid);

    runner->SetRetSidSpeedHome(true);
    const std::uint64_t findHome = runner->PerformFindHome();
    ASSERT_TRUE(serveUntil([&] { return count("OnStartFindHome") == 1; }));
    ASSERT_TRUE(serveUntil([&] { return count("OnEndSlew") == 1; }, std::chrono::seconds(20)));
    EXPECT_EQ(runner->MoveEndOf(findHome).Reason, TMoveEndReason::Reached);
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    TAbsMark_FindHome found;
    runner->GetFindHomeInfos(found);
    EXPECT_EQ(found.Ref1, home.CodeurCountABS_Axe1.Value);
    EXPECT_EQ(found.Ref2, home.CodeurCountABS_Axe2.Value);
    const std::uint32_t n = param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour;
    EXPECT_DOUBLE_EQ(found.Dc1, FindHomeAxisOffset(found.abs1, found.Ref1, n));
    EXPECT_DOUBLE_EQ(found.Dc2, FindHomeAxisOffset(found.abs2, found.Ref2, n));
    const TFoldedHome fold = FoldFindHomeDeclination(found.RAo, home.Delta + found.Dc2, home.SideofPier);
    EXPECT_EQ(found.Tag, fold.Tag);
    EXPECT_NEAR(found.DEC, fold.Dec, 1e-12);
    const TReferenceAstro_Pos ref = runner->GetReferenceCal();
    EXPECT_NEAR(ref.Delta_App, found.DEC, 1e-12);
    EXPECT_NEAR(ref.Alpha_App, found.RA, 1e-12);
    EXPECT_EQ(ref.PierSideRef, found.Side);
    EXPECT_EQ(count("OnDisConnectError"), 0u);
    runner->Disconnect();
}

// A stop for a limit the tracking check saw just before a calibration was
// taken reaches the command thread during it: the calibration, planned from
// where the mount then stood, goes on to its marks and ends.
TEST_F(HomingOnSimulatedDrives, ALimitStopSeenBeforeACalibrationLeavesItToEnd) {
    for (sim::SimulatedDrive* s : {&sim1, &sim2})
        s->withCore([](sim::SimDriveCore& core) { core.axis(0).referenceMarks = {400'000, 1'402'000, 2'400'000, 3'404'000}; });
    connectResumed();
    const std::uint64_t calibration = runner->PerformAbsoluteCalibration();
    ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_AbsCalib; }));
    runner->StopMountSafety();
    ASSERT_TRUE(serveUntil([&] { return count("OnEndFindHome") == 1; }, std::chrono::seconds(20)))
        << "status " << static_cast<int>(runner->GlobalStatus.load());
    EXPECT_EQ(runner->MoveEndOf(calibration).Reason, TMoveEndReason::Reached);
    EXPECT_EQ(runner->GlobalStatus.load(), Gstat_Homed);
    runner->Disconnect();
}

// Rings whose marks are never seen (a failed sensor): each axis gives up the
// search three marks' distance on; the calibration ends then, stopped and
// saying why, rather than waiting for its bound with the mount still.
TEST_F(HomingOnSimulatedDrives, ACalibrationThatFindsNoMarksEndsWhenTheSearchGivesUp) {
    connectResumed();
    const std::uint64_t calibration = runner->PerformAbsoluteCalibration();
    ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(calibration).Ended(); }, std::chrono::seconds(30)))
        << "status " << static_cast<int>(runner->GlobalStatus.load());
    // The axes slow down from the homing speed after the end: the clients
    // read the mount moving until they rest.
    expectMovingForClientsUntilAtRest();
    const TMoveEnd end = runner->MoveEndOf(calibration);
    EXPECT_EQ(end.Reason, TMoveEndReason::Stopped);
    EXPECT_NE(end.Text.find("Marques de référence non trouvées"), std::string::npos) << end.Text;
    EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped; }));
    EXPECT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity == 0.0 && sim2.axisState(0).velocity == 0.0; }));
    EXPECT_TRUE(serveUntil([&] { return count("OnStopSideralTrack") == 1; }));
    runner->Disconnect();
}

}  // namespace
}  // namespace zarvik::test
