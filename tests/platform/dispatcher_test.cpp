/*
 * Checks that work handed over by other threads runs on the test's main thread, which has to serve
 * the queue for that to happen. Workers block in invoke() while the main thread loops in
 * serveUntil(), whose condition reads an atomic flag the worker sets last. The prompt test sends
 * its questions along the same path, through a dispatcher and a prompt installed for the whole
 * process.
 */
#include "platform/dispatcher.h"
#include "platform/user_prompt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace std::chrono_literals;

TEST(QueueDispatcher, InvokeFromWorkerRunsOnMainThreadAndWaits) {
    platform::QueueDispatcher d;
    const auto mainId = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        d.invoke([&] { ranOn = std::this_thread::get_id(); });
        returned = true;
    });
    // The main thread must serve the queue before joining: the worker is blocked in invoke(), so
    // joining first would deadlock.
    EXPECT_TRUE(d.serveUntil([&] { return returned.load(); }, 5s));
    worker.join();
    EXPECT_EQ(ranOn, mainId);
}

TEST(QueueDispatcher, InvokeCarriesTheExceptionBack) {
    platform::QueueDispatcher d;
    std::string caught;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        try {
            d.invoke([] { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            caught = e.what();
        }
        done = true;
    });
    d.serveUntil([&] { return done.load(); }, 5s);
    worker.join();
    EXPECT_EQ(caught, "boom");
}

TEST(QueueDispatcher, InvokeOnMainThreadRunsAtOnceAndPostWaitsForTheQueue) {
    platform::QueueDispatcher d;
    int order = 0, invoked = 0, posted = 0;
    // The posted call is queued first but runs second: invoke() on the main thread bypasses the
    // queue, and runPending() then runs the one call left.
    d.post([&] { posted = ++order; });
    d.invoke([&] { invoked = ++order; });
    EXPECT_EQ(invoked, 1);
    EXPECT_EQ(posted, 0);
    EXPECT_EQ(d.runPending(), 1);
    EXPECT_EQ(posted, 2);
}

TEST(QueueDispatcher, ServeUntilTimesOutWithTheConditionFalse) {
    platform::QueueDispatcher d;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(d.serveUntil([] { return false; }, 30ms));
    EXPECT_GE(std::chrono::steady_clock::now() - t0, 30ms);
}

// A queued call that waits and serves the queue meanwhile (a disconnection
// waiting for the command thread, which waits for its event to run on the
// main thread) runs the calls queued behind it, not only those queued after
// it began.
TEST(QueueDispatcher, ACallServingTheQueueRunsTheCallsQueuedBehindIt) {
    platform::QueueDispatcher d;
    bool behindRan = false, servedInTime = false, waiterDone = false;
    d.post([&] {
        // The inner wait is shorter than the outer one, so a queue that held back the later call
        // would fail here with servedInTime false. Plain bools suffice, as everything runs on one
        // thread.
        servedInTime = d.serveUntil([&] { return behindRan; }, std::chrono::milliseconds(2000));
        waiterDone = true;
    });
    d.post([&] { behindRan = true; });
    ASSERT_TRUE(d.serveUntil([&] { return waiterDone; }, std::chrono::milliseconds(5000)));
    EXPECT_TRUE(servedInTime);
}

TEST(UserPrompt, WorkerQuestionIsAnsweredOnTheMainThreadFromTheScript) {
    platform::QueueDispatcher d;
    platform::ScriptedPrompt prompt;
    prompt.scriptAnswers({true});
    platform::setDispatcher(&d);
    platform::setUserPrompt(&prompt);
    std::atomic<int> answers{0};
    // Both start as the opposite of the expected answer, so a question that never got one fails
    // the test.
    bool first = false, second = true;
    std::thread worker([&] {
        first = platform::askYesNoOnMainThread("Continuer ?");
        second = platform::askYesNoOnMainThread("Encore ?");
        answers = 2;
    });
    d.serveUntil([&] { return answers.load() == 2; }, 5s);
    worker.join();
    // The dispatcher and the prompt are locals of this test, so the process-wide pointers are
    // cleared before they go out of scope.
    platform::setDispatcher(nullptr);
    platform::setUserPrompt(nullptr);
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);  // script exhausted: No
    EXPECT_EQ(prompt.questions(), (std::vector<std::string>{"Continuer ?", "Encore ?"}));
}
