/*
 * Passes the command thread's log lines to AddLog with fixed kinds and levels, and builds the
 * texts a person reads. RunnerToldWithError fills one template twice, and the shown copy takes its
 * error through RunnerShownError, which falls back on RunnerShownText's lookup. Nothing here keeps
 * state between calls.
 */
#include "axis_control/runner/runner_log.h"

#include <pthread.h>

#include "foundations/logs/event_log.h"

namespace zarvik {

namespace {

const char* const kRunnerTexts = "zarvik::TAxisThreadRunner";

}  // namespace

void RunnerLog(const std::string& text) { AddLog(text, NormalMessageLog, NoLevel); }
void RunnerLogWarning(const std::string& text) { AddLog(text, WarningMessageLog, NoLevel); }
void RunnerLogError(const std::string& text) { AddLog(text, ErrorMessageLog, NoLevel); }
void RunnerLogLevel3(const std::string& text) { AddLog(text, NormalMessageLog, Level_3); }

// Linux accepts 16 bytes including the ending zero and refuses a longer name outright, hence the
// cut to 15.
void SetCurrentThreadName(const std::string& name) {
    ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
}

std::string RunnerShownText(const std::string& French) {
    // Line by line: an error text may gather several causes.
    std::string out;
    std::size_t from = 0;
    while (true) {
        const std::size_t end = French.find('\n', from);
        const std::string line = French.substr(from, end == std::string::npos ? std::string::npos : end - from);
        // Empty lines skip the lookup but keep their place: "X\n" gives the text for X, the
        // newline, then an empty last line.
        out += line.empty() ? line : platform::uiText(kRunnerTexts, line.c_str());
        if (end == std::string::npos) break;
        out += '\n';
        from = end + 1;
    }
    return out;
}

std::string RunnerShownError(const std::exception& E) {
    // The pointer form of the cast gives null for other exceptions instead of throwing.
    if (const auto* told = dynamic_cast<const platform::ETold*>(&E)) return told->Shown();
    return RunnerShownText(E.what());
}

platform::TToldText RunnerToldWithError(const char* FrenchTemplate, const std::exception& E) {
    return {platform::frenchFormat(FrenchTemplate, {E.what()}),
            platform::uiFormat(kRunnerTexts, FrenchTemplate, {RunnerShownError(E)})};
}

platform::TToldText RunnerToldWithError(const char* FrenchTemplate, const std::string& Where,
                                        const std::exception& E) {
    return {platform::frenchFormat(FrenchTemplate, {Where, E.what()}),
            platform::uiFormat(kRunnerTexts, FrenchTemplate, {Where, RunnerShownError(E)})};
}

}  // namespace zarvik
