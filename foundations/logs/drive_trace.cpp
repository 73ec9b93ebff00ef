/*
 * Writes drive traffic to two log files, each with its own lock, file name and previous-line
 * reference, kept together in one DriveTraceState. PMDLog_Write and PMDLog_WriteSpecial first run
 * PMDLog_StartUnit, then build the line under their lock from the clock, the tick counter and the
 * thread. Special lines go straight to their file. Main lines do the same or gather in
 * PMDTraceBuffer, which DumpLocked empties when it is full, on PMDLog_FlushBuffer or at exit.
 */
#include "foundations/logs/drive_trace.h"

#include "foundations/helpers/printf_text.h"
#include "foundations/logs/log_file_io.h"
#include "foundations/logs/log_folder.h"
#include "foundations/logs/log_texts.h"
#include "platform/ranked_mutex.h"

#include <mutex>

namespace platform::lock_rank {
extern const TLockRank LogDriveTrace;  // its row: platform/lock_ranks.cpp
extern const TLockRank LogDriveSpecialTrace;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik {

std::atomic<bool> PMDLogEnabled{false};
std::atomic<bool> PMDLogBuffered{false};

namespace {

// Log date-times count in days, so a difference of 1/86400 gives 1000 ms.
constexpr double kMillisecondsPerDay = 24.0 * 3600.0 * 1000.0;

// Counter and time of the last line of one trace, read and replaced under that trace's lock once
// the unit has started.
struct PreviousLine {
    std::int64_t counter = 0;
    LogDateTime time = 0.0;
};

struct DriveTraceState {
    std::once_flag started;
    // Both names are set inside call_once and not changed afterwards, which is why they are read
    // without a lock.
    std::string traceFileName;
    std::string specialTraceFileName;

    platform::TRankedMutex PMDTraceLock{platform::lock_rank::LogDriveTrace};
    PreviousLine previous;
    std::int64_t previousThread = 0;
    // Lines wait here without their line end; JoinedLines adds it. Guarded by PMDTraceLock.
    std::vector<std::string> PMDTraceBuffer;

    platform::TRankedMutex PMDSpecialTraceLock{platform::lock_rank::LogDriveSpecialTrace};
    PreviousLine previousSpecial;
};

// Never destroyed: a trace written while static objects are torn down at exit
// still finds its locks and names.
DriveTraceState& State() {
    static auto* state = new DriveTraceState;
    return *state;
}

// Ticks and milliseconds since the previous line of one trace, which then
// becomes this one.
struct SincePrevious {
    long long ticks;
    double ms;
};
// The caller holds the lock of the trace that owns `previous`; otherwise two lines could measure
// from the same reference. Ticks come from the counter and milliseconds from the date-time, so the
// two figures are independent readings.
SincePrevious CountsSince(PreviousLine& previous, LogDateTime now) {
    const std::int64_t counter = PerformanceCounter();
    const SincePrevious since{static_cast<long long>(counter - previous.counter),
                              (now - previous.time) * kMillisecondsPerDay};
    previous.counter = counter;
    previous.time = now;
    return since;
}

std::string JoinedLines(const std::vector<std::string>& lines) {
    std::size_t size = 0;
    // Sums the sizes first, so that joining a full buffer does not regrow the text again and
    // again.
    for (const auto& l : lines) size += l.size() + kLogLineEnd.size();
    std::string text;
    text.reserve(size);
    for (const auto& l : lines) {
        text += l;
        text += kLogLineEnd;
    }
    return text;
}

// Called with PMDTraceLock held (or with no other thread left at exit).
void DumpLocked(std::vector<std::string>& buffer) noexcept {
    try {
        if (!buffer.empty()) AppendTextToFile(LogDirectory() + State().traceFileName, JoinedLines(buffer));
    } catch (...) {
    }
    // Done after a failed write too: those lines are lost, but the buffer cannot grow without end.
    buffer.clear();
}

// The unit's end: lines still held in buffer mode reach the file.
struct DumpAtExit {
    // Runs while static objects are destroyed; it can still flush because State is never
    // destroyed.
    ~DumpAtExit() {
        if (PMDLogBuffered.load()) PMDLog_FlushBuffer();
    }
} dumpAtExit;

}  // namespace

void PMDLog_StartUnit() {
    DriveTraceState& s = State();
    // A thread that arrives during the first run waits for it, so no line is written under an
    // empty file name. If the run throws, the next call tries again.
    std::call_once(s.started, [&s] {
        s.traceFileName = "Zarvik_" + UTCFileStamp() + "_PMD_LogFile.log";
        s.specialTraceFileName = "Zarvik_" + UTCFileStamp() + "_PMD_LogFile_Spe.log";
        const LogDateTime now = TraceNowUTC();
        const std::int64_t counter = PerformanceCounter();
        s.previous = {counter, now};
        s.previousSpecial = {counter, now};
        s.previousThread = CurrentThreadId();
    });
}

void PMDLog_Write(const std::string& text) {
    // Tested before any other work, so a trace that is off costs one atomic read and takes no
    // lock.
    if (!PMDLogEnabled.load(std::memory_order_relaxed)) return;
    try {
        PMDLog_StartUnit();
        DriveTraceState& s = State();
        // Held from the clock reading to the write or the push, so lines follow each other in the
        // order their counts and thread marks were worked out.
        std::lock_guard guard(s.PMDTraceLock);
        const LogDateTime now = TraceNowUTC();
        const SincePrevious since = CountsSince(s.previous, now);
        const std::string counts = PrintfText("%9lld, %1.0fms", since.ticks, since.ms);
        const std::int64_t thread = CurrentThreadId();
        // The first line is compared with the thread that ran PMDLog_StartUnit, so it can already
        // carry the "@".
        const char* separator = thread == s.previousThread ? "]: UTC " : "]@: UTC ";
        std::string line =
            "Thrd[" + ThreadTextDecimal() + separator + LogDateTimeText(now) + " [" + counts + "] " + " : " + text;
        if (PMDLogBuffered.load(std::memory_order_relaxed)) {
            s.PMDTraceBuffer.push_back(std::move(line));
            // The line that makes the count 20000 triggers the dump with the lock still held;
            // other threads tracing here wait for that write.
            if (s.PMDTraceBuffer.size() >= kPMDTraceBufferLines) DumpLocked(s.PMDTraceBuffer);
        } else {
            line += kLogLineEnd;
            AppendTextToFile(LogDirectory() + s.traceFileName, line);
        }
        s.previousThread = thread;
    } catch (...) {
        // The trace never fails a drive exchange; this line is lost.
    }
}

void PMDLog_WriteSpecial(const std::string& text) {
    try {
        PMDLog_StartUnit();
        DriveTraceState& s = State();
        // A separate lock, so a long dump of the main buffer does not hold this one.
        std::lock_guard guard(s.PMDSpecialTraceLock);
        const LogDateTime now = TraceNowUTC();
        const SincePrevious since = CountsSince(s.previousSpecial, now);
        const std::string counts = PrintfText("%9lld,%1.0fms", since.ticks, since.ms);
        std::string line = "Thrd[" + ThreadTextHex() + "]: UTC " + LogDateTimeText(now) + " [" + counts + "] " +
                           " : " + text + std::string(kLogLineEnd);
        AppendTextToFile(LogDirectory() + s.specialTraceFileName, line);
    } catch (...) {
    }
}

// Takes no lock: the caller makes sure that the buffer does not change during the call.
void PMDLog_DumpBuffer(std::vector<std::string>& buffer) {
    PMDLog_StartUnit();
    DumpLocked(buffer);
}

void PMDLog_FlushBuffer() {
    if (!PMDLogBuffered.load()) return;
    try {
        PMDLog_StartUnit();
        DriveTraceState& s = State();
        // Taken although the links are closed by now: a link opened elsewhere
        // may still be tracing, and the buffer must not change under the dump.
        std::lock_guard guard(s.PMDTraceLock);
        DumpLocked(s.PMDTraceBuffer);
    } catch (...) {
    }
}

std::string PMDTraceFileName() {
    PMDLog_StartUnit();
    return State().traceFileName;
}

std::string PMDSpecialTraceFileName() {
    PMDLog_StartUnit();
    return State().specialTraceFileName;
}

// Does not start the unit; before any trace the count is simply 0.
std::size_t PMDTraceBufferedLineCount() {
    DriveTraceState& s = State();
    std::lock_guard guard(s.PMDTraceLock);
    return s.PMDTraceBuffer.size();
}

}  // namespace zarvik
