// The bounds of a tracking rate and of its updates' acceleration, shared by
// the command thread and the guide pulses.
#pragma once

namespace zarvik {

// A tracking rate of an equatorial mount (either axis, the sidereal base
// and every term together) beyond this bound is a failed rate
// computation: the last good rates stay. 600"/s is 40 times the sidereal
// rate (the Moon, the Sun and the minor bodies followed stay far within
// it) and 30 times below a slew speed of 5°/s.
inline constexpr double kMaxTrackingRateArcsecPerSec = 600.0;

// A drive's speed read back at a tracking rate: within the bound, give or
// take the rounding of its velocity word (a rate held at the bound reads
// a thousandth of an arcsecond per second above it).
inline bool AtTrackingSpeed(double ProfileArcsecPerSec) {
    return ProfileArcsecPerSec <= kMaxTrackingRateArcsecPerSec + 0.5;
}

// An axis whose profile runs within this of rest or of a tracking rate
// has settled there: a stopped move, a released hand motion and a homing
// end there, not before.
inline constexpr double kSettledArcsecPerSec = 15.0;

// Acceleration of the tracking updates, their own and not the last
// slew's: a change up to the bound above settles within two seconds.
inline constexpr double kTrackingAccelArcsecPerSec2 = 300.0;

}  // namespace zarvik
