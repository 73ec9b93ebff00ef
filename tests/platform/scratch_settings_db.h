#pragma once
// A scratch folder holding the settings database of one test: the store
// follows ZARVIK_SETTINGS_DB, so each test starts from an empty store.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace scratch {

class SettingsDb {
public:
    SettingsDb() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zarvik_settings_XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
        file_ = dir_ / "settings.sqlite3";
        if (const char* p = std::getenv("ZARVIK_SETTINGS_DB")) previous_ = p;
        ::setenv("ZARVIK_SETTINGS_DB", file_.c_str(), 1);
    }
    ~SettingsDb() {
        // Never fall back to the user's own store: restore the previous path.
        if (previous_.empty())
            ::unsetenv("ZARVIK_SETTINGS_DB");
        else
            ::setenv("ZARVIK_SETTINGS_DB", previous_.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    SettingsDb(const SettingsDb&) = delete;
    SettingsDb& operator=(const SettingsDb&) = delete;

    const std::filesystem::path& file() const { return file_; }
    const std::filesystem::path& dir() const { return dir_; }

    // Every byte of the database file, to show it was left untouched.
    std::string bytes() const {
        std::ifstream in(file_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void overwrite(const std::string& content) const {
        std::ofstream out(file_, std::ios::binary | std::ios::trunc);
        out << content;
    }

private:
    std::filesystem::path dir_;
    std::filesystem::path file_;
    std::string previous_;
};

}  // namespace scratch
