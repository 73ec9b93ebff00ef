#pragma once
// Which start-up the command thread runs once both drives are connected, and
// the reset policy each stored start-up scheme hands to the drives. Pure
// decisions, kept apart from the thread so they can be checked case by case.
#include <cstdint>
#include <string>

#include "foundations/records/mount_records.h"

namespace zarvik {

enum class TStartupRun : std::uint8_t {
    Resume,                    // resume on the current state
    Unpark,                    // unpark from the stored park position
    MarksOrRecovery,           // from the marks, or from the position of the last error
    AutoPhasing,               // automatic phasing
    AccelerometersFirst,       // from the accelerometers, phases forced (tested before the absolute rings)
    AbsoluteEncoders,          // from the absolute encoder rings
    AccelerometersLast,        // from the accelerometers, phases forced (last resort)
    InvalidConfiguration,      // nothing applies: the start-up is refused
};

struct TStartupFacts {
    TstartupMountScheme Scheme = Unknow_startup;  // the stored scheme
    bool ResetBothAxes = false;                    // both drives reported a reset at connection
    bool WasParked = false;                        // the stored park record says parked
    bool BothPhased = false;                       // both drives hold the phasing-done marker
    bool AbsoluteEncoders = false;                 // the axes carry absolute rings
    bool Accelerometers = false;                   // the accelerometer box is used
    bool AltAzMount = false;                       // an alt-azimuth mount (the box serves equatorial ones only)
};

// The first rule that holds, in the fixed order of the rules.
TStartupRun ChooseStartup(const TStartupFacts& Facts);

// ForceReset for the phasing, marks and last-error schemes; AutoReset otherwise.
TResetType ResetPolicyFor(TstartupMountScheme Scheme);

std::string StartupRunName(TStartupRun Run);

// When no start-up applies: what to change, naming the setting (a marked
// French text of the command thread's context).
const char* StartupRefusalHint(const TStartupFacts& Facts);

}  // namespace zarvik
