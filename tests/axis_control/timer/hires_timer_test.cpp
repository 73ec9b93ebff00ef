#include "axis_control/timer/hires_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundations/logs/event_log.h"
#include "foundations/records/mount_records.h"
#include "platform/dispatcher.h"

#include <sys/prctl.h>
#include <sys/utsname.h>

namespace zarvik {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

template <class Pred>
bool waitFor(Pred pred, std::chrono::milliseconds limit = 2000ms) {
    const auto end = Clock::now() + limit;
    while (!pred()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Counts calls and the largest number of handlers running at once.
struct Probe {
    std::atomic<int> calls{0};
    std::atomic<int> inside{0};
    std::atomic<int> maxInside{0};
    void enter() {
        ++calls;
        const int now = ++inside;
        int seen = maxInside.load();
        while (now > seen && !maxInside.compare_exchange_weak(seen, now)) {
        }
    }
    void leave() { --inside; }
};

TEST(HiResTimer, OpensOnlyWithHandlerPositiveIntervalAndEnabled) {
    Probe p;
    THiResTimer t("t");
    t.SetInterval(5);
    t.SetEnabled(true);  // no handler yet
    EXPECT_FALSE(t.IsRunning());
    t.SetOnTimer([&](THiResTimer&) { p.enter(), p.leave(); });
    EXPECT_FALSE(t.IsRunning()) << "storing a handler must not open the timer";
    t.SetEnabled(false);
    t.SetEnabled(true);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_TRUE(waitFor([&] { return p.calls >= 3; }));

    for (int interval : {0, -5}) {
        t.SetInterval(interval);
        EXPECT_FALSE(t.IsRunning()) << interval;
        const int before = p.calls;
        std::this_thread::sleep_for(20ms);
        EXPECT_EQ(p.calls, before) << interval;
    }
}

TEST(HiResTimer, NegativeResolutionFailsTheOpenAndLeavesItClosed) {
    THiResTimer t;
    t.SetOnTimer([](THiResTimer&) {});
    t.SetInterval(5);
    t.SetResolution(-1);
    EXPECT_THROW(t.SetEnabled(true), std::range_error);
    EXPECT_FALSE(t.IsRunning());
    t.SetResolution(1);
    EXPECT_TRUE(t.IsRunning());
}

TEST(HiResTimer, OverrunIsNotReenteredAndMissedTicksCollapseOntoTheGrid) {
    constexpr auto period = 10ms;
    Probe p;
    std::mutex m;
    std::vector<Clock::time_point> scheduled, started;
    THiResTimer t;
    t.SetInterval(10);
    t.SetOnTimer([&](THiResTimer& sender) {
        p.enter();
        {
            std::lock_guard g(m);
            scheduled.push_back(sender.ScheduledTime());
            started.push_back(Clock::now());
        }
        if (p.calls == 1) std::this_thread::sleep_for(3 * period + 5ms);
        p.leave();
    });
    t.SetEnabled(true);
    ASSERT_TRUE(waitFor([&] { return p.calls >= 4; }));
    t.SetEnabled(false);

    std::lock_guard g(m);
    EXPECT_EQ(p.maxInside, 1);
    // The ticks missed during the overrun (three, or more on a slow machine)
    // give one call, for the latest of them: a jump of whole periods.
    const auto jump = scheduled[1] - scheduled[0];
    EXPECT_GE(jump, 3 * period);
    EXPECT_EQ(jump % period, std::chrono::nanoseconds(0));
    // After it the period resumes on the original grid, never ahead of time.
    EXPECT_EQ(scheduled[2] - scheduled[1], period);
    EXPECT_EQ(scheduled[3] - scheduled[2], period);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_GE(started[i], scheduled[i]) << i;
}

TEST(HiResTimer, HandlerExceptionIsSwallowedAndTheNextTickRunsAgain) {
    std::atomic<int> calls{0};
    THiResTimer t("throwing");
    t.SetInterval(2);
    t.SetOnTimer([&](THiResTimer&) {
        ++calls;
        if (calls % 2) throw std::runtime_error("handler failure");
        throw 42;  // not even a std::exception
    });
    t.SetEnabled(true);
    EXPECT_TRUE(waitFor([&] { return calls >= 4; }));
    EXPECT_TRUE(t.IsRunning());
}

TEST(HiResTimer, HandlerDisablingItsOwnTimerEndsTheWorkerWithoutDeadlock) {
    std::atomic<int> calls{0};
    THiResTimer t;
    t.SetInterval(2);
    t.SetOnTimer([&](THiResTimer& sender) {
        if (++calls == 3) sender.SetEnabled(false);
    });
    t.SetEnabled(true);
    ASSERT_TRUE(waitFor([&] { return !t.IsRunning(); }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(calls, 3);
    EXPECT_FALSE(t.Enabled());
    // Re-enabling from outside starts a fresh worker (and joins the ended one).
    calls = 0;
    t.SetEnabled(true);
    EXPECT_TRUE(waitFor([&] { return calls >= 3 && !t.IsRunning(); }));
}

TEST(HiResTimer, HandlerChangingItsOwnIntervalIsNotReenteredByTheNewWorker) {
    Probe p;
    THiResTimer t;
    t.SetInterval(3);
    t.SetOnTimer([&](THiResTimer& sender) {
        p.enter();
        if (p.calls == 1) {
            sender.SetInterval(1);  // new worker starts while we are still inside
            std::this_thread::sleep_for(20ms);
        }
        p.leave();
    });
    t.SetEnabled(true);
    ASSERT_TRUE(waitFor([&] { return p.calls >= 10; }));
    t.SetEnabled(false);
    EXPECT_EQ(p.maxInside, 1);
    EXPECT_EQ(t.Interval(), 1);
}

TEST(HiResTimer, IntervalChangeOfARunningTimerTakesEffectAtOnce) {
    std::atomic<int> calls{0};
    THiResTimer t;
    t.SetInterval(60'000);
    t.SetOnTimer([&](THiResTimer&) { ++calls; });
    t.SetEnabled(true);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(calls, 0);
    t.SetInterval(2);
    EXPECT_TRUE(t.IsRunning());
    EXPECT_TRUE(waitFor([&] { return calls >= 5; }));
}

TEST(HiResTimer, ClearingTheHandlerWaitsForTheRunningCallAndStops) {
    std::atomic<bool> inside{false}, finished{false};
    THiResTimer t;
    t.SetInterval(1);
    t.SetOnTimer([&](THiResTimer&) {
        inside = true;
        std::this_thread::sleep_for(30ms);
        finished = true;
    });
    t.SetEnabled(true);
    ASSERT_TRUE(waitFor([&] { return inside.load(); }));
    t.SetOnTimer(nullptr);
    EXPECT_TRUE(finished) << "the close returned while the handler was still running";
    EXPECT_FALSE(t.Enabled());
    EXPECT_FALSE(t.IsRunning());
    EXPECT_FALSE(t.HasOnTimer());
}

// A close from another thread meets a handler that disables its own timer.
TEST(HiResTimer, OutsideCloseRacingASelfDisableDoesNotDeadlock) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> inside{false};
        THiResTimer t;
        t.SetInterval(1);
        t.SetOnTimer([&](THiResTimer& sender) {
            inside = true;
            std::this_thread::sleep_for(std::chrono::microseconds(200 * (round % 5)));
            sender.SetEnabled(false);
        });
        t.SetEnabled(true);
        ASSERT_TRUE(waitFor([&] { return inside.load(); }));
        t.SetInterval(2 + round);
        ASSERT_TRUE(waitFor([&] { return !t.IsRunning(); })) << round;
        EXPECT_FALSE(t.Enabled());
    }
}

// The handler waits for the main thread while the main thread closes the timer.
TEST(HiResTimer, CloseOnTheMainThreadServesTheHandlersInvoke) {
    platform::QueueDispatcher mainQueue;
    platform::setDispatcher(&mainQueue);
    std::atomic<int> served{0};
    {
        THiResTimer t;
        t.SetInterval(1);
        t.SetOnTimer([&](THiResTimer&) { platform::dispatcher().invoke([&] { ++served; }); });
        t.SetEnabled(true);
        ASSERT_TRUE(mainQueue.serveUntil([&] { return served >= 2; }, 2000ms));
        t.SetEnabled(false);  // would hang if the close did not serve the queue
        EXPECT_FALSE(t.IsRunning());
    }
    platform::setDispatcher(nullptr);
}

// A real-time level refused (a user without the right): the timers still
// tick, at the best level the system gives, and the refusal is logged once
// however many threads asked and stays known for the window to show.
TEST(HiResTimer, ARefusedRealTimePriorityIsLoggedOnceAndTicksGoOn) {
    {
        std::lock_guard g(ProcessRecordsLock());
        GeneralParameters.DoLogFile = true;
        PublishRecords();
    }
    SetLogWindowExists(true);
    TakeQueuedLogLines();
    RefuseRealTimePriorityForTests(true);
    EXPECT_FALSE(RealTimePriorityRefused());
    Probe p;
    THiResTimer a("a"), b("b");
    b.TimerTHPriority = TThreadPriority::tpTimeCritical;
    for (THiResTimer* t : {&a, &b}) {
        t->SetInterval(5);
        t->SetOnTimer([&](THiResTimer&) { p.enter(), p.leave(); });
        t->SetEnabled(true);
    }
    EXPECT_TRUE(waitFor([&] { return p.calls >= 6; }));
    a.SetEnabled(false);
    b.SetEnabled(false);
    EXPECT_TRUE(RealTimePriorityRefused());
    int told = 0;
    for (const TMesslog& m : TakeQueuedLogLines())
        if (m.message.find("Priorité temps réel refusée") != std::string::npos) ++told;
    EXPECT_EQ(told, 1);
    RefuseRealTimePriorityForTests(false);
    SetLogWindowExists(false);
}

// Refused a real-time level, a timing thread asks for a short slice in the
// ordinary class (any user may): the scheduler lets it in as soon as it
// wakes rather than after the slice of a busy thread. Its sleeps end on
// time too: an ordinary thread's timers may fire up to 50 us late (the
// timer slack), a real-time one's never.
TEST(HiResTimer, ARefusedRealTimePriorityTakesAShortSliceAndNoTimerSlack) {
    // Slices of the thread's choosing came with Linux 6.12.
    utsname u{};
    int major = 0, minor = 0;
    if (uname(&u) != 0 || std::sscanf(u.release, "%d.%d", &major, &minor) != 2 || major * 100 + minor < 612)
        GTEST_SKIP() << "no custom slices on this kernel";
    RefuseRealTimePriorityForTests(true);
    std::uint64_t before = 0, after = 0;
    int slackBefore = 0, slackAfter = 0;
    std::thread([&] {
        before = CurrentThreadSliceNs();
        slackBefore = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
        EXPECT_FALSE(SetCurrentThreadPriority(TThreadPriority::tpHighest));
        after = CurrentThreadSliceNs();
        slackAfter = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    }).join();
    RefuseRealTimePriorityForTests(false);
    EXPECT_NE(before, kShortSliceNs);
    EXPECT_EQ(after, kShortSliceNs);
    EXPECT_GT(slackBefore, 1);
    EXPECT_EQ(slackAfter, 1);
}

}  // namespace
}  // namespace zarvik
