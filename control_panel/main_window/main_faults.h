// The drive-fault side of the main window, as pure functions: which fault bits
// a snapshot carries and in which words they are told, whether the mount may
// restart by itself, and the texts of the restart question and of the fatal end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "foundations/records/drive_records.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

// The window's own messages (numbers of its message table).
inline constexpr std::uint32_t WM_FATAL_ERROR = 0x0401;
inline constexpr std::uint32_t WM_MOTION_ERROR = 0x040E;
inline constexpr std::uint32_t WM_SATELLITE_WAIT = 0x040F;

// Gives a French text (or printf-like format) of these messages in the
// interface language; without one the texts are French (the logs keep them so).
using TTextLookup = std::function<std::string(const char* French)>;

// The text of the first fault of one axis (AxisName in it), or none.
std::optional<std::string> ControllerFaultText(const TAxisInfosData& Data, const std::string& AxisName,
                                               const TTextLookup& Lookup = {});

// The first faulty axis of a tick (axis 1 first) and its text.
struct TAxisFault {
    std::uint8_t Axis = 0;
    std::string Text;
};
std::optional<TAxisFault> FirstAxisFault(const TAxisInfosData& Axis1, const std::string& Name1,
                                         const TAxisInfosData& Axis2, const std::string& Name2,
                                         const TTextLookup& Lookup = {});

// An automatic restart is allowed with absolute encoders or gravity sensors,
// the restart switch on, and fewer than NbreAttemptErrorMx + 1 restarts made.
bool AutoRestartAllowed(const TGeneral_Parameters& General, bool GravitySensors, std::uint8_t AttemptsMade);

// The scheme the next connection is forced to after a fatal fault.
TstartupMountScheme RecoveryScheme(const TGeneral_Parameters& General);
// What the operator is told of that forced scheme; empty for other schemes.
std::string ForcedSchemeText(TstartupMountScheme Scheme, const TTextLookup& Lookup = {});

std::string MotionErrorText(const std::string& AxisRole, const std::string& Fault, bool AutoAnswer,
                            const TTextLookup& Lookup = {});
std::string FatalErrorText(const std::string& AxisRole, const std::string& Fault, const TTextLookup& Lookup = {});

// The distance of an accelerometer disagreement, in degrees, from the message's
// whole radians and signed hundredths of a radian.
double AcceleroDistanceDeg(std::uintptr_t WParam, std::intptr_t LParam);
std::string AcceleroQuestion(double DistanceDeg, double LimitDeg);

}  // namespace zarvik
