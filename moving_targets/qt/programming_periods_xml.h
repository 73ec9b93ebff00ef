#pragma once
// Reads an XML file of programming periods (root QXW_PROGRAMMING_PERIODS):
// the satellite name of HEADER/SATELLITE and, for each DATA/PERIOD, its
// DATES/START and DATES/END and its TLE/LINE1 and TLE/LINE2. The last HEADER
// and the last DATA element count, and within a period the last DATES and TLE.
// Neither a document type declaration nor any entity beyond the five
// predefined ones is accepted, so nothing outside the file is ever loaded.
#include <string>

#include "moving_targets/satellites/selector_files.h"

namespace zarvik {

// Throws std::runtime_error: "XML Load error:" followed by the parser's
// reason for a file that is not well-formed (or cannot be read, or declares a
// document type); "XML decoding date error : " + text for a bad date; a text
// naming the element for one that is missing.
TProgrammingPeriods ReadProgrammingPeriods(const std::string& path);

}  // namespace zarvik
