#include "foundations/logs/realtime_log.h"

#include "foundations/helpers/shared_helpers.h"
#include "foundations/helpers/whole_file.h"
#include "foundations/logs/event_log.h"
#include "foundations/logs/log_file_io.h"
#include "foundations/logs/log_texts.h"

namespace zarvik {

TLogRealTime::TLogRealTime(const std::string& FileName, const std::string& Header, const std::string& path)
    : FFileName(SanitizeFileName(FileName + "____" + DateTimeFileStamp(NowUTCForLogs()) + ".csv")),
      StringLogs{Header},
      fpath(path) {}

void TLogRealTime::AddLogStr(const std::string& S) { StringLogs.push_back(LogTimestampPrefix() + "," + S); }

std::string TLogRealTime::FullPath() const {
    // A folder given without its closing separator still holds the file.
    if (fpath.empty() || fpath.back() == '/') return fpath + FFileName;
    return fpath + "/" + FFileName;
}

void TLogRealTime::DumpToFile() const {
    try {
        std::string text = "sep=,";
        text += kLogLineEnd;
        for (const auto& line : StringLogs) {
            text += line;
            text += kLogLineEnd;
        }
        std::string error;
        WriteWholeFile(FullPath(), text, error);
    } catch (...) {
        // The lines stay in memory; the owner may try again.
    }
}

}  // namespace zarvik
