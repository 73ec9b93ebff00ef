#pragma once
// The two satellite folders under the user's documents folder: the compiled
// element store and the satellite-pass files (predictions, tracking logs).
#include <string>

namespace zarvik {

// Start-up of the satellite unit: builds both paths from the documents folder
// and creates them with their missing parents (a failure is not reported; the
// first write into them reports it). Runs by itself on first use of either
// path; calling it again re-reads the documents folder (tests).
void InitSatelliteFolders();

// Documents folder + "Zarvik_ASCOM/satellites/", ending with "/".
std::string SatellitesFolder();
// Documents folder + "Zarvik_ASCOM/satellites_passes/", ending with "/".
std::string SatellitePassesFolder();

}  // namespace zarvik
