#include "foundations/settings/stored_positions.h"

#include "foundations/astro/angle_texts.h"
#include "foundations/astro/angle_units.h"
#include "foundations/logs/log_texts.h"
#include "foundations/settings/friendly_texts.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/settings_report.h"
#include "foundations/settings/settings_table.h"

#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

namespace zarvik {
namespace {

constexpr char kPosRef[] = "\\Pos_Ref\\";
constexpr char kLastKnown[] = "\\lastknownInfos\\";
constexpr char kHome[] = "\\HomePosition\\";

using R = SettingRow;
using U = SettingUse;

// A side of the pier, stored as a byte and read back as stored.
SettingRow SideRow(const char* section, const char* name, TGermanSide& field, TGermanSide def) {
    return R::Enumeration(section, name, field, def, BothSideofPier, EnumOutOfRange::Cast);
}

// Written by one transaction: every row lands or none does.
void SaveRowsWhole(std::span<const SettingRow> rows) {
    SettingsTransaction transaction;
    SaveSettingRows(rows);
    transaction.Commit();
}

// "\Pos_Ref\" (only saved): azimuth and elevation for an alt-azimuth mount.
std::vector<SettingRow> PositionReferenceRows(TReferenceAstro_Pos& r, bool altaz) {
    std::vector<SettingRow> rows{
        R(kPosRef, "Encoder_Axis1", r.Axes1_Encoder, 0),
        R(kPosRef, "Encoder_Axis2", r.Axes2_Encoder, 0),
        R::DateTime(kPosRef, "Date_ref", r.DateRef, 0.0),
        R(kPosRef, "Alpha_app", r.Alpha_App, 0.0),
        R(kPosRef, "Delta_app", r.Delta_App, 0.0),
        SideRow(kPosRef, "PierSide", r.PierSideRef, EastSideOfPier),
    };
    if (altaz) {
        rows.emplace_back(kPosRef, "Azimuth", r.AZ_App, 0.0);
        rows.emplace_back(kPosRef, "Elevation", r.ELV_App, 0.0);
        rows.push_back(R::SavedText(kPosRef, "Azimuth_friendly", [&r] { return RadToDMSText(r.AZ_App); }));
        rows.push_back(R::SavedText(kPosRef, "Elevation_friendly", [&r] { return RadToDMSText(r.ELV_App); }));
    }
    rows.push_back(R::SavedText(kPosRef, "Date_ref_friendly", [&r] { return FriendlyDateTimeText(r.DateRef); }));
    rows.push_back(R::SavedText(kPosRef, "Alpha_app_friendly", [&r] { return RadToHMSText(r.Alpha_App); }));
    rows.push_back(R::SavedText(kPosRef, "Delta_app_friendly", [&r] { return RadToDMSText(r.Delta_App); }));
    return rows;
}

// "\lastknownInfos\": the same rows are saved and loaded.
std::vector<SettingRow> LastKnownRows(TReferenceAstro_Pos& r) {
    return {
        R::DateTime(kLastKnown, "Date_ref", r.DateRef, NowUTCForLogs()),
        R(kLastKnown, "Encoder_Axe1", r.Axes1_Encoder, 0),
        R(kLastKnown, "Encoder_Axe2", r.Axes2_Encoder, 0),
        R(kLastKnown, "PhaseAngle_axis1", r.PhaseAxis1_deg, 0.0),
        R(kLastKnown, "PhaseAngle_axis2", r.PhaseAxis2_deg, 0.0),
        R(kLastKnown, "AngleHorBeforePOM", r.AHBeforePOM, 0.0),
        R(kLastKnown, "Alpha_App", r.Alpha_App, 0.0),
        R(kLastKnown, "Delta_App", r.Delta_App, 0.0),
        SideRow(kLastKnown, "PierSide", r.PierSideRef, EastSideOfPier),
        R(kLastKnown, "AZ_App", r.AZ_App, kPi),
        R(kLastKnown, "ELV_App", r.ELV_App, kHalfPi),
        R::SavedText(kLastKnown, "AZ_App_befPOM_friendly", [&r] { return RadToDMSText(r.AZ_App); }),
        R::SavedText(kLastKnown, "ELV_App_befPOM_friendly", [&r] { return RadToDMSText(r.ELV_App); }),
        R::SavedText(kLastKnown, "AngleHorBeforePOM_friendly", [&r] { return HourAngleHMSText(r.AHBeforePOM); }),
        R::SavedText(kLastKnown, "Alpha_App_friendly", [&r] { return RadToHMSText(r.Alpha_App); }),
        R::SavedText(kLastKnown, "Delta_App_friendly", [&r] { return RadToDMSText(r.Delta_App); }),
    };
}

// "\HomePosition\": the date is only saved, and a reading's value only while
// the reading is valid (an invalid one leaves the stored value as it was).
std::vector<SettingRow> HomeRows(TAbsRecordInfos& h, double& date) {
    std::vector<SettingRow> rows{
        R::DateTime(kHome, "Date_ref", date, 0.0, U::SaveOnly),
        SideRow(kHome, "PierSide", h.SideofPier, UnknowSideOfPier),
        SideRow(kHome, "PierSideRef", h.SideofPierRef, UnknowSideOfPier),
        R(kHome, "AngleHor", h.AH, 0.0),
        R(kHome, "RA", h.RA, 0.0),
        R(kHome, "DEC", h.Delta, 0.0),
    };
    const auto reading = [&rows](const char* validName, const char* valueName, TIntBool& r, std::int32_t def) {
        rows.emplace_back(kHome, validName, r.Valid, false);
        rows.emplace_back(kHome, valueName, r.Value, def, r.Valid ? U::LoadAndSave : U::LoadOnly);
    };
    reading("SectorValid_Axe1", "SectorValue_Axe1", h.Sector_Axe1, -1);
    reading("SectorValid_Axe2", "SectorValue_Axe2", h.Sector_Axe2, -1);
    reading("CodeurCountABSValid_Axe1", "CodeurCountABSValue_Axe1", h.CodeurCountABS_Axe1, 0);
    reading("CodeurCountABSValid_Axe2", "CodeurCountABSValue_Axe2", h.CodeurCountABS_Axe2, 0);
    return rows;
}

// "\Joystick\Speed1" to "\Joystick\Speed4".
std::vector<SettingRow> JoystickSpeedRows(std::array<double, 4>& speeds) {
    constexpr double defaults[4] = {3, 60, 600, 10800};
    std::vector<SettingRow> rows;
    for (std::size_t i = 0; i < speeds.size(); ++i)
        rows.emplace_back("\\Joystick\\Speed" + std::to_string(i + 1), "Speed", speeds[i], defaults[i]);
    return rows;
}

}  // namespace

void SavePositionReference(const TReferenceAstro_Pos& Ref, TMountType MountType) {
    TReferenceAstro_Pos r = Ref;
    SaveRowsWhole(PositionReferenceRows(r, MountType == Altaz_Mount));
}

void SaveLastKnownInfos(const TAxisInfosData& Axis1, const TAxisInfosData& Axis2,
                        const Tinfos_Astro_Positionner& Astro) {
    TReferenceAstro_Pos r;
    r.DateRef = Astro.DateUTC;
    r.Axes1_Encoder = Axis1.CodeurCount;
    r.Axes2_Encoder = Axis2.CodeurCount;
    r.PhaseAxis1_deg = Axis1.PhaseAngle_deg;
    r.PhaseAxis2_deg = Axis2.PhaseAngle_deg;
    r.AHBeforePOM = Astro.AngleHorBeforePOM;
    r.Alpha_App = Astro.Alpha_AppNFlip;
    r.Delta_App = Astro.Delta_AppNFlip;
    r.PierSideRef = Astro.GermanSideCurrent;
    r.AZ_App = Astro.AzimuthAppBeforePOM;
    r.ELV_App = Astro.HauteurAppBeforePOM;
    // Kept as the elevation axis stands: a restart past the zenith reads the
    // axis turning the way it turns.
    if (Astro.PastTheZenith) {
        r.AZ_App -= kPi;
        NormalizeAngle2Pi(r.AZ_App);
        r.ELV_App = kPi - r.ELV_App;
    }
    SaveRowsWhole(LastKnownRows(r));
}

void LoadLastKnownInfos([[maybe_unused]] bool SouthernHemisphere, TReferenceAstro_Pos& Ref) {
    LoadSettingRows(LastKnownRows(Ref));
    // A stored angle that is not a number would send the mount nowhere: the
    // default is used and the error log says so.
    const struct {
        const char* name;
        double& field;
        double def;
    } angles[] = {{"AngleHorBeforePOM", Ref.AHBeforePOM, 0.0},
                  {"Alpha_App", Ref.Alpha_App, 0.0},
                  {"Delta_App", Ref.Delta_App, 0.0},
                  {"AZ_App", Ref.AZ_App, kPi},
                  {"ELV_App", Ref.ELV_App, kHalfPi}};
    for (const auto& a : angles) {
        if (std::isfinite(a.field)) continue;
        ReportSettingsError(std::string("Réglage invalide ") + kLastKnown + " " + a.name +
                            " (valeur non finie), valeur par défaut utilisée");
        a.field = a.def;
    }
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
}

void SaveHomePosition(const TAxisInfosData& Axis1, const TAxisInfosData& Axis2, const Tinfos_Astro_Positionner& Astro,
                      TGermanSide PierSideRef) {
    TAbsRecordInfos h;
    h.SideofPier = Astro.GermanSideCurrent;
    h.SideofPierRef = PierSideRef;
    h.AH = Astro.AngleHor;
    h.RA = Astro.Alpha_Apparent;
    h.Delta = Astro.Delta_Apparent;
    h.Sector_Axe1 = Axis1.Sector;
    h.Sector_Axe2 = Axis2.Sector;
    h.CodeurCountABS_Axe1 = Axis1.CodeurCountABS;
    h.CodeurCountABS_Axe2 = Axis2.CodeurCountABS;
    double date = Astro.DateUTC;
    SaveRowsWhole(HomeRows(h, date));
}

void LoadHomePosition(TAbsRecordInfos& Home) {
    double date = 0.0;
    LoadSettingRows(HomeRows(Home, date));
}

void LoadJoystickSpeeds(std::array<double, 4>& Speeds) { LoadSettingRows(JoystickSpeedRows(Speeds)); }

void SaveJoystickSpeeds(const std::array<double, 4>& Speeds) {
    std::array<double, 4> speeds = Speeds;
    SaveRowsWhole(JoystickSpeedRows(speeds));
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
    SaveRowsWhole(std::vector<SettingRow>{R(key, "Xpos", Left, 0), R(key, "Ypos", Top, 0)});
}

}  // namespace zarvik
