#pragma once
// Settings of the simulated mount for a demonstration run: both axes and the
// accelerometer box pointed at the simulators on loopback.
#include <string>

namespace zarvik::sim {

struct DemoAddresses {
    std::string axis1 = "127.0.0.2";
    std::string axis2 = "127.0.0.3";
    std::string box = "127.0.0.1";
};

// Loads the settings store named by the environment (every missing value
// takes its default), points the axes and the box at `addresses` and saves
// both axes' and the general settings.
void SeedDemoSettings(const DemoAddresses& addresses);

}  // namespace zarvik::sim
