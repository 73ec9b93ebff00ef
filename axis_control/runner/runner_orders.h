#pragma once
// The command thread's orders and the slot through which every other thread
// hands it one.
//
// The slot keeps two kinds of order apart. Orders the system gives itself (end
// of a move, end of a pass, stop at a limit, terminate on an error, restart
// after a fault, emergency brake) are safety-relevant: each is kept, in the
// order posted, and they are taken before any user order. User orders (a slew,
// a park, tracking on or off ...) share one place: a newer one replaces the one
// not yet taken, so only the user's latest wish runs. An order and its
// arguments are stored and taken together under one lock.
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/ranked_mutex.h"

namespace zarvik {

// Stored ordinal values; never reorder.
enum TOrderExec : std::uint8_t {
    Order_None,
    Order_Slew,
    Order_EndSlew,
    Order_SideralStrack,
    Order_StopSideralStrack,
    Order_Park,
    Order_ParkAZ,
    Order_EndPark,
    Order_TerminateError,
    Order_UnPark,
    Order_StopLimits,
    Order_Offset,
    Order_Break,
    Order_CalibAbs,
    Order_FindHome,
    Order_EndHomed,
    Order_AutoRestartErr,
    Order_Raquette,
    Order_PrepareSatTrack,
    Order_EndSlewSatellitesPrepare,
    Order_AbortSatellitesWait,
    Order_CompleteSatellitesTrack,
    Order_AbortSatellitesSlew,
    Order_FlipForceOtherSide,
};
inline constexpr int kOrderCount = 24;

// "Order_Slew" ...; "Order_?" for a value outside the enumeration.
std::string OrderName(TOrderExec Order);
// Orders the system posts itself; they are never replaced by a user order.
bool IsInternalOrder(TOrderExec Order);
// Orders that would set the mount moving (dropped once a disconnection began).
bool OrderMovesMount(TOrderExec Order);

// The two angles an order carries (radians): right ascension and declination
// of a slew, hour angle and declination or azimuth and elevation of a park.
struct TOrderArgs {
    double A = 0.0;
    double B = 0.0;
};

struct TPostedOrder {
    TOrderExec Order = Order_None;
    TOrderArgs Args;
    // The move's id in the runner's record of move ends (0: not a tracked move).
    std::uint64_t MoveId = 0;
};

class TOrderSlot {
public:
    // Order_None is ignored. An internal order already waiting is not queued a
    // second time (a timer repeating its request does not pile them up).
    // Returns the user order that the new one replaced, if any (its move has
    // then ended without being taken).
    std::optional<TPostedOrder> Post(TOrderExec Order, TOrderArgs Args = {}, std::uint64_t MoveId = 0);
    // An order of a user's kind that the system gives itself (its own stop of
    // tracking as a move ends on its own): kept and taken as the system's
    // orders are, so that it neither replaces a user order not yet taken nor
    // is replaced by one.
    void PostOwn(TOrderExec Order, TOrderArgs Args = {}, std::uint64_t MoveId = 0);
    // The oldest internal order, else the user order; Order_None when empty.
    TPostedOrder Take();
    bool Empty() const;
    // What waits, in the order Take would give it.
    std::vector<TOrderExec> Pending() const;
    void Clear();

private:
    mutable platform::TRankedMutex lock_{platform::lock_rank::RunnerOrders};
    std::deque<TPostedOrder> internal_;
    std::optional<TPostedOrder> user_;
};

}  // namespace zarvik
