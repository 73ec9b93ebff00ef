/*
 * Runs small real programs through runChild and checks how each ending is reported: a normal exit,
 * a failure to start, a time limit or a signal. Output is captured through the options that
 * capturing() builds, whose ten-second default keeps a stuck child from hanging the tests. The
 * cases rely on common Unix tools such as sh, printf, cat and sleep being on the path.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <chrono>

using platform::ChildOptions;
using platform::ChildRun;
using platform::runChild;

namespace {

ChildOptions capturing(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    ChildOptions o;
    o.captureOutput = true;
    o.timeout = timeout;
    return o;
}

}  // namespace

TEST(ChildProcess, ExitStatusAndOutputComeBack) {
    const ChildRun ok = runChild({"sh", "-c", "echo out; echo err >&2; exit 0"}, capturing());
    EXPECT_TRUE(ok.succeeded());
    // Both streams arrive in one string, in the order the shell wrote them.
    EXPECT_EQ(ok.output, "out\nerr\n");

    const ChildRun failed = runChild({"sh", "-c", "exit 3"}, capturing());
    EXPECT_EQ(failed.outcome, ChildRun::Outcome::Exited);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_FALSE(failed.succeeded());
}

// Each argument reaches the program as it stands: no shell reads it.
TEST(ChildProcess, ArgumentsAreNeverInterpreted) {
    const std::string hostile = "$(touch /tmp/never) ; `id` | *";
    const ChildRun r = runChild({"printf", "%s", hostile}, capturing());
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.output, hostile);
}

TEST(ChildProcess, AMissingProgramIsNotStarted) {
    const ChildRun r = runChild({"zarvik-no-such-program"}, capturing());
    EXPECT_EQ(r.outcome, ChildRun::Outcome::NotStarted);
    EXPECT_NE(r.error.find("zarvik-no-such-program"), std::string::npos) << r.error;
    // An empty command line names no program and ends the same way.
    EXPECT_EQ(runChild({}).outcome, ChildRun::Outcome::NotStarted);
}

TEST(ChildProcess, AProgramRunningPastItsLimitIsKilled) {
    const auto t0 = std::chrono::steady_clock::now();
    const ChildRun r = runChild({"sleep", "30"}, capturing(std::chrono::milliseconds(100)));
    EXPECT_EQ(r.outcome, ChildRun::Outcome::TimedOut);
    // The sleep would last 30 s, so returning within 10 s shows the child was ended early.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));

    // The shell kills itself here, which must be told apart from a kill at the time limit.
    const ChildRun killed = runChild({"sh", "-c", "kill -KILL $$"}, capturing());
    EXPECT_EQ(killed.outcome, ChildRun::Outcome::Signalled);
}

TEST(ChildProcess, TheStandardInputIsEmpty) {
    // With no arguments cat ends only at end of input, so an open standard input would run into
    // the limit.
    const ChildRun r = runChild({"cat"}, capturing());
    EXPECT_TRUE(r.succeeded());
    EXPECT_EQ(r.output, "");
}

// The detached program outlives the call; the call itself returns at once.
TEST(ChildProcess, ADetachedProgramIsNotWaitedFor) {
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_TRUE(platform::startDetached({"sleep", "2"}));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
}
