#pragma once
// The places of the command thread (TAxisThreadRunner) where a test watches
// it, or holds one of its threads between two steps while another thread
// acts. Nothing of the program sets them: the tests and the benchmarks reach a
// runner's through TestHooks(runner). Each is called, when set, on the thread
// and at the step its comment names; set them before the step can come.
#include <cstdint>
#include <functional>

#include "axis_control/runner/runner_orders.h"

namespace zarvik {

class TAxisThreadRunner;

struct TRunnerTestHooks {
    // Called on the command thread with each order it takes from the slot,
    // before handling it (diagnostics; the tests watch the loop through it).
    std::function<void(const TPostedOrder& Order)> OrderTakenHook;
    // Called on the command thread as a slew or park sets out, once the mount
    // shows its moving state and before the drive commands go (diagnostics;
    // the tests run the end-of-move watcher's tick there).
    std::function<void()> MoveSettingOutHook;
    // Called on the command thread once an equatorial slew's or park's side
    // of the pier is decided, before its travel is read from the axes
    // (diagnostics; the tests let a move under way turn over the pier there).
    std::function<void()> PierSideDecidedHook;
    // Called on the end-of-move watcher's thread once it has read whether an
    // axis of a slew or park has finished, before acting on it (diagnostics;
    // the tests start another move there).
    std::function<void(int Axis, bool Done)> EndOfMoveAxisReadHook;
    // Called on a pulse's thread once the pulse has its axis, right before
    // its start command goes out (diagnostics; the tests hold the start there
    // as a slow link or a busy computer would).
    std::function<void(int AxisNumber)> PulseStartingHook;
    // Called on the tracking update's thread once a limit it found (the
    // elevation limit while tracking, or a limit or the zenith met by the
    // hand) has set the mount's state, before the limit's stop commands go
    // (diagnostics; the tests hold the thread there while they stop the
    // mount and press).
    std::function<void()> LimitStopHook;
    // Called on the stopping thread once an abort has sent its first stop
    // to the axes that answer, before it takes the move-start lock to make
    // the stop whole (diagnostics; the tests hold the abort there while the
    // end-of-move watcher looks at the axes).
    std::function<void()> AbortFirstStopHook;
    // The steps of a move's start (slew, park, pre-positioning, homing,
    // calibration, unpark, restart, and a pass's start on its loop's thread)
    // between which another thread may act:
    // Planned: the destinations computed (a homing, an unpark, a restart: the
    // order taken and its drives ready; a pass: its first sample found due
    // within the loop's next look), nothing sent, the move it replaces still
    // going;
    // TickIdle: the tracking update idle (a pass: its first sample's date
    // come), just before the locked step that checks the move is still
    // wanted and sends its drive commands;
    // SetOut: the drive commands sent (an unpark, a restart: tracking), before
    // the replaced move's end event.
    enum class TStartStep : std::uint8_t { Planned, TickIdle, SetOut };
    // Called on the starting thread at each of those steps, outside every
    // lock (the tests hold the thread there while they stop, brake or order).
    std::function<void(TStartStep Step)> StartStepHook;
    // The steps of the fault path and of the brake between which another
    // thread may act:
    // FaultFound: the fault path taken (the fault pending, its axis named
    // when the failure says which), before the stops of the axes that answer;
    // FaultStopped: those stops made and the mount stopped, before the
    // fault's event;
    // BrakeBegun: the brake called, nothing done yet;
    // Braked: the brake's state set and the moves it ends told, before its
    // drive commands made after whatever a start held meanwhile has sent.
    enum class TFaultStep : std::uint8_t { FaultFound, FaultStopped, BrakeBegun, Braked };
    // Called on the fault path's or the brake's thread at each of those
    // steps, outside every lock (the tests hold the thread there while they
    // press, order, stop and read).
    std::function<void(TFaultStep Step)> FaultStepHook;
    // Called on the status timer's thread as a tick begins (no fault
    // pending), before it looks at the drives, outside every lock
    // (diagnostics; the tests hold the tick there as a busy computer keeps
    // it off the processor while other threads exchange with the drives).
    std::function<void()> StatusTickHook;
    // Called on the pass loop's thread once a tick has looked at the pass
    // the mount waits for and decided whether the pass begins in it (its
    // first sample due within this look: Begins), before it waits for that
    // date or takes its step, outside every lock (diagnostics; the tests hold
    // the look there as a busy computer would, past the first sample's date).
    std::function<void(bool Begins)> PassLookHook;
};

// The hooks of that runner (the tests' and benchmarks' one way to them).
TRunnerTestHooks& TestHooks(TAxisThreadRunner& Runner);

}  // namespace zarvik
