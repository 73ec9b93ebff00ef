// Work of the command thread that a later stage of the program provides: the
// satellite pass loop's timer. Until then its tick logs once that it is not
// available (ERunnerNotAvailable is the refusal of anything else still
// missing: logged, shown, never taken for a success) and the connection stays up.
#include "axis_control/runner/axis_thread_runner.h"
#include "axis_control/runner/runner_log.h"

namespace zarvik {

// ---- timers ----
void TAxisThreadRunner::OnTimerSatellites(THiResTimer&) { NotAvailableOnce("Timer de suivi des satellites"); }

}  // namespace zarvik
