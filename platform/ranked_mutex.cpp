#include "platform/ranked_mutex.h"

#include "platform/lock_order_faults.h"

#include <atomic>

namespace platform::lock_rank_check {

namespace {
std::atomic<TFaultReaction> reaction{TFaultReaction::ReportAndGoOn};
std::atomic<TFaultReport> report{nullptr};
}  // namespace

void SetFaultReaction(TFaultReaction Reaction) { reaction.store(Reaction); }
TFaultReaction FaultReaction() { return reaction.load(); }
void SetFaultReport(TFaultReport Report) { report.store(Report); }

}  // namespace platform::lock_rank_check

#if ZARVIK_LOCK_RANKS

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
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
// Set while this thread writes a fault the program goes on after: the
// report's own locks (the log's) are not checked, so a report never reports
// itself.
thread_local bool reporting = false;

void Write(const std::string& Text) {
    std::fwrite(Text.data(), 1, Text.size(), stderr);
}

// The object file and offset of a code address, as addr2line takes them.
std::string ObjectAndOffset(const void* Where, std::string& Object, std::string& Offset) {
    Dl_info info{};
    if (Where == nullptr || dladdr(Where, &info) == 0 || info.dli_fname == nullptr) return "an unknown place";
    // A return address: the call is the byte before it.
    const auto address = reinterpret_cast<std::uintptr_t>(Where) - 1;
    const auto offset = address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%jx", static_cast<std::uintmax_t>(offset));
    Object = info.dli_fname;
    Offset = hex;
    std::string place = Object + "+" + Offset;
    if (info.dli_sname != nullptr) place += " (" + std::string(info.dli_sname) + ")";
    return place;
}

// "function at file:line" of a code address, through addr2line when the
// program's debug information has it, else the object file and offset. It
// starts a process: only for a fault that stops the program.
std::string ResolvedPlace(const void* Where) {
    std::string object, offset;
    std::string place = ObjectAndOffset(Where, object, offset);
    if (object.empty()) return place;
    const std::string command = "addr2line -C -f -i -e '" + object + "' " + offset + " 2>/dev/null";
    if (FILE* p = popen(command.c_str(), "r")) {
        std::string out;
        char line[1024];
        while (std::fgets(line, sizeof line, p) != nullptr) out += std::string("      ") + line;
        if (pclose(p) == 0 && !out.empty()) place += "\n" + out;
    }
    return place;
}

// The object file and offset only: the thread going on may hold a drive's
// link, and a process started to name the function would keep it that long.
std::string QuickPlace(const void* Where) {
    std::string object, offset;
    return ObjectAndOffset(Where, object, offset);
}

std::string FaultText(const THeld& Held, const TLockRank& Rank, const void* Where,
                      std::string (*Place)(const void*)) {
    std::string text = "lock order fault: taking " + std::string(Rank.Name) + " (rank " + std::to_string(Rank.Rank) +
                       ") while this thread holds " + std::string(Held.Rank->Name) + " (rank " +
                       std::to_string(Held.Rank->Rank) + "), whose rank is not below it\n";
    text += "  " + std::string(Rank.Name) + " asked for at " + Place(Where) + "\n";
    text += "  " + std::string(Held.Rank->Name) + " taken at " + Place(Held.Where) + "\n";
    text += "  locks this thread holds, first taken first:\n";
    for (int i = 0; i < heldCount; ++i)
        text += "    " + std::string(held[i].Rank->Name) + " (rank " + std::to_string(held[i].Rank->Rank) + ")\n";
    return text;
}

[[noreturn]] void Stop(const THeld& Held, const TLockRank& Rank, const void* Where) {
    Write(FaultText(Held, Rank, Where, &ResolvedPlace));
    Write("  stack of the take:\n");
    void* frames[64];
    const int n = backtrace(frames, 64);
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    std::fflush(stderr);
    std::abort();
}

// The faults already written, each once: the same take repeats with every
// tick that runs it, and the log would fill with it.
struct TFaultSeen {
    const TLockRank* Rank;
    const void* Where;
    const TLockRank* Held;
};
constexpr int kMaxSeen = 256;
std::mutex seenLock;  // a plain mutex: not a lock of the program's order
TFaultSeen seen[kMaxSeen];
int seenCount = 0;
bool seenFull = false;

// True the first time this fault is met (and when too many were met to tell).
bool FirstTime(const TLockRank* Rank, const void* Where, const TLockRank* Held) {
    std::lock_guard g(seenLock);
    for (int i = 0; i < seenCount; ++i)
        if (seen[i].Rank == Rank && seen[i].Where == Where && seen[i].Held == Held) return false;
    if (seenCount == kMaxSeen) {
        if (seenFull) return false;
        seenFull = true;
        return true;
    }
    seen[seenCount++] = TFaultSeen{Rank, Where, Held};
    return true;
}

void ReportAndGoOn(const std::string& Text) {
    const std::string full = Text + "  the program goes on (this fault is written once)\n";
    reporting = true;
    Write(full);
    std::fflush(stderr);
    if (const TFaultReport r = report.load()) {
        try {
            r(full);
        } catch (...) {
        }
    }
    reporting = false;
}

void Fault(const THeld& Held, const TLockRank& Rank, const void* Where) {
    if (reaction.load() == TFaultReaction::Stop) Stop(Held, Rank, Where);
    if (!FirstTime(&Rank, Where, Held.Rank)) return;
    std::string text = FaultText(Held, Rank, Where, &QuickPlace);
    text += "  (addr2line -C -f -i -e OBJECT OFFSET names the function and line of a place)\n";
    ReportAndGoOn(text);
}

}  // namespace

void BeforeTake(const TLockRank& Rank, const void* Lock, bool Recursive, const void* Where) {
    if (reporting) return;
    if (Recursive) {
        for (int i = 0; i < heldCount; ++i)
            if (held[i].Lock == Lock) return;
    }
    for (int i = 0; i < heldCount; ++i) {
        if (held[i].Rank->Rank >= Rank.Rank) {
            Fault(held[i], Rank, Where);
            return;
        }
    }
}

void Taken(const TLockRank& Rank, const void* Lock, const void* Where) {
    if (heldCount == kMaxHeld) {
        const std::string text = "lock order check: more than " + std::to_string(kMaxHeld) +
                                 " locks held at once, taking " + Rank.Name + "\n";
        if (reaction.load() == TFaultReaction::Stop) {
            Write(text);
            std::abort();
        }
        // Not recorded: its release finds nothing to remove.
        if (!reporting && FirstTime(&Rank, nullptr, nullptr)) ReportAndGoOn(text);
        return;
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
