// Simulated drives for a demo run: starts one simulated drive (or two-axis
// card) per --listen address and serves until interrupted.
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "simulators/command_line.h"
#include "simulators/drive/drive_server.h"
#include "simulators/position_file.h"

using zarvik::sim::CommandLine;
using zarvik::sim::SimDriveModel;
using zarvik::sim::SimulatedDrive;

namespace {

constexpr char kUsage[] =
    "usage: zarvik_sim_drive [--model ion500|ion3000|prodigy]\n"
    "                        [--listen ADDRESS[:PORT] [--position-file FILE]]...\n"
    "  One simulated drive per --listen (default 127.0.0.1); PORT is 1-65535,\n"
    "  40100 (the drives' port) when left out. The model name may be in any case.\n"
    "  --position-file keeps FILE holding the counts the drive's (first) axis has\n"
    "  turned since the start, whatever its count is set to, for the simulated\n"
    "  accelerometer box to follow.\n"
    "  It prints one line per drive once that drive is listening; Ctrl-C stops it.\n";

}  // namespace

// Parsing fills drives and positionFiles side by side, then the stop signals are blocked, the
// drives are started and the main thread waits for a signal. It returns 0 after a stop signal and
// 1 when a drive cannot start; bad arguments return early, before any drive exists.
int main(int argc, char** argv) {
    CommandLine cl(argc, argv, kUsage);
    SimDriveModel model = SimDriveModel::ION500;
    std::vector<SimulatedDrive::Options> drives;
    std::vector<std::string> positionFiles;  // one per drive, empty: none
    while (cl.More()) {
        const std::string_view arg = cl.Next();
        if (CommandLine::IsHelp(arg)) return cl.PrintUsage();
        if (arg == "--model") {
            const auto name = cl.ValueOf(arg);
            if (!name) return zarvik::sim::kBadArguments;
            const auto m = zarvik::sim::SimDriveModelFromName(*name);
            if (!m) return cl.Refuse("unknown model '" + std::string(*name) + "'");
            // One model serves all drives: it is applied when they start, so --model may come
            // before or after the --listen options, and the last one given wins.
            model = *m;
        } else if (arg == "--listen") {
            const auto where = cl.ValueOf(arg);
            if (!where) return zarvik::sim::kBadArguments;
            SimulatedDrive::Options o;
            o.address = std::string(*where);
            o.port = 40100;
            if (const auto colon = where->find(':'); colon != std::string_view::npos) {
                o.address = std::string(where->substr(0, colon));
                const auto port = zarvik::sim::ParsePort(where->substr(colon + 1));
                if (!port) return cl.Refuse("port of '" + std::string(*where) + "' is not 1-65535");
                o.port = *port;
            }
            drives.push_back(o);
            // Each push to drives needs its own slot here, because the polling loop below uses one
            // index for both running and positionFiles.
            positionFiles.emplace_back();
        } else if (arg == "--position-file") {
            const auto file = cl.ValueOf(arg);
            if (!file) return zarvik::sim::kBadArguments;
            if (drives.empty()) return cl.Refuse("--position-file must follow the --listen of its drive");
            if (file->empty()) return cl.Refuse("--position-file needs a file name");
            // The file goes to the latest --listen; a second --position-file for the same drive
            // replaces the first.
            positionFiles.back() = std::string(*file);
        } else {
            return cl.RefuseUnknown(arg);
        }
    }
    if (drives.empty()) {
        SimulatedDrive::Options o;
        o.port = 40100;
        drives.push_back(o);
        positionFiles.emplace_back();
    }

    // Block the stop signals before any thread starts so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::vector<std::unique_ptr<SimulatedDrive>> running;
    for (SimulatedDrive::Options o : drives) {
        o.model = model;
        auto d = std::make_unique<SimulatedDrive>(o);
        try {
            // When this throws, the return destroys the drives already in running, so one failed
            // address ends the whole program.
            d->start();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", cl.Program().c_str(), e.what());
            return 1;
        }
        std::printf("simulated drive listening on %s\n", d->endpoint().c_str());
        // Output to a pipe is buffered in blocks, so without the flush a script waiting for this
        // line might not see it while the drive serves.
        std::fflush(stdout);
        running.push_back(std::move(d));
    }
    bool anyPositionFile = false;
    for (const std::string& f : positionFiles) anyPositionFile = anyPositionFile || !f.empty();
    if (!anyPositionFile) {
        int sig = 0;
        // With no file to keep up to date there is nothing to do periodically, so the main thread
        // sleeps until a signal comes.
        sigwait(&stopSignals, &sig);
        running.clear();
        return 0;
    }
    // A tenth of a second keeps the box's attitude well within what its
    // reader can notice between two polls.
    const timespec period{0, 100'000'000};
    std::vector<double> written(running.size(), 0.0);
    // known stays false until a first write succeeds, so a count of 0 is written too, although
    // written also starts at 0.
    std::vector<bool> known(running.size(), false), complained(running.size(), false);
    for (;;) {
        for (std::size_t i = 0; i < running.size(); ++i) {
            if (positionFiles[i].empty()) continue;
            double turned = 0.0;
            // Only the copy is made under the drive's lock; the file is written after it is
            // released, so a slow disk does not hold up the drive's worker.
            running[i]->withCore([&](zarvik::sim::SimDriveCore& core) { turned = core.axis(0).turnedCounts; });
            if (known[i] && turned == written[i]) continue;
            const std::string failure = zarvik::sim::WritePositionFile(positionFiles[i], turned);
            if (failure.empty()) {
                written[i] = turned;
                known[i] = true;
                complained[i] = false;
            } else if (!complained[i]) {
                std::fprintf(stderr, "%s: %s\n", cl.Program().c_str(), failure.c_str());
                complained[i] = true;
            }
        }
        // This is both the pause between passes and the check for a stop: it returns the signal's
        // number, or -1 when the time runs out, which continues the loop.
        if (sigtimedwait(&stopSignals, nullptr, &period) > 0) break;
    }
    running.clear();
    return 0;
}
