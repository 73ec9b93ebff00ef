#pragma once
// Small routines shared across the program: texts for axes, pier sides, powers
// and versions; unit conversions; the file-name sanitiser; the pier-side choice
// of a German mount; developer access; the field splitter of the coefficient
// file readers.
#include <cstdint>
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"

namespace zarvik {

// "Alpha"/"Delta" on an equatorial mount, "Azimut"/"Elevation" on an
// alt-azimuth one; "?" otherwise.
std::string AxisCoordinateName(int axis, TMountType mount);
// "Axe Alpha", "Axe Delta", "Axe Azimutal", "Axe Elevation", "Axe Derotateur";
// any other axis number leaves `out` as it was.
void AxisNameText(int axis, TMountType mount, std::string& out);
std::string BoolToOuiNon(bool b);
// "coté Est", "coté Ouest", "Inconnue"; BothSideofPier leaves `out` as it was.
// French, as the logs want it; a window shows it through the translation
// context "zarvik::GermanSide".
void GermanSideText(TGermanSide side, std::string& out);
TGermanSide OppositeGermanSide(TGermanSide side);
// Decimal text with a blank before the last three and the last six digits.
std::string IntToStrGrouped(std::int32_t n);
// "12.3 W" at 1 W and above (or NaN), else "250 mW".
std::string PowerText(double watts);
// Seconds since UTC midnight, "%1.2f".
std::string UTCSecondsOfDayText();

namespace helpers {
// The phase trial's own reduction: into [0, 360] with 720 giving 360
// (the astronomy form removes whole turns first and gives 0).
void NormalizeDegrees(double& deg);
}  // namespace helpers

// The one routine that makes a text a file name: upper-cased, control
// characters (C0, DEL, C1) left out, each malformed UTF-8 sequence and each of
// / \ : * ? " < > | = ; made "_" (so the result is valid UTF-8), "No_Name"
// when nothing or only dots remain.
std::string SanitizeFileName(const std::string& name);
// Field n (from 1) of text cut at runs of `separator`, trimmed of blanks and
// control characters; "" when there is no such field. A field keeps at most
// 255 characters; characters outside the Western code page become "?".
std::string ExtractField(const std::string& text, unsigned n, char separator);

// The modal error box, shown on the main thread.
void ErrorMessageBox(const std::string& text);
// The modal information box (a success or a notice), shown on the main thread.
void InformationMessageBox(const std::string& text);
// Colour (0xRRGGBB) of plain text for the current interface skin.
std::uint32_t StyleTextColor();
// Opens a folder in the desktop's file manager; reports nothing.
void OpenFolderInExplorer(const std::string& folder);
// Link time of an executable as a date-time (its file's modification time);
// std::system_error when the file cannot be read.
TDateTime GetLinkTimestamp(const std::string& fileName);
// Date part (dd/mm/yyyy) of the program file's link time.
std::string GetBuildDateText();
// "Version  %d.%d.%d build %d" of the program itself; "" for other files.
std::string GetVersionText(const std::string& fileName);
// Login name of the process's user; std::system_error when it cannot be found.
std::string GetWindowsUserName();
// A debugger is attached and the first parameter is not "/userstd".
bool IsDebuggerMode();
// Standard output goes somewhere.
bool HasConsoleOutput();

// The program's version, shown by GetVersionText.
inline constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionRelease = 0, kVersionBuild = 1;

}  // namespace zarvik
