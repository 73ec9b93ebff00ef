// Cost of one event-log line, beside the machine's own cost of appending one
// line to a file (open, write, close), which bounds it from below.
#include "foundations/logs/drive_trace.h"
#include "foundations/logs/event_log.h"
#include "foundations/logs/log_file_io.h"
#include "foundations/logs/log_folder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

using namespace zarvik;

// A scratch documents folder for the whole run, removed at exit.
struct ScratchLogFolder {
    // The process id keeps two runs going at once from sharing a folder that the first to finish
    // would delete.
    std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("zarvik_logs_bench_" + std::to_string(::getpid()));
    ScratchLogFolder() {
        std::filesystem::create_directories(root);
        ::setenv("XDG_DOCUMENTS_DIR", root.c_str(), 1);
        // The variable is set first, so that a log folder derived from it falls inside the scratch
        // root.
        InitLogFolder();
        GeneralParameters.DoLogFile = true;
        GeneralParameters.LevelLog = Level_2;
        PublishRecords();
    }
    ~ScratchLogFolder() {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// Built by the first benchmark that calls it, once even when eight threads arrive together, and
// destroyed at normal exit. Each benchmark calls it before logging or asking for the log folder.
ScratchLogFolder& Scratch() {
    static ScratchLogFolder scratch;
    return scratch;
}

const std::string kText = "Axe Alpha : position 123456789 counts, vitesse 15.041 arcsec/s";

void BM_RawAppendOneLine(benchmark::State& state) {
    Scratch();
    const std::string path = LogDirectory() + "raw_append.log";
    const std::string line = std::string(80, 'x') + "\r\n";
    for (auto _ : state) AppendTextToFile(path, line);
}
BENCHMARK(BM_RawAppendOneLine);

void BM_AddLogOneLine(benchmark::State& state) {
    Scratch();
    for (auto _ : state) AddLogMsg(kText);
}
// Wall-clock time counts what a thread spends waiting for the others or for the file, which CPU
// time would leave out.
BENCHMARK(BM_AddLogOneLine)->Threads(1)->Threads(2)->Threads(8)->UseRealTime();

void BM_AddLogOneLineWithWindow(benchmark::State& state) {
    Scratch();
    SetLogWindowExists(true);
    for (auto _ : state) {
        AddLogMsg(kText);
        // Emptying the queue on each pass keeps it from growing with the iteration count; the cost
        // of taking the lines is part of the figure.
        if (TakeQueuedLogLines().size() > 1000) state.SkipWithError("queue not drained");
    }
    SetLogWindowExists(false);
}
BENCHMARK(BM_AddLogOneLineWithWindow);

void BM_AddLogFilteredOutByLevel(benchmark::State& state) {
    Scratch();
    for (auto _ : state) AddLogLevel(kText, Level_4);
}
BENCHMARK(BM_AddLogFilteredOutByLevel);

void BM_PMDLogWrite(benchmark::State& state) {
    Scratch();
    PMDLogEnabled = true;
    PMDLogBuffered = state.range(0) != 0;
    for (auto _ : state) PMDLog_Write(kText);
    // Flushed after the timed loop, so the buffered row leaves out writing whatever is still held
    // at this point.
    PMDLog_FlushBuffer();
    PMDLogEnabled = false;
    PMDLogBuffered = false;
}
BENCHMARK(BM_PMDLogWrite)->ArgName("buffered")->Arg(0)->Arg(1);

}  // namespace
