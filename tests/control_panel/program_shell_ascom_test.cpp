// The program's network form of the telescope server: started once the
// Telescope class is offered, and stopped at the end of the run even while a
// request waits for the main thread.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>

#include <QWidget>
#include <httplib.h>

#include "ascom_server/class_factories.h"
#include "control_panel/shell/program_shell.h"
#include "control_panel/shell/zarvik_application.h"
#include "foundations/settings/settings_registry.h"
#include "platform/dispatcher.h"
#include "platform/scratch_settings_db.h"
#include "tests/ascom_server/neutral_telescope.h"
#include "tests/support/loopback.h"

namespace zarvik {
namespace {

using testing::FreeLoopbackPort;

std::atomic<bool> nameAsked{false};

// Its Name is read on the main thread, as the real members reach the window.
class MainThreadTelescope final : public ascom::testing::NeutralTelescope {
public:
    std::string Get_Name() override {
        nameAsked = true;
        std::string name;
        platform::dispatcher().invoke([&name] { name = "Zarvik_ASTRO"; });
        return name;
    }
};

TEST(ProgramShellAscom, TheServerStopsWhileARequestWaitsForTheMainThread) {
    scratch::SettingsDb db;
    const int port = FreeLoopbackPort(SOCK_STREAM);
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaPort", std::int32_t{port});
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaDiscoveryPort", std::int32_t{FreeLoopbackPort(SOCK_DGRAM)});
    ascom::SetTelescopeMaker([] { return std::make_shared<MainThreadTelescope>(); });

    // The window plays no part here: a bare one stands in for the main window.
    auto shell = std::make_unique<TProgramShell>([] { return std::make_unique<QWidget>(); });
    auto& app = *qobject_cast<ZarvikApplication*>(QCoreApplication::instance());
    int exitCode = -1;
    ASSERT_TRUE(shell->StartUp(app, exitCode));

    nameAsked = false;
    auto request = std::async(std::launch::async, [port] {
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(30, 0);
        auto r = client.Get("/api/v1/telescope/0/name");
        return r ? r->status : -1;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!nameAsked && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(nameAsked.load());
    // The main thread has not served the request's call yet: the end of the
    // run must serve it while it stops the server.
    shell->ShutDown();
    EXPECT_EQ(request.get(), 200);
    shell.reset();
    ascom::SetTelescopeMaker(nullptr);
}

}  // namespace
}  // namespace zarvik
