#include "platform/ranked_mutex.h"

#if ZARVIK_LOCK_RANKS

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::lock_rank_check {

namespace {

struct THeld {
    const void* Lock;
    const TLockRank* Rank;
    const void* Where;
};

// Deeper than any nesting of the program (it holds at most a handful).
constexpr int kMaxHeld = 64;
thread_local THeld held[kMaxHeld];
thread_local int heldCount = 0;

void Write(const std::string& Text) {
    std::fwrite(Text.data(), 1, Text.size(), stderr);
}

// "function at file:line" of a code address, through addr2line when the
// program's debug information has it, else the object file and offset.
std::string Place(const void* Where) {
    Dl_info info{};
    if (Where == nullptr || dladdr(Where, &info) == 0 || info.dli_fname == nullptr) return "an unknown place";
    // A return address: the call is the byte before it.
    const auto address = reinterpret_cast<std::uintptr_t>(Where) - 1;
    const auto offset = address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%jx", static_cast<std::uintmax_t>(offset));
    std::string place = std::string(info.dli_fname) + "+" + hex;
    const std::string command = "addr2line -C -f -i -e '" + std::string(info.dli_fname) + "' " + hex + " 2>/dev/null";
    if (FILE* p = popen(command.c_str(), "r")) {
        std::string out;
        char line[1024];
        while (std::fgets(line, sizeof line, p) != nullptr) out += std::string("      ") + line;
        if (pclose(p) == 0 && !out.empty()) place += "\n" + out;
    }
    return place;
}

[[noreturn]] void Fail(const THeld& Held, const TLockRank& Rank, const void* Where) {
    Write("lock order fault: taking " + std::string(Rank.Name) + " (rank " + std::to_string(Rank.Rank) +
          ") while this thread holds " + std::string(Held.Rank->Name) + " (rank " +
          std::to_string(Held.Rank->Rank) + "), whose rank is not below it\n");
    Write("  " + std::string(Rank.Name) + " asked for at " + Place(Where) + "\n");
    Write("  " + std::string(Held.Rank->Name) + " taken at " + Place(Held.Where) + "\n");
    Write("  locks this thread holds, first taken first:\n");
    for (int i = 0; i < heldCount; ++i)
        Write("    " + std::string(held[i].Rank->Name) + " (rank " + std::to_string(held[i].Rank->Rank) + ")\n");
    Write("  stack of the take:\n");
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    std::fflush(stderr);
    std::abort();
}

}  // namespace

void BeforeTake(const TLockRank& Rank, const void* Lock, bool Recursive, const void* Where) {
    if (Recursive) {
        for (int i = 0; i < heldCount; ++i)
            if (held[i].Lock == Lock) return;
    }
    for (int i = 0; i < heldCount; ++i)
        if (held[i].Rank->Rank >= Rank.Rank) Fail(held[i], Rank, Where);
}

void Taken(const TLockRank& Rank, const void* Lock, const void* Where) {
    if (heldCount == kMaxHeld) {
        Write("lock order check: more than " + std::to_string(kMaxHeld) + " locks held at once, taking " +
              Rank.Name + "\n");
        std::abort();
    }
    held[heldCount++] = THeld{Lock, &Rank, Where};
}

void Released(const void* Lock) {
    // Most often the last one taken; a recursive lock's latest entry goes first.
    for (int i = heldCount - 1; i >= 0; --i) {
        if (held[i].Lock == Lock) {
            for (int j = i + 1; j < heldCount; ++j) held[j - 1] = held[j];
            --heldCount;
            return;
        }
    }
}

}  // namespace platform::lock_rank_check

#endif
