// The shared object as a program meets it: its dynamic symbols and libraries,
// loading by path, binding the exports, the default body and the catalogue
// search at load time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "orbit_library/pendrax_loader.h"

namespace fs = std::filesystem;

namespace {

using pendrax_test::LoadedPendrax;

// Only standard output is captured and the exit status is dropped. If the pipe can't be opened the
// result is empty, so callers must treat empty output as a failure and not as "nothing found".
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
}

// Files this process holds open whose name is the catalogue's, with their
// access mode.
struct OpenFile {
    std::string path;
    // Holds O_RDONLY, O_WRONLY or O_RDWR, or -1 when no flags could be read for the descriptor.
    int access_mode;
};
// Walks the process's own descriptor links and compares the last component of each target, so a
// catalogue is found whichever folder it was opened from. A file opened twice gives two entries.
std::vector<OpenFile> OpenCatalogues() {
    std::vector<OpenFile> found;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(entry.path(), ec);
        // A descriptor may be gone by the time its link is read; such entries are skipped instead
        // of throwing.
        if (ec || target.filename() != pendrax::kCatalogueFileName) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        int flags = -1;
        while (info >> key) {
            if (key == "flags:") {
                // The kernel prints these flags in octal, hence std::oct. The mask then keeps the
                // access bits: 0100000 gives 0 (O_RDONLY), 0100002 gives 2 (O_RDWR).
                info >> std::oct >> flags;
                break;
            }
        }
        found.push_back({target.string(), flags < 0 ? -1 : (flags & O_ACCMODE)});
    }
    return found;
}

// Radians per degree; the table below gives its angles in degrees, so 30 * kDeg is about 0.5236.
constexpr double kDeg = std::numbers::pi / 180.0;

// The built-in record's values, in the order of LIT_ELEMENTS.
const double kDefaultBody[13] = {0.0,       2455927.5, 30 * kDeg, 220 * kDeg, 320 * kDeg, 0.2, 4.900281136319017,
                                 10.0,      10.0,      0.0,       0.0,        0.0,        0.0};

// Compares the thirteen values in order and stops at the first mismatch, leaving its index and
// value in why. The default body must also read as not integrable, which fits its first value, the
// epoch, being 0.
bool IsDefaultBody(const LoadedPendrax& lib, std::string& why) {
    const auto e = pendrax_test::ReadElements(lib);
    for (int i = 0; i < 13; ++i) {
        // The tolerance is relative above 1 and absolute below: about 2.5e-6 for 2455927.5, but
        // 1e-12 for 0.2 and for the zeros.
        if (std::fabs(e.v[i] - kDefaultBody[i]) > 1e-12 * std::max(1.0, std::fabs(kDefaultBody[i]))) {
            why = "value " + std::to_string(i) + " is " + std::to_string(e.v[i]);
            return false;
        }
    }
    if (lib.integrable()) {
        why = "default body reads as integrable";
        return false;
    }
    return true;
}

// Child side of the catalogue search tests: a copy of this program started in
// a prepared folder with PENDRAX_PROBE_EXPECT set loads the library, reports
// through its exit status which catalogue it holds open, and stops before any
// test runs.
int RunProbe(const std::string& expected) {
    // The word "none" asks for no open catalogue at all; anything else is the path of the one
    // expected. Each failure has its own status from 10 to 15, so the parent's assertion shows
    // which check failed.
    std::string want = expected;
    if (want != "none") {
        char real[PATH_MAX];
        // Descriptor links show resolved paths, so the expected path is resolved too; otherwise a
        // symbolic link on the way to the temporary folder would cause a false mismatch.
        if (!::realpath(expected.c_str(), real)) return 10;
        want = real;
    }
    int status = 0;
    {
        // The enclosing block ends this object's life before the final check, which needs the
        // library already unloaded.
        LoadedPendrax lib;
        const auto open = OpenCatalogues();
        if (want == "none") {
            if (!open.empty()) {
                std::fprintf(stderr, "probe: unexpected catalogue %s\n", open.front().path.c_str());
                status = 11;
            }
        } else if (open.size() != 1 || open.front().path != want) {
            std::fprintf(stderr, "probe: expected %s open once, found %zu\n", want.c_str(), open.size());
            for (const auto& f : open) std::fprintf(stderr, "probe: open %s\n", f.path.c_str());
            status = 12;
        } else if (open.front().access_mode != O_RDONLY) {
            std::fprintf(stderr, "probe: catalogue not opened read-only\n");
            status = 13;
        }
        std::string why;
        // The default body is expected even when a catalogue was found: loading opens the file but
        // must not take its record as the current body.
        if (status == 0 && !IsDefaultBody(lib, why)) {
            std::fprintf(stderr, "probe: %s\n", why.c_str());
            status = 14;
        }
    }
    // Unloading has to close the catalogue's descriptor, or repeated loads would pile up open
    // files.
    if (status == 0 && !OpenCatalogues().empty()) {
        std::fprintf(stderr, "probe: catalogue still open after unloading\n");
        status = 15;
    }
    return status;
}

// As a namespace-scope variable, this is initialised before main hands over to the test runner.
// With the variable unset it yields false and the tests run as usual; with it set the process ends
// here.
const bool g_probe_ran = [] {
    const char* expected = std::getenv("PENDRAX_PROBE_EXPECT");
    if (expected) {
        // Stays 16 when RunProbe throws, for instance because the library did not load or an
        // export was missing.
        int status = 16;
        try {
            status = RunProbe(expected);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "probe: %s\n", e.what());
        }
        // _exit skips the usual stdio flushing and static destructors, so the messages are pushed
        // out first.
        std::fflush(stderr);
        ::_exit(status);
    }
    return false;
}();

// One catalogue file holding one record that differs from the default body.
void WriteCatalogue(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    // The file is exactly 79 bytes long, zero wherever no field is set below.
    std::string record(79, '\0');
    record[0] = 1;                   // J2000, no epoch
    record[24] = 0x10;               // an eccentricity field unlike the default's
    record.replace(44, 6, "ZZTEST");
    out << record;
}

// Gives each test three empty folders (the program's, the current one and one for PATH) plus a
// copy of this test program. Tests drop catalogues into the folders and call Probe, which runs the
// copy as a fresh process.
class CatalogueSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/pendrax_search_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        program_dir_ = root_ / "Beside Program";
        work_dir_ = root_ / "work";
        path_dir_ = root_ / "On Path";
        fs::create_directories(program_dir_);
        fs::create_directories(work_dir_);
        fs::create_directories(path_dir_);
        program_ = program_dir_ / "probe";
        // A real copy is needed because the folder of the running executable is one of the places
        // searched; a link could lead back to the build folder.
        fs::copy_file("/proc/self/exe", program_);
        fs::permissions(program_, fs::perms::owner_all);
    }
    void TearDown() override {
        // With an error code, a failed clean-up does not throw out of the fixture.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Starts the program copy in the work folder with the given PATH and
    // returns its exit status (0: the expected catalogue, default body).
    int Probe(const std::string& expected, const std::string& path_env) {
        // The current folder and PATH are changed in the child alone, before the program copy
        // starts and loads the library, so the test runner's own environment stays as it was.
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Statuses 20 and 21 mark a failed chdir or exec, apart from the probe's own 10 to 16.
            if (::chdir(work_dir_.c_str()) != 0) ::_exit(20);
            ::setenv("PENDRAX_PROBE_EXPECT", expected.c_str(), 1);
            ::setenv("PATH", path_env.c_str(), 1);
            ::execl(program_.c_str(), program_.c_str(), static_cast<char*>(nullptr));
            ::_exit(21);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal has no exit status and is reported as 100.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
    }

    fs::path root_, program_dir_, work_dir_, path_dir_, program_;
};

}  // namespace

TEST(PendraxObject, ExportsExactlyItsNamedRoutines) {
    const std::string out = RunCommand(std::string("nm -D --defined-only '") + pendrax_test::LibraryPath() + "'");
    std::set<std::string> names;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string a, b, c;
        fields >> a >> b >> c;
        // A defined symbol prints as address, type and name, so the name is the third field; with
        // just two fields it is the second.
        names.insert(c.empty() ? b : c);
    }
    const std::set<std::string> expected(std::begin(pendrax::kExportNames), std::end(pendrax::kExportNames));
    // Set equality works both ways: a missing export fails, and so does a helper symbol that
    // became visible by accident.
    EXPECT_EQ(names, expected) << out;
}

TEST(PendraxObject, NeedsOnlySystemLibraries) {
    const std::string out = RunCommand(std::string("readelf -d '") + pendrax_test::LibraryPath() + "'");
    // The sanitizer runtimes are listed so that instrumented builds pass as well.
    const std::set<std::string> system = {"libc.so.6",  "libm.so.6",   "libstdc++.so.6", "libgcc_s.so.1",
                                          "libasan.so.8", "libubsan.so.1", "libtsan.so.2",  "ld-linux-x86-64.so.2"};
    std::istringstream lines(out);
    std::string line;
    int needed = 0;
    while (std::getline(lines, line)) {
        if (line.find("(NEEDED)") == std::string::npos) continue;
        ++needed;
        const auto open = line.find('['), close = line.find(']');
        ASSERT_NE(open, std::string::npos) << line;
        // Takes the text between the brackets, so "[libm.so.6]" gives libm.so.6.
        const std::string lib = line.substr(open + 1, close - open - 1);
        EXPECT_TRUE(system.count(lib)) << "needs " << lib;
    }
    // Without this, empty readelf output would pass with nothing checked.
    EXPECT_GT(needed, 0) << out;
}

TEST(PendraxObject, LoadsBindsAllExportsAndStartsWithTheDefaultBody) {
    // The constructor throws on a failed load or a missing export, so this declaration is itself
    // the binding test.
    LoadedPendrax lib;
    std::string why;
    EXPECT_TRUE(IsDefaultBody(lib, why)) << why;
}

TEST(PendraxObject, ElementsReadBackAsSetAndUnloadingForgetsThem) {
    const double set[13] = {2456200.5, 2456100.25, 0.3, 1.1, 2.2, 0.5, 1.25, 0.15, 12.5, 15.0, 0.01, -0.02, 3.0};
    {
        LoadedPendrax lib;
        lib.met_elements(set[0], set[1], set[2], set[3], set[4], set[5], set[6], set[7], set[8], set[9], set[10],
                         set[11], set[12]);
        const auto e = pendrax_test::ReadElements(lib);
        // Exact comparison is intended: the values must come back unchanged, without unit
        // conversion or rounding.
        for (int i = 0; i < 13; ++i) EXPECT_EQ(e.v[i], set[i]) << i;
        EXPECT_TRUE(lib.integrable());
        lib.met_elements(set[0], set[1], 0.0, set[3], set[4], set[5], set[6], set[7], set[8], set[9], set[10],
                         set[11], set[12]);
        EXPECT_FALSE(lib.integrable()) << "an exactly zero inclination is not integrable";
    }
    // The last handle gone, the library was unloaded: a new load starts afresh.
    LoadedPendrax again;
    std::string why;
    EXPECT_TRUE(IsDefaultBody(again, why)) << why;
}

// An orbit is integrable when the epoch is above 0, the inclination is neither 0 nor pi, and the
// eccentricity lies strictly between 0 and 1. The last case shows there is no tolerance: an
// inclination of 1e-300 still counts.
TEST(PendraxObject, IntegrabilityFollowsTheExactFlagRules) {
    LoadedPendrax lib;
    struct Case {
        double epo, i, e;
        bool integrable;
    } cases[] = {
        {2456200.5, 0.3, 0.5, true},          {0.0, 0.3, 0.5, false},     {-1.0, 0.3, 0.5, false},
        {2456200.5, 0.0, 0.5, false},         {2456200.5, std::numbers::pi, 0.5, false},
        {2456200.5, 0.3, 0.0, false},         {2456200.5, 0.3, 1.0, false}, {2456200.5, 0.3, 1.5, false},
        {2456200.5, 1e-300, 0.999999, true},
    };
    for (const Case& c : cases) {
        lib.met_elements(c.epo, 2456000.5, c.i, 1.0, 2.0, c.e, 1.0, 0.15, 10, 0, 0, 0, 0);
        EXPECT_EQ(lib.integrable(), c.integrable) << c.epo << " " << c.i << " " << c.e;
    }
}

TEST_F(CatalogueSearch, NoCatalogueAnywhereLeavesTheDefaultBody) {
    EXPECT_EQ(Probe("none", work_dir_.string() + ":" + path_dir_.string()), 0);
}

TEST_F(CatalogueSearch, OneBesideTheProgramIsOpenedReadOnlyUnderItsOwnSpelling) {
    // A folder with capitals and a blank: the lookup keeps the name as given.
    WriteCatalogue(program_dir_ / "orb_omg.cat");
    EXPECT_EQ(Probe((program_dir_ / "orb_omg.cat").string(), path_dir_.string()), 0);
}

TEST_F(CatalogueSearch, OneOnThePathIsFound) {
    WriteCatalogue(path_dir_ / "orb_omg.cat");
    // The search must get past a folder that does not exist and an empty PATH entry before it
    // reaches the right one.
    EXPECT_EQ(Probe((path_dir_ / "orb_omg.cat").string(), "/nonexistent::" + path_dir_.string()), 0);
}

TEST_F(CatalogueSearch, CurrentFolderThenProgramFolderThenPath) {
    WriteCatalogue(path_dir_ / "orb_omg.cat");
    WriteCatalogue(program_dir_ / "orb_omg.cat");
    EXPECT_EQ(Probe((program_dir_ / "orb_omg.cat").string(), path_dir_.string()), 0);
    // The earlier two files stay in place, so now all three places hold a catalogue and the
    // current folder must win.
    WriteCatalogue(work_dir_ / "orb_omg.cat");
    EXPECT_EQ(Probe((work_dir_ / "orb_omg.cat").string(), path_dir_.string()), 0);
}

TEST_F(CatalogueSearch, AFolderOfTheCatalogueNameIsPassedOver) {
    // The folder sits in the first place searched, so a lookup that merely tested whether the name
    // exists would stop here.
    fs::create_directory(work_dir_ / "orb_omg.cat");
    WriteCatalogue(path_dir_ / "orb_omg.cat");
    EXPECT_EQ(Probe((path_dir_ / "orb_omg.cat").string(), path_dir_.string()), 0);
}
