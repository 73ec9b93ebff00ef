#pragma once
// The runner's tracking-rate state, and the 10-step velocity sequences that give
// a drive a fractional mean velocity.
#include <array>
#include <cstdint>
#include <string>

#include "foundations/records/drive_records.h"

namespace zarvik {

enum TSpeedvariable : std::uint8_t { Sidereal_Speed, Moon_Speed, Sun_Speed, Custom_speed, AsterCom_Speed };

using T10Integers = std::array<std::int32_t, 10>;

class TSpeed_Variable {
public:
    // LastDate := now (UTC), TypeSpeed := Sidereal_Speed.
    TSpeed_Variable();

    // Ten integer drive velocities whose mean is Speed to a tenth of a unit: all
    // entries are Speed truncated toward zero, and the first
    // round(frac(|Speed|) x 10) of them (halves to even) one unit further from
    // zero. Speed not finite, or beyond what a 32-bit velocity word holds,
    // raises std::invalid_argument and leaves PWMseq untouched.
    static void CreatePWMSequence(double Speed, T10Integers& PWMseq);

    std::uint16_t IndexSpeedAxe1 = 0, IndexSpeedAxe2 = 0;
    TDateTime LastDate = 0.0;
    TSpeedvariable TypeSpeed = Sidereal_Speed;
    double CustomAxe1_assec = 0.0, CustomAxe2_assec = 0.0;
    double BaseSpeedAxe1_raw = 0.0, BaseSpeedAxe2_raw = 0.0;
    double SpeedAxe1_raw = 0.0, SpeedAxe2_raw = 0.0;
    std::string ObjectName;
    bool EnableCoord = false;
    double RA2000 = 0.0, DEC2000 = 0.0;
    double RA_speed = 0.0, DEC_speed = 0.0;
    T10Integers SpeedPWM_Axis1{}, SpeedPWM_Axis2{};
    std::int32_t lastRawSpeed_Axis1 = 0, lastRawSpeed_Axis2 = 0;
    double VectAxe1_Arcsec_sec = 0.0, VectAxe2_Arcsec_sec = 0.0;
};

// What the window is told of the tracking beside its state: the locked
// alt-azimuth target was lost (and locked again where the mount stood), or an
// equatorial mount goes on at the last rates computed because the update fails,
// or the alt-azimuth place needs a rate beyond the axes' top speed (by the
// zenith): the mount runs at it behind the place, and catches up once the
// rate is within reach again.
enum class TTrackingNote : std::uint8_t { None, TargetLost, KeptRates, OutOfReach };

// The copy of the rate state handed to the window.
struct TSpeedVariableInfos {
    TSpeedvariable TypeSpeed = Sidereal_Speed;
    bool HasCoord = false;
    TDateTime LastDate = 0.0;
    std::string ObjectName;
    double RA2000 = 0.0, DEC2000 = 0.0;
    double RA_speed = 0.0, DEC_speed = 0.0;
    double VectAxe1_Arcsec_sec = 0.0, VectAxe2_Arcsec_sec = 0.0;
    TTrackingNote Note = TTrackingNote::None;
};

// The current UTC time as a TDateTime.
TDateTime AxisNowUTC();

}  // namespace zarvik
