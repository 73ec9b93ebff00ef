/*
 * Writes timestamped lines to the event log file and, while a log window exists, queues them for
 * it. AddLog checks the published switches, then under EventLogLock stamps the line, appends it to
 * the file and calls QueueLogMessage, which takes LogQueueLock inside the first lock; nothing here
 * takes the two in the opposite order. TakeQueuedLogLines empties the queue, and LinesForLogWindow
 * filters and colours what was taken. Error files, console lines and other log-folder files go
 * past both the switches and the queue.
 */
#include "foundations/logs/event_log.h"

#include "foundations/helpers/shared_helpers.h"
#include "foundations/logs/log_file_io.h"
#include "foundations/logs/log_folder.h"
#include "platform/ranked_mutex.h"

#include <atomic>
#include <mutex>
#include <unistd.h>

namespace platform::lock_rank {
extern const TLockRank LogEvents;  // its row: platform/lock_ranks.cpp
extern const TLockRank LogQueue;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik {
namespace {

struct EventLogState {
    // Held for a whole AddLog line, which keeps tick differences, file order and queue order in
    // step.
    platform::TRankedMutex EventLogLock{platform::lock_rank::LogEvents};
    platform::TRankedMutex LogQueueLock{platform::lock_rank::LogQueue};
    // Counter at the last admitted line, guarded by EventLogLock; it starts when State is first
    // called.
    std::int64_t previousCounter = PerformanceCounter();
    // Changed only under LogQueueLock, but read without it as a quick test.
    std::atomic<bool> windowExists{false};
    std::vector<TMesslog> LogQueue;
};

// Never destroyed, so threads still logging while static objects are torn
// down at exit find their locks alive.
EventLogState& State() {
    static auto* state = new EventLogState;
    return *state;
}

struct LogSwitches {
    bool on = false;
    TLogLevel level = NoLevel;

    bool Pass(TLogLevel lineLevel) const {
        // With logging on, a NoLevel line passes at any setting. Another passes when the set level
        // is at least its own: a line of level 2 passes at 2 or 3, not at 1.
        return on && (lineLevel == NoLevel || static_cast<int>(level) >= static_cast<int>(lineLevel));
    }
};

// The switches as last published (the snapshot's lock is a leaf, taken and
// let go before the log's own locks).
LogSwitches CurrentSwitches() {
    // One snapshot serves both fields, so the switch and the level belong together.
    const TSettings live = CurrentSettings();
    return {live->GenParam.DoLogFile, live->GenParam.LevelLog};
}

std::string WithLineEnd(const std::string& line) {
    std::string text;
    text.reserve(line.size() + kLogLineEnd.size());
    text += line;
    text += kLogLineEnd;
    return text;
}

// Upper case for ASCII and for the accented Latin letters (two-byte UTF-8
// forms U+00E0..U+00FE except the division sign), enough for French texts.
std::string UpperCased(const std::string& s) {
    std::string out = s;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'a' && c <= 'z') {
            out[i] = static_cast<char>(c - 'a' + 'A');
        } else if (c == 0xC3 && i + 1 < out.size()) {
            const auto n = static_cast<unsigned char>(out[i + 1]);
            // The lower-case letters lie 0x20 above their capitals: é is C3 A9 and becomes C3 89,
            // É. B7 is the division sign; ß (9F) and ÿ (BF) fall outside the range and stay as
            // they are.
            if (n >= 0xA0 && n <= 0xBE && n != 0xB7) out[i + 1] = static_cast<char>(n - 0x20);
            ++i;
        }
    }
    return out;
}

}  // namespace

void AddLog(const std::string& text, TModeLog mode, TLogLevel level) {
    // Asked before the lock, so a refused line neither waits nor moves previousCounter; the next
    // admitted line's difference spans it.
    if (!CurrentSwitches().Pass(level)) return;
    try {
        EventLogState& s = State();
        std::lock_guard guard(s.EventLogLock);
        const std::int64_t now = PerformanceCounter();
        const std::int64_t delta = now - s.previousCounter;
        s.previousCounter = now;
        const std::string line = LogTimestampPrefix() + text;
        // The file line alone carries the tick difference; the window gets the line without it.
        // AppendToEventLog swallows its own failures, so the window still gets a line the file
        // could not take.
        AppendToEventLog(TickDeltaText(delta) + " > " + line);
        if (s.windowExists.load(std::memory_order_acquire)) QueueLogMessage(line, mode);
    } catch (...) {
        // Logging never fails its caller; this line is lost.
    }
}

void AddLogMsg(const std::string& text) { AddLog(text, NormalMessageLog, NoLevel); }

void AddLogLevel(const std::string& text, TLogLevel level) { AddLog(text, NormalMessageLog, level); }

void AddLogMode(const std::string& text, TModeLog mode) { AddLog(text, mode, NoLevel); }

// Consults no switch, so an error leaves its file even with logging off. The name is stamped from
// the same reading as the line, and errors with the same stamp share one file.
void WriteErrorLog(const std::string& text) {
    try {
        // One reading of the clock, so the file's second and the line's agree.
        const LogDateTime now = NowUTCForLogs();
        const std::string name = "Zarvik_" + DateTimeFileStamp(now) + "___Error.log";
        // Both lines in one write: two threads failing in the same second keep
        // each pair together in their shared file.
        const std::string pair =
            WithLineEnd(LogTimestampPrefixAt(now) + text) + WithLineEnd("More information into : " + EventLogFileName());
        AppendTextToFile(LogDirectory() + name, pair);
    } catch (...) {
    }
}

void ConsoleTrace(const std::string& text) {
    try {
        if (!HasConsoleOutput()) return;
        const std::string line = ThreadTextHex() + " : " + text + "\n";
        // One write so lines of several threads never mix.
        const char* p = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, left);
            // A short write goes on with the remaining bytes; zero or an error drops the rest of
            // the line, so the loop cannot spin.
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
    } catch (...) {
    }
}

std::string LogTimestampPrefix() { return LogTimestampPrefixAt(NowUTCForLogs()); }

void AppendToEventLog(const std::string& line) {
    try {
        AppendTextToFile(LogDirectory() + EventLogFileName(), WithLineEnd(line));
    } catch (...) {
    }
}

// The caller passes the line without its end, which is added here. A failure is swallowed and not
// reported.
void AppendToLogFolderFile(const std::string& fileName, const std::string& line) {
    try {
        AppendTextToFile(LogDirectory() + fileName, WithLineEnd(line));
    } catch (...) {
    }
}

void SetLogWindowExists(bool exists) {
    EventLogState& s = State();
    std::lock_guard guard(s.LogQueueLock);
    // Flag and queue change under one lock: a line being queued either comes before the clearing
    // and is dropped with the rest, or finds the flag false and is not added.
    s.windowExists.store(exists, std::memory_order_release);
    if (!exists) {
        s.LogQueue.clear();
        // clear keeps the capacity; this asks for the memory back as well.
        s.LogQueue.shrink_to_fit();
    }
}

bool LogWindowExists() { return State().windowExists.load(std::memory_order_acquire); }

void QueueLogMessage(const std::string& text, TModeLog mode) {
    try {
        EventLogState& s = State();
        std::lock_guard guard(s.LogQueueLock);
        // Re-checked under the lock: a window that just went away gets nothing.
        if (!s.windowExists.load(std::memory_order_relaxed)) return;
        s.LogQueue.push_back(TMesslog{text, mode});
    } catch (...) {
    }
}

std::vector<TMesslog> TakeQueuedLogLines() {
    EventLogState& s = State();
    std::vector<TMesslog> taken;
    std::lock_guard guard(s.LogQueueLock);
    // The swap leaves an empty queue and keeps the order, and the lock is held for no copying of
    // lines, so logging threads hardly wait.
    taken.swap(s.LogQueue);
    return taken;
}

TLogSortChoice LogSortChoiceFromIndex(int itemIndex) {
    switch (itemIndex) {
        case 1: return TLogSortChoice::ASCOMOnly;
        case 2: return TLogSortChoice::ErrorsOnly;
        case 3: return TLogSortChoice::ErrorsAndWarnings;
        // An index outside 1 to 3, such as 0 or -1 for no selection, shows everything.
        default: return TLogSortChoice::All;
    }
}

// Outside All, a coloured line counts as a warning: ErrorsAndWarnings admits it, ErrorsOnly does
// not. ASCOMOnly admits ASCOMpureMessageLog and nothing else, and a normal line appears under All
// alone.
bool LogLineAdmitted(TModeLog mode, TLogSortChoice choice) {
    if (choice == TLogSortChoice::All) return true;
    switch (mode) {
        case ErrorMessageLog:
            return choice == TLogSortChoice::ErrorsOnly || choice == TLogSortChoice::ErrorsAndWarnings;
        case WarningMessageLog:
        case ColorMessageLog:
            return choice == TLogSortChoice::ErrorsAndWarnings;
        case ASCOMpureMessageLog:
            return choice == TLogSortChoice::ASCOMOnly;
        case NormalMessageLog:
        default:
            return false;
    }
}

TLogColour LogLineColour(TModeLog mode, std::uint32_t styleTextColor) {
    switch (mode) {
        case ErrorMessageLog: return {255, 0, 0};
        case WarningMessageLog: return {0, 170, 255};
        case ASCOMpureMessageLog: return {196, 98, 16};
        case ColorMessageLog: return {170, 136, 0};
        case NormalMessageLog:
        default:
            // Splits 0xRRGGBB by keeping the low eight bits of each shift: 0x123456 gives 0x12,
            // 0x34, 0x56.
            return {static_cast<std::uint8_t>(styleTextColor >> 16), static_cast<std::uint8_t>(styleTextColor >> 8),
                    static_cast<std::uint8_t>(styleTextColor)};
    }
}

std::vector<TColouredLogLine> LinesForLogWindow(const std::vector<TMesslog>& taken, bool stopBoxTicked,
                                                TLogSortChoice choice, std::uint32_t styleTextColor) {
    std::vector<TColouredLogLine> shown;
    // The whole batch is left out, not held back: nothing here keeps it for when the box is
    // cleared.
    if (stopBoxTicked) return shown;
    for (const TMesslog& m : taken) {
        if (LogLineAdmitted(m.ModeLog, choice)) shown.push_back({m.message, LogLineColour(m.ModeLog, styleTextColor)});
    }
    return shown;
}

std::vector<std::string> SearchLogLines(const std::vector<std::string>& lines, const std::string& searchText) {
    std::vector<std::string> found;
    // An empty text would be found in every line, so it is answered with no lines instead.
    if (searchText.empty()) return found;
    const std::string wanted = UpperCased(searchText);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Both sides are upper-cased, so "été" finds "ÉTÉ", while the result shows the line as it
        // was written. The number counts from 0: a match in the third line starts with "2 : ".
        if (UpperCased(lines[i]).find(wanted) != std::string::npos) found.push_back(std::to_string(i) + " : " + lines[i]);
    }
    return found;
}

}  // namespace zarvik
