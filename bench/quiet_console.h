#pragma once
// The command thread writes its console trace straight to the standard
// output; while one of these lives, that output goes nowhere, so a benchmark
// program's output stays its table of figures. A benchmark prints nothing
// while it runs: its row comes after, once the output is back.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace zarvik::bench {

class QuietConsole {
public:
    QuietConsole() {
        Flush();
        saved_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDOUT_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietConsole() {
        Flush();
        if (saved_ < 0) return;
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietConsole(const QuietConsole&) = delete;
    QuietConsole& operator=(const QuietConsole&) = delete;

private:
    static void Flush() {
        std::cout.flush();
        std::fflush(stdout);
    }
    int saved_ = -1;
};

}  // namespace zarvik::bench
