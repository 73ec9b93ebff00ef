#pragma once
// Decoding of the Minor Planet Center's fixed-column orbit files: one
// MPCORB.DAT record (asteroid) or one CometEls.txt line (comet). Columns are
// 1-based and inclusive; a column text loses its blanks before conversion and
// numbers use "." as decimal separator. Pure functions, no I/O.
#include <optional>
#include <string>
#include <string_view>

#include "foundations/records/minor_body_records.h"

namespace zarvik {

// Length of one MPCORB.DAT record with its line feed.
inline constexpr std::size_t kMpcorbRecordBytes = 203;
// A comet line, line feed included, is shorter than this.
inline constexpr std::size_t kCometLineMaxBytes = 175;

// Packed epoch ("K2352", "J96AV", optionally followed by fraction digits) to
// a Julian date; nothing when it does not form a calendar date.
std::optional<double> DecodePackedEpoch(std::string_view packed);

// Fills aster from one record. False when a required field does not convert
// (aster is then partly filled).
bool DecodeAsterRecord(std::string_view record, TAster_orbit_Data& aster);

// Fills comet from one line. A perihelion date that does not decode keeps the
// value comet holds on entry (the previous line's). False, with the reason in
// error, when a required number does not convert.
bool DecodeCometLine(std::string_view line, TComet_orbit& comet, std::string& error);

// The text of columns first..last (1-based, inclusive) of a line, cut to the
// line's length.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last);

}  // namespace zarvik
