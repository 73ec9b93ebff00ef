#pragma once
// Where the user's files live: documents (logs, data files) and configuration
// (the settings database). XDG rules; tests point them at scratch folders
// through the same environment variables.
#include <filesystem>

namespace platform {

// $XDG_DOCUMENTS_DIR, else $HOME/Documents.
std::filesystem::path documentsDir();

// $XDG_CONFIG_HOME, else $HOME/.config.
std::filesystem::path configDir();

// The settings database: $ZARVIK_SETTINGS_DB when set, else
// configDir()/zarvik/settings.sqlite3.
std::filesystem::path settingsDatabasePath();

// $HOME, else the password database's home of the current user, else "/tmp".
std::filesystem::path homeDir();

}  // namespace platform
