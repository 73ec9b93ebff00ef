#pragma once
// The main of a benchmark program with widgets: its widget application
// (offscreen unless a display is asked for) lives exactly as long as the
// benchmarks run, so Qt's font caches end with it, before the program's
// static objects go.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>

namespace zarvik::bench {

inline int RunBenchmarksInWidgetApplication(int argc, char** argv, const char* programName) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    std::string name = programName;
    char* qtArgv[] = {name.data(), nullptr};
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace zarvik::bench
