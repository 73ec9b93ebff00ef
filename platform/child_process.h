#pragma once
// Starting another program: an argument vector handed to posix_spawn (no
// shell, so no argument can become a command, and no fork of this threaded
// process), its standard input on /dev/null, a bounded wait and its exit
// status. A program still running at the end of the wait is killed.
#include <chrono>
#include <string>
#include <vector>

namespace platform {

struct ChildRun {
    enum class Outcome {
        Exited,      // exitCode holds its status
        Signalled,   // ended by a signal
        TimedOut,    // still running at the limit: killed
        NotStarted,  // no such program, or the spawn failed (error says why)
    };
    Outcome outcome = Outcome::NotStarted;
    int exitCode = -1;
    std::string output;  // standard output and error together, when captured
    std::string error;

    bool succeeded() const { return outcome == Outcome::Exited && exitCode == 0; }
};

struct ChildOptions {
    std::chrono::milliseconds timeout{5000};
    // Otherwise the program writes where this process does.
    bool captureOutput = false;
};

// args[0] is the program, looked up in PATH unless it holds a '/'.
ChildRun runChild(const std::vector<std::string>& args, const ChildOptions& options = {});

// Starts a program that may run for as long as it likes (a file manager) and
// returns without waiting for it: setsid(1) starts it in a session of its own
// and exits at once, so nothing is left for this process to reap. True when
// the start succeeded.
bool startDetached(const std::vector<std::string>& args);

}  // namespace platform
