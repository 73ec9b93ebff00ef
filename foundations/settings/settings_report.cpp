#include "foundations/settings/settings_report.h"

#include <cstdio>

namespace zarvik {

void ReportSettingsError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace zarvik
