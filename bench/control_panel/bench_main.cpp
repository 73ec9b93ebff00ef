// The panel's benchmark program: its widget application lives exactly as
// long as the benchmarks run.
#include "bench/widget_bench_main.h"

int main(int argc, char** argv) {
    return zarvik::bench::RunBenchmarksInWidgetApplication(argc, argv, "bench_control_panel");
}
