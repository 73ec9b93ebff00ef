/*
 * Checks the bookkeeping of moves without a runner or drives. An id from Begin ties a move's end,
 * which another thread may report, to whoever looks it up or waits for it. The order slot carries
 * such ids too, so a replaced order comes back with its own.
 */
#include "axis_control/runner/move_end.h"

#include <gtest/gtest.h>

#include <thread>

namespace zarvik {
namespace {

TEST(MoveEnds, FirstEndStandsAndWaitersSeeIt) {
    TMoveEnds ends;
    const auto a = ends.Begin(Order_Slew);
    const auto b = ends.Begin(Order_Park);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    ends.End(a, TMoveEndReason::Stopped, "abandon");
    ends.End(a, TMoveEndReason::Reached);  // a later end of the same move is ignored
    ASSERT_TRUE(ends.Find(a));
    EXPECT_EQ(ends.Find(a)->Reason, TMoveEndReason::Stopped);
    EXPECT_EQ(ends.Find(a)->Text, "abandon");
    EXPECT_FALSE(ends.Find(b)->Ended());
    EXPECT_EQ(ends.Last().MoveId, b);

    // The end may come before or after the wait begins; WaitEnd must return it in both cases.
    std::thread t([&] { ends.End(b, TMoveEndReason::Reached); });
    const auto seen = ends.WaitEnd(b, std::chrono::seconds(5));
    t.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Reason, TMoveEndReason::Reached);
    EXPECT_FALSE(ends.WaitEnd(12345, std::chrono::milliseconds(1)));
}

TEST(MoveEnds, EndAllEndsOnlyMovesUnderWayAndOldIdsAreForgotten) {
    TMoveEnds ends;
    const auto first = ends.Begin(Order_Slew);
    ends.End(first, TMoveEndReason::Reached);
    const auto second = ends.Begin(Order_Slew);
    ends.EndAll(TMoveEndReason::MountLost, "perdu");
    EXPECT_EQ(ends.Find(first)->Reason, TMoveEndReason::Reached);
    EXPECT_EQ(ends.Find(second)->Reason, TMoveEndReason::MountLost);
    // With the second move, kKept + 1 moves have begun since the first, so its record is gone.
    for (std::size_t i = 0; i < TMoveEnds::kKept; ++i) ends.Begin(Order_Slew);
    EXPECT_FALSE(ends.Find(first));
}

TEST(OrderSlotMoves, ANewerUserOrderHandsBackTheOneItReplaced) {
    TOrderSlot slot;
    EXPECT_FALSE(slot.Post(Order_Slew, {1, 2}, 7));
    const auto replaced = slot.Post(Order_Park, {3, 4}, 8);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->MoveId, 7u);
    EXPECT_FALSE(slot.Post(Order_EndSlew));  // internal orders replace nothing
    // The internal order, though posted last, comes out before the waiting park, which keeps its
    // id 8.
    EXPECT_EQ(slot.Take().Order, Order_EndSlew);
    EXPECT_EQ(slot.Take().MoveId, 8u);
}

}  // namespace
}  // namespace zarvik
