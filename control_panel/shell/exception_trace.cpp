#include "control_panel/shell/exception_trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace zarvik {
namespace {

constexpr int kMaxFrames = 64;

std::atomic<bool> tracking{false};

struct ThrowStack {
    void* frames[kMaxFrames];
    int count = 0;
};
thread_local ThrowStack lastThrow;

using CxaThrow = void (*)(void*, std::type_info*, void (*)(void*));

CxaThrow RealCxaThrow() {
    static const CxaThrow real = reinterpret_cast<CxaThrow>(dlsym(RTLD_NEXT, "__cxa_throw"));
    return real;
}

std::string FrameLine(void* address) {
    Dl_info info{};
    char line[512];
    if (dladdr(address, &info) == 0) {
        std::snprintf(line, sizeof line, "?");
        return line;
    }
    const auto addr = reinterpret_cast<std::uintptr_t>(address);
    const auto moduleOffset = addr - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    if (!info.dli_sname) {
        std::snprintf(line, sizeof line, "? [+0x%zx]", static_cast<std::size_t>(moduleOffset));
        return line;
    }
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status),
                                                          &std::free);
    const char* name = status == 0 && demangled ? demangled.get() : info.dli_sname;
    const auto inFunction = addr - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
    std::snprintf(line, sizeof line, "%.400s + 0x%zx [+0x%zx]", name, static_cast<std::size_t>(inFunction),
                  static_cast<std::size_t>(moduleOffset));
    return line;
}

}  // namespace

void StartExceptionStackTracking() {
    RealCxaThrow();
    tracking = true;
}
void StopExceptionStackTracking() { tracking = false; }
bool ExceptionStackTrackingOn() { return tracking; }

std::vector<std::string> LastExceptionStackLines() {
    std::vector<std::string> lines;
    if (!tracking) return lines;
    // Frame 0 is the throw hook itself.
    for (int i = 1; i < lastThrow.count; ++i) lines.push_back(FrameLine(lastThrow.frames[i]));
    return lines;
}

}  // namespace zarvik

// Every throw of the program passes here first: the stack is noted, then the
// run time's own throw goes on as usual.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* thrownException, std::type_info* type, void (*destructor)(void*)) {
    if (zarvik::tracking.load(std::memory_order_relaxed)) {
        zarvik::lastThrow.count = backtrace(zarvik::lastThrow.frames, zarvik::kMaxFrames);
    }
    zarvik::RealCxaThrow()(thrownException, type, destructor);
    std::abort();
}
}  // namespace __cxxabiv1
