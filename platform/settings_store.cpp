/*
 * Keeps registry-style keys and typed values in a SQLite file, looked up by case-folded names. The
 * constructor opens and checks the file and prepares the statements that reads and writes reuse;
 * changes run in a transaction that ends in one shared commit-or-rollback step. The first lasting
 * failure is stored in failure_ and closes the database, after which reads report failure and
 * changes are refused. Methods ending in Locked expect mutex_ to be held, and failure_ has to be
 * tested before db_ or a statement is used.
 */
#include "platform/settings_store.h"

#include "platform/paths.h"

#include <sqlite3.h>

#include <cstring>
#include <fcntl.h>
#include <set>
#include <system_error>
#include <unistd.h>

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
// The extern is needed: a namespace-scope const would otherwise have internal linkage and not
// refer to the row defined elsewhere.
extern const TLockRank SettingsStoreChoice;
}  // namespace platform::lock_rank

namespace platform {
namespace {

// How long a statement waits for another process's lock before giving up.
constexpr int kBusyTimeoutMs = 1000;

// The folded columns are the identity of a row; path and name keep a spelling as it was written.
// Since folded text is stored as the primary key, a change to foldCase or normalizeKeyPath can
// leave existing rows unreachable.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS registry_keys ("
    "  folded TEXT PRIMARY KEY,"
    "  path TEXT NOT NULL"
    ") WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS registry_values ("
    "  key_folded TEXT NOT NULL,"
    "  name_folded TEXT NOT NULL,"
    "  name TEXT NOT NULL,"
    "  type INTEGER NOT NULL,"
    "  data BLOB NOT NULL,"
    "  PRIMARY KEY (key_folded, name_folded)"
    ") WITHOUT ROWID;";

// With a handle, the text and code come from its most recent error and rc is ignored, so call this
// before another SQLite call on the handle replaces that error. Without one, rc is all there is.
std::string sqliteCause(sqlite3* db, int rc) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return text + " (SQLite code " + std::to_string(db ? sqlite3_extended_errcode(db) : rc) + ")";
}

// Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_INDEX is 779 (0x30B),
// and 0x0B is 11, SQLITE_CORRUPT.
bool damagesTheFile(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// SQLITE_TRANSIENT makes SQLite copy the text, which callers rely on when they pass a temporary
// such as foldCase(k).
void bindText(sqlite3_stmt* st, int index, const std::string& text) {
    sqlite3_bind_text(st, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The key itself and each of its parents, shortest first.
std::vector<std::string> keyAndParents(const std::string& normalized) {
    // "A\B\C" gives "A", "A\B", "A\B\C"; a path without a backslash gives just itself. It expects
    // normalized input, as a leading or doubled backslash would produce odd parents.
    std::vector<std::string> out;
    for (std::size_t pos = normalized.find('\\'); pos != std::string::npos; pos = normalized.find('\\', pos + 1))
        out.push_back(normalized.substr(0, pos));
    out.push_back(normalized);
    return out;
}

}  // namespace

// Least significant byte first, whatever the host's byte order: 0x12345678 is stored as 78 56 34
// 12.
RegistryValue RegistryValue::dword(std::uint32_t v) {
    RegistryValue r;
    r.type = RegistryType::DWord;
    r.data = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
              static_cast<std::uint8_t>(v >> 24)};
    return r;
}

RegistryValue RegistryValue::binary(const void* bytes, std::size_t size) {
    RegistryValue r;
    r.type = RegistryType::Binary;
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    r.data.assign(p, p + size);
    return r;
}

// The terminating zero is part of the stored data, so "ab" takes three bytes; the text passed in
// should not bring its own.
RegistryValue RegistryValue::text(std::string_view utf8, RegistryType type) {
    RegistryValue r;
    r.type = type;
    r.data.assign(utf8.begin(), utf8.end());
    r.data.push_back(0);
    return r;
}

// Drops empty parts, so leading, trailing and doubled backslashes vanish: "\A\\B\" becomes "A\B",
// and a path of backslashes alone becomes empty. Letter case is kept. The loop ends because the
// last part sets start to one past the size.
std::string normalizeKeyPath(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) {
            if (!out.empty()) out.push_back('\\');
            out.append(path.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// Folds ASCII and the accented capitals of Latin-1 in UTF-8, without changing the length. Other
// letters stay as they are, so names that differ in the case of a Greek letter, say, are different
// names.
std::string foldCase(std::string_view name) {
    std::string out(name);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + ('a' - 'A'));
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00C0..U+00DE (except the multiplication sign) fold to U+00E0..U+00FE.
            auto n = static_cast<unsigned char>(out[i + 1]);
            // For example U+00C4 is C3 84 and becomes C3 A4, which is U+00E4. 0x97 is the
            // multiplication sign, and 0x9F, the sharp s, lies outside the range.
            if (n >= 0x80 && n <= 0x9E && n != 0x97) out[i + 1] = static_cast<char>(n + 0x20);
            ++i;
        }
    }
    return out;
}

// A file that cannot be opened does not make the constructor throw; the cause goes into failure_
// and the object stays usable as a failed store.
SettingsStore::SettingsStore(std::filesystem::path file) : file_(std::move(file)) {
    std::lock_guard lock(mutex_);
    std::error_code ec;
    if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
    if (ec) {
        failLocked("cannot create the folder " + file_.parent_path().string() + ": " + ec.message());
        return;
    }
    // The store holds the access password: like the registry's current-user
    // hive it is the user's alone. SQLite gives its side files the same mode.
    if (!std::filesystem::exists(file_, ec)) {
        // O_EXCL creates the file only if it is still absent, so one made meanwhile by another
        // process is left alone. A failure here is not reported, as the SQLite open that follows
        // meets the same obstacle.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
    }
    // NOMUTEX turns off SQLite's own locking of the connection, so mutex_ must cover each use of
    // db_ and its statements.
    int rc = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // SQLite usually hands back a handle even when the open fails: it supplies the error text
    // here, and failLocked closes it.
    if (rc != SQLITE_OK) {
        failLocked("cannot open " + file_.string() + ": " + sqliteCause(db_, rc));
        return;
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    prepareLocked();
}

SettingsStore::~SettingsStore() {
    std::lock_guard lock(mutex_);
    closeLocked();
}

// The order matters: check the pages, look for our tables, try the statements on an existing
// layout, and only then change the journal mode or create tables. Each failure goes through
// failLocked, which closes the database, so a false result leaves no handle behind.
bool SettingsStore::prepareLocked() {
    auto exec = [this](const char* sql, const char* what) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
        if (msg) sqlite3_free(msg);
        if (rc != SQLITE_OK) return failLocked(std::string(what) + " " + file_.string() + ": " + sqliteCause(db_, rc));
        return true;
    };

    // Nothing is written before the file is known to be ours and whole: a
    // damaged page may only show when it is read, so check every page once
    // now rather than let a later load quietly miss part of the settings.
    sqlite3_stmt* check = nullptr;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr);
    std::string verdict;
    if (rc == SQLITE_OK) {
        // A sound file yields a single row "ok"; otherwise the rows describe problems, and the
        // first is kept. Damage can also show as an error code from the step, which is why rc and
        // verdict are tested separately.
        while ((rc = sqlite3_step(check)) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
            if (t && std::strcmp(t, "ok") != 0 && verdict.empty()) verdict = t;
        }
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    // Taken before the finalize, which may change the error the handle reports.
    std::string cause = rc == SQLITE_OK ? "" : sqliteCause(db_, rc);
    sqlite3_finalize(check);
    if (rc != SQLITE_OK) return failLocked("cannot read " + file_.string() + ": " + cause);
    if (!verdict.empty()) return failLocked("damaged database " + file_.string() + ": " + verdict);

    sqlite3_stmt* count = nullptr;
    // Stays -1 when the query itself fails, so that an unreadable file is not mistaken for a new
    // one with 0 tables.
    int ours = -1;
    if (sqlite3_prepare_v2(db_,
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                           "name IN ('registry_keys', 'registry_values')",
                           -1, &count, nullptr) == SQLITE_OK &&
        sqlite3_step(count) == SQLITE_ROW)
        ours = sqlite3_column_int(count, 0);
    sqlite3_finalize(count);
    if (ours < 0) return failLocked("cannot read " + file_.string() + ": " + sqliteCause(db_, sqlite3_errcode(db_)));

    struct {
        sqlite3_stmt** stmt;
        const char* sql;
    } statements[] = {
        {&selectValue_, "SELECT type, data FROM registry_values WHERE key_folded = ?1 AND name_folded = ?2"},
        {&selectKey_, "SELECT 1 FROM registry_keys WHERE folded = ?1"},
        {&insertKey_, "INSERT INTO registry_keys (folded, path) VALUES (?1, ?2) ON CONFLICT DO NOTHING"},
        {&upsertValue_,
         "INSERT INTO registry_values (key_folded, name_folded, name, type, data) VALUES (?1, ?2, ?3, ?4, ?5) "
         "ON CONFLICT (key_folded, name_folded) DO UPDATE SET type = excluded.type, data = excluded.data"},
    };
    // Compiling a statement resolves its tables and columns, so a file with the right table names
    // but a missing column fails here instead of at the first read or write. The PERSISTENT flag
    // tells SQLite that the statements will be kept for long.
    auto prepareAll = [&]() {
        for (auto& s : statements) {
            int prc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
            if (prc != SQLITE_OK)
                return failLocked("unexpected layout in " + file_.string() + ": " + sqliteCause(db_, prc));
        }
        return true;
    };
    // A file already holding our tables is checked before anything is written to it.
    if (ours > 0 && !prepareAll()) return false;

    // WAL keeps a reader from waiting on a writer of another process; FULL
    // makes each commit durable, so a crash or power cut after a save keeps it.
    if (!exec("PRAGMA journal_mode=WAL", "cannot configure") || !exec("PRAGMA synchronous=FULL", "cannot configure"))
        return false;
    // In a new file the tables must exist before the statements can compile, hence schema first.
    if (ours == 0) return exec(kSchema, "cannot set up") && prepareAll();
    return true;
}

// Statements go first, since sqlite3_close refuses with SQLITE_BUSY while any is open. Finalizing
// a null pointer does nothing, so a second call, as from the destructor after a failure, has no
// effect.
void SettingsStore::closeLocked() {
    for (sqlite3_stmt** st : {&selectValue_, &selectKey_, &insertKey_, &upsertValue_}) {
        sqlite3_finalize(*st);
        *st = nullptr;
    }
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// Keeps the first cause, which later ones would only obscure. Returns false so that a bool method
// can fail in one statement. Callers must build their message beforehand, because db_ is null
// afterwards.
bool SettingsStore::failLocked(const std::string& cause) {
    if (failure_.empty()) failure_ = cause;
    // Nothing more is done with a file we could not read: leave it as it is.
    closeLocked();
    return false;
}

std::string SettingsStore::failure() const {
    std::lock_guard lock(mutex_);
    return failure_;
}

// Found and Missing are normal answers. Another step result, a lock wait that ran out included, is
// recorded by failLocked and joins the path of a store that had already failed.
RegistryRead SettingsStore::read(std::string_view keyPath, std::string_view valueName) {
    const std::string key = foldCase(normalizeKeyPath(keyPath));
    const std::string name = foldCase(valueName);
    std::lock_guard lock(mutex_);
    RegistryRead out;
    if (failure_.empty()) {
        // SQLite rejects bindings on a statement that is still in progress, so it is reset first.
        sqlite3_reset(selectValue_);
        bindText(selectValue_, 1, key);
        bindText(selectValue_, 2, name);
        int rc = sqlite3_step(selectValue_);
        if (rc == SQLITE_ROW) {
            out.status = RegistryRead::Status::Found;
            out.value.type = static_cast<RegistryType>(sqlite3_column_int64(selectValue_, 0));
            const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(selectValue_, 1));
            const int size = sqlite3_column_bytes(selectValue_, 1);
            // The blob pointer belongs to the statement and dies with the reset, so the bytes are
            // copied before it. SQLite returns null for an empty blob, which leaves data empty.
            if (blob && size > 0) out.value.data.assign(blob, blob + size);
            sqlite3_reset(selectValue_);
            return out;
        }
        if (rc == SQLITE_DONE) {
            sqlite3_reset(selectValue_);
            out.status = RegistryRead::Status::Missing;
            return out;
        }
        failLocked("cannot read " + file_.string() + ": " + sqliteCause(db_, rc));
    }
    out.status = RegistryRead::Status::Failed;
    out.error = failure_;
    // True for one failed read in the store's life, so the caller can report the failure once
    // while still getting the error text each time.
    out.firstReport = !failureReported_;
    failureReported_ = true;
    return out;
}

// False also stands for a store that has failed or a step that went wrong; unlike read(), this
// does not tell them apart and does not set failure_.
bool SettingsStore::keyExists(std::string_view keyPath) {
    const std::string key = foldCase(normalizeKeyPath(keyPath));
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) return false;
    sqlite3_reset(selectKey_);
    bindText(selectKey_, 1, key);
    const bool found = sqlite3_step(selectKey_) == SQLITE_ROW;
    sqlite3_reset(selectKey_);
    return found;
}

// Uses its own flag, apart from that of read(): a reported read failure does not silence the first
// refused change.
RegistryWriteResult SettingsStore::refusedLocked() {
    RegistryWriteResult out;
    out.status = RegistryWriteResult::Status::Refused;
    out.error = failure_;
    out.firstReport = !refusalReported_;
    refusalReported_ = true;
    return out;
}

// Commits what the transaction did when rc says all went well; else undoes
// all of it, so a failed change leaves the store as it was.
RegistryWriteResult SettingsStore::endTransactionLocked(int rc) {
    RegistryWriteResult out;
    // COMMIT can fail as well, for instance on a full disk; its code then takes the same path as a
    // failed statement.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return out;

    // Read before ROLLBACK, whose own result would replace the error.
    const std::string cause = sqliteCause(db_, rc);
    // Autocommit is on when no transaction is open: BEGIN failed, or SQLite has already rolled
    // back by itself. A ROLLBACK would then be an error.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    out.status = RegistryWriteResult::Status::Failed;
    out.error = "cannot write " + file_.string() + ": " + cause;
    // Only damage shuts the store. After a busy lock or a full disk the change is lost but the
    // next one may succeed.
    if (damagesTheFile(rc)) {
        // This change's caller hears of it through the error; later reads
        // still report the damage once, later changes are refused quietly.
        failLocked(out.error);
        refusalReported_ = true;
    }
    return out;
}

// All writes land together or none does. If the same value occurs twice in the span, the later
// entry wins.
RegistryWriteResult SettingsStore::write(std::span<const RegistryWrite> writes) {
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) return refusedLocked();
    if (writes.empty()) return {};

    auto step = [this](sqlite3_stmt* st) {
        // The reset readies the statement for the next bindings; the step's own code is kept as
        // the result.
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    };
    // IMMEDIATE takes the write lock at the start, so waiting for another process happens here,
    // under the busy time-out, and not halfway through the batch.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    std::set<std::string> keysDone;
    for (std::size_t i = 0; rc == SQLITE_OK && i < writes.size(); ++i) {
        const RegistryWrite& w = writes[i];
        const std::string path = normalizeKeyPath(w.keyPath);
        const std::string folded = foldCase(path);
        // Many values under one key need its rows inserted just once per batch. Parents are not
        // remembered, but a repeated insert of one does nothing.
        if (keysDone.insert(folded).second) {
            for (const std::string& k : keyAndParents(path)) {
                if (rc != SQLITE_OK) break;
                bindText(insertKey_, 1, foldCase(k));
                bindText(insertKey_, 2, k);
                rc = step(insertKey_);
            }
        }
        if (rc != SQLITE_OK) break;
        bindText(upsertValue_, 1, folded);
        bindText(upsertValue_, 2, foldCase(w.valueName));
        // Stored for a new row only: the upsert updates type and data, so an existing value keeps
        // its first spelling.
        bindText(upsertValue_, 3, w.valueName);
        sqlite3_bind_int64(upsertValue_, 4, static_cast<sqlite3_int64>(w.value.type));
        // An empty vector may have a null data pointer, which sqlite3_bind_blob would store as
        // NULL and the NOT NULL column would reject.
        if (w.value.data.empty())
            sqlite3_bind_zeroblob(upsertValue_, 5, 0);
        else
            sqlite3_bind_blob(upsertValue_, 5, w.value.data.data(), static_cast<int>(w.value.data.size()),
                              SQLITE_STATIC);
        rc = step(upsertValue_);
        // The blob was bound without a copy, so the statement must not keep pointing into the
        // caller's data after the step.
        sqlite3_clear_bindings(upsertValue_);
    }
    return endTransactionLocked(rc);
}

// Values and keys go in one transaction, so no value is left under a deleted key. A key that does
// not exist matches no rows and still counts as success.
RegistryWriteResult SettingsStore::deleteKeyTree(std::string_view keyPath) {
    const std::string key = foldCase(normalizeKeyPath(keyPath));
    std::lock_guard lock(mutex_);
    if (!failure_.empty()) return refusedLocked();
    // A path such as "\" normalizes to nothing and is turned down before a transaction starts; the
    // store itself stays usable.
    if (key.empty()) {
        RegistryWriteResult out;
        out.status = RegistryWriteResult::Status::Failed;
        out.error = "cannot delete the root key";
        return out;
    }
    // The key and its descendants: the same folded path, or one that
    // continues it after a backslash (no LIKE, so no wildcard in a name matters).
    static constexpr const char* kDeletes[] = {
        "DELETE FROM registry_values WHERE key_folded = ?1 OR "
        "(length(key_folded) > length(?1) AND substr(key_folded, 1, length(?1) + 1) = ?1 || '\\')",
        "DELETE FROM registry_keys WHERE folded = ?1 OR "
        "(length(folded) > length(?1) AND substr(folded, 1, length(?1) + 1) = ?1 || '\\')",
    };
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // For the key "a\b" the prefix compared is the first 4 characters: "a\b\c" starts with "a\b\"
    // and goes, while "a\bc" does not and stays.
    for (const char* sql : kDeletes) {
        if (rc != SQLITE_OK) break;
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            bindText(st, 1, key);
            rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) rc = SQLITE_OK;
        }
        // Also runs after a failed prepare, where st is null and nothing happens. Each statement
        // has to be finished before the commit that follows the loop.
        sqlite3_finalize(st);
    }
    return endTransactionLocked(rc);
}

// Shares one store per path and opens it under the lock, so two threads cannot both create it.
// When the configured path changes a new store takes its place, while holders of the old pointer
// keep that one alive. A store that failed to open is kept too, so its failure is not retried for
// the same path.
std::shared_ptr<SettingsStore> settingsStore() {
    static TRankedMutex mutex{lock_rank::SettingsStoreChoice};
    static std::shared_ptr<SettingsStore> current;
    const std::filesystem::path path = settingsDatabasePath();
    std::lock_guard lock(mutex);
    if (!current || current->file() != path) current = std::make_shared<SettingsStore>(path);
    return current;
}

}  // namespace platform
