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

namespace zarvik {

// What loading a custom element file gives the selector.
struct TCustomElementFile {
    bool Loaded = false;          // false: the previous selection stays
    TElemSat Elements;            // SelSatos
    std::string OutNameSat;       // the satellite's name
    std::string SelectedText;     // StaticTextSatosSelected
    std::string FileLabel;        // "Fichier : " + the file's name
    std::string InfoText;         // period notice to show, or empty
    std::string ErrorText;        // error box text, or empty
};

// A custom element file: programming periods when its extension is ".xml" in
// any case, else a three-line TLE text (dated now). A file of periods without
// a period loads nothing and reports nothing.
TCustomElementFile LoadCustomElementFile(const std::string& path, TDateTime now);

}  // namespace zarvik
