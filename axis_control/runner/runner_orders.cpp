/*
 * Names and classifies the orders, and implements the slot that hands them between threads. Post
 * sends internal orders to a queue through PostOwn and puts a user order in a single place; Take
 * empties the queue first, then that place. The slot's methods hold one lock while they touch
 * either, so an order never parts from its arguments.
 */
#include "axis_control/runner/runner_orders.h"

#include <algorithm>
#include <array>

namespace zarvik {

// The table is indexed by the order's value, so its rows must follow the enumeration exactly. A
// value of 24 or more falls outside it and gives "Order_?".
std::string OrderName(TOrderExec Order) {
    static constexpr std::array<const char*, kOrderCount> names = {
        "Order_None",
        "Order_Slew",
        "Order_EndSlew",
        "Order_SideralStrack",
        "Order_StopSideralStrack",
        "Order_Park",
        "Order_ParkAZ",
        "Order_EndPark",
        "Order_TerminateError",
        "Order_UnPark",
        "Order_StopLimits",
        "Order_Offset",
        "Order_Break",
        "Order_CalibAbs",
        "Order_FindHome",
        "Order_EndHomed",
        "Order_AutoRestartErr",
        "Order_Raquette",
        "Order_PrepareSatTrack",
        "Order_EndSlewSatellitesPrepare",
        "Order_AbortSatellitesWait",
        "Order_CompleteSatellitesTrack",
        "Order_AbortSatellitesSlew",
        "Order_FlipForceOtherSide",
    };
    const auto i = static_cast<std::size_t>(Order);
    return i < names.size() ? names[i] : "Order_?";
}

// An order not listed here counts as a user order, so Post would let a newer one replace it.
bool IsInternalOrder(TOrderExec Order) {
    switch (Order) {
        case Order_EndSlew:
        case Order_EndPark:
        case Order_TerminateError:
        case Order_StopLimits:
        case Order_Break:
        case Order_EndHomed:
        case Order_AutoRestartErr:
        case Order_EndSlewSatellitesPrepare:
        case Order_CompleteSatellitesTrack:
            return true;
        default:
            return false;
    }
}

// Independent of IsInternalOrder: Order_AutoRestartErr, for one, is in both lists.
bool OrderMovesMount(TOrderExec Order) {
    switch (Order) {
        case Order_Slew:
        case Order_SideralStrack:
        case Order_Park:
        case Order_ParkAZ:
        case Order_UnPark:
        case Order_CalibAbs:
        case Order_FindHome:
        case Order_AutoRestartErr:
        case Order_PrepareSatTrack:
        case Order_EndSlewSatellitesPrepare:
        case Order_AbortSatellitesWait:
        case Order_CompleteSatellitesTrack:
        case Order_FlipForceOtherSide:
            return true;
        default:
            return false;
    }
}

std::optional<TPostedOrder> TOrderSlot::Post(TOrderExec Order, TOrderArgs Args, std::uint64_t MoveId) {
    if (Order == Order_None) return std::nullopt;
    // Decided before locking, because PostOwn takes the same lock itself.
    if (IsInternalOrder(Order)) {
        PostOwn(Order, Args, MoveId);
        return std::nullopt;
    }
    std::lock_guard g(lock_);
    std::optional<TPostedOrder> replaced = user_;
    user_ = TPostedOrder{Order, Args, MoveId};
    return replaced;
}

void TOrderSlot::PostOwn(TOrderExec Order, TOrderArgs Args, std::uint64_t MoveId) {
    if (Order == Order_None) return;
    std::lock_guard g(lock_);
    // Only the kind is compared: if Order_EndSlew waits with MoveId 5, a second one with MoveId 6
    // is dropped and 5 stays.
    const bool waiting =
        std::any_of(internal_.begin(), internal_.end(), [&](const TPostedOrder& o) { return o.Order == Order; });
    if (!waiting) internal_.push_back({Order, Args, MoveId});
}

TPostedOrder TOrderSlot::Take() {
    std::lock_guard g(lock_);
    if (!internal_.empty()) {
        // Copied before pop_front, which destroys the element.
        const TPostedOrder o = internal_.front();
        internal_.pop_front();
        return o;
    }
    if (user_) {
        const TPostedOrder o = *user_;
        user_.reset();
        return o;
    }
    // A default TPostedOrder carries Order_None and MoveId 0.
    return {};
}

// True only for the moment of the lock; another thread may post right after.
bool TOrderSlot::Empty() const {
    std::lock_guard g(lock_);
    return internal_.empty() && !user_;
}

std::vector<TOrderExec> TOrderSlot::Pending() const {
    std::lock_guard g(lock_);
    std::vector<TOrderExec> out;
    for (const auto& o : internal_) out.push_back(o.Order);
    if (user_) out.push_back(user_->Order);
    return out;
}

// Unlike Post, this does not hand back the dropped orders, so their MoveIds are lost to the
// caller.
void TOrderSlot::Clear() {
    std::lock_guard g(lock_);
    internal_.clear();
    user_.reset();
}

}  // namespace zarvik
