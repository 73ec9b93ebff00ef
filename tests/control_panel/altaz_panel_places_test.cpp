// An alt-azimuth mount seen from the panel and by a client: the park a
// client orders goes to the park record's azimuth and elevation, the unpark
// starts from where the axes rest, and the hand stopped short of the zenith
// is told so and may take the tube down. The place read is checked against
// the place the drives' counts give through the reference the connection
// started from.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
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

class AltazPanelPlaces : public MainFormTest {
protected:
    // An alt-azimuth window whose drives resume at the azimuth and the
    // elevation given (degrees), the park record at its own place.
    TMainForm& connectedAltaz(double AzDeg, double ElvDeg, double ParkAzDeg, double ParkElvDeg) {
        WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Altaz_Mount});
        TMainForm& w = makeWindow();
        startDrives();
        {
            std::lock_guard g(ProcessRecordsLock());
            HardwareParametersAxis1.MaxSpeedDegSec = 10.0;
            HardwareParametersAxis2.MaxSpeedDegSec = 10.0;
            GeneralParameters.MaxAcc_deg_sec2 = 10.0;
            GeneralParameters.MounType = Altaz_Mount;
            GeneralParameters.Latitude_Rad = kLatitude;
            GeneralParameters.Longitude_Rad = kLongitude;
            GeneralParameters.Enable_ElvChk = false;
            GeneralParameters.ParkInfos.AZPark = ParkAzDeg * kDegToRad;
            GeneralParameters.ParkInfos.ELVPark = ParkElvDeg * kDegToRad;
            GeneralParameters.ParkInfos.AHPark = 0.0;
            GeneralParameters.ParkInfos.DecPark = 0.0;
            GeneralParameters.ParkInfos.WasParked = false;
            PublishRecords();
        }
        Tinfos_Astro_Positionner last;
        last.DateUTC = NowUTC();
        last.AzimuthAppBeforePOM = AzDeg * kDegToRad;
        last.HauteurAppBeforePOM = ElvDeg * kDegToRad;
        SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        connectReady(w);
        EXPECT_TRUE(serveUntil([&] { return w.ButtonSlewto->isEnabled(); }));
        first = w.AxisThreadRunner->GetReferenceCal();
        return w;
    }

    // Where the counts put the tube through the connection's own reference,
    // beside the place the command thread reads from the same counts.
    struct TTwoPlaces {
        double ReadAz, ReadElv, CountsAz, CountsElv;
    };
    TTwoPlaces places(TMainForm& w) {
        TMountGeometry g;
        g.Mount = Altaz_Mount;
        {
            std::lock_guard l(ProcessRecordsLock());
            g.Axis1 = {kTwoPi / HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour,
                       DirectionSign(HardwareParametersAxis1.DirPositif)};
            g.Axis2 = {kTwoPi / HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour,
                       DirectionSign(HardwareParametersAxis2.DirPositif)};
        }
        for (;;) {
            Tinfos_Astro_Positionner a, b;
            TAxisInfosData i1, i2;
            w.AxisThreadRunner->RetrieveInfos_ASTRO(a);
            w.AxisThreadRunner->RetrieveInfosAXIS(i1, i2);
            w.AxisThreadRunner->RetrieveInfos_ASTRO(b);
            if (a.DateUTC != b.DateUTC) continue;
            const TAltazReading r = AltazFromCounts(g, first, i1.CodeurCount, i2.CodeurCount);
            return {a.AzimuthApp, a.HauteurApp, r.Azimuth, r.Elevation};
        }
    }
    // The two agree within 60".
    void expectReadAsCounted(TMainForm& w, const char* When) {
        SCOPED_TRACE(When);
        const TTwoPlaces p = places(w);
        double dAz = p.ReadAz - p.CountsAz;
        NormalizeAnglePi(dAz);
        EXPECT_LT(std::fabs(RadToArcsec(dAz) * std::cos(p.CountsElv)), 60.0)
            << "azimuth read " << p.ReadAz * kRadToDeg << "°, counted " << p.CountsAz * kRadToDeg << "°";
        EXPECT_LT(std::fabs(RadToArcsec(p.ReadElv - p.CountsElv)), 60.0)
            << "elevation read " << p.ReadElv * kRadToDeg << "°, counted " << p.CountsElv * kRadToDeg << "°";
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

    TReferenceAstro_Pos first;
};

// A client's Park goes to the park record's azimuth and elevation, as the
// panel's button does; the fields show them; the Unpark believes the place
// the axes rest at. A client's SetPark then stores where the tube stands,
// and a park to it and an unpark keep the place.
TEST_F(AltazPanelPlaces, AClientsParkGoesToTheParkRecordsAzimuthAndElevationAndTheUnparkKeepsThePlace) {
    TMainForm& w = connectedAltaz(170.0, 20.0, 180.0, 10.0);
    expectReadAsCounted(w, "after the start");
    const std::unique_ptr<ascom::ITelescopeHost> host = MakeMainFormTelescopeHost(w);
    ascom::TTelescope client(*host);
    client.Set_Connected(true);

    asClient([&] { client.Park(); });
    ASSERT_TRUE(client.Get_AtPark());
    {
        const TTwoPlaces p = places(w);
        // The park place, less what the sky turned during the slew.
        EXPECT_NEAR(p.CountsAz * kRadToDeg, 180.0, 0.1);
        EXPECT_NEAR(p.CountsElv * kRadToDeg, 10.0, 0.1);
    }
    expectReadAsCounted(w, "parked");
    EXPECT_EQ(w.NumberEditAH_Park_HH->text(), QStringLiteral("180"));
    EXPECT_EQ(w.NumberEditDeCpark_DD->text(), QStringLiteral("10"));

    asClient([&] { client.Unpark(); });
    ASSERT_FALSE(client.Get_AtPark());
    expectReadAsCounted(w, "unparked");

    // A SetPark where the tube stands: the next park stays there.
    double az = 0.0, elv = 0.0;
    asClient([&] {
        client.SetPark();
        az = client.Get_Azimuth();
        elv = client.Get_Altitude();
    });
    asClient([&] { client.Park(); });
    ASSERT_TRUE(client.Get_AtPark());
    {
        const TTwoPlaces p = places(w);
        double dAz = p.CountsAz * kRadToDeg - az;
        while (dAz > 180.0) dAz -= 360.0;
        while (dAz < -180.0) dAz += 360.0;
        EXPECT_NEAR(dAz, 0.0, 0.05);
        EXPECT_NEAR(p.CountsElv * kRadToDeg, elv, 0.05);
        std::lock_guard l(ProcessRecordsLock());
        // Read a status read or so after the SetPark's own.
        EXPECT_NEAR(GeneralParameters.ParkInfos.AZPark * kRadToDeg, az, 0.01);
        EXPECT_NEAR(GeneralParameters.ParkInfos.ELVPark * kRadToDeg, elv, 0.01);
    }
    expectReadAsCounted(w, "parked at the client's place");
    asClient([&] { client.Unpark(); });
    expectReadAsCounted(w, "unparked from the client's place");
    client.Set_Connected(false);
}

// The hand pressed up into the zenith: the operator is told the mount
// stopped before it, with no question and no slew; the mount rests, the
// hand's buttons stay usable and take the tube down.
TEST_F(AltazPanelPlaces, TheHandStoppedShortOfTheZenithIsToldSoAndMayTakeTheTubeDown) {
    TMainForm& w = connectedAltaz(180.0, 85.0, 180.0, 10.0);
    const std::size_t messages = prompt.messages().size();
    // The longest interval between the command thread's readings and the
    // oldest a reading was seen: the watch stops the press that much
    // earlier, however loaded the machine.
    double longestReading = 0.0, oldestSeen = 0.0;
    TDateTime lastReading = 0.0;
    const auto noteReading = [&] {
        Tinfos_Astro_Positionner a;
        w.AxisThreadRunner->RetrieveInfos_ASTRO(a);
        if (lastReading != 0.0 && a.DateUTC != lastReading)
            longestReading = std::max(longestReading, (a.DateUTC - lastReading) * 86400.0);
        lastReading = a.DateUTC;
        oldestSeen = std::max(oldestSeen, (NowUTC() - a.DateUTC) * 86400.0);
    };
    noteReading();
    constexpr double kSpeed = 7200.0;  // arcsec/s
    w.AxisThreadRunner->MoveAxis2_Speed(true, kSpeed);
    bool slewed = false;
    ASSERT_TRUE(serveUntil(
        [&] {
            noteReading();
            const TGlobalStatus s = w.CurrentGlobalStatus();
            slewed = slewed || s == Gstat_SlewingTo || s == Gstat_AboutSlewingTo;
            return prompt.messages().size() > messages || !prompt.questions().empty();
        },
        std::chrono::seconds(30)));
    // Nothing more comes.
    serveUntil([] { return false; }, std::chrono::milliseconds(500));
    EXPECT_TRUE(prompt.questions().empty()) << prompt.questions().front();
    ASSERT_EQ(prompt.messages().size(), messages + 1);
    EXPECT_NE(prompt.messages().back().find("avant le zénith"), std::string::npos) << prompt.messages().back();
    EXPECT_FALSE(slewed);
    ASSERT_TRUE(serveUntil([&] {
        noteReading();
        return w.CurrentGlobalStatus() == Gstat_Stopped;
    }));
    const TTwoPlaces top = places(w);
    EXPECT_LT(top.CountsElv, kPi / 2.0);
    // Short of the zenith by no more than the slowing down (2°/s at 10°/s²)
    // and the press over the time the watch looks ahead: the oldest a
    // reading was seen and the longest interval between readings, and a
    // quarter of a second more (the watch's own period).
    const double slowing = kSpeed * kSpeed / (2.0 * 10.0 * 3600.0);
    const double shortBy = (kPi / 2.0 - top.CountsElv) * kRadToDeg * 3600.0;
    EXPECT_LT(shortBy, slowing + kSpeed * (oldestSeen + longestReading + 0.25))
        << "stopped at " << top.CountsElv * kRadToDeg << "°, readings up to " << longestReading
        << " s apart and seen up to " << oldestSeen << " s old";
    expectReadAsCounted(w, "stopped before the zenith");

    // The hand's buttons take the tube down.
    ASSERT_TRUE(serveUntil([&] { return w.SpeedButtonSud->isEnabled(); }));
    EXPECT_TRUE(w.SpeedButtonNord->isEnabled());
    w.AxisThreadRunner->MoveAxis2_Speed(true, -600.0);
    EXPECT_TRUE(serveUntil([&] { return places(w).CountsElv < top.CountsElv - ArcsecToRad(60.0); }));
    w.AxisThreadRunner->MoveAxis2_Speed(false, 0.0);
    EXPECT_TRUE(serveUntil([&] { return w.CurrentGlobalStatus() == Gstat_Stopped; }));
    EXPECT_TRUE(prompt.questions().empty());
}

}  // namespace
}  // namespace zarvik::testing
