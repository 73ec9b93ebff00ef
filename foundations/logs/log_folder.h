#pragma once
// Where every log and trace file of the run goes, fixed once at start-up:
// the user's documents folder + "Zarvik_ASCOM/logs/", and the run's event log
// named by the UTC second of the start.
#include <string>

namespace zarvik {

// The user's documents folder, without a trailing separator.
std::string GetMyDocumentsPath();

// Start-up of the log folder: chooses LogDirectory, creates it with its missing
// parents (a failure is not reported) and names the run's event log. Runs by
// itself on first use of LogDirectory or EventLogFileName; calling it again
// re-reads the documents folder and takes a new stamp (tests do this with no
// other thread logging).
void InitLogFolder();

// The log folder, ending with "/".
std::string LogDirectory();

// "Zarvik_" + UTCFileStamp() at start-up + "_LogFile.log": the one event log of the run.
std::string EventLogFileName();

}  // namespace zarvik
