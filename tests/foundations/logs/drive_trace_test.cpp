/*
 * Exercises the two drive traces, a main one with a change-of-thread mark and an optional buffer,
 * and a position one whose lines carry no mark, by logging through the public calls and reading
 * the files back. The fixture first logs a primer line from the main thread, because a line takes
 * its tick delta, elapsed time and thread mark from the line before it. PMDLogEnabled and
 * PMDLogBuffered are shared by the whole process, so tests set them and TearDown clears them. The
 * last test runs eight writers against both traces, unbuffered and then buffered.
 */
#include "foundations/logs/drive_trace.h"
#include "foundations/logs/log_texts.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <thread>

namespace zarvik {
namespace {

namespace fs = std::filesystem;

// Deleting the files after the primer leaves the previous tick, time and thread in memory, so the
// first line of a test shows deltas from tick 1,000,000 and 21h05m09.042s.
class DriveTrace : public testing::LogFolderFixture {
protected:
    void SetUp() override {
        LogFolderFixture::SetUp();
        // Prime both traces from this thread so each test starts from a known
        // previous line, then start from empty files.
        PMDLogEnabled = true;
        PMDLogBuffered = false;
        PMDLog_Write("primer");
        PMDLog_WriteSpecial("primer");
        PMDLogEnabled = false;
        fs::remove(TracePath());
        fs::remove(SpecialPath());
    }
    void TearDown() override {
        PMDLogEnabled = false;
        PMDLogBuffered = false;
        PMDLog_FlushBuffer();
        LogFolderFixture::TearDown();
    }
    fs::path TracePath() const { return LogDir() / PMDTraceFileName(); }
    fs::path SpecialPath() const { return LogDir() / PMDSpecialTraceFileName(); }
    std::vector<std::string> TraceLines() const {
        return fs::exists(TracePath()) ? testing::ReadCrLfLines(TracePath()) : std::vector<std::string>{};
    }
    std::vector<std::string> SpecialLines() const {
        return fs::exists(SpecialPath()) ? testing::ReadCrLfLines(SpecialPath()) : std::vector<std::string>{};
    }
};

TEST_F(DriveTrace, FileNamesCarryTheStartStamp) {
    const std::regex name(R"(Zarvik_UTC_\d{4}-\d\d-\d\d-\d\dh\d\dm\d\ds_PMD_LogFile(_Spe)?\.log)");
    EXPECT_TRUE(std::regex_match(PMDTraceFileName(), name)) << PMDTraceFileName();
    EXPECT_TRUE(std::regex_match(PMDSpecialTraceFileName(), name)) << PMDSpecialTraceFileName();
    EXPECT_NE(PMDSpecialTraceFileName().find("_Spe.log"), std::string::npos);
}

TEST_F(DriveTrace, ExactLinesOfBothTraces) {
    PMDLogEnabled = true;
    // The primer stood at tick 1,000,000, so the delta is 100000, padded to nine columns; the 10
    // ms move 09.042 to 09.052.
    SetTicks(1'000'000 + 100'000);
    AdvanceMs(10);
    PMDLog_Write("Axis#1 -> Position: 5");
    // Each trace keeps its own previous line: this one also shows 100000 and 10ms, although the
    // main trace has just written at the same tick.
    PMDLog_WriteSpecial("Axis#1 -> Position: 5");
    // Ten digits overflow the nine-column field, which then grows instead of cutting the number.
    SetTicks(1'100'000 + 1'234'567'890LL);
    AdvanceMs(1500);
    PMDLog_Write("Send : 0x0A");
    EXPECT_EQ(TraceLines(), (std::vector<std::string>{
                                "Thrd[Main]: UTC 2021-03-04  21h05m09.052s [   100000, 10ms]  : Axis#1 -> Position: 5",
                                "Thrd[Main]: UTC 2021-03-04  21h05m10.552s [1234567890, 1500ms]  : Send : 0x0A",
                            }));
    EXPECT_EQ(SpecialLines(), (std::vector<std::string>{
                                  "Thrd[Main]: UTC 2021-03-04  21h05m09.052s [   100000,10ms]  : Axis#1 -> Position: 5",
                              }));
}

TEST_F(DriveTrace, MainTraceOffStillWritesThePositionTrace) {
    PMDLog_Write("Axis#2 -> Error : -3");
    PMDLog_WriteSpecial("Axis#2 -> Error : -3");
    EXPECT_FALSE(fs::exists(TracePath()));
    ASSERT_EQ(SpecialLines().size(), 1u);
}

TEST_F(DriveTrace, AtSignMarksAChangeOfWritingThread) {
    PMDLogEnabled = true;
    PMDLog_Write("main 1");
    std::int64_t workerId = 0;
    // Joined at once, so the order of the four main-trace lines is fixed and workerId can be read
    // without a lock.
    std::thread([&] {
        workerId = CurrentThreadId();
        PMDLog_Write("worker 1");
        PMDLog_Write("worker 2");
        PMDLog_WriteSpecial("worker special");
    }).join();
    PMDLog_Write("main 2");
    const auto lines = TraceLines();
    ASSERT_EQ(lines.size(), 4u);
    const std::string worker = std::to_string(workerId);
    EXPECT_EQ(lines[0].rfind("Thrd[Main]: UTC ", 0), 0u) << lines[0];
    // "worker 1" follows a main-thread line and gets the mark; "worker 2" follows its own thread
    // and does not; "main 2" is marked again.
    EXPECT_EQ(lines[1].rfind("Thrd[" + worker + "]@: UTC ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[2].rfind("Thrd[" + worker + "]: UTC ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Thrd[Main]@: UTC ", 0), 0u) << lines[3];
    // The position trace names threads in hexadecimal and has no change mark.
    char hex[32];
    // At least four upper-case digits, padded with zeros: id 2748 becomes 0ABC.
    std::snprintf(hex, sizeof hex, "%04llX", static_cast<unsigned long long>(workerId));
    ASSERT_EQ(SpecialLines().size(), 1u);
    EXPECT_EQ(SpecialLines()[0].rfind("Thrd[" + std::string(hex) + "]: UTC ", 0), 0u) << SpecialLines()[0];
}

TEST_F(DriveTrace, BufferModeWritesTwentyThousandLinesAtOnceAndFlushWritesTheRestOnce) {
    PMDLogEnabled = true;
    PMDLog_Write("before buffering");
    PMDLogBuffered = true;
    // Stops one line short of the limit, so these lines are still held and the file has just the
    // one written before buffering; the next write fills the buffer and empties it into the file.
    for (std::size_t i = 1; i < kPMDTraceBufferLines; ++i) PMDLog_Write("b" + std::to_string(i));
    EXPECT_EQ(TraceLines().size(), 1u);
    EXPECT_EQ(PMDTraceBufferedLineCount(), kPMDTraceBufferLines - 1);
    PMDLog_Write("b" + std::to_string(kPMDTraceBufferLines));
    EXPECT_EQ(PMDTraceBufferedLineCount(), 0u);
    EXPECT_EQ(TraceLines().size(), 1 + kPMDTraceBufferLines);

    for (int i = 1; i <= 3; ++i) PMDLog_Write("c" + std::to_string(i));
    PMDLog_FlushBuffer();
    PMDLog_FlushBuffer();  // nothing left: writes nothing more
    const auto lines = TraceLines();
    ASSERT_EQ(lines.size(), 1 + kPMDTraceBufferLines + 3);
    // Cuts after the last " : " of the line, which works as long as the logged texts hold no such
    // separator themselves.
    const auto textOf = [](const std::string& line) { return line.substr(line.rfind(" : ") + 3); };
    EXPECT_EQ(textOf(lines[0]), "before buffering");
    for (std::size_t i = 1; i <= kPMDTraceBufferLines; ++i) ASSERT_EQ(textOf(lines[i]), "b" + std::to_string(i));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(textOf(lines[kPMDTraceBufferLines + i]), "c" + std::to_string(i));
}

TEST_F(DriveTrace, FlushOutsideBufferModeLeavesTheBufferAlone) {
    PMDLogEnabled = true;
    PMDLogBuffered = true;
    PMDLog_Write("held");
    // Leaving buffer mode neither writes nor drops the held line; it waits for a flush made in
    // buffer mode.
    PMDLogBuffered = false;
    PMDLog_FlushBuffer();
    EXPECT_EQ(PMDTraceBufferedLineCount(), 1u);
    EXPECT_FALSE(fs::exists(TracePath()));
    PMDLogBuffered = true;
    PMDLog_FlushBuffer();
    EXPECT_EQ(TraceLines().size(), 1u);
}

TEST_F(DriveTrace, FileErrorsLoseTheLinesQuietly) {
    PMDLogEnabled = true;
    // With the folder gone the files cannot be opened, and a write must swallow that error rather
    // than throw into its caller.
    fs::remove_all(LogDir());
    EXPECT_NO_THROW(PMDLog_Write("lost"));
    EXPECT_NO_THROW(PMDLog_WriteSpecial("lost"));
    PMDLogBuffered = true;
    PMDLog_Write("lost in the dump");
    EXPECT_NO_THROW(PMDLog_FlushBuffer());
    EXPECT_EQ(PMDTraceBufferedLineCount(), 0u);  // a failed dump still empties the buffer
    fs::create_directories(LogDir());
    PMDLogBuffered = false;
    // Goes straight to the recreated folder. Being the sole line there, it shows that the earlier
    // ones are not retried.
    PMDLog_Write("kept");
    ASSERT_EQ(TraceLines().size(), 1u);
    EXPECT_NE(TraceLines()[0].find("kept"), std::string::npos);
}

TEST_F(DriveTrace, EightThreadsKeepEveryLineWholeInBothTracesAndBothModes) {
    constexpr int kThreads = 8, kLines = 300;
    UseRealClocks();
    PMDLogEnabled = true;
    for (bool buffered : {false, true}) {
        fs::remove(TracePath());
        fs::remove(SpecialPath());
        PMDLogBuffered = buffered;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t, buffered] {
                for (int i = 0; i < kLines; ++i) {
                    const std::string text = "t" + std::to_string(t) + " i" + std::to_string(i) + " " +
                                             std::string(30, buffered ? 'b' : 'f');
                    PMDLog_Write(text);
                    PMDLog_WriteSpecial(text);
                }
            });
        // The main window's end may come while a link elsewhere still traces.
        if (buffered) PMDLog_FlushBuffer();
        // In the buffered pass the flush above runs while workers still add lines; what they add
        // after it stays held, so the flush below has to come after the join.
        for (auto& th : threads) th.join();
        PMDLog_FlushBuffer();

        const std::regex mainShape(
            R"(Thrd\[\d+\]@?: UTC \d{4}-\d\d-\d\d  \d\dh\d\dm\d\d\.\d{3}s \[ *-?\d+, \d+ms\]  : t(\d) i(\d+) [bf]{30})");
        const std::regex specialShape(
            R"(Thrd\[[0-9A-F]{4,}\]: UTC \d{4}-\d\d-\d\d  \d\dh\d\dm\d\d\.\d{3}s \[ *-?\d+,\d+ms\]  : t(\d) i(\d+) [bf]{30})");
        for (const auto& [lines, shape] : {std::pair{TraceLines(), mainShape}, std::pair{SpecialLines(), specialShape}}) {
            ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines)) << "buffered " << buffered;
            std::map<int, int> next;
            for (const auto& line : lines) {
                std::smatch m;
                ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
                // Threads interleave freely, but each thread's numbers must run 0, 1, 2 and on; a
                // new map entry starts at 0.
                EXPECT_EQ(std::stoi(m[2]), next[std::stoi(m[1])]++) << line;
            }
        }
    }
}

}  // namespace
}  // namespace zarvik
