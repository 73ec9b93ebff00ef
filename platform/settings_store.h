#pragma once
// The per-user settings store: an SQLite database standing in for the
// registry's current-user hive. It keeps registry semantics where callers rely
// on them: key paths made of backslash-separated names, key and value names
// compared without regard to case, and typed values (32-bit integer, raw bytes,
// text) whose type and size a reader checks before using them.
//
// A database that cannot be opened or read is never treated as an empty one:
// the store remembers the failure, every later read reports it, and every later
// write is refused, so values the user stored are not overwritten by the
// defaults a failed load produced. The failure lasts as long as the store.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank SettingsStoreFile;
}  // namespace platform::lock_rank

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// The registry's own type codes, kept so a stored value says what it is.
enum class RegistryType : std::uint32_t {
    String = 1,        // zero-terminated text
    ExpandString = 2,  // zero-terminated text with environment references
    Binary = 3,        // raw bytes
    DWord = 4,         // 32-bit integer, least significant byte first
};

struct RegistryValue {
    RegistryType type = RegistryType::Binary;
    std::vector<std::uint8_t> data;  // exactly as stored; texts keep their terminator

    static RegistryValue dword(std::uint32_t v);
    static RegistryValue binary(const void* bytes, std::size_t size);
    // UTF-8 text followed by its zero terminator, so an empty text has size 1
    // and stays distinguishable from a value without data.
    static RegistryValue text(std::string_view utf8, RegistryType type = RegistryType::String);
};

struct RegistryWrite {
    std::string keyPath;  // e.g. "Software\\Zarvik_ASTRO\\General"
    std::string valueName;
    RegistryValue value;
};

struct RegistryRead {
    enum class Status { Found, Missing, Failed };
    Status status = Status::Missing;
    RegistryValue value;         // when Found
    std::string error;           // when Failed: the cause
    bool firstReport = false;    // when Failed: no earlier call has reported this failure
};

struct RegistryWriteResult {
    enum class Status { Written, Refused, Failed };
    Status status = Status::Written;
    std::string error;           // when Refused or Failed: the cause
    bool firstReport = false;    // when Refused: the first refusal since the store failed
};

// Key paths: empty names (doubled, leading or trailing backslashes) are
// dropped, so "\\General\\" and "\\General" name the same key.
std::string normalizeKeyPath(std::string_view path);
// Case folding used for comparisons: ASCII and the Latin-1 letters.
std::string foldCase(std::string_view name);

class SettingsStore {
public:
    // Opens the database, creating it and its folder when missing. Never
    // throws: a failure is kept and reported by the calls that follow.
    explicit SettingsStore(std::filesystem::path file);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // Never creates anything.
    RegistryRead read(std::string_view keyPath, std::string_view valueName);
    bool keyExists(std::string_view keyPath);

    // All the writes land in one transaction, or none does. Missing keys and
    // their parents are created.
    RegistryWriteResult write(std::span<const RegistryWrite> writes);

    // Removes a key with its values and every key below it, in one
    // transaction. A missing key is not an error (Written, nothing done).
    RegistryWriteResult deleteKeyTree(std::string_view keyPath);

    // Empty while the store is usable; else why it is not.
    std::string failure() const;

private:
    bool failLocked(const std::string& cause);
    RegistryWriteResult refusedLocked();
    RegistryWriteResult endTransactionLocked(int rc);
    bool prepareLocked();
    void closeLocked();

    std::filesystem::path file_;
    mutable TRankedMutex mutex_{lock_rank::SettingsStoreFile};
    sqlite3* db_ = nullptr;
    sqlite3_stmt* selectValue_ = nullptr;
    sqlite3_stmt* selectKey_ = nullptr;
    sqlite3_stmt* insertKey_ = nullptr;
    sqlite3_stmt* upsertValue_ = nullptr;
    std::string failure_;
    bool failureReported_ = false;
    bool refusalReported_ = false;
};

// The store of settingsDatabasePath(). When that path changes (tests point
// ZARVIK_SETTINGS_DB at a new file) the next call opens the new file; callers
// holding the previous store keep it alive until they drop it.
std::shared_ptr<SettingsStore> settingsStore();

}  // namespace platform
