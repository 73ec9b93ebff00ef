#pragma once
// TStatusRead: the status read. Each tick of the status timer checks that
// both drives still answer and have kept their power (and with it their
// gains, their phasing and their counts), reads both drives into the mount's
// snapshots and turns them into the mount's sky position, axis speeds and a
// pass's errors; while a drive fault is handled it reads the axis that still
// answers on its own.
//
// Owns: what it remembers between reads (each axis's previous reading, the
// reads so far, the power checks that found no marker or no answer) and the
// numbering of the reads of both axes (one reader of the drives at a time).
// The readings it writes (the axes' snapshots, the sky position) stay the
// runner's, under the runner's readings' lock (TStatusReadings), as does the
// reference they are read against. The pass's trajectory and status log are
// the pass loop's, the last known position's writer the position store's.
// The mount's state, its axes, the drive fault path, the alt-azimuth
// target's drift and the corrections of the sky position are reached through
// TStatusReadHost.
//
// Locks: none of its own. A read takes the readings' lock once its drives
// have answered, and nothing else under it but what the host's target drift
// takes.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>

#include "axis_control/runner/mount_readings.h"
#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"
#include "platform/ui_text.h"

namespace zarvik {

class TAxisSingle;
class TPositionStore;
class TPointingModelRunner;
class TPointingModelRunner_ALTAZ;
class TRADECtranfos;
class TSatellitePassLoop;
struct TRunnerTestHooks;

// The axes (bit 0 axis 1, bit 1 axis 2) whose drive does not answer as every
// exchange on its link sees it (the runner's DrivesSilentNow, the links held
// open meanwhile).
unsigned DrivesSilentOnLinks(TAxisSingle* Axis1, TAxisSingle* Axis2, std::chrono::milliseconds Waited);

// The pointing models the runner has made (null: none yet).
struct TPointingModels {
    TPointingModelRunner* EQ = nullptr;
    TPointingModelRunner_ALTAZ* Altaz = nullptr;
};

// What the status read needs of the runner, which implements it (the same
// names are the runner's own functions).
class TStatusReadHost {
public:
    virtual TAxisSingle* Axis(int AxisNumber) const = 0;
    virtual TGlobalStatus MountState() const = 0;
    virtual bool DriveFaultPending() const = 0;
    // The axis the fault under way names (0 while it names none).
    virtual int DriveFaultAxis() const = 0;
    virtual void TakeDriveFaultPath(int AxisNumber, const platform::TToldText& Text) = 0;
    // The alt-azimuth target drifts at the tracked object's rate (under the
    // readings' lock).
    virtual void ComputeSpecialCoorSpeedAZ(double& DatePreviousUTC, TDateTime DateUTC,
                                           double& Alpha_Apparent_target, double& Delta_Apparent_target) = 0;
    virtual void ReturnDate_RADECPosit(TDateTime DateUTC, double AZ, double ELV, double& Ra_app,
                                       double& Dec_app) const = 0;
    // The pointing models that exist now, and the refraction's speeds (null
    // before the rate objects exist).
    virtual TPointingModels PointingModels() const = 0;
    virtual TRADECtranfos* RefractionSpeeds() const = 0;
    virtual std::string AxisRecordName(int AxisNumber) const = 0;
    virtual std::string AxisShownName(int AxisNumber) const = 0;
    virtual platform::TToldText ToldNamingAxis(const char* FrenchTemplate, int AxisNumber,
                                               const std::string& Second) const = 0;

protected:
    ~TStatusReadHost() = default;
};

// The runner's readings the status read writes, all under Lock.
using TStatusReadings = TMountReadings::TWriterView;

// The mount's kind as the status read weighs it.
struct TStatusMount {
    bool AltAz = false;
    bool German = false;
    // The site is south of the equator.
    bool HemSud = false;
};

class TStatusRead {
public:
    TStatusRead(TStatusReadHost& Runner, const TStatusReadings& Readings, TSatellitePassLoop& Pass,
                TPositionStore& PositionStore, TTrackSatCamera& Camera, const TRunnerTestHooks& Hooks,
                TSettings Settings, const TStatusMount& Mount)
        : FRunner(Runner), FReadings(Readings), FPass(Pass), FPositionStore(PositionStore), FCamera(Camera),
          FHooks(Hooks), FSettings(std::move(Settings)), FMount(Mount) {}

    // The status timer's tick.
    void OnTimerGetStatus();
    void CheckDrivesPower();
    // Reads both axes into the snapshots; false when another read was under
    // way (this call then read nothing).
    bool GetinfosAxes(bool Save);
    // A read of both axes begun after this call began: its own, or another
    // thread's that began meanwhile.
    void GetinfosAxesFromNow(bool Save);
    // The status read while a drive fault is handled: the axis that answers
    // (the other one than the fault's) is read into its snapshot and speed,
    // so that it is seen slowing under the brake and at rest after it.
    void ReadAnsweringAxisDuringFault();

private:
    void UpdateSkyPosition(const TGermanInfoSetup& German, bool UseVideoTrack);
    void ComputeEquatorialSky(const TGermanInfoSetup& German);
    void ComputeAltazSky(double Dt1Sec);
    void ComputeSatelliteErrors(bool UseVideoTrack);

    TStatusReadHost& FRunner;
    const TStatusReadings FReadings;
    TSatellitePassLoop& FPass;
    TPositionStore& FPositionStore;
    TTrackSatCamera& FCamera;
    const TRunnerTestHooks& FHooks;
    const TSettings FSettings;
    const TStatusMount FMount;

    // Under the readings' lock: each axis's previous reading and the reads so far.
    TAxisInfosPrvData AxisPrvData1, AxisPrvData2;
    std::uint32_t GetInfosAxesCpter = 0;
    // The status timer's thread: the power checks in a row that found no
    // marker or no answer.
    int FMarkerMissing[2] = {0, 0};
    std::atomic<std::int32_t> FSpinlockGetAxis{0};
    // Reads of both axes begun, and the number of the last one ended.
    std::atomic<std::uint64_t> FAxesReadsBegun{0};
    std::atomic<std::uint64_t> FAxesReadDone{0};
};

}  // namespace zarvik
