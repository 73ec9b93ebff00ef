#pragma once
// How each move of the mount ended, for the window and the astronomy clients.
//
// Every moving order (slew, offset, park, unpark, find home, calibration...)
// gets an id when it is posted. The command thread records one end per id:
// reached, stopped or aborted, refused, timed out, or mount lost; the first end
// recorded stands. A waiter (a client's synchronous slew, say) keeps the id its
// order operation returned and waits for that id's end, so another client's
// later order never answers for it.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>

#include "axis_control/runner/runner_orders.h"
#include "platform/ranked_mutex.h"

namespace zarvik {

enum class TMoveEndReason : std::uint8_t {
    None,       // under way, or not taken yet
    Reached,    // the move arrived where asked
    Stopped,    // stopped or aborted (an abort, a stop, a newer order replacing it)
    Refused,    // the command thread refused it (state, limits, planning)
    TimedOut,   // its end did not come within its time bound
    MountLost,  // a drive failed or the connection ended under it
};

// "Reached", "Stopped" ... (logs and tests).
std::string MoveEndReasonName(TMoveEndReason Reason);

struct TMoveEnd {
    std::uint64_t MoveId = 0;  // 0: no move
    TOrderExec Order = Order_None;
    TMoveEndReason Reason = TMoveEndReason::None;
    // Why, in the system's words (empty when reached).
    std::string Text;
    // Its end event (end of slew or park, or the refusal) has gone out.
    bool EndEventRaised = false;
    bool Ended() const { return Reason != TMoveEndReason::None; }
};

// The record of the last moves; any thread.
class TMoveEnds {
public:
    // A new move under way; its id (never 0).
    std::uint64_t Begin(TOrderExec Order);
    // Records the end of that move once (a later end of the same id is
    // ignored); unknown or forgotten ids are ignored.
    void End(std::uint64_t MoveId, TMoveEndReason Reason, const std::string& Text = {});
    // Ends every move still under way (a disconnection, the thread's end).
    void EndAll(TMoveEndReason Reason, const std::string& Text = {});
    // Ends every move still under way of one of those orders (an abort),
    // but the move Except (0: none); returns how many it ended.
    std::size_t EndAllOf(std::initializer_list<TOrderExec> Orders, TMoveEndReason Reason,
                         const std::string& Text = {}, std::uint64_t Except = 0);
    // That move has ended (false for an unknown or forgotten id).
    bool HasEnded(std::uint64_t MoveId) const;
    // Whoever raises a move's end event asks here first: true the first time
    // for that move, false once it has been raised (several paths may see the
    // same end: a stop, the watcher, the replacing move). True for id 0 and for
    // an unknown or forgotten id, which no other path can have raised.
    bool TakeEndEvent(std::uint64_t MoveId);
    // The move of that id while it is among the last kKept.
    std::optional<TMoveEnd> Find(std::uint64_t MoveId) const;
    // The last move begun (MoveId 0 when none).
    TMoveEnd Last() const;
    // Waits until that move has ended or the time-out passes; the move as it
    // stands then (nullopt for an unknown id).
    std::optional<TMoveEnd> WaitEnd(std::uint64_t MoveId, std::chrono::milliseconds Timeout) const;

    static constexpr std::size_t kKept = 64;

private:
    mutable platform::TRankedMutex lock_{platform::lock_rank::RunnerMoveEnds};
    mutable platform::TRankedCondition changed_;
    std::deque<TMoveEnd> moves_;
    std::uint64_t next_ = 1;
};

}  // namespace zarvik
