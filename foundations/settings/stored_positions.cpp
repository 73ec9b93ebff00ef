#include "foundations/settings/stored_positions.h"

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/logs/log_texts.h"
#include "foundations/settings/friendly_texts.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/settings_report.h"
#include "foundations/settings/settings_table.h"

#include <cmath>
#include <string>

namespace zarvik {
namespace {

constexpr char kPosRef[] = "\\Pos_Ref\\";
constexpr char kLastKnown[] = "\\lastknownInfos\\";
constexpr char kHome[] = "\\HomePosition\\";

template <typename E>
void ReadSide(const char* key, const char* name, E& field, E def) {
    std::uint8_t v = 0;
    ReadRegistryByte(key, name, v, static_cast<std::uint8_t>(def));
    field = static_cast<E>(v);
}

// A stored angle that is not a number would send the mount nowhere: use the
// default and say so.
void ReadFiniteAngle(const char* key, const char* name, double& field, double def) {
    ReadRegistryFloat(key, name, field, def);
    if (std::isfinite(field)) return;
    ReportSettingsError(std::string("Réglage invalide ") + key + " " + name + " (valeur non finie), valeur par défaut utilisée");
    field = def;
}

}  // namespace

void SavePositionReference(const TReferenceAstro_Pos& Ref, TMountType MountType) {
    SettingsTransaction transaction;
    WriteRegisteryValue(kPosRef, "Encoder_Axis1", Ref.Axes1_Encoder);
    WriteRegisteryValue(kPosRef, "Encoder_Axis2", Ref.Axes2_Encoder);
    WriteRegisteryValue(kPosRef, "Date_ref", SettingsVariant::DateTime(Ref.DateRef));
    WriteRegisteryValue(kPosRef, "Alpha_app", Ref.Alpha_App);
    WriteRegisteryValue(kPosRef, "Delta_app", Ref.Delta_App);
    WriteRegisteryValue(kPosRef, "PierSide", static_cast<std::uint8_t>(Ref.PierSideRef));
    if (MountType == Altaz_Mount) {
        WriteRegisteryValue(kPosRef, "Azimuth", Ref.AZ_App);
        WriteRegisteryValue(kPosRef, "Elevation", Ref.ELV_App);
        WriteRegisteryValue(kPosRef, "Azimuth_friendly", RadToDMSText(Ref.AZ_App));
        WriteRegisteryValue(kPosRef, "Elevation_friendly", RadToDMSText(Ref.ELV_App));
    }
    WriteRegisteryValue(kPosRef, "Date_ref_friendly", FriendlyDateTimeText(Ref.DateRef));
    WriteRegisteryValue(kPosRef, "Alpha_app_friendly", RadToHMSText(Ref.Alpha_App));
    WriteRegisteryValue(kPosRef, "Delta_app_friendly", RadToDMSText(Ref.Delta_App));
    transaction.Commit();
}

void SaveLastKnownInfos(const TAxisInfosData& Axis1, const TAxisInfosData& Axis2,
                        const Tinfos_Astro_Positionner& Astro) {
    SettingsTransaction transaction;
    WriteRegisteryValue(kLastKnown, "Date_ref", SettingsVariant::DateTime(Astro.DateUTC));
    WriteRegisteryValue(kLastKnown, "Encoder_Axe1", Axis1.CodeurCount);
    WriteRegisteryValue(kLastKnown, "Encoder_Axe2", Axis2.CodeurCount);
    WriteRegisteryValue(kLastKnown, "PhaseAngle_axis1", Axis1.PhaseAngle_deg);
    WriteRegisteryValue(kLastKnown, "PhaseAngle_axis2", Axis2.PhaseAngle_deg);
    WriteRegisteryValue(kLastKnown, "AngleHorBeforePOM", Astro.AngleHorBeforePOM);
    WriteRegisteryValue(kLastKnown, "Alpha_App", Astro.Alpha_AppNFlip);
    WriteRegisteryValue(kLastKnown, "Delta_App", Astro.Delta_AppNFlip);
    WriteRegisteryValue(kLastKnown, "PierSide", static_cast<std::uint8_t>(Astro.GermanSideCurrent));
    WriteRegisteryValue(kLastKnown, "AZ_App", Astro.AzimuthAppBeforePOM);
    WriteRegisteryValue(kLastKnown, "ELV_App", Astro.HauteurAppBeforePOM);
    WriteRegisteryValue(kLastKnown, "AZ_App_befPOM_friendly", RadToDMSText(Astro.AzimuthAppBeforePOM));
    WriteRegisteryValue(kLastKnown, "ELV_App_befPOM_friendly", RadToDMSText(Astro.HauteurAppBeforePOM));
    WriteRegisteryValue(kLastKnown, "AngleHorBeforePOM_friendly", HourAngleHMSText(Astro.AngleHorBeforePOM));
    WriteRegisteryValue(kLastKnown, "Alpha_App_friendly", RadToHMSText(Astro.Alpha_AppNFlip));
    WriteRegisteryValue(kLastKnown, "Delta_App_friendly", RadToDMSText(Astro.Delta_AppNFlip));
    transaction.Commit();
}

void LoadLastKnownInfos([[maybe_unused]] bool SouthernHemisphere, TReferenceAstro_Pos& Ref) {
    ReadRegistryFloat(kLastKnown, "Date_ref", Ref.DateRef, NowUTCForLogs());
    ReadRegistryInteger(kLastKnown, "Encoder_Axe1", Ref.Axes1_Encoder, 0);
    ReadRegistryInteger(kLastKnown, "Encoder_Axe2", Ref.Axes2_Encoder, 0);
    ReadRegistryFloat(kLastKnown, "PhaseAngle_axis1", Ref.PhaseAxis1_deg, 0);
    ReadRegistryFloat(kLastKnown, "PhaseAngle_axis2", Ref.PhaseAxis2_deg, 0);
    ReadFiniteAngle(kLastKnown, "AngleHorBeforePOM", Ref.AHBeforePOM, 0);
    ReadFiniteAngle(kLastKnown, "Alpha_App", Ref.Alpha_App, 0);
    ReadFiniteAngle(kLastKnown, "Delta_App", Ref.Delta_App, 0);
    ReadFiniteAngle(kLastKnown, "AZ_App", Ref.AZ_App, kPi);
    ReadFiniteAngle(kLastKnown, "ELV_App", Ref.ELV_App, kHalfPi);
    // A declination of more than half a turn (only a damaged store holds one)
    // is first brought into one turn, so the single fold below always ends
    // between the poles; within half a turn it is left exactly as read.
    if (std::fabs(Ref.Delta_App) > kPi) NormalizeAnglePi(Ref.Delta_App);
    if (Ref.Delta_App < -kHalfPi || Ref.Delta_App > kHalfPi) {
        // Beyond a pole: the same place seen over the pole, half a turn away in
        // right ascension. The fold goes back over the pole that was crossed,
        // which is the site's own pole in practice; folding over the other one
        // would leave a declination that cannot exist.
        Ref.Delta_App = (Ref.Delta_App < 0 ? -kPi : kPi) - Ref.Delta_App;
        Ref.Alpha_App += kPi;
        NormalizeAngle2Pi(Ref.Alpha_App);
    }
    ReadSide(kLastKnown, "PierSide", Ref.PierSideRef, EastSideOfPier);
}

void SaveHomePosition(const TAxisInfosData& Axis1, const TAxisInfosData& Axis2, const Tinfos_Astro_Positionner& Astro,
                      TGermanSide PierSideRef) {
    SettingsTransaction transaction;
    WriteRegisteryValue(kHome, "Date_ref", SettingsVariant::DateTime(Astro.DateUTC));
    WriteRegisteryValue(kHome, "PierSide", static_cast<std::uint8_t>(Astro.GermanSideCurrent));
    WriteRegisteryValue(kHome, "PierSideRef", static_cast<std::uint8_t>(PierSideRef));
    WriteRegisteryValue(kHome, "AngleHor", Astro.AngleHor);
    WriteRegisteryValue(kHome, "RA", Astro.Alpha_Apparent);
    WriteRegisteryValue(kHome, "DEC", Astro.Delta_Apparent);
    auto reading = [](const char* validName, const char* valueName, const TIntBool& r) {
        WriteRegisteryValue(kHome, validName, r.Valid);
        if (r.Valid) WriteRegisteryValue(kHome, valueName, r.Value);
    };
    reading("SectorValid_Axe1", "SectorValue_Axe1", Axis1.Sector);
    reading("SectorValid_Axe2", "SectorValue_Axe2", Axis2.Sector);
    reading("CodeurCountABSValid_Axe1", "CodeurCountABSValue_Axe1", Axis1.CodeurCountABS);
    reading("CodeurCountABSValid_Axe2", "CodeurCountABSValue_Axe2", Axis2.CodeurCountABS);
    transaction.Commit();
}

void LoadHomePosition(TAbsRecordInfos& Home) {
    ReadSide(kHome, "PierSide", Home.SideofPier, UnknowSideOfPier);
    ReadSide(kHome, "PierSideRef", Home.SideofPierRef, UnknowSideOfPier);
    ReadRegistryFloat(kHome, "AngleHor", Home.AH, 0);
    ReadRegistryFloat(kHome, "RA", Home.RA, 0);
    ReadRegistryFloat(kHome, "DEC", Home.Delta, 0);
    ReadRegistryBool(kHome, "SectorValid_Axe1", Home.Sector_Axe1.Valid, false);
    ReadRegistryInteger(kHome, "SectorValue_Axe1", Home.Sector_Axe1.Value, -1);
    ReadRegistryBool(kHome, "SectorValid_Axe2", Home.Sector_Axe2.Valid, false);
    ReadRegistryInteger(kHome, "SectorValue_Axe2", Home.Sector_Axe2.Value, -1);
    ReadRegistryBool(kHome, "CodeurCountABSValid_Axe1", Home.CodeurCountABS_Axe1.Valid, false);
    ReadRegistryInteger(kHome, "CodeurCountABSValue_Axe1", Home.CodeurCountABS_Axe1.Value, 0);
    ReadRegistryBool(kHome, "CodeurCountABSValid_Axe2", Home.CodeurCountABS_Axe2.Valid, false);
    ReadRegistryInteger(kHome, "CodeurCountABSValue_Axe2", Home.CodeurCountABS_Axe2.Value, 0);
}

void LoadJoystickSpeeds(std::array<double, 4>& Speeds) {
    constexpr double defaults[4] = {3, 60, 600, 10800};
    for (int i = 0; i < 4; ++i)
        ReadRegistryFloat("\\Joystick\\Speed" + std::to_string(i + 1), "Speed", Speeds[static_cast<std::size_t>(i)],
                          defaults[i]);
}

void SaveJoystickSpeeds(const std::array<double, 4>& Speeds) {
    SettingsTransaction transaction;
    for (int i = 0; i < 4; ++i)
        WriteRegisteryValue("\\Joystick\\Speed" + std::to_string(i + 1), "Speed", Speeds[static_cast<std::size_t>(i)]);
    transaction.Commit();
}

namespace {
SettingRow SkinStyleRow(std::int32_t& field) { return SettingRow("\\Interface\\", "SkinStyle", field, 1); }
SettingRow HandPadModeRow(const char* name, bool& field) { return SettingRow("\\Joystick\\", name, field, true); }
}  // namespace

std::int32_t LoadSkinStyle() {
    std::int32_t style = 1;
    SkinStyleRow(style).Load();
    return style;
}
void SaveSkinStyle(std::int32_t Style) { SkinStyleRow(Style).Save(); }

void LoadHandPadModes(bool& NS_Mode, bool& EO_Mode) {
    HandPadModeRow("NS_mode", NS_Mode).Load();
    HandPadModeRow("EO_mode", EO_Mode).Load();
}
void SaveHandPadNSMode(bool NS_Mode) { HandPadModeRow("NS_mode", NS_Mode).Save(); }
void SaveHandPadEOMode(bool EO_Mode) { HandPadModeRow("EO_mode", EO_Mode).Save(); }

void SaveAdvWindowPosition(std::uint16_t WindowNumber, std::int32_t Left, std::int32_t Top) {
    const std::string key = "\\AdvWindows\\" + std::to_string(WindowNumber) + "\\";
    SettingsTransaction transaction;
    WriteRegisteryValue(key, "Xpos", Left);
    WriteRegisteryValue(key, "Ypos", Top);
    transaction.Commit();
}

}  // namespace zarvik
