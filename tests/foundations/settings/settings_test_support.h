/*
 * Wraps each settings test in an isolated environment and gives it ways to look at the store. The
 * fixture points XDG_DOCUMENTS_DIR below the scratch folder before it sets up the log folder, and
 * puts the global records back both before and after the test. Raw, SectionExists and PutRaw go
 * through platform::settingsStore(), while DumpStore opens the SQLite file itself and so shows
 * what has reached the file.
 */
#pragma once
// Each settings test gets an empty store in a scratch folder, a scratch
// documents folder for the error logs, and process-wide records put back to
// their start values afterwards.
#include "foundations/logs/log_folder.h"
#include "foundations/records/mount_records.h"
#include "platform/scratch_settings_db.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>

namespace zarvik::testing {

// Every value of a store, by folded key and name, as type and bytes.
using StoreDump = std::map<std::pair<std::string, std::string>, std::pair<int, std::vector<std::uint8_t>>>;

// Read through a connection of its own, as another program would.
inline StoreDump DumpStore(const std::filesystem::path& file) {
    // If the file cannot be opened or the query cannot be prepared, the map stays empty and no
    // error is raised.
    StoreDump out;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT key_folded, name_folded, type, data FROM registry_values", -1, &st,
                               nullptr) == SQLITE_OK) {
            while (sqlite3_step(st) == SQLITE_ROW) {
                const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, 3));
                // SQLite's pointer is valid only until the next step, so the bytes are copied. A
                // zero-length value gives a null pointer and length 0, hence an empty vector.
                std::vector<std::uint8_t> data(blob, blob + sqlite3_column_bytes(st, 3));
                out[{reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                     reinterpret_cast<const char*>(sqlite3_column_text(st, 1))}] = {sqlite3_column_int(st, 2), data};
            }
        }
        // Finalizing must come before the close, which refuses while a statement is open. After a
        // failed prepare the statement is null and this does nothing.
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// A section as the store's dump names it ("\\General\\" -> "software\\zarvik_astro\\general").
inline std::string FoldedSectionKey(std::string section) {
    while (!section.empty() && section.front() == '\\') section.erase(section.begin());
    while (!section.empty() && section.back() == '\\') section.pop_back();
    return platform::foldCase("software\\zarvik_astro\\" + section);
}

class SettingsFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The old value is copied before setenv can invalidate the pointer. Unset and empty are
        // both kept as "", and TearDown unsets the variable for either.
        previousDocs_ = std::getenv("XDG_DOCUMENTS_DIR") ? std::getenv("XDG_DOCUMENTS_DIR") : "";
        ::setenv("XDG_DOCUMENTS_DIR", (db_.dir() / "docs").c_str(), 1);
        InitLogFolder();
        ResetRecords();
    }

    void TearDown() override {
        ResetRecords();
        if (previousDocs_.empty())
            ::unsetenv("XDG_DOCUMENTS_DIR");
        else
            ::setenv("XDG_DOCUMENTS_DIR", previousDocs_.c_str(), 1);
    }

    // PublishRecords stays last so that it runs on the values just set; PaddleSpeed starts at 60,
    // not zero.
    static void ResetRecords() {
        GeneralParameters = {};
        HardwareParametersAxis1 = {};
        HardwareParametersAxis2 = {};
        HardwareDefaults = {};
        PointingModelSettingsEQ = {};
        PointingModelSettingsAltaz = {};
        JoystickSpeeds = {};
        AllowFindHome = false;
        AllowMoveIFNTrack = false;
        ActionSideralTrack = 0;
        PaddleSpeedMax = 0;
        PaddleSpeed = 60;
        PublishRecords();
    }

    // All error-log text written since the test began.
    std::string ErrorLogText() const {
        // Directory order is unspecified, so with several error logs search this text rather than
        // rely on its order.
        std::string all;
        const auto dir = db_.dir() / "docs" / "Zarvik_ASCOM" / "logs";
        if (!std::filesystem::exists(dir)) return all;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().filename().string().find("___Error.log") == std::string::npos) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream s;
            s << in.rdbuf();
            all += s.str();
        }
        return all;
    }

    // The section is appended as it stands and must bring its own leading backslash, as in
    // "\\Pos_Ref\\".
    platform::RegistryRead Raw(const std::string& section, const std::string& name) {
        return platform::settingsStore()->read("Software\\Zarvik_ASTRO" + section, name);
    }

    bool SectionExists(const std::string& section) {
        return platform::settingsStore()->keyExists("Software\\Zarvik_ASTRO" + section);
    }

    // A failed ASSERT leaves only this helper; the calling test goes on.
    void PutRaw(const std::string& section, const std::string& name, platform::RegistryValue v) {
        std::vector<platform::RegistryWrite> w{{"Software\\Zarvik_ASTRO" + section, name, std::move(v)}};
        ASSERT_EQ(platform::settingsStore()->write(w).status, platform::RegistryWriteResult::Status::Written);
    }

    // Built before SetUp and destroyed after TearDown, so the scratch folder exists during both.
    scratch::SettingsDb db_;

private:
    std::string previousDocs_;
};

}  // namespace zarvik::testing
