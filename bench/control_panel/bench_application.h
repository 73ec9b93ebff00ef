#pragma once
// One widget application for every benchmark of the panel (graphs and
// windows): the program's own main makes it, offscreen unless a display is
// asked for, and ends it before the program's static objects go (Qt's font
// caches must not outlive it).
#include <QApplication>

#include <cstdlib>

namespace zarvik::bench {

inline void EnsureApplication() {
    // The benchmarks of this program run inside main's application.
    if (!QApplication::instance()) std::abort();
}

}  // namespace zarvik::bench
