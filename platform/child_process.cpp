/*
 * Runs another program and reports its output and how it ended. runChild spawns it, drains the
 * pipe if output is captured, then polls for its end and kills it when time is up. Reading and
 * waiting share one deadline, so time spent on output shortens the wait for the exit.
 * startDetached takes the same path with setsid as the program.
 */
#include "platform/child_process.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as "wait for ever".
int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Reads the child's output until it closes its end or the time is up.
void readUntil(int fd, Clock::time_point deadline, std::string& out) {
    char buf[512];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, millisecondsLeft(deadline));
        // After a signal the remaining time is computed afresh, so interruptions do not lengthen
        // the wait.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) out.append(buf, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR) continue;
        else return;
    }
}

enum class Reap { Ended, Running, Lost };

// Waits for the child until the deadline.
Reap reapUntil(pid_t pid, Clock::time_point deadline, int& status) {
    // The pause doubles from 1 ms and stays at 20 ms: 1, 2, 4, 8, 16, 20. Short programs are
    // noticed quickly, long ones cost few wakeups.
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return Reap::Ended;
        if (r < 0 && errno != EINTR) return Reap::Lost;  // reaped by someone else
        if (Clock::now() >= deadline) return Reap::Running;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

}  // namespace

ChildRun runChild(const std::vector<std::string>& args, const ChildOptions& options) {
    ChildRun run;
    if (args.empty()) {
        run.error = "no program given";
        return run;
    }
    // posix_spawnp wants writable char pointers. They point into these strings, which must stay
    // unchanged until the spawn is done.
    std::vector<std::string> copies = args;
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2] = {-1, -1};
    // Close-on-exec keeps the pipe out of programs started by other threads; a stray write end
    // there would delay the end of file. The dup2 copies made below do not carry the flag.
    if (options.captureOutput && ::pipe2(fds, O_CLOEXEC) != 0) {
        run.error = std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.captureOutput) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    }
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end itself, the read would never meet the end of file.
    if (options.captureOutput) ::close(fds[1]);
    // posix_spawnp returns the error number instead of setting errno.
    if (rc != 0) {
        if (options.captureOutput) ::close(fds[0]);
        run.error = args[0] + ": " + std::strerror(rc);
        return run;
    }

    const Clock::time_point deadline = Clock::now() + options.timeout;
    if (options.captureOutput) {
        // A grandchild that inherited the output keeps the pipe open, so this can last until the
        // deadline although the child has ended.
        readUntil(fds[0], deadline, run.output);
        ::close(fds[0]);
    }
    int status = 0;
    const Reap reaped = reapUntil(pid, deadline, status);
    if (reaped == Reap::Lost) {
        run.error = args[0] + ": its end could not be read (" + std::strerror(errno) + ")";
        return run;
    }
    if (reaped == Reap::Running) {
        ::kill(pid, SIGKILL);
        // SIGKILL cannot be caught, so a blocking wait is enough; it collects the child and leaves
        // no zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        run.outcome = ChildRun::Outcome::TimedOut;
        run.error = args[0] + ": no end within " + std::to_string(options.timeout.count()) + " ms";
        return run;
    }
    if (WIFEXITED(status)) {
        run.outcome = ChildRun::Outcome::Exited;
        run.exitCode = WEXITSTATUS(status);
    } else {
        run.outcome = ChildRun::Outcome::Signalled;
        run.error = args[0] + ": ended by signal " + std::to_string(WTERMSIG(status));
    }
    return run;
}

bool startDetached(const std::vector<std::string>& args) {
    if (args.empty()) return false;
    std::vector<std::string> full{"setsid", "--fork"};
    full.insert(full.end(), args.begin(), args.end());
    // The default limit of 5000 ms applies to setsid alone, and the status tested is setsid's own.
    return runChild(full).succeeded();
}

}  // namespace platform
