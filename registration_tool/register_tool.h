#pragma once
// The registration tool: registers the server's four classes so that they
// name the control program of the tool's own folder, and enters the telescope
// driver in the profile, in the user's own settings store.
#include <string>

namespace zarvik::regtool {

// The control program's file name, looked for beside the tool.
inline constexpr const char* ControlProgramFileName = "Zarvik_ASTRO_ASCOM_control";

// The message shown when a class could not be registered.
std::string RegistrationFailureText(const std::string& cause);

// Registers Telescope (with its profile row), Rate, Rates and
// TrackingRatesCol, naming `folder` + the control program as their local
// server; `folder` ends with '/'. A failure is reported on standard error and
// the classes not yet registered are skipped. True when all four are registered.
bool RegisterComServerAndAscomDriver(const std::string& folder);

// The whole run: the settings unit's start, the registration, the settings
// unit's end. `ownProgramFile` is the tool's own full file name. The exit code:
// 0, or 1 when a class could not be registered.
int RegisterToolMain(const std::string& ownProgramFile);

}  // namespace zarvik::regtool
