/*
 * Gives each log test surroundings of its own and reads back what it wrote. SetUp points
 * XDG_DOCUMENTS_DIR at a fresh folder, installs the fake time sources and calls InitLogFolder
 * last, since the log folder and the run's file name are fixed from them at that moment. TearDown
 * undoes this in reverse. A derived fixture that overrides either has to call the base version
 * too.
 */
#pragma once
// A scratch documents folder, a settable UTC clock and a settable tick
// counter for the log tests.
#include "foundations/logs/log_file_io.h"
#include "foundations/logs/log_folder.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zarvik::testing {

// 2021-03-04 21:05:09.042 UTC.
inline platform::UtcTimePoint SampleUtc() {
    using namespace std::chrono;
    return platform::UtcTimePoint(sys_days(year{2021} / 3 / 4).time_since_epoch() + hours(21) + minutes(5) +
                                  seconds(9) + milliseconds(42));
}

// A file that cannot be opened gives an empty string, so ReadCrLfLines returns no lines for it
// without reporting a failure.
inline std::string ReadWholeFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines of a file cut at CR LF; the text after the last CR LF must be empty.
inline std::vector<std::string> ReadCrLfLines(const std::filesystem::path& p) {
    const std::string text = ReadWholeFile(p);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\r\nb\r\n", six characters, start goes 0, 3, 6 and ends at the size; without the last
    // CR LF it would stop at 3 of 4.
    for (std::size_t pos; (pos = text.find("\r\n", start)) != std::string::npos; start = pos + 2)
        lines.push_back(text.substr(start, pos - start));
    EXPECT_EQ(start, text.size()) << "file does not end with CR LF";
    return lines;
}

class LogFolderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("zarvik_logs_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "docs");
        previousDocs_ = std::getenv("XDG_DOCUMENTS_DIR") ? std::getenv("XDG_DOCUMENTS_DIR") : "";
        ::setenv("XDG_DOCUMENTS_DIR", (root_ / "docs").c_str(), 1);
        now_.store(SampleUtc().time_since_epoch().count());
        clock_ = std::make_unique<platform::ScopedUtcSource>(
            [this] { return platform::UtcTimePoint(std::chrono::nanoseconds(now_.load())); });
        ticks_.store(1'000'000);
        SetPerformanceCounterSource([this] { return ticks_.load(); });
        InitLogFolder();
    }

    void TearDown() override {
        // Both sources call back into this object, so they must be gone before it is destroyed.
        SetPerformanceCounterSource({});
        clock_.reset();
        // An unset and an empty variable were saved alike, so both end up unset.
        if (previousDocs_.empty())
            ::unsetenv("XDG_DOCUMENTS_DIR");
        else
            ::setenv("XDG_DOCUMENTS_DIR", previousDocs_.c_str(), 1);
        std::error_code ignored;
        // Tests may have removed the folder or parts of it; this overload reports a failure
        // through the code instead of throwing.
        std::filesystem::remove_all(root_, ignored);
    }

    // The real clocks, so prefixes and deltas vary as they would in a run.
    void UseRealClocks() {
        clock_.reset();
        SetPerformanceCounterSource({});
    }
    // now_ counts nanoseconds: 10 ms adds 10,000,000.
    void AdvanceMs(std::int64_t ms) { now_ += ms * 1'000'000; }
    void SetTicks(std::int64_t t) { ticks_.store(t); }
    std::filesystem::path Docs() const { return root_ / "docs"; }
    std::filesystem::path LogDir() const { return Docs() / "Zarvik_ASCOM" / "logs"; }

    std::filesystem::path root_;
    std::atomic<std::int64_t> now_{0};
    std::atomic<std::int64_t> ticks_{0};

private:
    std::unique_ptr<platform::ScopedUtcSource> clock_;
    std::string previousDocs_;
    static inline int counter_ = 0;
};

}  // namespace zarvik::testing
