/*
 * Keeps the two satellite folder paths in one process-wide state guarded by a ranked lock.
 * InitSatelliteFolders builds the paths and creates the folders before it takes the lock to store
 * them. Both getters go through Path, which runs that start-up itself when it has not been done
 * yet and returns a copy of the string.
 */
#include "moving_targets/satellites/satellite_folders.h"

#include "foundations/logs/log_folder.h"
#include "platform/ranked_mutex.h"

// Their rows: platform/lock_ranks.cpp.
namespace platform::lock_rank {
extern const TLockRank SatelliteFolders;
}  // namespace platform::lock_rank

#include <filesystem>
#include <mutex>
#include <system_error>

namespace zarvik {
namespace {

struct SatelliteFolderState {
    platform::TRankedMutex lock{platform::lock_rank::SatelliteFolders};
    bool initialised = false;
    std::string satellites;
    std::string passes;
};

// Never destroyed: a thread still writing a pass log at exit finds its path.
SatelliteFolderState& State() {
    static auto* state = new SatelliteFolderState;
    return *state;
}

std::string Path(std::string SatelliteFolderState::*member) {
    SatelliteFolderState& s = State();
    {
        std::lock_guard guard(s.lock);
        if (s.initialised) return s.*member;
    }
    // Called with the lock released, because InitSatelliteFolders takes it too. Two threads may
    // both arrive here on first use; the second run then just stores the paths again.
    InitSatelliteFolders();
    std::lock_guard guard(s.lock);
    return s.*member;
}

}  // namespace

void InitSatelliteFolders() {
    const std::string root = GetMyDocumentsPath() + "/Zarvik_ASCOM/";
    std::string satellites = root + "satellites/";
    std::string passes = root + "satellites_passes/";
    std::error_code ignored;
    std::filesystem::create_directories(satellites, ignored);
    std::filesystem::create_directories(passes, ignored);
    SatelliteFolderState& s = State();
    std::lock_guard guard(s.lock);
    s.satellites = std::move(satellites);
    s.passes = std::move(passes);
    s.initialised = true;
}

std::string SatellitesFolder() { return Path(&SatelliteFolderState::satellites); }
std::string SatellitePassesFolder() { return Path(&SatelliteFolderState::passes); }

}  // namespace zarvik
