// The conformance checker's telescope checks over loopback HTTP against the
// Telescope object, its host's command thread driving two in-process
// simulated drives.
#include <gtest/gtest.h>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/telescope.h"
#include "tests/ascom_server/alpaca_client.h"
#include "tests/ascom_server/telescope_conformance.h"
#include "tests/ascom_server/telescope_hosts.h"

namespace zarvik::ascom {
namespace {

using testing::MainThreadStandIn;
using testing::SimulatedMount;

// The checks need pulse guiding of the command thread where it offers it.
template <class R>
constexpr bool RunnerPulseGuides() {
    return requires(R& r) { r.DO_PulseGuideAxe1(1); };
}

TEST(TelescopeConformance, AGermanMountOnSimulatedDrivesPassesTheTelescopeChecks) {
    MainThreadStandIn mainThread;
    auto mount = std::make_unique<SimulatedMount>();
    const auto server = testing::StartTelescopeServer(*mount);
    ASSERT_TRUE(server);

    const auto failures = testing::RunTelescopeConformance("127.0.0.1", server->Port());
    std::string report;
    for (const auto& f : failures) {
        if (!RunnerPulseGuides<TAxisThreadRunner>() && f.starts_with("[pulse-guiding]")) continue;
        report += f + "\n";
    }
    EXPECT_EQ(report, "");
    server->Stop();
    mainThread.run([&] { mount.reset(); });
}

}  // namespace
}  // namespace zarvik::ascom
