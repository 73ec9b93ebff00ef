#pragma once
// Log lines of the command thread, and its small text helpers.
#include <exception>
#include <string>

#include "foundations/helpers/printf_text.h"
#include "platform/ui_text.h"

namespace zarvik {

// The program's printf-style text helper, under the command thread's name.
inline constexpr TPrintfText& RunnerFmt = PrintfText;

void RunnerLog(const std::string& text);
void RunnerLogWarning(const std::string& text);
void RunnerLogError(const std::string& text);
void RunnerLogLevel3(const std::string& text);

// The texts a person reads from the command thread, marked in its context
// ("zarvik::TAxisThreadRunner"), the logs keeping them in French:
// a text whose lines are each a marked French text, in the interface
// language (unmarked lines stay as they are);
std::string RunnerShownText(const std::string& French);
// what a person reads of an error: its told text, else RunnerShownText(what());
std::string RunnerShownError(const std::exception& E);
// a marked template whose last place takes an error: French with its what(),
// shown with its RunnerShownError.
platform::TToldText RunnerToldWithError(const char* FrenchTemplate, const std::exception& E);
platform::TToldText RunnerToldWithError(const char* FrenchTemplate, const std::string& Where,
                                        const std::exception& E);

// Names the calling thread for the system's tools (cut to what they keep).
void SetCurrentThreadName(const std::string& name);

}  // namespace zarvik
