// The program's start and end, its interface language and its numbers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QCloseEvent>
#include <QTimer>

#include <cstdio>
#include <filesystem>

#include "control_panel/main_window/main_form.h"
#include "control_panel/shell/interface_language.h"
#include "control_panel/shell/program_shell.h"
#include "control_panel/shell/zarvik_application.h"
#include "foundations/helpers/command_line.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "platform/scratch_settings_db.h"
#include "process_helpers.h"

namespace zarvik {
namespace {

TEST(ProgramShell, AxisRecordsComeBeforeTheGeneralSettingsAndAreSavedAtTheEnd) {
    scratch::SettingsDb db;
    // Axis 1 on an absolute-encoder card: the general settings derive
    // IsAbsoluteEnc from axis 1's record, so they must be read after it.
    WriteRegisteryValue("\\Axis1\\", "InterfaceType", static_cast<std::uint8_t>(Interf_ETH_ABS_Prodigy));
    WriteRegisteryValue("\\Axis1\\Speeds\\", "MaxSpeedDegSec", 3.5);
    WriteRegisteryValue("\\General\\", "XPos", std::int32_t{100000});
    {
        std::lock_guard lock(ProcessRecordsLock());
        GeneralParameters.IsAbsoluteEnc = false;
        HardwareParametersAxis1 = THardware_Parameters{};
        PublishRecords();
    }

    struct Seen {
        bool called = false;
        TInterface_COM_PMD axis1Interface = Interf_Serie_ION;
        double axis1Speed = 0;
        std::string program;
        std::string number;
    } seen;
    TProgramShell shell([&seen] {
        seen.called = true;
        {
            std::lock_guard lock(ProcessRecordsLock());
            seen.axis1Interface = HardwareParametersAxis1.TypeInterface;
            seen.axis1Speed = HardwareParametersAxis1.MaxSpeedDegSec;
        }
        seen.program = ParamStr(0);
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 0.5);
        seen.number = text;
        return CreateMainForm();
    });
    auto& app = *qobject_cast<ZarvikApplication*>(QCoreApplication::instance());
    int exitCode = -1;
    ASSERT_TRUE(shell.StartUp(app, exitCode));
    ASSERT_TRUE(seen.called);
    EXPECT_EQ(seen.axis1Interface, Interf_ETH_ABS_Prodigy);
    EXPECT_DOUBLE_EQ(seen.axis1Speed, 3.5);
    EXPECT_EQ(seen.program, QCoreApplication::applicationFilePath().toStdString());
    EXPECT_EQ(seen.number, "0.5");
    {
        std::lock_guard lock(ProcessRecordsLock());
        EXPECT_TRUE(GeneralParameters.IsAbsoluteEnc);
        // The monitors were known: the stored position came back inside one.
        EXPECT_LT(GeneralParameters.Xpos, 100000);
    }
    ASSERT_NE(shell.MainWindow(), nullptr);
    EXPECT_TRUE(shell.MainWindow()->windowTitle().startsWith(QString::fromUtf8("Zarvik ASTRO - Panneau de contrôle")));
    EXPECT_TRUE(shell.SingleCopy()->Registered());
    EXPECT_EQ(ReadInstanceRecord(SingleCopyFolder()).Count, 1);

    // Changed during the run, saved by the end of it.
    {
        std::lock_guard lock(ProcessRecordsLock());
        HardwareParametersAxis1.MaxSpeedDegSec = 7.25;
        PublishRecords();
    }
    shell.ShutDown();
    double stored = 0;
    ReadRegistryFloat("\\Axis1\\Speeds\\", "MaxSpeedDegSec", stored, 0);
    EXPECT_DOUBLE_EQ(stored, 7.25);
    EXPECT_EQ(ReadInstanceRecord(SingleCopyFolder()).Count, 0);
}

// A main window that refuses to close until told otherwise.
class RefusingWindow : public QWidget {
public:
    bool allow = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (allow)
            event->accept();
        else
            event->ignore();
    }
};

TEST(ProgramShell, TheRunEndsOnlyWhenTheMainWindowAcceptsItsClose) {
    RefusingWindow main;
    main.show();
    EndRunOnlyThroughMainWindow(*qApp, main);
    bool stillRunningAfterBox = false, stillRunningAfterRefusal = false;
    QTimer::singleShot(0, qApp, [&] {
        // The panel hidden, a box without owner shown and closed: Qt sees its
        // last shown window go.
        main.hide();
        auto* box = new QWidget;
        box->show();
        box->close();
        delete box;
        QTimer::singleShot(20, qApp, [&] {
            stillRunningAfterBox = true;
            main.show();
            main.close();  // refused
            QTimer::singleShot(20, qApp, [&] {
                stillRunningAfterRefusal = main.isVisible();
                main.allow = true;
                main.close();
            });
        });
    });
    // A run that never ends is stopped here instead of hanging the tests.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(3); });
    guard.start(10000);
    const int code = QCoreApplication::exec();
    qApp->setQuitOnLastWindowClosed(true);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(stillRunningAfterBox);
    EXPECT_TRUE(stillRunningAfterRefusal);
    EXPECT_FALSE(main.isVisible());
}

TEST(InterfaceLanguage, TheModuleFollowsTheProgramFilesNameNotTheFolders) {
    using P = std::filesystem::path;
    EXPECT_EQ(LanguageModuleCandidates("/opt/zarvik/Zarvik_ASTRO_ASCOM_control", "ENU"),
              (std::vector<P>{"/opt/zarvik/Zarvik_ASTRO_ASCOM_control.ENU", "/opt/zarvik/Zarvik_ASTRO_ASCOM_control.EN"}));
    EXPECT_EQ(LanguageModuleCandidates("/home/u/.local/bin/mount", "ENU"),
              (std::vector<P>{"/home/u/.local/bin/mount.ENU", "/home/u/.local/bin/mount.EN"}));
    EXPECT_EQ(LanguageModuleCandidates("/x/control.exe", "ENU"), (std::vector<P>{"/x/control.ENU", "/x/control.EN"}));
    EXPECT_TRUE(LanguageModuleCandidates("/x/control", "").empty());
}

// Copies this test program under another name into a scratch folder, with
// the given files beside it, and runs its language probe.
QString ProbeLanguage(const QString& programName, const QStringList& moduleNames, bool marker) {
    QTemporaryDir dir;
    const QString program = dir.filePath(programName);
    EXPECT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner);
    for (const QString& m : moduleNames) EXPECT_TRUE(QFile::copy(ZARVIK_ENGLISH_MODULE, dir.filePath(m)));
    if (marker) {
        QFile f(dir.filePath(kEnglishMarkerName));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto child = testing::StartChild({"--language-probe"}, QProcessEnvironment::systemEnvironment(), program);
    child->waitForFinished(30000);
    return QString::fromUtf8(child->readAllStandardOutput()).trimmed();
}

TEST(InterfaceLanguage, ARenamedProgramFindsItsOwnModule) {
    // The marker keeps its fixed name; the module is the program's own name.
    EXPECT_EQ(ProbeLanguage("renamed_control", {"renamed_control.ENU"}, true), "1033 Copy the content");
    EXPECT_EQ(ProbeLanguage("renamed_control", {"renamed_control.EN"}, true), "1033 Copy the content");
    // Marker without a module of the program's name: English id, French texts.
    EXPECT_EQ(ProbeLanguage("renamed_control", {}, true), "1033 Copier le contenu");
    // No marker: French, whatever module lies there.
    EXPECT_EQ(ProbeLanguage("renamed_control", {"renamed_control.ENU"}, false), "1036 Copier le contenu");
    // The module under the usual name is its own marker.
    EXPECT_EQ(ProbeLanguage("Zarvik_ASTRO_ASCOM_control", {"Zarvik_ASTRO_ASCOM_control.ENU"}, false),
              "1033 Copy the content");
}

TEST(DecimalSeparator, AFrenchLocaleStillWritesDots) {
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "fr_FR.UTF-8");
    env.insert("LANG", "fr_FR.UTF-8");
    auto child = testing::StartChild({"--locale-probe"}, env);
    ASSERT_TRUE(child->waitForFinished(30000));
    const QString out = QString::fromUtf8(child->readAllStandardOutput());
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    if (!lines[0].contains(','))
        GTEST_SKIP() << "the French locale is not installed here: " << lines[0].toStdString();
    EXPECT_EQ(lines[1], "after 1.50 2.5 3.5 4.5 5.500000");
    EXPECT_EQ(lines[2], "changed 1.50 2.5 3.5 4.5 5.500000");
}

}  // namespace
}  // namespace zarvik
