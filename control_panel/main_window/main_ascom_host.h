#pragma once
// The main window as the Telescope objects' host: every operation runs on the
// main thread (the dispatcher's invoke), whichever thread a client's request
// arrives on.
#include <memory>

#include "ascom_server/telescope_host.h"

namespace zarvik {

class TMainForm;

std::unique_ptr<ascom::ITelescopeHost> MakeMainFormTelescopeHost(TMainForm& Form);

// The command thread's events that end or change a client's wait.
void NotifyAscomOfRunnerEvent(const char* Name);

}  // namespace zarvik
