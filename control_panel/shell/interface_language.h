#pragma once
// The interface language, chosen once at start-up before any window: French
// is the language of the program's own texts; a marker file beside the
// program switches to English, whose texts come from a translation module
// named like the program file.
#include <filesystem>
#include <string>
#include <vector>

namespace zarvik {

inline constexpr int kLanguageEnglish = 1033;
inline constexpr int kLanguageFrench = 1036;
// The marker's name does not follow the program file's name.
inline constexpr char kEnglishMarkerName[] = "Zarvik_ASTRO_ASCOM_control.ENU";

// The interface language: 1033 (English) or 1036 (French); 1033 until chosen.
int LanguageId();

// The locale's three-letter abbreviation ("ENU" for 1033, "FRA" for 1036; "" otherwise).
std::string LanguageAbbreviation(int langId);

// The module files tried for a language, in order: the program file with its
// extension replaced by the abbreviation (appended when the file name has
// none), then the same with the abbreviation's first two letters.
std::vector<std::filesystem::path> LanguageModuleCandidates(const std::filesystem::path& programFile,
                                                            const std::string& abbreviation);

// Loads the first candidate that is a valid translation module and makes it
// the source of every translated text; the path loaded, or "" when none.
std::filesystem::path LoadLanguageResourceModule(int langId, const std::filesystem::path& programFile);

// Chooses LanguageId from the marker beside the program file and loads the
// English module when it applies. Call once, after the application object
// exists and before any window.
void SelectInterfaceLanguage(const std::filesystem::path& programFile);

}  // namespace zarvik
