/*
 * Exercises the settings store against real SQLite files: name matching, file permissions, stored
 * types, whole-batch writes and deletions, damaged files, threads and the shared instance. Test
 * cases work in a scratch folder that is removed when the test ends, and the SettingsDb is
 * declared before the store so that the store closes first. Results are often read back through a
 * second store on the same file, which proves that they reached the disk. Failures are provoked
 * from outside, by SQL triggers, overwritten bytes or a killed child process.
 */
#include "platform/settings_store.h"
#include "platform/scratch_settings_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using platform::RegistryRead;
using platform::RegistryType;
using platform::RegistryValue;
using platform::RegistryWrite;
using platform::RegistryWriteResult;
using platform::SettingsStore;

namespace {

// Rebuilds the number from its four little-endian bytes, so 3 is stored as 03 00 00 00. The
// expectations do not stop the test, hence the size check before indexing: a missing value comes
// back as 0xDEADBEEF, which no test here writes. The top byte is widened to unsigned first,
// because 0x80 or more shifted by 24 does not fit an int.
std::uint32_t dwordOf(const RegistryRead& r) {
    EXPECT_EQ(r.status, RegistryRead::Status::Found);
    EXPECT_EQ(r.value.type, RegistryType::DWord);
    if (r.value.data.size() != 4) return 0xDEADBEEF;
    return r.value.data[0] | r.value.data[1] << 8 | r.value.data[2] << 16 | std::uint32_t{r.value.data[3]} << 24;
}

// Wraps one value in a batch of its own, so it takes the same path as larger writes and is stored
// or rejected alone.
RegistryWriteResult writeOne(SettingsStore& s, std::string key, std::string name, RegistryValue v) {
    std::vector<RegistryWrite> w{{std::move(key), std::move(name), std::move(v)}};
    return s.write(w);
}

// Runs SQL over a connection of its own, as another program sharing the file would. A failed
// ASSERT leaves only this function; the calling test goes on.
void execSql(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    // The message is copied before SQLite frees it, and the connection is closed before the result
    // is asserted, so a failing statement leaves nothing open.
    std::string err = msg ? msg : "";
    sqlite3_free(msg);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << err;
}

}  // namespace

TEST(SettingsStore, KeyAndValueNamesMatchWithoutRegardToCaseOrStrayBackslashes) {
    scratch::SettingsDb db;
    SettingsStore s(db.file());
    ASSERT_EQ(writeOne(s, "Software\\Zarvik_ASTRO\\General\\", "LogLevel", RegistryValue::dword(3)).status,
              RegistryWriteResult::Status::Written);
    // Accented letters are here because SQLite's own NOCASE and LIKE fold only ASCII: `É` and `é`
    // match only if the store folds them itself.
    ASSERT_EQ(writeOne(s, "Software\\Zarvik_ASTRO\\Élévation", "Élan", RegistryValue::dword(9)).status,
              RegistryWriteResult::Status::Written);

    struct Case {
        const char* key;
        const char* name;
        std::uint32_t expected;
    } found[] = {
        {"Software\\Zarvik_ASTRO\\General", "LogLevel", 3},
        {"software\\zarvik_astro\\GENERAL\\", "loglevel", 3},
        {"\\Software\\\\Zarvik_ASTRO\\General\\\\", "LOGLEVEL", 3},
        {"SOFTWARE\\ZARVIK_ASTRO\\élévation", "éLAN", 9},
    };
    for (const Case& c : found) EXPECT_EQ(dwordOf(s.read(c.key, c.name)), c.expected) << c.key << " / " << c.name;

    // A different name is a different value, even when only a letter differs.
    EXPECT_EQ(s.read("Software\\Zarvik_ASTRO\\General", "LogLeve").status, RegistryRead::Status::Missing);
    // One letter short in the key this time, and in the value name just above: neither part may
    // match by prefix.
    EXPECT_EQ(s.read("Software\\Zarvik_ASTRO\\Genera", "LogLevel").status, RegistryRead::Status::Missing);

    // Rewriting under another spelling replaces the value instead of adding one.
    writeOne(s, "SOFTWARE\\zarvik_astro\\general", "LOGLEVEL", RegistryValue::dword(4));
    // Had the other spelling added a second row, this read could still return the old 3.
    EXPECT_EQ(dwordOf(s.read("Software\\Zarvik_ASTRO\\General", "LogLevel")), 4u);
}

TEST(SettingsStore, ANewStoreIsReadableByItsUserAlone) {
    scratch::SettingsDb db;
    SettingsStore s(db.file());
    writeOne(s, "Software\\Zarvik_ASTRO\\General", "Password", RegistryValue::text("s3cret"));
    // The write-ahead log and its shared-memory file hold stored data too, so they need the same
    // permissions as the database. They are checked while the store is open, since SQLite normally
    // removes them when the last connection closes. A file that does not exist is skipped.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const auto f = db.file().string() + suffix;
        if (!std::filesystem::exists(f)) continue;
        const auto perms = std::filesystem::status(f).permissions();
        EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
                  std::filesystem::perms::none)
            << f;
    }
}

TEST(SettingsStore, ReadingNeverCreatesButWritingCreatesTheKeyAndItsParents) {
    scratch::SettingsDb db;
    SettingsStore s(db.file());
    // The order matters: the reads come first, on an empty store, so that a key created by a mere
    // read would show up in the two checks that follow.
    EXPECT_EQ(s.read("Software\\Zarvik_ASTRO\\Axis1\\Speeds", "MaxSpeedDegSec").status,
              RegistryRead::Status::Missing);
    EXPECT_FALSE(s.keyExists("Software\\Zarvik_ASTRO\\Axis1\\Speeds"));
    EXPECT_FALSE(s.keyExists("Software"));

    // Only the deepest key is named; its three ancestors must appear with it, while the sibling
    // `Axis2` must not.
    writeOne(s, "Software\\Zarvik_ASTRO\\Axis1\\Speeds\\", "MaxSpeedDegSec", RegistryValue::dword(1));
    for (const char* k : {"Software", "Software\\Zarvik_ASTRO", "Software\\Zarvik_ASTRO\\Axis1",
                          "software\\zarvik_astro\\axis1\\speeds"})
        EXPECT_TRUE(s.keyExists(k)) << k;
    EXPECT_FALSE(s.keyExists("Software\\Zarvik_ASTRO\\Axis2"));
}

TEST(SettingsStore, KeepsEachValuesTypeAndBytes) {
    scratch::SettingsDb db;
    const std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 0xFF};
    // Covers the edges: a number with its top bit set, bytes that include 0xFF, binary data of
    // length zero, empty text, and a text whose type differs from plain text only by its tag.
    const RegistryValue values[] = {
        RegistryValue::dword(0xFFFFFFFBu), RegistryValue::binary(eight, 8), RegistryValue::binary(nullptr, 0),
        RegistryValue::text("Aucun"),      RegistryValue::text(""),         RegistryValue::text("%HOME%", RegistryType::ExpandString),
    };
    {
        // This store is closed at the end of the block, so the values read below come from the
        // file and not from anything the first store kept in memory.
        SettingsStore s(db.file());
        std::vector<RegistryWrite> w;
        for (std::size_t i = 0; i < std::size(values); ++i)
            w.push_back({"Software\\T", "v" + std::to_string(i), values[i]});
        ASSERT_EQ(s.write(w).status, RegistryWriteResult::Status::Written);
    }
    SettingsStore reopened(db.file());
    for (std::size_t i = 0; i < std::size(values); ++i) {
        RegistryRead r = reopened.read("Software\\T", "v" + std::to_string(i));
        ASSERT_EQ(r.status, RegistryRead::Status::Found) << i;
        EXPECT_EQ(r.value.type, values[i].type) << i;
        EXPECT_EQ(r.value.data, values[i].data) << i;
    }
    // The empty text keeps its terminator: it is not a value without data.
    EXPECT_EQ(reopened.read("Software\\T", "v4").value.data.size(), 1u);
    // Empty binary data stays at zero bytes, where empty text has one. Both must still be found,
    // with their own type, rather than reported as missing.
    EXPECT_EQ(reopened.read("Software\\T", "v2").value.data.size(), 0u);
}

TEST(SettingsStore, AFailedBatchLeavesEveryEarlierValueAndNoneOfItsOwn) {
    scratch::SettingsDb db;
    SettingsStore s(db.file());
    ASSERT_EQ(writeOne(s, "Software\\P", "A", RegistryValue::dword(1)).status, RegistryWriteResult::Status::Written);
    // Another program's rule makes the store refuse one value half-way through.
    execSql(db.file(),
            "CREATE TRIGGER poison BEFORE INSERT ON registry_values WHEN NEW.name = 'Poison' "
            "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");

    // The third entry trips the trigger. By then `A` has been overwritten with 2 and `Software\Q`
    // has been created, so both have to be rolled back; `C` comes after the failure and must not
    // be stored either.
    std::vector<RegistryWrite> batch{{"Software\\P", "A", RegistryValue::dword(2)},
                                     {"Software\\Q", "B", RegistryValue::dword(2)},
                                     {"Software\\P", "Poison", RegistryValue::dword(2)},
                                     {"Software\\P", "C", RegistryValue::dword(2)}};
    RegistryWriteResult r = s.write(batch);
    EXPECT_EQ(r.status, RegistryWriteResult::Status::Failed);
    EXPECT_NE(r.error.find("refused by test"), std::string::npos) << r.error;
    EXPECT_EQ(dwordOf(s.read("Software\\P", "A")), 1u);
    EXPECT_EQ(s.read("Software\\Q", "B").status, RegistryRead::Status::Missing);
    // Creating the key belongs to the same transaction as its value: no empty key may remain.
    EXPECT_FALSE(s.keyExists("Software\\Q"));
    // A write error is not a damaged store: the next batch goes through.
    EXPECT_TRUE(s.failure().empty());
    EXPECT_EQ(writeOne(s, "Software\\P", "A", RegistryValue::dword(3)).status, RegistryWriteResult::Status::Written);
}

TEST(SettingsStore, AFailedTreeDeletionLeavesTheWholeTree) {
    scratch::SettingsDb db;
    SettingsStore s(db.file());
    const std::vector<RegistryWrite> tree{{"Software\\T", "A", RegistryValue::dword(1)},
                                          {"Software\\T\\Below", "B", RegistryValue::dword(2)}};
    ASSERT_EQ(s.write(tree).status, RegistryWriteResult::Status::Written);
    // The values go first; a rule of another program then refuses the keys'
    // removal, so the values' removal must be undone with it.
    execSql(db.file(),
            "CREATE TRIGGER keep_keys BEFORE DELETE ON registry_keys "
            "BEGIN SELECT RAISE(ABORT, 'kept by test'); END;");
    // The tree has two levels, so a deletion that was undone only in part would lose `A` or `B`.
    const RegistryWriteResult r = s.deleteKeyTree("Software\\T");
    EXPECT_EQ(r.status, RegistryWriteResult::Status::Failed);
    EXPECT_NE(r.error.find("kept by test"), std::string::npos) << r.error;
    // The error carries SQLite's own reason and also the path of the file concerned.
    EXPECT_NE(r.error.find(db.file().string()), std::string::npos) << r.error;
    EXPECT_EQ(dwordOf(s.read("Software\\T", "A")), 1u);
    EXPECT_EQ(dwordOf(s.read("Software\\T\\Below", "B")), 2u);
    EXPECT_TRUE(s.keyExists("Software\\T\\Below"));
    // Not a damaged store: writes and a later deletion go through.
    EXPECT_TRUE(s.failure().empty());
    EXPECT_EQ(writeOne(s, "Software\\T", "A", RegistryValue::dword(3)).status, RegistryWriteResult::Status::Written);
    execSql(db.file(), "DROP TRIGGER keep_keys;");
    // With the trigger gone the same call succeeds, which shows that the earlier failure left no
    // open transaction or lock behind.
    EXPECT_EQ(s.deleteKeyTree("Software\\T").status, RegistryWriteResult::Status::Written);
    EXPECT_FALSE(s.keyExists("Software\\T"));
}

TEST(SettingsStore, AProcessKilledMidSaveLeavesOnlyWholeBatches) {
    scratch::SettingsDb db;
    constexpr int kValues = 30;
    { SettingsStore warm(db.file()); }
    // The child says when its first batch is stored; it is killed while it
    // writes the following ones, however slow the machine.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The parent has no store open at this point, because the warming one was closed in its own
    // block. A SQLite connection must not be carried across a fork.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        SettingsStore s(db.file());
        // Each generation overwrites the same thirty values with its own number, so a batch saved
        // only in part would show as a mix of two numbers. The loop has no normal end; the child
        // runs until it is killed.
        for (std::uint32_t gen = 1;; ++gen) {
            std::vector<RegistryWrite> batch;
            for (int i = 0; i < kValues; ++i)
                batch.push_back({"Software\\Z\\lastknownInfos", "V" + std::to_string(i), RegistryValue::dword(gen)});
            s.write(batch);
            // The byte is sent only after the first write has returned, so the parent cannot kill
            // the child before that call is over.
            if (gen == 1) {
                const char one = 1;
                if (write(ready[1], &one, 1) != 1) _exit(1);
                close(ready[1]);
            }
        }
    }
    // The parent must close its copy of the writing end. Otherwise a child that died early would
    // leave the read below waiting for ever instead of returning 0.
    close(ready[1]);
    char byte = 0;
    const ssize_t got = read(ready[0], &byte, 1);
    close(ready[0]);
    // Killing and reaping come before the check of `got`, so the child is gone even when the test
    // fails there.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_EQ(got, 1) << "the child stored nothing";

    SettingsStore s(db.file());
    ASSERT_TRUE(s.failure().empty()) << s.failure();
    // Whichever generation was stored last sets the expected number. If the child dies while
    // writing batch 7, all thirty values may read 6 or all may read 7, but never some of each.
    const std::uint32_t first = dwordOf(s.read("Software\\Z\\lastknownInfos", "V0"));
    EXPECT_GT(first, 0u);
    for (int i = 1; i < kValues; ++i)
        EXPECT_EQ(dwordOf(s.read("Software\\Z\\lastknownInfos", "V" + std::to_string(i))), first) << i;
}

TEST(SettingsStore, AnUnreadableFileIsReportedOnceAndNeverWritten) {
    // Each damage function prepares the file before the store under test opens it, and the same
    // checks then run on all three.
    struct Case {
        const char* what;
        void (*damage)(const scratch::SettingsDb&);
    } cases[] = {
        {"not a database",
         [](const scratch::SettingsDb& d) { d.overwrite(std::string(8192, 'x')); }},
        {"header kept, pages torn",
         [](const scratch::SettingsDb& d) {
             {
                 // A valid database is built first and closed. Its 400 texts of 40 characters make
                 // at least 16000 bytes, enough to pass the 12288 required below.
                 SettingsStore s(d.file());
                 std::vector<RegistryWrite> w;
                 for (int i = 0; i < 400; ++i)
                     w.push_back({"Software\\Zarvik_ASTRO\\Site", "Value" + std::to_string(i),
                                  RegistryValue::text(std::string(40, 'a'))});
                 s.write(w);
             }
             std::string bytes = d.bytes();
             ASSERT_GT(bytes.size(), 3 * 4096u);
             // Bytes 4104 to 12287 are overwritten. The first 4096 bytes stay intact, so the file
             // still begins like a real database and the damage lies further in.
             for (std::size_t i = 4096 + 8; i < 3 * 4096; ++i) bytes[i] = static_cast<char>(0xA5);
             d.overwrite(bytes);
         }},
        {"foreign layout",
         [](const scratch::SettingsDb& d) { execSql(d.file(), "CREATE TABLE registry_values (x INTEGER);"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch::SettingsDb db;
        c.damage(db);
        // Taken before the store opens the file, so that a change made by opening it would be
        // caught as well.
        const std::string before = db.bytes();

        SettingsStore s(db.file());
        // The damage is already known after construction, before any read or write has been tried.
        EXPECT_FALSE(s.failure().empty());
        EXPECT_NE(s.failure().find(db.file().string()), std::string::npos) << s.failure();
        RegistryRead r1 = s.read("Software\\Zarvik_ASTRO\\Site", "Latitude_rad");
        RegistryRead r2 = s.read("Software\\Zarvik_ASTRO\\Park", "AHpark");
        EXPECT_EQ(r1.status, RegistryRead::Status::Failed);
        // Reads and writes keep separate first-report flags: the first failing read carries one,
        // the second does not, and the first refused write carries its own although a read has
        // already reported. A caller can thus show one message of each kind.
        EXPECT_TRUE(r1.firstReport);
        EXPECT_EQ(r2.status, RegistryRead::Status::Failed);
        EXPECT_FALSE(r2.firstReport);

        RegistryWriteResult w1 = writeOne(s, "Software\\Zarvik_ASTRO\\Site", "Latitude_rad", RegistryValue::dword(0));
        RegistryWriteResult w2 = writeOne(s, "Software\\Zarvik_ASTRO\\Park", "AHpark", RegistryValue::dword(0));
        EXPECT_EQ(w1.status, RegistryWriteResult::Status::Refused);
        EXPECT_TRUE(w1.firstReport);
        EXPECT_EQ(w2.status, RegistryWriteResult::Status::Refused);
        EXPECT_FALSE(w2.firstReport);
        // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not the whole
        // contents of two files.
        EXPECT_TRUE(db.bytes() == before) << "the damaged file was changed";
    }
}

TEST(SettingsStore, ConcurrentWritersAndReadersLoseNothing) {
    scratch::SettingsDb db;
    SettingsStore s(db.file());
    // Six writers with 15 batches of 5 make 450 values. The number `t * 1000 + b` names its thread
    // and batch: thread 2 in batch 3 writes `V15` to `V19`, all holding 2003.
    constexpr int kThreads = 6, kBatches = 15, kPerBatch = 5;
    std::atomic<bool> stop{false};
    std::atomic<int> readFailures{0};
    // Nothing writes `LogLevel`, so Missing is the normal answer here. Only Failed counts, as it
    // would mean that a reader was turned away while the writers were busy.
    std::thread reader([&] {
        while (!stop) {
            if (s.read("Software\\Zarvik_ASTRO\\General", "LogLevel").status == RegistryRead::Status::Failed)
                ++readFailures;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&, t] {
            for (int b = 0; b < kBatches; ++b) {
                std::vector<RegistryWrite> batch;
                for (int i = 0; i < kPerBatch; ++i)
                    batch.push_back({"Software\\Zarvik_ASTRO\\T" + std::to_string(t),
                                     "V" + std::to_string(b * kPerBatch + i),
                                     RegistryValue::dword(static_cast<std::uint32_t>(t * 1000 + b))});
                if (s.write(batch).status != RegistryWriteResult::Status::Written) ADD_FAILURE() << "write failed";
            }
        });
    }
    // The writers are joined before the reader is told to stop, so reading goes on for as long as
    // there is writing.
    for (auto& w : writers) w.join();
    stop = true;
    reader.join();
    EXPECT_EQ(readFailures, 0);
    SettingsStore reopened(db.file());
    for (int t = 0; t < kThreads; ++t)
        for (int b = 0; b < kBatches; ++b)
            for (int i = 0; i < kPerBatch; ++i)
                EXPECT_EQ(dwordOf(reopened.read("Software\\Zarvik_ASTRO\\T" + std::to_string(t),
                                                "V" + std::to_string(b * kPerBatch + i))),
                          static_cast<std::uint32_t>(t * 1000 + b));
}

TEST(SettingsStore, TheSharedStoreFollowsTheConfiguredPath) {
    scratch::SettingsDb first;
    auto a = platform::settingsStore();
    EXPECT_EQ(a->file(), first.file());
    EXPECT_EQ(platform::settingsStore(), a);
    {
        // The inner database redirects the environment variable, and the next call must notice and
        // hand out another store. At the end of the block `b` is released before `second` removes
        // its folder and restores the first path.
        scratch::SettingsDb second;
        auto b = platform::settingsStore();
        EXPECT_EQ(b->file(), second.file());
        EXPECT_NE(b, a);
    }
}
