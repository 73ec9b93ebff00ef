#pragma once
// Where the settings code reports a store it cannot use.
#include <string>

namespace zarvik {

void ReportSettingsError(const std::string& text);

}  // namespace zarvik
