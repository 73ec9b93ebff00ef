#pragma once
// The date text written beside some stored positions, for a person looking
// at the settings store. Never parsed back.
#include <string>

#include "foundations/records/drive_records.h"

namespace zarvik {

// 13/12/2026 07:34:02 (UTC).
std::string FriendlyDateTimeText(TDateTime t);

}  // namespace zarvik
