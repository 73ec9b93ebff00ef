/*
 * Holds the table of TLE catalogues and compiles the text of one into element records. The
 * compiler skips blank lines, reads three lines per entry, checks them, converts them and checks
 * the resulting elements before keeping the record. The stream position is the state shared by
 * these steps: a successful read moves it past the line end, a failed one leaves it in place so
 * that the cause can be found there. Any bad entry ends the whole compilation with an exception,
 * so the caller gets either all the records or none.
 */
#include "moving_targets/satellites/tle_catalogue.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace zarvik {
namespace {

// Room of one line: 69 characters, a carriage return and a line feed.
constexpr std::size_t kLineWindow = 71;

// The marker is already in lower case, so only the text is folded. The cast matters because
// tolower is undefined for negative char values. A marker cut off by the end of the window is not
// found.
bool HoldsDoctype(std::string_view window) {
    constexpr std::string_view marker = "<!doctype";
    const auto it = std::search(window.begin(), window.end(), marker.begin(), marker.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    return it != window.end();
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// Moves past lines made only of blanks.
void SkipBlankLines(TleTextStream& stream) {
    std::size_t p = stream.Position;
    while (p < stream.Data.size()) {
        std::size_t q = p;
        while (q < stream.Data.size() && stream.Data[q] != '\n' && IsBlank(stream.Data[q])) ++q;
        if (q < stream.Data.size() && stream.Data[q] != '\n') break;  // a line with text
        p = q < stream.Data.size() ? q + 1 : q;
        // The position is stored only at the start of a line, so a line with text keeps its
        // leading blanks. A last blank line without a line feed takes the position to the end of
        // the data.
        stream.Position = p;
    }
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

std::string At(std::size_t position) { return " (octet " + std::to_string(position) + ")"; }

}  // namespace

// The table is built on the first call and shared by all callers; the reference stays valid until
// the program ends.
const TALECompileData& TLECatalogueRows() {
    static const TALECompileData rows = {
        {"Amateur Radio", "amateur.txt", true},
        {"ARGOS Data Collection System", "argos.txt", true},
        {"Beidou", "beidou.txt", true},
        {"CubeSats", "cubesat.txt", true},
        {"Disaster Monitoring", "dmc.txt", true},
        {"Education", "education.txt", true},
        {"Engineering", "engineering.txt", true},
        {"Galileo", "galileo.txt", true},
        {"Geostationary", "geo.txt", true},
        {"Glonass Operational", "glo-ops.txt", true},
        {"Globalstar", "globalstar.txt", true},
        {"GOES", "goes.txt", true},
        {"Gorizont", "gorizont.txt", true},
        {"GPS Operational", "gps-ops.txt", true},
        {"Intelsat", "intelsat.txt", true},
        {"Iridium", "iridium.txt", true},
        {"Miscellaneous Military", "military.txt", true},
        {"Molniya", "molniya.txt", true},
        {"Russian LEO Navigation", "musson.txt", true},
        {"Navy Navigation Satellite System", "nnss.txt", true},
        {"NOAA", "noaa.txt", true},
        {"Orbcomm", "orbcomm.txt", true},
        {"Other Communications", "other-comm.txt", true},
        {"Radar Calibration", "radar.txt", true},
        {"Raduga", "raduga.txt", true},
        {"Earth Resources", "resource.txt", true},
        {"Search & Rescue", "sarsat.txt", true},
        {"Satellite-Based Augmentation System", "sbas.txt", true},
        {"Space & Earth Science", "science.txt", true},
        {"Space Stations", "stations.txt", true},
        {"Tracking & Data Relay Satellite System", "tdrss.txt", true},
        {"Last 30 Days' Launches", "tle-new.txt", true},
        {"100 (or so) Brightest", "visual.txt", true},
        {"Weather", "weather.txt", true},
        {"Starlink", "starlink.txt", true},
        {"Experimental Communications", "x-comm.txt", true},
        {"FENGYUN 1C Debris", "1999-025.txt", false},
        {"Iridium 33 Debris", "iridium-33-debris.txt", false},
        {"Cosmos 2251 Debris", "cosmos-2251-debris.txt", false},
        {"BREEZE-M R/B Breakup 2012-044C", "2012-044.txt", false},
    };
    return rows;
}

// Gives false at the end of the data, on an HTML page and on a line that is too long, without
// saying which. In each case neither the position nor the line has been changed, and
// CompileTleText relies on this to work out the reason.
bool ReadTleTextLine(TleTextStream& stream, Line_data_Sat& line) {
    if (stream.AtEnd()) return false;
    const std::string_view window = stream.Data.substr(stream.Position, kLineWindow);
    if (HoldsDoctype(window)) return false;
    const std::size_t lf = window.find('\n');
    std::size_t length = 0, consumed = 0;
    if (lf != std::string_view::npos) {
        // With 69 characters, CR and LF, the line feed is at index 70 and the length is 69. The
        // test on lf keeps an empty line from reading before the window.
        length = lf > 0 && window[lf - 1] == '\r' ? lf - 1 : lf;
        consumed = lf + 1;
    } else if (stream.Position + window.size() == stream.Data.size()) {
        length = window.size();  // the last line, without its line end
        if (length > 0 && window[length - 1] == '\r') --length;
        consumed = window.size();
    } else {
        // No line feed in the window and more data behind it: the line is longer than the window
        // allows.
        return false;
    }
    // The window alone doesn't bound the text to 69 characters: 70 followed by a bare line feed
    // also fit, so the length is tested before the copy.
    if (length > Line_data_Sat::Capacity) return false;
    line = window.substr(0, length);
    stream.Position += consumed;
    return true;
}

TElemSatA CompileTleText(std::string_view text, const std::function<TDateTime()>& now) {
    TElemSatA records;
    TleTextStream stream{text, 0};
    for (;;) {
        // Blank lines are skipped only between entries. One inside an entry is read as a line of
        // its own and fails the test of the first characters below.
        SkipBlankLines(stream);
        if (stream.AtEnd()) break;
        const std::size_t entryStart = stream.Position;
        Three_line lines;
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t at = stream.Position;
            if (ReadTleTextLine(stream, lines[i])) continue;
            // The end is tested first: here the earlier lines of the entry have used up the data,
            // and the message gives the start of the entry because the missing line has no
            // position.
            if (stream.AtEnd()) throw std::runtime_error("entrée TLE incomplète à la fin des données" + At(entryStart));
            // Looks again at the window the failed read saw, to tell a web page from an overlong
            // line.
            if (HoldsDoctype(text.substr(at, kLineWindow)))
                throw std::runtime_error("page HTML reçue à la place d'un catalogue TLE" + At(at));
            throw std::runtime_error("ligne TLE illisible" + At(at));
        }
        // substr yields an empty view for an empty line, so the comparison fails cleanly where
        // indexing would read out of bounds.
        if (lines[1].view().substr(0, 1) != "1" || lines[2].view().substr(0, 1) != "2")
            throw std::runtime_error("lignes 1 et 2 attendues après le nom" + At(entryStart));
        const auto refuse = [&](const std::string& why) {
            throw std::runtime_error("entrée TLE « " + std::string(Trimmed(lines[0].view())) + " »" + At(entryStart) +
                                     " : " + why);
        };
        // The epoch field is checked as text, before the conversion turns it into a number; an
        // empty French text means no problem was found.
        if (const platform::TToldText why = TleEpochFieldProblem(lines[1].view()); !why.French.empty()) refuse(why.French);
        TElemSat record;
        ConvertTLEToElemSat(lines, record, now());
        // This check needs the converted values, and it stands before push_back so that a refused
        // record never enters the list.
        if (const std::string why = ElementsOutOfRange(record); !why.empty()) refuse(why);
        records.push_back(record);
    }
    return records;
}

}  // namespace zarvik
