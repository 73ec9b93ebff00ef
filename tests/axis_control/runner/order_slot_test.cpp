// The order slot: user orders replace each other, the system's own orders are
// kept in order and go first, and an order always travels with its arguments.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>
#include <vector>

#include "axis_control/runner/runner_orders.h"

namespace zarvik::test {
namespace {

TEST(OrderSlot, NewestUserOrderReplacesTheOneNotYetTaken) {
    TOrderSlot slot;
    slot.Post(Order_Slew, {1.0, 2.0});
    slot.Post(Order_Park, {3.0, 4.0});
    const TPostedOrder o = slot.Take();
    EXPECT_EQ(o.Order, Order_Park);
    EXPECT_EQ(o.Args.A, 3.0);
    EXPECT_EQ(o.Args.B, 4.0);
    EXPECT_EQ(slot.Take().Order, Order_None);
    EXPECT_TRUE(slot.Empty());
}

TEST(OrderSlot, SystemOrdersAreKeptInOrderAndTakenBeforeTheUserOrder) {
    TOrderSlot slot;
    slot.Post(Order_Slew, {1.0, 2.0});
    slot.Post(Order_EndPark);
    slot.Post(Order_Park, {5.0, 6.0});  // replaces the slew, not the end of park
    slot.Post(Order_StopLimits);
    slot.Post(Order_StopLimits);  // the same request again waits only once
    slot.Post(Order_None);
    EXPECT_EQ(slot.Pending(), (std::vector<TOrderExec>{Order_EndPark, Order_StopLimits, Order_Park}));
    EXPECT_EQ(slot.Take().Order, Order_EndPark);
    EXPECT_EQ(slot.Take().Order, Order_StopLimits);
    const TPostedOrder park = slot.Take();
    EXPECT_EQ(park.Order, Order_Park);
    EXPECT_EQ(park.Args.A, 5.0);
    EXPECT_TRUE(slot.Empty());
}

// The system's own stop of tracking, of a kind users post too, is kept with
// the system's orders: the user order posted before it or after it waits
// behind it, and a second one while it waits is not queued.
TEST(OrderSlot, TheSystemsOwnStopNeitherReplacesNorIsReplacedByAUserOrder) {
    for (const bool userFirst : {true, false}) {
        SCOPED_TRACE(userFirst ? "user order first" : "user order after");
        TOrderSlot slot;
        if (userFirst) {
            EXPECT_FALSE(slot.Post(Order_Slew, {1.0, 2.0}, 7).has_value());
        }
        slot.PostOwn(Order_StopSideralStrack);
        slot.PostOwn(Order_StopSideralStrack);
        if (!userFirst) {
            EXPECT_FALSE(slot.Post(Order_Slew, {1.0, 2.0}, 7).has_value());
        }
        EXPECT_EQ(slot.Pending(), (std::vector<TOrderExec>{Order_StopSideralStrack, Order_Slew}));
        EXPECT_EQ(slot.Take().Order, Order_StopSideralStrack);
        const TPostedOrder slew = slot.Take();
        EXPECT_EQ(slew.Order, Order_Slew);
        EXPECT_EQ(slew.MoveId, 7u);
        EXPECT_TRUE(slot.Empty());
    }
}

TEST(OrderSlot, KindsOfOrders) {
    for (TOrderExec o : {Order_EndSlew, Order_EndPark, Order_TerminateError, Order_StopLimits, Order_Break,
                         Order_EndHomed, Order_AutoRestartErr, Order_EndSlewSatellitesPrepare,
                         Order_CompleteSatellitesTrack})
        EXPECT_TRUE(IsInternalOrder(o)) << OrderName(o);
    for (TOrderExec o : {Order_Slew, Order_Park, Order_ParkAZ, Order_UnPark, Order_SideralStrack,
                         Order_StopSideralStrack, Order_FindHome, Order_CalibAbs, Order_AbortSatellitesSlew,
                         Order_FlipForceOtherSide})
        EXPECT_FALSE(IsInternalOrder(o)) << OrderName(o);
    for (TOrderExec o : {Order_StopSideralStrack, Order_StopLimits, Order_TerminateError, Order_Break,
                         Order_AbortSatellitesSlew, Order_EndHomed, Order_EndSlew, Order_EndPark})
        EXPECT_FALSE(OrderMovesMount(o)) << OrderName(o);
    EXPECT_EQ(OrderName(Order_FlipForceOtherSide), "Order_FlipForceOtherSide");
    EXPECT_EQ(OrderName(static_cast<TOrderExec>(24)), "Order_?");
}

// Two threads post at the same moment, a third takes: every system order
// arrives, and the arguments taken are always those of the order taken.
TEST(OrderSlot, NoSystemOrderIsLostUnderConcurrentPosting) {
    constexpr int kRounds = 2000;
    TOrderSlot slot;
    std::atomic<int> endParks{0}, torn{0};
    std::barrier sync(3);
    std::thread user([&] {
        for (int i = 0; i < kRounds; ++i) {
            sync.arrive_and_wait();
            slot.Post(Order_Slew, {double(i), double(i)});
            slot.Post(Order_Park, {-double(i), -double(i)});
            sync.arrive_and_wait();
        }
    });
    std::thread system([&] {
        for (int i = 0; i < kRounds; ++i) {
            sync.arrive_and_wait();
            slot.Post(Order_EndPark, {0.5, 0.5});
            sync.arrive_and_wait();
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        sync.arrive_and_wait();
        // Take while the others post.
        for (int k = 0; k < 3; ++k) {
            const TPostedOrder o = slot.Take();
            if (o.Order == Order_EndPark) ++endParks;
            if (o.Order == Order_Slew && o.Args.A < 0) ++torn;
            if (o.Order == Order_Park && o.Args.A > 0) ++torn;
        }
        sync.arrive_and_wait();
        for (TPostedOrder o = slot.Take(); o.Order != Order_None; o = slot.Take()) {
            if (o.Order == Order_EndPark) ++endParks;
            if (o.Order == Order_Slew && o.Args.A < 0) ++torn;
            if (o.Order == Order_Park && o.Args.A > 0) ++torn;
        }
    }
    user.join();
    system.join();
    EXPECT_EQ(endParks.load(), kRounds);
    EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace zarvik::test
