/*
 * Checks what the process learns from its surroundings: whether it is being traced, where
 * documents go, what time it is and how decimals are written. Tracing is tested both on sample
 * status text and on a live forked child. The environment variable and the clock source are put
 * back after use, since later tests share the process.
 */
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/process_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(ProcessInfo, TracerPidParsing) {
    EXPECT_FALSE(platform::tracerPidIsSet("Name:\tx\nTracerPid:\t0\nUid:\t0\n"));
    EXPECT_TRUE(platform::tracerPidIsSet("Name:\tx\nTracerPid:\t4242\n"));
    EXPECT_FALSE(platform::tracerPidIsSet("Name:\tx\n"));
    EXPECT_FALSE(platform::tracerPidIsSet("TracerPid:\tgarbage\n"));
}

TEST(ProcessInfo, NoTracerInAPlainTestRun) {
    // Under a debugger this would be true; CI runs without one.
    if (platform::isTracerAttached()) GTEST_SKIP() << "running under a tracer";
    EXPECT_FALSE(platform::isTracerAttached());
}

TEST(ProcessInfo, ATracedChildSeesItsTracer) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        // This makes the parent the child's tracer. Exit status 3 tells the parent that the system
        // refused, so the test is skipped and not failed.
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) _exit(3);
        char r = platform::isTracerAttached() ? 1 : 0;
        (void)!write(pipeFds[1], &r, 1);
        // _exit ends the child at once, without running the test framework's exit handlers a
        // second time.
        _exit(0);
    }
    // The parent must close its write end, or read() would wait for ever if the child left without
    // writing.
    close(pipeFds[1]);
    char r = 2;
    ssize_t n = read(pipeFds[0], &r, 1);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "ptrace not permitted here";
    ASSERT_EQ(n, 1);
    EXPECT_EQ(r, 1);
}

TEST(Paths, FollowTheXdgVariables) {
    const char* oldDocs = std::getenv("XDG_DOCUMENTS_DIR");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    const std::string saved = oldDocs ? oldDocs : "";
    setenv("XDG_DOCUMENTS_DIR", "/tmp/zz_docs", 1);
    EXPECT_EQ(platform::documentsDir(), std::filesystem::path("/tmp/zz_docs"));
    // An empty variable counts as unset and gives the default under the home directory.
    setenv("XDG_DOCUMENTS_DIR", "", 1);
    EXPECT_EQ(platform::documentsDir(), platform::homeDir() / "Documents");
    if (oldDocs) setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1); else unsetenv("XDG_DOCUMENTS_DIR");
}

TEST(Clock, InstalledSourceIsUsedAndRestored) {
    using namespace std::chrono;
    const platform::UtcTimePoint fixed{seconds(1'000'000'000)};
    {
        platform::ScopedUtcSource s([&] { return fixed; });
        EXPECT_EQ(platform::utcNow(), fixed);
    }
    // The fixed time lies in 2001, so the real clock must be more than a year past it once the
    // scope has ended.
    EXPECT_GT(platform::utcNow(), fixed + hours(24 * 365));
}

#include "platform/numeric_locale.h"

#include <clocale>
#include <cstdio>
#include <sstream>

TEST(NumericLocale, DecimalSeparatorIsAlwaysADot) {
    platform::forceDotDecimalSeparator();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%1.2f", 1.5);
    EXPECT_STREQ(buf, "1.50");
    std::ostringstream os;
    os << 2.25;
    EXPECT_EQ(os.str(), "2.25");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}
