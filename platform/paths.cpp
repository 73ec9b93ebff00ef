/*
 * Builds each path from the environment on every call, falling back towards the home directory; no
 * folder is created or checked.
 */
#include "platform/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {
// An empty variable counts as unset: with HOME="" the password database is asked next.
const char* nonEmptyEnv(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}
}  // namespace

std::filesystem::path homeDir() {
    if (const char* h = nonEmptyEnv("HOME")) return h;
    // Copied into the path, since a later getpwuid may overwrite its storage.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::filesystem::path documentsDir() {
    if (const char* d = nonEmptyEnv("XDG_DOCUMENTS_DIR")) return d;
    return homeDir() / "Documents";
}

std::filesystem::path configDir() {
    if (const char* d = nonEmptyEnv("XDG_CONFIG_HOME")) return d;
    return homeDir() / ".config";
}

std::filesystem::path settingsDatabasePath() {
    if (const char* d = nonEmptyEnv("ZARVIK_SETTINGS_DB")) return d;
    return configDir() / "zarvik" / "settings.sqlite3";
}

}  // namespace platform
