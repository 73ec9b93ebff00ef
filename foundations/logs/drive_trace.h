#pragma once
// Traces of the drive traffic, files of the log folder named once at start-up:
// - the main trace: every frame the drive transports send and receive, written
//   only while PMDLogEnabled is on, line by line or, while PMDLogBuffered is on,
//   held in memory and written 20000 lines at a time;
// - the position trace: every position and position-error reading, always.
// Each trace has its own lock, held for one whole line; none is ever held
// together with the other. No routine here throws or reports a file error.
#include <atomic>
#include <string>
#include <vector>

namespace zarvik {

// Switches, off at start; read without a lock by every writer.
extern std::atomic<bool> PMDLogEnabled;
extern std::atomic<bool> PMDLogBuffered;

// Lines held in buffer mode before they are written in one go.
inline constexpr std::size_t kPMDTraceBufferLines = 20000;

// One main-trace line:
// "Thrd[" + thread + "]: UTC " (or "]@: UTC " when the previous line came from
// another thread) + date-time + " [" + "%9d, %1.0fms" of ticks and milliseconds
// since the previous line + "] " + " : " + text. Thread: "Main" or decimal id.
void PMDLog_Write(const std::string& text);

// One position-trace line, whatever the switches say:
// "Thrd[" + thread + "]: UTC " + date-time + " [" + "%9d,%1.0fms" + "] " + " : " + text.
// Thread: "Main" or upper-case hexadecimal id of at least four digits.
void PMDLog_WriteSpecial(const std::string& text);

// Appends the given lines to the main trace file and empties them, also when
// the write failed.
void PMDLog_DumpBuffer(std::vector<std::string>& buffer);

// In buffer mode, appends what the buffer holds to the main trace file and
// empties it (the main window's last act, after the drive links are closed).
void PMDLog_FlushBuffer();

// "Zarvik_" + stamp + "_PMD_LogFile.log" and "Zarvik_" + stamp + "_PMD_LogFile_Spe.log",
// each stamped when the trace unit started.
std::string PMDTraceFileName();
std::string PMDSpecialTraceFileName();

// How many main-trace lines the buffer holds now.
std::size_t PMDTraceBufferedLineCount();

// Start of the trace unit: names both files and sets the previous-line
// references to now. Runs once (later calls do nothing); the program's start,
// just after the log folder's, and the first trace call run it.
void PMDLog_StartUnit();

}  // namespace zarvik
