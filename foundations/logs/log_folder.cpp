/*
 * Fixes the log folder and the event log's name, then hands out copies of both under one lock.
 * Each getter first passes through a once-only start, which runs the initialisation unless an
 * explicit call has already done it. The strings are built and the folder created before the lock
 * is taken, so the disk is not touched under it.
 */
#include "foundations/logs/log_folder.h"

#include "foundations/logs/log_texts.h"
#include "platform/paths.h"
#include "platform/ranked_mutex.h"

#include <filesystem>
#include <mutex>
#include <system_error>

namespace platform::lock_rank {
extern const TLockRank LogFolder;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik {
namespace {

struct LogFolderState {
    std::once_flag started;
    platform::TRankedMutex lock{platform::lock_rank::LogFolder};
    bool initialised = false;
    std::string directory;
    std::string eventLogFileName;
};

// Never destroyed: traces and logs written while static objects are torn
// down at exit still find their folder.
LogFolderState& State() {
    static auto* state = new LogFolderState;
    return *state;
}

void StartOnce() {
    std::call_once(State().started, [] {
        bool initialised = false;
        {
            // This guard must end before InitLogFolder runs, since that function takes the same
            // lock.
            std::lock_guard guard(State().lock);
            initialised = State().initialised;
        }
        if (!initialised) InitLogFolder();
    });
}

}  // namespace

std::string GetMyDocumentsPath() {
    // Trailing slashes go, but a lone "/" stays; the size test also keeps back() off an empty
    // string.
    std::string path = platform::documentsDir().string();
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

void InitLogFolder() {
    std::string directory = GetMyDocumentsPath() + "/Zarvik_ASCOM/logs/";
    std::error_code ignored;
    std::filesystem::create_directories(directory, ignored);
    std::string name = "Zarvik_" + UTCFileStamp() + "_LogFile.log";
    LogFolderState& s = State();
    std::lock_guard guard(s.lock);
    s.directory = std::move(directory);
    s.eventLogFileName = std::move(name);
    s.initialised = true;
}

std::string LogDirectory() {
    StartOnce();
    LogFolderState& s = State();
    std::lock_guard guard(s.lock);
    return s.directory;
}

std::string EventLogFileName() {
    StartOnce();
    LogFolderState& s = State();
    std::lock_guard guard(s.lock);
    return s.eventLogFileName;
}

}  // namespace zarvik
