#pragma once
// The event log of the run: every thread reports what it does through AddLog
// and its short forms. A line that passes the switches DoLogFile and LevelLog
// goes to the run's event log file and, while the log window exists, to the
// queue the window drains. Error logs go to files named by the UTC second.
// No routine here throws or reports a file error: a failed write loses that
// line only.
//
// Lock order: EventLogLock, then LogQueueLock. The window side takes only
// LogQueueLock (TakeQueuedLogLines).
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/logs/log_texts.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

// One line for the log window: the event-log line without its tick count.
struct TMesslog {
    std::string message;
    TModeLog ModeLog = NormalMessageLog;
};

// Writes text as one event-log line when the published settings' DoLogFile is
// on and the level is NoLevel or at most their LevelLog. Any thread.
void AddLog(const std::string& text, TModeLog mode, TLogLevel level);
// AddLog(text, NormalMessageLog, NoLevel).
void AddLogMsg(const std::string& text);
// AddLog(text, NormalMessageLog, level).
void AddLogLevel(const std::string& text, TLogLevel level);
// AddLog(text, mode, NoLevel).
void AddLogMode(const std::string& text, TModeLog mode);

// Appends LogTimestampPrefix() + text and "More information into : " +
// EventLogFileName() to "Zarvik_" + DateTimeFileStamp(now) + "___Error.log",
// whatever DoLogFile and LevelLog say. Error logs of one UTC second share a file.
void WriteErrorLog(const std::string& text);

// When standard output goes somewhere, writes thread + " : " + text as one line.
void ConsoleTrace(const std::string& text);

// "UTC 2024-03-05  21h05m09.042s  [Main] : " for now and the calling thread.
std::string LogTimestampPrefix();

// Appends one line to the run's event log; errors are ignored.
void AppendToEventLog(const std::string& line);
// Appends one line to a file of LogDirectory(); errors are ignored.
void AppendToLogFolderFile(const std::string& fileName, const std::string& line);

// ---- The log window's side (the window itself belongs to the control panel) ----

// The window announces that it exists (lines are queued from then on) or is gone
// (the queue is emptied and no more lines are queued).
void SetLogWindowExists(bool exists);
bool LogWindowExists();

// Appends one line to the queue under LogQueueLock.
void QueueLogMessage(const std::string& text, TModeLog mode);

// The window timer's first step: moves every queued line out under
// LogQueueLock, in arrival order, leaving the queue empty.
std::vector<TMesslog> TakeQueuedLogLines();

// The window's "Tri du log" choices, in the order of its items.
enum class TLogSortChoice : std::uint8_t {
    All,                   // "Tout"
    ASCOMOnly,             // "ASCOM seulement"
    ErrorsOnly,            // "Erreurs seulement"
    ErrorsAndWarnings,     // "Erreur+avertissements seulement"
};

// Radio-group item index (0 to 3) to choice; any other index gives All.
TLogSortChoice LogSortChoiceFromIndex(int itemIndex);

// Whether a line of this kind is shown under the current choice.
bool LogLineAdmitted(TModeLog mode, TLogSortChoice choice);

// A colour as red, green, blue.
struct TLogColour {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const TLogColour&, const TLogColour&) = default;
};

// Colour of a line of this kind; plain lines take the skin's text colour
// (0xRRGGBB, as StyleTextColor gives it).
TLogColour LogLineColour(TModeLog mode, std::uint32_t styleTextColor);

struct TColouredLogLine {
    std::string text;
    TLogColour colour;
};

// The window timer's second step: of the lines taken from the queue, those
// to append to the list, in order and coloured. Lines the choice does not
// admit are dropped for good; with the stop box ticked every line is dropped.
std::vector<TColouredLogLine> LinesForLogWindow(const std::vector<TMesslog>& taken, bool stopBoxTicked,
                                                TLogSortChoice choice, std::uint32_t styleTextColor);

// The search panel: for each list line (numbered from 0) whose upper-cased text
// holds the upper-cased search text, "number : line". An empty search finds nothing.
std::vector<std::string> SearchLogLines(const std::vector<std::string>& lines, const std::string& searchText);

}  // namespace zarvik
