// Runs the accelerometer box stand-in on 127.0.0.1 for a demo run.
// Usage: zarvik_sim_accelerometer_box [port] [hour angle deg] [declination deg]
//        [E|W] [latitude deg]
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <thread>

#include "simulators/accelerometer_box/accelerometer_box.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }
double degToRad(double d) { return d * std::numbers::pi / 180.0; }
}  // namespace

int main(int argc, char** argv) {
    const int port = argc > 1 ? std::atoi(argv[1]) : 50123;
    const double ha = argc > 2 ? std::atof(argv[2]) : 0.0;
    const double dec = argc > 3 ? std::atof(argv[3]) : 0.0;
    const bool west = argc > 4 && std::string(argv[4]) == "W";
    const double lat = argc > 5 ? std::atof(argv[5]) : 45.0;
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "bad port %d\n", port);
        return 2;
    }
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    zarvik::sim::AccelerometerBoxSimulator box(static_cast<std::uint16_t>(port));
    box.SetSky(degToRad(ha * 15.0), degToRad(dec), west, degToRad(lat));
    std::printf("accelerometer box on 127.0.0.1:%u\n", box.Port());
    std::fflush(stdout);
    while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return 0;
}
