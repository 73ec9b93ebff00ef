// Runs the accelerometer box stand-in on 127.0.0.1 for a demo run.
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>

#include "foundations/astro/angle_units.h"
#include "simulators/accelerometer_box/accelerometer_box.h"
#include "simulators/command_line.h"

using zarvik::sim::CommandLine;

namespace {

constexpr char kUsage[] =
    "usage: zarvik_sim_accelerometer_box [--port PORT] [--hour-angle HOURS] [--declination DEG]\n"
    "                                    [--side E|W] [--latitude DEG]\n"
    "  Listens on 127.0.0.1:PORT (1-65535, default 50123) with the tube at the given\n"
    "  hour angle (default 0) and declination (default 0), on the east or west side of\n"
    "  the pier (default E), at the given site latitude (default 45). It prints one\n"
    "  line once it is listening; Ctrl-C stops it.\n";

double DegToRad(double d) { return d * zarvik::kPi / 180.0; }

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl(argc, argv, kUsage);
    std::uint16_t port = 50123;
    double hourAngle_h = 0.0, declination_deg = 0.0, latitude_deg = 45.0;
    bool west = false;
    while (cl.More()) {
        const std::string_view arg = cl.Next();
        if (CommandLine::IsHelp(arg)) return cl.PrintUsage();
        if (arg == "--port") {
            const auto v = cl.ValueOf(arg);
            if (!v) return zarvik::sim::kBadArguments;
            const auto p = zarvik::sim::ParsePort(*v);
            if (!p) return cl.Refuse("port '" + std::string(*v) + "' is not 1-65535");
            port = *p;
        } else if (arg == "--hour-angle" || arg == "--declination" || arg == "--latitude") {
            const auto v = cl.ValueOf(arg);
            if (!v) return zarvik::sim::kBadArguments;
            const auto x = zarvik::sim::ParseNumber(*v);
            if (!x) return cl.Refuse(std::string(arg) + " '" + std::string(*v) + "' is not a number");
            const double limit = arg == "--hour-angle" ? 24.0 : 90.0;
            if (*x < -limit || *x > limit)
                return cl.Refuse(std::string(arg) + " '" + std::string(*v) + "' is out of range");
            (arg == "--hour-angle" ? hourAngle_h : arg == "--declination" ? declination_deg : latitude_deg) = *x;
        } else if (arg == "--side") {
            const auto v = cl.ValueOf(arg);
            if (!v) return zarvik::sim::kBadArguments;
            if (zarvik::sim::SameWordIgnoringCase(*v, "W")) west = true;
            else if (zarvik::sim::SameWordIgnoringCase(*v, "E")) west = false;
            else return cl.Refuse("side '" + std::string(*v) + "' is neither E nor W");
        } else {
            return cl.RefuseUnknown(arg);
        }
    }

    // Block the stop signals before any thread starts so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::optional<zarvik::sim::AccelerometerBoxSimulator> box;
    try {
        box.emplace(port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", cl.Program().c_str(), e.what());
        return 1;
    }
    box->SetSky(DegToRad(hourAngle_h * 15.0), DegToRad(declination_deg), west, DegToRad(latitude_deg));
    std::printf("accelerometer box listening on 127.0.0.1:%u\n", static_cast<unsigned>(box->Port()));
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    box.reset();
    return 0;
}
