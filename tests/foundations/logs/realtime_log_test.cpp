/*
 * Checks the recorder that gathers samples in memory and writes them as a CSV file on DumpToFile.
 * AddLogStr stamps a sample when it is added, and each dump writes the whole list again, so
 * samples survive both a successful and a failed write. The clock is the fixture's, which makes
 * names and prefixes predictable.
 */
#include "foundations/logs/realtime_log.h"
#include "log_test_support.h"
#include "tests/support/file_size_limit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

namespace zarvik {
namespace {

namespace fs = std::filesystem;

class RealTimeLog : public testing::LogFolderFixture {
protected:
    std::string Folder() const { return LogDir().string() + "/"; }
};

TEST_F(RealTimeLog, FileNameIsSanitisedWholeInCapitals) {
    struct Case {
        const char* given;
        const char* fileName;
    };
    // Each forbidden character becomes one underscore, with no merging: the seven after z give
    // seven, and four more lead to the stamp. The stamp is capitalised as well, hence 21H05M09S.
    const Case cases[] = {
        {"OnTimer_Satellites_ISS", "ONTIMER_SATELLITES_ISS____UTC_2021-03-04-21H05M09S.CSV"},
        {"a/b:c", "A_B_C____UTC_2021-03-04-21H05M09S.CSV"},
        {R"(x\y*z?"<>|=;)", "X_Y_Z___________UTC_2021-03-04-21H05M09S.CSV"},
        {"", "____UTC_2021-03-04-21H05M09S.CSV"},
    };
    for (const Case& c : cases) EXPECT_EQ(TLogRealTime(c.given, "h", Folder()).FileName(), c.fileName) << c.given;
}

TEST_F(RealTimeLog, EmptyRecordingHoldsSeparatorLineAndHeader) {
    TLogRealTime withHeader("Empty", "Time,Az,El", Folder());
    withHeader.DumpToFile();
    EXPECT_EQ(testing::ReadWholeFile(withHeader.FullPath()), "sep=,\r\nTime,Az,El\r\n");
    // An empty header still takes up its line, so samples begin on the third line either way.
    TLogRealTime noHeader("NoHeader", "", Folder());
    noHeader.DumpToFile();
    EXPECT_EQ(testing::ReadWholeFile(noHeader.FullPath()), "sep=,\r\n\r\n");
}

TEST_F(RealTimeLog, SamplesStartWithThePrefixAndEachDumpRewritesTheFile) {
    TLogRealTime log("Pass", "Time,Az,El", Folder());
    log.AddLogStr("1.5,2.5");
    // The prefix moves from .042 to .292 because it is taken in AddLogStr, not at the dump.
    AdvanceMs(250);
    log.AddLogStr("1.6,2.6");
    log.DumpToFile();
    log.AddLogStr("1.7,2.7");
    log.DumpToFile();
    EXPECT_EQ(testing::ReadCrLfLines(log.FullPath()),
              (std::vector<std::string>{"sep=,", "Time,Az,El", "UTC 2021-03-04  21h05m09.042s  [Main] : ,1.5,2.5",
                                        "UTC 2021-03-04  21h05m09.292s  [Main] : ,1.6,2.6",
                                        "UTC 2021-03-04  21h05m09.292s  [Main] : ,1.7,2.7"}));
}

TEST_F(RealTimeLog, FailedWriteKeepsTheLinesForALaterOne) {
    const std::string missing = (root_ / "not_yet").string();
    TLogRealTime log("Later", "H", missing);  // no closing separator either
    log.AddLogStr("v");
    EXPECT_NO_THROW(log.DumpToFile());
    EXPECT_FALSE(fs::exists(log.FullPath()));  // the folder is not created here
    fs::create_directories(missing);
    log.DumpToFile();
    EXPECT_EQ(log.FullPath(), missing + "/" + log.FileName());
    // Separator line, header and the one sample kept from before the failed dump.
    EXPECT_EQ(testing::ReadCrLfLines(log.FullPath()).size(), 3u);
}

// A dump replaces the earlier file only whole: one cut short by a full disk
// (the file-size limit stands in for it) leaves the earlier dump as it was.
TEST_F(RealTimeLog, ADumpCutShortLeavesTheEarlierFile) {
    TLogRealTime log("Pass", "Time,Az,El", Folder());
    log.AddLogStr("1.5,2.5");
    log.DumpToFile();
    const std::string earlier = testing::ReadWholeFile(log.FullPath());
    for (int i = 0; i < 200; ++i) log.AddLogStr("1.6,2.6");
    const auto files = [this] { return std::distance(fs::directory_iterator(LogDir()), fs::directory_iterator()); };
    const auto filesBefore = files();
    {
        // The limit lies above the earlier file's size, but the 200 new samples take about 50
        // bytes each, some 10,000 in all, so the write starts and then breaks off.
        FileSizeLimit limit(earlier.size() + 100);
        ASSERT_TRUE(limit.ok());
        EXPECT_NO_THROW(log.DumpToFile());
    }
    EXPECT_EQ(testing::ReadWholeFile(log.FullPath()), earlier);
    EXPECT_EQ(files(), filesBefore) << "a temporary file was left beside the log";
    log.DumpToFile();
    // Two heading lines, the first sample and the 200 later ones.
    EXPECT_EQ(testing::ReadCrLfLines(log.FullPath()).size(), 203u);
}

}  // namespace
}  // namespace zarvik
