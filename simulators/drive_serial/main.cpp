// Starts a simulated drive behind a pseudo-terminal and prints its device
// path, for a demo run of the control program on a serial link.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "simulators/drive_serial/serial_drive.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
    zarvik::sim::SimulatedSerialDrive::Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--model") == 0 && i + 1 < argc) {
            const char* m = argv[++i];
            if (std::strcmp(m, "ION3000") == 0) options.model = zarvik::sim::SimDriveModel::ION3000;
        } else if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: %s [--model ION500|ION3000]\n", argv[0]);
            return 0;
        }
    }
    zarvik::sim::SimulatedSerialDrive drive(options);
    drive.start();
    std::printf("simulated serial drive on %s\n", drive.devicePath().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    while (!stopRequested) pause();
    drive.stop();
    return 0;
}
