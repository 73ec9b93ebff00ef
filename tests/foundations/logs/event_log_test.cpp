/*
 * Checks the event log, the queue that feeds its window, the per-second error logs and a console
 * line, mostly by logging under a fixed clock and comparing exact text. A line passes the general
 * switch and the level filter, takes its tick delta from the last written line, goes to the run's
 * file and, while a window exists, is queued without that delta. The window's own choice is
 * applied later, to lines already taken from the queue. Settings live in the process-wide
 * GeneralParameters, and each change to it here is followed by PublishRecords. The threaded tests
 * check that lines stay whole and in order.
 */
#include "foundations/logs/event_log.h"
#include "log_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace zarvik {
namespace {

namespace fs = std::filesystem;

// Logging starts switched on at Level_2 with no window. The general record belongs to the whole
// process, so it is copied first and put back afterwards, or later tests would inherit a changed
// level or switch.
class EventLog : public testing::LogFolderFixture {
protected:
    void SetUp() override {
        LogFolderFixture::SetUp();
        saved_ = GeneralParameters;
        GeneralParameters.DoLogFile = true;
        GeneralParameters.LevelLog = Level_2;
        PublishRecords();
        SetLogWindowExists(false);
    }
    void TearDown() override {
        SetLogWindowExists(false);
        GeneralParameters = saved_;
        PublishRecords();
        LogFolderFixture::TearDown();
    }
    fs::path EventLogPath() const { return LogDir() / EventLogFileName(); }
    std::vector<std::string> EventLogLines() const { return testing::ReadCrLfLines(EventLogPath()); }

    TGeneral_Parameters saved_;
};

TEST_F(EventLog, FolderAndRunFileNameFixedAtStartUp) {
    EXPECT_EQ(GetMyDocumentsPath(), Docs().string());
    EXPECT_EQ(LogDirectory(), Docs().string() + "/Zarvik_ASCOM/logs/");
    EXPECT_TRUE(fs::is_directory(LogDir()));
    EXPECT_EQ(EventLogFileName(), "Zarvik_UTC_2021-03-04-21h05m09s_LogFile.log");
    // The name does not follow the clock: every line of the run goes to one file.
    AdvanceMs(5000);
    EXPECT_EQ(EventLogFileName(), "Zarvik_UTC_2021-03-04-21h05m09s_LogFile.log");
}

TEST_F(EventLog, TrailingSeparatorsOfTheDocumentsFolderAreDropped) {
    ::setenv("XDG_DOCUMENTS_DIR", (Docs().string() + "//").c_str(), 1);
    // SetUp has already fixed the folder, so the changed variable takes effect through a second
    // start-up call.
    InitLogFolder();
    EXPECT_EQ(GetMyDocumentsPath(), Docs().string());
    EXPECT_EQ(LogDirectory(), Docs().string() + "/Zarvik_ASCOM/logs/");
}

TEST_F(EventLog, TwoStartsWithinOneSecondShareTheRunFile) {
    AddLogMsg("first run");
    AdvanceMs(900);  // 09.942 s, same second
    // The second start arrives at the same name, 21h05m09s, and the log must append: a truncated
    // file would hold just the second line.
    InitLogFolder();
    AddLogMsg("second run");
    const auto lines = EventLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("first run"), std::string::npos);
    EXPECT_NE(lines[1].find("second run"), std::string::npos);
}

TEST_F(EventLog, LineIsTickDeltaThenPrefixThenText) {
    AddLogMsg("primer");
    // The primer stood at tick 1,000,000, so the delta is 200000, right-aligned in ten columns.
    SetTicks(1'100'000 + 100'000);
    AdvanceMs(10);
    AddLogMsg("dix ms plus tard");
    // Twelve digits do not fit the ten columns and push the rest of the line to the right.
    SetTicks(1'200'000 + 123'456'789'012LL);
    AddLogMsg("long");
    const auto lines = EventLogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "    200000 > UTC 2021-03-04  21h05m09.052s  [Main] : dix ms plus tard");
    EXPECT_EQ(lines[2], "123456789012 > UTC 2021-03-04  21h05m09.052s  [Main] : long");
}

// A line is written when its level is not above LevelLog: with Level_2 set, 0, 1 and 2 pass while
// 3 and 4 do not. Level 0 passes even under NoLevel.
TEST_F(EventLog, LevelRules) {
    struct Case {
        TLogLevel levelLog;
        std::set<int> written;  // line levels that reach the file
    };
    const Case cases[] = {
        {NoLevel, {0}},
        {Level_1, {0, 1}},
        {Level_2, {0, 1, 2}},
        {Level_4, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        fs::remove(EventLogPath());
        GeneralParameters.LevelLog = c.levelLog;
        PublishRecords();
        for (int level = 0; level <= 4; ++level)
            AddLogLevel("level " + std::to_string(level), static_cast<TLogLevel>(level));
        std::set<int> written;
        // Each text ends in its level, so the last character of a line tells which level got
        // through.
        for (const auto& line : EventLogLines()) written.insert(line.back() - '0');
        EXPECT_EQ(written, c.written) << "LevelLog " << int(c.levelLog);
    }
}

TEST_F(EventLog, LoggingOffWritesNothingAndLeavesTheTickReferenceAlone) {
    AddLogMsg("before");
    GeneralParameters.DoLogFile = false;
    PublishRecords();
    SetTicks(2'000'000);
    AddLog("hidden", ErrorMessageLog, NoLevel);
    AddLogMsg("hidden too");
    SetLogWindowExists(true);
    AddLogMsg("hidden from the window");
    EXPECT_TRUE(TakeQueuedLogLines().empty());
    GeneralParameters.DoLogFile = true;
    PublishRecords();
    // 3,000,000 less the 1,000,000 of "before" gives 2000000. Had the silent calls at 2,000,000
    // moved the reference, the column would read 1000000.
    SetTicks(3'000'000);
    AddLogMsg("after");
    const auto lines = EventLogLines();
    ASSERT_EQ(lines.size(), 2u);
    // The delta runs from the last written line, not from the silent calls.
    EXPECT_EQ(lines[1].substr(0, 10), "   2000000");
}

TEST_F(EventLog, FilteredLevelsLeaveTheTickReferenceAlone) {
    AddLogMsg("before");
    SetTicks(1'500'000);
    AddLogLevel("too detailed", Level_3);
    // 1,700,000 - 1,000,000 = 700000; counting from the filtered line at 1,500,000 would give
    // 200000.
    SetTicks(1'700'000);
    AddLogLevel("kept", Level_2);
    const auto lines = EventLogLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 10), "    700000");
}

TEST_F(EventLog, QueueHoldsTheLineWithoutTickCountOnlyWhileTheWindowExists) {
    AddLogMode("no window yet", ErrorMessageLog);
    EXPECT_TRUE(TakeQueuedLogLines().empty());
    SetLogWindowExists(true);
    AddLogMode("erreur", ErrorMessageLog);
    AddLogLevel("detail", Level_4);  // filtered out: neither file nor window
    AddLogMsg("normal");
    const auto taken = TakeQueuedLogLines();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].message, "UTC 2021-03-04  21h05m09.042s  [Main] : erreur");
    EXPECT_EQ(taken[0].ModeLog, ErrorMessageLog);
    EXPECT_EQ(taken[1].ModeLog, NormalMessageLog);
    EXPECT_TRUE(TakeQueuedLogLines().empty());
    // A window that goes away drops what it had not taken.
    AddLogMsg("left behind");
    SetLogWindowExists(false);
    SetLogWindowExists(true);
    EXPECT_TRUE(TakeQueuedLogLines().empty());
}

TEST(LogWindowFilter, AdmissionAndColourOfEveryKind) {
    using C = TLogSortChoice;
    struct Case {
        TModeLog mode;
        std::set<C> admittedBy;
        TLogColour colour;
    };
    // Normal lines take the style's colour, highest byte first: 0x123456 becomes {0x12, 0x34,
    // 0x56}. The other kinds have fixed colours that ignore it.
    const std::uint32_t styleText = 0x123456;
    const Case cases[] = {
        {ErrorMessageLog, {C::All, C::ErrorsOnly, C::ErrorsAndWarnings}, {255, 0, 0}},
        {WarningMessageLog, {C::All, C::ErrorsAndWarnings}, {0, 170, 255}},
        {ASCOMpureMessageLog, {C::All, C::ASCOMOnly}, {196, 98, 16}},
        {ColorMessageLog, {C::All, C::ErrorsAndWarnings}, {170, 136, 0}},
        {NormalMessageLog, {C::All}, {0x12, 0x34, 0x56}},
    };
    for (const Case& c : cases) {
        for (int index = 0; index < 4; ++index) {
            const C choice = LogSortChoiceFromIndex(index);
            EXPECT_EQ(LogLineAdmitted(c.mode, choice), c.admittedBy.count(choice) == 1)
                << "mode " << int(c.mode) << " item " << index;
        }
        EXPECT_EQ(LogLineColour(c.mode, styleText), c.colour) << "mode " << int(c.mode);
    }
    EXPECT_EQ(LogSortChoiceFromIndex(-1), C::All);
    EXPECT_EQ(LogSortChoiceFromIndex(4), C::All);
}

TEST_F(EventLog, WindowDropsWhatItsChoiceOrStopBoxRefusesWhileTheFileKeepsAll) {
    SetLogWindowExists(true);
    AddLogMode("avertissement", WarningMessageLog);
    AddLogMode("client", ASCOMpureMessageLog);
    // The choice is applied to lines that have already left the queue, so the refused warning is
    // gone for good and no later choice can show it.
    auto shown = LinesForLogWindow(TakeQueuedLogLines(), false, TLogSortChoice::ASCOMOnly, 0);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find("client"), std::string::npos);
    EXPECT_EQ(shown[0].colour, (TLogColour{196, 98, 16}));
    // Switching back to "Tout" does not bring the warning back.
    EXPECT_TRUE(LinesForLogWindow(TakeQueuedLogLines(), false, TLogSortChoice::All, 0).empty());

    AddLogMode("stopped", ErrorMessageLog);
    EXPECT_TRUE(LinesForLogWindow(TakeQueuedLogLines(), true, TLogSortChoice::All, 0).empty());
    AddLogMsg("resumed");
    // The stop flag drops lines rather than holding them: "stopped" does not turn up beside
    // "resumed".
    shown = LinesForLogWindow(TakeQueuedLogLines(), false, TLogSortChoice::All, 0xFFFFFF);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].colour, (TLogColour{255, 255, 255}));

    EXPECT_EQ(EventLogLines().size(), 4u);
}

// The numbers are zero-based positions in the searched list, so the matches at 0 and 2 keep those
// numbers although nothing is returned for 1. Case is ignored for accented letters too: "départ"
// finds "DÉPART". An empty search finds nothing instead of everything.
TEST(LogWindowSearch, NumberedCaseBlindMatches) {
    const std::vector<std::string> lines = {"Axe Alpha : départ", "rien", "AXE DELTA : DÉPART", "axe"};
    EXPECT_EQ(SearchLogLines(lines, "départ"),
              (std::vector<std::string>{"0 : Axe Alpha : départ", "2 : AXE DELTA : DÉPART"}));
    EXPECT_EQ(SearchLogLines(lines, "AXE"),
              (std::vector<std::string>{"0 : Axe Alpha : départ", "2 : AXE DELTA : DÉPART", "3 : axe"}));
    EXPECT_TRUE(SearchLogLines(lines, "").empty());
    EXPECT_TRUE(SearchLogLines(lines, "absent").empty());
}

// The error log ignores DoLogFile. Each call adds two lines, the text and a pointer to the event
// log's name, which is given even though that file was never written.
TEST_F(EventLog, ErrorLogsNamedByTheUtcSecondWhateverTheSwitches) {
    GeneralParameters.DoLogFile = false;
    PublishRecords();
    WriteErrorLog("premier");
    AdvanceMs(500);  // 09.542 s: same second, same file
    WriteErrorLog("second");
    AdvanceMs(500);  // 10.042 s: a new file
    WriteErrorLog("troisième");
    const fs::path first = LogDir() / "Zarvik_UTC_2021-03-04-21h05m09s___Error.log";
    const fs::path next = LogDir() / "Zarvik_UTC_2021-03-04-21h05m10s___Error.log";
    const std::string more = "More information into : " + EventLogFileName();
    EXPECT_EQ(testing::ReadCrLfLines(first),
              (std::vector<std::string>{"UTC 2021-03-04  21h05m09.042s  [Main] : premier", more,
                                        "UTC 2021-03-04  21h05m09.542s  [Main] : second", more}));
    EXPECT_EQ(testing::ReadCrLfLines(next),
              (std::vector<std::string>{"UTC 2021-03-04  21h05m10.042s  [Main] : troisième", more}));
    EXPECT_FALSE(fs::exists(EventLogPath()));
}

// The fixture's clock stands still, so 8 x 50 = 400 calls land in one file as 800 lines. Read two
// at a time, an interleaved pair would put a text where a pointer line belongs.
TEST_F(EventLog, ErrorLogsOfManyThreadsInOneSecondKeepEachPairTogether) {
    constexpr int kThreads = 8, kCalls = 50;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kCalls; ++i) WriteErrorLog("t" + std::to_string(t) + " e" + std::to_string(i));
        });
    for (auto& th : threads) th.join();
    const auto lines = testing::ReadCrLfLines(LogDir() / "Zarvik_UTC_2021-03-04-21h05m09s___Error.log");
    ASSERT_EQ(lines.size(), std::size_t(2 * kThreads * kCalls));
    const std::regex first(R"(UTC 2021-03-04  21h05m09\.042s  \[[0-9A-F]{4,}\] : t\d e\d+)");
    for (std::size_t k = 0; k < lines.size(); k += 2) {
        ASSERT_TRUE(std::regex_match(lines[k], first)) << lines[k];
        ASSERT_EQ(lines[k + 1], "More information into : " + EventLogFileName());
    }
}

TEST_F(EventLog, FileErrorsLoseTheLineAndNothingElse) {
    AddLogMsg("one");
    // The folder vanishes, then the event log's name is taken by a folder.
    fs::remove_all(LogDir());
    EXPECT_NO_THROW(AddLogMsg("lost"));
    EXPECT_NO_THROW(WriteErrorLog("lost too"));
    // Recreates the log folder and, inside it, a folder with the event log's own name, so opening
    // the file fails in another way.
    fs::create_directories(EventLogPath());
    EXPECT_NO_THROW(AddLogMsg("lost again"));
    // Removes just the empty folder in the file's place; the log folder stays, and the next write
    // can succeed.
    fs::remove(EventLogPath());
    SetLogWindowExists(true);
    AddLogMsg("two");
    const auto lines = EventLogLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("two"), std::string::npos);
    // The window still got its line while the file could not be written.
    EXPECT_EQ(TakeQueuedLogLines().size(), 1u);
}

TEST_F(EventLog, EightThreadsLogEveryLineWholeAndInOneOrder) {
    constexpr int kThreads = 8, kLines = 400;
    UseRealClocks();
    SetLogWindowExists(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // i % 5 runs through the five kinds, which are matched against the queue below. The
            // levels are NoLevel or Level_1, both within the fixture's Level_2, so nothing is
            // filtered and 8 x 400 = 3200 lines must arrive.
            for (int i = 0; i < kLines; ++i)
                AddLog("thread " + std::to_string(t) + " line " + std::to_string(i) + std::string(40, 'x'),
                       static_cast<TModeLog>(i % 5), i % 2 ? Level_1 : NoLevel);
        });
    for (auto& th : threads) th.join();

    const auto lines = EventLogLines();
    const auto queued = TakeQueuedLogLines();
    ASSERT_EQ(lines.size(), std::size_t(kThreads * kLines));
    ASSERT_EQ(queued.size(), lines.size());
    const std::regex shape(
        R"( *\d{1,} > UTC \d{4}-\d\d-\d\d  \d\dh\d\dm\d\d\.\d{3}s  \[[0-9A-F]{4,}\] : thread (\d) line (\d+)x{40})");
    std::map<int, int> nextLineOfThread;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[k], m, shape)) << lines[k];
        const int t = std::stoi(m[1]), i = std::stoi(m[2]);
        // Each thread's lines arrive once each, in the order it wrote them.
        EXPECT_EQ(i, nextLineOfThread[t]++) << lines[k];
        // The file and the window see the lines in the same order.
        // (the tick column is at least 10 wide and grows for long gaps).
        EXPECT_EQ(lines[k].substr(lines[k].find(" > ") + 3), queued[k].message);
        EXPECT_EQ(queued[k].ModeLog, static_cast<TModeLog>(i % 5));
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(nextLineOfThread[t], kLines);
}

// The main thread rewrites the whole general record (under the records' lock)
// while workers log: every line follows one consistent setting, and a
// ThreadSanitizer build sees no unguarded read of the switches.
TEST_F(EventLog, LoggingWhileTheGeneralRecordIsRewritten) {
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        while (!stop) AddLogLevel("ligne de travail", Level_2);
    });
    for (int i = 0; i < 200; ++i) {
        // Only this thread changes the record, so a copy taken before the lock is still current
        // when it is written back.
        TGeneral_Parameters g = SnapshotGeneralParameters();
        // The worker's Level_2 lines pass under Level_3 (even i) and are filtered under Level_1
        // (odd i), so the setting keeps changing what it may write.
        g.LevelLog = i % 2 ? Level_1 : Level_3;
        // Held over both the assignment and PublishRecords, so no other holder of the lock sees
        // the record between the two steps.
        std::lock_guard lock(ProcessRecordsLock());
        GeneralParameters = g;
        PublishRecords();
    }
    {
        std::lock_guard lock(ProcessRecordsLock());
        GeneralParameters.DoLogFile = false;
        PublishRecords();
    }
    stop = true;
    worker.join();
    // Counted after the join, when the worker can add no more. The NoLevel line that follows would
    // pass any LevelLog, so only the switch can stop it.
    const std::size_t written = EventLogLines().size();
    AddLogLevel("après l'arrêt", NoLevel);
    EXPECT_EQ(EventLogLines().size(), written) << "a line passed with the log switched off";
}

TEST(ConsoleTrace, OneLineWithTheThreadName) {
    ::testing::internal::CaptureStdout();
    // The console line ends in a plain LF, unlike the CR LF of the log files.
    ConsoleTrace("bonjour");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Main : bonjour\n");
}

}  // namespace
}  // namespace zarvik
