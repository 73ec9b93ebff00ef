#include "foundations/helpers/command_line.h"

#include <mutex>

namespace zarvik {
namespace {
std::mutex argsLock;
std::vector<std::string> programArgs;
}  // namespace

void SetProgramArguments(int argc, const char* const* argv) {
    std::vector<std::string> args;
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
    return programArgs.empty() ? 0 : static_cast<int>(programArgs.size()) - 1;
}

}  // namespace zarvik
