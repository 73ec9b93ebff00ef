// Every test program stops at a lock-order fault, naming both locks and
// where each was taken: the test that makes the take fails at once, where the
// program a user runs writes the fault to its log and goes on.
#include "platform/lock_order_faults.h"

namespace {

const bool lockOrderFaultsStop = [] {
    platform::lock_rank_check::SetFaultReaction(platform::lock_rank_check::TFaultReaction::Stop);
    return true;
}();

}  // namespace
