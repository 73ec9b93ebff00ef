// The main window's moving targets: the dialogs it opens by default, the wait
// at the start of a satellite pass and its cancel against two simulated
// drives, and the statistics windows at the end of a pass.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cmath>

#include "control_panel/graph/graphex_form.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "moving_targets/minor_bodies/orbit_aster_computer.h"
#include "moving_targets/qt/widgets/dlg_form_wait_satellite.h"
#include "tests/control_panel/main_form_fixture.h"
#include "tests/support/synthetic_satellite_pass.h"

namespace zarvik::testing {
namespace {

// The drives' clock fifty times faster than the real one: slews take a second.
double FastClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() * 50.0;
}

int VisibleGraphWindows() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TGraphexForm*>(w) && w->isVisible()) ++n;
    return n;
}

void CloseGraphWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TGraphexForm*>(w)) w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class MainFormMovingTargetsTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        savedStatsAtEnd = SatelliteStatsAtEnd;
    }
    void TearDown() override {
        CloseGraphWindows();
        {
            std::lock_guard g(ProcessRecordsLock());
            SatelliteStatsAtEnd = savedStatsAtEnd;
        }
        MainFormTest::TearDown();
    }
    bool savedStatsAtEnd = false;
};

// Every entry is filled when the window is made; the rate computer is the
// orbit library's, for the window and for the command thread alike.
TEST_F(MainFormMovingTargetsTest, DefaultDialogsAndComputerAreSet) {
    TMainForm& w = makeWindow();
    const TMovingTargetDialogs& d = w.MovingTargetDialogs;
    EXPECT_TRUE(d.SelectMinorBody);
    EXPECT_TRUE(d.SelectSatellitePass);
    EXPECT_TRUE(d.PreviewSatellitePass);
    EXPECT_TRUE(d.WaitSatellitePass);
    ASSERT_TRUE(d.MakeAsterComputer);
    const std::unique_ptr<TAsterComputer> computer = d.MakeAsterComputer();
    EXPECT_NE(dynamic_cast<TOrbitAsterComputer*>(computer.get()), nullptr);

    // The default wait is the real pass wait dialog, given the window's pass.
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.SatellitesTrack.UseVideoTrack = false;
        PublishRecords();
    }
    TASatelliteTrackingStruc pass(3);
    for (int i = 0; i < 3; ++i) {
        pass[i].DateUTC = 46000.0 + i / 86400.0;
        pass[i].AH = 0.1 * (i + 1);
    }
    pass[0].SidePier = WestSideOfPier;
    w.FNameSatellite2Track = "NOAA 19";
    w.SatelliteTrackingStrucData = pass;
    bool seen = false;
    QTimer probe;
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TDLGFormWaitSatellite*>(QApplication::activeModalWidget());
        if (!dialog) return;
        probe.stop();
        seen = true;
        EXPECT_EQ(dialog->NameSatellite, "NOAA 19");
        EXPECT_EQ(dialog->DateStart, pass[0].DateUTC);
        EXPECT_EQ(dialog->DateEnd, pass[2].DateUTC);
        EXPECT_EQ(dialog->AHStart, 0.1);
        EXPECT_EQ(dialog->AHEnd, pass[2].AH);
        EXPECT_EQ(dialog->SideOfPierStart, WestSideOfPier);
        EXPECT_EQ(dialog->TypeMount, Equatorial_GermanMount);
        EXPECT_EQ(dialog->parentWidget(), &w);
        dialog->ButtonCancelClick();
    });
    probe.start();
    w.WMSatelliteWait();  // no command thread: the cancel has nothing to stop
    EXPECT_TRUE(seen);
}

// A pass handed over through the satellite command: once the mount waits at
// its start the wait opens with the pass; cancelled there, the command thread
// aborts the wait and the mount tracks at the sidereal rate again. The end of
// a pass opens the statistics windows only when the setting asks for them.
TEST_F(MainFormMovingTargetsTest, SatelliteWaitCancelledReturnsToTrackingAndStatsFollowTheSetting) {
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Equatorial_ForkMount});
    TMainForm& w = makeWindow();
    startDrives(true, FastClock);
    connectReady(w);
    ASSERT_TRUE(serveUntil([&] { return w.ButtonSlewto->isEnabled(); }));
    TAxisThreadRunner& runner = *w.AxisThreadRunner;
    EXPECT_TRUE(runner.AsterComputerFactory);
    ASSERT_TRUE(serveUntil([&] { return runner.GlobalStatus.load() == Gstat_Tracking; }));

    // Forty seconds ahead (the window refuses a start within 20 s), a little
    // away from where the mount points.
    Tinfos_Astro_Positionner astro;
    runner.RetrieveInfos_ASTRO(astro);
    TSyntheticPass p;
    p.Azimuth0 = astro.AzimuthApp + 0.3 * kDegToRad;
    p.Elevation0 = astro.HauteurApp + 0.2 * kDegToRad;
    p.Heading = 0.4;
    p.Start = NowUTC() + 40.0 / 86400.0;
    p.Samples = 40;
    {
        std::lock_guard g(ProcessRecordsLock());
        p.Latitude = GeneralParameters.Latitude_Rad;
        p.WestLongitude = GeneralParameters.Longitude_Rad;
        GeneralParameters.SatellitesTrack.UseVideoTrack = false;
        PublishRecords();
    }
    TASatelliteTrackingStruc pass = MakeSyntheticPass(p);
    for (TSatelliteTrackingStruc& s : pass) s.AH = HourAngle(s.DateUTC, TWestLongitude{p.WestLongitude}, s.RA_App);
    pass[0].SidePier = EastSideOfPier;

    TSatellitePassChoice choice;
    choice.Accepted = true;
    choice.OutNameSat = "SYNTH SAT";
    choice.SatelliteStr = pass;
    w.MovingTargetDialogs.SelectSatellitePass = [&](const TSatellitePassRequest&, QWidget*) { return choice; };
    int waits = 0;
    TSatelliteWaitRequest request;
    TGlobalStatus stateWhileWaiting = Gstat_OFFLINE;
    TAxisThreadRunner* runnerGiven = nullptr;
    w.MovingTargetDialogs.WaitSatellitePass = [&](const TSatelliteWaitRequest& r, TAxisThreadRunner* given,
                                                  QWidget*) {
        ++waits;
        request = r;
        runnerGiven = given;
        stateWhileWaiting = given ? given->GlobalStatus.load() : Gstat_OFFLINE;
        return false;  // the operator cancels
    };
    w.ButtonArt_Satellite_trackingClick();
    EXPECT_TRUE(prompt.messages().empty());
    ASSERT_TRUE(serveUntil([&] { return waits == 1; }, std::chrono::seconds(25)));
    EXPECT_LT(NowUTC(), pass[0].DateUTC) << "the pre-positioning took too long for this test";
    EXPECT_EQ(runnerGiven, &runner);
    EXPECT_EQ(stateWhileWaiting, Gstat_WaitForSatellite);
    EXPECT_EQ(request.NameSatellite, "SYNTH SAT");
    EXPECT_EQ(request.DateStart, pass.front().DateUTC);
    EXPECT_EQ(request.DateEnd, pass.back().DateUTC);
    EXPECT_EQ(request.AHStart, pass.front().AH);
    EXPECT_EQ(request.AHEnd, pass.back().AH);
    EXPECT_EQ(request.SideOfPierStart, EastSideOfPier);
    EXPECT_EQ(request.TypeMount, Equatorial_ForkMount);

    ASSERT_TRUE(serveUntil([&] { return runner.GlobalStatus.load() == Gstat_Tracking; }));
    EXPECT_TRUE(serveUntil([&] { return w.ButtonSlewto->isEnabled() && w.ButtonStopSideral->isEnabled(); }));
    // The state changes first, then the drives (under the brake's lock).
    EXPECT_TRUE(serveUntil([&] { return runner.Axis(1)->AxisStatus() == Axis_Tracking; }));
    EXPECT_TRUE(runner.SatellitePassLog().empty());
    EXPECT_EQ(waits, 1);

    // The end of a pass, as the command thread reports it.
    for (bool statsAtEnd : {false, true}) {
        SCOPED_TRACE(statsAtEnd);
        {
            std::lock_guard g(ProcessRecordsLock());
            SatelliteStatsAtEnd = statsAtEnd;
        }
        ASSERT_TRUE(runner.OnCompleteSatSlew);
        runner.OnCompleteSatSlew(runner);
        EXPECT_EQ(VisibleGraphWindows(), statsAtEnd ? 4 : 0);
        CloseGraphWindows();
    }
}

}  // namespace
}  // namespace zarvik::testing
