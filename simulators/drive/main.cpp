// Simulated drives for a demo run: starts one simulated drive (or two-axis
// card) per --listen address and serves until interrupted.
//   zarvik_sim_drive --model ion500|ion3000|prodigy --listen 127.0.0.1[:40100] [--listen 127.0.0.2]
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "simulators/drive/drive_server.h"

using zarvik::sim::SimDriveModel;
using zarvik::sim::SimulatedDrive;

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: zarvik_sim_drive [--model ion500|ion3000|prodigy] --listen ADDRESS[:PORT] "
                 "[--listen ADDRESS[:PORT]...]\n"
                 "  PORT defaults to 40100, the drives' port; 0 picks a free one.\n");
}

}  // namespace

int main(int argc, char** argv) {
    SimDriveModel model = SimDriveModel::ION500;
    std::vector<std::string> listens;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--model" && i + 1 < argc) {
            const std::string m = argv[++i];
            if (m == "ion500") model = SimDriveModel::ION500;
            else if (m == "ion3000") model = SimDriveModel::ION3000;
            else if (m == "prodigy") model = SimDriveModel::PRODIGY;
            else { usage(); return 2; }
        } else if (arg == "--listen" && i + 1 < argc) {
            listens.push_back(argv[++i]);
        } else {
            usage();
            return 2;
        }
    }
    if (listens.empty()) listens.push_back("127.0.0.1");

    // Block the stop signals before any thread starts so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::unique_ptr<SimulatedDrive>> drives;
    for (const auto& l : listens) {
        SimulatedDrive::Options o;
        o.model = model;
        o.address = l;
        o.port = 40100;
        if (const auto colon = l.find(':'); colon != std::string::npos) {
            o.address = l.substr(0, colon);
            try {
                o.port = static_cast<std::uint16_t>(std::stoul(l.substr(colon + 1)));
            } catch (...) {
                usage();
                return 2;
            }
        }
        auto d = std::make_unique<SimulatedDrive>(o);
        try {
            d->start();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "zarvik_sim_drive: %s\n", e.what());
            return 1;
        }
        std::printf("simulated drive listening on %s\n", d->endpoint().c_str());
        drives.push_back(std::move(d));
    }
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    drives.clear();
    return 0;
}
