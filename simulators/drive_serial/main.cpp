// Starts a simulated drive behind a pseudo-terminal and prints its device
// path, for a demo run of the control program on a serial link.
#include <csignal>
#include <cstdio>
#include <string>

#include "simulators/command_line.h"
#include "simulators/drive_serial/serial_drive.h"

using zarvik::sim::CommandLine;
using zarvik::sim::SimDriveModel;

namespace {

constexpr char kUsage[] =
    "usage: zarvik_sim_drive_serial [--model ion500|ion3000]\n"
    "  Offers one simulated drive on a pseudo-terminal and prints the device to\n"
    "  open once it answers. The model name may be in any case. Ctrl-C stops it.\n";

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl(argc, argv, kUsage);
    zarvik::sim::SimulatedSerialDrive::Options options;
    while (cl.More()) {
        const std::string_view arg = cl.Next();
        if (CommandLine::IsHelp(arg)) return cl.PrintUsage();
        if (arg == "--model") {
            const auto name = cl.ValueOf(arg);
            if (!name) return zarvik::sim::kBadArguments;
            const auto m = zarvik::sim::SimDriveModelFromName(*name);
            // The two-axis card is reached over TCP only.
            if (!m || *m == SimDriveModel::PRODIGY)
                return cl.Refuse("unknown serial model '" + std::string(*name) + "'");
            // When --model is repeated the last one wins; without it the default from Options
            // stays.
            options.model = *m;
        } else {
            return cl.RefuseUnknown(arg);
        }
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before drive.start(): the worker thread inherits this mask, so neither signal can
    // end the process there. One that arrives early stays pending until sigwait takes it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // Declared outside the try block because it is needed until the end of main. If start()
    // throws, the destructor still runs stop(), which closes whatever had been opened.
    zarvik::sim::SimulatedSerialDrive drive(options);
    try {
        drive.start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", cl.Program().c_str(), e.what());
        return 1;
    }
    std::printf("simulated serial drive on %s\n", drive.devicePath().c_str());
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    // Joins the worker and closes the terminal; the destructor's own call to stop() then finds
    // nothing left to do.
    drive.stop();
    return 0;
}
