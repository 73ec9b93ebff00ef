#pragma once
// A drive link's turn: held for each exchange, and by the drive object across
// a series of commands that sets the axis's motion (a speed change, a move),
// so another thread's reads (the status tick's, the tracking's) wait for the
// whole series instead of taking the link between two of its commands, and a
// dated read keeps it across its clock reads and its exchange. A series waits
// for at most the exchange under way: the turn goes to the thread waiting for
// it first in line (the highest priority first), and lifts an ordinary thread
// holding it to the priority of a timed one waiting. Recursive: a series'
// exchanges take it again.
#include <memory>
#include <mutex>

#include "motion_link/pmd_handle.h"
#include "platform/ranked_mutex.h"

namespace platform::lock_rank {
extern const TLockRank DriveTurn;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik {

// The turn of the link a handle's state belongs to (shared by the copies of a
// handle, both axes of a card): one per link state, for as long as the
// process runs.
platform::TRankedHandOverRecursiveMutex& PMDLinkTurn(const PMDTransportState& Link);

// Holds the turn of a handle's link (nothing when the handle has no link),
// and the link's state with it.
class TLinkTurn {
public:
    explicit TLinkTurn(const PMDAxisHandle& Handle) : link_(Handle.transport_data) {
        if (link_) turn_ = std::unique_lock(PMDLinkTurn(*link_));
    }

private:
    std::shared_ptr<PMDTransportState> link_;
    std::unique_lock<platform::TRankedHandOverRecursiveMutex> turn_;
};

}  // namespace zarvik
