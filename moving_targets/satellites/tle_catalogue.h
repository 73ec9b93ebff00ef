#pragma once
// The catalogue files a user can download (the fixed table of 40 rows) and the
// reading of their text into element records.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "moving_targets/satellites/tle_elements.h"

namespace zarvik {

// One catalogue: the label shown, the file name on the server, and whether it
// is ticked (when the dialog opens; in a worker's copy, the user's tick).
struct TTLECompileData {
    ShortString<50> Name;
    ShortString<50> RemoteFileName;
    bool DefaultEnable = false;
};
using TALECompileData = std::vector<TTLECompileData>;

// The 40 catalogues in their fixed order; the four debris rows are not ticked.
const TALECompileData& TLECatalogueRows();

// The downloaded text and the reading position in it.
struct TleTextStream {
    std::string_view Data;
    std::size_t Position = 0;
    bool AtEnd() const { return Position >= Data.size(); }
};

// Reads one line of at most 69 characters. A line ends with a line feed,
// with or without a carriage return before it, or with the end of the text.
// Returns false, leaving the position where it was, when the next 71 bytes
// hold "<!DOCTYPE" (in any case: an HTML page instead of a catalogue), when no
// line end comes within them, or at the end of the text.
bool ReadTleTextLine(TleTextStream& stream, Line_data_Sat& line);

// Every three-line entry of a downloaded text, in order, each converted with
// ConvertTLEToElemSat and stamped with now() read at that entry. Blank lines
// between or after the entries are skipped. Throws std::runtime_error (a text
// naming the byte where it stopped) for an HTML page, a line that can't be
// read, an entry cut short, an entry whose second and third lines are not
// lines 1 and 2, and for a conversion that fails. No text at all gives no
// records.
TElemSatA CompileTleText(std::string_view text, const std::function<TDateTime()>& now);

}  // namespace zarvik
