#include "foundations/settings/settings_report.h"

#include "foundations/logs/event_log.h"

namespace zarvik {

void ReportSettingsError(const std::string& text) {
    // The error log is written whatever the log switches say: the first report
    // may come before the general settings (and so DoLogFile) are loaded.
    WriteErrorLog(text);
    AddLog(text, ErrorMessageLog, NoLevel);
}

}  // namespace zarvik
