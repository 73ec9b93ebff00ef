#pragma once
// TAxisSingle: one axis of the mount over its drive.
//
// Turns the mount's units (arcseconds per second, degrees per second, degrees)
// into the drive's (counts, counts per second, velocity words), picks an
// acceleration from the requested speed, starts velocity and position moves,
// reads the drive into a snapshot, captures the reference marks of an absolute
// ring, restores a known commutation phase, brakes in an emergency and launches
// guide pulses.
//
// Operations documented "connected" do nothing and return 0, 0.0 or false while
// the axis is not connected. Drive errors pass to the caller as the drive raises
// them, except in GetAxisInfos (logged, partial record kept) and RAStepsMore
// (raised again as "RAStepsMore error :" + message).
//
// No velocity or position that is not finite, or beyond the axis's maximum speed
// (MaxSpeedDegSec of its settings), ever reaches the drive: such a command is
// logged and refused with EAxisCommandRefused. InitAXIS refuses settings that
// would make the conversions divide by zero.
//
// Threads: the command thread, the runner's timers, the main thread and pulse
// threads all call in. Single drive commands are atomic (the link's lock); the
// axis adds no lock around sequences. The state is an atomic byte; the snapshot
// is copied in and out under a lock of its own.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "axis_control/axis/axis_drive.h"
#include "foundations/records/mount_records.h"
#include "platform/ranked_mutex.h"
#include "platform/ui_text.h"

namespace zarvik {

// what() is the French of the log; Shown() the same in the interface language.
class EAxisCommandRefused : public platform::ETold {
public:
    using platform::ETold::ETold;
};

// The context an axis's refusals are marked in.
inline constexpr const char* kAxisTexts = "zarvik::TAxisSingle";

class TAxisSingle {
public:
    // Copies the settings (later changes of the process-wide records do not
    // reach the copy), numbers the drive (1..4), hands it its loop, commutation
    // and limit settings and the axis name. The axis owns the drive.
    TAxisSingle(const THardware_Parameters& Params, std::uint8_t AxisNumber, std::unique_ptr<TAxisDrive> Drive);
    // Joins the pulse threads still running, then frees the drive.
    virtual ~TAxisSingle();
    TAxisSingle(const TAxisSingle&) = delete;
    TAxisSingle& operator=(const TAxisSingle&) = delete;

    // ---- Connection ----
    // State Axis_initializing; refuses (std::invalid_argument, axis left not
    // connected) counts per turn 0, a maximum acceleration that is not a positive
    // number, a maximum speed that is not a positive number; opens the drive;
    // then connected and Axis_Off. A drive failure leaves Axis_initializing.
    void InitAXIS(TResetType DoResetAxis, TDriveHandle Data_1st_Axis = nullptr);
    void EndAxis();
    TDriveHandle GetHandlerAxis();
    bool Connected() const { return FConnected.load(); }

    // ---- Status ----
    void GetAxisInfos(TAxisInfosData& Infos);
    void RetrieveInfoAxis();
    // The latest status read ended without the drive's answer (logged, the
    // record kept from before).
    bool LastReadUnanswered() const { return FLastReadUnanswered.load(); }
    // The exchanges in a row the drive's link has left unanswered, whichever
    // thread made them (0 on a link that does not count them).
    unsigned LinkUnansweredInARow() const;
    TAxisInfosData AxisInfosData() const;
    TAxisStatus AxisStatus() const { return FAxisStatus.load(); }
    // A status change waits for a velocity sent on behalf of the status it
    // replaces (DoWhileStatus) to be out.
    void SetAxisStatus(TAxisStatus s);
    // The same, unless another thread holds the status for its commands (a
    // drive's silence may hold them for a time-out): false then, nothing set.
    bool TrySetAxisStatus(TAxisStatus s);
    // Expected becomes New, only if the axis is still in Expected (a stop or
    // a brake that took the axis meanwhile is kept).
    bool ExchangeAxisStatus(TAxisStatus Expected, TAxisStatus New);
    // Runs Commands (drive commands) only while the axis is in Expected, and
    // holds every status change off until they are out: a tracking step or a
    // guide pulse never lands after the stop that ended it. False when the
    // axis was in another status (nothing sent).
    bool DoWhileStatus(TAxisStatus Expected, const std::function<void()>& Commands);
    // As DoWhileStatus, and the axis takes status After once Commands are
    // out (kept as it was if they fail).
    bool DoWhileStatus(TAxisStatus Expected, const std::function<void()>& Commands, TAxisStatus After);
    TEventStatus MotionStatus();
    bool ResetOccured();

    // ---- Units (N = counts per turn) ----
    double CountsToDegrees(std::int32_t Counts) const;
    double ArcsecToCounts(double Arcsec) const;
    double GetResolution() const;
    double ConvertToRawSpeed(double ArcSec_PerSec);
    double GetSlowestSpeed();
    // counts/s -> counts/s^2, from the speed band and capped by the maximum acceleration.
    double AccelerationForSpeed(double Cts_per_sec) const;
    double ComputeArcsecForAcceleration(double ArcSec_PerSec, double& Acceler_arcsec) const;
    // counts/s^2 for a change of speed from FromCts to ToCts (counts/s): the
    // new speed's own, or more where the change is the larger (a rate turning
    // through zero, which the speed's band would ramp for longer than the
    // change takes at the maximum acceleration): the change over the shortest
    // ramp, capped by the maximum acceleration.
    double AccelerationForChange(double FromCts, double ToCts) const;
    // The same in arcseconds per second and per second squared.
    double ArcsecAccelerationForChange(double FromArcSec_PerSec, double ToArcSec_PerSec) const;

    // ---- Moves ----
    void SetAxisSpeed_and_Mode(double ArcSec_PerSec, double& Count_per_cyc);
    void SetAxisSpeedFast(double ArcSec_PerSec, double& Count_per_cyc);
    // With ModeRecentReading, the drive is not asked again when readings of
    // the last second found its loops closed and the axis still in velocity
    // contouring or at rest after a move to a position (the satellite pass's
    // first sample).
    void SetAxisSpeedAcc_and_Mode(double ArcSec_PerSec, double& VCounts_perSec, double& VCounts_perSec2,
                                  TModeCheck Check = ModeAsked);
    void SetAxisSpeedAccFast(double ArcSec_PerSec, double& VCounts_perSec, double& VCounts_perSec2);
    // As above, with the acceleration of the change from the speed last given
    // (AccelerationForChange): the satellite pass's samples.
    void SetAxisSpeedAccFast(double ArcSec_PerSec, double FromArcSec_PerSec, double& VCounts_perSec,
                             double& VCounts_perSec2);
    void SetAxisSpeedDirect(std::int32_t RawSpeed);
    // How long this axis's latest speed commands took, from the call to the
    // drive's answer to their last exchange (waits for the link included),
    // seconds: the greatest of the last few. A stop sent now reaches the
    // drive within about that.
    double SpeedCommandSeconds() const;
    // The acceleration of the velocity changes that follow, in arcseconds per
    // second squared on the sky (connected; capped by the axis's maximum).
    void SetProfileAccelerationArcsec(double Arcsec_PerSec2);
    // How fast the drive's profile turns the axis now, in arc seconds per
    // second (unsigned): read from the drive.
    double ProfileSpeedArcsec();
    // The drive's profile velocity now as a velocity word (SetAxisSpeedDirect's
    // unit, signed the way this axis's drive words run): read from the drive.
    double ProfileVelocityWord();
    // Arc seconds per second on the sky of a velocity word (unsigned).
    double VelocityWordToArcsec(double Word);
    void GoToPosition(std::int32_t PositionRequested, double Degre_per_sec);
    // The axis stands still within a count of Counts (read from the drive):
    // a position move there gives no end of motion.
    bool RestsAt(std::int32_t Counts);
    // Seconds for a position move of AmountOfSteps counts at Degre_per_sec.
    double ReturnTimeMove(double Degre_per_sec, double AmountOfSteps) const;
    // Counts the sky turns during such a move (the lead of axis 1).
    std::int32_t RAStepsMore(double Degre_per_sec, double AmountOfSteps) const;

    // ---- Events and error limit ----
    void ResetEventMotionCompleted();
    void ResetErrorFlags();
    void ZeroErrPosition();
    void SetMaxErrorMotion_If_Set();

    // ---- Phasing, motor and brake ----
    void InitPhaseAlgoRythm(const TPhasingALGOParameters& Params);
    void CheckForEndPhasing();
    bool hasPhasing_be_Established();
    void InitPhaseFromValue_open_brakes_closeloop(double AnglePhase_deg, std::int32_t CodeurPos);
    bool TryPhaseFromValue_open_brakes_closeloop(double AnglePhase_deg, double& AngleSaut_deg);
    void ExerciseMotor(std::uint16_t PowerPPcent);
    void SetPhaseAngle(double Angle_deg);
    void SetMotorOutPut(bool Enable);
    void EnableBrake();
    void Stop_and_BreakEmergency();

    // ---- Reference marks of an absolute ring ----
    void ResetCalibAbs();
    bool CheckAbsPos(TAbsMark_FindHomeAxis& Infos);
    // The search for the ring's marks gave up: the axis went three marks'
    // distance without finding its sector and was stopped (until the next
    // ResetCalibAbs).
    bool MarksSearchGivenUp() const { return FMarksSearchGivenUp.load(); }
    std::int16_t ReturnSectorAbsolute(std::int32_t Delta);
    // This axis's marks of the current homing or calibration move (cleared by
    // ResetCalibAbs); the end-of-move watcher hands it to CheckAbsPos.
    TAbsMark_FindHomeAxis FAxeAbsInfos;

    // ---- Guide pulses ----
    // Pulses an axis holds at once, the one running and those waiting behind
    // it: a guider sends one or two per exposure, so a queue this long is a
    // client out of step, and its pulses would guide on stale corrections.
    static constexpr int kMaxPulsesPerAxis = 8;
    void SetCurrentSpeedRaw(std::int32_t RawSpeed);
    // Returns at once; the pulse runs on the axis's pulse thread, behind the
    // pulses accepted before it. Dropped (and logged) unless connected,
    // tracking, the tracking velocity is known and fewer than
    // kMaxPulsesPerAxis pulses are held. True when the pulse was accepted.
    bool PulseGuide(double DiffSpeed_Asec_sec, std::int32_t Timems, std::atomic<std::int32_t>& SpinLockTimerPeriodic);
    bool IsPulseGuide() const { return FCptPulseGuide.load() > 0; }
    // What the pulse thread runs on its copy of each request (the pulse itself
    // belongs to the runner's pulse guiding). The axis's pulse thread starts
    // here, on the caller's scheduling (the command thread's, at the timers'
    // priority), and waits for its pulses: a pulse is taken up by a thread
    // already running, woken, never by one created on the client's call.
    void SetPulseGuideThreadBody(std::function<void(TPulseGuide)> Body);
    // Ends the pulse thread once the pulses it holds have run (one under way
    // first ends; those waiting end at once when the mount no longer tracks):
    // a pulse asked afterwards is dropped. The caller holds no lock a pulse
    // takes (the links' lock above all).
    void StopPulseThread();

    // ---- Settings changed while connected ----
    // The runner raises the maximum speed for a fast slew and rewrites the
    // direction of a fork mount's axes started from absolute rings; every later
    // conversion and speed check takes the new value.
    void SetMaxSpeedDegSec(double MaxSpeedDegSec);
    void SetDirPositif(bool DirPositif);
    double MaxSpeedDegSec() const { return FMaxSpeedDegSec.load(); }
    bool DirPositif() const { return FDirPositif.load(); }
    // Largest speed the axis accepts, arcseconds per second on the sky.
    double MaxSpeedArcsecPerSec() const { return FMaxSpeedDegSec.load() * 3600.0; }
    // A copy of the settings the axis was created with, the two above as they are now.
    THardware_Parameters Settings() const;

    // The drive object itself, without the connection test: the runner's live
    // tuning, its end of park and its phasing start-up address it directly.
    TAxisDrive& DriveObject() { return *IONModule; }

    // Waits of the phasing procedures; replaceable so tests need not sleep.
    std::function<void(int Ms)> Sleep;

    std::string ErrorMessage;
    platform::TRankedMutex SecPulsG{platform::lock_rank::AxisPulseGuide};

private:
    std::string Name() const { return FParamInit.Name; }
    std::uint32_t StepsPerTurn() const { return FParamInit.ParamsMiscION.NbStepsPerTour; }
    double DegreesPerCount() const;
    double DirectionSign() const { return FDirPositif.load() ? 1.0 : -1.0; }
    // Largest speed of the axis, counts per second.
    double MaxCountsPerSec() const;
    // Logs and raises unless v (counts per second) may go to the drive.
    void CheckSpeed(const char* Operation, double Cts_per_sec) const;
    // Maximum acceleration in counts/s^2; raises when it is not a positive number.
    double MaxAccCountsPerSec2() const;
    void CheckAngle(const char* Operation, double Angle_deg) const;
    // "Lead" + FrenchTemplate (marked in kAxisTexts) with its places %1.. filled.
    [[noreturn]] void Refuse(const std::string& Lead, const char* FrenchTemplate,
                             std::initializer_list<std::string> Args = {}) const;
    double SignedCountsPerSec(double ArcSec_PerSec) const;
    // The pulse thread: the pulses in the order accepted, until stopped with
    // none left (every accepted pulse's body runs, late ones ending at once).
    void PulseThreadBody();

    THardware_Parameters FParamInit;
    std::unique_ptr<TAxisDrive> IONModule;
    TIntBool FIndexCountRef, FIndexCountRefPrev, FDeltaRefPrev, FSectorABS, FCodeurCountABS;
    std::atomic<bool> FMarksSearchGivenUp{false};
    std::uint8_t FAxisEnmum;
    mutable platform::TRankedMutex FAxisInfosLock{platform::lock_rank::AxisInfos};
    TAxisInfosData FAxisInfosData;
    std::atomic<TAxisStatus> FAxisStatus{Axis_initializing};
    platform::TRankedMutex FStatusLock{platform::lock_rank::AxisStatus};  // status changes against DoWhileStatus's commands
    std::atomic<std::int32_t> FCptPulseGuide{0};
    TIntBool FCurrentSpeed_ctCyc;
    platform::TRankedMutex SecCurrentSpeed{platform::lock_rank::AxisCurrentSpeed};
    std::int32_t FStartPosition_CalibHome = 0;
    TDateTime FdateStart;
    // Guards the mark captures, written by the watcher and read by the status read.
    platform::TRankedMutex FMarksLock{platform::lock_rank::AxisMarks};
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FLastReadUnanswered{false};
    std::atomic<double> FMaxSpeedDegSec{0.0};
    std::atomic<bool> FDirPositif{false};
    // The latest speed commands' times (SpeedCommandSeconds), a ring.
    void NoteSpeedCommand(std::chrono::steady_clock::time_point Called);
    // The speed commands (SetMode: the contouring mode set with the speed;
    // otherwise the speed alone), named Caller in the speed check's error
    // and, with LogSpeed, in the log's line of the speed asked. With
    // FromArcSec_PerSec, the acceleration is the one the change from that
    // speed needs (AccelerationForChange), else the speed's own.
    void SetAxisSpeedAcc(const char* Caller, bool SetMode, bool LogSpeed, double ArcSec_PerSec,
                         const double* FromArcSec_PerSec, double& Count_per_cyc, double& VCounts_perSec,
                         double& VCounts_perSec2, TModeCheck Check = ModeAsked);
    std::atomic<double> FSpeedCommandSec[8] = {};
    std::atomic<std::uint32_t> FSpeedCommandNext{0};

    // The pulses accepted and not yet begun, the one under way (0 or 1) and
    // the pulse thread's end, under FPulseLock.
    platform::TRankedMutex FPulseLock{platform::lock_rank::AxisPulse};
    platform::TRankedCondition FPulseWake;
    std::deque<TPulseGuide> FPulseQueue;
    int FPulseRunning = 0;
    bool FPulseStop = false;
    std::function<void(TPulseGuide)> FPulseBody;
    std::thread FPulseThread;
};

// The maximum acceleration (degrees per second squared) of the published
// settings: a change published while connected holds at the next move.
double CurrentMaxAcceleration();

}  // namespace zarvik
