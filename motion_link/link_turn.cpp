#include "motion_link/link_turn.h"

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace zarvik {

// One link's turn and its count of unanswered exchanges. Kept for as long as
// the process runs, one per link state (a few per connection of a night); the
// address of a new state takes the old turn, which nobody holds any more (a
// holder keeps its state alive).
struct TLinkTurnState {
    platform::TRankedHandOverRecursiveMutex Lock{platform::lock_rank::DriveTurn};
    std::atomic<unsigned> Unanswered{0};
};

namespace {

TLinkTurnState& turnOf(const PMDTransportState& Link) {
    // Never held while anything else is taken.
    static platform::TRankedMutex lock{platform::lock_rank::DriveTurnTable};
    static std::unordered_map<const PMDTransportState*, std::unique_ptr<TLinkTurnState>> turns;
    std::lock_guard g(lock);
    auto& turn = turns[&Link];
    if (!turn) turn = std::make_unique<TLinkTurnState>();
    return *turn;
}

// The turns this thread holds, with the unanswered count of each when the
// thread first asked for it (a series holds one link's, a read another's at
// most).
struct THeldTurn {
    TLinkTurnState* Turn;
    int Depth;
    unsigned UnansweredAtAsk;
};
constexpr int kMaxHeldTurns = 4;
thread_local THeldTurn heldTurns[kMaxHeldTurns];
thread_local int heldTurnCount = 0;

THeldTurn* heldEntry(const TLinkTurnState* Turn) {
    for (int i = 0; i < heldTurnCount; ++i)
        if (heldTurns[i].Turn == Turn) return &heldTurns[i];
    return nullptr;
}

}  // namespace

TLinkTurn::TLinkTurn(std::shared_ptr<PMDTransportState> Link) : keep_(std::move(Link)) {
    if (keep_) take(*keep_);
}

TLinkTurn::TLinkTurn(const PMDTransportState& Link) { take(Link); }

void TLinkTurn::take(const PMDTransportState& Link) {
    TLinkTurnState& turn = turnOf(Link);
    if (THeldTurn* held = heldEntry(&turn)) {
        ++held->Depth;
        turn_ = &turn;
        return;
    }
    if (heldTurnCount == kMaxHeldTurns) throw std::logic_error("TLinkTurn: too many links held at once");
    const unsigned asked = turn.Unanswered.load();
    turn.Lock.lock();
    heldTurns[heldTurnCount++] = THeldTurn{&turn, 1, asked};
    turn_ = &turn;
}

TLinkTurn::~TLinkTurn() {
    if (!turn_) return;
    THeldTurn* held = heldEntry(turn_);
    if (held && --held->Depth == 0) {
        *held = heldTurns[--heldTurnCount];
        turn_->Lock.unlock();
    }
}

bool TLinkTurn::UnansweredSinceAsked() const {
    if (!turn_) return false;
    const THeldTurn* held = heldEntry(turn_);
    return held && turn_->Unanswered.load() != held->UnansweredAtAsk;
}

void PMDLinkNoteUnanswered(const PMDTransportState& Link) { ++turnOf(Link).Unanswered; }

}  // namespace zarvik
