#pragma once
// What a lock-order fault of the ranked locks (platform/ranked_mutex.h) does:
// a take while the thread holds a lock of the same or a higher rank, in a
// build with ZARVIK_LOCK_RANKS. The test programs stop at it at once, naming
// both locks and where each was taken, so a lock order that could deadlock
// fails the first test that runs it instead of the night it meets the other
// order. The program a user runs writes it to standard error and to its log,
// once for each take, place and lock held, and goes on: stopping there would
// leave a drive running on its last command in the middle of a night's work.
#include <string>

namespace platform::lock_rank_check {

// ReportAndGoOn is the program's (the default); the test programs choose Stop
// as they start.
enum class TFaultReaction { Stop, ReportAndGoOn };
void SetFaultReaction(TFaultReaction Reaction);
TFaultReaction FaultReaction();

// Where the program writes a fault it goes on after (its log). Called on the
// thread that made the take, with that thread's locks held: the locks the
// report takes are not checked meanwhile. Nullptr: standard error only.
using TFaultReport = void (*)(const std::string& Text);
void SetFaultReport(TFaultReport Report);

}  // namespace platform::lock_rank_check
