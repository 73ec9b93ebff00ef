/*
 * Keeps a bounded record of the latest moves, oldest first, under one lock. Begin adds a move and
 * hands back its id, the ending calls write its reason and text once, and WaitEnd sleeps until
 * they notify. Newer moves push old ones out, so an id can stop being found.
 */
#include "axis_control/runner/move_end.h"

#include <algorithm>

namespace zarvik {

std::string MoveEndReasonName(TMoveEndReason Reason) {
    switch (Reason) {
        case TMoveEndReason::None: return "None";
        case TMoveEndReason::Reached: return "Reached";
        case TMoveEndReason::Stopped: return "Stopped";
        case TMoveEndReason::Refused: return "Refused";
        case TMoveEndReason::TimedOut: return "TimedOut";
        case TMoveEndReason::MountLost: return "MountLost";
    }
    return "?";
}

std::uint64_t TMoveEnds::Begin(TOrderExec Order) {
    std::lock_guard g(lock_);
    TMoveEnd m;
    m.MoveId = next_++;
    m.Order = Order;
    moves_.push_back(m);
    while (moves_.size() > kKept) moves_.pop_front();
    // Wakes waiters whose move was just dropped: End returns early for an id it does not find and
    // would not notify them.
    changed_.notify_all();
    return m.MoveId;
}

void TMoveEnds::End(std::uint64_t MoveId, TMoveEndReason Reason, const std::string& Text) {
    if (Reason == TMoveEndReason::None) return;
    std::lock_guard g(lock_);
    auto it = std::find_if(moves_.begin(), moves_.end(), [&](const TMoveEnd& m) { return m.MoveId == MoveId; });
    // The first end stands: a Reached arriving after a Stopped changes neither reason nor text.
    if (it == moves_.end() || it->Ended()) return;
    it->Reason = Reason;
    it->Text = Text;
    changed_.notify_all();
}

void TMoveEnds::EndAll(TMoveEndReason Reason, const std::string& Text) {
    if (Reason == TMoveEndReason::None) return;
    std::lock_guard g(lock_);
    for (auto& m : moves_) {
        if (m.Ended()) continue;
        m.Reason = Reason;
        m.Text = Text;
    }
    changed_.notify_all();
}

std::size_t TMoveEnds::EndAllOf(std::initializer_list<TOrderExec> Orders, TMoveEndReason Reason,
                                const std::string& Text, std::uint64_t Except) {
    if (Reason == TMoveEndReason::None) return 0;
    std::lock_guard g(lock_);
    std::size_t n = 0;
    for (auto& m : moves_) {
        // With moves 4, 5 and 6 open, their orders all listed, and Except 6, moves 4 and 5 end and
        // 2 is returned.
        if (m.Ended() || m.MoveId == Except || std::find(Orders.begin(), Orders.end(), m.Order) == Orders.end())
            continue;
        m.Reason = Reason;
        m.Text = Text;
        ++n;
    }
    if (n) changed_.notify_all();
    return n;
}

bool TMoveEnds::HasEnded(std::uint64_t MoveId) const {
    std::lock_guard g(lock_);
    for (const auto& m : moves_)
        if (m.MoveId == MoveId) return m.Ended();
    // Also the answer for a dropped id, so false does not prove the move is still under way.
    return false;
}

bool TMoveEnds::TakeEndEvent(std::uint64_t MoveId) {
    std::lock_guard g(lock_);
    for (auto& m : moves_) {
        if (m.MoveId != MoveId) continue;
        if (m.EndEventRaised) return false;
        m.EndEventRaised = true;
        return true;
    }
    // An id not kept gives true on every call, as no mark remains to tell a repeat.
    return true;
}

std::optional<TMoveEnd> TMoveEnds::Find(std::uint64_t MoveId) const {
    std::lock_guard g(lock_);
    for (const auto& m : moves_)
        if (m.MoveId == MoveId) return m;
    return std::nullopt;
}

TMoveEnd TMoveEnds::Last() const {
    std::lock_guard g(lock_);
    return moves_.empty() ? TMoveEnd{} : moves_.back();
}

std::optional<TMoveEnd> TMoveEnds::WaitEnd(std::uint64_t MoveId, std::chrono::milliseconds Timeout) const {
    std::unique_lock g(lock_);
    const auto find = [&]() -> const TMoveEnd* {
        for (const auto& m : moves_)
            if (m.MoveId == MoveId) return &m;
        return nullptr;
    };
    changed_.wait_for(g, Timeout, [&] {
        const TMoveEnd* m = find();
        return m == nullptr || m->Ended();
    });
    // Looked up again because the wait releases the lock and the record may change. After a
    // time-out the move is returned not yet ended.
    const TMoveEnd* m = find();
    if (m == nullptr) return std::nullopt;
    return *m;
}

}  // namespace zarvik
