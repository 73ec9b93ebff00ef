#pragma once
// Load and save of each axis's drive settings (sections "\Axis1\" and
// "\Axis2\", the two speeds in their "\Speeds\" subsection), and the values
// derived from them before a connection.
//
// Every axis section holds both axes' motor-current limits ("MaxPowerPrct1"
// and "MaxPowerPrct2"): loading any section sets the limits of both
// process-wide axis records, saving any axis writes both.
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_table.h"

namespace zarvik {

// The defaults of axis 1 or 2 (anything else gives axis 1's).
THardware_Parameters AxisHardwareDefaults(int axis);

// Record := Defaults, then every stored value of the section over it.
void LoadHardwareParameters(const std::string& AxisSection, const THardware_Parameters& Defaults,
                            THardware_Parameters& Record);
// One store transaction for the whole record, loops included.
void SaveHardwareParameters(const std::string& AxisSection, const THardware_Parameters& Record);
void SaveCurrentLoopParameters(const std::string& AxisSection, const TCurrentLoopParam& Loop);
void SavePositionLoopParameters(const std::string& AxisSection, const TPositionLoopPID& Loop);
// The table the load and the saves of an axis section walk: every stored value
// once, in load order.
std::vector<SettingDescription> HardwareSettingsLayout(const std::string& AxisSection);

// Coordinate name, arcseconds per count, current-loop kind of a PRODIGY card
// and counts per motor pole. Raises EInvalidOp for 0 counts per turn or 0 poles.
void PrepareAxisHardwareParameters(TGeneral_Parameters General, int Axis, THardware_Parameters& Record);

// Program start, before any window: both axes get their defaults and stored
// values, the hand-button speeds and the ASCOM options their start values.
void LoadAxisHardwareSettingsAtStartup();
// Program end: saves axis 1 then axis 2 and clears both names. A failed save
// is swallowed (axis 2 is then not saved).
void SaveAxisHardwareSettingsAtExit();
// The end of a program that never edits the axes (the registration tool):
// only the values still missing from the store are written, so what a running
// control program saved meanwhile is kept. A failed save is swallowed.
void SaveMissingAxisHardwareSettingsAtExit();
// One axis section's missing values, in one store transaction.
void SaveMissingHardwareParameters(const std::string& AxisSection, const THardware_Parameters& Record);

}  // namespace zarvik
