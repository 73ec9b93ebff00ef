#pragma once
// What the status windows and the position view read from and ask of the
// mount's command thread. Each window holds one of these instead of the
// command thread itself: the main window's binding looks the command thread
// up at every call (it comes and goes with the connection), tests bind fakes.
// Every call but Present raises when there is no command thread.
#include <functional>
#include <memory>
#include <stdexcept>

#include "axis_control/accelerometer/compute_accelerometer.h"
#include "axis_control/runner/move_end.h"
#include "foundations/records/drive_records.h"
#include "foundations/records/mount_records.h"

namespace zarvik {

class TAxisThreadRunner;

class ENoCommandThread : public std::runtime_error {
public:
    ENoCommandThread() : std::runtime_error("pas de thread d'axes") {}
};

struct TMountAccess {
    std::function<bool()> Present;
    std::function<void(Tinfos_Astro_Positionner&)> RetrieveInfos_ASTRO;
    std::function<void(TAxisInfosData&, TAxisInfosData&)> RetrieveInfosAXIS;
    std::function<TGlobalStatus()> GlobalStatus;
    // Apparent right ascension and declination, azimuth and elevation of the slew's destination.
    std::function<void(double&, double&, double&, double&)> GetDestinations;
    std::function<void(double RA_app, double Dec_App)> MoveTo;
    std::function<void(TAbsMark_FindHome&)> GetFindHomeInfos;
    // The last move begun, and a move by its id (MoveId 0 once forgotten).
    std::function<TMoveEnd()> LastMoveEnd;
    std::function<TMoveEnd(std::uint64_t)> MoveEndOf;
    std::function<void(TParamOutAcceleroAbsPos&)> RetrieveInfosAbsPos;
    std::function<void(const TReferenceAstro_Pos&, bool ForceUpdatePier)> SetReferenceAstro_Infos;
    std::function<void(bool)> SetRefracSpeed, SetPOMSpeed, SetPOMposition, SetPidAltaz;
    std::function<void(float, float, float, float, float, float)> SetPID_Altaz;
    std::function<void(float&, float&, float&, float&, float&, float&)> GetPID_Altaz;

    bool Exists() const { return Present && Present(); }
};

// Bound to a command-thread field (the main window's): each call finds the
// command thread there at the time of the call.
TMountAccess RunnerAccess(const std::unique_ptr<TAxisThreadRunner>* Field);

}  // namespace zarvik
