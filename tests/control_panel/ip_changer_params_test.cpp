// The controller network dialog and the read-only parameter table.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

#include "control_panel/dialogs/ip_changer.h"
#include "control_panel/dialogs/read_only_params.h"
#include "main_form_fixture.h"
#include "tests/support/file_size_limit.h"

namespace zarvik {
namespace {

// Drives the dialog that gives the controller's axes new network addresses, and the table that
// shows the settings read-only. The dialog tests pass in a function returning the PC's adapters,
// fill the panels, click OK, then read back Valid, ChangerIPAddress and the texts collected in
// prompt. The table tests turn parameter records into name/value rows, look these up by name and
// save them in a temporary folder. Tests that write the shared records do so under their lock and
// publish them before the form reads them.
constexpr double kDeg = M_PI / 180;

using IPChangerTest = testing::MainFormTest;
using ParamTableTest = testing::MainFormTest;

// Passed to the form as a function, not as a list. The two entries differ in both address and
// mask, so switching adapters must visibly change both panels.
std::vector<TIPChangerAdapter> TwoAdapters() {
    return {{"eth0 carte mère", "192.168.0.5", "255.255.255.0"}, {"usb0", "10.1.2.3", "255.0.0.0"}};
}

TEST_F(IPChangerTest, NoAdapterTellsAndShowsNothing) {
    TFormIPchanger form(nullptr, [] { return std::vector<TIPChangerAdapter>{}; });
    EXPECT_TRUE(form.NoAdapter());
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0], "Votre PC n'a aucune interface Ethernet active !");
    // The command stops there: no dialog waits for an answer.
    RunIPChanger(nullptr, [] { return std::vector<TIPChangerAdapter>{}; });
    // The messages add up over the test: one from the form built above, one from the command.
    EXPECT_EQ(prompt.messages().size(), 2u);
}

TEST_F(IPChangerTest, AdapterListFillsThePcPanels) {
    TFormIPchanger form(nullptr, TwoAdapters);
    EXPECT_EQ(form.ComboBoxInterfacesEth->count(), 2);
    EXPECT_EQ(form.ComboBoxInterfacesEth->currentText(), "eth0 carte mère");
    EXPECT_EQ(form.PanelIPCurrent->IPStr(), "192.168.0.5");
    EXPECT_EQ(form.PanelIPMask->IPStr(), "255.255.255.0");
    EXPECT_TRUE(form.PanelIPCurrent->ReadOnly());
    // Changing the selection is enough to refresh both panels; no button is involved.
    form.ComboBoxInterfacesEth->setCurrentIndex(1);
    EXPECT_EQ(form.PanelIPCurrent->IPStr(), "10.1.2.3");
    EXPECT_EQ(form.PanelIPMask->IPStr(), "255.0.0.0");
    // "Obtenir adresse": the configured addresses.
    {
        // Both addresses are written and published under one lock, which the closing brace
        // releases before the buttons are clicked.
        std::lock_guard g(ProcessRecordsLock());
        HardwareParametersAxis1.IPStr = "192.168.0.31";
        HardwareParametersAxis2.IPStr = "192.168.0.32";
        PublishRecords();
    }
    form.ButtonGetRA_IP->click();
    form.ButtonGetDEC_IP->click();
    EXPECT_EQ(form.PanelIPBeforeAxis1->IPStr(), "192.168.0.31");
    EXPECT_EQ(form.PanelIPBeforeAxis2->IPStr(), "192.168.0.32");
}

TEST_F(IPChangerTest, OkChecksTheChoicesThroughTheNetworkRules) {
    struct Case {
        const char* what;
        bool change1, change2;
        const char* before2;
        bool valid;
        const char* message;  // the last message, "" for none
    };
    const Case cases[] = {
        {"axis 2 on another subnet", false, true, "192.168.1.20", false,
         "L'adresse du PC (192.168.0.5) n'est pas sur le même sous réseau que 192.168.1.20 !"},
        {"nothing to change", false, false, "192.168.1.20", true,
         "Attention ! Aucun changement d'addresses ne sera effectué !"},
        {"both on the PC's subnet", true, true, "192.168.0.40", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFormIPchanger form(nullptr, TwoAdapters);
        form.CheckBoxEnableAxis1->setChecked(c.change1);
        form.CheckBoxEnableAxis2->setChecked(c.change2);
        form.PanelIPBeforeAxis1->setIPStr("192.168.0.30");
        form.PanelIPBeforeAxis2->setIPStr(c.before2);
        form.PanelIPAfterAxis1->setIPStr("192.168.0.11");
        form.PanelIPAfterAxis2->setIPStr("192.168.0.12");
        // Messages pile up across the cases, so each one is judged by growth from here: one more
        // in the first two cases, none in the third.
        const std::size_t before = prompt.messages().size();
        form.ButtonOK->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);  // closes with OK either way
        // Accepted alone does not mean the addresses can be used; the verdict is in Valid, which a
        // caller has to read as well.
        EXPECT_EQ(form.Valid, c.valid);
        EXPECT_EQ(form.ChangerIPAddress.PC, "192.168.0.5");
        // Index 1 is axis 2. The address is stored even when the choice is refused or the axis is
        // unticked.
        EXPECT_EQ(form.ChangerIPAddress.Before[1], c.before2);
        if (*c.message) {
            ASSERT_EQ(prompt.messages().size(), before + 1);
            EXPECT_EQ(prompt.messages().back(), c.message);
        } else {
            EXPECT_EQ(prompt.messages().size(), before);
        }
    }
}

// A valid choice runs the re-addressing; its failure to reach the controller
// is reported in the error box, not raised out of the command.
TEST_F(IPChangerTest, ValidChoiceRunsTheReaddressing) {
    // RunIPChanger does not return until its dialog closes, so the clicks must come from a timer
    // that fires inside the dialog's event loop. It is set up and started before the call.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        // The command gives out no pointer to its dialog, so each tick searches the top-level
        // windows until a visible one of this type turns up.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFormIPchanger*>(w); d && d->isVisible()) {
                timer->stop();
                // This runs inside the timer's own signal, where deleting it at once would destroy
                // the sender; deleteLater waits for the event loop.
                timer->deleteLater();
                d->CheckBoxEnableAxis1->setChecked(true);
                // Nothing listens on this loopback address.
                d->PanelIPBeforeAxis1->setIPStr("127.0.0.9");
                d->PanelIPAfterAxis1->setIPStr("192.168.0.11");
                d->ButtonOK->click();
                // The click closes the dialog, so the pointers listed before it are not followed
                // any further.
                return;
            }
    });
    timer->start();
    RunIPChanger(nullptr, [] { return std::vector<TIPChangerAdapter>{{"lo", "127.0.0.5", "255.0.0.0"}}; });
    ASSERT_FALSE(prompt.messages().empty());
    EXPECT_NE(prompt.messages().back().find("ouverture impossible"), std::string::npos) << prompt.messages().back();
}

TEST_F(IPChangerTest, MenuCommandsHaveTheirOpeners) {
    TMainForm& w = makeWindow();
    for (const char* name : {"SetupForm", "GermanSettings", "ParameterTable", "IPChanger"}) {
        SCOPED_TRACE(name);
        // Checked before the lookup below, because operator[] on a map would insert an empty
        // opener for a missing name.
        ASSERT_TRUE(w.WindowOpeners.count(name));
        EXPECT_TRUE(static_cast<bool>(w.WindowOpeners[name]));
    }
}

// ---------------------------------------------------------------------------

std::vector<std::string> Names(const TParamRows& rows) {
    std::vector<std::string> n;
    for (const auto& r : rows) n.push_back(r.first);
    return n;
}

// Returns the first match. The marker keeps a missing row apart from a row whose value is empty.
std::string ValueOf(const TParamRows& rows, const std::string& name) {
    for (const auto& r : rows)
        if (r.first == name) return r.second;
    return "<absent>";
}

TEST_F(ParamTableTest, RowsFollowTheMountAndEncoders) {
    TGeneral_Parameters g;
    // The minus covers the whole sum, so minutes and seconds count in the same direction as the
    // degrees: -33.8678° must read back as -33°52'04''.
    g.Latitude_Rad = -(33 + 52 / 60.0 + 4 / 3600.0) * kDeg;
    g.Longitude_Rad = 2.5 * kDeg;
    g.Altitude_m = 1270.4;
    g.WeatherCond = {false, 12.34, 1013.2, 55.5};
    g.DoLogFile = true;
    g.LevelLog = Level_3;
    g.MounType = Equatorial_ForkMount;
    g.Diameter = 0.5;
    g.Focal_length = 4.0;
    g.ParkInfos.AHPark = M_PI / 2;
    g.ParkInfos.DecPark = 10 * kDeg;
    THardware_Parameters a1, a2;
    // The error limit is shown as an angle, 360 * steps / steps per turn: 200000 of 48000000 is
    // 1.5° on axis 1, and 200000 of 24000000 is 3.0° on axis 2.
    a1.ParamsMiscION.NbStepsPerTour = 48000000;
    a2.ParamsMiscION.NbStepsPerTour = 24000000;
    a1.ParamsMiscION.DoStopIfErrorLarge = true;
    a1.ParamsMiscION.MaxTrackingError = 200000;
    a2.ParamsMiscION.MaxTrackingError = 200000;

    TParamRows rows = ReadOnlyParamRows(g, a1, a2);
    const std::vector<std::string> all = Names(rows);
    // The first nine rows are compared in exact order; the later ones are looked up by name. At
    // least nine rows must exist for this range to be valid.
    const std::vector<std::string> head(all.begin(), all.begin() + 9);
    EXPECT_EQ(head, (std::vector<std::string>{"Latitude", "Longitude", "Altitude (m)", "Température (°C)",
                                              "Pression (mb)", "Humidité relative (%)", "Fichier Log ?",
                                              "Niveau de Log", "Type de monture"}));
    EXPECT_EQ(ValueOf(rows, "Latitude"), "-33°52'04''");
    EXPECT_EQ(ValueOf(rows, "Altitude (m)"), "1270");
    EXPECT_EQ(ValueOf(rows, "Température (°C)"), "12.3");
    EXPECT_EQ(ValueOf(rows, "Fichier Log ?"), "Activé");
    EXPECT_EQ(ValueOf(rows, "Niveau de Log"), "3");
    EXPECT_EQ(ValueOf(rows, "Type de monture"), "Monture à Fourche");
    EXPECT_EQ(ValueOf(rows, "Diametre telescope (mm)"), "500.0");
    // Stored in radians, shown in hours: pi/2 is 90°, and 15° make one hour, hence 6.0.
    EXPECT_EQ(ValueOf(rows, "Parking - Angle Horaire (H)"), "6.0");
    EXPECT_EQ(ValueOf(rows, "Nbre de pas d'erreur maximum Axe 1 (°)"), "1.5 °");
    EXPECT_EQ(ValueOf(rows, "Nbre de pas d'erreur maximum Axe 2 (°)"), "3.0 °");
    EXPECT_EQ(ValueOf(rows, "Codeurs absolus"), "Désactivé");
    EXPECT_EQ(ValueOf(rows, "Zero  axe1 codeur abs. (pas)"), "<absent>");
    EXPECT_EQ(ValueOf(rows, "Securité de méridien ?"), "<absent>");
    EXPECT_EQ(ValueOf(rows, "Hauteur maximum (°)"), "<absent>");

    // The same record is changed and converted again, so differences in the rows come from the
    // fields set here.
    g.MounType = Equatorial_GermanMount;
    g.IsAbsoluteEnc = true;
    // Larger than a 32-bit integer can hold (2147483647), so a narrowed conversion would show up
    // in the row.
    g.InitSetupAbsPurPos.ZeroAngleCod1 = 5000000000LL;
    g.GermanSetup = {EastSideOfPier, -10, 25, true, 7, DoFlipMountAsk_onHitPillar};
    rows = ReadOnlyParamRows(g, a1, a2);
    EXPECT_EQ(ValueOf(rows, "Zero  axe1 codeur abs. (pas)"), "5000000000");
    EXPECT_EQ(ValueOf(rows, "Monture Allemande, dégagement Est  - Tube Ouest (Min)"), "-10");
    EXPECT_EQ(ValueOf(rows, "Zone transitoire de passage de méridien (Min)"), "7");
    EXPECT_EQ(ValueOf(rows, "Action à effectuer en cas de dépassement de méridien"), "Retournement avec notification");
    // The absolute rows sit right after their switch.
    const auto names = Names(rows);
    const auto at = std::find(names.begin(), names.end(), "Codeurs absolus");
    // Guards the step to at + 1, which would run past the end if the row were missing.
    ASSERT_NE(at, names.end());
    EXPECT_EQ(*(at + 1), "Phase axe1 codeur abs. (°)");

    g.MounType = Altaz_Mount;
    g.ParkInfos.ELVPark = 45 * kDeg;
    rows = ReadOnlyParamRows(g, a1, a2);
    EXPECT_EQ(ValueOf(rows, "Parking - Hauteur (°)"), "45.0");
    // GermanSetup is still filled from the step before; the row goes away because of the mount
    // type, not for lack of data.
    EXPECT_EQ(ValueOf(rows, "Monture Allemande, dégagement Est  - Tube Ouest (Min)"), "<absent>");
}

TEST_F(ParamTableTest, SaveWritesNameValueLinesWholeOrNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("params.txt");
    {
        // An existing file makes the line count below prove that saving replaces the content and
        // does not append to it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content\n");
    }
    TFormReadOnlyParams form;
    form.Fill();
    ASSERT_FALSE(form.Rows.empty());
    EXPECT_EQ(form.ValueList->topLevelItemCount(), static_cast<int>(form.Rows.size()));
    EXPECT_GE(form.minimumWidth(), 411);
    // Takes the place of the file chooser, so the click saves without waiting for a user.
    form.ChooseFile = [&path] { return path; };
    form.ButtonSave->click();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The last line ends with a newline too; skipping empty parts drops the empty piece after it,
    // leaving one line per row.
    const QStringList lines = QString::fromUtf8(saved.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<int>(form.Rows.size()));
    EXPECT_EQ(lines[0], QString::fromStdString("Latitude=" + form.Rows[0].second));
    EXPECT_TRUE(prompt.messages().empty());

    // A file that cannot be written: told, nothing made; no name: nothing done.
    const QString bad = dir.filePath("missing/params.txt");
    // The folder "missing" does not exist and saving does not create it, so the file cannot be
    // opened.
    form.ChooseFile = [&bad] { return bad; };
    form.ButtonSave->click();
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_NE(prompt.messages()[0].find("missing/params.txt"), std::string::npos);
    EXPECT_FALSE(QFile::exists(bad));
    // An empty name is what a cancelled choice gives; the message count stays at 1.
    form.ChooseFile = [] { return QString(); };
    form.ButtonSave->click();
    EXPECT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(SaveParamRows(form.Rows, dir.path().toStdString()).empty(), false);  // a folder
}

TEST(ReadOnlyParams, ASaveThatFailsPartWayLeavesTheEarlierFileAndNoTemporary) {
    QTemporaryDir dir;
    const QString path = dir.filePath("params.txt");
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier\n");
    }
    TParamRows rows;
    // Each row takes 33 or 34 bytes as name=value plus newline, 3390 in all, so the 1024-byte
    // limit strikes well after writing has begun.
    for (int i = 0; i < 100; ++i) rows.emplace_back("Parametre " + std::to_string(i), std::string(20, '7'));
    std::string error;
    {
        // Lives in the inner block, so the limit covers the save alone and not the checks after
        // it.
        FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.ok());
        error = SaveParamRows(rows, path.toStdString());
    }
    EXPECT_NE(error, "");
    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier\n"));
    // Hidden files are listed too, so a leftover temporary with a leading dot would be caught.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"params.txt"});
}

}  // namespace
}  // namespace zarvik
