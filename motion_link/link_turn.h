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
//
// A thread that waited for the turn while an exchange of the link went
// unanswered gives up at once (the transport asks UnansweredSinceAsked)
// instead of waiting out its own time-out on a drive that just fell silent:
// what counts is when the thread first asked, a series' start for its
// commands.
#include <memory>

#include "platform/ranked_mutex.h"

namespace platform::lock_rank {
extern const TLockRank DriveTurn;  // its row: platform/lock_ranks.cpp
extern const TLockRank DriveTurnTable;  // its row: platform/lock_ranks.cpp
}  // namespace platform::lock_rank

namespace zarvik {

struct PMDTransportState;  // motion_link/pmd_handle.h
struct TLinkTurnState;

// Holds the turn of a link (nothing for a handle without one: an empty
// state), and the link's state with it.
class TLinkTurn {
public:
    explicit TLinkTurn(std::shared_ptr<PMDTransportState> Link);
    explicit TLinkTurn(const PMDTransportState& Link);
    ~TLinkTurn();
    TLinkTurn(const TLinkTurn&) = delete;
    TLinkTurn& operator=(const TLinkTurn&) = delete;

    // An exchange of the link went unanswered since this thread first asked
    // for the turn it holds.
    bool UnansweredSinceAsked() const;

private:
    void take(const PMDTransportState& Link);
    std::shared_ptr<PMDTransportState> keep_;
    TLinkTurnState* turn_ = nullptr;
};

// The transport's count of an exchange that got no (whole) answer.
void PMDLinkNoteUnanswered(const PMDTransportState& Link);

}  // namespace zarvik
