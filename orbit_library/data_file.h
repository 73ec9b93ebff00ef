// Locating the library's data file, and the path and command-line text
// routines it rests on.
#pragma once

#include <string>
#include <vector>

namespace pendrax {

// Path text of at most 255 characters with doubled separators collapsed
// ("||", then "\\", then "//"), then mapped by mode: 0 slashes and
// backslashes become '|'; 1 and 3 slashes and '|' become backslashes and
// A-Z lower case; 2 backslashes and '|' become slashes. Any other mode gives
// an empty text.
std::string NORMALISE_CHEMIN(int mode, const std::string& path);

// Logical parameter n of a command line split on blanks, a quoted run of
// pieces (first piece starting, last ending with a double quote) joined again
// with one blank and its quotes removed.
std::string PARAMETRE_LIGNE(const std::vector<std::string>& pieces, int n);

// Full path of a data file, or an empty text: the name as given (relative to
// the current folder), then the folder of program_path, then each folder of
// search_path (split on ':'). Only regular files count; a name holding '?' or
// '*' finds nothing.
std::string FindDataFile(const std::string& name, const std::string& program_path, const std::string& search_path);

// FindDataFile with this process's program (/proc/self/exe) and PATH.
std::string CHERCHE_FICHIER(const std::string& name);

}  // namespace pendrax
