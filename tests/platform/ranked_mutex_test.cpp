#include "platform/ranked_mutex.h"

#include "platform/lock_order_faults.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <regex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Ranks of these tests only, apart from the program's table.
constexpr platform::TLockRank kLowest{5, "test lowest lock"};
constexpr platform::TLockRank kOuter{10, "test outer lock"};
constexpr platform::TLockRank kInner{20, "test inner lock"};
constexpr platform::TLockRank kInnerTwin{20, "test inner twin lock"};
constexpr platform::TLockRank kLeaf{platform::LeafLockRank, "test leaf lock"};

#if ZARVIK_LOCK_RANKS

// Takes a lock of rank Held, then one of rank Taken under it.
void TakeUnder(const platform::TLockRank& Held, const platform::TLockRank& Taken) {
    platform::TRankedMutex held(Held);
    platform::TRankedMutex taken(Taken);
    std::lock_guard first(held);
    std::lock_guard second(taken);
}

class RankedMutexDeath : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// A take against the order stops the program at once, naming both locks and
// where each was taken; so does one at the same rank, and any under a leaf.
TEST_F(RankedMutexDeath, AnOutOfOrderTakeStopsTheProgramNamingBothLocks) {
    struct TCase {
        const platform::TLockRank& Held;
        const platform::TLockRank& Taken;
    };
    const TCase cases[] = {
        {kInner, kOuter},       // below what is held
        {kInner, kInnerTwin},   // at the rank of what is held
        {kLeaf, kInner},        // under a leaf
        {kLeaf, kLeaf},         // a leaf under another
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Held.Name) + " then " + c.Taken.Name);
        EXPECT_DEATH(
            TakeUnder(c.Held, c.Taken),
            "lock order fault: taking " + std::string(c.Taken.Name) + " .*while this thread holds " +
                std::string(c.Held.Name) + "(.|\n)*asked for at (.|\n)*taken at (.|\n)*ranked_mutex_test\\.cpp");
    }
}

// The order is that of what the thread holds now: a lock released no longer
// counts, what another thread holds never does, and a shared take is checked
// as a take.
TEST_F(RankedMutexDeath, OnlyTheLocksThisThreadHoldsCount) {
    platform::TRankedMutex outer(kOuter), inner(kInner);
    { std::lock_guard g(inner); }
    { std::lock_guard g(outer); }
    std::unique_lock elsewhere(inner);
    std::thread([&] { std::lock_guard g(outer); }).join();
    elsewhere.unlock();

    EXPECT_DEATH(
        {
            platform::TRankedSharedMutex shared(kOuter);
            std::lock_guard g(inner);
            std::shared_lock s(shared);
        },
        "taking test outer lock .*while this thread holds test inner lock");
}

// The test programs stop at a fault; the program a user runs does not.
TEST(RankedMutex, TheTestProgramsStopAtAFault) {
    EXPECT_EQ(platform::lock_rank_check::FaultReaction(), platform::lock_rank_check::TFaultReaction::Stop);
}

// The reaction of the program a user runs, for one test.
class RankedMutexInTheProgram : public ::testing::Test {
protected:
    void SetUp() override {
        Reports().clear();
        platform::lock_rank_check::SetFaultReport(&Capture);
        platform::lock_rank_check::SetFaultReaction(platform::lock_rank_check::TFaultReaction::ReportAndGoOn);
    }
    void TearDown() override {
        platform::lock_rank_check::SetFaultReaction(platform::lock_rank_check::TFaultReaction::Stop);
        platform::lock_rank_check::SetFaultReport(nullptr);
    }
    static std::vector<std::string>& Reports() {
        static std::vector<std::string> reports;
        return reports;
    }
    // As the program's log does, the report takes a lock of its own: one
    // ranked below everything the faulty thread holds.
    static void Capture(const std::string& Text) {
        static platform::TRankedMutex logLock(kLowest);
        std::lock_guard g(logLock);
        Reports().push_back(Text);
    }
};

// Where a place written as "object+offset" is, by addr2line (the report
// itself starts no process: its thread may hold a drive's link).
std::string SourceOf(const std::string& Object, const std::string& Offset) {
    const std::string command = "addr2line -C -i -e '" + Object + "' " + Offset + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char line[1024];
        while (std::fgets(line, sizeof line, p) != nullptr) out += line;
        pclose(p);
    }
    return out;
}

// A take against the order is written once, naming both locks and where each
// was taken, and the program goes on with the lock taken; the same take again
// is not written again, another place is.
TEST_F(RankedMutexInTheProgram, AnOutOfOrderTakeIsWrittenOnceAndTheProgramGoesOn) {
    platform::TRankedMutex inner(kInner), outer(kOuter);
    int taken = 0;
    for (int i = 0; i < 3; ++i) {
        std::lock_guard first(inner);
        std::lock_guard second(outer);
        ++taken;
    }
    EXPECT_EQ(taken, 3);
    ASSERT_EQ(Reports().size(), 1u);
    const std::string& text = Reports()[0];
    EXPECT_NE(text.find("lock order fault: taking test outer lock (rank 10) while this thread holds test inner "
                        "lock (rank 20)"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("the program goes on"), std::string::npos) << text;
    const std::regex placeOf("  test (outer lock asked for|inner lock taken) at (\\S+)\\+(0x[0-9a-f]+)");
    int places = 0;
    for (std::sregex_iterator m(text.begin(), text.end(), placeOf), end; m != end; ++m, ++places)
        EXPECT_NE(SourceOf((*m)[2], (*m)[3]).find("ranked_mutex_test.cpp"), std::string::npos)
            << (*m)[1] << " at " << (*m)[2] << "+" << (*m)[3];
    EXPECT_EQ(places, 2) << text;

    // The thread holds nothing from those takes: in order, nothing is written.
    {
        std::lock_guard first(outer);
        std::lock_guard second(inner);
    }
    EXPECT_EQ(Reports().size(), 1u);
    {
        std::lock_guard first(inner);
        std::lock_guard second(outer);
    }
    EXPECT_EQ(Reports().size(), 2u);
}

#endif

// A lock only tried may be taken out of order (it cannot wait, so it cannot
// close a circle); what is taken under it is checked against it too.
TEST(RankedMutex, ATryOutOfOrderPasses) {
    platform::TRankedMutex outer(kOuter), inner(kInner);
    std::lock_guard g(inner);
    std::unique_lock tried(outer, std::try_to_lock);
    EXPECT_TRUE(tried.owns_lock());

    platform::TRankedSharedMutex shared(kOuter);
    std::shared_lock triedShared(shared, std::try_to_lock);
    EXPECT_TRUE(triedShared.owns_lock());
}

// A recursive lock may be taken again by the thread holding it, even under a
// lock of a higher rank taken since (that of the process-wide records is).
TEST(RankedMutex, ARecursiveLockIsReentered) {
    platform::TRankedHandOverRecursiveMutex records(kLowest);
    platform::TRankedRecursiveMutex motion(kOuter);
    platform::TRankedMutex inner(kInner);
    std::lock_guard first(records);
    std::lock_guard firstMotion(motion);
    std::lock_guard under(inner);
    std::lock_guard again(records);
    std::lock_guard againMotion(motion);
    std::unique_lock tried(records, std::try_to_lock);
    EXPECT_TRUE(tried.owns_lock());
}

// Two locks of one rank are taken together (the axes' pulse locks): the
// second is only tried, however the two threads meet.
TEST(RankedMutex, LocksOfOneRankAreTakenTogether) {
    platform::TRankedMutex a(kInner), b(kInnerTwin);
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) std::scoped_lock both(b, a);
    });
    go = true;
    for (int i = 0; i < 200; ++i) std::scoped_lock both(a, b);
    other.join();
}

// The condition variable waits on the mutex inside and leaves the lock held,
// as it found it.
TEST(RankedMutex, TheConditionWaitsAndWakes) {
    platform::TRankedMutex lock(kOuter);
    platform::TRankedCondition ready;
    bool set = false;
    std::thread setter([&] {
        std::this_thread::sleep_for(10ms);
        {
            std::lock_guard g(lock);
            set = true;
        }
        ready.notify_all();
    });
    std::unique_lock g(lock);
    EXPECT_TRUE(ready.wait_for(g, 60s, [&] { return set; }));
    EXPECT_TRUE(g.owns_lock());
    EXPECT_FALSE(ready.wait_for(g, 1ms, [] { return false; }));
    EXPECT_EQ(ready.wait_until(g, std::chrono::steady_clock::now() + 1ms), std::cv_status::timeout);
    g.unlock();
    setter.join();
    // Released through the wait's lock: a lock of a lower rank may be taken.
    platform::TRankedMutex before(kLowest);
    std::lock_guard b(before);
    std::lock_guard again(lock);
}

}  // namespace
