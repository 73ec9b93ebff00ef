// The whole panel seen by a network client: the conformance checker's
// telescope checks over loopback HTTP against the main window's own
// Telescope objects, its command thread driving two simulated drives.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <httplib.h>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/class_factories.h"
#include "control_panel/main_window/main_ascom_host.h"
#include "tests/ascom_server/telescope_conformance.h"
#include "tests/control_panel/main_form_fixture.h"
#include "tests/support/sped_up_sleep.h"

namespace zarvik::testing {
namespace {

TEST_F(MainFormTest, NetworkClientsPassTheTelescopeChecksAgainstThePanel) {
    TMainForm& w = makeWindow();
    startDrives();
    {
        std::lock_guard g(ProcessRecordsLock());
        // Fast axes and a mount that may go anywhere the checks send it.
        HardwareParametersAxis1.MaxSpeedDegSec = 20.0;
        HardwareParametersAxis2.MaxSpeedDegSec = 20.0;
        GeneralParameters.MaxAcc_deg_sec2 = 20.0;
        GeneralParameters.MounType = Equatorial_GermanMount;
        GeneralParameters.Latitude_Rad = 0.8;
        GeneralParameters.Longitude_Rad = -0.1;
        GeneralParameters.GermanSetup.Degt_Est_Min = 0;
        GeneralParameters.GermanSetup.Degt_West_Min = 0;
        GeneralParameters.GermanSetup.Enable_Safety_TubeW = false;
        GeneralParameters.GermanSetup.GermanSideDefineEncDir = EastSideOfPier;
        GeneralParameters.Enable_ElvChk = false;
        GeneralParameters.ParkInfos.AHPark = 0.0;
        GeneralParameters.ParkInfos.DecPark = 1.2;
        PublishRecords();
    }
    // The window offers the Telescope class as the program's shell finds it.
    ASSERT_TRUE(ascom::TelescopeClassAvailable());
    ascom::CreateComFactories();
    struct FreeFactories {
        ~FreeFactories() { ascom::FreeComFactories(); }
    } freeFactories;
    ascom::AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    ascom::AlpacaServer server(settings, [] {
        return ascom::ClassFactory(ascom::ClassIndex::Telescope)->CreateInstance();
    });
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    std::vector<std::string> failures;
    std::atomic<bool> done{false};
    std::thread client([&] {
        failures = ascom::testing::RunTelescopeConformance("127.0.0.1", server.Port());
        done = true;
    });
    // The clients' calls reach the window on this (the main) thread.
    const bool finished = serveUntil([&] { return done.load(); }, std::chrono::minutes(10));
    client.join();
    ASSERT_TRUE(finished);
    std::string report;
    for (const auto& f : failures) report += f + "\n";
    EXPECT_EQ(report, "");
    // The panel shows what the clients did.
    EXPECT_TRUE(w.m_Connected());
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        server.Stop();
        stopped = true;
    });
    serveUntil([&] { return stopped.load(); }, std::chrono::seconds(30));
    stopper.join();
}

TEST_F(MainFormTest, AClientConnectAfterTheConnectionEndedByItselfStartsAfresh) {
    TMainForm& w = makeWindow();
    startDrives();
    ASSERT_EQ(w.DoConnect(true), "");
    TAxisThreadRunner* first = w.AxisThreadRunner.get();
    // The command thread ends on an error with no window notice to retire it.
    first->DoDisconnectONError();
    ASSERT_TRUE(serveUntil([&] { return first->Finished(); }));
    auto host = MakeMainFormTelescopeHost(w);
    EXPECT_FALSE(host->m_Connected());
    // The next connect is a connection, not the old thread's answer.
    EXPECT_EQ(w.DoConnect(true), "");
    ASSERT_NE(w.AxisThreadRunner, nullptr);
    EXPECT_FALSE(w.AxisThreadRunner->Finished());
    EXPECT_TRUE(w.ConnectionComplete());
    EXPECT_TRUE(host->m_Connected());
}

TEST_F(MainFormTest, AClientConnectAnswersWithinItsBoundWhileTheStartUpWaitsAndConnectedWaitsForTheEnd) {
    startDrives();
    TMainFormHooks hooks;
    hooks.MessageFront = [this](const std::string& text) { frontMessages.push_back(text); };
    hooks.RunnerSleep = zarvik::test::SpedUpSleep;
    // A start-up that takes longer than the client's bound, as one waiting on the operator would.
    hooks.DriveFactory = [](int) -> std::unique_ptr<TAxisDrive> {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return std::make_unique<TIONModuleDrive>();
    };
    window = std::make_unique<TMainForm>(std::move(hooks));
    TMainForm& w = *window;
    auto host = MakeMainFormTelescopeHost(w, std::chrono::milliseconds(300));
    std::string answer;
    std::atomic<bool> answered{false};
    std::chrono::steady_clock::duration took{};
    std::thread client([&] {
        const auto start = std::chrono::steady_clock::now();
        answer = host->DoConnect(true);
        took = std::chrono::steady_clock::now() - start;
        answered = true;
    });
    ASSERT_TRUE(serveUntil([&] { return answered.load(); }, std::chrono::seconds(20)));
    client.join();
    EXPECT_NE(answer.find("temps imparti"), std::string::npos) << answer;
    EXPECT_LT(took, std::chrono::seconds(2));
    // The connection goes on in the panel; connected only once complete.
    std::atomic<bool> seenBeforeEnd{false};
    ASSERT_TRUE(serveUntil([&] {
        if (w.m_Connected() && !w.EventAllStarted.IsSet() && host->m_Connected()) seenBeforeEnd = true;
        return w.ConnectionComplete();
    }, std::chrono::seconds(60)));
    EXPECT_FALSE(seenBeforeEnd.load());
    EXPECT_TRUE(host->m_Connected());
}

TEST_F(MainFormTest, TheStatusBarCountsTheNetworkClientsAndClosingAsksWhileOneIsConnected) {
    programClientCount = true;
    TMainForm& w = makeWindow();
    startDrives();
    ascom::CreateComFactories();
    struct FreeFactories {
        ~FreeFactories() { ascom::FreeComFactories(); }
    } freeFactories;
    ascom::AlpacaSettings settings;
    settings.Port = 0;
    settings.DiscoveryPort = -1;
    ascom::AlpacaServer server(settings, [] {
        return ascom::ClassFactory(ascom::ClassIndex::Telescope)->CreateInstance();
    });
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    // A client's Connected, answered once the window has served it.
    auto setConnected = [&](bool on) {
        std::atomic<bool> answered{false};
        int status = 0;
        std::thread client([&] {
            httplib::Client c("127.0.0.1", server.Port());
            c.set_read_timeout(60, 0);
            auto r = c.Put("/api/v1/telescope/0/connected",
                           std::string("ClientID=5&Connected=") + (on ? "True" : "False"),
                           "application/x-www-form-urlencoded");
            status = r ? r->status : -1;
            answered = true;
        });
        const bool served = serveUntil([&] { return answered.load(); }, std::chrono::seconds(60));
        client.join();
        EXPECT_TRUE(served);
        EXPECT_EQ(status, 200);
    };
    const QString one = QStringLiteral("Nbre de client(s) connecté : 1");
    const QString none = QStringLiteral("Nbre de client(s) connecté : 0");

    // A program that only reads (its session alive, Connected never set) is
    // no connected client: the count stays 0 and closing asks nothing.
    {
        std::atomic<bool> answered{false};
        std::thread reader([&] {
            httplib::Client c("127.0.0.1", server.Port());
            c.set_read_timeout(60, 0);
            c.Get("/api/v1/telescope/0/name?ClientID=7");
            c.Get("/api/v1/telescope/0/connected?ClientID=7");
            answered = true;
        });
        EXPECT_TRUE(serveUntil([&] { return answered.load(); }, std::chrono::seconds(60)));
        reader.join();
    }
    EXPECT_EQ(server.SessionCount(), 1u);
    w.TimerMainThreadTimer();
    EXPECT_EQ(w.StatusPanel1->text().toStdString(), none.toStdString());
    EXPECT_TRUE(w.FormClose());
    EXPECT_TRUE(prompt.questions().empty());

    setConnected(true);
    w.TimerMainThreadTimer();
    EXPECT_EQ(w.StatusPanel1->text().toStdString(), one.toStdString());
    // Closing asks while the client is there; No keeps the window.
    prompt.scriptAnswers({false});
    EXPECT_FALSE(w.FormClose());
    const std::vector<std::string> questions = prompt.questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Une connection ASCOM est active par 1 client(s)"), std::string::npos)
        << questions[0];

    // The client's own Connected=False ends its object.
    setConnected(false);
    w.TimerMainThreadTimer();
    EXPECT_EQ(w.StatusPanel1->text().toStdString(), none.toStdString());

    // The mount's disconnection ends the client's count: the status bar and
    // the close see none, and the close saves the window's settings.
    setConnected(true);
    w.TimerMainThreadTimer();
    EXPECT_EQ(w.StatusPanel1->text().toStdString(), one.toStdString());
    w.WaitDisconnect();
    ASSERT_FALSE(w.m_Connected());
    w.TimerMainThreadTimer();
    EXPECT_EQ(w.StatusPanel1->text().toStdString(), none.toStdString());
    double raSpeed = 0.0;
    {
        std::lock_guard g(ProcessRecordsLock());
        raSpeed = GeneralParameters.RASpeed + 1.0;
    }
    w.NumberEditRAappSpeed->setText(QString::number(raSpeed, 'f', 1));
    const std::size_t asked = prompt.questions().size();
    EXPECT_TRUE(w.FormClose());
    {
        std::lock_guard g(ProcessRecordsLock());
        EXPECT_DOUBLE_EQ(GeneralParameters.RASpeed, raSpeed);
    }
    EXPECT_EQ(prompt.questions().size(), asked);

    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        server.Stop();
        stopped = true;
    });
    serveUntil([&] { return stopped.load(); }, std::chrono::seconds(30));
    stopper.join();
}

}  // namespace
}  // namespace zarvik::testing
