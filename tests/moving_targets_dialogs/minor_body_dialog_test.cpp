// The asteroid and comet choice over fixture catalogue files, and its update
// from our loopback catalogue server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "moving_targets/minor_bodies/mpc_fixture.h"
#include "moving_targets/qt/dialogs/minor_body_dialogs.h"
#include "platform/paths.h"
#include "platform/user_prompt.h"
#include "simulators/catalogue_server/catalogue_server.h"
#include "dialog_test_support.h"

namespace zarvik {
namespace {

using namespace std::chrono_literals;
using namespace minor_test;
using sim::CatalogueServer;
using sim::Delivery;

// Drives the asteroid and comet choice over small catalogue files, from the search to the download
// that replaces them. The functions at the top build those files, and the fixture writes them to a
// folder of its own before it creates the catalogues object the dialogs work on. Update tests
// serve longer files from a loopback server, so the counts and the bytes on disk tell which
// version is in place. Questions and error boxes go through a scripted prompt, whose answers must
// be set before the search that asks.
std::string Header() {
    return "MINOR PLANET CENTER ORBIT DATABASE (MPCORB)\n\n"
           "----------------------------------------------------------------------------------------\n";
}

// Sets only what the searches look at; the orbit values keep the defaults of AsterFields.
AsterFields Aster(const std::string& number, const std::string& readable, const std::string& name) {
    AsterFields f;
    f.number = number;
    f.readable = readable;
    f.name = name;
    return f;
}

// Gives 2 + extra records, so AsterFile(3) is counted as 5 after an update.
std::string AsterFile(int extra) {
    std::string mpc = Header() + AsterRecord(Aster("00001", "(1)", "Ceres")) + "\n" +
                      AsterRecord(Aster("00002", "(2)", "Pallas")) + "\n";
    // The number is "0" and four digits, from 01000 up, to keep the five characters of 00001; that
    // holds for extra up to 9000.
    for (int i = 0; i < extra; ++i)
        mpc += AsterRecord(Aster("0" + std::to_string(1000 + i), "(" + std::to_string(1000 + i) + ")", "Body")) + "\n";
    return mpc;
}

// The second line is a default CometLine, the one the search for 2005 L1 finds, so that search has
// to go past the first.
std::string CometFile() {
    CometFields other;
    other.name = "2P/Sondage";
    return CometLine(other) + "\n" + CometLine({}) + "\n";
}

// Reads in binary, so that line ends count in a comparison. A file that cannot be opened gives an
// empty string.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MinorBodyDialog : public ::testing::Test {
protected:
    void SetUp() override {
        dialog_test::EnsureApplication();
        // Process number and test name together keep tests that run at the same time apart.
        folder_ = platform::documentsDir() / ("aster_dialog_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same name may have left.
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        // The temporary stream closes at the end of the statement, so the file is complete on disk
        // before the catalogues object is created.
        std::ofstream(folder_ / kAsteroidCatalogueFile, std::ios::binary) << AsterFile(0);
        std::ofstream(folder_ / kCometCatalogueFile, std::ios::binary) << CometFile();
        // True says that the orbit library is there, without which Search stays disabled.
        catalogues_ = std::make_unique<MinorBodyCatalogues>(folder_.string(), [] { return true; });
        platform::setUserPrompt(&prompt_);
    }
    void TearDown() override {
        // The prompt is a member of this fixture and must not stay registered after it.
        platform::setUserPrompt(nullptr);
        std::filesystem::remove_all(folder_);
    }
    // The trailing slash matters: the two file names are added straight to this address.
    MinorBodyDownloadSettings Settings(const CatalogueServer& server) {
        MinorBodyDownloadSettings s;
        s.baseAddress = QString::fromStdString(server.baseAddress()) + "/iau/MPCORB/";
        s.idleTimeout = 5s;
        s.totalTimeout = 20s;
        return s;
    }
    void Find(TFormSelectAster& form, const QString& text) {
        form.EditObjectName->setText(text);
        QTest::mouseClick(form.ButtonFind, Qt::LeftButton);
    }

    std::filesystem::path folder_;
    std::unique_ptr<MinorBodyCatalogues> catalogues_;
    platform::ScriptedPrompt prompt_;
};

TEST_F(MinorBodyDialog, FindsCeresAfterAQuestionAndACometWithout) {
    TFormSelectAster form(nullptr, *catalogues_, {});
    form.show();
    EXPECT_EQ(form.EditObjectName->text(), QStringLiteral("2012 DV12"));
    EXPECT_EQ(form.LabelnbAstr->text(), QStringLiteral("2"));
    // The label reads one more than the comet lines: 3 for the two lines here, and 4 after the
    // update test adds a third.
    EXPECT_EQ(form.LabelnbComets->text(), QStringLiteral("3"));
    EXPECT_TRUE(form.ButtonFind->isEnabled());
    EXPECT_FALSE(form.ButtonOK->isEnabled());

    // False answers "go on searching?" with no, which accepts the object found.
    prompt_.scriptAnswers({false});
    Find(form, QStringLiteral("ceres"));
    EXPECT_EQ(prompt_.questions(),
              std::vector<std::string>{"Objet demandé CERES , a été trouvé CERES, continuer la recherche ?"});
    EXPECT_EQ(form.LabelOK_Found->text(), QStringLiteral("Trouvé : CERES"));
    EXPECT_TRUE(form.LabelLine->text().startsWith(QStringLiteral("00001")));
    EXPECT_TRUE(form.ButtonOK->isEnabled());
    EXPECT_TRUE(form.GetObjectSysSolar().IsAster);
    EXPECT_EQ(form.GetObjectSysSolar().Aster_orbit_Data.Name, "CERES");
    dialog_test::SavePicture(&form, "select_aster");

    Find(form, QStringLiteral("2005 L1"));
    EXPECT_EQ(prompt_.questions().size(), 1u);  // no new question
    EXPECT_TRUE(form.ButtonOK->isEnabled());
    EXPECT_FALSE(form.GetObjectSysSolar().IsAster);

    prompt_.scriptAnswers({true});  // go on past Ceres: nothing else
    Find(form, QStringLiteral("Ceres"));
    EXPECT_EQ(form.LabelOK_Found->text(), QStringLiteral("Non trouvé !"));
    EXPECT_TRUE(form.LabelLine->text().isEmpty());
    // A search without a result also withdraws the comet found before, so OK cannot return an
    // earlier choice.
    EXPECT_FALSE(form.ButtonOK->isEnabled());
    EXPECT_TRUE(prompt_.messages().empty());
}

// The catalogue files are in place here, so the missing library alone disables the search and
// leaves the count at "?".
TEST_F(MinorBodyDialog, AMissingOrbitLibraryIsSaid) {
    MinorBodyCatalogues noLibrary(folder_.string(), [] { return false; });
    TFormSelectAster form(nullptr, noLibrary, {});
    form.show();
    EXPECT_TRUE(form.LabelOK_Found->isVisible());
    EXPECT_TRUE(form.LabelOK_Found->text().contains(QStringLiteral("libPendrax.so")));
    EXPECT_TRUE(form.LabelOK_Found->text().contains(QString::fromUtf8("introuvable")));
    EXPECT_FALSE(form.ButtonFind->isEnabled());
    EXPECT_EQ(form.LabelnbAstr->text(), QStringLiteral("?"));
}

TEST_F(MinorBodyDialog, UpdateChainsBothFilesAndRecounts) {
    CatalogueServer server;
    // The extra line of 150 blanks makes the served file differ from the one on disk, in its bytes
    // and in its count.
    const std::string comets = CometFile() + std::string(150, ' ') + "\n";
    server.addFile("/iau/MPCORB/MPCORB.DAT", AsterFile(3));
    server.addFile("/iau/MPCORB/CometEls.txt", comets, Delivery::Chunked);
    server.start();
    TFormSelectAster form(nullptr, *catalogues_, Settings(server));
    form.show();
    QTest::mouseClick(form.ButtonUpdate, Qt::LeftButton);
    EXPECT_TRUE(form.LoadWasOK);
    EXPECT_TRUE(prompt_.messages().empty());
    // The order is part of the check: asteroids first, then comets.
    EXPECT_EQ(server.requestedPaths(),
              (std::vector<std::string>{"/iau/MPCORB/MPCORB.DAT", "/iau/MPCORB/CometEls.txt"}));
    EXPECT_EQ(Bytes(folder_ / kCometCatalogueFile), comets);
    EXPECT_EQ(form.LabelnbAstr->text(), QStringLiteral("5"));
    EXPECT_EQ(form.LabelnbComets->text(), QStringLiteral("4"));
}

// "Stop" aborts the transfer: the error box, the window closed, the old file
// kept, and the comet file never asked for.
TEST_F(MinorBodyDialog, StopKeepsTheOldFiles) {
    CatalogueServer server;
    // The held body keeps the transfer unfinished until Stop is pressed, however fast the machine
    // is.
    server.addFile("/iau/MPCORB/MPCORB.DAT", AsterFile(200), Delivery::HeldMidBody);
    server.addFile("/iau/MPCORB/CometEls.txt", CometFile());
    server.start();
    const std::string old = Bytes(folder_ / kAsteroidCatalogueFile);
    TFormSelectAster form(nullptr, *catalogues_, Settings(server));
    form.show();
    // The click on Update below does not return while the download runs, so the stop has to be
    // queued first; it then fires from the event loop that serves the update.
    QTimer::singleShot(0, [&] {
        // Waits until the server has the request, so that Stop interrupts a transfer that has
        // really begun.
        ASSERT_TRUE(server.waitForRequests(1, 10s));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* loader = qobject_cast<TFormDlgLoader*>(w); loader && loader->isVisible()) {
                EXPECT_EQ(loader->windowTitle(), QStringLiteral("Téléchargement"));
                dialog_test::SavePicture(loader, "download_loader");
                QTest::keyClick(loader, Qt::Key_Escape);  // not a way out
                EXPECT_TRUE(loader->isVisible());
                QTest::mouseClick(loader->ButtonStop, Qt::LeftButton);
            }
    });
    QTest::mouseClick(form.ButtonUpdate, Qt::LeftButton);  // returns once the download has stopped
    server.releaseHeld();
    EXPECT_FALSE(form.LoadWasOK);
    ASSERT_EQ(prompt_.messages().size(), 1u);
    EXPECT_EQ(prompt_.messages()[0].rfind("Erreur pendant le téléchargement : ", 0), 0u) << prompt_.messages()[0];
    // The part already received must not have touched the catalogue in use.
    EXPECT_EQ(Bytes(folder_ / kAsteroidCatalogueFile), old);
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{"/iau/MPCORB/MPCORB.DAT"});
}

}  // namespace
}  // namespace zarvik
