// The registration tool run as a person runs it: the built program started as
// a child process from scratch folders, on a scratch settings database, with
// no display. What it leaves in the store is read back afterwards.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <httplib.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ascom_server/alpaca_server.h"
#include "ascom_server/class_factories.h"
#include "ascom_server/type_library.h"
#include "foundations/records/mount_records.h"
#include "foundations/settings/hardware_settings.h"
#include "foundations/settings/settings_registry.h"
#include "platform/child_process.h"
#include "platform/settings_store.h"
#include "tests/platform/scratch_settings_db.h"
#include "tests/support/loopback.h"

namespace zarvik {
namespace {

namespace fs = std::filesystem;
using platform::RegistryRead;
using platform::SettingsStore;
using testing::Discover;
using testing::FreeLoopbackPort;

constexpr const char* ToolName = "Zarvik_ASCOM_register";
constexpr const char* ControlName = "Zarvik_ASTRO_ASCOM_control";

// Puts exactly one backslash between the parts and trims neither, so `CLSID` and `{A}` give
// `CLSID\{A}`.
std::string Join(std::string_view a, std::string_view b) { return std::string(a) + "\\" + std::string(b); }

std::string Text(SettingsStore& store, const std::string& key, const std::string& value = "") {
    RegistryRead r = store.read(key, value);
    if (r.status != RegistryRead::Status::Found || r.value.type != platform::RegistryType::String) return "<none>";
    std::string s(r.value.data.begin(), r.value.data.end());
    if (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

// Today's date as ten characters, day first, to be compared with the first ten of a stored date
// and time.
std::string LocalDateText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[16];
    std::strftime(buf, sizeof buf, "%d/%m/%Y", &local);
    return buf;
}

#ifdef ZARVIK_CONTROL_PROGRAM
// The control program running on the scratch store with no display, until
// it is asked to end (as a service manager would, with SIGTERM).
class RunningControlProgram {
public:
    explicit RunningControlProgram(const fs::path& runtimeDir) {
        // The folder is made and closed to other users before the fork, because the child receives
        // it as XDG_RUNTIME_DIR, which must belong to its user alone.
        fs::create_directories(runtimeDir);
        ::chmod(runtimeDir.c_str(), 0700);
        pid_ = ::fork();
        // The environment is changed in the child only, so the test process keeps its own. If the
        // program cannot be started, the child leaves at once with 127 and does not go on running
        // the tests.
        if (pid_ == 0) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
            ::execl(ZARVIK_CONTROL_PROGRAM, ZARVIK_CONTROL_PROGRAM, static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    // Asks politely first, then polls 200 times at 50 ms, about ten seconds, before it kills.
    // Waiting for the process also means that the next step of a test does not run beside a
    // program still using the store.
    ~RunningControlProgram() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // Its network server answers (it starts once the main window is up).
    bool Serving(int port) const {
        // Up to 300 attempts with 100 ms between them give a slow start at least thirty seconds,
        // and the connection timeout of 0.2 s keeps a single attempt short.
        httplib::Client client("127.0.0.1", port);
        client.set_connection_timeout(0, 200000);
        for (int i = 0; i < 300; ++i) {
            if (auto r = client.Get("/management/apiversions"); r && r->status == 200) return true;
            int status = 0;
            // A program that has already ended will never answer, so the wait is cut short.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

private:
    // Stays at -1 if the fork fails, and the destructor then has nothing to end.
    pid_t pid_ = -1;
};
#endif

class RegistrationTool : public ::testing::Test {
protected:
    // `db_` is built with the fixture, so the scratch folder exists and ZARVIK_SETTINGS_DB points
    // into it before this runs. The documents folder lies inside it too, which keeps the tool's
    // log folder out of the user's own documents.
    void SetUp() override {
        documents_ = db_.dir() / "documents";
        fs::create_directories(documents_);
        ::setenv("XDG_DOCUMENTS_DIR", documents_.c_str(), 1);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
    }

    // The tool copied into `folder` (below the scratch folder) and run there.
    platform::ChildRun Run(const std::string& folder, std::vector<std::string> switches = {}) {
        // The tool registers the control program of the folder it runs from, so a copy in a folder
        // of the test's choosing decides which path gets stored. A second run in the same folder
        // reuses the copy.
        const fs::path dir = db_.dir() / folder;
        fs::create_directories(dir);
        const fs::path tool = dir / ToolName;
        if (!fs::exists(tool)) fs::copy_file(ZARVIK_REGISTER_TOOL, tool);
        // The program's own path comes first, then the switches as separate arguments; blanks or
        // quotes in a folder name therefore need no escaping here.
        std::vector<std::string> args{tool.string()};
        args.insert(args.end(), switches.begin(), switches.end());
        platform::ChildOptions options;
        options.timeout = std::chrono::milliseconds(20000);
        options.captureOutput = true;
        return platform::runChild(args, options);
    }
    // The path the tool is expected to store. It is only put together as text, so the file need
    // not exist.
    std::string Target(const std::string& folder) const { return (db_.dir() / folder / ControlName).string(); }
    // Opens a new store on the file with each call, so that a test sees what the child process
    // left there.
    std::unique_ptr<SettingsStore> Store() const { return std::make_unique<SettingsStore>(db_.file()); }

    scratch::SettingsDb db_;
    fs::path documents_;
};

TEST_F(RegistrationTool, RegistersTheFourClassesForTheControlProgramOfItsFolder) {
    // Blanks, quotes and doubled blanks must come back exactly; the control
    // program is not in any of these folders. Switches are ignored.
    const std::vector<std::string> folders = {"plain", "with blanks", "it's \"quoted\"  twice"};
    // The three runs share one database, so from the second folder on the registration must
    // replace the path of the run before.
    for (const std::string& folder : folders) {
        SCOPED_TRACE(folder);
        const platform::ChildRun run = Run(folder, {"/UNREGSERVER", "-RegServerPerUser"});
        ASSERT_EQ(run.outcome, platform::ChildRun::Outcome::Exited) << run.error;
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output, "");  // nothing shown on success
        // Proves that the path is registered without the program being there.
        ASSERT_FALSE(fs::exists(db_.dir() / folder / ControlName));

        auto store = Store();
        const std::string target = Target(folder);
        for (const ascom::ClassInfo& c : ascom::Classes()) {
            SCOPED_TRACE(std::string(c.Name));
            // A class is described in two places that refer to each other: the entry under its
            // GUID names the ProgID, and the entry under the ProgID names the GUID. Both also hold
            // the path of the control program, so a half-written registration fails at least one
            // of the checks below.
            const std::string clsid = Join(Join(ascom::MachineClassesRoot, "CLSID"), c.Guid);
            const std::string progId = Join(ascom::MachineClassesRoot, c.ProgId);
            EXPECT_EQ(Text(*store, clsid), c.Documentation);
            EXPECT_EQ(Text(*store, Join(clsid, "LocalServer32")), target);
            EXPECT_EQ(Text(*store, Join(clsid, "ProgID")), c.ProgId);
            EXPECT_EQ(Text(*store, Join(clsid, "TypeLib")), ascom::LibraryGuid);
            EXPECT_EQ(Text(*store, Join(clsid, "Version")), ascom::LibraryVersion);
            EXPECT_EQ(Text(*store, progId), c.Documentation);
            EXPECT_EQ(Text(*store, Join(progId, "Clsid")), c.Guid);
            EXPECT_EQ(Text(*store, progId, "ProgName"), target);
            EXPECT_EQ(Text(*store, progId, "DateRegistered").substr(0, 10), LocalDateText());
        }
        // The per-user switch did not act: nothing in the user's classes.
        EXPECT_FALSE(store->keyExists(Join(ascom::UserClassesRoot, "CLSID")));
        // Besides the classes, the driver's row in the ASCOM profile must be there; the discovery
        // tests further down depend on it.
        EXPECT_EQ(Text(*store, ascom::AscomProfileKey(ascom::AscomDeviceType, "Zarvik_ASCOM.Telescope")),
                  "ASCOM Zarvik driver");
    }
    // The settings unit's start made the log folder.
    EXPECT_TRUE(fs::is_directory(documents_ / "Zarvik_ASCOM" / "logs"));
}

TEST_F(RegistrationTool, ASecondRunRewritesANewerDateAndUnregistersNothing) {
    ASSERT_EQ(Run("first").exitCode, 0);
    // Entries the tool does not own: another driver's profile row and class.
    {
        // The block closes this store before the tool runs again.
        auto store = Store();
        const std::vector<platform::RegistryWrite> writes = {
            {ascom::AscomProfileKey("Telescope", "Other.Telescope"), "", platform::RegistryValue::text("Other")},
            {Join(Join(ascom::MachineClassesRoot, "CLSID"), "{11111111-2222-3333-4444-555555555555}"), "",
             platform::RegistryValue::text("Other Object")},
        };
        ASSERT_EQ(store->write(writes).status, platform::RegistryWriteResult::Status::Written);
        for (const ascom::ClassInfo& c : ascom::Classes()) {
            // Puts an old date in place of the one just written. Without it the test could not
            // tell a rewritten date from the first run's, as both would be today's.
            const platform::RegistryWrite old{Join(ascom::MachineClassesRoot, c.ProgId), "DateRegistered",
                                              platform::RegistryValue::text("01/01/2000 00:00:00")};
            ASSERT_EQ(store->write(std::span(&old, 1)).status, platform::RegistryWriteResult::Status::Written);
        }
    }
    const platform::ChildRun second = Run("second folder");
    EXPECT_EQ(second.exitCode, 0) << second.output;
    auto store = Store();
    for (const ascom::ClassInfo& c : ascom::Classes()) {
        const std::string progId = Join(ascom::MachineClassesRoot, c.ProgId);
        EXPECT_EQ(Text(*store, progId, "DateRegistered").substr(0, 10), LocalDateText()) << c.Name;
        // The second run's folder wins.
        EXPECT_EQ(Text(*store, progId, "ProgName"), Target("second folder"));
        EXPECT_EQ(Text(*store, Join(Join(Join(ascom::MachineClassesRoot, "CLSID"), c.Guid), "LocalServer32")),
                  Target("second folder"));
    }
    EXPECT_EQ(Text(*store, ascom::AscomProfileKey("Telescope", "Other.Telescope")), "Other");
    // The foreign class sits beside the tool's own under `CLSID`, so clearing that whole key
    // before registering would be noticed here.
    EXPECT_TRUE(store->keyExists(Join(Join(ascom::MachineClassesRoot, "CLSID"), "{11111111-2222-3333-4444-555555555555}")));
}

TEST_F(RegistrationTool, TheProfileRowItWritesMakesTheNetworkFormAnswerDiscovery) {
    // Starts a server on the given store and tells whether a discovery request gets any answer.
    // Port 0 lets the system pick free ports, so the one really used is asked from the server
    // after it has started. The factory hands out no device, as only discovery is tried.
    auto discoveryOn = [](std::shared_ptr<SettingsStore> store, int waitMs) {
        ascom::AlpacaSettings settings;
        settings.Port = 0;
        settings.DiscoveryPort = 0;
        ascom::AlpacaServer server(settings, [] { return std::shared_ptr<ascom::DispatchObject>(); }, store);
        std::string error;
        EXPECT_TRUE(server.Start(error)) << error;
        const bool answered = !Discover(server.DiscoveryPort(), std::chrono::milliseconds(waitMs)).empty();
        server.Stop();
        return answered;
    };
    // A store the tool never ran on: the server keeps quiet.
    EXPECT_FALSE(discoveryOn(std::make_shared<SettingsStore>(db_.dir() / "other.sqlite3"), 300));
    // The other store was a separate file, so this run is what makes the difference between the
    // two answers. Silence is awaited for 300 ms, while an expected answer is allowed up to five
    // seconds.
    ASSERT_EQ(Run("tool").exitCode, 0);
    EXPECT_TRUE(discoveryOn(std::make_shared<SettingsStore>(db_.file()), 5000));
}

TEST_F(RegistrationTool, AStoreThatRefusesWritesIsReportedWithANonZeroExit) {
    {
        // The file is in place before the tool starts, so the tool meets an existing file that is
        // not a database.
        std::ofstream garbage(db_.file(), std::ios::binary);
        garbage << "this is not a settings database, and it must stay as it is\n";
    }
    const std::string before = db_.bytes();
    const platform::ChildRun run = Run("tool");
    ASSERT_EQ(run.outcome, platform::ChildRun::Outcome::Exited) << run.error;
    EXPECT_NE(run.exitCode, 0);
    // The fixed part of the message ends at the opening bracket; the reason in between is left
    // open, and only the closing bracket and line end are looked for after it.
    const std::string head = "A échoué d'enregistrer l'objet COM dans la base de registres : [";
    const auto at = run.output.find(head);
    // Has to stop the test: `at` is used as a starting point below, and npos + 1 would wrap to 0
    // and search from the beginning.
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("]\n", at), std::string::npos) << run.output;
    // Reported once: the classes after the failing one are skipped.
    EXPECT_EQ(run.output.find(head, at + 1), std::string::npos) << run.output;
    EXPECT_EQ(db_.bytes(), before);
}

TEST_F(RegistrationTool, StoredAxisValuesSurviveAndMissingOnesGetTheirDefaults) {
    // These calls run in the test process but reach the same scratch file, since
    // ZARVIK_SETTINGS_DB points there. One value of each kind is stored, spread over both axes, so
    // that for IP, speed and COM one axis has a stored value and the other has none.
    WriteRegisteryValue("\\Axis1\\", "IP", std::string("10.1.2.3"));
    WriteRegisteryValue("\\Axis2\\Speeds\\", "MaxSpeedDegSec", 2.5);
    WriteRegisteryValue("\\Axis2\\", "COM", std::int32_t{7});
    ASSERT_EQ(Run("tool").exitCode, 0);

    auto store = Store();
    const THardware_Parameters d1 = AxisHardwareDefaults(1), d2 = AxisHardwareDefaults(2);
    std::string ip1, ip2;
    double speed1 = 0, speed2 = 0;
    std::int32_t com1 = 0, com2 = 0;
    ReadRegistryString("\\Axis1\\", "IP", ip1, "<none>");
    ReadRegistryString("\\Axis2\\", "IP", ip2, "<none>");
    ReadRegistryFloat("\\Axis1\\Speeds\\", "MaxSpeedDegSec", speed1, -1);
    ReadRegistryFloat("\\Axis2\\Speeds\\", "MaxSpeedDegSec", speed2, -1);
    ReadRegistryInteger("\\Axis1\\", "COM", com1, -1);
    ReadRegistryInteger("\\Axis2\\", "COM", com2, -1);
    EXPECT_EQ(ip1, "10.1.2.3");
    EXPECT_EQ(ip2, d2.IPStr);
    EXPECT_EQ(speed1, d1.MaxSpeedDegSec);
    EXPECT_EQ(speed2, 2.5);
    EXPECT_EQ(com1, static_cast<std::int32_t>(d1.COM_Number));
    EXPECT_EQ(com2, 7);
    // Every value of both sections is now stored.
    for (const char* axis : {"Axis1", "Axis2"}) {
        for (const SettingDescription& row : HardwareSettingsLayout(axis)) {
            // Rows marked LoadOnly are skipped, as they are read but not expected to be saved.
            if (row.use == SettingUse::LoadOnly) continue;
            EXPECT_EQ(store->read(SettingsKeyPath(row.section), row.name).status, RegistryRead::Status::Found)
                << row.section << row.name;
        }
    }
}

// The end of the tool's run against a control program saving meanwhile: the
// newer values are kept, only what is still missing is written.
TEST(RegistrationToolEnd, NewerValuesSavedSinceTheStartAreNotOverwritten) {
    scratch::SettingsDb db;
    WriteRegisteryValue("\\Axis1\\", "IP", std::string("10.0.0.1"));
    LoadAxisHardwareSettingsAtStartup();
    // The running control program saves its own values now.
    WriteRegisteryValue("\\Axis1\\", "IP", std::string("10.0.0.2"));
    WriteRegisteryValue("\\Axis2\\", "NbStepsPerTour", std::uint32_t{12345});
    SaveMissingAxisHardwareSettingsAtExit();
    std::string ip;
    std::uint32_t steps = 0, stepsAxis1 = 0;
    ReadRegistryString("\\Axis1\\", "IP", ip, "");
    ReadRegistryCardinal("\\Axis2\\", "NbStepsPerTour", steps, 0);
    ReadRegistryCardinal("\\Axis1\\", "NbStepsPerTour", stepsAxis1, 0);
    EXPECT_EQ(ip, "10.0.0.2");
    EXPECT_EQ(steps, 12345u);
    EXPECT_EQ(stepsAxis1, AxisHardwareDefaults(1).ParamsMiscION.NbStepsPerTour);
}

#ifdef ZARVIK_CONTROL_PROGRAM
// The control program itself answers discovery once the tool has written the
// driver's profile row, and keeps quiet on a store without it.
TEST_F(RegistrationTool, TheControlProgramAnswersDiscoveryOnceTheToolHasRun) {
    // One TCP port for the web interface and one UDP port for discovery are chosen here and stored
    // as settings before the program starts, so that the test knows where to reach it.
    const int port = FreeLoopbackPort(SOCK_STREAM);
    const int discoveryPort = FreeLoopbackPort(SOCK_DGRAM);
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaPort", std::int32_t{port});
    WriteRegisteryValue("\\General\\ASCOM", "AlpacaDiscoveryPort", std::int32_t{discoveryPort});
    WriteRegisteryValue("\\General\\", "LogFile", false);
    {
        RunningControlProgram program(db_.dir() / "runtime");
        ASSERT_TRUE(program.Serving(port));
        // Silence says something only because the server is known to be up by now. The block then
        // ends the program before the tool runs.
        EXPECT_EQ(Discover(discoveryPort, std::chrono::milliseconds(1500)), "");
    }
    ASSERT_EQ(Run("tool").exitCode, 0);
    {
        // A fresh start on the same store and ports; only the tool's run lies between the two.
        RunningControlProgram program(db_.dir() / "runtime");
        ASSERT_TRUE(program.Serving(port));
        const std::string answer = Discover(discoveryPort, std::chrono::milliseconds(5000));
        // The answer must name the port of the web interface, not the discovery port it came from:
        // with port 40001 it has to contain `"AlpacaPort":40001`.
        EXPECT_NE(answer.find("\"AlpacaPort\":" + std::to_string(port)), std::string::npos) << answer;
    }
}
#endif

}  // namespace
}  // namespace zarvik
