/*
 * Holds one process-wide copy of the argument list behind a lock. SetProgramArguments replaces the
 * whole list; ParamStr and ParamCount read it, answering "" and 0 until it is set.
 */
#include "foundations/helpers/command_line.h"

#include <mutex>

#include "platform/ranked_mutex.h"

namespace platform::lock_rank {
extern const TLockRank ProgramArguments;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik {
namespace {
platform::TRankedMutex argsLock{platform::lock_rank::ProgramArguments};
std::vector<std::string> programArgs;
}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // A null entry becomes "", as a std::string cannot be built from a null pointer.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    SetProgramArguments(std::move(args));
}

void SetProgramArguments(std::vector<std::string> args) {
    std::lock_guard g(argsLock);
    programArgs = std::move(args);
}

std::string ParamStr(int i) {
    std::lock_guard g(argsLock);
    if (i < 0 || static_cast<std::size_t>(i) >= programArgs.size()) return {};
    return programArgs[static_cast<std::size_t>(i)];
}

int ParamCount() {
    std::lock_guard g(argsLock);
    // Item 0 is not counted; the test keeps an empty list from giving −1.
    return programArgs.empty() ? 0 : static_cast<int>(programArgs.size()) - 1;
}

}  // namespace zarvik
