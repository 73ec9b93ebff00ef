/*
 * Process-wide state is what this code manages: the documents variable, the log folder,
 * GeneralParameters and the clock source. SetUp saves and replaces them, and TearDown restores
 * them, so one test's settings don't leak into the next. A test writes its input with Write, runs
 * the code, then reads TakeLog or ErrorLogLines. A derived fixture that overrides SetUp or
 * TearDown must still call these.
 */
#pragma once
// A fixed UTC clock, scratch files and a captured model log for the model
// runner tests.
#include "tests/support/source_path.h"
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundations/logs/event_log.h"
#include "foundations/logs/log_folder.h"
#include "foundations/records/mount_records.h"
#include "platform/clock.h"

namespace zarvik::testing {

inline std::string PointingFixture(const char* name) {
    return (zarvik_test::SourcePath(__FILE__).parent_path() / "fixtures" / name).string();
}

// 2026-03-20 23:10:00 UTC.
inline platform::UtcTimePoint ModelTestUtc() {
    using namespace std::chrono;
    return platform::UtcTimePoint(sys_days(year{2026} / 3 / 20).time_since_epoch() + hours(23) + minutes(10));
}

// Holds the clock still, gives a scratch folder (also the documents folder,
// so error logs land there) and queues every model log line for the test.
class PointingModelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id separates test programs running side by side, and the counter separates
        // tests within one program: process 4242 gets a folder ending in _4242_0, then _4242_1.
        root_ = std::filesystem::temp_directory_path() /
                ("zarvik_pointing_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::create_directories(root_ / "docs");
        // Copied into a string before setenv, which may invalidate the pointer. hadDocs_ tells an
        // unset variable from an empty one, so TearDown knows whether to unset it.
        const char* docs = std::getenv("XDG_DOCUMENTS_DIR");
        previousDocs_ = docs ? docs : "";
        hadDocs_ = docs != nullptr;
        ::setenv("XDG_DOCUMENTS_DIR", (root_ / "docs").c_str(), 1);
        InitLogFolder();
        clock_ = std::make_unique<platform::ScopedUtcSource>([] { return ModelTestUtc(); });
        previousParams_ = GeneralParameters;
        GeneralParameters.DoLogFile = true;
        GeneralParameters.LevelLog = Level_3;
        PublishRecords();
        SetLogWindowExists(true);
    }

    void TearDown() override {
        SetLogWindowExists(false);
        GeneralParameters = previousParams_;
        PublishRecords();
        clock_.reset();
        if (hadDocs_)
            ::setenv("XDG_DOCUMENTS_DIR", previousDocs_.c_str(), 1);
        else
            ::unsetenv("XDG_DOCUMENTS_DIR");
        InitLogFolder();
        // With an error code, a folder that can't be removed raises no filesystem_error out of
        // TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string Write(const std::string& name, const std::string& content) {
        const auto p = root_ / name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned. Binary mode keeps line endings as given.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // The log texts written since the last call, without their time prefix.
    std::vector<std::string> TakeLog() {
        std::vector<std::string> out;
        for (const TMesslog& m : TakeQueuedLogLines()) {
            // Cuts after the first "] : ", four characters long: "[x] : Model on" becomes "Model
            // on". A line without it is kept whole.
            const auto at = m.message.find("] : ");
            out.push_back(at == std::string::npos ? m.message : m.message.substr(at + 4));
        }
        return out;
    }

    // Every error-log line written into the scratch log folder.
    std::vector<std::string> ErrorLogLines() const {
        std::vector<std::string> lines;
        const auto dir = std::filesystem::path(LogDirectory());
        if (!std::filesystem::exists(dir)) return lines;
        for (const auto& e : std::filesystem::directory_iterator(dir)) {
            if (e.path().filename().string().find("___Error.log") == std::string::npos) continue;
            std::ifstream in(e.path());
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
        return lines;
    }

    std::filesystem::path root_;

private:
    std::unique_ptr<platform::ScopedUtcSource> clock_;
    TGeneral_Parameters previousParams_;
    std::string previousDocs_;
    bool hadDocs_ = false;
    static inline int counter_ = 0;
};

}  // namespace zarvik::testing
