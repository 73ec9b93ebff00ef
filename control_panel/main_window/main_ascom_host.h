#pragma once
// The main window as the Telescope objects' host: every operation runs on the
// main thread (the dispatcher's invoke), whichever thread a client's request
// arrives on.
#include <chrono>
#include <memory>

#include "ascom_server/telescope_host.h"

namespace zarvik {

class TMainForm;

// A client's connect answers within ConnectAnswerLimit: an error when the
// connection has not completed by then (a question of the start-up waiting in
// the panel, say); the connection itself goes on in the panel.
inline constexpr std::chrono::milliseconds ClientConnectAnswerLimit{120'000};

std::unique_ptr<ascom::ITelescopeHost> MakeMainFormTelescopeHost(
    TMainForm& Form, std::chrono::milliseconds ConnectAnswerLimit = ClientConnectAnswerLimit);

// The command thread's events that end or change a client's wait.
void NotifyAscomOfRunnerEvent(const char* Name);

}  // namespace zarvik
