// Every mount kind through the orders of a client and of the window's
// questions that end at a place or store one: a client's Park, SetPark and
// Unpark over the server's Telescope object, the low limit's stop and the
// place its question offers, the German pier limit's stop and its flip. The
// place the command thread reads (what a client is given) agrees within 60"
// with the place the drives' counts give through the reference the
// connection started from, and the park record keeps where the axes rest.
// (The alt-azimuth park of a client and the stop before the zenith are in
// altaz_panel_places_test.cpp.)
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "ascom_server/telescope.h"
#include "axis_control/runner/sky_geometry.h"
#include "control_panel/main_window/main_ascom_host.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/settings/stored_positions.h"
#include "tests/control_panel/main_form_fixture.h"

namespace zarvik::testing {
namespace {

constexpr double kLatitude = 0.8;
constexpr double kLongitude = -0.1;
constexpr double kBoundArcsec = 60.0;

const char* MountName(TMountType Mount) {
    return Mount == Equatorial_GermanMount ? "German" : Mount == Equatorial_ForkMount ? "fork" : "alt-azimuth";
}

// A place both ways, radians.
struct TPlace {
    double RA = 0.0, Dec = 0.0, Az = 0.0, Elv = 0.0;
};

double ApartArcsec(const TPlace& A, const TPlace& B) { return RadToArcsec(AngularDistance(A.RA, A.Dec, B.RA, B.Dec)); }

class PanelPlaceTruthMatrix : public MainFormTest {
protected:
    TWestLongitude lon() const { return TWestLongitude{kLongitude}; }
    TLatitude lat() const { return TLatitude{kLatitude}; }

    // A window on a mount of that kind whose drives resume at the hour angle
    // and declination given (an alt-azimuth mount at the azimuth and
    // elevation they make now), a German tube on the side given; slews at
    // 10°/s. Change sets the limits before the connection.
    TMainForm& connected(TMountType Mount, double HourAngle, double Declination, TGermanSide Side,
                         const std::function<void(TGeneral_Parameters&)>& Change = {}) {
        mount = Mount;
        WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Mount});
        TMainForm& w = makeWindow();
        startDrives();
        {
            std::lock_guard g(ProcessRecordsLock());
            HardwareParametersAxis1.MaxSpeedDegSec = 10.0;
            HardwareParametersAxis2.MaxSpeedDegSec = 10.0;
            GeneralParameters.MaxAcc_deg_sec2 = 10.0;
            GeneralParameters.MounType = Mount;
            GeneralParameters.Latitude_Rad = kLatitude;
            GeneralParameters.Longitude_Rad = kLongitude;
            GeneralParameters.Enable_ElvChk = false;
            GeneralParameters.GermanSetup.Degt_Est_Min = 0;
            GeneralParameters.GermanSetup.Degt_West_Min = 0;
            GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
            GeneralParameters.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
            GeneralParameters.ParkInfos.AHPark = HoursToRad(1.0);
            GeneralParameters.ParkInfos.DecPark = 0.1;
            GeneralParameters.ParkInfos.AZPark = 170.0 * kDegToRad;
            GeneralParameters.ParkInfos.ELVPark = 25.0 * kDegToRad;
            GeneralParameters.ParkInfos.WasParked = false;
            if (Change) Change(GeneralParameters);
            PublishRecords();
        }
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.GermanSideCurrent = Side;
        last.Alpha_AppNFlip = LocalSiderealTime(last.DateUTC, lon()) - HourAngle;
        NormalizeAngle2Pi(last.Alpha_AppNFlip);
        last.Delta_AppNFlip = Declination;
        const THorizontalPlace h = RADecToAzElv(last.Alpha_AppNFlip, Declination, lat(), lon(), last.DateUTC);
        last.AzimuthAppBeforePOM = h.Azimuth;
        last.HauteurAppBeforePOM = h.Elevation;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        connectReady(w);
        first = w.AxisThreadRunner->GetReferenceCal();
        return w;
    }

    TMountGeometry geometry() const {
        TMountGeometry g;
        g.Mount = mount;
        g.HemSud = false;
        g.SideDefineEncDir = EastSideOfPier;
        std::lock_guard l(ProcessRecordsLock());
        g.Axis1 = {kTwoPi / HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour,
                   DirectionSign(HardwareParametersAxis1.DirPositif)};
        g.Axis2 = {kTwoPi / HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour,
                   DirectionSign(HardwareParametersAxis2.DirPositif)};
        return g;
    }
    // The place at those counts through the connection's reference.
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
    // The place read and the counted one, from one status read.
    void readAndCounted(TMainForm& w, TPlace& Read, TPlace& Counted, TDateTime& Date) {
        for (;;) {
            Tinfos_Astro_Positionner a, b;
            TAxisInfosData i1, i2;
            w.AxisThreadRunner->RetrieveInfos_ASTRO(a);
            w.AxisThreadRunner->RetrieveInfosAXIS(i1, i2);
            w.AxisThreadRunner->RetrieveInfos_ASTRO(b);
            if (a.DateUTC != b.DateUTC || !a.InfoValid) {
                serveUntil([] { return false; }, std::chrono::milliseconds(20));
                continue;
            }
            Read = {a.Alpha_Apparent, a.Delta_Apparent, a.AzimuthApp, a.HauteurApp};
            Counted = counted(i1.CodeurCount, i2.CodeurCount, a.DateUTC, a.GermanSideCurrent);
            Date = a.DateUTC;
            return;
        }
    }
    TPlace countedNow(TMainForm& w) {
        TPlace read, truth;
        TDateTime date = 0.0;
        readAndCounted(w, read, truth, date);
        return truth;
    }
    void expectReadAsCounted(TMainForm& w, const std::string& When) {
        SCOPED_TRACE(When);
        TPlace read, truth;
        TDateTime date = 0.0;
        readAndCounted(w, read, truth, date);
        EXPECT_LT(ApartArcsec(read, truth), kBoundArcsec)
            << "read RA " << read.RA * kRadToDeg / 15.0 << "h Dec " << read.Dec * kRadToDeg << "° (AZ "
            << read.Az * kRadToDeg << "° ELV " << read.Elv * kRadToDeg << "°), counted RA "
            << truth.RA * kRadToDeg / 15.0 << "h Dec " << truth.Dec * kRadToDeg << "° (AZ " << truth.Az * kRadToDeg
            << "° ELV " << truth.Elv * kRadToDeg << "°)";
    }
    // The park record keeps where the axes rest.
    void expectRestAsCounted(TMainForm& w, const std::string& When) {
        SCOPED_TRACE(When);
        TParkInfos park;
        {
            std::lock_guard l(ProcessRecordsLock());
            park = GeneralParameters.ParkInfos;
        }
        ASSERT_TRUE(park.RestKnown);
        TPlace read, truth;
        TDateTime date = 0.0;
        readAndCounted(w, read, truth, date);
        TPlace rest;
        rest.RA = LocalSiderealTime(date, lon()) - park.AHRest;
        rest.Dec = park.DecRest;
        EXPECT_LT(ApartArcsec(rest, truth), kBoundArcsec) << "the park record's resting place";
    }
    // Runs a client's call on its own thread, the window serving meanwhile.
    template <typename F>
    void asClient(F&& Call, std::chrono::seconds Timeout = std::chrono::seconds(120)) {
        std::atomic<bool> done{false};
        std::string failure;
        std::thread t([&] {
            try {
                Call();
            } catch (const std::exception& e) {
                failure = e.what();
            }
            done = true;
        });
        const bool finished = serveUntil([&] { return done.load(); }, Timeout);
        t.join();
        ASSERT_TRUE(finished);
        ASSERT_EQ(failure, "");
    }
    void closeWindow() {
        window.reset();
        stopDrives();
        prompt.scriptAnswers({});
    }

    TMountType mount = Equatorial_GermanMount;
    TReferenceAstro_Pos first;
};

// A client's Park on an equatorial mount goes to the park record's hour
// angle and declination and rests where the counts say, the park record
// keeps that rest, and the Unpark starts from it; a client's SetPark stores
// the place the tube stands at, and a park to it and an unpark keep the
// place.
TEST_F(PanelPlaceTruthMatrix, AClientsParkSetParkAndUnparkKeepThePlaceOnEquatorialMounts) {
    for (const TMountType m : {Equatorial_GermanMount, Equatorial_ForkMount}) {
        SCOPED_TRACE(MountName(m));
        TMainForm& w = connected(m, HoursToRad(2.0), 0.4, EastSideOfPier);
        expectReadAsCounted(w, "after the start");
        const std::unique_ptr<ascom::ITelescopeHost> host = MakeMainFormTelescopeHost(w);
        ascom::TTelescope client(*host);
        client.Set_Connected(true);

        asClient([&] { client.Park(); });
        ASSERT_TRUE(client.Get_AtPark());
        {
            // At the record's hour angle and declination, less the sky's turn
            // during the slew's last moments.
            TPlace read, truth;
            TDateTime date = 0.0;
            readAndCounted(w, read, truth, date);
            double dHA = LocalSiderealTime(date, lon()) - truth.RA - HoursToRad(1.0);
            NormalizeAnglePi(dHA);
            EXPECT_LT(std::fabs(RadToArcsec(dHA)), 300.0) << "hour angle from the record's";
            EXPECT_LT(std::fabs(RadToArcsec(truth.Dec - 0.1)), kBoundArcsec) << "declination from the record's";
        }
        expectReadAsCounted(w, "parked by a client");
        expectRestAsCounted(w, "parked by a client");

        asClient([&] { client.Unpark(); });
        ASSERT_FALSE(client.Get_AtPark());
        expectReadAsCounted(w, "unparked by a client");

        // Somewhere else, then a SetPark there: the next park stays there.
        // An hour and a half west of the meridian, as a right ascension a
        // client may give (0 to 24 h) at any sidereal time.
        asClient([&] { client.SlewToCoordinates(std::fmod(client.Get_SiderealTime() + 22.5, 24.0), 15.0); });
        TPlace setAt;
        asClient([&] { client.SetPark(); });
        setAt = countedNow(w);
        const double setHA = LocalSiderealTime(NowUTC(), lon()) - setAt.RA;
        // The sky turns on: the park goes back to that hour angle.
        serveUntil([] { return false; }, std::chrono::seconds(3));
        asClient([&] { client.Park(); });
        ASSERT_TRUE(client.Get_AtPark());
        {
            TPlace read, truth;
            TDateTime date = 0.0;
            readAndCounted(w, read, truth, date);
            double dHA = LocalSiderealTime(date, lon()) - truth.RA - setHA;
            NormalizeAnglePi(dHA);
            EXPECT_LT(std::fabs(RadToArcsec(dHA)), 300.0) << "hour angle from the SetPark's";
            EXPECT_LT(std::fabs(RadToArcsec(truth.Dec - setAt.Dec)), kBoundArcsec) << "declination from the SetPark's";
        }
        expectReadAsCounted(w, "parked at the client's place");
        expectRestAsCounted(w, "parked at the client's place");
        {
            // The park record holds the place the client set.
            std::lock_guard l(ProcessRecordsLock());
            double d = GeneralParameters.ParkInfos.AHPark - setHA;
            NormalizeAnglePi(d);
            EXPECT_LT(std::fabs(RadToArcsec(d)), kBoundArcsec) << "the SetPark's hour angle";
            EXPECT_LT(std::fabs(RadToArcsec(GeneralParameters.ParkInfos.DecPark - setAt.Dec)), kBoundArcsec)
                << "the SetPark's declination";
        }
        asClient([&] { client.Unpark(); });
        expectReadAsCounted(w, "unparked from the client's place");
        client.Set_Connected(false);
        closeWindow();
    }
}

// The low limit on every mount kind: tracking under it stops, the place
// read at the stop is the counted one, and the question's Yes slews to the
// place it offers, the sidereal time and the latitude (the zenith), where
// the counts put the tube.
TEST_F(PanelPlaceTruthMatrix, TheLowLimitStopsWhereTheCountsSayAndItsQuestionSlewsToTheZenith) {
    for (const TMountType m : {Equatorial_GermanMount, Equatorial_ForkMount, Altaz_Mount}) {
        SCOPED_TRACE(MountName(m));
        // Four hours west at declination -10°: some 12.7° high, under a
        // limit at 15°.
        prompt.scriptAnswers({true});
        const std::size_t asked = prompt.questions().size();
        TMainForm& w = connected(m, HoursToRad(4.0), -10.0 * kDegToRad, EastSideOfPier, [](TGeneral_Parameters& g) {
            g.Enable_ElvChk = true;
            g.ELEV_Min_rad = 15.0 * kDegToRad;
        });
        ASSERT_TRUE(serveUntil([&] { return prompt.questions().size() > asked; }, std::chrono::seconds(30)));
        ASSERT_EQ(prompt.questions().size(), asked + 1);
        EXPECT_NE(prompt.questions().back().find("trop basse"), std::string::npos) << prompt.questions().back();
        const double offeredRA = LocalSiderealTime(NowUTC(), lon());
        expectReadAsCounted(w, "stopped at the limit");
        ASSERT_TRUE(serveUntil(
            [&] {
                const TGlobalStatus s = w.CurrentGlobalStatus();
                return s == Gstat_Tracking && !w.AxisThreadRunner->MountMovingForClients();
            },
            std::chrono::seconds(60)));
        expectReadAsCounted(w, "after the question's slew");
        TPlace offered;
        offered.RA = offeredRA;
        offered.Dec = kLatitude;
        const TPlace truth = countedNow(w);
        // The zenith of the moment of the answer, tracked since.
        EXPECT_LT(ApartArcsec(truth, offered), kBoundArcsec + 15.0)
            << "counted RA " << truth.RA * kRadToDeg / 15.0 << "h Dec " << truth.Dec * kRadToDeg << "° ELV "
            << truth.Elv * kRadToDeg << "°";
        closeWindow();
    }
}

// The pier limit of a German mount: tracking west past it stops, the place
// read at the stop is the counted one, and the question's Yes flips to the
// same place on the other side of the pier, where the counts put the tube.
TEST_F(PanelPlaceTruthMatrix, ThePierLimitStopsWhereTheCountsSayAndItsFlipKeepsThePlace) {
    prompt.scriptAnswers({true});
    // The tube west at 45 minutes of hour angle, past a limit at 40.
    TMainForm& w =
        connected(Equatorial_GermanMount, HoursToRad(0.75), 0.3, WestSideOfPier, [](TGeneral_Parameters& g) {
            g.GermanSetup.Enable_Safety_TubeW = true;
            g.GermanSetup.Degt_West_Min = 30;
            g.GermanSetup.Min_AfterTubeWest = 10;
            g.GermanSetup.Degt_Est_Min = -30;
            g.GermanSetup.Action_OnPillarHit = DoFlipMountAsk_onHitPillar;
        });
    ASSERT_TRUE(serveUntil([&] { return !prompt.questions().empty(); }, std::chrono::seconds(30)));
    EXPECT_NE(prompt.questions().front().find("retournement"), std::string::npos) << prompt.questions().front();
    Tinfos_Astro_Positionner atStop;
    w.AxisThreadRunner->RetrieveInfos_ASTRO(atStop);
    expectReadAsCounted(w, "stopped at the pier limit");
    ASSERT_TRUE(serveUntil(
        [&] {
            Tinfos_Astro_Positionner a;
            w.AxisThreadRunner->RetrieveInfos_ASTRO(a);
            return w.CurrentGlobalStatus() == Gstat_Tracking && !w.AxisThreadRunner->MountMovingForClients() &&
                   a.GermanSideCurrent == EastSideOfPier;
        },
        std::chrono::seconds(60)));
    expectReadAsCounted(w, "after the flip");
    TPlace stopped;
    stopped.RA = atStop.Alpha_Apparent;
    stopped.Dec = atStop.Delta_Apparent;
    EXPECT_LT(ApartArcsec(countedNow(w), stopped), kBoundArcsec) << "the flip's end from the place of the stop";
}

}  // namespace
}  // namespace zarvik::testing
