// Writes the settings of the simulated mount into the settings store named by
// ZARVIK_SETTINGS_DB (scripts/run.sh gives it a store of its own, so a
// person's real settings are never touched).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "simulators/demo_settings/demo_settings.h"

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::puts("usage: zarvik_sim_demo_settings\n"
                  "Points both axes at 127.0.0.2 and 127.0.0.3 and the accelerometer box at 127.0.0.1\n"
                  "in the settings store named by ZARVIK_SETTINGS_DB.");
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "zarvik_sim_demo_settings: unknown argument %s (see --help)\n", argv[1]);
        return 2;
    }
    if (!std::getenv("ZARVIK_SETTINGS_DB")) {
        std::fputs("zarvik_sim_demo_settings: ZARVIK_SETTINGS_DB must name the store to write\n", stderr);
        return 2;
    }
    try {
        zarvik::sim::SeedDemoSettings({});
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zarvik_sim_demo_settings: %s\n", e.what());
        return 1;
    }
    return 0;
}
