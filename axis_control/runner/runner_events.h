#pragma once
// The command thread's events by the names the window's log and the tests
// give them: every event but OnDriveFault (its handler reads the fault off
// the runner) and OnAbortSatSlew (no window answers it).
#include <span>

#include "axis_control/runner/axis_thread_runner.h"

namespace zarvik {

struct TNamedRunnerEvent {
    const char* Name;
    TRunnerEvent TAxisThreadRunner::*Field;
};

inline constexpr TNamedRunnerEvent kNamedRunnerEvents[] = {
    {"OnConnect_Axis1", &TAxisThreadRunner::OnConnect_Axis1},
    {"OnConnect_Axis2", &TAxisThreadRunner::OnConnect_Axis2},
    {"OnConnect_Error", &TAxisThreadRunner::OnConnect_Error},
    {"OnReadyToSlew", &TAxisThreadRunner::OnReadyToSlew},
    {"OnDisConnect", &TAxisThreadRunner::OnDisConnect},
    {"OnStartSlew", &TAxisThreadRunner::OnStartSlew},
    {"OnEndSlew", &TAxisThreadRunner::OnEndSlew},
    {"OnStartPark", &TAxisThreadRunner::OnStartPark},
    {"OnEndPark", &TAxisThreadRunner::OnEndPark},
    {"OnStopSideralTrack", &TAxisThreadRunner::OnStopSideralTrack},
    {"OnStartSideralTrack", &TAxisThreadRunner::OnStartSideralTrack},
    {"OnStopOnlimits", &TAxisThreadRunner::OnStopOnlimits},
    {"OnStartSlewError", &TAxisThreadRunner::OnStartSlewError},
    {"OnDisConnectError", &TAxisThreadRunner::OnDisConnectError},
    {"OnUnPark", &TAxisThreadRunner::OnUnPark},
    {"OnEndFindHome", &TAxisThreadRunner::OnEndFindHome},
    {"OnStartFindHome", &TAxisThreadRunner::OnStartFindHome},
    {"OnEndSlewSatPrepare", &TAxisThreadRunner::OnEndSlewSatPrepare},
    {"OnCompleteSatSlew", &TAxisThreadRunner::OnCompleteSatSlew},
    {"ONPOMLoadError", &TAxisThreadRunner::ONPOMLoadError},
    {"OnStopAtZenith", &TAxisThreadRunner::OnStopAtZenith},
};

}  // namespace zarvik
