// Runs the accelerometer box stand-in on 127.0.0.1 for a demo run.
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "foundations/astro/angle_units.h"
#include "simulators/accelerometer_box/accelerometer_box.h"
#include "simulators/accelerometer_box/drive_follower.h"
#include "simulators/command_line.h"

using zarvik::sim::CommandLine;

namespace {

constexpr char kUsage[] =
    "usage: zarvik_sim_accelerometer_box [--port PORT] [--hour-angle HOURS] [--declination DEG]\n"
    "                                    [--side E|W] [--latitude DEG]\n"
    "                                    [--axis1-position-file FILE --axis2-position-file FILE\n"
    "                                     [--counts-per-turn COUNTS] [--axis1-dir-positive yes|no]\n"
    "                                     [--axis2-dir-positive yes|no]]\n"
    "  Listens on 127.0.0.1:PORT (1-65535, default 50123) with the tube at the given\n"
    "  hour angle (default 0) and declination (default 0), on the east or west side of\n"
    "  the pier (default E), at the given site latitude (default 45). It prints one\n"
    "  line once it is listening; Ctrl-C stops it.\n"
    "  Given the position files of both axes' simulated drives (zarvik_sim_drive\n"
    "  --position-file), the tube starts there and turns with the drives: COUNTS per\n"
    "  turn of either axis (default 96000000), each axis's direction as the axis\n"
    "  setting of that name (defaults: axis 1 no, axis 2 yes).\n";

double DegToRad(double d) { return d * zarvik::kPi / 180.0; }

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl(argc, argv, kUsage);
    std::uint16_t port = 50123;
    double hourAngle_h = 0.0, declination_deg = 0.0, latitude_deg = 45.0;
    bool west = false;
    zarvik::sim::FollowedAxis axis1, axis2;
    axis1.DirPositif = false;
    // Axis 2 differs from the struct's default of false; both defaults are spelled out here
    // because the usage text promises them.
    axis2.DirPositif = true;
    // Options may come in any order and a repeated one overwrites the earlier value. Nothing is
    // started until the loop is over, so a bad argument ends the run before a port is opened.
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
            // The limits are inclusive and hold for both signs: hour angles run from -24 to 24
            // hours, declination and latitude from -90 to 90 degrees.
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
        } else if (arg == "--axis1-position-file" || arg == "--axis2-position-file") {
            const auto v = cl.ValueOf(arg);
            if (!v) return zarvik::sim::kBadArguments;
            if (v->empty()) return cl.Refuse(std::string(arg) + " needs a file name");
            (arg == "--axis1-position-file" ? axis1 : axis2).PositionFile = std::string(*v);
        } else if (arg == "--counts-per-turn") {
            const auto v = cl.ValueOf(arg);
            if (!v) return zarvik::sim::kBadArguments;
            const auto x = zarvik::sim::ParseNumber(*v);
            // The lower bound also keeps the divisor in DriveFollower::MotorAngles away from zero.
            if (!x || *x < 1.0 || *x > 4294967295.0)
                return cl.Refuse("counts per turn '" + std::string(*v) + "' is not 1-4294967295");
            axis1.CountsPerTurn = axis2.CountsPerTurn = *x;
        } else if (arg == "--axis1-dir-positive" || arg == "--axis2-dir-positive") {
            const auto v = cl.ValueOf(arg);
            if (!v) return zarvik::sim::kBadArguments;
            // Bound to the chosen axis's flag, so one pair of word checks serves both options.
            bool& positive = (arg == "--axis1-dir-positive" ? axis1 : axis2).DirPositif;
            if (zarvik::sim::SameWordIgnoringCase(*v, "yes")) positive = true;
            else if (zarvik::sim::SameWordIgnoringCase(*v, "no")) positive = false;
            else return cl.Refuse(std::string(arg) + " '" + std::string(*v) + "' is neither yes nor no");
        } else {
            return cl.RefuseUnknown(arg);
        }
    }
    // Checked after the loop because the two options may come in either order. With neither given,
    // the tube simply stays at its starting attitude.
    if (axis1.PositionFile.empty() != axis2.PositionFile.empty())
        return cl.Refuse("the position files of both axes are needed to follow the drives");

    // Block the stop signals before any thread starts so only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // New threads inherit the mask of the thread that creates them, so this must come before the
    // box is built. With the signals unblocked, Ctrl-C would end the process by default action and
    // the box would never be shut down in order.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // An optional lets the constructor run inside the try block while the object lives on after
    // it, and lets reset() end it at a chosen point.
    std::optional<zarvik::sim::AccelerometerBoxSimulator> box;
    try {
        box.emplace(port);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", cl.Program().c_str(), e.what());
        return 1;
    }
    const double latitude_rad = DegToRad(latitude_deg);
    // One hour of hour angle is 15 degrees. With the defaults both motor angles come out at pi/2;
    // an hour angle of 6 gives 90 degrees and so moves motor 1 to 0.
    const zarvik::sim::BoxMotorAngles start =
        zarvik::sim::MotorAnglesFromSky(DegToRad(hourAngle_h * 15.0), DegToRad(declination_deg), west, latitude_rad);
    if (axis1.PositionFile.empty()) {
        box->SetMotorAngles(start, latitude_rad);
    } else {
        // Held by a shared pointer because std::function needs a callable it can copy, and the
        // follower's mutex makes it uncopyable. The lambda's share keeps the follower alive as
        // long as the box holds the callback.
        auto follower = std::make_shared<zarvik::sim::DriveFollower>(start, axis1, axis2);
        box->SetMotorAngleSource([follower] { return follower->MotorAngles(); }, latitude_rad);
    }
    std::printf("accelerometer box listening on 127.0.0.1:%u\n", static_cast<unsigned>(box->Port()));
    // Output to a pipe is buffered, and the process now blocks in sigwait; without the flush a
    // script waiting for this line would not see it. The attitude is set before the line is
    // printed, so whoever waits for it meets the requested one.
    std::fflush(stdout);
    int sig = 0;
    sigwait(&stopSignals, &sig);
    box.reset();
    return 0;
}
