// The whole panel seen by a network client: the conformance checker's
// telescope checks over loopback HTTP against the main window's own
// Telescope objects, its command thread driving two simulated drives.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/class_factories.h"
#include "tests/ascom_server/telescope_conformance.h"
#include "tests/control_panel/main_form_fixture.h"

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

}  // namespace
}  // namespace zarvik::testing
