#pragma once
// Gives the axis controllers of an Ethernet mount new addresses: the
// re-addressing message and a device reset over a temporary link, the user's
// power cycle, then a ping of each new address. Messages go to the user through
// the prompt interface; failures raise std::runtime_error with their text.
#include "motion_link/network_setup/network_utils.h"

namespace zarvik {

// Both controllers, then the power-cycle request, then both verifications.
// An exception for axis 1 ends the procedure. `pingOnce` replaces the system's
// ping (tests).
void ChangeControllersIP(const TChangerIPAddress& choice, const PingOnce& pingOnce = {});

// One controller (nothing when it is not to change).
void ChangeAxisControllerIP(const TIPAddress_X& axis, int axisNumber);

// Pings the new address when it lies in the PC's subnet and tells the user.
void VerifyAxisControllerIP(const TChangerIPAddress& choice, const TIPAddress_X& axis, int axisNumber,
                            const PingOnce& pingOnce = {});

}  // namespace zarvik
