#pragma once
// The game controller behind the hand pad, reduced to what the pad reads: the
// button mask (bit 0 is button 1) and how many buttons are down, the X and Y
// positions on 0..65535, the hat angle in hundredths of a degree (65535
// centred), and the maker's and product's identifiers. The pad only ever sees
// this interface, so tests give it a fake; the program's own source reads the
// first joystick through SDL.
#include <cstdint>
#include <functional>
#include <memory>

namespace zarvik {

struct TJoystickState {
    std::uint32_t Buttons = 0;
    std::uint32_t ButtonsDown = 0;
    std::uint32_t X = 32767, Y = 32767;
    std::uint32_t Pov = 65535;
};

inline constexpr std::uint32_t kJoyAxisMin = 256;
inline constexpr std::uint32_t kJoyAxisCentre = 32767;
inline constexpr std::uint32_t kJoyAxisMax = 65535;
inline constexpr std::uint32_t kJoyPovCentred = 65535;

class TJoystickSource {
public:
    virtual ~TJoystickSource() = default;
    // One position query with every value; false when the controller does not
    // answer (none plugged, unplugged since).
    virtual bool Query(TJoystickState& State) = 0;
    // The maker's and product's identifiers; false when unknown.
    virtual bool Ids(std::uint16_t& Mid, std::uint16_t& Pid) = 0;
};

// An axis position 0..65535 (SDL's centre reads 32768) brought to the three
// positions the pad acts on: 256 (full one way), 32767 (the dead zone round the
// centre), 65535 (full the other way). Between the dead zone and the ends the
// axis keeps the centre, so a stick resting slightly off never drives an axis.
std::uint32_t QuantiseJoystickAxis(std::int32_t Raw);
// SDL's hat bits as an angle in hundredths of a degree, 65535 when centred.
std::uint32_t HatToPov(std::uint8_t Hat);

// The first joystick through SDL (its joystick subsystem started on first use).
std::unique_ptr<TJoystickSource> MakeSdlJoystickSource();

// Where the pad and the probes get their source; tests replace it.
using TJoystickSourceFactory = std::function<std::unique_ptr<TJoystickSource>()>;
TJoystickSourceFactory& JoystickSourceFactory();

// Joystick 1 answers a position query.
bool IsJoystickPresent();
// Joystick 1's identifiers (0, 0 when none).
void GetJoystickIds(std::uint16_t& Mid, std::uint16_t& Pid);

}  // namespace zarvik
