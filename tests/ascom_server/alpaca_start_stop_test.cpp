// A server stopped right after it started (a test, a quick reconnect) ends:
// its listener must not miss the stop and wait for a connection for ever.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "ascom_server/alpaca_server.h"
#include "platform/settings_store.h"
#include "tests/platform/scratch_settings_db.h"

namespace zarvik::ascom {
namespace {

TEST(AlpacaStartStop, AServerStoppedAtOnceEndsEveryTime) {
    scratch::SettingsDb db;
    auto store = std::make_shared<platform::SettingsStore>(db.file());
    // The rounds run on a thread of their own so that a stop that never
    // returns fails here instead of holding the whole program (the stuck
    // thread is then left behind on purpose).
    auto rounds = std::make_unique<std::future<std::string>>(std::async(std::launch::async, [store] {
        for (int i = 0; i < 100; ++i) {
            AlpacaSettings settings;
            settings.Port = 0;
            settings.DiscoveryPort = 0;
            AlpacaServer server(settings, [] { return std::shared_ptr<DispatchObject>(); }, store);
            std::string error;
            if (!server.Start(error)) return "round " + std::to_string(i) + ": " + error;
            server.Stop();
        }
        return std::string();
    }));
    if (rounds->wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        rounds.release();
        FAIL() << "a stop did not return";
    }
    EXPECT_EQ(rounds->get(), "");
}

}  // namespace
}  // namespace zarvik::ascom
