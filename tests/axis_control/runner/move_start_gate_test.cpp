// The move-start gate: each routine's way of taking the lock, and what runs
// when another step holds it.
#include "axis_control/runner/move_start_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace zarvik {
namespace {

// Another thread's step, held inside the gate until Let is called.
class TOtherStep {
public:
    explicit TOtherStep(TMoveStartGate& Gate) {
        thread_ = std::thread([this, &Gate] {
            Gate.Run([this] {
                inside_.set_value();
                let_.get_future().wait();
            });
        });
        inside_.get_future().wait();
    }
    void Let() {
        if (!let_done_) let_.set_value();
        let_done_ = true;
    }
    ~TOtherStep() {
        Let();
        thread_.join();
    }

private:
    std::promise<void> inside_, let_;
    bool let_done_ = false;
    std::thread thread_;
};

TEST(MoveStartGate, EachRoutineRunsItsStepUnderTheLockWhenFree) {
    TMoveStartGate gate;
    EXPECT_EQ(gate.Run([](TMoveStartGate::THeld& h) { return h.Held() ? 1 : 2; }), 1);
    EXPECT_TRUE(gate.TryRun([](TMoveStartGate::THeld& h) { EXPECT_TRUE(h.Held()); }));
    EXPECT_TRUE(gate.RunTriedOrNot([](TMoveStartGate::THeld& h) { return h.Held(); }));
    int meanwhile = 0;
    EXPECT_TRUE(gate.RunAfterMeanwhile([&] { ++meanwhile; }, [](TMoveStartGate::THeld& h) { return h.Held(); }));
    EXPECT_EQ(meanwhile, 0);
    int between = 0;
    EXPECT_TRUE(gate.RunTryingUntilTaken([&] { ++between; }, [](TMoveStartGate::THeld& h) { return h.Held(); }));
    EXPECT_EQ(between, 0);
    // A step without the handle, and a step's early release: the lock is
    // free for the next one at once.
    gate.Run([] {});
    gate.Run([](TMoveStartGate::THeld& h) {
        h.Release();
        EXPECT_FALSE(h.Held());
    });
    EXPECT_TRUE(gate.TryRun([] {}));
}

TEST(MoveStartGate, WhileAnotherStepHoldsTheLockEachRoutineDoesWhatItSays) {
    TMoveStartGate gate;
    {
        TOtherStep other(gate);
        // Tried once: the step does not run.
        bool ran = false;
        EXPECT_FALSE(gate.TryRun([&] { ran = true; }));
        EXPECT_FALSE(ran);
        // Tried once: the step runs all the same, without the lock.
        EXPECT_EQ(gate.RunTriedOrNot([](TMoveStartGate::THeld& h) { return h.Held() ? 1 : 2; }), 2);
        // Tried until got: Between runs while it is held, and may give up.
        int between = 0;
        EXPECT_THROW(gate.RunTryingUntilTaken(
                         [&] {
                             if (++between == 3) throw std::runtime_error("given up");
                         },
                         [&] { ran = true; }),
                     std::runtime_error);
        EXPECT_EQ(between, 3);
        EXPECT_FALSE(ran);
    }
    {
        // Meanwhile runs without the lock, then the step once the holder has
        // let it go.
        TOtherStep other(gate);
        std::atomic<bool> meanwhile{false};
        auto braked = std::async(std::launch::async, [&] {
            return gate.RunAfterMeanwhile([&] { meanwhile = true; },
                                          [&](TMoveStartGate::THeld& h) { return h.Held() && meanwhile.load(); });
        });
        while (!meanwhile.load()) std::this_thread::yield();
        other.Let();
        EXPECT_TRUE(braked.get());
    }
    {
        // Tried until got: the step runs once the holder has let it go.
        TOtherStep other(gate);
        std::atomic<int> between{0};
        auto pressed = std::async(std::launch::async, [&] {
            return gate.RunTryingUntilTaken([&] { ++between; }, [](TMoveStartGate::THeld& h) { return h.Held(); });
        });
        while (between.load() == 0) std::this_thread::yield();
        other.Let();
        EXPECT_TRUE(pressed.get());
    }
}

}  // namespace
}  // namespace zarvik
