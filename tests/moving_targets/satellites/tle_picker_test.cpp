// The download-and-compile worker with a scripted fetcher (the real client
// against the loopback server is tested in the Qt half's tests).
#include "moving_targets/satellites/satellite_folders.h"
#include "moving_targets/satellites/tle_picker.h"
#include "moving_targets/satellites/tle_store.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace zarvik {
namespace {

using namespace std::chrono_literals;

std::string Entry(const std::string& name, const std::string& catnr) {
    return name + "\r\n1 " + catnr + "U 98067A   08264.51782528 -.00002182  00000-0 -11606-4 0  2927\r\n2 " + catnr +
           "  51.6416 247.4627 0006703 130.5360 325.0288 15.72125391563537\r\n";
}

// Binary mode keeps the CR LF bytes as stored, so two results compare byte for byte. A file that
// cannot be opened reads as an empty string, not as an error.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Rows with only the given ones ticked.
TALECompileData Ticked(std::initializer_list<int> indices) {
    // Every default tick is cleared first, so the result depends on the given indices alone. An
    // index is not checked and must lie inside the catalogue rows.
    TALECompileData rows = TLECatalogueRows();
    for (auto& r : rows) r.DefaultEnable = false;
    for (int i : indices) rows[static_cast<std::size_t>(i)].DefaultEnable = true;
    return rows;
}

// Each test starts from a valid store with no records. Its bytes are kept in oldStore_, so a
// refused run can be shown to have left the file untouched rather than merely readable.
class TlePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitSatelliteFolders();
        WriteCompiledStore(CompiledStorePath(), {});
        oldStore_ = Bytes(CompiledStorePath());
    }
    std::vector<std::string> StoredNames() {
        std::vector<std::string> names;
        for (const TElemSat& e : ReadCompiledStore(CompiledStorePath())) names.push_back(e.NameSat.str());
        return names;
    }
    std::string oldStore_;
};

// The ticks are given as 29, 0, 36, but the files are asked for as rows 0, 29, 36: the order comes
// from the row table, and the store follows it.
TEST_F(TlePickerTest, TickedCataloguesCompileInRowOrder) {
    std::vector<std::string> asked;
    std::vector<int> progress;
    const std::map<std::string, std::string> files = {
        {"amateur.txt", Entry("AMSAT A", "00001") + Entry("AMSAT B", "00002")},
        {"stations.txt", Entry("STATION", "25544")},  // no final line end
        {"1999-025.txt", Entry("DEBRIS", "25730").substr(0, 152)},
    };
    // The callbacks capture locals by reference and are called by the running worker. Those locals
    // are declared before the picker so that they outlive it, and the vectors are read only once
    // WaitCompleted has returned true.
    TLEPicker picker(
        Ticked({29, 0, 36}),
        [&](const std::string& name) {
            asked.push_back(name);
            // A name outside the map makes at() throw, so a request for an unticked row would end
            // as an error message instead of passing unseen.
            return files.at(name);
        },
        [&](int percent) { progress.push_back(percent); });
    picker.Start();
    ASSERT_TRUE(picker.WaitCompleted(10s));
    EXPECT_EQ(picker.ErrorMessage(), "");
    EXPECT_EQ(asked, (std::vector<std::string>{"amateur.txt", "stations.txt", "1999-025.txt"}));
    EXPECT_EQ(StoredNames(), (std::vector<std::string>{"AMSAT A", "AMSAT B", "STATION", "DEBRIS"}));
    // The percentage follows the row index, not the number of ticked files. With 39 as the last
    // index, row 29 gives 29 * 100 / 39 = 74 and row 36 gives 92, both rounded down; 100 comes at
    // the end.
    EXPECT_EQ(progress, (std::vector<int>{0, 74, 92, 100}));
    EXPECT_EQ(picker.CurrentRow(), 39);
}

// The exception's text becomes ErrorMessage unchanged. Row 0 has already been fetched by then, yet
// nothing of it reaches the store, and row 2 is never asked for.
TEST_F(TlePickerTest, FailedDownloadKeepsTheOldStoreAndSkipsTheRest) {
    std::vector<std::string> asked;
    TLEPicker picker(Ticked({0, 1, 2}), [&](const std::string& name) -> std::string {
        asked.push_back(name);
        if (name == "argos.txt") throw std::runtime_error("Erreur HTTP 404 : Not Found");
        return Entry("SAT", "00001");
    });
    picker.Start();
    ASSERT_TRUE(picker.WaitCompleted(10s));
    EXPECT_EQ(picker.ErrorMessage(), "Erreur HTTP 404 : Not Found");
    EXPECT_EQ(asked, (std::vector<std::string>{"amateur.txt", "argos.txt"}));
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

TEST_F(TlePickerTest, UnreadableDownloadKeepsTheOldStore) {
    TLEPicker picker(Ticked({0, 1}), [&](const std::string& name) -> std::string {
        return name == "argos.txt" ? "<!DOCTYPE html>\r\n<html></html>\r\n" : Entry("SAT", "00001");
    });
    picker.Start();
    ASSERT_TRUE(picker.WaitCompleted(10s));
    // The offset counts through the joined downloads, not inside argos.txt. The first entry takes
    // 3 + 2 + 71 + 71 = 147 bytes (name, its line end, two lines of 69 with theirs), so the page
    // starts at octet 147.
    EXPECT_EQ(picker.ErrorMessage(),
              "Erreur de compilation : page HTML reçue à la place d'un catalogue TLE (octet 147)");
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

// A download that stops inside a line, or comes back empty, for a ticked
// catalogue is refused before anything is compiled: the store stays whole.
TEST_F(TlePickerTest, CutOrEmptyDownloadKeepsTheOldStore) {
    const std::string whole = Entry("ARGOS", "00003") + Entry("ARGOS 2", "00004");
    const std::string withoutLastEnd = whole.substr(0, whole.size() - 2);
    struct Case {
        const char* what;
        std::string body;
        std::string error;  // empty: accepted
    };
    const Case cases[] = {
        // The mean motion's last digits lost: read whole, it would be km off.
        {"cut in line 2", whole.substr(0, whole.size() - 10),
         "Erreur de compilation : catalogue argos.txt coupé au milieu d'une ligne (octet 229)"},
        {"cut in line 1", whole.substr(0, 180),
         "Erreur de compilation : catalogue argos.txt coupé au milieu d'une ligne (octet 158)"},
        {"cut in a name", whole.substr(0, 153),
         "Erreur de compilation : catalogue argos.txt coupé au milieu d'une ligne (octet 149)"},
        {"cut in the line end", whole.substr(0, whole.size() - 1), ""},
        {"whole line 2 without its end", withoutLastEnd, ""},
        {"empty", "", "Erreur de compilation : catalogue vide reçu pour argos.txt"},
        {"blanks only", "\r\n \r\n", "Erreur de compilation : catalogue vide reçu pour argos.txt"},
    };
    for (const Case& c : cases) {
        // An accepted case replaces the store, so it is emptied again before each case. Otherwise
        // a refused case would be compared with the records of an earlier one.
        WriteCompiledStore(CompiledStorePath(), {});
        TLEPicker picker(Ticked({0, 1}), [&](const std::string& name) -> std::string {
            return name == "argos.txt" ? c.body : Entry("AMSAT", "00001");
        });
        picker.Start();
        ASSERT_TRUE(picker.WaitCompleted(10s)) << c.what;
        EXPECT_EQ(picker.ErrorMessage(), c.error) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(StoredNames(), (std::vector<std::string>{"AMSAT", "ARGOS", "ARGOS 2"})) << c.what;
        } else {
            EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_) << c.what;
        }
    }
}

// The cancel arrives while a transfer runs: that transfer ends, the next row
// is never asked for, and the store stays as it was.
TEST_F(TlePickerTest, CancelDuringATransferStopsBeforeTheNextRow) {
    // The mutex guards the flags and the list shared with the worker. All of them are declared
    // before the picker, because the fetcher still uses them until the worker ends.
    std::mutex m;
    std::condition_variable cv;
    bool inTransfer = false, release = false;
    std::vector<std::string> asked;
    TLEPicker picker(Ticked({0, 1, 2}), [&](const std::string& name) {
        std::unique_lock lock(m);
        asked.push_back(name);
        inTransfer = true;
        cv.notify_all();
        // The wait gives up the mutex, which lets the test see inTransfer and later set release
        // while the worker stands still inside its transfer.
        cv.wait(lock, [&] { return release; });
        return Entry("SAT", "00001");
    });
    picker.Start();
    {
        std::unique_lock lock(m);
        // The cancel must not come before the first fetch has begun, or no transfer would be
        // running and the list of asked names could be empty.
        ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return inTransfer; }));
    }
    picker.Terminate();
    // Terminate only asks for the stop. The worker is still held in the fetcher, so completion
    // must not be reported yet.
    EXPECT_FALSE(picker.WaitCompleted(20ms));
    {
        std::lock_guard lock(m);
        // Set under the mutex so that the worker cannot check the flag, miss the notification and
        // then sleep for good.
        release = true;
    }
    cv.notify_all();
    ASSERT_TRUE(picker.WaitCompleted(10s));
    EXPECT_EQ(picker.ErrorMessage(), "Annulé par l'utilisateur");
    EXPECT_EQ(asked, (std::vector<std::string>{"amateur.txt"}));
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

// The destructor runs at the end of the inner block and must wait for the worker, since the
// fetcher writes to calls. With four rows ticked, at most one may be fetched; none is also right,
// as the block can end before the worker reaches its first row.
TEST_F(TlePickerTest, DestroyingARunningWorkerJoinsIt) {
    std::atomic<int> calls{0};
    {
        TLEPicker picker(Ticked({0, 1, 2, 3}), [&](const std::string&) {
            ++calls;
            std::this_thread::sleep_for(5ms);
            return std::string();
        });
        picker.Start();
    }
    EXPECT_LE(calls.load(), 1);
    EXPECT_EQ(Bytes(CompiledStorePath()), oldStore_);
}

TEST_F(TlePickerTest, FinishedIsCalledAfterCompleted) {
    bool completedSeen = false;
    // The callback needs the picker it is being passed to, so it goes through a pointer that is
    // filled before Start. No call can happen earlier.
    TLEPicker* self = nullptr;
    TLEPicker picker(Ticked({0}), [](const std::string&) { return Entry("SAT", "00001"); }, {},
                     [&] { completedSeen = self->Completed(); });
    self = &picker;
    picker.Start();
    // WaitCompleted would not do here: completion comes before the callback, so it could return
    // while completedSeen is still unset.
    picker.WaitFor();
    EXPECT_TRUE(completedSeen);
    EXPECT_EQ(StoredNames(), std::vector<std::string>{"SAT"});
}

}  // namespace
}  // namespace zarvik
