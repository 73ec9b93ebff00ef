#pragma once
// Load and save of the general settings: GeneralParameters, the two
// pointing-model setting records and the three ASCOM options. The sections,
// value names, kinds and defaults here are the stored format.
#include <cstdint>
#include <functional>
#include <vector>

#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_table.h"

namespace zarvik {

// Sections whose values other units read or write as well.
inline constexpr char kParkSection[] = "\\Park\\";
inline constexpr char kSatelliteTrackSection[] = "\\SatelliteTrack";

// Size of one monitor, in pixels; monitors are numbered from 0 in list order.
struct TMonitorSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
// The window layer says which monitors exist; without a source there are none
// and the load leaves the window position as stored.
void SetMonitorSizesSource(std::function<std::vector<TMonitorSize>()> source);

// Reads every value with its default (the window position defaults to what
// GeneralParameters.Xpos and Ypos hold on entry), then brings the window
// position back inside the given monitor.
void LoadGeneralParameters(std::int32_t MonitorIndex, std::int32_t WindowWidth, std::int32_t WindowHeight);
// Writes the whole set in one store transaction.
void SaveGeneralParameters();
// The park record: every value of it, as a park writes it (the caller holds
// the transaction that makes it land with the rest), and as it is stored.
void SaveParkRecord(const TParkInfos& park);
TParkInfos LoadParkRecord();
// Writes only "WasParked" (an unpark clears it).
void SaveWasParked(bool wasParked);
// Each writes its one value of the table, as the whole save does: "Password"
// (as stored, hashed), "SideOfPierStarup" of "\German_Mount\", "Max_Accel".
void SavePassword(std::string password);
void SaveGermanSideAtStartup(TGermanSide side);
void SaveMaxAcceleration(double degPerSec2);
// Writes "XPos" and "Ypos" of "\General\".
void SaveMainWindowPosition();
// The table both the load and the save walk: every stored value once, in
// load order.
std::vector<SettingDescription> GeneralSettingsLayout();

}  // namespace zarvik
