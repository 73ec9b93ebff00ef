// The catalogue choice over our loopback catalogue server: two rows
// compiled, none ticked refused, a cancel leaving the store as it was.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "moving_targets/qt/catalogue_download.h"
#include "moving_targets/qt/dialogs/select_compile_tle.h"
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_store.h"
#include "platform/user_prompt.h"
#include "simulators/catalogue_server/catalogue_server.h"
#include "dialog_test_support.h"

namespace zarvik {
namespace {

using namespace std::chrono_literals;
using sim::CatalogueServer;
using sim::Delivery;

std::string Entry(const std::string& name, const std::string& catnr) {
    return name + "\r\n1 " + catnr + "U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\r\n2 " + catnr +
           "  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\r\n";
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The server knows its files by full path, so this prefix must match what the client puts before a
// catalogue's file name.
std::string Path(const std::string& file) { return "/NORAD/elements/" + file; }

// Here the real fetcher runs against the loopback server, while the user's messages go to a
// scripted prompt, so no test stops at a message box.
class CatalogueDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first, because Qt allows no widget before the application object exists.
        dialog_test::EnsureApplication();
        InitSatelliteFolders();
        WriteCompiledStore(CompiledStorePath(), {});
        oldStore_ = Bytes(CompiledStorePath());
        platform::setUserPrompt(&prompt_);
    }
    void TearDown() override { platform::setUserPrompt(nullptr); }

    // Call it after the server has started, as the tests do: the address is read here once and
    // copied into the settings.
    CatalogueFetcher FetcherFor(const CatalogueServer& server) {
        CatalogueClientSettings s;
        s.baseAddress = QString::fromStdString(server.baseAddress());
        s.idleTimeout = 5s;
        s.totalTimeout = 10s;
        return MakeCatalogueFetcher(s);
    }
    // Only the two first rows ticked.
    static void TickTwo(TFormSelectCompileTLE& form) {
        // The rows start with most ticks set, so they are cleared before the two wanted ones are
        // added.
        QTest::mouseClick(form.ButtonUnselect, Qt::LeftButton);
        form.CheckList->item(0)->setCheckState(Qt::Checked);
        form.CheckList->item(1)->setCheckState(Qt::Checked);
    }

    platform::ScriptedPrompt prompt_;
    std::string oldStore_;
};

TEST_F(CatalogueDialog, CompilesTheTickedRows) {
    CatalogueServer server;
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001") + Entry("AMSAT B", "00002"));
    // Sent chunked, while the other file uses the default delivery, so one run covers both ways of
    // receiving a body.
    server.addFile(Path("argos.txt"), Entry("ARGOS", "00003"), Delivery::Chunked);
    server.start();
    TFormSelectCompileTLE form(nullptr, FetcherFor(server));
    form.show();
    ASSERT_EQ(form.CheckList->count(), 40);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Base des orbites (Internet)"));
    int ticked = 0;
    // The comparison counts as 0 or 1, so the sum is the number of ticked rows.
    for (int i = 0; i < 40; ++i) ticked += form.CheckList->item(i)->checkState() == Qt::Checked;
    EXPECT_EQ(ticked, 36);  // all but the four debris rows
    QTest::mouseClick(form.ButtonDeselectAll, Qt::LeftButton);
    EXPECT_EQ(form.CheckList->item(39)->checkState(), Qt::Checked);
    TickTwo(form);
    dialog_test::SavePicture(&form, "select_compile_tle");
    QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    // The button is off as soon as the click returns, so a second run cannot be started over the
    // first.
    EXPECT_FALSE(form.ButtonOK->isEnabled());
    // Waits with the event loop running. A blocking wait would hold up whatever the dialog has to
    // handle on this thread to show progress and finish.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form.Running(); }, 20000));
    EXPECT_TRUE(form.Success);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.ProgressBar->value(), 100);
    EXPECT_EQ(prompt_.messages(), std::vector<std::string>{"Ok, terminé, la base des orbites (TLE) a été mise à jour !"});
    EXPECT_EQ(prompt_.messageKinds(), std::vector<platform::MessageKind>{platform::MessageKind::Information});
    // Two entries from the first file and one from the second.
    EXPECT_EQ(ReadCompiledStore(CompiledStorePath()).size(), 3u);
}

TEST_F(CatalogueDialog, RefusesNoneTicked) {
    CatalogueServer server;
    server.start();
    TFormSelectCompileTLE form(nullptr, FetcherFor(server));
    form.show();
    QTest::mouseClick(form.ButtonUnselect, Qt::LeftButton);
    QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    EXPECT_EQ(prompt_.messages(), std::vector<std::string>{"Au moins un catalogue doit être selectionné !"});
    EXPECT_FALSE(form.Success);
    // The refusal also closes the dialog; the user does not get back to the list. The check comes
    // before the worker, as the server has seen no request.
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(server.requestedPaths().empty());
}

// A cancel during a transfer lets it end, stops before the next row and
// leaves the store; the dialog refuses to close meanwhile.
TEST_F(CatalogueDialog, CancelLeavesTheStore) {
    CatalogueServer server;
    // The server stops in the middle of this body until releaseHeld, which keeps the transfer
    // running for as long as the test needs.
    server.addFile(Path("amateur.txt"), Entry("AMSAT A", "00001"), Delivery::HeldMidBody);
    server.addFile(Path("argos.txt"), Entry("ARGOS", "00003"));
    server.start();
    TFormSelectCompileTLE form(nullptr, FetcherFor(server));
    form.show();
    TickTwo(form);
    QTest::mouseClick(form.ButtonOK, Qt::LeftButton);
    // Without this wait the cancel could arrive before the first request, and the list of
    // requested paths would be empty.
    ASSERT_TRUE(server.waitForRequests(1, 10s));
    // The window's close and the Escape key reach a dialog by different ways, so each must be
    // refused while the worker runs.
    form.close();
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_TRUE(form.isVisible());
    bool waitedServingEvents = false;
    // The click on Cancel below does not return until the worker ends, and the worker is held by
    // the server. This timer can fire only if the dialog serves events while it waits, and it then
    // releases the transfer. The 100 ms stay far below the 5 s idle limit, so the transfer ends by
    // itself and not by a timeout.
    QTimer::singleShot(100, [&] {
        waitedServingEvents = true;
        // Disabled during the wait, so that a second click cannot enter the handler again from
        // inside it.
        EXPECT_FALSE(form.ButtonCancel->isEnabled());
        server.releaseHeld();
    });
    QTest::mouseClick(form.ButtonCancel, Qt::LeftButton);  // returns once the worker has ended
    EXPECT_TRUE(waitedServingEvents);
    EXPECT_FALSE(form.Running());
    EXPECT_FALSE(form.Success);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(prompt_.messages(),
              std::vector<std::string>{"Erreur de recupération de la base : Annulé par l'utilisateur"});
    EXPECT_EQ(server.requestedPaths(), std::vector<std::string>{Path("amateur.txt")});
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

}  // namespace
}  // namespace zarvik
