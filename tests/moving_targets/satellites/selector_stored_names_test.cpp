// The satellite loop and selector values keep the names users' stores hold.
#include <gtest/gtest.h>

#include <string>

#include "foundations/settings/settings_registry.h"
#include "moving_targets/satellites/selector_files.h"

namespace zarvik {
namespace {

// Pins the names under which loop and selector values are stored, in both directions. Values are
// first written by name and must come back through the load functions, then saved through the
// store functions and read by name again. Renaming an entry on one side only would make a user's
// saved settings fall back to defaults, and this test would fail.
TEST(SelectorStoredNames, ValuesStoredUnderTheirNamesLoadAndSaveBack) {
    const char* s = "\\SatelliteTrack";
    WriteRegisteryValue(s, "Kp_Loop", 0.7);
    WriteRegisteryValue(s, "Ki_Loop", 0.02);
    WriteRegisteryValue(s, "Kd_Loop", 0.3);
    WriteRegisteryValue(s, "SeuilArcMax", 90.0);
    WriteRegisteryValue(s, "SeuilArcMin", 0.4);
    WriteRegisteryValue(s, "DispPlotEnd", true);
    WriteRegisteryValue(s, "DisplayProfile", true);
    WriteRegisteryValue(s, "ProfilePath", std::string("/home/obs/horizon.txt"));
    WriteRegisteryValue(s, "PathTLECustom", std::string("/home/obs/tle"));

    // The stored values all differ from the loop defaults, so an entry looked up under another
    // name would give a wrong number here. SeuilArcMax and SeuilArcMin fill the correction limits,
    // and DispPlotEnd fills StatsAtEnd.
    const TSatelliteLoopSettings loop = LoadSatelliteLoopSettings();
    EXPECT_EQ(loop.PID.P_val, 0.7);
    EXPECT_EQ(loop.PID.I_val, 0.02);
    EXPECT_EQ(loop.PID.D_val, 0.3);
    EXPECT_EQ(loop.CorrMaxArcmin, 90.0);
    EXPECT_EQ(loop.CorrMinArcmin, 0.4);
    EXPECT_TRUE(loop.StatsAtEnd);
    const TSelectorStoredFiles files = LoadSelectorStoredFiles();
    EXPECT_TRUE(files.DisplayProfile);
    EXPECT_EQ(files.ProfilePath, "/home/obs/horizon.txt");
    EXPECT_EQ(LoadCustomElementFolder("/opt/zarvik"), "/home/obs/tle");

    // Saved back under the same names, read here by name.
    TSatelliteLoopSettings next;
    next.PID = {0.1, 0.0, 0.0};
    next.CorrMinArcmin = 0.1;
    next.CorrMaxArcmin = 120.0;
    next.StatsAtEnd = false;
    StoreSatelliteLoopSettings(next);
    StoreDisplayProfile(false);
    StoreProfilePath("");
    StoreCustomElementFolder("");
    // The starting values and the fallbacks passed below differ from what is expected. An entry
    // missing under its name would give −1, true or "missing" and fail the check.
    double kp = 0, kd = 1, max = 0, min = 0;
    bool plot = true, profile = true;
    std::string path = "x", folder = "x";
    ReadRegistryFloat(s, "Kp_Loop", kp, -1);
    ReadRegistryFloat(s, "Kd_Loop", kd, -1);
    ReadRegistryFloat(s, "SeuilArcMax", max, -1);
    ReadRegistryFloat(s, "SeuilArcMin", min, -1);
    ReadRegistryBool(s, "DispPlotEnd", plot, true);
    ReadRegistryBool(s, "DisplayProfile", profile, true);
    ReadRegistryString(s, "ProfilePath", path, "missing");
    ReadRegistryString(s, "PathTLECustom", folder, "missing");
    EXPECT_EQ(kp, 0.1);
    EXPECT_EQ(kd, 0.0);
    EXPECT_EQ(max, 120.0);
    EXPECT_EQ(min, 0.1);
    EXPECT_FALSE(plot);
    EXPECT_FALSE(profile);
    EXPECT_EQ(path, "");
    EXPECT_EQ(folder, "");
}

}  // namespace
}  // namespace zarvik
