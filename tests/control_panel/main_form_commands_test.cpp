// The main window's mount commands: target aids, offsets, parking, the manual
// buttons, calibration, the rate choice and the satellite pass hand-over,
// against two simulated drives where a command reaches the mount.
#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <sstream>

#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/main_window/main_commands_logic.h"
#include "foundations/astro/angle_units.h"
#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/event_log.h"
#include "foundations/logs/log_folder.h"
#include "foundations/settings/stored_positions.h"
#include "moving_targets/minor_bodies/orbit_aster_computer.h"
#include "axis_control/absolute_encoder/abs_encoder_math.h"
#include "tests/control_panel/main_form_fixture.h"

namespace zarvik::testing {
namespace {

bool Has(const std::vector<std::string>& texts, const std::string& part) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// The drives' clock fifty times faster than the real one: slews take a second.
double FastClock() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count() * 50.0;
}

// Runs Step on the active modal window each time one is shown, until it answers true.
void OnModal(std::function<bool(QWidget*)> Step) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, Step] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && Step(modal)) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

class MainFormCommandsTest : public MainFormTest {
protected:
    // HighUp: the mount resumes 60° north at 0h or 12h, whichever is within
    // six hours of the meridian (38° up or more), rather than at the place of
    // drives that know none (0h +0°, which rises and sets with the time of
    // day: within half a degree of the horizon the apparent place does not
    // come back whole from its J2000 one). At 0h or 12h precession moves the
    // declination most.
    TMainForm& connectedWindow(bool fast = true, bool HighUp = false) {
        TMainForm& w = makeWindow();
        startDrives(true, fast ? std::function<double()>(FastClock) : std::function<double()>());
        double latitude = 0.0, longitude = 0.0;
        {
            // The mount unparks on the meridian, where the pier watch would park it
            // again; these tests are about the window's commands.
            std::lock_guard l(ProcessRecordsLock());
            GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
            latitude = GeneralParameters.Latitude_Rad;
            longitude = GeneralParameters.Longitude_Rad;
            PublishRecords();
        }
        if (HighUp) {
            Tinfos_Astro_Positionner last;
            last.DateUTC = NowUTC();
            const double lst = LocalSiderealTime(last.DateUTC, TWestLongitude{longitude});
            last.Alpha_AppNFlip = std::cos(lst) >= 0.0 ? 0.0 : kPi;
            // West of the meridian the tube is east of the pier.
            last.GermanSideCurrent = std::sin(lst - last.Alpha_AppNFlip) >= 0.0 ? EastSideOfPier : WestSideOfPier;
            last.Delta_AppNFlip = 60.0 * kDegToRad;
            const THorizontalPlace h = RADecToAzElv(last.Alpha_AppNFlip, last.Delta_AppNFlip, TLatitude{latitude},
                                                    TWestLongitude{longitude}, last.DateUTC);
            last.AzimuthAppBeforePOM = h.Azimuth;
            last.HauteurAppBeforePOM = h.Elevation;
            SaveLastKnownInfos(TAxisInfosData{}, TAxisInfosData{}, last);
        }
        connectReady(w);
        // The start-up's last event makes the commands usable.
        EXPECT_TRUE(serveUntil([&] { return w.ButtonSlewto->isEnabled(); }));
        return w;
    }
    // Waits for a fresh status read of the command thread.
    void freshStatus(TMainForm& w) {
        TAxisInfosData i1, i2;
        w.AxisThreadRunner->RetrieveInfosAXIS(i1, i2);
        const double before = i1.DateUTC;
        ASSERT_TRUE(serveUntil([&] {
            w.AxisThreadRunner->RetrieveInfosAXIS(i1, i2);
            return i1.DateUTC > before;
        }));
    }
};

// ---------------------------------------------------------------------------
// Offline: target aids and park fields

TEST_F(MainFormCommandsTest, TargetAidsFillTheTargetPanel) {
    TMainForm& w = makeWindow();
    TGeneral_Parameters g;
    {
        std::lock_guard l(ProcessRecordsLock());
        g = GeneralParameters;
    }
    // Zenith: apparent place, the local sidereal time and the latitude.
    w.RadioGroupPtcoord->setItemIndex(0);
    QTest::mouseClick(w.SpeedButtonZen, Qt::LeftButton);
    EXPECT_EQ(w.RadioGroupPtcoord->ItemIndex(), 1);
    EXPECT_NEAR(w.PanelADGoto->Delta(), g.Latitude_Rad, 1e-4);
    EXPECT_NEAR(AngleDiffPi(w.PanelADGoto->Alpha(), LocalSiderealTime(NowUTC(), TWestLongitude{g.Longitude_Rad})), 0.0,
                1e-3);

    // A star of the list, with its hour angle and elevation in the hint.
    ASSERT_GT(w.TableStar.size(), 1u);
    const TNameStarInfo& star = w.TableStar[1];
    w.ComboBoxStarListSelect(1);
    EXPECT_NEAR(w.PanelADGoto->Alpha(), HoursToRad(star.RAh + star.RAm / 60.0 + star.RAs / 3600.0), 1e-6);
    EXPECT_NEAR(w.PanelADGoto->Delta(), (star.DecD + star.DecM / 60.0 + star.DecS / 3600.0) * kDegToRad, 1e-6);
    EXPECT_TRUE(w.ComboBoxStarList->toolTip().startsWith(QString::fromStdString(star.NameOff + "  ")));
    EXPECT_TRUE(w.ComboBoxStarList->toolTip().endsWith(QStringLiteral("h")));

    // Clipboard: characters 1-13 and 17-46.
    QApplication::clipboard()->setText(QString::fromUtf8("07h37m53.610s   -00°33'24.51''  rest"));
    QTest::mouseClick(w.SpeedButtonCopyFrom, Qt::LeftButton);
    EXPECT_NEAR(w.PanelADGoto->Alpha(), HoursToRad(7 + 37 / 60.0 + 53.61 / 3600.0), 1e-6);
    EXPECT_NEAR(w.PanelADGoto->Delta(), -(33 / 60.0 + 24.51 / 3600.0) * kDegToRad, 1e-6);

    // Too short for a declination, or not a position: the target becomes 0, 0.
    for (const char* text : {"07h37m53.610s", "nothing here at all, really", ""}) {
        SCOPED_TRACE(text);
        w.PanelADGoto->setAlpha(1.0);
        w.PanelADGoto->setDelta(0.5);
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        QTest::mouseClick(w.SpeedButtonCopyFrom, Qt::LeftButton);
        EXPECT_EQ(w.PanelADGoto->Alpha(), 0.0);
        EXPECT_EQ(w.PanelADGoto->Delta(), 0.0);
    }

    // The label toggles its caption.
    QTest::mouseClick(w.LabelCoordPointSYS, Qt::LeftButton);
    EXPECT_EQ(w.LabelCoordPointSYS->text(), QStringLiteral("Coordonnées de pointage (Coord. App)"));
    QTest::mouseClick(w.LabelCoordPointSYS, Qt::LeftButton);
    EXPECT_EQ(w.LabelCoordPointSYS->text(), QStringLiteral("Coordonnées de pointage (Equinoxe 2000.0)"));
}

TEST_F(MainFormCommandsTest, ParkFieldsShowAndReadSignedValues) {
    TMainForm& w = makeWindow();
    w.ShowParkFields(2.9999, 0.0);
    EXPECT_EQ(w.ButtonSignParkAH->text(), QStringLiteral("+"));
    EXPECT_EQ(w.NumberEditAH_Park_HH->text(), QStringLiteral("3"));
    EXPECT_EQ(w.NumberEditAH_Park_MM->text(), QStringLiteral("0"));
    EXPECT_EQ(w.ButtonSignParkDeg->text(), QStringLiteral("-"));
    EXPECT_EQ(w.NumberEditDeCpark_DD->text(), QStringLiteral("0"));
    // The sign buttons switch, and the read values follow them.
    w.ShowParkFields(1.5, 10.25);
    QTest::mouseClick(w.ButtonSignParkAH, Qt::LeftButton);
    EXPECT_EQ(w.ButtonSignParkAH->text(), QStringLiteral("-"));
    const auto v = w.ReadParkHADec();
    ASSERT_TRUE(v);
    EXPECT_NEAR(v->first, -1.5, 1e-12);
    EXPECT_NEAR(v->second, 10.25, 1e-12);
    // Developer buttons without a connection do nothing; "Cal." asks for one.
    QTest::mouseClick(w.ButtonCalibrationAsitis, Qt::LeftButton);
    EXPECT_TRUE(Has(frontMessages, "Il faut être connecté à la monture"));
}

// ---------------------------------------------------------------------------
// Against the simulated drives

TEST_F(MainFormCommandsTest, J2000SlewToABrightStarEndsOnTheTarget) {
    TMainForm& w = connectedWindow();
    TGeneral_Parameters g;
    {
        std::lock_guard l(ProcessRecordsLock());
        g = GeneralParameters;
    }
    // A star west of the meridian, well above the horizon: no flip on the way.
    int chosen = -1;
    const TDateTime now = NowUTC();
    for (std::size_t i = 0; i < w.TableStar.size() && chosen < 0; ++i) {
        const TNameStarInfo& s = w.TableStar[i];
        const double ra = HoursToRad(s.RAh + s.RAm / 60.0 + s.RAs / 3600.0);
        const double dec = (s.DecD + s.DecM / 60.0 + s.DecS / 3600.0) * kDegToRad;
        const double ha = RadToHours(HourAngleOfDate(TWestLongitude{g.Longitude_Rad}, ra, now));
        const double elv = RADecToAzElv(ra, dec, TLatitude{g.Latitude_Rad}, TWestLongitude{g.Longitude_Rad}, now)
                               .Elevation * kRadToDeg;
        if (ha > 1.0 && ha < 4.0 && elv > 25.0 && std::fabs(dec) < 60.0 * kDegToRad) chosen = static_cast<int>(i);
    }
    if (chosen < 0) GTEST_SKIP() << "no bright star west of the meridian at this hour";
    w.ComboBoxStarList->setCurrentIndex(chosen);
    w.ComboBoxStarListSelect(chosen);
    ASSERT_EQ(w.RadioGroupPtcoord->ItemIndex(), 0);
    ASSERT_TRUE(w.ButtonSlewto->isEnabled());
    const double ra2000 = w.PanelADGoto->Alpha(), dec2000 = w.PanelADGoto->Delta();
    QTest::mouseClick(w.ButtonSlewto, Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return w.BitBtnSTOP->isEnabled(); }));
    ASSERT_TRUE(serveUntil([&] {
        return w.ButtonSlewto->isEnabled() && w.AxisThreadRunner->GlobalStatus.load() == Gstat_Tracking;
    }, std::chrono::seconds(30)));
    freshStatus(w);
    Tinfos_Astro_Positionner astro;
    w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
    const TEquatorialPlace target = w.RADECtranfos->ConvertRADEC2000_to_RADECobs(NowUTC(), ra2000, dec2000);
    // The apparent place, not the J2000 one: they differ by far more than the tolerance.
    EXPECT_GT(std::fabs(target.Dec - dec2000) + std::fabs(AngleDiffPi(target.RA, ra2000)), 1e-3);
    EXPECT_NEAR(astro.Delta_Apparent, target.Dec, 1e-4);
    // Right ascension within the lead a fast drive clock leaves.
    EXPECT_NEAR(AngleDiffPi(astro.Alpha_Apparent, target.RA), 0.0, 0.006);
}

TEST_F(MainFormCommandsTest, ParkAndUnparkByTheButtonRoundTrip) {
    TMainForm& w = connectedWindow();
    // A malformed field: the error box and no park order.
    w.NumberEditAH_Park_MM->setText(QStringLiteral("x"));
    QTest::mouseClick(w.ButtonPark, Qt::LeftButton);
    EXPECT_TRUE(Has(prompt.messages(), "Erreur de saisie des coordonnées de parking !"));
    EXPECT_TRUE(w.AxisThreadRunner->PendingOrders().empty());
    EXPECT_TRUE(w.ButtonPark->isEnabled());
    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);

    // Park at -1 h 30, +10°.
    w.ShowParkFields(-1.5, 10.0);
    QTest::mouseClick(w.ButtonPark, Qt::LeftButton);
    EXPECT_FALSE(w.ButtonPark->isEnabled());
    ASSERT_TRUE(serveUntil([&] { return w.CurrentGlobalStatus() == Gstat_Parked && w.ButtonPark->isEnabled(); },
                           std::chrono::seconds(30)));
    EXPECT_EQ(w.ButtonPark->text(), QString::fromUtf8("Déparker monture"));
    {
        std::lock_guard l(ProcessRecordsLock());
        EXPECT_NEAR(GeneralParameters.ParkInfos.AHPark, HoursToRad(-1.5), 1e-12);
        EXPECT_NEAR(GeneralParameters.ParkInfos.DecPark, 10.0 * kDegToRad, 1e-12);
    }
    freshStatus(w);
    Tinfos_Astro_Positionner astro;
    w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
    EXPECT_NEAR(astro.Delta_Apparent, 10.0 * kDegToRad, 1e-3);

    QTest::mouseClick(w.ButtonPark, Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return w.CurrentGlobalStatus() == Gstat_Tracking && w.ButtonPark->isEnabled(); },
                           std::chrono::seconds(30)));
    EXPECT_EQ(w.ButtonPark->text(), QStringLiteral("Parker monture"));
    EXPECT_TRUE(w.ButtonSlewto->isEnabled());
}

TEST_F(MainFormCommandsTest, OffsetsBelowFiveDegreesAreSent) {
    TMainForm& w = connectedWindow(false);
    // The window's own snapshot, taken by its refresh.
    const std::uint32_t ticks = w.FTimerCpt;
    ASSERT_TRUE(serveUntil([&] { return w.FTimerCpt > ticks + 1; }));
    ASSERT_TRUE(w.ButtonOffsetTo->isEnabled());
    w.RadioGroupOffset_UnitRA->setItemIndex(2);
    w.RadioGroupOffset_UnitDEC->setItemIndex(2);
    w.NumberEditOfsAlpha->setText(QStringLiteral("5"));
    w.NumberEditOfsDelta->setText(QStringLiteral("0"));
    QTest::mouseClick(w.ButtonOffsetTo, Qt::LeftButton);
    EXPECT_TRUE(Has(frontMessages, "La distance d'offset demandée est trop importante !"));
    EXPECT_TRUE(w.AxisThreadRunner->PendingOrders().empty());
    EXPECT_TRUE(w.ButtonOffsetTo->isEnabled());

    w.NumberEditOfsAlpha->setText(QStringLiteral("4"));
    w.NumberEditOfsDelta->setText(QStringLiteral("4.9"));
    const Tinfos_Astro_Positionner before = w.Infos_Astro;
    QTest::mouseClick(w.ButtonOffsetTo, Qt::LeftButton);
    EXPECT_FALSE(w.ButtonOffsetTo->isEnabled());
    double ra = 0, dec = 0, az = 0, elv = 0;
    w.AxisThreadRunner->GetDestinations(ra, dec, az, elv);
    EXPECT_NEAR(AngleDiffPi(ra, before.Alpha_Apparent + 4.0 * kDegToRad), 0.0, 1e-9);
    EXPECT_NEAR(dec, before.Delta_Apparent + 4.9 * kDegToRad, 1e-9);
    // The slew starts; STOP ends it at once.
    ASSERT_TRUE(serveUntil([&] { return w.BitBtnSTOP->isEnabled(); }));
    QTest::mouseClick(w.BitBtnSTOP, Qt::LeftButton);
    EXPECT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() != Gstat_SlewingTo; }));
}

// A box refused when it was left still holds the refused text: the command
// reads it again, refuses, names the field and sends nothing.
TEST_F(MainFormCommandsTest, ARefusedFieldBlocksItsCommandAndIsNamed) {
    TMainForm& w = connectedWindow(false);
    const std::uint32_t ticks = w.FTimerCpt;
    ASSERT_TRUE(serveUntil([&] { return w.FTimerCpt > ticks + 1; }));
    struct Case {
        TNumberEdit* box;
        const char* text;
        QPushButton* command;
        const char* field;
    };
    const TPanelAD& goTo = *w.PanelADGoto;
    const Case cases[] = {
        {goTo.EditAH, "25", w.ButtonSlewto, "Alpha (heures)"},
        {goTo.EditAM, "abc", w.ButtonSlewto, "Alpha (minutes)"},
        {goTo.EditAS, "", w.ButtonSlewto, "Alpha (secondes)"},
        {goTo.EditDD, "95", w.ButtonSlewto, "Delta (degrés)"},
        {goTo.EditDM, "61", w.ButtonSlewto, "Delta (minutes)"},
        {goTo.EditDS, "1/0", w.ButtonSlewto, "Delta (secondes)"},
        {w.NumberEditOfsAlpha, "abc", w.ButtonOffsetTo, "Offset Alpha"},
        {w.NumberEditOfsDelta, "2..5", w.ButtonOffsetTo, "Offset Delta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        w.PanelADGoto->setAlpha(HoursToRad(3.0));
        w.PanelADGoto->setDelta(20.0 * kDegToRad);
        w.NumberEditOfsAlpha->setText(QStringLiteral("1"));
        w.NumberEditOfsDelta->setText(QStringLiteral("1"));
        c.box->setText(QString::fromUtf8(c.text));
        const std::size_t before = prompt.messages().size();
        ASSERT_TRUE(c.command->isEnabled());
        QTest::mouseClick(c.command, Qt::LeftButton);
        ASSERT_EQ(prompt.messages().size(), before + 1);
        const std::string said = prompt.messages().back();
        EXPECT_NE(said.find(c.field), std::string::npos) << said;
        EXPECT_EQ(said.find("trop importante"), std::string::npos) << said;
        EXPECT_TRUE(frontMessages.empty());
        EXPECT_TRUE(w.AxisThreadRunner->PendingOrders().empty());
        EXPECT_TRUE(c.command->isEnabled());
        EXPECT_NE(w.AxisThreadRunner->GlobalStatus.load(), Gstat_SlewingTo);
    }
    // Corrected fields pass again.
    w.PanelADGoto->setAlpha(HoursToRad(3.0));
    w.PanelADGoto->setDelta(20.0 * kDegToRad);
    const std::size_t before = prompt.messages().size();
    QTest::mouseClick(w.ButtonSlewto, Qt::LeftButton);
    EXPECT_EQ(prompt.messages().size(), before);
    EXPECT_FALSE(w.ButtonSlewto->isEnabled());
    ASSERT_TRUE(serveUntil([&] { return w.BitBtnSTOP->isEnabled(); }));
    QTest::mouseClick(w.BitBtnSTOP, Qt::LeftButton);
    EXPECT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() != Gstat_SlewingTo; }));
}

TEST_F(MainFormCommandsTest, ManualButtonAlwaysEndsWithAStop) {
    TMainForm& w = connectedWindow(false);
    ASSERT_TRUE(w.SpeedButtonNord->isEnabled());
    // About 37''/s: a speed the drive's velocity shows.
    w.TrackBarSpeed->setValue(600);
    struct Ending {
        const char* name;
        std::function<void()> end;
        std::function<void()> after;
    };
    std::unique_ptr<QDialog> modal;
    const Ending endings[] = {
        {"release", [&] { QTest::mouseRelease(w.SpeedButtonNord, Qt::LeftButton); }, [] {}},
        {"window deactivated",
         [&] {
             QEvent e(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(&w, &e);
         },
         [&] { QTest::mouseRelease(w.SpeedButtonNord, Qt::LeftButton); }},
        {"modal window",
         [&] {
             modal = std::make_unique<QDialog>(&w);
             modal->setModal(true);
             modal->show();
             QCoreApplication::processEvents();
         },
         [&] {
             modal.reset();
             QTest::mouseRelease(w.SpeedButtonNord, Qt::LeftButton);
         }},
        {"button disabled", [&] { w.DisableManualButtons(); }, [&] { w.EnableManualButtons(); }},
    };
    for (const Ending& e : endings) {
        SCOPED_TRACE(e.name);
        QTest::mousePress(w.SpeedButtonNord, Qt::LeftButton);
        EXPECT_EQ(w.ManualButtonHeld(), w.SpeedButtonNord);
        EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_PaddleActive);
        EXPECT_TRUE(w.SpeedButtonNord->styleSheet().contains(QStringLiteral("red")));
        ASSERT_TRUE(serveUntil([&] { return std::fabs(sim2->axisState(0).velocity) > 0.0; }));
        e.end();
        EXPECT_EQ(w.ManualButtonHeld(), nullptr);
        EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);
        EXPECT_TRUE(w.SpeedButtonNord->styleSheet().contains(QStringLiteral("lime")));
        ASSERT_TRUE(serveUntil([&] { return sim2->axisState(0).velocity == 0.0; }));
        e.after();
        EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);
    }
    EXPECT_FALSE(Has(prompt.messages(), "Echec de l'arrêt du mouvement manuel"));

    // West moves axis 1; a stop that fails is reported, not swallowed.
    QTest::mousePress(w.SpeedButtonOuest, Qt::LeftButton);
    ASSERT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_PaddleActive);
    sim1->stop();
    QTest::mouseRelease(w.SpeedButtonOuest, Qt::LeftButton);
    EXPECT_EQ(w.ManualButtonHeld(), nullptr);
    EXPECT_TRUE(Has(prompt.messages(), "Echec de l'arrêt du mouvement manuel"));
}

// ~QWidget sends the window its Hide and deletes the children after the
// window's own destructor: a held button must not be handled then, by a
// window that is no more.
TEST_F(MainFormCommandsTest, AWindowThatEndsWithAHeldButtonHandlesNothingAfterItsEnd) {
    TMainForm& w = makeWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    InitLogFolder();
    w.EnableManualButtons();
    QTest::mousePress(w.SpeedButtonNord, Qt::LeftButton);
    ASSERT_EQ(w.ManualButtonHeld(), w.SpeedButtonNord);
    window.reset();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = false;
        PublishRecords();
    }
    std::ifstream in(LogDirectory() + EventLogFileName());
    std::stringstream text;
    text << in.rdbuf();
    const std::string log = text.str();
    ASSERT_NE(log.find("Mvt Nord actif"), std::string::npos) << log;
    EXPECT_EQ(log.find("Mvt Nord inactif"), std::string::npos) << log;
}

TEST_F(MainFormCommandsTest, GermanCalibrationAsksTheSideAndTheReferenceReachesTheCommandThread) {
    TMainForm& w = connectedWindow(false, true);
    {
        // "Coord. courantes" in either system; "Utiliser" gives the apparent place back.
        TDlgPositionReference d(&w);
        d.LAxisThreadRunner = w.AxisThreadRunner.get();
        d.LRADECtranfos = w.RADECtranfos.get();
        Tinfos_Astro_Positionner astro;
        w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
        d.RadioGroupEquinox->setItemIndex(1);
        QTest::mouseClick(d.ButtonCurrent, Qt::LeftButton);
        EXPECT_NEAR(AngleDiffPi(d.PanelAD->Alpha(), astro.Alpha_Apparent), 0.0, 1e-3);
        EXPECT_NEAR(d.PanelAD->Delta(), astro.Delta_Apparent, 1e-5);
        d.RadioGroupEquinox->setItemIndex(0);
        QTest::mouseClick(d.ButtonCurrent, Qt::LeftButton);
        const TEquatorialPlace j2000 =
            w.RADECtranfos->ConvertRADECobs_to_RADEC2000(NowUTC(), astro.Alpha_Apparent, astro.Delta_Apparent);
        EXPECT_NEAR(AngleDiffPi(d.PanelAD->Alpha(), j2000.RA), 0.0, 1e-3);
        EXPECT_NEAR(d.PanelAD->Delta(), j2000.Dec, 1e-5);
        EXPECT_GT(std::fabs(j2000.Dec - astro.Delta_Apparent), 1e-4);
        QTest::mouseClick(d.ButtonUse, Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_NEAR(AngleDiffPi(d.RA_app, astro.Alpha_Apparent), 0.0, 1e-3);
        EXPECT_NEAR(d.DEC_app, astro.Delta_Apparent, 1e-5);
    }
    const double ra = 1.234, dec = 0.4567;
    bool askedSide = false;
    OnModal([&](QWidget* modal) {
        if (auto* ref = qobject_cast<TDlgPositionReference*>(modal)) {
            ref->RadioGroupEquinox->setItemIndex(1);  // apparent
            ref->PanelAD->setAlpha(ra);
            ref->PanelAD->setDelta(dec);
            QTest::mouseClick(ref->ButtonUse, Qt::LeftButton);
            return false;
        }
        if (auto* side = qobject_cast<TFormDLGCoteTube*>(modal)) {
            askedSide = true;
            EXPECT_EQ(side->LabelNote->text(), QStringLiteral("Indiquez de quel coté se trouve le tube"));
            side->RadioGroupSide->setItemIndex(1);  // west
            QTest::mouseClick(side->ButtonOK, Qt::LeftButton);
            return true;
        }
        return false;
    });
    TGermanSide storedEncDir;
    {
        std::lock_guard l(ProcessRecordsLock());
        storedEncDir = GeneralParameters.GermanSetup.GermanSideDefineEncDir;
    }
    w.ButtonCalibrationClick();
    EXPECT_TRUE(askedSide);
    const TReferenceAstro_Pos ref = w.AxisThreadRunner->GetReferenceCal();
    EXPECT_NEAR(ref.Alpha_App, ra, 1e-5);
    EXPECT_NEAR(ref.Delta_App, dec, 1e-5);
    EXPECT_EQ(ref.PierSideRef, WestSideOfPier);
    {
        // The calibration's side is not the encoders' definition side.
        std::lock_guard l(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.GermanSetup.GermanSideDefineEncDir, storedEncDir);
    }

    // "Cal." shows it back.
    QString sideText;
    double shownDec = 0;
    OnModal([&](QWidget* modal) {
        auto* last = qobject_cast<TFormDlgLastCalibration*>(modal);
        if (!last) return false;
        sideText = last->Label_TubeMountCal->text();
        shownDec = last->PanelAD->Delta();
        last->accept();
        return true;
    });
    QTest::mouseClick(w.ButtonCalibrationAsitis, Qt::LeftButton);
    EXPECT_EQ(sideText, QStringLiteral("[Tube Ouest]"));
    EXPECT_NEAR(shownDec, dec, 1e-5);

    // Cancelled: nothing changes.
    OnModal([&](QWidget* modal) {
        auto* d = qobject_cast<TDlgPositionReference*>(modal);
        if (!d) return false;
        d->PanelAD->setAlpha(2.0);
        QTest::mouseClick(d->ButtonQuit, Qt::LeftButton);
        return true;
    });
    w.ButtonCalibrationClick();
    EXPECT_NEAR(w.AxisThreadRunner->GetReferenceCal().Alpha_App, ra, 1e-5);
}

// A user rate the command thread would not follow (beyond its bound once the
// format is converted), or a box refused as it was left, is refused with a
// message: the choice goes back to the rate the mount follows, never read as 0.
TEST_F(MainFormCommandsTest, AUserRateTheMountWouldNotFollowIsRefused) {
    TMainForm& w = connectedWindow(false);
    ASSERT_TRUE(w.RadioGroupSpeeds_Diffs->isEnabled());
    // The "/min format divides by the cosine of the declination of the
    // window's snapshot: held at 60° (the refresh would renew it).
    w.TimerMain->stop();
    w.Infos_Astro.Delta_Apparent = 60.0 * kDegToRad;
    w.RadioGroupSpeeds_Diffs->setItemIndex(1);
    struct Case {
        int format;
        const char* first;
        const char* second;
        const char* named;  // the refused box's caption, or the bound
    } cases[] = {
        {0, "900000000", "0", "600"},
        {0, "0", "-2160100", "600"},
        {0, "abc", "0", "ALPHA"},
        {0, "0", "", "DELTA"},
        // 594"/s along the right ascension at a position angle of 90°: 1188"/s
        // once divided by the cosine of the declination.
        {1, "35640", "90", "1188"},
        {1, "36060", "0", "600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        w.RadioGroupFormatSpeed->setItemIndex(c.format);
        w.NumberEditRAappSpeed->setText(QString::fromLatin1(c.first));
        w.NumberEditDECappSpeed->setText(QString::fromLatin1(c.second));
        const std::size_t messages = prompt.messages().size();
        w.RadioGroupSpeeds_Diffs->setItemIndex(3);
        ASSERT_EQ(prompt.messages().size(), messages + 1);
        EXPECT_NE(prompt.messages().back().find(c.named), std::string::npos) << prompt.messages().back();
        EXPECT_EQ(w.RadioGroupSpeeds_Diffs->ItemIndex(), 1);
        EXPECT_TRUE(w.NumberEditRAappSpeed->isEnabled());
        TSpeedvariable type{};
        double raRate = -1, decRate = -1;
        ASSERT_TRUE(w.AxisThreadRunner->GetSpeedType(type, raRate, decRate));
        EXPECT_EQ(type, Moon_Speed);
    }
    // At the bound itself the rate is followed.
    w.RadioGroupFormatSpeed->setItemIndex(0);
    w.NumberEditRAappSpeed->setText(QStringLiteral("2160000"));
    w.NumberEditDECappSpeed->setText(QStringLiteral("-2160000"));
    const std::size_t messages = prompt.messages().size();
    w.RadioGroupSpeeds_Diffs->setItemIndex(3);
    EXPECT_EQ(prompt.messages().size(), messages);
    TSpeedvariable type{};
    double raRate = -1, decRate = -1;
    ASSERT_TRUE(w.AxisThreadRunner->GetSpeedType(type, raRate, decRate));
    EXPECT_EQ(type, Custom_speed);
    EXPECT_DOUBLE_EQ(raRate, 600.0);
    EXPECT_DOUBLE_EQ(decRate, -600.0);
}

TEST_F(MainFormCommandsTest, RateChoiceReachesTheCommandThread) {
    TMainForm& w = connectedWindow(false);
    ASSERT_TRUE(w.RadioGroupSpeeds_Diffs->isEnabled());
    TSpeedvariable type{};
    double raRate = -1, decRate = -1;
    struct Case {
        int item, format;
        const char* first;
        const char* second;
        TSpeedvariable type;
        double ra, dec;
        bool locked;
    } cases[] = {
        {1, 0, "0", "0", Moon_Speed, 0.0, 0.0, false},
        {2, 0, "0", "0", Sun_Speed, 0.0, 0.0, false},
        {3, 0, "3600", "-7200", Custom_speed, 1.0, -2.0, true},
        {0, 0, "0", "0", Sidereal_Speed, 0.0, 0.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        w.RadioGroupFormatSpeed->setItemIndex(c.format);
        w.NumberEditRAappSpeed->setText(QString::fromLatin1(c.first));
        w.NumberEditDECappSpeed->setText(QString::fromLatin1(c.second));
        w.RadioGroupSpeeds_Diffs->setItemIndex(c.item);
        ASSERT_TRUE(w.AxisThreadRunner->GetSpeedType(type, raRate, decRate));
        EXPECT_EQ(type, c.type);
        EXPECT_NEAR(raRate, c.ra, 1e-12);
        EXPECT_NEAR(decRate, c.dec, 1e-12);
        EXPECT_EQ(w.NumberEditRAappSpeed->isEnabled(), !c.locked);
        EXPECT_EQ(w.StaticText17->isEnabled(), !c.locked);
    }
    // A client's rate is shown per hour and handed over once more.
    w.EnableSpeeds(0.5, -0.25);
    EXPECT_EQ(w.RadioGroupSpeeds_Diffs->ItemIndex(), 3);
    EXPECT_EQ(w.NumberEditRAappSpeed->text(), QStringLiteral("1800"));
    EXPECT_EQ(w.NumberEditDECappSpeed->text(), QStringLiteral("-900"));
    EXPECT_FALSE(w.NumberEditRAappSpeed->isEnabled());
    ASSERT_TRUE(w.AxisThreadRunner->GetSpeedType(type, raRate, decRate));
    EXPECT_EQ(type, Custom_speed);
    EXPECT_NEAR(raRate, 0.5, 1e-12);
    w.DisableCustomSpeeds();
    EXPECT_TRUE(w.NumberEditRAappSpeed->isEnabled());

    // A minor body: cancelled goes back to "Aucune"; chosen asks whether to point at it.
    int searches = 0;
    std::optional<TObjectSysSolar> answer;
    w.MovingTargetDialogs.SelectMinorBody = [&](QWidget*) {
        ++searches;
        return answer;
    };
    w.RadioGroupSpeeds_Diffs->setItemIndex(4);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(w.RadioGroupSpeeds_Diffs->ItemIndex(), 0);
    ASSERT_TRUE(w.AxisThreadRunner->GetSpeedType(type, raRate, decRate));
    EXPECT_EQ(type, Sidereal_Speed);

    struct FakeComputer : TAsterComputer {
        bool Init(double, double, double, const TObjectSysSolar&) override { return true; }
        TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime) override { return {"Ceres", 1.0, 0.2, 0.01, -0.02, ""}; }
    };
    w.MovingTargetDialogs.MakeAsterComputer = [] { return std::make_unique<FakeComputer>(); };
    answer = TObjectSysSolar{};
    prompt.scriptAnswers({false});
    w.RadioGroupSpeeds_Diffs->setItemIndex(4);
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("Voulez vous pointer sur l'objet Ceres"), std::string::npos);
    EXPECT_NE(prompt.questions()[0].find("Vitesse (\"/h) = 36.0,  -72.0"), std::string::npos);
    EXPECT_EQ(w.RadioGroupSpeeds_Diffs->ItemIndex(), 4);

    // A body whose orbit takes a while to integrate: the window goes on
    // serving its events meanwhile (a timer of the window fires during the
    // computation, which waits for it, at most a few seconds).
    struct SlowComputer : TAsterComputer {
        std::atomic<bool>* served;
        bool sawServed = false;
        explicit SlowComputer(std::atomic<bool>* s) : served(s) {}
        bool Init(double, double, double, const TObjectSysSolar&) override { return true; }
        TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime) override {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!served->load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return {served->load() ? "Served" : "Blocked", 1.0, 0.2, 0.01, -0.02, ""};
        }
    };
    std::atomic<bool> served{false};
    w.MovingTargetDialogs.MakeAsterComputer = [&] { return std::make_unique<SlowComputer>(&served); };
    w.RadioGroupSpeeds_Diffs->setItemIndex(0);
    prompt.scriptAnswers({false});
    QTimer::singleShot(50, &w, [&] {
        EXPECT_FALSE(w.RadioGroupSpeeds_Diffs->isEnabled()) << "no second choice while the first is computed";
        served = true;
    });
    w.RadioGroupSpeeds_Diffs->setItemIndex(4);
    ASSERT_EQ(prompt.questions().size(), 2u);
    EXPECT_NE(prompt.questions()[1].find("l'objet Served"), std::string::npos) << prompt.questions()[1];
    EXPECT_TRUE(w.RadioGroupSpeeds_Diffs->isEnabled());

    // A record whose orbit cannot be integrated to today (elements of 1800):
    // no place to point at, so no question; the window says why, and the
    // choice goes back to "Aucune".
    w.MovingTargetDialogs.MakeAsterComputer = [] {
        return std::make_unique<TOrbitAsterComputer>(PENDRAX_LIBRARY_PATH);
    };
    TObjectSysSolar old;
    old.Aster_orbit_Data.Name = "Ceres";
    old.Aster_orbit_Data.Elem_Epoch = 2378496.5;
    old.Aster_orbit_Data.Mean_Anomally_M = 120.0;
    old.Aster_orbit_Data.Inclinaison_i = 10.6;
    old.Aster_orbit_Data.Eccentricity_e = 0.076;
    old.Aster_orbit_Data.Semi_Major_axis_a = 2.77;
    answer = old;
    w.RadioGroupSpeeds_Diffs->setItemIndex(0);
    const std::size_t messagesBefore = prompt.messages().size();
    prompt.scriptAnswers({true});
    w.RadioGroupSpeeds_Diffs->setItemIndex(4);
    EXPECT_EQ(prompt.questions().size(), 2u);
    ASSERT_EQ(prompt.messages().size(), messagesBefore + 1);
    EXPECT_NE(prompt.messages().back().find("Ceres : orbite non calculable : date à plus de 100 ans"),
              std::string::npos)
        << prompt.messages().back();
    EXPECT_EQ(w.RadioGroupSpeeds_Diffs->ItemIndex(), 0);
    ASSERT_TRUE(w.AxisThreadRunner->GetSpeedType(type, raRate, decRate));
    EXPECT_EQ(type, Sidereal_Speed);
}

// The same refusal with the English module installed: the reason is told in
// English, the body's name as it stands.
TEST_F(MainFormCommandsTest, AnOrbitFailureIsToldInTheInterfaceLanguage) {
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(ZARVIK_ENGLISH_MODULE), QString(), QString(), QStringLiteral("")));
    QCoreApplication::installTranslator(&english);
    TMainForm& w = connectedWindow(false);
    TObjectSysSolar old;
    old.Aster_orbit_Data.Name = "PALLAS";
    old.Aster_orbit_Data.Elem_Epoch = 2378496.5;  // 1800
    old.Aster_orbit_Data.Mean_Anomally_M = 120.0;
    old.Aster_orbit_Data.Inclinaison_i = 34.8;
    old.Aster_orbit_Data.Eccentricity_e = 0.23;
    old.Aster_orbit_Data.Semi_Major_axis_a = 2.77;
    w.MovingTargetDialogs.SelectMinorBody = [&](QWidget*) { return std::optional<TObjectSysSolar>(old); };
    w.MovingTargetDialogs.MakeAsterComputer = [] {
        return std::make_unique<TOrbitAsterComputer>(PENDRAX_LIBRARY_PATH);
    };
    ForgetKeptOrbitStates();
    const std::size_t messagesBefore = prompt.messages().size();
    prompt.scriptAnswers({true});
    w.RadioGroupSpeeds_Diffs->setItemIndex(4);
    QCoreApplication::removeTranslator(&english);
    EXPECT_TRUE(prompt.questions().empty());
    ASSERT_EQ(prompt.messages().size(), messagesBefore + 1);
    EXPECT_EQ(prompt.messages().back(),
              "PALLAS : orbit cannot be computed: date more than 100 years from the epoch of the elements (limit of "
              "the integration)");
    EXPECT_EQ(w.RadioGroupSpeeds_Diffs->ItemIndex(), 0);
}

// ---------------------------------------------------------------------------
// Satellite pass (developer access; previewed without a mount)

TEST_F(MainFormCommandsTest, SatellitePassIsTrimmedCheckedAndPreviewedOffline) {
    TMainForm& w = makeWindow(true);
    {
        std::lock_guard l(ProcessRecordsLock());
        GeneralParameters.GermanSetup.Degt_Est_Min = -30;
        GeneralParameters.GermanSetup.Degt_West_Min = 30;
        PublishRecords();
    }
    ASSERT_TRUE(w.ButtonArt_Satellite_tracking->isEnabled());
    auto pass = [](double startInSec, double ha0) {
        TASatelliteTrackingStruc p;
        const TDateTime start = NowUTC() + SecondsToDays(startInSec);
        for (int i = 0; i < 200; ++i) {
            TSatelliteTrackingStruc s;
            s.AH = HoursToRad(ha0 - 0.02 * i);
            s.DEC_App = 0.3;
            s.DateUTC = start + SecondsToDays(0.25 * i);
            p.push_back(s);
        }
        return p;
    };
    TSatellitePassRequest seen;
    TSatellitePassChoice choice;
    choice.Accepted = true;
    choice.OutNameSat = "ISS";
    choice.Settings.HauteurMinDeg = 15.0;
    choice.Settings.CameraID = "cam";
    w.MovingTargetDialogs.SelectSatellitePass = [&](const TSatellitePassRequest& r, QWidget*) {
        seen = r;
        return choice;
    };
    std::vector<std::size_t> previews;
    w.MovingTargetDialogs.PreviewSatellitePass = [&](const std::string& name, const TASatelliteTrackingStruc& p,
                                                     QWidget*) {
        EXPECT_EQ(name, "ISS");
        previews.push_back(p.size());
    };
    struct Case {
        const char* name;
        double startInSec, ha0;
        const char* message;  // nullptr: previewed
        std::size_t kept;
    } cases[] = {
        {"starts in 60 s, crosses to the west side", 60.0, 2.0, nullptr, 126},
        {"starts in 20 s", 20.0, 2.0, "arrive dans moins de 20 secondes", 0},
        {"starts at 11 h", 60.0, 11.0, "trop courte ou ne convient pas", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previews.clear();
        const std::size_t before = prompt.messages().size();
        choice.SatelliteStr = pass(c.startInSec, c.ha0);
        QTest::mouseClick(w.ButtonArt_Satellite_tracking, Qt::LeftButton);
        if (c.message) {
            EXPECT_TRUE(previews.empty());
            ASSERT_EQ(prompt.messages().size(), before + 1);
            EXPECT_NE(prompt.messages().back().find(c.message), std::string::npos);
        } else {
            ASSERT_EQ(previews.size(), 1u);
            EXPECT_EQ(previews[0], c.kept);
            EXPECT_EQ(prompt.messages().size(), before);
        }
    }
    EXPECT_EQ(seen.MountType, Equatorial_GermanMount);
    EXPECT_EQ(seen.SiteCaption.rfind("              Lat=", 0), 0u);
    EXPECT_NE(seen.SiteCaption.find("  Long="), std::string::npos);
    std::lock_guard l(ProcessRecordsLock());
    EXPECT_EQ(GeneralParameters.SatellitesTrack.HauteurMinDeg, 15.0);
    EXPECT_EQ(GeneralParameters.SatellitesTrack.CameraID, "cam");
}

// A pass the axes cannot follow all the way: the selector is handed the
// axes' top speeds and acceleration from the settings, and the German cuts to
// weigh a pass as the mount would follow it; the panel asks before starting a
// pass that goes beyond reach (nothing is started on No), and refuses one
// beyond reach within its first 5 s without asking.
TEST_F(MainFormCommandsTest, SatellitePassBeyondTheAxesReachIsAskedAboutOrRefused) {
    TMainForm& w = makeWindow(true);
    TSatelliteAxesReach settings;
    {
        std::lock_guard l(ProcessRecordsLock());
        GeneralParameters.GermanSetup.Degt_Est_Min = -30;
        GeneralParameters.GermanSetup.Degt_West_Min = 30;
        HardwareParametersAxis1.MaxSpeedDegSec = 5.0;
        HardwareParametersAxis2.MaxSpeedDegSec = 4.0;
        settings = {HardwareParametersAxis1.MaxSpeedDegSec * 3600.0, HardwareParametersAxis2.MaxSpeedDegSec * 3600.0,
                    GeneralParameters.MaxAcc_deg_sec2 * 3600.0};
        PublishRecords();
    }
    ASSERT_GT(settings.MaxSpeed1, 0.0);
    // 200 samples on the east side from 60 s ahead; from sample `beyond` on,
    // the hour angle turns faster than any axis (twice axis 1's top speed,
    // reached at once: beyond the acceleration first).
    const auto pass = [&](int beyond) {
        TASatelliteTrackingStruc p;
        const TDateTime start = NowUTC() + SecondsToDays(60.0);
        for (int i = 0; i < 200; ++i) {
            TSatelliteTrackingStruc s;
            s.AH = HoursToRad(2.0 - 0.02 * i);
            s.DEC_App = 0.3;
            s.Elevation = 0.5;
            s.DateUTC = start + SecondsToDays(0.25 * i);
            s.SpeedRA = i >= beyond ? -ArcsecToRad(2.0 * settings.MaxSpeed1) : 0.0;
            s.Valid = true;
            p.push_back(s);
        }
        return p;
    };
    TSatellitePassRequest seen;
    TSatellitePassChoice choice;
    choice.Accepted = true;
    choice.OutNameSat = "FAST";
    w.MovingTargetDialogs.SelectSatellitePass = [&](const TSatellitePassRequest& r, QWidget*) {
        seen = r;
        return choice;
    };
    std::vector<std::size_t> previews;
    w.MovingTargetDialogs.PreviewSatellitePass = [&](const std::string&, const TASatelliteTrackingStruc& p, QWidget*) {
        previews.push_back(p.size());
    };
    struct Case {
        const char* name;
        int beyond;
        bool answer;  // to the question, when asked
        bool asked;
        const char* message;  // nullptr: no error box
        bool previewed;
    } cases[] = {
        {"beyond reach after 25 s, declined", 100, false, true, nullptr, false},
        {"beyond reach after 25 s, followed anyway", 100, true, true, nullptr, true},
        {"beyond reach after 2.5 s", 10, true, false, "il ne peut pas être suivi", false},
        {"within reach", 1000, true, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        previews.clear();
        const std::size_t messages = prompt.messages().size(), questions = prompt.questions().size();
        if (c.asked) prompt.scriptAnswers({c.answer});
        choice.SatelliteStr = pass(c.beyond);
        QTest::mouseClick(w.ButtonArt_Satellite_tracking, Qt::LeftButton);
        ASSERT_EQ(prompt.questions().size(), questions + (c.asked ? 1u : 0u));
        if (c.asked) {
            const std::string q = prompt.questions().back();
            EXPECT_EQ(q.rfind("Le passage du satellite est hors d'atteinte des axes de ", 0), 0u) << q;
            EXPECT_NE(q.find("de l'axe 1 jusqu'à "), std::string::npos) << q;
            EXPECT_NE(q.find("Suivre ce passage ?"), std::string::npos) << q;
        }
        ASSERT_EQ(prompt.messages().size(), messages + (c.message ? 1u : 0u));
        if (c.message) {
            EXPECT_NE(prompt.messages().back().find(c.message), std::string::npos);
        }
        // The pass handed on is the one the mount follows: cut at the east side's limit.
        EXPECT_EQ(previews, c.previewed ? std::vector<std::size_t>{126} : std::vector<std::size_t>{});
    }
    EXPECT_EQ(seen.Axes.MaxSpeed1, settings.MaxSpeed1);
    EXPECT_EQ(seen.Axes.MaxSpeed2, settings.MaxSpeed2);
    EXPECT_EQ(seen.Axes.MaxAcceleration, settings.MaxAcceleration);
    ASSERT_TRUE(seen.AsFollowed);
    TASatelliteTrackingStruc followed = pass(1000);
    seen.AsFollowed(followed);
    EXPECT_EQ(followed.size(), 126u);
}

// The question about a pass going beyond reach is answered when the operator
// likes: a Yes that comes once the pass starts within the start margin is
// refused as a pass chosen that late is, and nothing is started.
TEST_F(MainFormCommandsTest, ALateYesToTheReachQuestionIsWeighedAgain) {
    TMainForm& w = makeWindow(true);
    double maxSpeed1 = 0.0;
    {
        std::lock_guard l(ProcessRecordsLock());
        GeneralParameters.GermanSetup.Degt_Est_Min = -30;
        GeneralParameters.GermanSetup.Degt_West_Min = 30;
        HardwareParametersAxis1.MaxSpeedDegSec = 5.0;
        maxSpeed1 = HardwareParametersAxis1.MaxSpeedDegSec * 3600.0;
        PublishRecords();
    }
    // Beyond reach from its 25th second on; it starts a little more than the
    // margin ahead, so that only an answer given after a while finds it too
    // soon.
    TASatelliteTrackingStruc pass;
    const TDateTime start = NowUTC() + SecondsToDays(kSatelliteStartMarginSec + 1.0);
    for (int i = 0; i < 200; ++i) {
        TSatelliteTrackingStruc s;
        s.AH = HoursToRad(2.0 - 0.02 * i);
        s.DEC_App = 0.3;
        s.Elevation = 0.5;
        s.DateUTC = start + SecondsToDays(0.25 * i);
        s.SpeedRA = i >= 100 ? -ArcsecToRad(2.0 * maxSpeed1) : 0.0;
        s.Valid = true;
        pass.push_back(s);
    }
    TSatellitePassChoice choice;
    choice.Accepted = true;
    choice.OutNameSat = "FAST";
    choice.SatelliteStr = pass;
    w.MovingTargetDialogs.SelectSatellitePass = [&](const TSatellitePassRequest&, QWidget*) { return choice; };
    int previews = 0;
    w.MovingTargetDialogs.PreviewSatellitePass = [&](const std::string&, const TASatelliteTrackingStruc&, QWidget*) {
        ++previews;
    };
    // The operator reads the question a second and a half before saying Yes.
    struct LateYes final : platform::UserPrompt {
        platform::ScriptedPrompt& Recorder;
        explicit LateYes(platform::ScriptedPrompt& R) : Recorder(R) {}
        bool askYesNo(const std::string&) override {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return true;
        }
        void showMessage(const std::string& Text, platform::MessageKind Kind) override { Recorder.showMessage(Text, Kind); }
    } late(prompt);
    platform::setUserPrompt(&late);
    const std::size_t messages = prompt.messages().size();
    QTest::mouseClick(w.ButtonArt_Satellite_tracking, Qt::LeftButton);
    platform::setUserPrompt(&prompt);
    ASSERT_EQ(prompt.messages().size(), messages + 1);
    EXPECT_NE(prompt.messages().back().find("ne pourra pas être suivi"), std::string::npos) << prompt.messages().back();
    EXPECT_EQ(previews, 0);
}

// Connected, a pass is weighed with the axes' limits the pass loop will use:
// a top speed raised in the axis settings meanwhile (which the mount takes at
// its next connection) makes no pass look within reach that the loop would
// end beyond it.
TEST_F(MainFormCommandsTest, ConnectedAPassIsWeighedWithTheLimitsTheLoopUses) {
    TMainForm& w = makeWindow(true);
    startDrives();
    ASSERT_NO_FATAL_FAILURE(connectReady(w));
    double connected = 0.0;
    {
        std::lock_guard l(ProcessRecordsLock());
        GeneralParameters.GermanSetup.Degt_Est_Min = -30;
        GeneralParameters.GermanSetup.Degt_West_Min = 30;
        connected = HardwareParametersAxis1.MaxSpeedDegSec * 3600.0;
        HardwareParametersAxis1.MaxSpeedDegSec *= 4.0;
        HardwareParametersAxis2.MaxSpeedDegSec *= 4.0;
        PublishRecords();
    }
    ASSERT_GT(connected, 0.0);
    // From its 15th second on, the hour angle's rate grows at half the
    // acceleration setting up to twice the connection's top speed (half the
    // one set since), passing that top speed at its 25th second.
    TASatelliteTrackingStruc pass;
    const TDateTime start = NowUTC() + SecondsToDays(60.0);
    for (int i = 0; i < 200; ++i) {
        TSatelliteTrackingStruc s;
        s.AH = HoursToRad(2.0 - 0.02 * i);
        s.DEC_App = 0.3;
        s.Elevation = 0.5;
        s.DateUTC = start + SecondsToDays(0.25 * i);
        s.SpeedRA = -ArcsecToRad(std::min(2.0 * connected, connected / 10.0 * 0.25 * std::max(i - 60, 0)));
        s.Valid = true;
        pass.push_back(s);
    }
    TSatellitePassChoice choice;
    choice.Accepted = true;
    choice.OutNameSat = "FAST";
    choice.SatelliteStr = pass;
    TSatellitePassRequest seen;
    w.MovingTargetDialogs.SelectSatellitePass = [&](const TSatellitePassRequest& r, QWidget*) {
        seen = r;
        return choice;
    };
    const std::size_t questions = prompt.questions().size();
    prompt.scriptAnswers({false});
    QTest::mouseClick(w.ButtonArt_Satellite_tracking, Qt::LeftButton);
    EXPECT_EQ(seen.Axes.MaxSpeed1, connected);
    EXPECT_EQ(seen.MountType, Equatorial_GermanMount);
    ASSERT_EQ(prompt.questions().size(), questions + 1)
        << "the pass was not asked about" << (prompt.messages().empty() ? "" : ": " + prompt.messages().back());
    EXPECT_NE(prompt.questions().back().find("Suivre ce passage ?"), std::string::npos);
}

}  // namespace
}  // namespace zarvik::testing

namespace zarvik::testing {
namespace {

TEST_F(MainFormCommandsTest, MalformedParkFieldsGiveNoParkOnEveryMount) {
    for (TMountType mount : {Equatorial_GermanMount, Altaz_Mount}) {
        SCOPED_TRACE(static_cast<int>(mount));
        WriteRegisteryValue("\\General\\", "MountType", static_cast<std::int32_t>(mount));
        TMainForm& w = makeWindow();
        TParkInfos before;
        {
            std::lock_guard l(ProcessRecordsLock());
            before = GeneralParameters.ParkInfos;
        }
        // Not a number, and a number its box refuses: the box is named.
        for (const char* text : {"1,5", "200", "-90"}) {
            SCOPED_TRACE(text);
            const std::size_t messages = prompt.messages().size();
            w.NumberEditDeCpark_DD->setText(QString::fromUtf8(text));
            w.Dopark();
            ASSERT_EQ(prompt.messages().size(), messages + 1);
            const std::string shown = prompt.messages().back();
            EXPECT_EQ(shown.rfind("Erreur de saisie des coordonnées de parking !\n", 0), 0u) << shown;
            EXPECT_NE(shown.find(mount == Altaz_Mount ? "Hauteur" : "Declinaison"), std::string::npos) << shown;
            EXPECT_TRUE(w.ButtonPark->isEnabled());
            std::lock_guard l(ProcessRecordsLock());
            EXPECT_EQ(GeneralParameters.ParkInfos.AHPark, before.AHPark);
            EXPECT_EQ(GeneralParameters.ParkInfos.DecPark, before.DecPark);
            EXPECT_EQ(GeneralParameters.ParkInfos.AZPark, before.AZPark);
            EXPECT_EQ(GeneralParameters.ParkInfos.ELVPark, before.ELVPark);
        }
    }
}

// A park box refused by its range was used, stored and parked to: now the
// park button gives no order and the close keeps the stored declination
// while the accepted hour angle is saved.
TEST_F(MainFormCommandsTest, ARefusedParkBoxGivesNoParkAndIsNotSavedOnClose) {
    WriteRegisteryValue("\\Park\\", "AHpark", 0.5);
    WriteRegisteryValue("\\Park\\", "DECpark", 0.25);
    TMainForm& w = connectedWindow(false);
    ASSERT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);
    TParkInfos before;
    {
        std::lock_guard l(ProcessRecordsLock());
        before = GeneralParameters.ParkInfos;
    }
    w.ShowParkFields(2.5, 200.0);
    EXPECT_EQ(w.NumberEditDeCpark_DD->text(), QStringLiteral("200"));
    const std::size_t messages = prompt.messages().size();
    QTest::mouseClick(w.ButtonPark, Qt::LeftButton);
    ASSERT_EQ(prompt.messages().size(), messages + 1);
    EXPECT_NE(prompt.messages().back().find("Declinaison"), std::string::npos) << prompt.messages().back();
    EXPECT_NE(prompt.messages().back().find("89"), std::string::npos) << prompt.messages().back();
    EXPECT_TRUE(w.AxisThreadRunner->PendingOrders().empty());
    EXPECT_TRUE(w.ButtonPark->isEnabled());
    {
        std::lock_guard l(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.ParkInfos.AHPark, before.AHPark);
        EXPECT_EQ(GeneralParameters.ParkInfos.DecPark, before.DecPark);
    }
    freshStatus(w);
    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);

    // Closing while tracking asks first.
    prompt.scriptAnswers({true});
    EXPECT_TRUE(w.FormClose());
    double ah = 0, dec = 0;
    ReadRegistryFloat("\\Park\\", "AHpark", ah, 0);
    ReadRegistryFloat("\\Park\\", "DECpark", dec, 0);
    EXPECT_NEAR(ah, HoursToRad(2.5), 1e-12);
    EXPECT_DOUBLE_EQ(dec, before.DecPark);
}

TEST_F(MainFormCommandsTest, TrackingButtonClientParkAndFlip) {
    TMainForm& w = connectedWindow(false);
    // Tracking: the button stops it; stopped: it resumes.
    ASSERT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_Tracking);
    EXPECT_FALSE(w.DoTrackSideral());
    QTest::mouseClick(w.ButtonStopSideral, Qt::LeftButton);
    EXPECT_EQ(w.ButtonStopSideral->text(), QString::fromUtf8("Suivi sidéral"));
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Stopped; }));
    EXPECT_FALSE(w.DoStopSideral());
    ASSERT_TRUE(serveUntil([&] { return w.ButtonStopSideral->isEnabled(); }));
    QTest::mouseClick(w.ButtonStopSideral, Qt::LeftButton);
    EXPECT_EQ(w.ButtonStopSideral->text(), QString::fromUtf8("Stop sidéral"));
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Tracking; }));

    // A client's park on no place of the sky is refused and not stored.
    {
        TParkInfos before;
        {
            std::lock_guard l(ProcessRecordsLock());
            before = GeneralParameters.ParkInfos;
        }
        EXPECT_EQ(w.ASCOM_PrfPark(0.0, -200.0), 0u);
        EXPECT_EQ(w.ASCOM_PrfPark(13.0, 10.0), 0u);
        std::lock_guard l(ProcessRecordsLock());
        EXPECT_EQ(GeneralParameters.ParkInfos.AHPark, before.AHPark);
        EXPECT_EQ(GeneralParameters.ParkInfos.DecPark, before.DecPark);
    }
    // A client's park: the fields show it (minutes carried) and the order is given.
    w.ASCOM_PrfPark(2.9999, -45.5);
    EXPECT_FALSE(w.ButtonPark->isEnabled());
    EXPECT_EQ(w.ButtonSignParkAH->text(), QStringLiteral("+"));
    EXPECT_EQ(w.NumberEditAH_Park_HH->text(), QStringLiteral("3"));
    EXPECT_EQ(w.NumberEditAH_Park_MM->text(), QStringLiteral("0"));
    EXPECT_EQ(w.ButtonSignParkDeg->text(), QStringLiteral("-"));
    EXPECT_EQ(w.NumberEditDeCpark_DD->text(), QStringLiteral("45"));
    EXPECT_EQ(w.NumberEditDeCpark_MM->text(), QStringLiteral("30"));
    {
        std::lock_guard l(ProcessRecordsLock());
        EXPECT_NEAR(GeneralParameters.ParkInfos.AHPark, HoursToRad(2.9999), 1e-12);
        EXPECT_NEAR(GeneralParameters.ParkInfos.DecPark, -45.5 * kDegToRad, 1e-12);
    }
    ASSERT_TRUE(serveUntil([&] { return w.CurrentGlobalStatus() == Gstat_ParkingTo ||
                                        w.CurrentGlobalStatus() == Gstat_Parked; }));
    w.BitBtnSTOPClick();

    // The flip button blocks itself until an event frees it.
    w.ButtonFlipImmediate->setEnabled(true);
    w.ButtonFlipImmediateClick();
    EXPECT_FALSE(w.ButtonFlipImmediate->isEnabled());
    EXPECT_EQ(w.ButtonFlipImmediate->property("tag").toInt(), 1);
}

// What the mount does on its own is stopped from the panel: STOPPER LE
// POINTAGE during a find home, "Stop sidéral" during a calibration; the
// homing ends and the controls leave the moving state. The disconnection's
// question says what the mount will do: track on, go on with a homing, or
// nothing at all.
TEST_F(MainFormCommandsTest, ThePanelsStopsStopAHomingAndTheDisconnectQuestionSaysWhatGoesOn) {
    TMainForm& w = connectedWindow(false);
    const auto question = [&] {
        prompt.scriptAnswers({false});
        const std::size_t before = prompt.questions().size();
        w.Connecter1Click();
        EXPECT_TRUE(w.m_Connected());
        return prompt.questions().size() == before + 1 ? prompt.questions().back() : std::string();
    };
    EXPECT_NE(question().find("vitesse sidérale"), std::string::npos);

    const std::uint64_t home = w.AxisThreadRunner->PerformFindHome();
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_FindHome; }));
    ASSERT_TRUE(serveUntil([&] { return w.BitBtnSTOP->isEnabled(); }));
    {
        const std::string q = question();
        EXPECT_EQ(q.find("vitesse sidérale"), std::string::npos) << q;
        EXPECT_NE(q.find("le mouvement en cours va continuer"), std::string::npos) << q;
    }
    QTest::mouseClick(w.BitBtnSTOP, Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->MoveEndOf(home).Ended(); }));
    EXPECT_EQ(w.AxisThreadRunner->MoveEndOf(home).Reason, TMoveEndReason::Stopped);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Stopped; }));
    EXPECT_TRUE(serveUntil([&] { return w.ButtonStopSideral->text() == QString::fromUtf8("Suivi sidéral"); }));
    {
        const std::string q = question();
        EXPECT_EQ(q.find("vitesse sidérale"), std::string::npos) << q;
        EXPECT_EQ(q.find("le mouvement en cours"), std::string::npos) << q;
    }

    // Tracking again, then a calibration stopped by "Stop sidéral".
    ASSERT_TRUE(serveUntil([&] { return w.ButtonStopSideral->isEnabled(); }));
    QTest::mouseClick(w.ButtonStopSideral, Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Tracking; }));
    const std::uint64_t calibration = w.AxisThreadRunner->PerformAbsoluteCalibration();
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_AbsCalib; }));
    EXPECT_TRUE(w.DoStopSideral());
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->MoveEndOf(calibration).Ended(); }));
    EXPECT_EQ(w.AxisThreadRunner->MoveEndOf(calibration).Reason, TMoveEndReason::Stopped);
    EXPECT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_Stopped; }));
    EXPECT_TRUE(serveUntil([&] { return !w.BitBtnSTOP->isEnabled(); }));
}

// A press the command thread refuses (the mount moves on its own: a homing
// here, a pass's pre-positioning alike) is told to the operator in a notice,
// not only written to the log.
TEST_F(MainFormCommandsTest, ARefusedHandPressIsToldToTheOperator) {
    TMainForm& w = connectedWindow(false);
    const std::uint64_t home = w.AxisThreadRunner->PerformFindHome();
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->GlobalStatus.load() == Gstat_FindHome; }));
    const std::size_t before = prompt.messages().size();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    SetLogWindowExists(true);
    TakeQueuedLogLines();
    const QString northStyle = w.SpeedButtonNord->styleSheet(), southStyle = w.SpeedButtonSud->styleSheet();
    w.ManualPress(w.SpeedButtonNord);
    // Nothing moves: neither button is marked, while held nor once released.
    EXPECT_EQ(w.SpeedButtonNord->styleSheet(), northStyle);
    EXPECT_EQ(w.SpeedButtonSud->styleSheet(), southStyle);
    w.ManualRelease(w.SpeedButtonNord);
    EXPECT_EQ(w.SpeedButtonNord->styleSheet(), northStyle);
    ASSERT_EQ(prompt.messages().size(), before + 1);
    EXPECT_NE(prompt.messages().back().find("refusé"), std::string::npos) << prompt.messages().back();
    EXPECT_EQ(w.AxisThreadRunner->GlobalStatus.load(), Gstat_FindHome);
    // The refusal is logged once, its words once.
    int refusals = 0;
    for (const TMesslog& m : TakeQueuedLogLines()) {
        const auto at = m.message.find("Mouvement manuel refusé");
        if (at == std::string::npos) continue;
        ++refusals;
        EXPECT_EQ(m.message.find("Mouvement manuel refusé", at + 1), std::string::npos) << m.message;
    }
    EXPECT_EQ(refusals, 1);
    SetLogWindowExists(false);
    // The panel's refresh enables STOP for the homing; a click before that
    // does nothing.
    ASSERT_TRUE(serveUntil([&] { return w.BitBtnSTOP->isEnabled(); }));
    QTest::mouseClick(w.BitBtnSTOP, Qt::LeftButton);
    ASSERT_TRUE(serveUntil([&] { return w.AxisThreadRunner->MoveEndOf(home).Ended(); }));
}

// An alt-azimuth mount does not track without the program: its
// disconnection question says the mount will be stopped, not that it will
// go on at the sidereal rate.
TEST_F(MainFormCommandsTest, TheAltazDisconnectQuestionSaysTheMountStops) {
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Altaz_Mount});
    TMainForm& w = connectedWindow(false);
    ASSERT_TRUE(TrackingOrGuided(w.AxisThreadRunner->GlobalStatus.load()));
    prompt.scriptAnswers({false});
    w.Connecter1Click();
    ASSERT_FALSE(prompt.questions().empty());
    const std::string q = prompt.questions().back();
    EXPECT_EQ(q.find("vitesse sidérale"), std::string::npos) << q;
    EXPECT_NE(q.find("arrêtée"), std::string::npos) << q;
    EXPECT_TRUE(w.m_Connected());
}

TEST_F(MainFormCommandsTest, AbsoluteEncoderCalibrationAsksComputesAndSaves) {
    TMainForm& w = connectedWindow(false);
    TParamPosAbsoluteInit before;
    {
        std::lock_guard l(ProcessRecordsLock());
        GeneralParameters.IsAbsoluteEnc = true;
        before = GeneralParameters.InitSetupAbsPurPos;
        PublishRecords();
    }
    // No: nothing.
    prompt.scriptAnswers({false});
    w.ButtonCalibrationClick();
    ASSERT_EQ(prompt.questions().size(), 1u);
    EXPECT_NE(prompt.questions()[0].find("Etes vous bien sur(e)"), std::string::npos);
    EXPECT_TRUE(prompt.messages().empty());

    // Yes on a German mount: the offsets that give the current place back.
    prompt.scriptAnswers({true});
    w.ButtonCalibrationClick();
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].rfind("OK, calibration acceptée, décalage AH= ", 0), 0u);
    EXPECT_EQ(prompt.messageKinds()[0], platform::MessageKind::Information);
    TAxisInfosData a1, a2;
    Tinfos_Astro_Positionner astro;
    w.AxisThreadRunner->RetrieveInfosAXIS(a1, a2);
    w.AxisThreadRunner->RetrieveInfos_ASTRO(astro);
    TGeneral_Parameters g;
    std::uint32_t steps1, steps2;
    {
        std::lock_guard l(ProcessRecordsLock());
        g = GeneralParameters;
        steps1 = HardwareParametersAxis1.ParamsMiscION.NbStepsPerTour;
        steps2 = HardwareParametersAxis2.ParamsMiscION.NbStepsPerTour;
    }
    double ha = 0, dec = 0;
    TGermanSide side;
    AbsEncodersToHADec(g.InitSetupAbsPurPos, g.MounType, a1.CodeurCount, steps1, a2.CodeurCount, steps2,
                       g.Latitude_Rad, ha, dec, side);
    // Within the drift of the tracking axis between the two reads.
    EXPECT_NEAR(AngleDiffPi(ha, astro.AngleHor), 0.0, 1e-3);
    EXPECT_NEAR(dec, astro.Delta_Apparent, 1e-5);
    // Saved.
    std::int32_t stored = 0;
    ReadRegistryInteger("\\AbsoluteRing", "PasCodeursDC1", stored, -1);
    EXPECT_EQ(stored, g.InitSetupAbsPurPos.PasCodeursDC1);

    // A fork mount: "A FAIRE !!" and nothing changes.
    {
        std::lock_guard l(ProcessRecordsLock());
        GeneralParameters.MounType = Equatorial_ForkMount;
        GeneralParameters.InitSetupAbsPurPos = before;
        PublishRecords();
    }
    prompt.scriptAnswers({true});
    w.ButtonCalibrationClick();
    EXPECT_EQ(prompt.messages().back(), "A FAIRE !!");
    std::lock_guard l(ProcessRecordsLock());
    EXPECT_EQ(GeneralParameters.InitSetupAbsPurPos.PasCodeursDC1, before.PasCodeursDC1);
    GeneralParameters.MounType = Equatorial_GermanMount;
    PublishRecords();
}

}  // namespace
}  // namespace zarvik::testing

namespace zarvik::testing {
namespace {

TEST_F(MainFormCommandsTest, PierSideDialogPicturesAndStoredChoice) {
    struct Case {
        double latitude;
        TGermanSide side;
        bool tubeEast, north;
    } cases[] = {
        {0.8, EastSideOfPier, true, true},
        {0.8, WestSideOfPier, false, true},
        {-0.5, EastSideOfPier, false, false},
        {-0.5, WestSideOfPier, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.latitude << " " << int(c.side));
        TFormDLGCoteTube d;
        d.Latitude = c.latitude;
        d.SetSide(c.side);
        EXPECT_EQ(d.ShowsTubeEast(), c.tubeEast);
        EXPECT_EQ(d.ShowsNorthernPier(), c.north);
        // The settings' use stores the choice however the dialog closes.
        d.reject();
        std::int32_t stored = -1;
        ReadRegistryInteger("\\German_Mount\\", "SideOfPierStarup", stored, -1);
        EXPECT_EQ(stored, static_cast<std::int32_t>(c.side));
    }
    // Unknown and both sides show east.
    TFormDLGCoteTube d;
    d.StoreSelectionOnClose = false;
    d.SetSide(BothSideofPier);
    EXPECT_EQ(d.SelectedSide(), EastSideOfPier);
}

}  // namespace
}  // namespace zarvik::testing
