/*
 * Picks the interface language from a marker file beside the program and, for English, installs a
 * Qt translator read from a module file. SelectInterfaceLanguage stores the id, then the id
 * becomes an abbreviation, the abbreviation a list of paths, and each path is tried until one
 * installs. The id is stored before loading and does not depend on its success.
 */
#include "control_panel/shell/interface_language.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

#include <atomic>
#include <memory>

namespace zarvik {
namespace {

std::atomic<int> languageId{kLanguageEnglish};

// The module stays loaded for the whole run, with the bytes it reads from.
struct LoadedModule {
    // Declared before the translator, so destroyed after it: the translator reads these bytes in
    // place, without a copy.
    QByteArray data;
    QTranslator translator;
};
std::unique_ptr<LoadedModule> loadedModule;

bool InstallModule(const std::filesystem::path& file) {
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return false;
    auto module = std::make_unique<LoadedModule>();
    module->data = f.readAll();
    if (!module->translator.load(reinterpret_cast<const uchar*>(module->data.constData()),
                                 static_cast<int>(module->data.size())))
        return false;
    // Reached only once the new module has loaded, so a failed load leaves the earlier one
    // installed.
    if (loadedModule) QCoreApplication::removeTranslator(&loadedModule->translator);
    QCoreApplication::installTranslator(&module->translator);
    loadedModule = std::move(module);
    return true;
}

}  // namespace

int LanguageId() { return languageId; }

std::string LanguageAbbreviation(int langId) {
    switch (langId) {
        case kLanguageEnglish: return "ENU";
        case kLanguageFrench: return "FRA";
        default: return {};
    }
}

std::vector<std::filesystem::path> LanguageModuleCandidates(const std::filesystem::path& programFile,
                                                            const std::string& abbreviation) {
    if (abbreviation.empty() || programFile.filename().empty()) return {};
    // Only the file's own name counts: a dot in a folder name is no extension.
    const std::string name = programFile.filename().string();
    const auto dot = name.rfind('.');
    // "panel.v2.exe" gives "panel.v2"; a name whose only dot comes first, like ".panel", is kept
    // whole.
    const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    const auto folder = programFile.parent_path();
    return {folder / (stem + "." + abbreviation), folder / (stem + "." + abbreviation.substr(0, 2))};
}

std::filesystem::path LoadLanguageResourceModule(int langId, const std::filesystem::path& programFile) {
    // An unknown id has an empty abbreviation, hence no candidates and an empty path.
    for (const auto& candidate : LanguageModuleCandidates(programFile, LanguageAbbreviation(langId)))
        if (InstallModule(candidate)) return candidate;
    return {};
}

void SelectInterfaceLanguage(const std::filesystem::path& programFile) {
    std::error_code ec;
    // With the error code, a failed lookup counts as no marker instead of throwing, and French is
    // chosen.
    const bool marker = std::filesystem::exists(programFile.parent_path() / kEnglishMarkerName, ec);
    languageId = marker ? kLanguageEnglish : kLanguageFrench;
    // French is the program's own language: nothing to load for it.
    if (languageId == kLanguageEnglish) LoadLanguageResourceModule(kLanguageEnglish, programFile);
}

}  // namespace zarvik
