// A lock taken against the ranks inside the running command thread, as the
// program a user runs meets it: the fault is written once, naming both locks,
// and the mount goes on reading, stopping and tracking (the test programs
// themselves stop at such a take; this one lets it go for one test).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "axis_control/runner/runner_test_hooks.h"
#include "platform/lock_order_faults.h"
#include "platform/lock_ranks.h"
#include "platform/ranked_mutex.h"
#include "simulated_drives_fixture.h"

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;

class LockOrderInTheRunner : public SimulatedDrivesHarness {
protected:
    void SetUp() override {
        SimulatedDrivesHarness::SetUp();
        std::lock_guard g(ReportsLock());
        Reports().clear();
        platform::lock_rank_check::SetFaultReport(&Capture);
        platform::lock_rank_check::SetFaultReaction(platform::lock_rank_check::TFaultReaction::ReportAndGoOn);
    }
    void TearDown() override {
        SimulatedDrivesHarness::TearDown();
        platform::lock_rank_check::SetFaultReaction(platform::lock_rank_check::TFaultReaction::Stop);
        platform::lock_rank_check::SetFaultReport(nullptr);
    }
    static std::vector<std::string>& Reports() {
        static std::vector<std::string> reports;
        return reports;
    }
    // A plain mutex: the report is written with the faulty thread's locks held.
    static std::mutex& ReportsLock() {
        static std::mutex lock;
        return lock;
    }
    static void Capture(const std::string& Text) {
        std::lock_guard g(ReportsLock());
        Reports().push_back(Text);
    }
    static std::vector<std::string> Written() {
        std::lock_guard g(ReportsLock());
        return Reports();
    }
};

// The status thread, at each tick for a while, holds a lock of the runner's
// error rank while it reads the mount's place (a lower rank): the take is
// written once, with both locks and "the program goes on", and the mount
// keeps its readings fresh, stops and tracks again.
TEST_F(LockOrderInTheRunner, AnOutOfOrderTakeOnTheStatusThreadIsWrittenOnceAndTheMountGoesOn) {
#if !ZARVIK_LOCK_RANKS
    GTEST_SKIP() << "built without the lock-order check";
#else
    markPoweredAndPhased();
    storeLastPosition(1.0, 0.5);
    std::atomic<bool> plant{false};
    std::atomic<int> planted{0};
    platform::TRankedMutex errorRanked(platform::lock_rank::RunnerError);
    events.clear();
    allStarted.ResetEvent();
    makeRunner();
    runner->TimerPeriodOverrideMs = watchPeriodMs;
    TestHooks(*runner).StatusTickHook = [&] {
        if (!plant.load()) return;
        std::lock_guard held(errorRanked);
        Tinfos_Astro_Positionner astro;
        runner->RetrieveInfos_ASTRO(astro);
        ++planted;
    };
    ASSERT_TRUE(connect());
    ASSERT_EQ(runner->GlobalStatus.load(), Gstat_Tracking);
    plant = true;
    ASSERT_TRUE(serveUntil([&] { return planted.load() >= 5; }, 10s));
    // Written once per place in a process: a repeat of this test in the same
    // process finds it written already.
    static int runs = 0;
    const bool first = runs++ == 0;
    const std::vector<std::string> written = Written();
    ASSERT_EQ(written.size(), first ? 1u : 0u) << (written.empty() ? std::string() : written.back());
    const std::string text = first ? written[0] : std::string();
    if (first) {
    EXPECT_NE(text.find(std::string("taking ") + platform::lock_rank::RunnerAxisInfos.Name), std::string::npos)
        << text;
    EXPECT_NE(text.find(std::string("holds ") + platform::lock_rank::RunnerError.Name), std::string::npos) << text;
    EXPECT_NE(text.find("the program goes on"), std::string::npos) << text;
    }

    // The readings go on through the faulty takes.
    Tinfos_Astro_Positionner before;
    runner->RetrieveInfos_ASTRO(before);
    EXPECT_TRUE(serveUntil([&] {
        Tinfos_Astro_Positionner now;
        runner->RetrieveInfos_ASTRO(now);
        return now.DateUTC > before.DateUTC;
    }));
    runner->StopSideralMvt();
    EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Stopped && bothAtRest(); }, 10s))
        << "status " << static_cast<int>(runner->GlobalStatus.load());
    runner->ReturnSideralMvt();
    EXPECT_TRUE(serveUntil([&] { return runner->GlobalStatus.load() == Gstat_Tracking; }, 10s))
        << "status " << static_cast<int>(runner->GlobalStatus.load());
    EXPECT_TRUE(serveUntil([&] { return sim1.axisState(0).velocity != 0.0; }, 10s));
    const int after = planted.load();
    EXPECT_TRUE(serveUntil([&] { return planted.load() > after; }, 10s));
    EXPECT_EQ(Written().size(), first ? 1u : 0u);
    plant = false;
    runner->Disconnect();
    runner.reset();
#endif
}

}  // namespace
}  // namespace zarvik::test
