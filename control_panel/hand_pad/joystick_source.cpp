/*
 * Polls the first joystick through SDL and reduces it to the few values a pad acts on. A query
 * starts SDL if needed, refreshes the device state, drops a detached device and opens device 0
 * when none is held, then reads buttons, axes and hat. The two probes at the end build a source of
 * their own from the shared factory for each call and release it on return.
 */
#include "control_panel/hand_pad/joystick_source.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <mutex>

namespace zarvik {

std::uint32_t QuantiseJoystickAxis(std::int32_t Raw) {
    // Full travel beyond three quarters of the way from the centre; anything
    // less is the centre.
    constexpr std::int32_t centre = 32768;
    // The limits come out at 32768 - 24576 = 8192 and 32768 + 24576 - 1 = 57343, both inclusive:
    // 8192 gives 256, 8193 gives 32767.
    constexpr std::int32_t reach = 24576;
    if (Raw <= centre - reach) return kJoyAxisMin;
    if (Raw >= centre + reach - 1) return kJoyAxisMax;
    return kJoyAxisCentre;
}

std::uint32_t HatToPov(std::uint8_t Hat) {
    switch (Hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return kJoyPovCentred;
    }
}

namespace {

// SDL's joystick subsystem for the process: started once, never stopped
// while a source may still use it.
bool StartSdlJoysticks() {
    // The first result is kept for the whole process: after a failed start, later calls return
    // false without another attempt.
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    });
    return started;
}

class TSdlJoystickSource final : public TJoystickSource {
public:
    ~TSdlJoystickSource() override { Close(); }

    bool Query(TJoystickState& State) override {
        if (!StartSdlJoysticks()) return false;
        SDL_JoystickUpdate();
        // The stale handle is closed before the next line, so a replacement controller can be
        // opened within the same query.
        if (joystick_ && !SDL_JoystickGetAttached(joystick_)) Close();
        if (!joystick_ && !Open()) return false;
        // Filled apart and copied at the end, so the caller's State is untouched when the query
        // fails.
        TJoystickState s;
        const int buttons = SDL_JoystickNumButtons(joystick_);
        // The mask has 32 bits; further buttons are left out of the count too. Buttons 0 and 2
        // held give mask 5 and count 2.
        for (int b = 0; b < buttons && b < 32; ++b)
            if (SDL_JoystickGetButton(joystick_, b)) {
                s.Buttons |= 1u << b;
                ++s.ButtonsDown;
            }
        if (SDL_JoystickNumAxes(joystick_) >= 2) {
            // SDL's signed -32768..32767 is shifted to 0..65535; widening to 32 bits first keeps
            // the sum in range.
            s.X = QuantiseJoystickAxis(std::int32_t{SDL_JoystickGetAxis(joystick_, 0)} + 32768);
            s.Y = QuantiseJoystickAxis(std::int32_t{SDL_JoystickGetAxis(joystick_, 1)} + 32768);
        }
        if (SDL_JoystickNumHats(joystick_) >= 1) s.Pov = HatToPov(SDL_JoystickGetHat(joystick_, 0));
        State = s;
        return true;
    }

    bool Ids(std::uint16_t& Mid, std::uint16_t& Pid) override {
        if (!StartSdlJoysticks()) return false;
        if (!joystick_ && !Open()) return false;
        Mid = SDL_JoystickGetVendor(joystick_);
        Pid = SDL_JoystickGetProduct(joystick_);
        return true;
    }

private:
    bool Open() {
        if (SDL_NumJoysticks() < 1) return false;
        joystick_ = SDL_JoystickOpen(0);
        return joystick_ != nullptr;
    }
    void Close() {
        if (joystick_) SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
    }
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace

std::unique_ptr<TJoystickSource> MakeSdlJoystickSource() { return std::make_unique<TSdlJoystickSource>(); }

TJoystickSourceFactory& JoystickSourceFactory() {
    static TJoystickSourceFactory factory = [] { return MakeSdlJoystickSource(); };
    return factory;
}

bool IsJoystickPresent() {
    auto source = JoystickSourceFactory()();
    TJoystickState s;
    return source && source->Query(s);
}

void GetJoystickIds(std::uint16_t& Mid, std::uint16_t& Pid) {
    Mid = Pid = 0;
    auto source = JoystickSourceFactory()();
    // Zeroed again because a source may have written one value before failing.
    if (!source || !source->Ids(Mid, Pid)) Mid = Pid = 0;
}

}  // namespace zarvik
