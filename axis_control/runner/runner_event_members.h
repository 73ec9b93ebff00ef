#pragma once
// The events of the mount's command thread (TAxisThreadRunner): what the
// window assigns before Start and never changes while the thread runs. Each
// runs on the main thread with the runner as Sender (through the dispatcher's
// invoke while the command thread waits, or posted where the runner says so).
#include <functional>

namespace zarvik {

class TAxisThreadRunner;

// Sender is the runner.
using TRunnerEvent = std::function<void(TAxisThreadRunner& Sender)>;

struct TRunnerEvents {
    TRunnerEvent OnConnect_Axis1, OnConnect_Axis2, OnConnect_Error, OnReadyToSlew, OnDisConnect, OnStartSlew,
        OnEndSlew, OnStartPark, OnEndPark, OnStopSideralTrack, OnStartSideralTrack, OnStopOnlimits,
        OnStartSlewError, OnDisConnectError, OnUnPark, OnEndFindHome, OnStartFindHome, OnEndSlewSatPrepare,
        OnCompleteSatSlew, ONPOMLoadError, OnAbortSatSlew, OnStopAtZenith;
    // A drive exchange failed on one of the runner's threads: the axes still
    // reachable are stopped already; the runner's DriveFaultAxis names the
    // axis and its DriveFaultText says what failed. Posted to the main thread
    // (the thread that met the fault is never held by it); the handler brings
    // the fault to the restart budget. Without a handler the connection ends
    // on the error.
    TRunnerEvent OnDriveFault;
    // Posted to the main thread once the body has returned (the thread's own
    // termination notice).
    TRunnerEvent OnTerminate;
};

}  // namespace zarvik
