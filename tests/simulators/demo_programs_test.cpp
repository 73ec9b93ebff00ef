// The simulator programs and the drive probe, run as child processes the way
// a person or scripts/run.sh starts them.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "simulators/drive/drive_server.h"
#include "simulators/position_file.h"

namespace {

using platform::ChildRun;

// The time limit matters for programs that serve until stopped: should one start where a refusal
// was expected, the test fails instead of hanging.
ChildRun RunProgram(std::vector<std::string> args) {
    platform::ChildOptions o;
    o.captureOutput = true;
    o.timeout = std::chrono::seconds(20);
    return platform::runChild(args, o);
}

// A loopback port held by a listener of the test, so it is taken (a given
// one may already be held by someone else, which serves as well).
class TakenPort {
public:
    // Port 0 lets the system choose a free one; a given number asks for exactly that port.
    explicit TakenPort(std::uint16_t port = 0) {
        // Close-on-exec keeps the listener out of the child programs, which could otherwise hold
        // the port after this object is gone.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 1);
        // Asks which port the system chose. A given port is kept as it was passed, since a failed
        // bind would leave nothing useful to read here.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = port ? port : ntohs(a.sin_port);
    }
    // Closing frees the port, which the tests below use to get a number that was free a moment
    // ago.
    ~TakenPort() { ::close(fd_); }
    std::string text() const { return std::to_string(port_); }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

TEST(DemoPrograms, HelpPrintsTheUsageAndSucceeds) {
    for (const char* program : {ZARVIK_SIM_DRIVE, ZARVIK_SIM_DRIVE_SERIAL, ZARVIK_SIM_ACCELEROMETER_BOX,
                                ZARVIK_DRIVE_PROBE, ZARVIK_SIM_CATALOGUE_SERVER}) {
        SCOPED_TRACE(program);
        for (const char* help : {"--help", "-h"}) {
            const ChildRun r = RunProgram({program, help});
            EXPECT_TRUE(r.succeeded()) << r.error;
            // Position 0 means that the output begins with the usage, with no message before it.
            EXPECT_EQ(r.output.rfind("usage: ", 0), 0u) << r.output;
        }
    }
}

TEST(DemoPrograms, BadArgumentsAreRefusedWithAMessage) {
    // Each case pairs a full command line, program first, with a piece of the message it must
    // print. The port cases sit just outside the range (0 and 65536) or have something after the
    // digits (40100x), which a lenient number parser would let through.
    struct Case {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{ZARVIK_SIM_DRIVE, "--bogus"}, "unknown argument '--bogus'"},
        {{ZARVIK_SIM_DRIVE, "--model", "ion9000"}, "unknown model 'ion9000'"},
        {{ZARVIK_SIM_DRIVE, "--model"}, "option --model needs a value"},
        {{ZARVIK_SIM_DRIVE, "--listen", "127.0.0.1:0"}, "is not 1-65535"},
        {{ZARVIK_SIM_DRIVE, "--listen", "127.0.0.1:65536"}, "is not 1-65535"},
        {{ZARVIK_SIM_DRIVE, "--listen", "127.0.0.1:40100x"}, "is not 1-65535"},
        {{ZARVIK_SIM_DRIVE, "--listen", "127.0.0.1:-1"}, "is not 1-65535"},
        {{ZARVIK_SIM_DRIVE_SERIAL, "--model", "prodigy"}, "unknown serial model 'prodigy'"},
        {{ZARVIK_SIM_DRIVE_SERIAL, "extra"}, "unknown argument 'extra'"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "50123"}, "unknown argument '50123'"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--port", "0"}, "is not 1-65535"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--port", "99999"}, "is not 1-65535"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--side", "N"}, "neither E nor W"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--latitude", "north"}, "is not a number"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--declination", "91"}, "is out of range"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--axis1-position-file", "/tmp/a1"}, "position files of both axes"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--axis2-position-file", ""}, "needs a file name"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--counts-per-turn", "0"}, "is not 1-4294967295"},
        {{ZARVIK_SIM_ACCELEROMETER_BOX, "--axis2-dir-positive", "maybe"}, "neither yes nor no"},
        {{ZARVIK_SIM_DRIVE, "--position-file", "/tmp/a1"}, "must follow the --listen of its drive"},
        {{ZARVIK_DRIVE_PROBE}, "give an address and a command"},
        {{ZARVIK_DRIVE_PROBE, "127.0.0.1", "Explode"}, "unknown command 'Explode'"},
        {{ZARVIK_DRIVE_PROBE, "--axis", "5", "127.0.0.1", "GetVersion"}, "is not 1-4"},
        {{ZARVIK_SIM_CATALOGUE_SERVER}, "give the folder of the files to serve"},
        {{ZARVIK_SIM_CATALOGUE_SERVER, "/nonexistent/zarvik-catalogue"},
         "folder '/nonexistent/zarvik-catalogue' cannot be read"},
        {{ZARVIK_SIM_CATALOGUE_SERVER, "/etc/passwd"}, "folder '/etc/passwd' cannot be read"},
        {{ZARVIK_SIM_CATALOGUE_SERVER, "/tmp", "/tmp"}, "unknown argument '/tmp'"},
        {{ZARVIK_SIM_CATALOGUE_SERVER, "/tmp", "--bogus"}, "unknown argument '--bogus'"},
        {{ZARVIK_SIM_CATALOGUE_SERVER, "/tmp", "--tls"}, "option --tls needs a value"},
    };
    for (const Case& c : cases) {
        // Two cases run a program with no arguments at all, so the second element may not exist.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const ChildRun r = RunProgram(c.args);
        // A program that was killed or ran out of time has no exit code worth comparing, so a
        // normal exit is checked first.
        EXPECT_EQ(r.outcome, ChildRun::Outcome::Exited) << r.error;
        // Code 2 stands for bad arguments, apart from the 1 that the tests below expect when good
        // arguments meet a failure at run time.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("usage: "), std::string::npos) << r.output;
    }
}

// The model name is taken in any case; a port already in use ends the
// program with a message instead of leaving it half started.
TEST(DemoPrograms, APortInUseEndsTheProgramWithAMessage) {
    // Must live to the end of the test, as the port is free again once it is destroyed.
    const TakenPort taken;
    // Reaching the listen failure with code 1 proves that the spelling was accepted; an unknown
    // model would have ended with 2.
    for (const char* model : {"PRODIGY", "Ion3000", "ion500"}) {
        const ChildRun r = RunProgram({ZARVIK_SIM_DRIVE, "--model", model, "--listen", "127.0.0.1:" + taken.text()});
        EXPECT_EQ(r.exitCode, 1) << model << " " << r.output;
        EXPECT_NE(r.output.find("cannot listen on 127.0.0.1:" + taken.text()), std::string::npos) << r.output;
    }
    // The lower-case side is tested the same way: code 1 means that it passed the argument check.
    const ChildRun box = RunProgram({ZARVIK_SIM_ACCELEROMETER_BOX, "--port", taken.text(), "--side", "w"});
    EXPECT_EQ(box.exitCode, 1) << box.output;
    EXPECT_NE(box.output.find("cannot listen on 127.0.0.1:" + taken.text()), std::string::npos) << box.output;
}

// The demo run stops at once, with the failing program's own message, when a
// port it needs is taken, instead of printing its banner over a half-started mount.
TEST(DemoPrograms, TheRunScriptStopsWithAMessageWhenAPortIsTaken) {
    // The number is fixed because the script, not the test, chooses the ports. If another process
    // already holds it, the script meets the same obstacle.
    const TakenPort box(50123);
    platform::ChildOptions o;
    o.captureOutput = true;
    o.timeout = std::chrono::minutes(2);  // time for a build, should the tree not be up to date
    // The build folder is handed over in the environment so that the script runs the programs of
    // this build tree.
    const ChildRun r = platform::runChild(
        {"env", std::string("ZARVIK_BUILD_DIR=") + ZARVIK_BINARY_DIR, ZARVIK_SOURCE_DIR "/scripts/run.sh"}, o);
    EXPECT_EQ(r.outcome, ChildRun::Outcome::Exited) << r.error;
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("did not start"), std::string::npos) << r.output;
    // The text stops before the address's last part, so the check does not depend on which
    // loopback address was refused.
    EXPECT_NE(r.output.find("cannot listen on 127.0.0."), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("run: simulated drives on"), std::string::npos) << r.output;
}

// The drive program keeps the position file the box program reads.
TEST(DemoPrograms, TheDriveProgramWritesItsPositionFile) {
    // An array and not a literal pointer, because mkdtemp writes the chosen name over the X's.
    char folder[] = "/tmp/drive-position-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/axis1";
    // Filled from a temporary listener that is gone by the end of its statement, so the drive can
    // bind the number it leaves behind.
    std::string freePort;
    { freePort = TakenPort().text(); }
    // Stopped by Ctrl-C's signal after a while, as a person stops it.
    const ChildRun r = RunProgram({"timeout", "-s", "INT", "2", ZARVIK_SIM_DRIVE, "--listen",
                                   "127.0.0.1:" + freePort, "--position-file", file});
    // The timeout command reports its own exit code when the time runs out, so the run is judged
    // by its output and the file instead.
    EXPECT_NE(r.output.find("simulated drive listening on 127.0.0.1:" + freePort), std::string::npos) << r.output;
    // A drive that was never commanded stands at 0. A missing or half-written file would read as
    // nullopt, which does not equal 0.0.
    EXPECT_EQ(zarvik::sim::ReadPositionFile(file), 0.0) << r.output;
    std::filesystem::remove_all(folder);
}

TEST(DemoPrograms, TheProbeShowsTheSimulatedDriveAnswering) {
    zarvik::sim::SimulatedDrive::Options o;
    o.model = zarvik::sim::SimDriveModel::PRODIGY;
    // This drive runs inside the test process, so the test can set its state directly while the
    // probe reaches it over the network as a separate program.
    zarvik::sim::SimulatedDrive drive(o);
    drive.start();

    // The command is given in lower case, yet the reply must print its proper spelling.
    const ChildRun version = RunProgram({ZARVIK_DRIVE_PROBE, drive.endpoint(), "getversion"});
    EXPECT_TRUE(version.succeeded()) << version.output;
    EXPECT_NE(version.output.find("GetVersion -> generation"), std::string::npos) << version.output;
    EXPECT_NE(version.output.find("axes 2"), std::string::npos) << version.output;

    // The core counts axes from 0 and the probe from 1, so axis(1) here is --axis 2 below. The
    // negative value shows that the sign survives the trip.
    drive.withCore([](zarvik::sim::SimDriveCore& core) { core.axis(1).position = -4321; });
    const ChildRun position = RunProgram({ZARVIK_DRIVE_PROBE, "--axis", "2", drive.endpoint(), "GetActualPosition"});
    EXPECT_TRUE(position.succeeded()) << position.output;
    // Compared whole, so that a script can rely on this one line and nothing else being printed.
    EXPECT_EQ(position.output, "GetActualPosition -> -4321\n");
}

TEST(DemoPrograms, TheProbeReportsAMissingDrive) {
    std::string closedPort;
    { closedPort = TakenPort().text(); }  // free again once the listener is closed
    const ChildRun r = RunProgram({ZARVIK_DRIVE_PROBE, "127.0.0.1:" + closedPort, "GetVersion"});
    // The arguments are good and only the connection fails, hence 1 and not 2.
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // The message must name the endpoint that was tried.
    EXPECT_NE(r.output.find("127.0.0.1:" + closedPort), std::string::npos) << r.output;
}

}  // namespace
