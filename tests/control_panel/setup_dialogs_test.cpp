// The general, advanced and German-mount settings dialogs and ShowSetupForm.
#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTimer>

#include <cmath>

#include "control_panel/dialogs/calibration_dialogs.h"
#include "control_panel/dialogs/setup_dialogs.h"
#include "control_panel/dialogs/setup_startup_mount.h"
#include "control_panel/common/access_password.h"
#include "foundations/logs/drive_trace.h"
#include "foundations/settings/general_settings.h"
#include "foundations/settings/hardware_settings.h"
#include "main_form_fixture.h"

namespace zarvik {
namespace {

// Drives the settings dialogs through their real widgets, then checks the outcome in the global
// records, in the published settings and in the stored keys. The fixture puts known values in both
// axis records and the general record before each test, and direct changes to those records are
// followed by PublishRecords, so that readers of the snapshots see them. Some dialogs block their
// caller until closed, so a test first arms WhenShown, then makes the blocking call, and the armed
// action operates the dialog from inside its event loop. Comparing the bytes of the whole store
// before and after shows that a cancelled or refused dialog saved nothing.
constexpr double kDeg = M_PI / 180;

// Runs `act` on the first modal dialog of type T once it is shown.
template <class T>
void WhenShown(std::function<void(T&)> act) {
    // On the heap and without a parent, because this function returns before the awaited dialog
    // exists. The timer polls every 5 ms and disposes of itself once it has found its dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible()) {
                // Must come before the action: a click in `act` may open another modal dialog,
                // whose event loop would fire this timer again and run `act` a second time.
                timer->stop();
                // Deferred because the timer is still delivering its own signal, and deleting it
                // here would destroy the running lambda together with `act`.
                timer->deleteLater();
                act(*d);
                // Leaves the loop at once, since `act` may have closed or destroyed windows whose
                // pointers are still in the list being walked.
                return;
            }
    });
    timer->start();
}

// Gives each test the same starting records. The two axes differ only in their IP address here, so
// a test that wants to tell them apart elsewhere must edit one of them.
class SetupDialogsTest : public testing::MainFormTest {
protected:
    // Also called directly by the nine-case test below to reset the records between its cases, so
    // it must stay usable more than once per test. The four switches are captured after the
    // defaults are loaded, and TearDown puts those values back.
    void SetUp() override {
        MainFormTest::SetUp();
        // Held to the end of the function, past PublishRecords, so that a thread taking the same
        // lock does not meet half-filled records.
        std::lock_guard g(ProcessRecordsLock());
        // The stored defaults first, then the values the tests rely on.
        LoadGeneralParameters(0, 719, 560);
        savedTrace = PMDLogEnabled;
        savedFindHome = AllowFindHome;
        savedMove = AllowMoveIFNTrack;
        savedAction = ActionSideralTrack;
        HardwareParametersAxis1 = AxisHardwareDefaults(1);
        HardwareParametersAxis2 = AxisHardwareDefaults(2);
        for (THardware_Parameters* h : {&HardwareParametersAxis1, &HardwareParametersAxis2}) {
            h->TypeInterface = Interf_ETH_ION;
            // A turn is 1,296,000 arcsec, so this count gives 1,296,000 / 48,000,000 = 0.027
            // arcsec per step, the figure behind the scale and angle labels checked below.
            h->ParamsMiscION.NbStepsPerTour = 48000000;
            h->MaxSpeedDegSec = 3.0;
            h->CommutParameters.ResistanceWind = 1.5;
            h->CommutParameters.NbPoles = 100;
            h->COM_Number = 3;
        }
        HardwareParametersAxis1.IPStr = "192.168.0.11";
        HardwareParametersAxis2.IPStr = "192.168.0.12";
        TGeneral_Parameters& g0 = GeneralParameters;
        // Exactly 43° 45', so a test that types only new degrees, such as 20, can expect 20.75°
        // back.
        g0.Latitude_Rad = 43.75 * kDeg;
        // This is 6° 55' 17.4", not a whole number of minutes or seconds. The first test expects
        // it back bit for bit when its boxes are left alone.
        g0.Longitude_Rad = -6.9215 * kDeg;
        g0.Altitude_m = 1270;
        g0.Lieu = "Calern";
        g0.Pays = "France";
        g0.MounType = Equatorial_ForkMount;
        g0.LevelLog = Level_2;
        g0.DoLogFile = false;
        g0.MaxAcc_deg_sec2 = 1.0;
        g0.WeatherCond = {false, 12.5, 1013, 60};
        g0.IsAbsoluteEnc = false;
        // East on purpose: the tests that store the side choose west, so a store that did nothing
        // would be noticed.
        g0.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        PublishRecords();
    }
    // The switches are process-wide and would otherwise leak into the next test. They are
    // published again before the base class takes its own parts down.
    void TearDown() override {
        PMDLogEnabled = savedTrace;
        AllowFindHome = savedFindHome;
        AllowMoveIFNTrack = savedMove;
        ActionSideralTrack = savedAction;
        PublishRecords();
        MainFormTest::TearDown();
    }

    // The odd number serves both as the starting value and as the default, so a key that was not
    // written cannot be mistaken for one of the expected values. ReadInt works the same way.
    static double ReadFloat(const char* section, const char* name) {
        double v = -12345;
        ReadRegistryFloat(section, name, v, -12345);
        return v;
    }
    static std::int32_t ReadInt(const char* section, const char* name) {
        std::int32_t v = -12345;
        ReadRegistryInteger(section, name, v, -12345);
        return v;
    }
    // Has no such marker: a missing key reads as false, like a stored false. Only an expectation
    // of true shows that the key was written.
    static bool ReadBool(const char* section, const char* name) {
        bool v = false;
        ReadRegistryBool(section, name, v, false);
        return v;
    }
    static std::string ReadText(const char* section, const char* name) {
        std::string v;
        ReadRegistryString(section, name, v, "<none>");
        return v;
    }

    void RefusalsInsideTheSettingsDialog(TMainForm& w);

    bool savedTrace = false, savedFindHome = true, savedMove = false;
    std::uint8_t savedAction = 0;
};

// ---------------------------------------------------------------------------
// General dialog

TEST_F(SetupDialogsTest, OkWritesTheDialogsKeysForEachInterfaceAndMountType) {
    // Three interfaces by three mount types, nine cases. The same edits are made in each, so
    // differences in the stored keys come from the combination alone.
    for (int iface = 0; iface < 3; ++iface)
        for (int mount = 0; mount < 3; ++mount) {
            SCOPED_TRACE(::testing::Message() << "interface " << iface << " mount " << mount);
            TFormSetupGeneral form;
            form.FillFromRecords();
            form.ComboBoxInterface->setCurrentIndex(iface);
            form.RadioGroupMountType->setItemIndex(mount);
            form.Axis[0].EditSteps->setText("36000000");
            form.Axis[1].EditSteps->setText("24000000");
            form.Axis[0].SpinCOM->setValue(7);
            form.Axis[1].SpinCOM->setValue(8);
            // Only axis 1 gets a new address. Axis 2 must keep its own, even for interface 2,
            // whose layout hides the second address panel.
            form.Axis[0].PanelIP->setIPStr("10.0.0.5");
            // Ticked in every case, so that interface 2, where the key is expected false, is seen
            // to drop it rather than never to have had it.
            form.Axis[0].CheckTI4000->setChecked(true);
            form.Axis[1].CheckTI4000->setChecked(true);
            form.Axis[0].CheckInversion->setChecked(true);
            form.Axis[0].RadioDirection->setItemIndex(1);
            form.Axis[1].RadioDirection->setItemIndex(1);
            // Poles and resistance are edited on axis 2 only. Axis 1 must still store the
            // fixture's 100 and 1.5, which would expose edits landing on the wrong axis.
            form.Axis[1].SpinPoles->setValue(50);
            form.Axis[1].EditResistance->setText("2.5");
            form.EditMaxSpeed->setText("4.5");
            form.EditMaxAcc->setText("0.75");
            form.EditTemperature->setText("-3.5");
            form.EditPressure->setText("870");
            form.EditHumidity->setText("85");
            form.CheckBoxLog->setChecked(true);
            // The list counts from zero and the levels from one, so index 2 is expected in the
            // store as level 3.
            form.ComboBoxLogLevel->setCurrentIndex(2);
            form.PanelLongLat->EditLieu->setText("Lieu");
            form.PanelLongLat->EditLatDeg->setText("20");
            form.PanelLongLat->EditAltitude->setText("15");
            ASSERT_TRUE(form.StoreAndSave());

            const bool absolute = iface == 2, german = mount == Equatorial_GermanMount;
            for (const char* axis : {"\\Axis1\\", "\\Axis2\\"}) {
                // The character at index 5 is the axis digit: the string is a backslash, the four
                // letters of "Axis", then '1' or '2'.
                const bool first = axis[5] == '1';
                EXPECT_EQ(ReadInt(axis, "InterfaceType"), iface);
                EXPECT_EQ(ReadInt(axis, "COM"), first ? 7 : 8);
                EXPECT_EQ(ReadInt(axis, "NbStepsPerTour"), first ? 36000000 : 24000000);
                EXPECT_EQ(ReadBool(axis, "TI4000"), !absolute);
                EXPECT_EQ(ReadBool(axis, "InvCodeurs"), first);
                EXPECT_EQ(ReadInt(axis, "NbpoleMoteur"), first ? 100 : 50);
                EXPECT_DOUBLE_EQ(ReadFloat(axis, "ResistanceW"), first ? 1.5 : 2.5);
                // Index 1 is positive for axis 1, negative for axis 2, except
                // that absolute encoders on a German mount force axis 2 positive.
                EXPECT_EQ(ReadBool(axis, "DirPositif"), first || (absolute && german));
                // A single box holds the maximum speed, and its value must reach both axes.
                EXPECT_DOUBLE_EQ(ReadFloat(first ? "\\Axis1\\Speeds\\" : "\\Axis2\\Speeds\\", "MaxSpeedDegSec"), 4.5);
            }
            EXPECT_EQ(ReadText("\\Axis1\\", "IP"), "10.0.0.5");
            EXPECT_EQ(ReadText("\\Axis2\\", "IP"), "192.168.0.12");
            EXPECT_EQ(ReadBool("\\General\\", "IsAbsoluteEnc"), absolute);
            EXPECT_EQ(ReadInt("\\General\\", "MountType"), mount);
            EXPECT_TRUE(ReadBool("\\General\\", "LogFile"));
            EXPECT_EQ(ReadInt("\\General\\", "LogLevel"), 3);
            EXPECT_DOUBLE_EQ(ReadFloat("\\General\\", "Max_Accel"), 0.75);
            EXPECT_DOUBLE_EQ(ReadFloat("\\Site\\", "TempC"), -3.5);
            EXPECT_DOUBLE_EQ(ReadFloat("\\Site\\", "Pressure"), 870);
            EXPECT_DOUBLE_EQ(ReadFloat("\\Site\\", "RH"), 85);
            EXPECT_DOUBLE_EQ(ReadFloat("\\Site\\", "Altitude_m"), 15);
            EXPECT_EQ(ReadText("\\Site\\", "Location"), "Lieu");
            EXPECT_EQ(ReadText("\\Site\\", "Country"), "France");
            // The edited latitude from its boxes; the unedited longitude as stored.
            EXPECT_NEAR(ReadFloat("\\Site\\", "Latitude_rad"), 20.75 * kDeg, 1e-12);
            // Exact comparison, unlike the latitude above: the untouched value must be the stored
            // double itself, not one rebuilt from degrees, minutes and seconds.
            EXPECT_EQ(ReadFloat("\\Site\\", "Longitude_rad"), -6.9215 * kDeg);
            if (absolute && german) {
                // No widget touched here sets the side and the fixture left it at east, so west
                // can only come from the storing step for absolute encoders on a German mount.
                EXPECT_EQ(ReadInt("\\German_Mount\\", "SideOfPierStarup"), WestSideOfPier);
            }
            // Back to the starting records for the next case.
            SetUp();
        }
}

TEST_F(SetupDialogsTest, OkWithoutEditsKeepsSouthernAndWesternSitesAsStored) {
    // Sites that suffer when rebuilt from boxes. At -0.5° the degrees are 0 and cannot carry the
    // sign. 89.99999° is 89° 59' 59.964", which rounds up to 90° at a tenth of a second, and
    // 179.9999° is 179° 59' 59.64", which does so at a whole second.
    const double sites[][2] = {{-33.86748 * kDeg, -151.20732 * kDeg}, {-0.5 * kDeg, 70.33333 * kDeg},
                               {89.99999 * kDeg, 179.9999 * kDeg}};
    for (const auto& s : sites) {
        {
            // The inner scope releases the lock before the dialog is built, so the dialog's own
            // code does not run under a lock held by the test.
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.Latitude_Rad = s[0];
            GeneralParameters.Longitude_Rad = s[1];
            PublishRecords();
        }
        TFormSetupGeneral form;
        form.FillFromRecords();
        ASSERT_TRUE(form.StoreAndSave());
        // Equality without a tolerance: a difference in the last bit would already mean that the
        // value had gone through the boxes.
        EXPECT_EQ(GeneralParameters.Latitude_Rad, s[0]);
        EXPECT_EQ(GeneralParameters.Longitude_Rad, s[1]);
        EXPECT_EQ(ReadFloat("\\Site\\", "Latitude_rad"), s[0]);
    }
    // An address the panel cannot show (a port after it) is kept when left alone.
    {
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.IPStr = "127.0.0.1:40100";
        PublishRecords();
    }
    {
        TFormSetupGeneral form;
        form.FillFromRecords();
        ASSERT_TRUE(form.StoreAndSave());
        EXPECT_EQ(SnapshotHardwareParameters(1).IPStr, "127.0.0.1:40100");
        EXPECT_EQ(SnapshotHardwareParameters(2).IPStr, "192.168.0.12");
    }
    // The southern site is shown on its magnitude, "Nord" clear.
    TFormSetupGeneral form;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Latitude_Rad = -33.5 * kDeg;
        PublishRecords();
    }
    // The form was built before the latitude changed, so this call, not the constructor, must
    // bring in the new value. -33.5° then reads 33 degrees and 30 minutes, with the sign carried
    // by the check box alone.
    form.FillFromRecords();
    EXPECT_EQ(form.PanelLongLat->EditLatDeg->text(), "33");
    EXPECT_EQ(form.PanelLongLat->EditLatMin->text(), "30");
    EXPECT_FALSE(form.PanelLongLat->CheckBoxNord->isChecked());
}

// A refusal must be all or nothing. One valid edit accompanies the bad one, and neither the
// records nor the store may show it afterwards.
TEST_F(SetupDialogsTest, ABadFieldKeepsTheDialogOpenAndWritesNothing) {
    TFormSetupGeneral form;
    form.FillFromRecords();
    // Valid and different from the fixture's 3.0, so it would show up in the record if fields were
    // stored one by one as they were checked.
    form.EditMaxSpeed->setText("2.0");
    form.Axis[1].EditSteps->setText("12");  // below 1 000 000
    const std::string storeBefore = db.bytes();
    const THardware_Parameters before = SnapshotHardwareParameters(1);
    // Shown without exec, so the click on OK returns here and the dialog can be examined while it
    // is still open.
    form.show();
    form.ButtonOK->click();
    EXPECT_TRUE(form.isVisible());
    // A dialog that has not finished still has result 0, the same number as Rejected. The
    // visibility check above is what shows that it did not close.
    EXPECT_EQ(form.result(), 0);
    EXPECT_EQ(SnapshotHardwareParameters(1).MaxSpeedDegSec, before.MaxSpeedDegSec);
    EXPECT_EQ(db.bytes(), storeBefore);
    ASSERT_FALSE(prompt.messages().empty());
    EXPECT_NE(prompt.messages().back().find("Axe n°2 : Nombre de pas par tours"), std::string::npos);
    // Focus can only be verified when the window system has made the form active. If it has not,
    // the check passes without looking at the focus.
    EXPECT_EQ(QApplication::focusWidget() == form.Axis[1].EditSteps || !form.isActiveWindow(), true);
}

// Captions and visible groups must follow what is currently in the widgets, saved or not. The test
// walks from south to north, then to the third mount type, then through the three interfaces.
TEST_F(SetupDialogsTest, CaptionsFollowMountTypeAndHemisphere) {
    TFormSetupGeneral form;
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.Latitude_Rad = 0;  // not north
        GeneralParameters.MounType = Equatorial_GermanMount;
        PublishRecords();
    }
    form.FillFromRecords();
    const auto& d1 = *form.Axis[0].RadioDirection;
    EXPECT_EQ(d1.title(), "Sens Codeur (Hemisphère Sud)");
    EXPECT_EQ(d1.Item(0)->text(), "Augmente, Alpha diminue");
    EXPECT_EQ(d1.Item(1)->text(), "Augmente, Alpha augmente");
    EXPECT_EQ(form.Axis[0].Title->text(), "ALPHA");
    EXPECT_TRUE(form.ButtonGerman->isEnabled());
    EXPECT_FALSE(form.ButtonSideOfPier->isHidden());

    // Both edits are needed: ticking the box alone would leave the latitude at 0, which does not
    // count as north.
    form.PanelLongLat->CheckBoxNord->setChecked(true);
    form.PanelLongLat->EditLatDeg->setText("10");
    // Widgets set from code emit neither clicked nor editingFinished, so the refresh is requested
    // by hand. The real click on the mount type below needs no such call.
    form.UpdateMountType();
    EXPECT_EQ(d1.title(), "Sens Codeur (Hemisphère Nord)");
    EXPECT_EQ(d1.Item(0)->text(), "Augmente, Alpha augmente");

    form.RadioGroupMountType->Item(2)->click();
    EXPECT_EQ(form.Axis[0].Title->text(), "AZIMUT");
    EXPECT_EQ(form.Axis[1].Title->text(), "ELEVATION");
    EXPECT_EQ(form.Axis[1].RadioDirection->Item(0)->text(), "Augmente, Hauteur augmente");
    EXPECT_FALSE(form.ButtonGerman->isEnabled());
    EXPECT_TRUE(form.ButtonSideOfPier->isHidden());

    // Interface layouts.
    struct Layout {
        // The position in the interface list, followed by the groups expected to show for it. `ti`
        // stands for both the TI4000 and the inversion boxes, which appear and vanish together.
        int index;
        bool ether, port, ip2, same, ti, direction;
    };
    // Item 2, clicked above, hides the side-of-pier button whatever the interface is. Another
    // mount type has to be selected before the interface's own effect on that button can be seen.
    form.RadioGroupMountType->Item(1)->click();
    for (const Layout l : {Layout{0, false, true, true, false, true, true}, Layout{1, true, false, true, false, true, true},
                           Layout{2, true, false, false, true, false, false}}) {
        SCOPED_TRACE(l.index);
        form.ComboBoxInterface->setCurrentIndex(l.index);
        for (const auto& a : form.Axis) {
            // isHidden gives the widget's own state, as set by the dialog. isVisible would be
            // false throughout, because this form is never put on screen.
            EXPECT_EQ(!a.GroupEther->isHidden(), l.ether);
            EXPECT_EQ(!a.GroupPort->isHidden(), l.port);
            EXPECT_EQ(!a.CheckTI4000->isHidden(), l.ti);
            EXPECT_EQ(!a.CheckInversion->isHidden(), l.ti);
            EXPECT_EQ(!a.RadioDirection->isHidden(), l.direction);
        }
        EXPECT_EQ(!form.Axis[1].PanelIP->isHidden(), l.ip2);
        EXPECT_EQ(!form.Axis[1].LabelSameAsAxis1->isHidden(), l.same);
        EXPECT_EQ(!form.ButtonSideOfPier->isHidden(), l.index != 2);
    }
}

TEST_F(SetupDialogsTest, ScaleLabelsAndTheDriveTraceSwitch) {
    TFormSetupGeneral form;
    form.FillFromRecords();
    // 1,296,000 arcsec / 48,000,000 steps = 0.027 arcsec per step, to three decimals.
    EXPECT_EQ(form.Axis[0].LabelScale->text(), "0.027");
    // One step per arcsecond: 1,296,000 / 1,296,000 = 1.000.
    form.Axis[1].EditSteps->setText("1296000");
    form.UpdateScaleLabels();
    EXPECT_EQ(form.Axis[1].LabelScale->text(), "1.000");
    // A count that is not one hides its own axis's scale only.
    form.Axis[1].EditSteps->setText("1e6");
    form.UpdateScaleLabels();
    EXPECT_EQ(form.Axis[0].LabelScale->text(), "0.027");
    EXPECT_EQ(form.Axis[1].LabelScale->text(), "?");
    form.Axis[1].EditSteps->setText("1296000");
    // Zero is an integer but gives no scale, since it would be the divisor. It must be shown like
    // text that is not a count.
    form.Axis[0].EditSteps->setText("0");
    form.UpdateScaleLabels();
    EXPECT_EQ(form.Axis[0].LabelScale->text(), "?");
    EXPECT_EQ(form.Axis[1].LabelScale->text(), "1.000");

    struct Case {
        // The drive trace is expected on only when the log box is ticked and the list stands at
        // index 3. Each of the other two cases breaks one of these conditions.
        bool log;
        int index;
        bool trace;
    };
    for (const Case c : {Case{true, 3, true}, Case{true, 2, false}, Case{false, 3, false}}) {
        TFormSetupGeneral f;
        f.FillFromRecords();
        f.CheckBoxLog->setChecked(c.log);
        f.ComboBoxLogLevel->setCurrentIndex(c.index);
        // Preset to the opposite of the expected value, so a dialog that leaves the switch alone
        // fails in every case.
        PMDLogEnabled = !c.trace;
        ASSERT_TRUE(f.StoreAndSave());
        EXPECT_EQ(PMDLogEnabled.load(), c.trace);
    }
    // A stored level 0 shows nothing selected and is stored again as 0.
    GeneralParameters.LevelLog = NoLevel;
    PublishRecords();
    TFormSetupGeneral f;
    f.FillFromRecords();
    // With index = level - 1, level 0 gives -1, which a combo box takes as no selection. Storing
    // adds the 1 back and keeps level 0.
    EXPECT_EQ(f.ComboBoxLogLevel->currentIndex(), -1);
    ASSERT_TRUE(f.StoreAndSave());
    EXPECT_EQ(GeneralParameters.LevelLog, NoLevel);
}

// The clearance dialog writes to the records on its own OK, and Cancel in the parent does not take
// that back. Neither of them touches the store here.
TEST_F(SetupDialogsTest, CancelWritesNothingButASubDialogsOkStays) {
    const std::string storeBefore = db.bytes();
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Equatorial_GermanMount;
        GeneralParameters.GermanSetup.Degt_Est_Min = 0;
        GeneralParameters.GermanSetup.Degt_West_Min = 10;
        PublishRecords();
    }
    TFormSetupGeneral form;
    form.FillFromRecords();
    form.show();
    form.EditMaxAcc->setText("0.2");
    // Armed before the click below, which returns only after the German dialog has closed. West 40
    // and east -20 satisfy the rule that west must exceed east by at least five minutes.
    WhenShown<TFormSetupGerman>([](TFormSetupGerman& d) {
        d.SpinEast->setValue(-20);
        d.SpinWest->setValue(40);
        d.ButtonOK->click();
    });
    form.ButtonGerman->click();
    form.ButtonCancel->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(GeneralParameters.GermanSetup.Degt_Est_Min, -20);
    EXPECT_EQ(GeneralParameters.GermanSetup.Degt_West_Min, 40);
    // The typed 0.2 stayed in the widget and the record still holds the fixture's value.
    EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, 1.0);
    EXPECT_EQ(db.bytes(), storeBefore);
}

TEST_F(SetupDialogsTest, StartupButtonOpensTheRegisteredScheme) {
    TMainForm& w = makeWindow();
    int opened = 0;
    // Replaces the window's own opener with a counter, so the test sees the button go through the
    // table of openers without opening a real window.
    w.WindowOpeners["StartupScheme"] = [&opened] { ++opened; };
    // ShowSetupForm returns only when its dialog has closed, so the clicks must be armed
    // beforehand, and the cancel is what lets the call below finish.
    WhenShown<TFormSetupGeneral>([](TFormSetupGeneral& d) {
        d.ButtonStartup->click();
        d.ButtonCancel->click();
    });
    w.ShowSetupForm(true);
    EXPECT_EQ(opened, 1);
}

TEST_F(SetupDialogsTest, TheSideOfPierButtonOpensTheDialogThatStoresTheSide) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Equatorial_GermanMount;
        GeneralParameters.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        PublishRecords();
    }
    TMainForm& w = makeWindow();
    bool opened = false, southern = false, startsEast = false;
    WhenShown<TFormSetupGeneral>([&](TFormSetupGeneral& d) {
        ASSERT_TRUE(d.ButtonSideOfPier->isVisible());
        // The latitude typed, not yet saved, chooses the pictures.
        d.PanelLongLat->CheckBoxNord->setChecked(false);
        // Armed from within the outer action: the mouse click further down blocks in the second
        // dialog, which can then only be operated by a timer that is already running.
        WhenShown<TFormDLGCoteTube>([&](TFormDLGCoteTube& side) {
            opened = true;
            // The record still holds the northern latitude, so a negative value here can only come
            // from the box just cleared in the parent dialog.
            southern = side.Latitude < 0 && !side.ShowsNorthernPier();
            // Read before the click on the other button changes the selection.
            startsEast = side.SelectedSide() == EastSideOfPier;
            QRadioButton* west = side.RadioGroupSide->Item(1);
            // Aimed near the left edge, where the round indicator sits. The clickable area of a
            // radio button need not fill its width, so a click in the middle of a stretched one
            // could miss.
            QTest::mouseClick(west, Qt::LeftButton, {}, QPoint(6, west->height() / 2));
            side.ButtonOK->click();
        });
        QTest::mouseClick(d.ButtonSideOfPier, Qt::LeftButton);
        // Stored by its own dialog, whatever this one's answer.
        d.ButtonCancel->click();
    });
    w.ShowSetupForm(true);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(southern);
    EXPECT_TRUE(startsEast);
    EXPECT_EQ(GeneralParameters.GermanSetup.GermanSideDefineEncDir, WestSideOfPier);
    // This dialog also writes its key to the store, unlike the clearance dialog, whose OK changes
    // only the records.
    EXPECT_EQ(ReadInt("\\German_Mount\\", "SideOfPierStarup"), static_cast<std::int32_t>(WestSideOfPier));
}

// What a dialog stores while the mount may be connected is published at
// once: the command thread, the server and the log read the published
// settings, never the records the dialogs edit. Each case changes one dialog's
// values and finds them in the settings published, before any save.
TEST_F(SetupDialogsTest, WhatADialogStoresIsPublishedForTheOtherThreads) {
    // `store` operates one dialog and `published` recognises its values in a snapshot. The cases
    // share the records without a reset, so each must look at fields that earlier cases leave
    // alone.
    struct Case {
        const char* dialog;
        std::function<void()> store;
        std::function<bool(const TSettingsSnapshot&)> published;
    };
    const Case cases[] = {
        {"advanced settings",
         [] {
             // Takes the steps per turn of both axes as text, as typed in the general dialog, and
             // then the mount type index.
             TFormAdvancedSetup form("48000000", "48000000", 0);
             form.FillFromRecords();
             form.EditElevation->setText("-7");
             form.CheckElevation->setChecked(true);
             // The box is worded as a negation: clearing it must make AllowFindHome true.
             form.CheckNoFindHome->setChecked(false);
             form.CheckMoveNoTrack->setChecked(true);
             form.EditGuide2->setText("3.5");
             // An ASSERT inside a lambda leaves only the lambda. The failure is still recorded,
             // and the loop below goes on to its own checks.
             ASSERT_TRUE(form.StoreRecords());
         },
         [](const TSettingsSnapshot& s) {
             return s.GenParam.Enable_ElvChk && std::fabs(s.GenParam.ELEV_Min_rad + 7 * kDeg) < 1e-12 &&
                    s.AllowFindHome && s.AllowMoveIFNTrack && s.HWParam_Axe2.SpeedGuidage == 3.5;
         }},
        {"phasing power",
         [] {
             TFormPhasingSetup form;
             form.NumberEditPower1->setText("2.5");
             form.NumberEditPower2->setText("4");
             ASSERT_TRUE(form.Apply());
         },
         [](const TSettingsSnapshot& s) {
             return s.HWParam_Axe1.CommutParameters.PhasePowerSeuil == 2.5 &&
                    s.HWParam_Axe2.CommutParameters.PhasePowerSeuil == 4.0;
         }},
        {"reference phases",
         [] {
             TForm_SetupInitPhaseABS form(nullptr, "Alpha", "Delta", Equatorial_ForkMount);
             form.NumberEditPhase1->setText("123");
             form.NumberEditPhase2->setText("45");
             ASSERT_TRUE(form.Apply());
         },
         [](const TSettingsSnapshot& s) {
             return s.GenParam.InitmarkSetup.Phase_Axe1_deg == 123.0 &&
                    s.GenParam.InitmarkSetup.Phase_Axe2_deg == 45.0;
         }},
        {"side the encoders were defined on",
         [] {
             TFormDLGCoteTube form;
             form.SetSide(WestSideOfPier);
             // Called directly on a dialog that was never shown, which stores the side just as a
             // click on its OK button would.
             form.accept();
         },
         [](const TSettingsSnapshot& s) {
             return s.GenParam.GermanSetup.GermanSideDefineEncDir == WestSideOfPier;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Holds on to the current snapshot for the whole case, for comparison after the dialog has
        // stored its values.
        const TSettings before = CurrentSettings();
        // Guards against a hollow pass: if the snapshot already matched, the check after storing
        // would prove nothing.
        ASSERT_FALSE(c.published(*before)) << "the case changes nothing";
        c.store();
        EXPECT_TRUE(c.published(*CurrentSettings()));
        // Publishing must put a new snapshot in place rather than alter the old one, since another
        // thread may still be reading it.
        EXPECT_FALSE(c.published(*before)) << "a snapshot taken before is kept as it was";
    }
}

// Every window the program opens by name has its opener: none is "not
// available in this version".
TEST_F(SetupDialogsTest, EveryWindowOpenedByNameHasItsOpener) {
    TMainForm& w = makeWindow();
    for (const char* name : {"AltazPIDsettings", "Commutation", "DisplayPosTel", "FindHome", "GermanSettings",
                             "IPChanger", "InterfaceStyle", "Joystick", "POMStatus", "ParameterTable",
                             "PosAbsGravity", "RandomPointing", "SetupForm", "SetupPOM", "SideOfPier",
                             "StartupScheme", "StatusAxis1", "StatusAxis2"}) {
        SCOPED_TRACE(name);
        // Uses find rather than the index operator, which would add an empty entry for a missing
        // name. The check below rejects both a missing entry and one without a callable.
        const auto it = w.WindowOpeners.find(name);
        EXPECT_TRUE(it != w.WindowOpeners.end() && it->second);
    }
    const TMovingTargetDialogs& m = w.MovingTargetDialogs;
    EXPECT_TRUE(m.SelectMinorBody && m.MakeAsterComputer && m.SelectSatellitePass && m.PreviewSatellitePass &&
                m.WaitSatellitePass);
}

// ---------------------------------------------------------------------------
// ShowSetupForm for a client

TEST_F(SetupDialogsTest, ClientSetupAsksThePasswordAndEndsWhenTheFrameCloses) {
    WriteRegisteryValue("\\General\\", "EnablePassword", true);
    WriteRegisteryValue("\\General\\", "Password", "Vega42");
    TMainForm& w = makeWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // A wrong password opens nothing.
    typedPassword = "no";
    // No action is armed for this call, so it must return by itself. A dialog opened here would
    // have nobody to close it.
    w.ShowSetupForm(false);
    EXPECT_EQ(passwordQueries, 1);

    typedPassword = "Vega42";
    bool mainHiddenMeanwhile = false, onTop = false;
    const std::string storeBefore = db.bytes();
    WhenShown<TFormSetupGeneral>([&](TFormSetupGeneral& d) {
        mainHiddenMeanwhile = w.isHidden();
        // For a client the dialog is not modal but stays above other windows, and yet
        // ShowSetupForm must not return until it has closed.
        onTop = d.windowFlags().testFlag(Qt::WindowStaysOnTopHint) && !d.isModal();
        d.EditMaxAcc->setText("0.3");
        // Closes the dialog without OK or Cancel. The waiting call must notice this too, bring the
        // main window back and discard the typed 0.3.
        d.close();  // the window frame
    });
    w.ShowSetupForm(false);
    // The count runs on from the refused attempt: one query then and one now, so the password is
    // asked for at each use.
    EXPECT_EQ(passwordQueries, 2);
    EXPECT_TRUE(mainHiddenMeanwhile);
    EXPECT_TRUE(onTop);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(GeneralParameters.MaxAcc_deg_sec2, 1.0);
    EXPECT_EQ(db.bytes(), storeBefore);

    // OK in the same use stores and saves.
    WhenShown<TFormSetupGeneral>([](TFormSetupGeneral& d) {
        d.EditMaxAcc->setText("0.3");
        d.ButtonOK->click();
    });
    w.ShowSetupForm(false);
    EXPECT_DOUBLE_EQ(ReadFloat("\\General\\", "Max_Accel"), 0.3);
    EXPECT_TRUE(w.isVisible());
}

// A refusal acknowledged by the user, with the real message box: the panel's
// windows are hidden while the dialog is open, and closing the box must
// neither end the run nor the dialog.
TEST_F(SetupDialogsTest, ARefusalAcknowledgedInsideTheDialogKeepsTheProgramAndTheDialogOpen) {
    // Takes the place of the fixture's recording prompt, so that the refusal opens a real
    // QMessageBox for the helper to find and click. It must outlive the event loop started below.
    QtUserPrompt realPrompt;
    platform::setUserPrompt(&realPrompt);
    TMainForm& w = makeWindow();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Inside the application's own loop, as in the program: only there does
    // Qt act on its last window closing.
    QTimer::singleShot(0, qApp, [&] {
        RefusalsInsideTheSettingsDialog(w);
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
}

// Runs the same refusal twice, once opened from the menu and once as a client. It is called from a
// timer inside exec, so a quit triggered by a closing window would really take effect.
void SetupDialogsTest::RefusalsInsideTheSettingsDialog(TMainForm& w) {
    for (const bool internal : {true, false}) {
        SCOPED_TRACE(internal ? "menu" : "client");
        int lastWindowClosed = 0;
        // The connection is kept so that it can be cut at the end of the pass. The lambda refers
        // to a counter local to the loop body and must not be called after that counter is gone.
        const auto watch = QObject::connect(qApp, &QGuiApplication::lastWindowClosed, [&] { ++lastWindowClosed; });
        bool refused = false, stillOpen = false, boxHadParent = false;
        WhenShown<TFormSetupGeneral>([&](TFormSetupGeneral& d) {
            d.Axis[0].EditSteps->setText("abc");
            // Armed before OK is clicked, because the refusal box blocks that click until it is
            // acknowledged.
            WhenShown<QMessageBox>([&](QMessageBox& box) {
                refused = true;
                // Recorded while the box is open, because the pointer must not be used once the
                // prompt has returned.
                boxHadParent = box.parentWidget() != nullptr;
                (void)QTest::qWaitForWindowExposed(&box, 2000);
                QAbstractButton* ok = box.button(QMessageBox::Ok);
                // Sent to the box's native window, with the centre of its OK button converted to
                // box coordinates, so the click takes the path of a user's click through Qt's
                // window handling.
                QTest::mouseClick(box.windowHandle(), Qt::LeftButton, {}, ok->mapTo(&box, ok->rect().center()));
            });
            d.ButtonOK->click();
            // The box has been acknowledged; the dialog is still there and its
            // edit kept.
            QTest::qWait(50);
            // The short wait above lets queued events run first, so a close or quit set off by the
            // vanishing box would already have shown its effect here.
            stillOpen = d.isVisible() && d.Axis[0].EditSteps->text() == "abc";
            d.ButtonCancel->click();
        });
        w.ShowSetupForm(internal);
        QObject::disconnect(watch);
        EXPECT_TRUE(refused);
        EXPECT_TRUE(boxHadParent);
        EXPECT_TRUE(stillOpen);
        EXPECT_EQ(lastWindowClosed, 0);
        // Required only for the menu. The client case passes either way, and the window is shown
        // again below so that the next pass starts alike.
        EXPECT_TRUE(w.isVisible() || !internal);
        w.show();
    }
}

// ---------------------------------------------------------------------------
// Advanced dialog

TEST_F(SetupDialogsTest, ToleratedStepsAreShownAsAngles) {
    struct Case {
        const char* steps;
        const char* text;
    };
    // At 48,000,000 steps per turn each step is 0.027 arcsec, which the cases below multiply by
    // their step counts.
    TFormAdvancedSetup form("48000000", "48000000", 0);
    form.FillFromRecords();
    // 50,000 steps make 1350 arcsec, shown as 22.5 arcmin. 1000 make 27.0 arcsec and stay in that
    // unit. 200,000 make 5400 arcsec, or 1.5°. No refresh is called after setText, so the labels
    // must follow the text by themselves.
    for (const Case c : {Case{"50000", "22.5 arcmin"}, Case{"1000", "27.0 arcsec"}, Case{"200000", "1.5°"},
                         Case{"abc", "????"}}) {
        form.EditTolerated->setText(c.steps);
        EXPECT_EQ(form.LabelAngle1->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(form.LabelAngle2->text(), QString::fromUtf8(c.text));
    }
    // A general dialog's steps text that is not an integer: no scale.
    TFormAdvancedSetup broken("48e6", "48000000", 0);
    broken.FillFromRecords();
    EXPECT_EQ(broken.LabelAngle1->text(), "????");

    // The shock-stop box enables its box and labels.
    form.CheckShockStop->setChecked(false);
    // Called by hand because the box was cleared from code. The click further down must have the
    // same effect without help.
    form.UpdateShockStop();
    EXPECT_FALSE(form.EditTolerated->isEnabled());
    EXPECT_FALSE(form.LabelAngle2->isEnabled());
    form.CheckShockStop->click();
    EXPECT_TRUE(form.EditTolerated->isEnabled());
    EXPECT_TRUE(form.LabelAngle1->isEnabled());
}

TEST_F(SetupDialogsTest, AdvancedLayoutRulesAndStoredValues) {
    struct Case {
        bool absolute;
        int mount;
        bool gravityShown, phasingShown;
    };
    // Gravity is shown only in the first case. Absolute encoders hide both groups in the second,
    // while mount index 2 hides gravity and keeps phasing.
    for (const Case c : {Case{false, 0, true, true}, Case{true, 1, false, false}, Case{false, 2, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.absolute << " " << c.mount);
        {
            std::lock_guard g(ProcessRecordsLock());
            GeneralParameters.IsAbsoluteEnc = c.absolute;
            // Enabled in every case, so that storing with the gravity group hidden is seen to
            // switch it off.
            GeneralParameters.AbsAccelePosParams.Enabled = true;
            GeneralParameters.AbsAccelePosParams.PoolTimeMs = 1234;  // not a listed value
            PublishRecords();
        }
        TFormAdvancedSetup form("48000000", "48000000", c.mount);
        form.FillFromRecords();
        EXPECT_EQ(!form.GroupGravity->isHidden(), c.gravityShown);
        EXPECT_EQ(!form.GroupPhasing->isHidden(), c.phasingShown);
        EXPECT_EQ(form.ComboPolling->currentIndex(), 0);
        EXPECT_EQ(form.LabelGuide1->text(), c.mount == 2 ? "Axe Azimut (arcsec/sec)" : "Axe Alpha (arcsec/sec)");
        form.EditTolerated->setText("5000");
        form.EditElevation->setText("-5");
        form.CheckNoFindHome->setChecked(true);
        form.ComboDisconnect->setCurrentIndex(1);
        form.EditPower2->setText("55");
        ASSERT_TRUE(form.StoreRecords());
        const TGeneral_Parameters g = SnapshotGeneralParameters();
        EXPECT_EQ(g.AbsAccelePosParams.Enabled, c.gravityShown);
        // The unlisted 1234 ms left the list at its first entry, and storing writes that entry's
        // 2000 ms in its place.
        EXPECT_EQ(g.AbsAccelePosParams.PoolTimeMs, 2000);
        EXPECT_NEAR(g.ELEV_Min_rad, -5 * kDeg, 1e-15);
        // One box holds the tolerated steps for both axes, and axis 2 is checked here. Axis 1 is
        // checked after the refusal below.
        EXPECT_EQ(SnapshotHardwareParameters(2).ParamsMiscION.MaxTrackingError, 5000u);
        EXPECT_EQ(SnapshotHardwareParameters(2).ParamsMiscION.MaxCurrentAllowablePrct, 55);
        EXPECT_FALSE(AllowFindHome);
        EXPECT_EQ(ActionSideralTrack, 1);
    }
    // A bad field: the message names it, nothing is written.
    TFormAdvancedSetup form("48000000", "48000000", 0);
    form.FillFromRecords();
    form.EditTolerated->setText("7");
    form.EditDiameter->setText("999");
    const TGeneral_Parameters before = SnapshotGeneralParameters();
    EXPECT_FALSE(form.StoreRecords());
    // 5000 is what the last pass of the loop stored, so neither the refused 7 nor any other value
    // has replaced it.
    EXPECT_EQ(SnapshotHardwareParameters(1).ParamsMiscION.MaxTrackingError, 5000u);
    EXPECT_EQ(SnapshotGeneralParameters().Diameter, before.Diameter);
    EXPECT_NE(prompt.messages().back().find("Nombre de pas codeurs tolérables"), std::string::npos);
}

// Values the boxes show rounded: OK without an edit keeps them exactly, so
// saving afterwards leaves the store as it was, byte for byte.
TEST_F(SetupDialogsTest, AdvancedOkWithoutAnEditLeavesTheStoreByteForByte) {
    {
        std::lock_guard g(ProcessRecordsLock());
        TGeneral_Parameters& g0 = GeneralParameters;
        g0.Diameter = 0.25;
        g0.Focal_length = 2.345;
        g0.ELEV_Min_rad = 12.3456 * kDeg;
        g0.PlotsRetention_min = 33.33;
        g0.AbsAccelePosParams.PoolTimeMs = 3000;
        HardwareParametersAxis1.SpeedGuidage = 2.25;
        HardwareParametersAxis2.SpeedGuidage = 0.123;
        HardwareParametersAxis1.ParamsMiscION.MaxCurrentAllowablePrct = 47.55;
        HardwareParametersAxis2.ParamsMiscION.MaxCurrentAllowablePrct = 80;
        PublishRecords();
    }
    // Saves all three records. It runs once for the baseline and once after OK, so the byte
    // comparison sets one full save against another.
    auto saveAll = [] {
        SaveGeneralParameters();
        SaveHardwareParameters("Axis1", SnapshotHardwareParameters(1));
        SaveHardwareParameters("Axis2", SnapshotHardwareParameters(2));
    };
    saveAll();
    const std::string storeBefore = db.bytes();
    TFormAdvancedSetup form("48000000", "48000000", 0);
    form.FillFromRecords();
    EXPECT_EQ(form.EditDiameter->text(), "0.3");  // shown rounded
    form.show();
    QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    ASSERT_EQ(form.result(), QDialog::Accepted) << (prompt.messages().empty() ? "" : prompt.messages().back());
    EXPECT_EQ(SnapshotGeneralParameters().Diameter, 0.25);
    saveAll();
    EXPECT_EQ(db.bytes(), storeBefore);

    // A box the user changed takes the typed value; one typed back to the
    // shown text keeps the stored one.
    TFormAdvancedSetup edited("48000000", "48000000", 0);
    edited.FillFromRecords();
    edited.EditDiameter->setText("0.4");
    edited.EditFocal->setText("2.4");
    // Ends on the text first shown for the stored 2.345. The decision must therefore compare texts
    // and not merely remember that the box was once changed.
    edited.EditFocal->setText("2.3");
    ASSERT_TRUE(edited.StoreRecords());
    EXPECT_EQ(SnapshotGeneralParameters().Diameter, 0.4);
    EXPECT_EQ(SnapshotGeneralParameters().Focal_length, 2.345);
}

TEST_F(SetupDialogsTest, ThePasswordIsMaskedNeverShownAndStoredHashed) {
    const std::string stored = HashAccessPassword("Old");
    GeneralParameters.Password = stored;
    PublishRecords();
    TFormAdvancedSetup form("48000000", "48000000", 0);
    form.FillFromRecords();
    EXPECT_EQ(form.EditPassword->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(form.EditPassword->text().isEmpty());
    // Empty: unchanged.
    form.CheckPassword->setChecked(true);
    ASSERT_TRUE(form.StoreRecords());
    // The very same hash must remain: an empty box means that the password is left alone, while
    // the check box beside it is still stored.
    EXPECT_EQ(GeneralParameters.Password, stored);
    EXPECT_TRUE(GeneralParameters.EnablePassWord);
    // Typed: stored hashed.
    form.EditPassword->setText("Sirius 9");
    ASSERT_TRUE(form.StoreRecords());
    EXPECT_TRUE(IsHashedPassword(GeneralParameters.Password));
    EXPECT_TRUE(AccessPasswordMatches(GeneralParameters.Password, "Sirius 9"));
    EXPECT_FALSE(AccessPasswordMatches(GeneralParameters.Password, "Old"));
}

// ---------------------------------------------------------------------------
// German-mount dialog

TEST_F(SetupDialogsTest, GermanClearancesFollowTheFiveMinuteRule) {
    struct Case {
        // West must be at least five minutes greater than east. 35 against 30 passes exactly on
        // the limit, 34 against 30 is refused.
        int west, east;
        bool passes;
    };
    for (const Case c : {Case{60, 30, true}, Case{35, 30, true}, Case{30, 30, false}, Case{34, 30, false}}) {
        SCOPED_TRACE(::testing::Message() << c.west << "/" << c.east);
        // Starting values that no case types and that differ from the 10 and 0 of a refusal, so a
        // record wrongly written by a refused case cannot go unnoticed.
        GeneralParameters.GermanSetup.Degt_West_Min = 90;
        GeneralParameters.GermanSetup.Degt_Est_Min = -90;
        PublishRecords();
        const std::size_t messages = prompt.messages().size();
        WhenShown<TFormSetupGerman>([c](TFormSetupGerman& d) {
            d.SpinWest->setValue(c.west);
            d.SpinEast->setValue(c.east);
            d.ButtonOK->click();
            // An accepted dialog has already closed, so one still visible was refused. It must
            // then be cancelled here, or the call that opened it would not return.
            if (d.isVisible()) {
                // Refused: reset to west 10 and east 0, still open.
                EXPECT_EQ(d.SpinWest->value(), 10);
                EXPECT_EQ(d.SpinEast->value(), 0);
                d.ButtonCancel->click();
            }
        });
        ShowGermanMountSetup(nullptr);
        EXPECT_EQ(GeneralParameters.GermanSetup.Degt_West_Min, c.passes ? c.west : 90);
        EXPECT_EQ(GeneralParameters.GermanSetup.Degt_Est_Min, c.passes ? c.east : -90);
        // A refusal gives exactly one message and an accepted pair gives none, counted from the
        // number noted before the dialog opened.
        EXPECT_EQ(prompt.messages().size(), messages + (c.passes ? 0 : 1));
        if (!c.passes) {
            EXPECT_NE(prompt.messages().back().find(std::to_string(c.west)), std::string::npos);
        }
    }
}

TEST_F(SetupDialogsTest, ClearancePicturesAreDrawnFromTheScale) {
    // The scale runs from -120 to 120 minutes with 20 pixels free at each side. A width of 280
    // leaves 240 pixels for 240 minutes, one per minute, so 30 minutes lie at 140 + 30 = 170.
    EXPECT_EQ(ClearanceX(280, -120), 20);
    EXPECT_EQ(ClearanceX(280, 0), 140);
    EXPECT_EQ(ClearanceX(280, 120), 260);
    EXPECT_EQ(ClearanceX(280, 30), 170);
    const int W = 280, H = 80;
    const int y = 30;
    // West picture: green from the left edge to x(west).
    const QImage west = DrawClearancePicture(1, W, H, 0, 30, 0);
    EXPECT_EQ(QColor(west.pixel(50, y)), QColor(Qt::green));
    EXPECT_EQ(QColor(west.pixel(ClearanceX(W, 30) + 5, y)), QColor(Qt::white));
    // East picture: green from x(east) to the right edge.
    const QImage east = DrawClearancePicture(0, W, H, -60, 0, 0);
    EXPECT_EQ(QColor(east.pixel(ClearanceX(W, -60) - 5, y)), QColor(Qt::white));
    EXPECT_EQ(QColor(east.pixel(ClearanceX(W, -60) + 5, y)), QColor(Qt::green));
    // Margin picture: the red zone follows the west clearance for its minutes.
    const QImage margin = DrawClearancePicture(2, W, H, 0, 30, 12);
    EXPECT_EQ(QColor(margin.pixel(ClearanceX(W, 30) + 5, y)), QColor(Qt::red));
    EXPECT_EQ(QColor(margin.pixel(ClearanceX(W, 30) + 18, y)), QColor(Qt::white));
}

TEST_F(SetupDialogsTest, DoubleClickOnThePierLabelOpensTheGermanDialog) {
    // The mount type is put in the live record and also in the store, so the result does not
    // depend on which of them the new window goes by.
    GeneralParameters.MounType = Equatorial_GermanMount;
    PublishRecords();
    WriteRegisteryValue("\\General\\", "MountType", std::int32_t{Equatorial_GermanMount});
    TMainForm& w = makeWindow();
    bool shown = false;
    // Armed first, since the double click returns only when the dialog it opens has been closed,
    // here by Cancel.
    WhenShown<TFormSetupGerman>([&shown](TFormSetupGerman& d) {
        shown = true;
        d.ButtonCancel->click();
    });
    QTest::mouseDClick(w.LabelGermanPos, Qt::LeftButton);
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace zarvik
