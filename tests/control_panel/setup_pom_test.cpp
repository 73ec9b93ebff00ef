// The pointing-model dialog: its report of a coefficient file (terms,
// extremes per pier side, developer self-check, errors told inside), its
// enabling rule and the record it stores for each kind of mount.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <filesystem>

#include "control_panel/dialogs/pointing_model_report.h"
#include "control_panel/dialogs/setup_pom.h"
#include "tests/control_panel/main_form_fixture.h"

namespace zarvik::testing {
namespace {

// Checks the pointing-model report first as plain lines of text and then through the dialog that
// shows it. The report tests turn a fixture file and a mount type into a list of lines, and look
// for lines by position, by beginning or by exact text. The dialog tests share global records and
// the registry: they set a record under its lock, publish it, fill the dialog, act on its
// controls, store, and read both places back. The mount type in the general record decides which
// pointing record is used, so it has to be set before the dialog is filled.
constexpr double kDeg = 3.14159265358979323846 / 180.0;

std::string Fixture(const char* name) {
    return (std::filesystem::path(ZARVIK_SOURCE_DIR) / "tests" / "control_panel" / "fixtures" / name).string();
}

// Angles go in as radians, so 45 * kDeg must come back in the report as 45.0000 °. The seed is
// fixed to keep the input the same from run to run.
std::vector<std::string> Report(const std::string& file, TMountType type, bool debugger = false) {
    TPointingReportInput in;
    in.FileName = file;
    in.MountType = type;
    in.Latitude = 45 * kDeg;
    in.Longitude = -6 * kDeg;
    in.DebuggerMode = debugger;
    in.Seed = 7;
    return PointingModelReport(in);
}

// rfind with position 0 can match only at the start of a line, so this counts lines beginning with
// the prefix. The computed figures after it may then change without breaking a test.
long Count(const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Needs the whole line to be equal. The result is signed so that -1 can mean absent; callers check
// it before casting it to an index.
long IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    const auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? -1 : it - lines.begin();
}

TEST(PointingModelReport, ForkFileGivesItsTermsAndOneBlockWithoutSide) {
    const auto r = Report(Fixture("pom_fork.cor"), Equatorial_ForkMount);
    // Must stop the test when it fails: the lines below index the report and copy a range up to
    // r.begin() + 22.
    ASSERT_GE(r.size(), 30u);
    EXPECT_EQ(r[0], "Fichier à lire : " + Fixture("pom_fork.cor"));
    EXPECT_EQ(r[1], "Modèle EQUATORIAL attendu");
    EXPECT_EQ(r[2], "Latitude  : 45.0000 °");
    EXPECT_EQ(r[3], "Longitude : -6.0000 °");
    EXPECT_EQ(r[4], "Nom : Fork type");
    EXPECT_EQ(r[5], "Unité en arcsec");
    const std::vector<std::string> terms = {"IH  : 60.0",  "ID  : -30.0", "NP  : -8.0",  "CH  : 12.5", "ME  : 40.0",
                                            "MA  : -20.0", "FO  : -4.0",  "DAF : 3.0",   "TF  : 5.0",  "DAB : -2.0",
                                            "DNP : 1.5",   "HCEC: -1.0",  "HCES: 0.5",   "DCEC: -0.3", "DCES: 2.0"};
    EXPECT_EQ(std::vector<std::string>(r.begin() + 7, r.begin() + 22), terms);
    EXPECT_EQ(Count(r, "Distance Max : "), 1);
    EXPECT_EQ(Count(r, "Distance Min : "), 1);
    EXPECT_EQ(Count(r, "Vitesse Max : "), 1);
    // A fork mount has one set of extremes for the whole sky, so no side heading may appear.
    EXPECT_EQ(Count(r, "Coté"), 0);
    EXPECT_EQ(Count(r, "à "), 3);
    EXPECT_EQ(IndexOf(r, "Vérifications des algos"), -1);
}

TEST(PointingModelReport, GermanFileGivesWestThenEastBlocks) {
    const auto r = Report(Fixture("pom_german.cor"), Equatorial_GermanMount);
    const long west = IndexOf(r, "Coté Ouest du Pied, AH=-12h à 0h");
    const long east = IndexOf(r, "Coté Est du Pied, AH=0h à +12h");
    ASSERT_GE(west, 0);
    ASSERT_GT(east, west);
    EXPECT_EQ(Count(r, "Distance Max : "), 2);
    EXPECT_EQ(Count(r, "Vitesse Max : "), 2);
    EXPECT_EQ(r[4], "Nom : German, All Sky Model");
    // Between the blocks: an empty line, the separator, an empty line.
    EXPECT_EQ(r[static_cast<std::size_t>(east - 2)], "------------------------------------------");
}

TEST(PointingModelReport, FileMissingAltazOrUnreadableIsToldInTheText) {
    EXPECT_EQ(Report("", Equatorial_ForkMount), std::vector<std::string>{"Pas de fichier de modèle de pointage défini !"});
    EXPECT_EQ(Report(Fixture("none.cor"), Equatorial_ForkMount),
              std::vector<std::string>{"Pas de fichier de modèle de pointage défini !"});
    // The file itself is readable, as the fork test shows, yet the report for this mount ends
    // after naming the expected model.
    EXPECT_EQ(Report(Fixture("pom_fork.cor"), Altaz_Mount),
              (std::vector<std::string>{"Fichier à lire : " + Fixture("pom_fork.cor"), "Modèle ALTAZ attendu"}));
    const auto broken = Report(Fixture("pom_broken.cor"), Equatorial_ForkMount);
    ASSERT_EQ(broken.size(), 3u);
    // A broken file adds one error line after the two opening lines and does not throw. Comparing
    // rfind with 0 leaves the detail after the arrow free.
    EXPECT_EQ(broken.back().rfind("Erreur sur le modèle de pointage -> ", 0), 0u) << broken.back();
}

TEST(PointingModelReport, SelfCheckOnlyForTheDeveloper) {
    const auto r = Report(Fixture("pom_german.cor"), Equatorial_GermanMount, true);
    const long check = IndexOf(r, "Vérifications des algos");
    ASSERT_GE(check, 0);
    EXPECT_EQ(r[static_cast<std::size_t>(check + 2)], "AH=+02h16 et DEC=40°, Tube coté Est");
    // Pins the length of the self-check: it is the last part, and its final line stands 8 after
    // the heading. With the heading at index 50, the report has 59 lines.
    EXPECT_EQ(r.size(), static_cast<std::size_t>(check + 4 + 5));
    EXPECT_NE(r.back().find("(réf. -54.9)"), std::string::npos);
}

// Keeps a copy of the alt-az record around each test, since the tests write to the global one. The
// copy is taken after the base set-up, and put back and published before the base tear-down.
class SetupPOMTest : public MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        savedAltaz = PointingModelSettingsAltaz;
    }
    void TearDown() override {
        PointingModelSettingsAltaz = savedAltaz;
        PublishRecords();
        MainFormTest::TearDown();
    }
    TpointingModelSetupAltaz savedAltaz;
};

TEST_F(SetupPOMTest, EquatorialRecordFilledChosenAndStored) {
    {
        // The inner block frees the lock before the dialog is filled from the published records.
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Equatorial_GermanMount;
        PointingModelSettingsEQ.Enabled = false;
        PointingModelSettingsEQ.FileParams = "/nowhere/old.cor";
        PointingModelSettingsEQ.DisableSpeedModel = true;
        PublishRecords();
    }
    TFormSetupPOM d;
    d.ReportSeed = 3;
    FillSetupPOM(d);
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Paramètres modèle de pointage/vitesse"));
    EXPECT_EQ(d.EditFile->text(), "/nowhere/old.cor");
    EXPECT_TRUE(d.CheckBoxDisableSpeeds->isChecked());
    // The correction box switches the file controls.
    EXPECT_FALSE(d.EditFile->isEnabled());
    EXPECT_FALSE(d.ButtonBrowse->isEnabled());
    EXPECT_FALSE(d.CheckBoxDisableSpeeds->isEnabled());
    // click() acts as the user would and sends the signals that enable the file controls.
    d.CheckBoxEnabled->click();
    EXPECT_TRUE(d.EditFile->isEnabled());
    EXPECT_TRUE(d.ButtonBrowse->isEnabled());
    // The stored path names no existing file, so the report is the same single sentence as for an
    // empty name.
    d.BuildReport();
    EXPECT_EQ(d.MemoReport->toPlainText(), QString::fromUtf8("Pas de fichier de modèle de pointage défini !"));
    // A chosen file goes into the box and the report.
    d.ChooseFile = [] { return std::optional<std::string>{Fixture("pom_german.cor")}; };
    // ChooseFile answers in place of a file window. The click alone has to fill the box and
    // rebuild the report; BuildReport is not called again here.
    d.ButtonBrowse->click();
    EXPECT_EQ(d.EditFile->text().toStdString(), Fixture("pom_german.cor"));
    EXPECT_TRUE(d.MemoReport->toPlainText().contains(QString::fromUtf8("Coté Ouest du Pied")));
    // The box was filled as checked, so this click clears it, and the record must go from true to
    // false.
    d.CheckBoxDisableSpeeds->click();
    StoreSetupPOM(d);
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_TRUE(PointingModelSettingsEQ.Enabled);
        EXPECT_FALSE(PointingModelSettingsEQ.DisableSpeedModel);
        EXPECT_EQ(PointingModelSettingsEQ.FileParams, Fixture("pom_german.cor"));
    }
    std::string stored;
    bool enabled = false;
    ReadRegistryString("\\POM\\", "UniqueFile", stored, "");
    // The correction switch is kept under this key, spelled exactly so. The fallback false differs
    // from the expected true, so a value that was not written makes the test fail.
    ReadRegistryBool("\\POM\\", "SideOfPierStarup", enabled, false);
    EXPECT_EQ(stored, Fixture("pom_german.cor"));
    EXPECT_TRUE(enabled);
}

TEST_F(SetupPOMTest, AltazRecordStoredAndItsReportAsksForTheAltazModel) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.MounType = Altaz_Mount;
        PointingModelSettingsAltaz.Enabled = true;
        PointingModelSettingsAltaz.FileCor = Fixture("pom_fork.cor");
        PointingModelSettingsAltaz.DisableSpeeds = false;
        // A marker in the other record: storing for an alt-az mount must leave it alone.
        PointingModelSettingsEQ.FileParams = "eq.cor";
        PublishRecords();
    }
    TFormSetupPOM d;
    FillSetupPOM(d);
    EXPECT_TRUE(d.EditFile->isEnabled());
    d.BuildReport();
    EXPECT_EQ(d.MemoReport->toPlainText().split('\n').size(), 2);
    EXPECT_TRUE(d.MemoReport->toPlainText().endsWith(QString::fromUtf8("Modèle ALTAZ attendu")));
    // Storing takes the path as typed in the box; no report is built for it first.
    d.EditFile->setText("/data/altaz.cor");
    d.CheckBoxDisableSpeeds->click();
    StoreSetupPOM(d);
    std::lock_guard g(ProcessRecordsLock());
    EXPECT_EQ(PointingModelSettingsAltaz.FileCor, "/data/altaz.cor");
    EXPECT_TRUE(PointingModelSettingsAltaz.DisableSpeeds);
    EXPECT_EQ(PointingModelSettingsEQ.FileParams, "eq.cor");
    std::string stored;
    // The alt-az path has its own registry folder and value name, apart from the equatorial
    // "UniqueFile".
    ReadRegistryString("\\POM_ALTAZ\\", "FileCoef", stored, "");
    EXPECT_EQ(stored, "/data/altaz.cor");
}

}  // namespace
}  // namespace zarvik::testing
