// One refresh of the main window as a pure function: the command thread's
// snapshots and the panel's switches in, the texts, colours and visibility of
// every read-out out. The window applies the result to its widgets; nothing here
// touches a widget or the command thread, so each read-out can be checked alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "axis_control/axis/speed_variable.h"
#include "foundations/records/drive_records.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

// Colours the read-outs use beyond the default.
enum class TReadoutColour : std::uint8_t { Default, Black, Red, Lime, Blue };

struct TRefreshInputs {
    TAxisInfosData Axis1, Axis2;
    // Alpha2000/Delta2000 already converted from the apparent pair.
    Tinfos_Astro_Positionner Astro;
    TSpeedVariableInfos Speed;
    TGlobalStatus GlobalStatus = Gstat_OFFLINE;
    std::int64_t TimerCpt = 0;
    bool Equinox2000 = false;  // "Equinoxe 2000" ticked
    bool FlipBusy = false;     // the flip button's tag is 1
    bool PulseGuiding = false;
    // The axis whose drive fault is being handled (0: none): nothing read
    // from it before the fault stands for what it does now.
    int FaultAxis = 0;
};

struct TObjectReadouts {
    std::string Name, RA, DEC, DistRA, DistDEC, SpeedRA, SpeedDEC;
    bool DistanceHints = false;
};

struct TRefreshView {
    std::string RA, DEC;
    // Equatorial mounts fill ErrRA/ErrDEC, alt-azimuth ones ErrAz/ErrElv; both
    // fill ErrTotal. ErrAltz is the alt-azimuth target line.
    std::string ErrRA, ErrDEC, ErrAz, ErrElv, ErrTotal, ErrAltz;
    bool ErrAltzVisible = false;
    std::string AngleHor, SidTime, Azimuth, Elevation;
    TReadoutColour ElevationColour = TReadoutColour::Default;
    bool AltAzCaptions = false;  // speed captions become azimuth / elevation
    std::string Axis1Speed, Axis2Speed;
    std::optional<bool> FlipEnabled;  // set for a German mount only
    std::string Watt1, Watt2;
    bool Watt1Bold = false, Watt2Bold = false;
    std::string Axis1State, Axis2State;
    bool GermanPosVisible = false;
    std::string GermanPos;
    TReadoutColour GermanPosColour = TReadoutColour::Default;
    std::string PointingModel;
    std::string GlobalStatus;
    // Unset: the object read-outs keep what they show.
    std::optional<bool> ObjectsVisible;
    std::optional<TObjectReadouts> Objects;
    bool PulseGuideEnabled = true;
};

// Texts are the system's own (French); the window translates the fixed ones.
TRefreshView ComputeRefresh(const TRefreshInputs& In);

// The arc-second error format, "??" when the loop that gives it is off.
std::string ErrorArcsecText(double arcsec);

std::string GlobalStatusToStr(TGlobalStatus GlobalStatus);
std::string AxisStatusToStr(TAxisStatus AxisStatus);

}  // namespace zarvik
