#include "foundations/settings/general_settings.h"

#include "foundations/astro/weather_ranges.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/settings_report.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace zarvik {
namespace {

constexpr double kPi = 3.141592653589793;

constexpr char kSite[] = "\\Site\\";
constexpr char kGeneral[] = "\\General\\";
constexpr char kPark[] = "\\Park\\";
constexpr char kGerman[] = "\\German_Mount\\";
constexpr char kPom[] = "\\POM\\";
constexpr char kPomAltaz[] = "\\POM_ALTAZ\\";
constexpr char kMarks[] = "\\InitPhaseDirect\\";
constexpr char kAscom[] = "\\General\\ASCOM";
constexpr char kAccelero[] = "\\AbsPositionner";
constexpr char kSatellites[] = "\\SatelliteTrack";
constexpr char kAbsRing[] = "\\AbsoluteRing";
constexpr char kAltaz[] = "\\Altaz_conf";

std::mutex monitorSourceLock;
std::function<std::vector<TMonitorSize>()> monitorSource;

// A range-tested enumeration keeps its previous value when the stored one is
// out of range.
template <typename E>
void ReadEnumKeepingPrevious(const char* key, const char* name, E& field, E def, int last) {
    std::uint8_t v = 0;
    ReadRegistryByte(key, name, v, static_cast<std::uint8_t>(def));
    if (v <= last) field = static_cast<E>(v);
}

// The other enumerations are taken as stored when in range; a value beyond
// the enumeration would index tables of their users, so it gives the default.
template <typename E>
void ReadEnumOrDefault(const char* key, const char* name, E& field, E def, int last) {
    std::uint8_t v = 0;
    ReadRegistryByte(key, name, v, static_cast<std::uint8_t>(def));
    if (v <= last) {
        field = static_cast<E>(v);
        return;
    }
    field = def;
    ReportSettingsError(std::string("Réglage invalide ") + key + " " + name + " = " + std::to_string(v) +
                        ", valeur par défaut utilisée : " + std::to_string(static_cast<int>(def)));
}

std::string FormatText(const char* format, double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

void SetMonitorSizesSource(std::function<std::vector<TMonitorSize>()> source) {
    std::lock_guard lock(monitorSourceLock);
    monitorSource = std::move(source);
}

void LoadGeneralParameters(std::int32_t MonitorIndex, std::int32_t WindowWidth, std::int32_t WindowHeight) {
    TGeneral_Parameters g;
    TpointingModelSetup pomEq;
    TpointingModelSetupAltaz pomAltaz;
    bool allowFindHome = false, allowMoveIfNotTracking = false;
    std::uint8_t actionSiderealTrack = 0;
    TInterface_COM_PMD axis1Interface = Interf_ETH_ION;
    {
        std::lock_guard lock(ProcessRecordsLock());
        g = GeneralParameters;
        pomEq = PointingModelSettingsEQ;
        pomAltaz = PointingModelSettingsAltaz;
        allowFindHome = AllowFindHome;
        allowMoveIfNotTracking = AllowMoveIFNTrack;
        actionSiderealTrack = ActionSideralTrack;
        axis1Interface = HardwareParametersAxis1.TypeInterface;
    }

    ReadRegistryFloat(kSite, "Longitude_rad", g.Longitude_Rad, 0);
    ReadRegistryFloat(kSite, "Latitude_rad", g.Latitude_Rad, 0.7941248096574199);
    ReadRegistryFloat(kSite, "Altitude_m", g.Altitude_m, 0);
    ReadRegistryString(kSite, "Location", g.Lieu, "Aucun");
    ReadRegistryString(kSite, "Country", g.Pays, "Aucun");
    ReadRegistryFloat(kSite, "TempC", g.WeatherCond.Temperature_C, 10);
    ReadRegistryFloat(kSite, "Pressure", g.WeatherCond.Pressure_mb, 1020);
    ReadRegistryFloat(kSite, "RH", g.WeatherCond.Relative_RH, 70);
    g.WeatherCond = PhysicalWeather(g.WeatherCond, kDefaultWeather, "Réglages \\Site\\", ReportSettingsError);

    ReadRegistryBool(kGeneral, "LogFile", g.DoLogFile, true);
    ReadEnumOrDefault(kGeneral, "LogLevel", g.LevelLog, Level_2, Level_4);
    ReadEnumOrDefault(kGeneral, "MountType", g.MounType, Equatorial_GermanMount, Altaz_Mount);
    ReadRegistryBool(kGeneral, "CheckElv", g.Enable_ElvChk, false);
    ReadRegistryFloat(kGeneral, "ElevMinRad", g.ELEV_Min_rad, -0.0872664600610733);
    ReadRegistryInteger(kGeneral, "XPos", g.Xpos, g.Xpos);
    ReadRegistryInteger(kGeneral, "Ypos", g.Ypos, g.Ypos);
    std::vector<TMonitorSize> monitors;
    {
        std::lock_guard lock(monitorSourceLock);
        if (monitorSource) monitors = monitorSource();
    }
    if (MonitorIndex >= 0 && static_cast<std::size_t>(MonitorIndex) < monitors.size()) {
        const TMonitorSize& m = monitors[static_cast<std::size_t>(MonitorIndex)];
        if (m.Width < g.Xpos) g.Xpos = (m.Width - WindowWidth) / 2;
        if (m.Height < g.Ypos) g.Ypos = (m.Height - WindowHeight) / 2;
    }
    ReadRegistryFloat(kGeneral, "PlotRetTime", g.PlotsRetention_min, 3);
    ReadRegistryFloat(kGeneral, "Diameter_m", g.Diameter, 0.25);
    ReadRegistryFloat(kGeneral, "Focal_m", g.Focal_length, 1.5);
    ReadRegistryBool(kGeneral, "EnablePassword", g.EnablePassWord, false);
    ReadRegistryString(kGeneral, "Password", g.Password, "");
    ReadRegistryBool(kGeneral, "NoUnparkOnConnect", g.NoUnParkOnConnect, false);

    TParkInfos& park = g.ParkInfos;
    ReadRegistryFloat(kPark, "AHpark", park.AHPark, 0);
    ReadRegistryFloat(kPark, "DECpark", park.DecPark, 0);
    ReadRegistryFloat(kPark, "AZpark", park.AZPark, kPi);
    ReadRegistryFloat(kPark, "ELVpark", park.ELVPark, 0);
    double parkDate = 0;
    ReadRegistryFloat(kPark, "TimePark", parkDate, 0);
    park.DatePark = parkDate;
    ReadRegistryBool(kPark, "WasParked", park.WasParked, false);
    ReadRegistryFloat(kPark, "AnglePhase1", park.AnglePhase1_deg, 0);
    ReadRegistryFloat(kPark, "AnglePhase2", park.AnglePhase2_deg, 0);
    ReadRegistryInteger(kPark, "Encoder1", park.EncoderValue1, 0);
    ReadRegistryInteger(kPark, "Encoder2", park.EncoderValue2, 0);
    ReadEnumOrDefault(kPark, "GermanSide", park.GermanSidePark, UnknowSideOfPier, BothSideofPier);

    TGermanInfoSetup& german = g.GermanSetup;
    ReadEnumKeepingPrevious(kGerman, "SideOfPierStarup", german.GermanSideDefineEncDir, EastSideOfPier,
                            UnknowSideOfPier);
    ReadRegistryInteger(kGerman, "East_dgt", german.Degt_Est_Min, 0);
    ReadRegistryInteger(kGerman, "Weast_dgt", german.Degt_West_Min, 10);
    ReadRegistryBool(kGerman, "Tube_Wsafety", german.Enable_Safety_TubeW, true);
    ReadRegistryInteger(kGerman, "MinAfterMerWest", german.Min_AfterTubeWest, 5);
    ReadEnumOrDefault(kGerman, "Action_OnHit", german.Action_OnPillarHit, DoParkTelescope_onHitPillar,
                      DoFlipMountAsk_onHitPillar);

    // The model's switch really is stored as "SideOfPierStarup" of "\POM\".
    ReadRegistryBool(kPom, "SideOfPierStarup", pomEq.Enabled, false);
    ReadRegistryString(kPom, "UniqueFile", pomEq.FileParams, "");
    ReadRegistryBool(kPom, "DisableSpeeds", pomEq.DisableSpeedModel, false);

    ReadRegistryBool(kPomAltaz, "Enabled", pomAltaz.Enabled, false);
    ReadRegistryString(kPomAltaz, "FileCoef", pomAltaz.FileCor, "");

    TInitmarkSetup& marks = g.InitmarkSetup;
    ReadRegistryFloat(kMarks, "Phase1", marks.Phase_Axe1_deg, 325);
    ReadRegistryFloat(kMarks, "Phase2", marks.Phase_Axe2_deg, 325);
    ReadRegistryFloat(kMarks, "AH", marks.AH, 0);
    ReadRegistryFloat(kMarks, "DEC", marks.DEC, 0);
    ReadRegistryFloat(kMarks, "AZ", marks.AZ, 0);
    ReadRegistryFloat(kMarks, "ELV", marks.ELV, 0);
    ReadRegistryInteger(kMarks, "Encoder1", marks.Encoder1, 0);
    ReadRegistryInteger(kMarks, "Encoder2", marks.Encoder2, 0);
    ReadEnumKeepingPrevious(kMarks, "SideMnt", marks.GermanSideMarks, EastSideOfPier, UnknowSideOfPier);

    ReadRegistryFloat(kGeneral, "Max_Accel", g.MaxAcc_deg_sec2, 1);
    ReadRegistryBool(kGeneral, "Phasing_split", g.SeparatePhas, false);
    ReadRegistryFloat(kGeneral, "RA_Speed", g.RASpeed, 10);
    ReadRegistryFloat(kGeneral, "DEC_Speed", g.DESpeed, 10);

    ReadRegistryBool(kAscom, "AllowFindHome", allowFindHome, false);
    ReadRegistryBool(kAscom, "AllowMoveIFNTrack", allowMoveIfNotTracking, false);
    ReadEnumKeepingPrevious(kAscom, "ActionSideralTrack", actionSiderealTrack, std::uint8_t{0}, 1);

    TAcceleroABSParams& box = g.AbsAccelePosParams;
    ReadRegistryString(kAccelero, "IPaddress", box.IPStr, "192.168.2.62");
    ReadRegistryBool(kAccelero, "Enabled", box.Enabled, true);
    ReadRegistryBool(kAccelero, "RestartAutoError", g.RestartAutoError, false);
    ReadRegistryByte(kAccelero, "NbreAttemptError", g.NbreAttemptErrorMx, 3);
    ReadRegistryBool(kAccelero, "AutoDisableMessage", g.AutoDisableMessage, false);
    ReadRegistryWord(kAccelero, "PoolTimeMs", box.PoolTimeMs, 2000);
    ReadRegistryBool(kAccelero, "DisplayErrorMessage", box.DisplayErrorMessage, true);

    TSatellitesTrack& sat = g.SatellitesTrack;
    ReadRegistryFloat(kSatellites, "HauteurMin_deg", sat.HauteurMinDeg, 15);
    ReadRegistryFloat(kSatellites, "SunMaxElvDeg", sat.SunMaxElvDeg, 90);
    ReadRegistryFloat(kSatellites, "SunMinElvDeg", sat.SunMinElvDeg, -90);
    ReadRegistryWord(kSatellites, "IndexHourForward", sat.IndexHourForward, 0);
    ReadRegistryBool(kSatellites, "EnablePOM", sat.EnablePOM, true);
    ReadRegistryBool(kSatellites, "UseVideoTrack", sat.UseVideoTrack, false);
    ReadRegistryString(kSatellites, "CameraID", sat.CameraID, "");
    ReadRegistryInteger(kSatellites, "Xref", sat.Xref, 100);
    ReadRegistryInteger(kSatellites, "Yref", sat.Yref, 100);
    ReadRegistryWord(kSatellites, "Gain", sat.Gain, 50);
    ReadRegistryFloat(kSatellites, "ExpTime", sat.ExpTimeMs, 40);
    ReadRegistryFloat(kSatellites, "Focale", sat.Focale_mm, 2000);
    ReadRegistryInteger(kSatellites, "DistMaxPix", sat.DistMaxPix, 500);

    // The stored flag only chooses the default scheme; the flag itself follows axis 1's link.
    ReadRegistryBool(kGeneral, "IsAbsoluteEnc", g.IsAbsoluteEnc, false);
    const TstartupMountScheme defaultScheme = g.IsAbsoluteEnc ? Use_Absolute : box.Enabled ? Use_Acceleros : Use_Marks;
    ReadEnumOrDefault(kGeneral, "StartupType", g.startupMount, defaultScheme, Use_Absolute);
    g.IsAbsoluteEnc = axis1Interface == Interf_ETH_ABS_Prodigy;

    TParamPosAbsoluteInit& abs = g.InitSetupAbsPurPos;
    ReadRegistryFloat(kAbsRing, "PhaseAxeDeg1", abs.Phase_Axe1_deg, 330);
    ReadRegistryFloat(kAbsRing, "PhaseAxeDeg2", abs.Phase_Axe2_deg, 330);
    ReadRegistryInt64(kAbsRing, "PosEncoder1_ref", abs.ZeroAngleCod1, 36182000);
    ReadRegistryInt64(kAbsRing, "PosEncoder2_ref", abs.ZeroAngleCod2, 36182000);
    ReadRegistryInteger(kAbsRing, "PasCodeursDC1", abs.PasCodeursDC1, 0);
    ReadRegistryInteger(kAbsRing, "PasCodeursDC2", abs.PasCodeursDC2, 0);

    TAltazTrackSetup& altaz = g.AltazTrackSetup;
    ReadRegistryFloat(kAltaz, "AZ_PID.P_val", altaz.AZ_PID.P_val, 0.75);
    ReadRegistryFloat(kAltaz, "AZ_PID.I_val", altaz.AZ_PID.I_val, 0.05);
    ReadRegistryFloat(kAltaz, "AZ_PID.D_val", altaz.AZ_PID.D_val, 2);
    ReadRegistryFloat(kAltaz, "ELV_PID.P_val", altaz.ELV_PID.P_val, 0.75);
    ReadRegistryFloat(kAltaz, "ELV_PID.I_val", altaz.ELV_PID.I_val, 0.05);
    ReadRegistryFloat(kAltaz, "ELV_PID.D_val", altaz.ELV_PID.D_val, 2);

    std::lock_guard lock(ProcessRecordsLock());
    GeneralParameters = g;
    PointingModelSettingsEQ.Enabled = pomEq.Enabled;
    PointingModelSettingsEQ.FileParams = pomEq.FileParams;
    PointingModelSettingsEQ.DisableSpeedModel = pomEq.DisableSpeedModel;
    PointingModelSettingsAltaz.Enabled = pomAltaz.Enabled;
    PointingModelSettingsAltaz.FileCor = pomAltaz.FileCor;
    AllowFindHome = allowFindHome;
    AllowMoveIFNTrack = allowMoveIfNotTracking;
    ActionSideralTrack = actionSiderealTrack;
}

void SaveGeneralParameters() {
    TGeneral_Parameters g;
    TpointingModelSetup pomEq;
    TpointingModelSetupAltaz pomAltaz;
    bool allowFindHome = false, allowMoveIfNotTracking = false;
    std::uint8_t actionSiderealTrack = 0;
    {
        std::lock_guard lock(ProcessRecordsLock());
        g = GeneralParameters;
        pomEq = PointingModelSettingsEQ;
        pomAltaz = PointingModelSettingsAltaz;
        allowFindHome = AllowFindHome;
        allowMoveIfNotTracking = AllowMoveIFNTrack;
        actionSiderealTrack = ActionSideralTrack;
    }

    SettingsTransaction transaction;
    WriteRegisteryValue(kSite, "Longitude_rad", g.Longitude_Rad);
    WriteRegisteryValue(kSite, "Latitude_rad", g.Latitude_Rad);
    WriteRegisteryValue(kSite, "Altitude_m", g.Altitude_m);
    WriteRegisteryValue(kSite, "Location", g.Lieu);
    WriteRegisteryValue(kSite, "Country", g.Pays);
    WriteRegisteryValue(kSite, "TempC", g.WeatherCond.Temperature_C);
    WriteRegisteryValue(kSite, "Pressure", g.WeatherCond.Pressure_mb);
    WriteRegisteryValue(kSite, "RH", g.WeatherCond.Relative_RH);

    WriteRegisteryValue(kGeneral, "LogFile", g.DoLogFile);
    WriteRegisteryValue(kGeneral, "LogLevel", static_cast<std::uint8_t>(g.LevelLog));
    WriteRegisteryValue(kGeneral, "MountType", static_cast<std::uint8_t>(g.MounType));
    WriteRegisteryValue(kGeneral, "CheckElv", g.Enable_ElvChk);
    WriteRegisteryValue(kGeneral, "ElevMinRad", g.ELEV_Min_rad);
    WriteRegisteryValue(kGeneral, "XPos", g.Xpos);
    WriteRegisteryValue(kGeneral, "Ypos", g.Ypos);
    WriteRegisteryValue(kGeneral, "PlotRetTime", g.PlotsRetention_min);
    WriteRegisteryValue(kGeneral, "Diameter_m", g.Diameter);
    WriteRegisteryValue(kGeneral, "Focal_m", g.Focal_length);
    WriteRegisteryValue(kGeneral, "EnablePassword", g.EnablePassWord);
    WriteRegisteryValue(kGeneral, "Password", g.Password);
    WriteRegisteryValue(kGeneral, "NoUnparkOnConnect", g.NoUnParkOnConnect);

    WriteRegisteryValue(kPark, "AHpark", g.ParkInfos.AHPark);
    WriteRegisteryValue(kPark, "DECpark", g.ParkInfos.DecPark);
    WriteRegisteryValue(kPark, "AZpark", g.ParkInfos.AZPark);
    WriteRegisteryValue(kPark, "ELVpark", g.ParkInfos.ELVPark);

    const TGermanInfoSetup& german = g.GermanSetup;
    WriteRegisteryValue(kGerman, "SideOfPierStarup", static_cast<std::uint8_t>(german.GermanSideDefineEncDir));
    WriteRegisteryValue(kGerman, "East_dgt", german.Degt_Est_Min);
    WriteRegisteryValue(kGerman, "Weast_dgt", german.Degt_West_Min);
    WriteRegisteryValue(kGerman, "Tube_Wsafety", german.Enable_Safety_TubeW);
    WriteRegisteryValue(kGerman, "MinAfterMerWest", german.Min_AfterTubeWest);
    WriteRegisteryValue(kGerman, "Action_OnHit", static_cast<std::uint8_t>(german.Action_OnPillarHit));

    WriteRegisteryValue(kGeneral, "IsAbsoluteEnc", g.IsAbsoluteEnc);

    WriteRegisteryValue(kPom, "SideOfPierStarup", pomEq.Enabled);
    WriteRegisteryValue(kPom, "UniqueFile", pomEq.FileParams);
    WriteRegisteryValue(kPom, "DisableSpeeds", pomEq.DisableSpeedModel);

    WriteRegisteryValue(kPomAltaz, "Enabled", pomAltaz.Enabled);
    WriteRegisteryValue(kPomAltaz, "FileCoef", pomAltaz.FileCor);

    const TInitmarkSetup& marks = g.InitmarkSetup;
    WriteRegisteryValue(kMarks, "Phase1", marks.Phase_Axe1_deg);
    WriteRegisteryValue(kMarks, "Phase2", marks.Phase_Axe2_deg);
    WriteRegisteryValue(kMarks, "AH", marks.AH);
    WriteRegisteryValue(kMarks, "DEC", marks.DEC);
    WriteRegisteryValue(kMarks, "AZ", marks.AZ);
    WriteRegisteryValue(kMarks, "ELV", marks.ELV);
    WriteRegisteryValue(kMarks, "Encoder1", marks.Encoder1);
    WriteRegisteryValue(kMarks, "Encoder2", marks.Encoder2);
    WriteRegisteryValue(kMarks, "SideMnt", static_cast<std::uint8_t>(marks.GermanSideMarks));

    WriteRegisteryValue(kGeneral, "Max_Accel", g.MaxAcc_deg_sec2);
    WriteRegisteryValue(kGeneral, "Phasing_split", g.SeparatePhas);
    WriteRegisteryValue(kGeneral, "RA_Speed", g.RASpeed);
    WriteRegisteryValue(kGeneral, "DEC_Speed", g.DESpeed);
    WriteRegisteryValue(kGeneral, "StartupType", static_cast<std::uint8_t>(g.startupMount));

    WriteRegisteryValue(kAscom, "AllowFindHome", allowFindHome);
    WriteRegisteryValue(kAscom, "AllowMoveIFNTrack", allowMoveIfNotTracking);
    WriteRegisteryValue(kAscom, "ActionSideralTrack", actionSiderealTrack);

    const TAcceleroABSParams& box = g.AbsAccelePosParams;
    WriteRegisteryValue(kAccelero, "IPaddress", box.IPStr);
    WriteRegisteryValue(kAccelero, "Enabled", box.Enabled);
    WriteRegisteryValue(kAccelero, "RestartAutoError", g.RestartAutoError);
    WriteRegisteryValue(kAccelero, "NbreAttemptError", g.NbreAttemptErrorMx);
    WriteRegisteryValue(kAccelero, "AutoDisableMessage", g.AutoDisableMessage);
    WriteRegisteryValue(kAccelero, "PoolTimeMs", box.PoolTimeMs);
    WriteRegisteryValue(kAccelero, "DisplayErrorMessage", box.DisplayErrorMessage);

    const TSatellitesTrack& sat = g.SatellitesTrack;
    WriteRegisteryValue(kSatellites, "HauteurMin_deg", sat.HauteurMinDeg);
    WriteRegisteryValue(kSatellites, "SunMaxElvDeg", sat.SunMaxElvDeg);
    WriteRegisteryValue(kSatellites, "SunMinElvDeg", sat.SunMinElvDeg);
    WriteRegisteryValue(kSatellites, "IndexHourForward", sat.IndexHourForward);
    WriteRegisteryValue(kSatellites, "EnablePOM", sat.EnablePOM);
    WriteRegisteryValue(kSatellites, "UseVideoTrack", sat.UseVideoTrack);
    WriteRegisteryValue(kSatellites, "CameraID", sat.CameraID);
    WriteRegisteryValue(kSatellites, "Xref", sat.Xref);
    WriteRegisteryValue(kSatellites, "Yref", sat.Yref);
    WriteRegisteryValue(kSatellites, "Gain", sat.Gain);
    WriteRegisteryValue(kSatellites, "ExpTime", sat.ExpTimeMs);
    WriteRegisteryValue(kSatellites, "Focale", sat.Focale_mm);
    WriteRegisteryValue(kSatellites, "DistMaxPix", sat.DistMaxPix);

    const TParamPosAbsoluteInit& abs = g.InitSetupAbsPurPos;
    WriteRegisteryValue(kAbsRing, "PhaseAxeDeg1", abs.Phase_Axe1_deg);
    WriteRegisteryValue(kAbsRing, "PhaseAxeDeg1_friendly", FormatText("%1.1f °", abs.Phase_Axe1_deg));
    WriteRegisteryValue(kAbsRing, "PosEncoder1_ref", abs.ZeroAngleCod1);
    WriteRegisteryValue(kAbsRing, "PosEncoder1_ref_friendly", std::to_string(abs.ZeroAngleCod1));
    WriteRegisteryValue(kAbsRing, "PasCodeursDC1", abs.PasCodeursDC1);
    WriteRegisteryValue(kAbsRing, "PasCodeursDC1_friendly", std::to_string(abs.PasCodeursDC1));
    WriteRegisteryValue(kAbsRing, "PhaseAxeDeg2", abs.Phase_Axe2_deg);
    WriteRegisteryValue(kAbsRing, "PhaseAxeDeg2_friendly", FormatText("%1.1f °", abs.Phase_Axe2_deg));
    WriteRegisteryValue(kAbsRing, "PosEncoder2_ref", abs.ZeroAngleCod2);
    WriteRegisteryValue(kAbsRing, "PosEncoder2_ref_friendly", std::to_string(abs.ZeroAngleCod2));
    WriteRegisteryValue(kAbsRing, "PasCodeursDC2", abs.PasCodeursDC2);
    WriteRegisteryValue(kAbsRing, "PasCodeursDC2_friendly", std::to_string(abs.PasCodeursDC2));

    const TAltazTrackSetup& altaz = g.AltazTrackSetup;
    WriteRegisteryValue(kAltaz, "AZ_PID.P_val", altaz.AZ_PID.P_val);
    WriteRegisteryValue(kAltaz, "AZ_PID.I_val", altaz.AZ_PID.I_val);
    WriteRegisteryValue(kAltaz, "AZ_PID.D_val", altaz.AZ_PID.D_val);
    WriteRegisteryValue(kAltaz, "ELV_PID.P_val", altaz.ELV_PID.P_val);
    WriteRegisteryValue(kAltaz, "ELV_PID.I_val", altaz.ELV_PID.I_val);
    WriteRegisteryValue(kAltaz, "ELV_PID.D_val", altaz.ELV_PID.D_val);
    transaction.Commit();
}

void SaveMainWindowPosition() {
    std::int32_t x = 0, y = 0;
    {
        std::lock_guard lock(ProcessRecordsLock());
        x = GeneralParameters.Xpos;
        y = GeneralParameters.Ypos;
    }
    SettingsTransaction transaction;
    WriteRegisteryValue(kGeneral, "XPos", x);
    WriteRegisteryValue(kGeneral, "Ypos", y);
    transaction.Commit();
}

}  // namespace zarvik
