/*
 * Moves the general settings between the process-wide records and the settings store through one
 * table of rows, each tying a section and key to a field and its default. A load copies the
 * records under their lock, fills the copy from the store, adjusts it, then writes it back under
 * the lock and publishes. A save copies the records the same way, writes the rows in one
 * transaction and publishes after the commit. Small row builders are shared with the saves of
 * single values and of the park record, so both paths use the same keys. Rows refer to the fields
 * they were built on, which must outlive them.
 */
#include "foundations/settings/general_settings.h"

#include "foundations/astro/angle_units.h"
#include "foundations/astro/weather_ranges.h"
#include "foundations/helpers/printf_text.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/settings_report.h"
#include "foundations/settings/settings_table.h"
#include "platform/ranked_mutex.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace platform::lock_rank {
extern const TLockRank SettingsMonitors;  // its row: platform/lock_ranks.cpp
extern const TLockRank SettingsSave;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik {
namespace {

// These section names are part of the stored format: after a rename, values already stored would
// no longer be found and the load would fall back on the defaults.
constexpr char kSite[] = "\\Site\\";
constexpr char kGeneral[] = "\\General\\";
constexpr const char* kPark = kParkSection;
constexpr char kGerman[] = "\\German_Mount\\";
constexpr char kPom[] = "\\POM\\";
constexpr char kPomAltaz[] = "\\POM_ALTAZ\\";
constexpr char kMarks[] = "\\InitPhaseDirect\\";
constexpr char kAscom[] = "\\General\\ASCOM";
constexpr char kAccelero[] = "\\AbsPositionner";
constexpr const char* kSatellites = kSatelliteTrackSection;
constexpr char kAbsRing[] = "\\AbsoluteRing";
constexpr char kAltaz[] = "\\Altaz_conf";

// Guards monitorSource, which is both replaced and called under it: once SetMonitorSizesSource
// returns, the former source is no longer running.
platform::TRankedMutex monitorSourceLock{platform::lock_rank::SettingsMonitors};
std::function<std::vector<TMonitorSize>()> monitorSource;

// `use` lets the same key be skipped by the general save and written by a park or by
// SaveWasParked.
SettingRow WasParkedRow(bool& field, SettingUse use) { return SettingRow(kPark, "WasParked", field, false, use); }
// Rows some dialogs also write on their own.
SettingRow PasswordRow(std::string& field) { return SettingRow(kGeneral, "Password", field, ""); }
// Sides up to UnknowSideOfPier (2) are accepted; a stored 3, BothSideofPier, is out of range and
// leaves the field as it was.
SettingRow GermanSideAtStartupRow(TGermanSide& field) {
    return SettingRow::Enumeration(kGerman, "SideOfPierStarup", field, EastSideOfPier, UnknowSideOfPier,
                                   EnumOutOfRange::KeepPrevious);
}
SettingRow MaxAccelerationRow(double& field) { return SettingRow(kGeneral, "Max_Accel", field, 1.0); }

// The park record. The four positions are saved with the general settings
// too; `rest` says who uses the others (a park writes them all).
std::vector<SettingRow> ParkRows(TParkInfos& park, SettingUse rest) {
    using R = SettingRow;
    // The four positions take no `use`, so they are saved whichever table holds them. With
    // LoadOnly for the others, a general save cannot overwrite the encoder counts or WasParked
    // with its own copy. A missing pier side loads as UnknowSideOfPier, not as the record's
    // initial EastSideOfPier, and a missing RestKnown loads as false, which tells the reader that
    // the zeros in the rest positions are no measurement.
    return {
        R(kPark, "AHpark", park.AHPark, 0.0),
        R(kPark, "DECpark", park.DecPark, 0.0),
        R(kPark, "AZpark", park.AZPark, kPi),
        R(kPark, "ELVpark", park.ELVPark, 0.0),
        R::DateTime(kPark, "TimePark", park.DatePark, 0.0, rest),
        WasParkedRow(park.WasParked, rest),
        R(kPark, "AnglePhase1", park.AnglePhase1_deg, 0.0, rest),
        R(kPark, "AnglePhase2", park.AnglePhase2_deg, 0.0, rest),
        R(kPark, "Encoder1", park.EncoderValue1, 0, rest),
        R(kPark, "Encoder2", park.EncoderValue2, 0, rest),
        R::Enumeration(kPark, "GermanSide", park.GermanSidePark, UnknowSideOfPier, BothSideofPier,
                       EnumOutOfRange::Default, rest, EnumStorage::Integer),
        R(kPark, "RestKnown", park.RestKnown, false, rest),
        R(kPark, "AHrest", park.AHRest, 0.0, rest),
        R(kPark, "DECrest", park.DecRest, 0.0, rest),
        R(kPark, "AZrest", park.AZRest, 0.0, rest),
        R(kPark, "ELVrest", park.ELVRest, 0.0, rest),
    };
}

// What the general settings load into and save from, copied out of the
// process-wide records under their lock so no store access happens under it.
struct GeneralSettingsCopy {
    // Starting from the records' values matters: a field that no row loads goes back unchanged
    // when the whole of g is stored again.
    TGeneral_Parameters g;
    TpointingModelSetup pomEq;
    TpointingModelSetupAltaz pomAltaz;
    bool allowFindHome = false, allowMoveIfNotTracking = false;
    std::uint8_t actionSiderealTrack = 0;

    // The caller must hold ProcessRecordsLock(): it is not taken here, and without it the members
    // could come from different moments of a change.
    void TakeFromRecords() {
        g = GeneralParameters;
        pomEq = PointingModelSettingsEQ;
        pomAltaz = PointingModelSettingsAltaz;
        allowFindHome = AllowFindHome;
        allowMoveIfNotTracking = AllowMoveIFNTrack;
        actionSiderealTrack = ActionSideralTrack;
    }
};

// Every stored general setting, in load order. Defaults read from the copy
// (the window position) are its values on entry.
std::vector<SettingRow> GeneralSettingsTable(GeneralSettingsCopy& c) {
    using R = SettingRow;
    using U = SettingUse;
    // Keep leaves an out-of-range field at the value it had before the load, while Default
    // replaces it with the row's default.
    constexpr auto Keep = EnumOutOfRange::KeepPrevious;
    constexpr auto Default = EnumOutOfRange::Default;
    // These aliases name fields inside c. The rows and the lambdas that capture the aliases
    // therefore stay valid after this function returns, but only as long as c itself lives.
    TGeneral_Parameters& g = c.g;
    TGermanInfoSetup& german = g.GermanSetup;
    TInitmarkSetup& marks = g.InitmarkSetup;
    TAcceleroABSParams& box = g.AbsAccelePosParams;
    TSatellitesTrack& sat = g.SatellitesTrack;
    TParamPosAbsoluteInit& abs = g.InitSetupAbsPurPos;
    TAltazTrackSetup& altaz = g.AltazTrackSetup;
    // The site's coordinates and ElevMinRad are in radians: the default latitude 0.7941 is 45.5°
    // and the default minimum elevation -0.0873 is -5°. The phases are in degrees. A new row must
    // come after the rows its default depends on, as StartupType does.
    std::vector<SettingRow> rows = {
        R(kSite, "Longitude_rad", g.Longitude_Rad, 0.0),
        R(kSite, "Latitude_rad", g.Latitude_Rad, 0.7941248096574199),
        R(kSite, "Altitude_m", g.Altitude_m, 0.0),
        R(kSite, "Location", g.Lieu, "Aucun"),
        R(kSite, "Country", g.Pays, "Aucun"),
        R(kSite, "TempC", g.WeatherCond.Temperature_C, 10.0),
        R(kSite, "Pressure", g.WeatherCond.Pressure_mb, 1020.0),
        R(kSite, "RH", g.WeatherCond.Relative_RH, 70.0),

        R(kGeneral, "LogFile", g.DoLogFile, true),
        R::Enumeration(kGeneral, "LogLevel", g.LevelLog, Level_2, Level_4, Default),
        R::Enumeration(kGeneral, "MountType", g.MounType, Equatorial_GermanMount, Altaz_Mount, Default),
        R(kGeneral, "CheckElv", g.Enable_ElvChk, false),
        R(kGeneral, "ElevMinRad", g.ELEV_Min_rad, -0.0872664600610733),
        R(kGeneral, "XPos", g.Xpos, g.Xpos),
        R(kGeneral, "Ypos", g.Ypos, g.Ypos),
        R(kGeneral, "PlotRetTime", g.PlotsRetention_min, 3.0),
        R(kGeneral, "Diameter_m", g.Diameter, 0.25),
        R(kGeneral, "Focal_m", g.Focal_length, 1.5),
        R(kGeneral, "EnablePassword", g.EnablePassWord, false),
        PasswordRow(g.Password),
        R(kGeneral, "NoUnparkOnConnect", g.NoUnParkOnConnect, false),
        R(kGeneral, "ForkAHBeyond12h_min", g.ForkAHBeyond12h_Min, 0),

        GermanSideAtStartupRow(german.GermanSideDefineEncDir),
        R(kGerman, "East_dgt", german.Degt_Est_Min, 0),
        R(kGerman, "Weast_dgt", german.Degt_West_Min, 10),
        R(kGerman, "Tube_Wsafety", german.Enable_Safety_TubeW, true),
        R(kGerman, "MinAfterMerWest", german.Min_AfterTubeWest, 5),
        R::Enumeration(kGerman, "Action_OnHit", german.Action_OnPillarHit, DoParkTelescope_onHitPillar,
                       DoFlipMountAsk_onHitPillar, Default),

        // The model's switch really is stored as "SideOfPierStarup" of "\POM\".
        R(kPom, "SideOfPierStarup", c.pomEq.Enabled, false),
        R(kPom, "UniqueFile", c.pomEq.FileParams, ""),
        R(kPom, "DisableSpeeds", c.pomEq.DisableSpeedModel, false),

        R(kPomAltaz, "Enabled", c.pomAltaz.Enabled, false),
        R(kPomAltaz, "FileCoef", c.pomAltaz.FileCor, ""),

        R(kMarks, "Phase1", marks.Phase_Axe1_deg, 325.0),
        R(kMarks, "Phase2", marks.Phase_Axe2_deg, 325.0),
        R(kMarks, "AH", marks.AH, 0.0),
        R(kMarks, "DEC", marks.DEC, 0.0),
        R(kMarks, "AZ", marks.AZ, 0.0),
        R(kMarks, "ELV", marks.ELV, 0.0),
        R(kMarks, "Encoder1", marks.Encoder1, 0),
        R(kMarks, "Encoder2", marks.Encoder2, 0),
        R::Enumeration(kMarks, "SideMnt", marks.GermanSideMarks, EastSideOfPier, UnknowSideOfPier, Keep),

        MaxAccelerationRow(g.MaxAcc_deg_sec2),
        R(kGeneral, "Phasing_split", g.SeparatePhas, false),
        R(kGeneral, "RA_Speed", g.RASpeed, 10.0),
        R(kGeneral, "DEC_Speed", g.DESpeed, 10.0),

        R(kAscom, "AllowFindHome", c.allowFindHome, false),
        R(kAscom, "AllowMoveIFNTrack", c.allowMoveIfNotTracking, false),
        R::Enumeration(kAscom, "ActionSideralTrack", c.actionSiderealTrack, std::uint8_t{0}, 1, Keep),

        R(kAccelero, "IPaddress", box.IPStr, "192.168.2.62"),
        R(kAccelero, "Enabled", box.Enabled, true),
        R(kAccelero, "RestartAutoError", g.RestartAutoError, false),
        R(kAccelero, "NbreAttemptError", g.NbreAttemptErrorMx, std::uint8_t{3}),
        R(kAccelero, "AutoDisableMessage", g.AutoDisableMessage, false),
        R(kAccelero, "PoolTimeMs", box.PoolTimeMs, std::uint16_t{2000}),
        R(kAccelero, "DisplayErrorMessage", box.DisplayErrorMessage, true),
        R(kAccelero, "OneGCounts", box.OneGCounts, 0.0),

        R(kSatellites, "HauteurMin_deg", sat.HauteurMinDeg, 15.0),
        R(kSatellites, "SunMaxElvDeg", sat.SunMaxElvDeg, 90.0),
        R(kSatellites, "SunMinElvDeg", sat.SunMinElvDeg, -90.0),
        R(kSatellites, "IndexHourForward", sat.IndexHourForward, std::uint16_t{0}),
        R(kSatellites, "EnablePOM", sat.EnablePOM, true),
        R(kSatellites, "UseVideoTrack", sat.UseVideoTrack, false),
        R(kSatellites, "CameraID", sat.CameraID, ""),
        R(kSatellites, "Xref", sat.Xref, 100),
        R(kSatellites, "Yref", sat.Yref, 100),
        R(kSatellites, "Gain", sat.Gain, std::uint16_t{50}),
        R(kSatellites, "ExpTime", sat.ExpTimeMs, 40.0),
        R(kSatellites, "Focale", sat.Focale_mm, 2000.0),
        R(kSatellites, "DistMaxPix", sat.DistMaxPix, 500),

        // The stored flag only chooses the default scheme (the load then sets
        // it from axis 1's link).
        R(kGeneral, "IsAbsoluteEnc", g.IsAbsoluteEnc, false),
        R::Enumeration(kGeneral, "StartupType", g.startupMount,
                       std::function<TstartupMountScheme()>([&g, &box] {
                           // Reads values that earlier rows have loaded, so the IsAbsoluteEnc row
                           // and the accelerometer box's Enabled row must stay above this one.
                           // With an empty store, IsAbsoluteEnc is false and Enabled is true,
                           // which gives Use_Acceleros; Use_Marks needs both to be false.
                           return g.IsAbsoluteEnc ? Use_Absolute : box.Enabled ? Use_Acceleros : Use_Marks;
                       }),
                       Use_Absolute, Default),

        R(kAbsRing, "PhaseAxeDeg1", abs.Phase_Axe1_deg, 330.0),
        R::SavedText(kAbsRing, "PhaseAxeDeg1_friendly", [&abs] { return PrintfText("%1.1f °", abs.Phase_Axe1_deg); }),
        R(kAbsRing, "PhaseAxeDeg2", abs.Phase_Axe2_deg, 330.0),
        R::SavedText(kAbsRing, "PhaseAxeDeg2_friendly", [&abs] { return PrintfText("%1.1f °", abs.Phase_Axe2_deg); }),
        R(kAbsRing, "PosEncoder1_ref", abs.ZeroAngleCod1, 36182000u),
        R::SavedText(kAbsRing, "PosEncoder1_ref_friendly", [&abs] { return std::to_string(abs.ZeroAngleCod1); }),
        R(kAbsRing, "PosEncoder2_ref", abs.ZeroAngleCod2, 36182000u),
        R::SavedText(kAbsRing, "PosEncoder2_ref_friendly", [&abs] { return std::to_string(abs.ZeroAngleCod2); }),
        R(kAbsRing, "PasCodeursDC1", abs.PasCodeursDC1, 0),
        R::SavedText(kAbsRing, "PasCodeursDC1_friendly", [&abs] { return std::to_string(abs.PasCodeursDC1); }),
        R(kAbsRing, "PasCodeursDC2", abs.PasCodeursDC2, 0),
        R::SavedText(kAbsRing, "PasCodeursDC2_friendly", [&abs] { return std::to_string(abs.PasCodeursDC2); }),

        R(kAltaz, "AZ_PID.P_val", altaz.AZ_PID.P_val, 0.75),
        R(kAltaz, "AZ_PID.I_val", altaz.AZ_PID.I_val, 0.05),
        R(kAltaz, "AZ_PID.D_val", altaz.AZ_PID.D_val, 2.0),
        R(kAltaz, "ELV_PID.P_val", altaz.ELV_PID.P_val, 0.75),
        R(kAltaz, "ELV_PID.I_val", altaz.ELV_PID.I_val, 0.05),
        R(kAltaz, "ELV_PID.D_val", altaz.ELV_PID.D_val, 2.0),
    };
    // The general save writes only the park positions; a park writes the rest.
    for (SettingRow& row : ParkRows(g.ParkInfos, U::LoadOnly)) rows.push_back(std::move(row));
    return rows;
}

}  // namespace

// An empty function is accepted: the load then finds no monitors and leaves the window position as
// stored.
void SetMonitorSizesSource(std::function<std::vector<TMonitorSize>()> source) {
    std::lock_guard lock(monitorSourceLock);
    monitorSource = std::move(source);
}

// Works on a copy from start to end, so other threads keep seeing the former settings until the
// final block replaces them.
void LoadGeneralParameters(std::int32_t MonitorIndex, std::int32_t WindowWidth, std::int32_t WindowHeight) {
    GeneralSettingsCopy c;
    TInterface_COM_PMD axis1Interface = Interf_ETH_ION;
    {
        std::lock_guard lock(ProcessRecordsLock());
        c.TakeFromRecords();
        // Axis 1's drive settings must already be in the records: IsAbsoluteEnc is derived from
        // this link below, and before they are loaded it would follow the default Interf_ETH_ION.
        axis1Interface = HardwareParametersAxis1.TypeInterface;
    }
    TGeneral_Parameters& g = c.g;
    // The table can be a temporary because its rows write straight into c.
    LoadSettingRows(GeneralSettingsTable(c));
    // Done after the rows are loaded and before the records are rewritten, so the weather
    // published is what PhysicalWeather returned and not the raw stored values.
    g.WeatherCond = PhysicalWeather(g.WeatherCond, kDefaultWeather, "Réglages \\Site\\", ReportSettingsError);
    std::vector<TMonitorSize> monitors;
    {
        // The source runs under its own lock only; the records lock was released above, so a slow
        // source does not hold up the threads that need the records.
        std::lock_guard lock(monitorSourceLock);
        if (monitorSource) monitors = monitorSource();
    }
    // A negative index, or one past the end of the list, skips the check and keeps the stored
    // position.
    if (MonitorIndex >= 0 && static_cast<std::size_t>(MonitorIndex) < monitors.size()) {
        const TMonitorSize& m = monitors[static_cast<std::size_t>(MonitorIndex)];
        // A window stored beyond the monitor's size is centred: with Xpos 2500, a monitor 1920
        // wide and a window 800 wide, Xpos becomes (1920 - 800) / 2 = 560. Each direction is
        // tested alone, so Ypos may stay while Xpos moves.
        if (m.Width < g.Xpos) g.Xpos = (m.Width - WindowWidth) / 2;
        if (m.Height < g.Ypos) g.Ypos = (m.Height - WindowHeight) / 2;
    }
    // The stored flag only chose the default scheme; the flag itself follows axis 1's link.
    g.IsAbsoluteEnc = axis1Interface == Interf_ETH_ABS_Prodigy;

    std::lock_guard lock(ProcessRecordsLock());
    GeneralParameters = g;
    // The pointing model records are updated member by member because only these are stored. Their
    // latitude, longitude and the equatorial GermanMount flag have no row here and keep what the
    // records hold now.
    PointingModelSettingsEQ.Enabled = c.pomEq.Enabled;
    PointingModelSettingsEQ.FileParams = c.pomEq.FileParams;
    PointingModelSettingsEQ.DisableSpeedModel = c.pomEq.DisableSpeedModel;
    PointingModelSettingsAltaz.Enabled = c.pomAltaz.Enabled;
    PointingModelSettingsAltaz.FileCor = c.pomAltaz.FileCor;
    AllowFindHome = c.allowFindHome;
    AllowMoveIFNTrack = c.allowMoveIfNotTracking;
    ActionSideralTrack = c.actionSiderealTrack;
    // Published while the lock is still held, so no other writer can change the records between
    // this rewrite and the snapshot. PublishRecords takes the same lock again, which its recursive
    // kind allows.
    PublishRecords();
}

void SaveGeneralParameters() {
    // The window and the command thread both save: each save writes the copy it
    // took, so copy and write go together, or an older copy written last would
    // put back values the user had just changed.
    static platform::TRankedMutex saving{platform::lock_rank::SettingsSave};
    // Taken before the records lock and held until after the publish. The records lock covers just
    // the copy, so the slower store writes do not block threads that need the records.
    std::lock_guard one(saving);
    GeneralSettingsCopy c;
    {
        std::lock_guard lock(ProcessRecordsLock());
        c.TakeFromRecords();
    }
    SettingsTransaction transaction;
    SaveSettingRows(GeneralSettingsTable(c));
    // Reached only once the rows have been saved without an exception; the publish follows it, so
    // a save that throws publishes nothing.
    transaction.Commit();
    // What was changed before the save reaches the other threads whole.
    PublishRecords();
}

std::vector<SettingDescription> GeneralSettingsLayout() {
    // A default-built copy is enough, since the rows are described and not loaded. The window
    // position's defaults, taken from the copy, are 0 here.
    GeneralSettingsCopy c;
    return DescribeSettingRows(GeneralSettingsTable(c));
}

void SaveParkRecord(const TParkInfos& park) {
    // The rows need fields they can modify, hence a copy of the const argument. LoadAndSave makes
    // this save write the whole park record, including what the general save leaves out.
    // GeneralParameters is not touched and nothing is published: both are left to the caller.
    TParkInfos copy = park;
    SaveSettingRows(ParkRows(copy, SettingUse::LoadAndSave));
}

TParkInfos LoadParkRecord() {
    // Begins with a fresh record and returns it without touching GeneralParameters. Keys absent
    // from the store take the row defaults, so an empty store gives AZPark = π and WasParked =
    // false.
    TParkInfos park;
    LoadSettingRows(ParkRows(park, SettingUse::LoadAndSave));
    return park;
}

// LoadAndSave is required here: with LoadOnly, as in the general table, the flag would not be
// written.
void SaveWasParked(bool wasParked) { WasParkedRow(wasParked, SettingUse::LoadAndSave).Save(); }

// Taken by value so that the row has a modifiable string to refer to; it lives until Save() has
// returned. The two saves below work the same way.
void SavePassword(std::string password) { PasswordRow(password).Save(); }
void SaveGermanSideAtStartup(TGermanSide side) { GermanSideAtStartupRow(side).Save(); }
void SaveMaxAcceleration(double degPerSec2) { MaxAccelerationRow(degPerSec2).Save(); }

// Stores the position alone, without writing the other settings or publishing. The values are
// copied under the lock and written after its release.
void SaveMainWindowPosition() {
    std::int32_t x = 0, y = 0;
    {
        std::lock_guard lock(ProcessRecordsLock());
        x = GeneralParameters.Xpos;
        y = GeneralParameters.Ypos;
    }
    SettingsTransaction transaction;
    // These keys must match the XPos and Ypos rows of the general table, through which the next
    // load reads them back.
    WriteRegisteryValue(kGeneral, "XPos", x);
    WriteRegisteryValue(kGeneral, "Ypos", y);
    transaction.Commit();
}

}  // namespace zarvik
