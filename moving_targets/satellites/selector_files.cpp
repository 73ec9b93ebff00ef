/*
 * Reads and writes what the satellite selection works with: dated programming periods, TLE text
 * files, prediction files, horizon profiles and the section's stored settings. Element sets pass
 * the same path whether they come from a period or a file: the epoch field is checked, the lines
 * are converted, then the ranges are checked, and a failure is thrown with its French and its
 * displayed text. The loop settings live both in the settings store and in process records under
 * ProcessRecordsLock, and loading or storing them updates and publishes the records.
 */
#include "moving_targets/satellites/selector_files.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>

#include "foundations/astro/astro_computations.h"
#include "foundations/helpers/shared_helpers.h"
#include "foundations/helpers/whole_file.h"
#include "foundations/logs/log_texts.h"
#include "foundations/settings/friendly_texts.h"
#include "foundations/settings/settings_registry.h"
#include "foundations/settings/settings_table.h"
#include "platform/ui_text.h"

namespace zarvik {

namespace {

// The section's values this unit keeps, each named once for its load and save.
std::vector<SettingRow> SatelliteLoopRows(TSatelliteLoopSettings& s) {
    using R = SettingRow;
    // The rows refer to the fields of s and loading writes through them, so s must outlive the
    // returned vector.
    return {
        R(kSatelliteTrackSection, "Kp_Loop", s.PID.P_val, 0.1),
        R(kSatelliteTrackSection, "Ki_Loop", s.PID.I_val, 0.0),
        R(kSatelliteTrackSection, "Kd_Loop", s.PID.D_val, 0.0),
        R(kSatelliteTrackSection, "SeuilArcMax", s.CorrMaxArcmin, 120.0),
        R(kSatelliteTrackSection, "SeuilArcMin", s.CorrMinArcmin, 0.1),
        R(kSatelliteTrackSection, "DispPlotEnd", s.StatsAtEnd, false),
    };
}
SettingRow DisplayProfileRow(bool& field) { return {kSatelliteTrackSection, "DisplayProfile", field, false}; }
SettingRow ProfilePathRow(std::string& field) { return {kSatelliteTrackSection, "ProfilePath", field, ""}; }
SettingRow CustomElementFolderRow(std::string& field, std::string def) {
    return {kSatelliteTrackSection, "PathTLECustom", field, std::move(def)};
}

// Every byte up to the space counts as blank, tabs and line ends included. The casts to unsigned
// char keep bytes above 127, as in UTF-8 text, from looking negative and being trimmed.
std::string TrimBlanks(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return s.substr(b, e - b);
}

// Whole decimal number of the 1-based positions [first, first + count).
int FixedField(const std::string& text, std::size_t first, std::size_t count, const std::string& original) {
    const auto fail = [&] { return std::runtime_error("XML decoding date error : " + original); };
    // Checked before any character is read: the field at 21 with 3 digits needs a text of at least
    // 23 characters.
    if (text.size() < first - 1 + count) throw fail();
    int value = 0;
    for (std::size_t i = first - 1; i < first - 1 + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw fail();
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

TDateTime ParseXmlDate(const std::string& original) {
    const std::string text = TrimBlanks(original);
    TSystemTime st{};
    // Fields are taken by position, as in 2024-05-01T12:34:56.789, where the month is at 6 and the
    // milliseconds at 21. The separators are not compared, and anything after position 23 is
    // ignored.
    st.wYear = static_cast<std::uint16_t>(FixedField(text, 1, 4, original));
    st.wMonth = static_cast<std::uint16_t>(FixedField(text, 6, 2, original));
    st.wDay = static_cast<std::uint16_t>(FixedField(text, 9, 2, original));
    st.wHour = static_cast<std::uint16_t>(FixedField(text, 12, 2, original));
    st.wMinute = static_cast<std::uint16_t>(FixedField(text, 15, 2, original));
    st.wSecond = static_cast<std::uint16_t>(FixedField(text, 18, 2, original));
    st.wMilliseconds = static_cast<std::uint16_t>(FixedField(text, 21, 3, original));
    // Month and day are not tested here; whatever the conversion below throws about them is turned
    // into this same message.
    if (st.wYear < 1 || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59)
        throw std::runtime_error("XML decoding date error : " + original);
    try {
        return SystemTimeToDateTimeUTC(st);
    } catch (const std::exception&) {
        throw std::runtime_error("XML decoding date error : " + original);
    }
}

namespace {

// why: a marked text of the element checks (kElemSatTexts), else shown as it stands.
platform::TToldText ElementProblem(const std::string& why) {
    return {why, platform::uiText(kElemSatTexts, why.c_str())};
}

platform::TToldText TleProblem(const std::string& satelliteName, const platform::TToldText& why) {
    const char* const text = QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "TLE « %1 » : %2");
    // The message is built twice, in French and in the interface language, each with the matching
    // version of the reason inside.
    return {platform::frenchFormat(text, {satelliteName, why.French}),
            platform::uiFormat(kSatelliteFileTexts, text, {satelliteName, why.Shown})};
}

}  // namespace

TTLE_t MakeProgrammingPeriod(const std::string& satelliteName, TDateTime start, TDateTime end,
                             const std::string& line1, const std::string& line2) {
    TTLE_t period;
    period.DateStart = start;
    period.DateEnd = end;
    // Dates count in days, so a period of half a day gives 720 minutes.
    period.DeltaDateMin = (end - start) * 24.0 * 60.0;
    period.OrbElemStr = Three_line{Line_data_Sat(satelliteName), Line_data_Sat(line1), Line_data_Sat(line2)};
    // The epoch field is checked before the conversion reads it.
    if (const platform::TToldText why = TleEpochFieldProblem(line1); !why.French.empty())
        throw platform::ETold(TleProblem(satelliteName, why));
    ConvertTLEToElemSat(period.OrbElemStr, period.ElemSat, (start + end) / 2.0);
    // The ranges can only be judged on converted elements, so this check follows the conversion
    // while the epoch check precedes it.
    if (const std::string why = ElementsOutOfRange(period.ElemSat); !why.empty())
        throw platform::ETold(TleProblem(satelliteName, ElementProblem(why)));
    return period;
}

TPeriodChoice ChooseProgrammingPeriod(const TATLE_t& periods, TDateTime now, const std::string& filePath) {
    TPeriodChoice choice;
    if (periods.empty()) return choice;
    // The periods must be in date order, since the first and last entries stand for the limits of
    // the whole file. Outside those limits the nearest period is still chosen, with a notice for
    // the user.
    if (now > periods.back().DateEnd) {
        choice.Index = periods.size() - 1;
        choice.Notice = TPeriodNotice::Expired;
        choice.Text = platform::uiFormat(
            kSatelliteFileTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "Le fichier %1 a expiré, la date du dernier TLE est %2"),
            {filePath, FriendlyDateTimeText(periods.back().DateEnd)});
    }
    if (now < periods.front().DateStart) {
        choice.Index = 0;
        choice.Notice = TPeriodNotice::TooEarly;
        choice.Text = platform::uiFormat(
            kSatelliteFileTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "Le fichier %1 est trop en avance, la date du premier TLE est %2"),
            {filePath, FriendlyDateTimeText(periods.front().DateStart)});
    }
    for (std::size_t j = 0; j < periods.size(); ++j) {
        // The start is excluded and the end included, so an instant shared by two adjoining
        // periods belongs to the earlier one. An instant in a gap between periods matches none and
        // leaves the choice as it was constructed.
        if (periods[j].DateStart < now && now <= periods[j].DateEnd) {
            choice.Index = j;
            break;
        }
    }
    return choice;
}

TElemSat ReadTleTextFile(const std::string& path, TDateTime now) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw platform::ETold(platform::toldFormat(
            kSatelliteFileTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "impossible d'ouvrir le fichier : %1"), {std::strerror(errno)}));
    Three_line lines;
    for (auto& line : lines) {
        std::string text;
        if (!std::getline(in, text))
            throw platform::ETold(
                platform::toldText(kSatelliteFileTexts, QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "fin de fichier atteinte : 3 lignes attendues")));
        // The file is opened in binary mode, so the carriage return of a CR LF line end is still
        // there and has to be removed before the line is cut.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        // A TLE line has 69 characters; anything beyond is dropped, on the name line as well.
        line = Line_data_Sat(text.substr(0, 69));
    }
    if (const platform::TToldText why = TleEpochFieldProblem(lines[1].view()); !why.French.empty())
        throw platform::ETold(why);
    TElemSat elem;
    ConvertTLEToElemSat(lines, elem, now);
    if (const std::string why = ElementsOutOfRange(elem); !why.empty()) throw platform::ETold(ElementProblem(why));
    return elem;
}

std::string CustomFileErrorText(const std::string& fileName, const std::string& error) {
    return platform::uiFormat(kSatelliteFileTexts,
                              QT_TRANSLATE_NOOP("zarvik::SatelliteFiles", "Erreur lors de la lecture du fichier %1, erreur : %2"),
                              {fileName, error});
}

std::string PredictionFileName(const std::string& satelliteName, TDateTime firstSampleUTC) {
    return SanitizeFileName(satelliteName + "____" + DateTimeFileStamp(firstSampleUTC) + "__prediction.txt");
}

std::vector<std::string> PredictionFileLines(const std::string& legend, const std::vector<std::string>& details,
                                             bool pointingModel) {
    std::vector<std::string> lines;
    // Two more than the details: the legend and the optional pointing-model line.
    lines.reserve(details.size() + 2);
    lines.push_back(legend);
    lines.insert(lines.end(), details.begin(), details.end());
    if (pointingModel) lines.emplace_back("- Pointing model corrections enabled -");
    return lines;
}

std::string PredictionWriteErrorText(const std::string& path, const std::string& error) {
    return "Erreur lors de l'écriture de \"" + path + "\", erreur : " + error + " !";
}

std::string WritePredictionFile(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& lines) {
    std::string path = folder;
    // An empty folder gets no slash, which would turn the name into a path from the root; the file
    // then goes to the current directory.
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    std::string text;
    // Each line ends with CR LF, the last one included.
    for (const auto& line : lines) text += line + "\r\n";
    std::string error;
    if (!WriteWholeFile(path, text, error)) throw std::runtime_error(PredictionWriteErrorText(path, error));
    return path;
}

TThorizonData LoadHorizonProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Error Message");
    // The whole file is held in memory, and the helpers below share the position p in it.
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t p = 0;
    const auto skipBlanks = [&] {
        while (p < content.size() && static_cast<unsigned char>(content[p]) <= ' ') ++p;
    };
    const auto skipLine = [&] {
        while (p < content.size() && content[p] != '\n') ++p;
        if (p < content.size()) ++p;
    };
    // One number after any blanks or line breaks; false when none can be read.
    const auto readNumber = [&](double& value) {
        skipBlanks();
        const std::size_t begin = p;
        while (p < content.size() && static_cast<unsigned char>(content[p]) > ' ') ++p;
        if (p == begin) return false;
        const std::string token = content.substr(begin, p - begin);
        char* end = nullptr;
        value = std::strtod(token.c_str(), &end);
        // The entire token must be a finite number, so "12.5x" and "nan" are refused. p has
        // already moved past the token by then, which is why the reading loop advances even on bad
        // input.
        return end == token.c_str() + token.size() && std::isfinite(value);
    };
    TThorizonData points;
    while (true) {
        skipBlanks();
        if (p >= content.size()) break;
        ThorizonData point;
        // Text after the two numbers is ignored: "180 12.5 tree" gives the point (180, 12.5). A
        // heading such as "# Az El" fails on its first token and adds nothing, and skipLine then
        // drops the rest of the line.
        if (readNumber(point.Az) && readNumber(point.El)) points.push_back(point);
        skipLine();
    }
    // Skipped lines raise no error of their own; a file of the wrong kind is caught here, by
    // having fewer than 10 usable points.
    if (points.size() < 10) throw std::runtime_error("Error Message");
    return points;
}

namespace {
// The loop's settings into the process records, published for the pass loop.
void PutInRecords(const TSatelliteLoopSettings& s) {
    {
        // The four values change under one lock, so a reader holding it sees them as a set. The
        // inner block ends before PublishRecords, which therefore runs with this lock released and
        // the values complete.
        std::lock_guard lock(ProcessRecordsLock());
        SatellitePID = s.PID;
        SatelliteCorrMaxArcmin = s.CorrMaxArcmin;
        SatelliteCorrMinArcmin = s.CorrMinArcmin;
        SatelliteStatsAtEnd = s.StatsAtEnd;
    }
    PublishRecords();
}
}  // namespace

TSatelliteLoopSettings LoadSatelliteLoopSettings() {
    TSatelliteLoopSettings s;
    LoadSettingRows(SatelliteLoopRows(s));
    PutInRecords(s);
    return s;
}

void StoreSatelliteLoopSettings(const TSatelliteLoopSettings& s) {
    // The records come first, so the new values are in force even if saving them throws.
    PutInRecords(s);
    // The rows need fields they can write to, and s is const.
    TSatelliteLoopSettings copy = s;
    SettingsTransaction transaction;
    // All the rows are saved inside one transaction, and Commit comes only after the last of them.
    SaveSettingRows(SatelliteLoopRows(copy));
    transaction.Commit();
}

TSatelliteLoopSettings SnapshotSatelliteLoopSettings() {
    // Held for the whole copy, so the result cannot mix values from before and after a concurrent
    // PutInRecords.
    std::lock_guard lock(ProcessRecordsLock());
    TSatelliteLoopSettings s;
    s.PID = SatellitePID;
    s.CorrMinArcmin = SatelliteCorrMinArcmin;
    s.CorrMaxArcmin = SatelliteCorrMaxArcmin;
    s.StatsAtEnd = SatelliteStatsAtEnd;
    return s;
}

TSelectorStoredFiles LoadSelectorStoredFiles() {
    TSelectorStoredFiles f;
    DisplayProfileRow(f.DisplayProfile).Load();
    ProfilePathRow(f.ProfilePath).Load();
    return f;
}

// display is passed by value, which gives the row a local variable to refer to.
void StoreDisplayProfile(bool display) { DisplayProfileRow(display).Save(); }

void StoreProfilePath(const std::string& path) {
    std::string stored = path;
    ProfilePathRow(stored).Save();
}

std::string LoadCustomElementFolder(const std::string& defaultFolder) {
    std::string folder;
    CustomElementFolderRow(folder, defaultFolder).Load();
    // The default serves a missing entry through the row, and an entry stored as empty through
    // this test. Storing an empty folder with StoreCustomElementFolder therefore brings the
    // default back at the next load.
    return folder.empty() ? defaultFolder : folder;
}

void StoreCustomElementFolder(const std::string& folder) {
    std::string stored = folder;
    CustomElementFolderRow(stored, "").Save();
}

}  // namespace zarvik
