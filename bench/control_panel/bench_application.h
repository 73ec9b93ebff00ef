#pragma once
// One widget application for every benchmark of the panel (graphs and
// windows), offscreen unless a display is asked for.
#include <QApplication>

#include <cstdlib>

namespace zarvik::bench {

inline void EnsureApplication() {
    static int argc = 1;
    static char name[] = "bench_control_panel";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
}

}  // namespace zarvik::bench
