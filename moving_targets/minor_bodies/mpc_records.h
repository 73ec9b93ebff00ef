#pragma once
// Decoding of the Minor Planet Center's fixed-column orbit files: one
// MPCORB.DAT record (asteroid) or one CometEls.txt line (comet). Columns are
// 1-based and inclusive; a column text loses its blanks before conversion and
// numbers use "." as decimal separator. Pure functions, no I/O.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/records/minor_body_records.h"
#include "platform/ui_text.h"

namespace zarvik {

// Length of one MPCORB.DAT record with its line feed.
inline constexpr std::size_t kMpcorbRecordBytes = 203;
// A comet line, line feed included, is shorter than this.
inline constexpr std::size_t kCometLineMaxBytes = 175;

// Packed epoch ("K2352", "J96AV", optionally followed by fraction digits) to
// a Julian date; nothing when it does not form a calendar date.
std::optional<double> DecodePackedEpoch(std::string_view packed);

// Fills aster from one record. False when a required field does not convert
// or an element lies outside its domain (aster is then partly filled); error
// then names the body and the field (interface language) for the latter.
bool DecodeAsterRecord(std::string_view record, TAster_orbit_Data& aster);
bool DecodeAsterRecord(std::string_view record, TAster_orbit_Data& aster, std::string& error);

// Fills comet from one line. A perihelion date that does not decode keeps the
// value comet holds on entry (the previous line's). False, with the reason in
// error, when a required number does not convert or an element lies outside
// its domain (naming the comet and the field).
bool DecodeCometLine(std::string_view line, TComet_orbit& comet, std::string& error);

// Whether a CometEls.txt line (without its line feed) is a comet: its
// perihelion date and its five orbital elements convert (magnitudes may be
// missing on real lines and are not asked for).
bool IsCometLine(std::string_view line);

// Checks a downloaded catalogue as it arrives, before it may replace the
// file in use: every line after MPCORB.DAT's header is a whole 202-character
// record that decodes (an empty line is let through, as the search skips
// it), every comet line decodes and fits the search's 175 bytes, the body
// ends with a line feed, and it holds at least minimumRecords records.
// Feed may be called with any pieces of the body; the first fault is kept.
class CatalogueContentCheck {
public:
    enum class Kind { Asteroids, Comets };
    CatalogueContentCheck(Kind kind, std::size_t minimumRecords);

    // False once a fault was found (the rest need not be fed).
    bool Feed(std::string_view piece);
    // Empty when the whole body is acceptable, else why not (naming the file
    // and the line; French for the logs, shown in the interface language).
    platform::TToldText Finish();
    std::size_t Records() const { return records_; }

private:
    void Line(std::string_view line);
    std::string FileName() const;

    Kind kind_;
    std::size_t minimum_;
    std::string partial_;
    std::size_t lineNumber_ = 0;
    std::size_t records_ = 0;
    std::uint64_t bytes_ = 0;
    bool inRecords_ = false;
    platform::TToldText fault_;
};

// The text of columns first..last (1-based, inclusive) of a line, cut to the
// line's length.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last);

}  // namespace zarvik
