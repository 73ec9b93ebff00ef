// Every mount kind through the orders that end at a place or store one: the
// place the command thread reads (what a client is given) agrees within 60"
// with the place the drives' counts give through the reference the first
// connection started from, and the records stored read back what the counts
// gave. The drives run on the wall clock, so a park's slew lasts long enough
// for the sky to turn well past that bound meanwhile.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <cmath>
#include <cstdio>
#include <string>

#include "axis_control/runner/sky_geometry.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/stored_positions.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

constexpr double kBoundArcsec = 60.0;

const char* MountName(TMountType Mount) {
    return Mount == Equatorial_GermanMount ? "German" : Mount == Equatorial_ForkMount ? "fork" : "alt-azimuth";
}

// A place both ways, radians: the right ascension and declination, and the
// azimuth and elevation, at one date.
struct TPlace {
    double RA = 0.0, Dec = 0.0, Az = 0.0, Elv = 0.0;
};

class PlaceTruthMatrix : public SimulatedDrivesHarness {
protected:
    // A mount of that kind resuming tracking at a place two hours west of the
    // meridian (equatorial, tube east of a German pier) or at azimuth 150°,
    // elevation 40°; slews at 2°/s.
    void startMount(TMountType Mount, const std::function<void(TAxisThreadRunner&)>& Hooks = {}) {
        mount = Mount;
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.MounType = Mount;
            GeneralParameters.Enable_ElvChk = false;
            GeneralParameters.GermanSetup.Degt_Est_Min = 0;
            GeneralParameters.GermanSetup.Degt_West_Min = 0;
            GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
            GeneralParameters.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
            GeneralParameters.ParkInfos.WasParked = false;
            GeneralParameters.startupMount = Use_Unpark;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        param.HWParam_Axe1.MaxSpeedDegSec = 2.0;
        param.HWParam_Axe2.MaxSpeedDegSec = 2.0;
        markPoweredAndPhased();
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.GermanSideCurrent = EastSideOfPier;
        last.Alpha_AppNFlip = LocalSiderealTime(last.DateUTC, lon()) - HoursToRad(2.0);
        NormalizeAngle2Pi(last.Alpha_AppNFlip);
        last.Delta_AppNFlip = 0.4;
        last.AzimuthAppBeforePOM = 150.0 * kDegToRad;
        last.HauteurAppBeforePOM = 40.0 * kDegToRad;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        events.clear();
        makeRunner();
        runner->TimerPeriodOverrideMs = watchPeriodMs;
        if (Hooks) Hooks(*runner);
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
        first = runner->GetReferenceCal();
        for (int n : {1, 2}) {
            const sim::SimAxisState a = drive(n).axisState(0);
            frame[n - 1] = a.position - a.turnedCounts;
        }
    }
    sim::SimulatedDrive& drive(int n) { return n == 1 ? sim1 : sim2; }
    // A start-up may write the counts it takes the axes to stand at into the
    // drives: the counts a drive reads now, in the frame of the counts at the
    // first connection (where the shaft has turned since, whatever was
    // written).
    std::int32_t firstFrame(int n, std::int32_t Count) {
        const sim::SimAxisState a = drive(n).axisState(0);
        const double shift = a.position - a.turnedCounts - frame[n - 1];
        return static_cast<std::int32_t>(std::llround(Count - shift));
    }
    TWestLongitude lon() const { return TWestLongitude{param.GenParam.Longitude_Rad}; }
    TLatitude lat() const { return TLatitude{param.GenParam.Latitude_Rad}; }

    TMountGeometry geometry() const {
        TMountGeometry g;
        g.Mount = mount;
        g.HemSud = param.GenParam.Latitude_Rad < 0.0;
        g.SideDefineEncDir = param.GenParam.GermanSetup.GermanSideDefineEncDir;
        g.Axis1 = {kTwoPi / param.HWParam_Axe1.ParamsMiscION.NbStepsPerTour, DirectionSign(param.HWParam_Axe1.DirPositif)};
        g.Axis2 = {kTwoPi / param.HWParam_Axe2.ParamsMiscION.NbStepsPerTour, DirectionSign(param.HWParam_Axe2.DirPositif)};
        return g;
    }
    // The place at those counts through the first connection's reference.
    TPlace counted(std::int32_t C1, std::int32_t C2, TDateTime Date, TGermanSide Side) const {
        TPlace p;
        if (mount == Altaz_Mount) {
            const TAltazReading r = AltazFromCounts(geometry(), first, C1, C2);
            p.Az = r.Azimuth;
            p.Elv = r.Elevation;
            const TEquatorialPlace e = AzElvToRADec(p.Az, p.Elv, lat(), lon(), Date);
            p.RA = e.RA;
            p.Dec = e.Dec;
        } else {
            const TEquatorialReading r = EquatorialFromCounts(geometry(), first, Side, C1, C2, Date);
            p.RA = r.Alpha;
            p.Dec = r.Delta;
            const THorizontalPlace h = RADecToAzElv(p.RA, p.Dec, lat(), lon(), Date);
            p.Az = h.Azimuth;
            p.Elv = h.Elevation;
        }
        return p;
    }
    // How far apart two places are on the sky, arcseconds.
    static double apartArcsec(const TPlace& A, const TPlace& B) {
        return RadToArcsec(AngularDistance(A.RA, A.Dec, B.RA, B.Dec));
    }
    // The place read and the counted one, from one status read.
    void readAndCounted(TPlace& Read, TPlace& Counted, TDateTime& Date) {
        for (;;) {
            Tinfos_Astro_Positionner a, b;
            TAxisInfosData i1, i2;
            runner->RetrieveInfos_ASTRO(a);
            runner->RetrieveInfosAXIS(i1, i2);
            runner->RetrieveInfos_ASTRO(b);
            if (a.DateUTC != b.DateUTC || !a.InfoValid) {
                serveUntil([] { return false; }, std::chrono::milliseconds(20));
                continue;
            }
            Read = {a.Alpha_Apparent, a.Delta_Apparent, a.AzimuthApp, a.HauteurApp};
            Counted = counted(firstFrame(1, i1.CodeurCount), firstFrame(2, i2.CodeurCount), a.DateUTC,
                              a.GermanSideCurrent);
            Date = a.DateUTC;
            return;
        }
    }
    // What a client reads agrees with the counts.
    void expectReadAsCounted(const std::string& When) {
        SCOPED_TRACE(When);
        TPlace read, truth;
        TDateTime date = 0.0;
        readAndCounted(read, truth, date);
        EXPECT_LT(apartArcsec(read, truth), kBoundArcsec)
            << "read RA " << read.RA * kRadToDeg / 15.0 << "h Dec " << read.Dec * kRadToDeg << "° (AZ "
            << read.Az * kRadToDeg << "° ELV " << read.Elv * kRadToDeg << "°), counted RA "
            << truth.RA * kRadToDeg / 15.0 << "h Dec " << truth.Dec * kRadToDeg << "° (AZ " << truth.Az * kRadToDeg
            << "° ELV " << truth.Elv * kRadToDeg << "°)";
    }
    // The stored position, saved at each status read, holds the counted place.
    void expectStoredPositionAsCounted(const std::string& When) {
        SCOPED_TRACE(When);
        // A fresh read, saved.
        TAxisInfosData i1, i2;
        runner->RetrieveInfosAXIS(i1, i2);
        const double before = i1.DateUTC;
        ASSERT_TRUE(serveUntil([&] {
            runner->RetrieveInfosAXIS(i1, i2);
            return i1.DateUTC > before + 0.5 / 86400.0;
        }));
        TReferenceAstro_Pos stored;
        LoadLastKnownInfos(false, stored);
        const TPlace truth = counted(firstFrame(1, stored.Axes1_Encoder), firstFrame(2, stored.Axes2_Encoder),
                                     stored.DateRef, stored.PierSideRef);
        TPlace kept;
        kept.RA = stored.Alpha_App;
        kept.Dec = stored.Delta_App;
        EXPECT_LT(apartArcsec(kept, truth), kBoundArcsec)
            << "stored RA " << kept.RA * kRadToDeg / 15.0 << "h Dec " << kept.Dec * kRadToDeg << "°, counted RA "
            << truth.RA * kRadToDeg / 15.0 << "h Dec " << truth.Dec * kRadToDeg << "°";
        double dHA = stored.AHBeforePOM - HourAngle(stored.DateRef, lon(), truth.RA);
        NormalizeAnglePi(dHA);
        EXPECT_LT(std::fabs(RadToArcsec(dHA)) * std::cos(truth.Dec), kBoundArcsec) << "stored hour angle";
        if (mount == Altaz_Mount) {
            TPlace h;
            const TEquatorialPlace e = AzElvToRADec(stored.AZ_App, stored.ELV_App, lat(), lon(), stored.DateRef);
            h.RA = e.RA;
            h.Dec = e.Dec;
            EXPECT_LT(apartArcsec(h, truth), kBoundArcsec) << "stored azimuth and elevation";
        }
    }
    bool has(const std::string& Event) {
        const auto ev = eventList();
        return std::find(ev.begin(), ev.end(), Event) != ev.end();
    }
    // KeptDrives: the drives kept their power and counts since the last
    // connection (else they are set up afresh, their counts lost).
    void reconnectWith(TstartupMountScheme Scheme, bool KeptDrives = false) {
        if (runner) runner->Disconnect();
        runner.reset();
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.startupMount = Scheme;
            param.GenParam = GeneralParameters;
            PublishRecords();
        }
        if (Scheme != Use_Unpark && !KeptDrives) markPoweredAndPhased();
        prompt.scriptAnswers({true});
        events.clear();
        makeRunner();
        runner->TimerPeriodOverrideMs = watchPeriodMs;
        {
            std::lock_guard g(ProcessRecordsLock());
            runner->SetParkInfos(GeneralParameters.ParkInfos);
        }
        ASSERT_TRUE(connect());
        ASSERT_EQ(runner->ErrorMessage(), "");
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
    }

    TMountType mount = Equatorial_GermanMount;
    TReferenceAstro_Pos first;
    // Each drive's counts less the counts its shaft has turned, at the first
    // connection.
    double frame[2] = {0.0, 0.0};
};

// Park and unpark on each mount kind: the park slew lasts seconds over which
// the sky turns some 150"; the mount rests where the counts say, the park
// record keeps that place, and the unpark starts from it.
TEST_F(PlaceTruthMatrix, AParkRestsWhereTheCountsSayAndTheUnparkStartsFromThere) {
    const TLogWindowForTest logs;
    for (const TMountType m : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(MountName(m));
        ASSERT_NO_FATAL_FAILURE(startMount(m));
        expectReadAsCounted("after the start");
        expectStoredPositionAsCounted("tracking");
        TakeQueuedLogLines();
        if (m == Altaz_Mount)
            runner->ParkToAz(170.0 * kDegToRad, 25.0 * kDegToRad);
        else
            runner->ParkTo(HoursToRad(1.0), 0.1);
        ASSERT_TRUE(serveUntil([&] { return has("OnEndPark"); }, std::chrono::seconds(60)));
        ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Parked);
        expectReadAsCounted("parked");
        {
            // The end of the park logs the place it parked at, in its frame.
            std::string parkLine;
            for (const TMesslog& l : TakeQueuedLogLines())
                if (l.message.find("Park :  ") != std::string::npos) parkLine = l.message;
            if (m == Altaz_Mount) {
                EXPECT_NE(parkLine.find("AZpark=170.000000° ELVpark=25.000000°"), std::string::npos) << parkLine;
                EXPECT_EQ(parkLine.find("AHpark"), std::string::npos) << parkLine;
            } else {
                EXPECT_NE(parkLine.find("AHpark="), std::string::npos) << parkLine;
            }
        }
        {
            // The record: the park place as asked, and where the axes rest.
            const TParkInfos park = LoadParkRecord();
            TPlace read, truth;
            TDateTime date = 0.0;
            readAndCounted(read, truth, date);
            EXPECT_TRUE(park.RestKnown);
            TPlace rest;
            if (m == Altaz_Mount) {
                EXPECT_NEAR(park.AZPark, 170.0 * kDegToRad, 1e-9);
                EXPECT_NEAR(park.ELVPark, 25.0 * kDegToRad, 1e-9);
                const TEquatorialPlace e = AzElvToRADec(park.AZRest, park.ELVRest, lat(), lon(), date);
                rest.RA = e.RA;
                rest.Dec = e.Dec;
            } else {
                EXPECT_NEAR(park.AHPark, HoursToRad(1.0), 1e-9);
                EXPECT_NEAR(park.DecPark, 0.1, 1e-9);
                rest.RA = LocalSiderealTime(date, lon()) - park.AHRest;
                rest.Dec = park.DecRest;
            }
            EXPECT_LT(apartArcsec(rest, truth), kBoundArcsec) << "the park record's resting place";
        }
        runner->DO_UnPark();
        ASSERT_TRUE(serveUntil([&] { return has("OnUnPark"); }, std::chrono::seconds(30)));
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        expectReadAsCounted("unparked");
        expectStoredPositionAsCounted("tracking after the unpark");

        // Parked again, the next connection unparks from the record.
        if (m == Altaz_Mount)
            runner->ParkToAz(160.0 * kDegToRad, 30.0 * kDegToRad);
        else
            runner->ParkTo(HoursToRad(1.5), 0.2);
        ASSERT_TRUE(serveUntil([&] { return has("OnEndPark") && runner->GlobalStatus.load() == Gstat_Parked; },
                               std::chrono::seconds(60)));
        ASSERT_NO_FATAL_FAILURE(reconnectWith(Use_Unpark));
        expectReadAsCounted("unparked by the next connection");
        runner->Disconnect();
        runner.reset();
    }
}

// The starts from a stored place after the axes stood still: the last
// error's (the recovery after a drive fault) and the stored position's. Both
// take the axes to have stood still since the place was stored: an
// equatorial mount's hour angle and declination, an alt-azimuth mount's
// azimuth and elevation.
TEST_F(PlaceTruthMatrix, TheStartsFromAStoredPlaceRebuildItForEveryMountKind) {
    for (const TMountType m : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(MountName(m));
        ASSERT_NO_FATAL_FAILURE(startMount(m));
        // Somewhere else than the start, at rest.
        runner->StopSideralMvt();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped && bothAtRest(); }));
        expectStoredPositionAsCounted("at rest");
        ASSERT_NO_FATAL_FAILURE(reconnectWith(Use_recoveryError));
        expectReadAsCounted("after the last error's start");
        ASSERT_NO_FATAL_FAILURE(reconnectWith(Use_Unpark));
        expectReadAsCounted("after the stored position's start");
        runner->Disconnect();
        runner.reset();
    }
}

// The recovery after a drive really fell silent, on each mount kind: the
// mount slewed and stopped, one drive stops answering, the fault path stops
// what answers and the window's way follows (the brake on a thread of its
// own, the connection ended, the next start forced to the recovery), the
// drive answers again and the recovery's question is answered Yes. The
// recovery takes the axes to have stood still since the last place stored
// before the silence (the mount was stopped, the silent drive's axis at rest
// and the other one stopped by the fault path), and writes the counts stored
// with that place back into the drives; the place read afterwards is the one
// the counts the drives kept through the silence give.
TEST_F(PlaceTruthMatrix, TheRecoveryAfterADriveFellSilentStartsWhereTheDrivesKeptTheirCounts) {
    struct Row {
        TMountType mount;
        int silent;
    };
    for (const Row row : {Row{Equatorial_GermanMount, 2}, Row{Equatorial_ForkMount, 1}, Row{Altaz_Mount, 1}}) {
        SCOPED_TRACE(std::string(MountName(row.mount)) + ", drive " + std::to_string(row.silent) + " silent");
        std::atomic<bool> faulted{false};
        ASSERT_NO_FATAL_FAILURE(startMount(row.mount, [&](TAxisThreadRunner& r) {
            r.OnDriveFault = [&](TAxisThreadRunner&) { faulted = true; };
        }));
        double ra = 0.0, dec = 0.0;
        if (row.mount == Altaz_Mount) {
            const TEquatorialPlace e = AzElvToRADec(210.0 * kDegToRad, 60.0 * kDegToRad, lat(), lon(), NowUTC());
            ra = e.RA;
            dec = e.Dec;
        } else {
            ra = LocalSiderealTime(NowUTC(), lon()) - HoursToRad(1.0);
            NormalizeAngle2Pi(ra);
            dec = 20.0 * kDegToRad;
        }
        runner->MoveTo(ra, dec);
        ASSERT_TRUE(serveUntil([&] { return has("OnEndSlew") && runner->GlobalStatus.load() == Gstat_Tracking; },
                               std::chrono::seconds(60)));
        runner->StopSideralMvt();
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped && bothAtRest(); }));
        expectStoredPositionAsCounted("stopped");
        const std::int32_t kept[2] = {firstFrame(1, static_cast<std::int32_t>(sim1.axisState(0).position)),
                                      firstFrame(2, static_cast<std::int32_t>(sim2.axisState(0).position))};

        const auto silentFrom = std::chrono::steady_clock::now();
        drive(row.silent).injectFault(sim::SimFault::Silent, 1'000'000);
        ASSERT_TRUE(serveUntil([&] { return faulted.load(); }, std::chrono::seconds(30)));
        auto brake = std::async(std::launch::async, [&] {
            try {
                runner->EmergencyErrorBreak();
            } catch (const std::exception&) {
                // The silent drive is not braked; the other one is.
            }
        });
        ASSERT_TRUE(serveUntil([&] { return brake.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                               std::chrono::seconds(30)));
        runner->Disconnect();
        runner.reset();
        // Some seconds of silence, over which the sky turns well past the bound.
        serveUntil([] { return false; }, std::chrono::seconds(3));
        drive(row.silent).clearFaults();
        const double silentSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - silentFrom).count();
        // Neither axis moved.
        EXPECT_EQ(firstFrame(1, static_cast<std::int32_t>(sim1.axisState(0).position)), kept[0]);
        EXPECT_EQ(firstFrame(2, static_cast<std::int32_t>(sim2.axisState(0).position)), kept[1]);

        const std::size_t asked = prompt.questions().size();
        ASSERT_NO_FATAL_FAILURE(reconnectWith(Use_recoveryError, true));
        ASSERT_EQ(prompt.questions().size(), asked + 1);
        EXPECT_NE(prompt.questions().back().find("derniere erreur"), std::string::npos) << prompt.questions().back();
        {
            TPlace read, truth;
            TDateTime date = 0.0;
            readAndCounted(read, truth, date);
            std::printf("[ figure ] %s: after %.1f s of silence, the recovery reads %.1f\" from the counted place\n",
                        MountName(row.mount), silentSec, apartArcsec(read, truth));
        }
        expectReadAsCounted("after the recovery");
        expectStoredPositionAsCounted("tracking after the recovery");
        runner->Disconnect();
        runner.reset();
    }
}

// A slew on each mount kind ends on its target, and what is read there is
// where the counts put the tube; the stored position follows.
TEST_F(PlaceTruthMatrix, ASlewEndsWhereTheCountsSayOnEveryMountKind) {
    for (const TMountType m : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(MountName(m));
        ASSERT_NO_FATAL_FAILURE(startMount(m));
        TPlace target;
        if (m == Altaz_Mount) {
            const TEquatorialPlace e = AzElvToRADec(165.0 * kDegToRad, 30.0 * kDegToRad, lat(), lon(), NowUTC());
            target.RA = e.RA;
            target.Dec = e.Dec;
        } else {
            target.RA = LocalSiderealTime(NowUTC(), lon()) - HoursToRad(1.2);
            NormalizeAngle2Pi(target.RA);
            target.Dec = 0.25;
        }
        runner->MoveTo(target.RA, target.Dec);
        ASSERT_TRUE(serveUntil([&] { return has("OnEndSlew") && runner->GlobalStatus.load() == Gstat_Tracking; },
                               std::chrono::seconds(60)));
        expectReadAsCounted("after the slew");
        TPlace read, truth;
        TDateTime date = 0.0;
        readAndCounted(read, truth, date);
        EXPECT_LT(apartArcsec(truth, target), kBoundArcsec) << "the slew's end from its target";
        expectStoredPositionAsCounted("tracking after the slew");
        runner->Disconnect();
        runner.reset();
    }
}


// A client's sync, as the server sends it, on each mount kind: the place given
// is tied to the counts at the sync's reading; from then on what a client
// reads is the place those counts, moved since, give through that tie, and
// the stored position keeps it.
TEST_F(PlaceTruthMatrix, ASyncTiesThePlaceToTheCountsOnEveryMountKind) {
    for (const TMountType m : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(MountName(m));
        ASSERT_NO_FATAL_FAILURE(startMount(m));
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        TAxisInfosData a1, a2;
        runner->RetrieveInfosAXIS(a1, a2);
        // Half a degree north and two minutes of time east of where the mount
        // believed it pointed.
        TReferenceAstro_Pos ref;
        ref.DateRef = a1.DateUTC;
        ref.Alpha_App = astro.Alpha_Apparent + HoursToRad(2.0 / 60.0);
        NormalizeAngle2Pi(ref.Alpha_App);
        ref.Delta_App = astro.Delta_Apparent + 0.5 * kDegToRad;
        ref.Axes1_Encoder = a1.CodeurCount;
        ref.Axes2_Encoder = a2.CodeurCount;
        runner->SetReferenceAstro_Infos(ref, false);

        // The tie the counts are read through from now on.
        TReferenceAstro_Pos tie = ref;
        tie.PierSideRef = m == Equatorial_GermanMount ? astro.GermanSideCurrent : UnknowSideOfPier;
        const THorizontalPlace h = RADecToAzElv(ref.Alpha_App, ref.Delta_App, lat(), lon(), ref.DateRef);
        tie.AZ_App = h.Azimuth;
        tie.ELV_App = h.Elevation;
        first = tie;
        const double before = a1.DateUTC;
        ASSERT_TRUE(serveUntil([&] {
            runner->RetrieveInfosAXIS(a1, a2);
            return a1.DateUTC > before + 2.0 / 86400.0;
        }));
        expectReadAsCounted("after the sync");
        expectStoredPositionAsCounted("tracking after the sync");
        runner->Disconnect();
        runner.reset();
    }
}


// The find home on each mount kind: a calibration records the place at the
// counts of the rings' marks (each ring turns once a turn of its axis), the
// mount slews away, and the find home goes back to the marks and takes its
// place from the record: what is read there is where the counts put the tube,
// the stored position with it. The find home is an equatorial order: an
// alt-azimuth mount goes to its marks and keeps the place its counts give (its
// calibration is recorded all the same).
TEST_F(PlaceTruthMatrix, AFindHomeEndsWhereTheCountsSayOnEveryMountKind) {
    for (const TMountType m : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(MountName(m));
        ASSERT_NO_FATAL_FAILURE(marksOfTheAxesRings());
        ASSERT_NO_FATAL_FAILURE(startMount(m));
        runner->SetRetSidSpeedHome(true);
        const std::uint64_t calibration = runner->PerformAbsoluteCalibration();
        ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(calibration).Ended(); }, std::chrono::seconds(60)));
        ASSERT_EQ(runner->MoveEndOf(calibration).Reason, TMoveEndReason::Reached) << runner->MoveEndOf(calibration).Text;
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        expectReadAsCounted("after the calibration");
        {
            // The record: the place at the marks, as the counts give it then.
            TAbsRecordInfos home;
            LoadHomePosition(home);
            EXPECT_TRUE(home.CodeurCountABS_Axe1.Valid && home.CodeurCountABS_Axe2.Valid);
            TPlace read, truth;
            TDateTime date = 0.0;
            readAndCounted(read, truth, date);
            TPlace kept;
            kept.RA = LocalSiderealTime(date, lon()) - home.AH;
            kept.Dec = home.Delta;
            EXPECT_LT(apartArcsec(kept, truth), kBoundArcsec) << "the calibration's record";
        }
        // Away from the marks.
        TPlace away;
        if (m == Altaz_Mount) {
            const TEquatorialPlace e = AzElvToRADec(165.0 * kDegToRad, 30.0 * kDegToRad, lat(), lon(), NowUTC());
            away.RA = e.RA;
            away.Dec = e.Dec;
        } else {
            away.RA = LocalSiderealTime(NowUTC(), lon()) - HoursToRad(1.2);
            NormalizeAngle2Pi(away.RA);
            away.Dec = 0.25;
        }
        const std::uint64_t slew = runner->MoveTo(away.RA, away.Dec);
        ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(slew).Ended(); }, std::chrono::seconds(60)));
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        const std::uint64_t findHome = runner->PerformFindHome();
        ASSERT_TRUE(serveUntil([&] { return runner->MoveEndOf(findHome).Ended(); }, std::chrono::seconds(60)));
        ASSERT_EQ(runner->MoveEndOf(findHome).Reason, TMoveEndReason::Reached) << runner->MoveEndOf(findHome).Text;
        ASSERT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }));
        expectReadAsCounted("after the find home");
        expectStoredPositionAsCounted("tracking after the find home");
        runner->Disconnect();
        runner.reset();
    }
}


}  // namespace
}  // namespace zarvik::test
