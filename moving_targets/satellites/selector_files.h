#pragma once
// Files and stored values of the satellite selector: the programming periods
// of an element file (their dates and the period in force), plain TLE text
// files, the prediction file written with each trajectory, the horizon
// profile, and the satellite loop settings of the "\SatelliteTrack" section.
#include <string>
#include <vector>

#include "foundations/records/mount_records.h"
#include "foundations/settings/general_settings.h"
#include "moving_targets/satellites/tle_elements.h"

namespace zarvik {

// One programming period: validity (UTC), length in minutes, the three lines
// (name, line 1, line 2) and the elements converted from them.
struct TTLE_t {
    TDateTime DateStart = 0.0;
    TDateTime DateEnd = 0.0;
    double DeltaDateMin = 0.0;
    Three_line OrbElemStr;
    TElemSat ElemSat;
};
using TATLE_t = std::vector<TTLE_t>;

// Programming periods as read from a file: the satellite name of the last
// header and the periods of the last data element, in file order.
struct TProgrammingPeriods {
    std::string SatelliteName;
    TATLE_t Periods;
};

// "YYYY-MM-DDThh:mm:ss.sss" read by fixed positions after trimming blanks (the
// separators are not checked). Throws std::runtime_error("XML decoding date
// error : " + text) for a non-number, an impossible date or time, or a text
// too short.
TDateTime ParseXmlDate(const std::string& text);

// A period from its dates and lines: the lines cut to 69 characters and
// converted with the period's middle as the element set's date.
TTLE_t MakeProgrammingPeriod(const std::string& satelliteName, TDateTime start, TDateTime end,
                             const std::string& line1, const std::string& line2);

enum class TPeriodNotice { None, Expired, TooEarly };
// The context the texts below are marked in: what they give to be shown
// comes in the interface language (platform::uiText), names and dates as
// they stand.
inline constexpr const char* kSatelliteFileTexts = "zarvik::SatelliteFiles";

struct TPeriodChoice {
    std::size_t Index = 0;
    TPeriodNotice Notice = TPeriodNotice::None;
    std::string Text;  // the information text to show, empty with None
};
// The period in force at now (DateStart < now ≤ DateEnd); the last one, with
// the "expired" text, after every period; the first, with the "too early"
// text, before every period; the first when now falls in a gap. periods must
// not be empty.
TPeriodChoice ChooseProgrammingPeriod(const TATLE_t& periods, TDateTime now, const std::string& filePath);

// Name line and two element lines of a TLE text file, each cut to 69
// characters, converted with `now` as the element set's date. Throws
// std::runtime_error when the file cannot be read or has fewer than 3 lines.
TElemSat ReadTleTextFile(const std::string& path, TDateTime now);

// Text of the error box of a custom file that could not be read, in the
// interface language; error is the shown text of the failure.
std::string CustomFileErrorText(const std::string& fileName, const std::string& error);

// Prediction file name (no folder) of a satellite and trajectory start,
// made by SanitizeFileName (no control character, valid UTF-8).
std::string PredictionFileName(const std::string& satelliteName, TDateTime firstSampleUTC);
// The lines of the prediction file: the legend line, the detail lines, and
// the pointing-model line when that option was on.
std::vector<std::string> PredictionFileLines(const std::string& legend, const std::vector<std::string>& details,
                                             bool pointingModel);
// Writes the lines, each ended by CR LF, into folder/name, replacing a file of
// that name whole (a failed write leaves the old file as it was). Returns the
// full path. Throws std::runtime_error with the text of the error box.
std::string WritePredictionFile(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& lines);
// "Erreur lors de l'écriture de "%s", erreur : %s !".
std::string PredictionWriteErrorText(const std::string& path, const std::string& error);

// One point of the horizon profile, degrees.
struct ThorizonData {
    double Az = 0.0;
    double El = 0.0;
};
using TThorizonData = std::vector<ThorizonData>;
// Reads a profile: per line two numbers (the first may be followed by line
// breaks before the second), the rest of the line ignored; an unreadable line
// is skipped. Fewer than 10 readable lines, or a file that cannot be opened,
// throw std::runtime_error("Error Message").
TThorizonData LoadHorizonProfile(const std::string& path);

// The satellite loop settings: SatellitePID, SatelliteCorrMinArcmin,
// SatelliteCorrMaxArcmin and SatelliteStatsAtEnd.
struct TSatelliteLoopSettings {
    TPIDStd PID{0.1, 0.0, 0.0};
    double CorrMinArcmin = 0.1;
    double CorrMaxArcmin = 120.0;
    bool StatsAtEnd = false;
};
// Reads the section with the defaults into the process-wide variables (under
// ProcessRecordsLock()) and returns them.
TSatelliteLoopSettings LoadSatelliteLoopSettings();
// Sets the process-wide variables (under ProcessRecordsLock()) and writes them
// to the section, all or none.
void StoreSatelliteLoopSettings(const TSatelliteLoopSettings& settings);
// Copy of the process-wide variables, for the command thread.
TSatelliteLoopSettings SnapshotSatelliteLoopSettings();

// The selector's own values of the section.
struct TSelectorStoredFiles {
    bool DisplayProfile = false;
    std::string ProfilePath;
};
TSelectorStoredFiles LoadSelectorStoredFiles();
void StoreDisplayProfile(bool display);
void StoreProfilePath(const std::string& path);
// The folder of custom element files; defaultFolder when none is stored.
std::string LoadCustomElementFolder(const std::string& defaultFolder);
void StoreCustomElementFolder(const std::string& folder);

}  // namespace zarvik
