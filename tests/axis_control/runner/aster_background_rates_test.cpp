// The minor-body computer's background rates, which the command thread's
// timers read without ever waiting for an orbit integration.
#include "axis_control/runner/aster_computer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zarvik::test {
namespace {

using namespace std::chrono_literals;

// Each computation waits until the test lets it end.
class GatedAster : public TAsterComputer {
public:
    bool Init(double, double, double, const TObjectSysSolar&) override { return true; }
    TAsterPlaceRates Compute_Aster_Comet_Speed(TDateTime date) override {
        std::unique_lock g(lock_);
        dates_.push_back(date);
        changed_.notify_all();
        changed_.wait(g, [&] { return open_; });
        return {"GATED", date, 0.1, 2.0, -1.0, ""};
    }
    void Open() {
        std::lock_guard g(lock_);
        open_ = true;
        changed_.notify_all();
    }
    bool WaitForComputations(std::size_t n) {
        std::unique_lock g(lock_);
        return changed_.wait_for(g, 20s, [&] { return dates_.size() >= n; });
    }
    std::vector<TDateTime> Dates() {
        std::lock_guard g(lock_);
        return dates_;
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<TDateTime> dates_;
    bool open_ = false;
};

std::optional<TAsterPlaceRates> WaitForResult(TAsterComputer& c, TDateTime date) {
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        if (auto r = c.LatestPlaceRates(date)) return r;
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

TEST(AsterBackgroundRates, NeverWaitOnAComputationAndGiveTheLatestThatEnded) {
    auto aster = std::make_shared<GatedAster>();
    // The computation under way blocks; the answers do not.
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(aster->LatestPlaceRates(100.0).has_value());
    ASSERT_TRUE(aster->WaitForComputations(1));
    EXPECT_FALSE(aster->LatestPlaceRates(100.5).has_value());  // one at a time: not asked again
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    aster->Open();
    const auto r = WaitForResult(*aster, 100.0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->Name, "GATED");
    EXPECT_EQ(r->RA2000, 100.0);  // the place of the date asked first
    EXPECT_EQ(r->RA_speed, 2.0);
    // A new date: the earlier result at once, the new one once computed.
    const auto earlier = aster->LatestPlaceRates(101.0);
    ASSERT_TRUE(earlier.has_value());
    ASSERT_TRUE(aster->WaitForComputations(2));
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (aster->LatestPlaceRates(101.0)->RA2000 != 101.0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(2ms);
    EXPECT_EQ(aster->LatestPlaceRates(101.0)->RA2000, 101.0);
    EXPECT_EQ(aster->Dates(), (std::vector<TDateTime>{100.0, 101.0}));
}

TEST(AsterBackgroundRates, TheComputationKeepsItsComputerAliveAndAComputerNotSharedComputesAtOnce) {
    auto aster = std::make_shared<GatedAster>();
    std::weak_ptr<GatedAster> watch = aster;
    GatedAster* raw = aster.get();
    EXPECT_FALSE(aster->LatestPlaceRates(5.0).has_value());
    ASSERT_TRUE(raw->WaitForComputations(1));
    aster.reset();  // the owner lets go while the computation runs
    EXPECT_FALSE(watch.expired());
    raw->Open();
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!watch.expired() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(watch.expired());

    GatedAster alone;
    alone.Open();
    const auto r = alone.LatestPlaceRates(7.0);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->RA2000, 7.0);
}

}  // namespace
}  // namespace zarvik::test
