#pragma once
// TAxisThreadRunner: the mount's command thread, the one object through which
// (outside the commissioning dialog) anything moves the two axes.
//
// The main window creates it from a TParamInitRunner, fills its writable
// properties, assigns its events and starts it. The thread body connects both
// axes, runs the start-up scheme the settings choose, validates the position
// loops, starts its timers and then executes one order at a time from its order
// slot until it is told to end, or ends by itself on a fatal error (ErrorMessage
// then holds the text).
//
// Threads:
//   - order operations (MoveTo, ParkTo ...) may be called from any thread; they
//     store the order and its arguments in the slot together and wake the thread;
//   - events run on the main thread through the dispatcher's invoke while the
//     command thread waits; an exception a handler raises comes back to the
//     command thread as an error of the step that raised the event;
//   - direct operations (emergency brake, stop of a slew, live tuning, rate
//     choice) run in the caller's thread; single drive commands are serialised
//     by the link's lock;
//   - snapshots are copied out under the readings' lock (TMountReadings).
// No caller of a drive operation holds ProcessRecordsLock(): the command thread
// reads its settings from the published snapshot (the connection's, FSettings,
// or CurrentSettings()), and the drive object reads the log level from it.
//
// Direct operations that reach a drive from another thread hold FLinksLock shared
// (it is not re-entrant: take it once per operation).
//
// Lifetime: the destructor asks a running thread to end and waits for it
// (serving the main thread's queue while it waits), so the timers are destroyed
// before the links are closed and the thread has ended before anything it uses
// is freed. The axes, the models and the rate objects live until the
// destructor: callers on other threads never find them freed under them.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "axis_control/accelerometer/compute_accelerometer.h"
#include "axis_control/accelerometer/tcp_talker_accelero.h"
#include "axis_control/axis/axis_single.h"
#include "axis_control/axis/speed_variable.h"
#include "axis_control/pointing_model/pointing_model.h"
#include "axis_control/pointing_model/pointing_model_altaz.h"
#include "axis_control/runner/altaz_correction.h"
#include "axis_control/runner/aster_computer.h"
#include "axis_control/runner/hand_limit_watch.h"
#include "axis_control/runner/hand_motion.h"
#include "axis_control/runner/equatorial_rate_update.h"
#include "axis_control/runner/homing_calibration.h"
#include "axis_control/runner/manual_event.h"
#include "axis_control/runner/mount_readings.h"
#include "axis_control/runner/move_end.h"
#include "axis_control/runner/move_start_gate.h"
#include "axis_control/runner/order_rules.h"
#include "axis_control/runner/pulse_guiding.h"
#include "axis_control/runner/rates_in_use.h"
#include "axis_control/runner/runner_event_members.h"
#include "axis_control/runner/tracking_bounds.h"
#include "axis_control/runner/runner_orders.h"
#include "axis_control/runner/runner_position_store.h"
#include "axis_control/runner/runner_status.h"
#include "axis_control/runner/satellite_pass_loop.h"
#include "axis_control/runner/startup_choice.h"
#include "axis_control/runner/tracked_object_rate.h"
#include "axis_control/timer/hires_timer.h"
#include "foundations/astro/radec_tranfos.h"
#include "foundations/logs/realtime_log.h"
#include "foundations/records/mount_records.h"
#include "foundations/records/satellite_pass_log.h"
#include "platform/handover_mutex.h"
#include "platform/ranked_mutex.h"
#include "platform/ui_text.h"

namespace zarvik {

struct TRunnerTestHooks;  // runner_test_hooks.h

// Makes the drive object of axis 1 or 2 (the program's drive object, a fake or
// a simulated drive's client in tests).
using TDriveFactory = std::function<std::unique_ptr<TAxisDrive>(int AxisNumber)>;
using TAsterComputerFactory = std::function<std::unique_ptr<TAsterComputer>()>;

// Messages the runner posts to the main window (numbers of the window's own
// message table).
inline constexpr std::uint32_t WM_ASK_FLIP = 1034;
inline constexpr std::uint32_t WM_ACCELERO_DISAGREE = 1036;
// Distance accepted between the accelerometers' and the encoders' positions (degrees).
inline constexpr double kAcceleroAgreementDeg = 4.0;
inline constexpr std::uint32_t WM_DISPLAY_ERROR_TEXT = 1037;
// Delivered on the main thread (through the dispatcher's post).
using TMainFormPost = std::function<void(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam)>;

// A target the slew planning refuses: shown, not fatal. what() is the French
// of the logs and the clients; Shown() is what the operator reads.
class ExceptionASTRO : public platform::ETold {
public:
    // A constant text marked in the command thread's context (kRunnerTexts).
    explicit ExceptionASTRO(const std::string& French);
    explicit ExceptionASTRO(const platform::TToldText& Text) : platform::ETold(Text) {}
};

// An error text raised off the main thread waits in PendingErrorText until the
// window's handler takes it (under the records' lock): a second one posted
// before the first is shown replaces it, and the handlers the later messages
// run find nothing left to show.
void PushPendingErrorText(const std::string& Text);
std::optional<std::string> TakePendingErrorText();

class TAxisThreadRunner final : public TRunnerEvents,
                                private TPulseGuidingHost,
                                private THandMotionHost,
                                private TSatellitePassLoopHost,
                                private THomingCalibrationHost,
                                private THandLimitWatchHost,
                                private TStatusReadHost,
                                private TEquatorialRateUpdateHost {
public:
    // Keeps ParamInit's settings as its connection's snapshot; nothing runs
    // until Start. Without a factory each axis gets the program's drive object.
    explicit TAxisThreadRunner(const TParamInitRunner& ParamInit, std::string NameThread = "Zarvik_Thread_Axis",
                               TDriveFactory DriveFactory = {});
    // The same with the settings already published for this connection.
    explicit TAxisThreadRunner(TSettings Settings, std::string NameThread = "Zarvik_Thread_Axis",
                               TDriveFactory DriveFactory = {});
    ~TAxisThreadRunner();
    TAxisThreadRunner(const TAxisThreadRunner&) = delete;
    TAxisThreadRunner& operator=(const TAxisThreadRunner&) = delete;
    // The settings this connection reads as they stood when it was made.
    TSettings ConnectionSettings() const { return FSettings; }

    // ---- The thread ----
    void Start();
    // Asks the thread to end after the order under way (looked at between orders).
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    // The thread body has returned.
    bool Finished() const { return FFinished.load(); }
    // Waits for the body to end and joins the thread; on the main thread the
    // dispatcher's queue is served meanwhile.
    void WaitFor();
    // The window's disconnection: Gstat_DisConnecting, terminate, wake, wait.
    void Disconnect();
    const std::string& ThreadName() const { return FNameThread; }

    // ---- Properties ----
    void SetParkInfos(const TParkInfos& Infos);
    void SetPointingModelSetupEQ(const TpointingModelSetup& Setup);
    void SetPointingModelSetupALTAZ(const TpointingModelSetupAltaz& Setup);
    bool AbsCalibrated() { return FHomingCalibration.IsAbsCalibrated(); }
    double Guiderate_Axis1() const { return FPulseGuiding.GuideRate(1); }
    double Guiderate_Axis2() const { return FPulseGuiding.GuideRate(2); }
    void SetGuiderate_Axis1(double v) { FPulseGuiding.SetGuideRate(1, v); }
    void SetGuiderate_Axis2(double v) { FPulseGuiding.SetGuideRate(2, v); }
    void SetRetSidSpeedHome(bool v) { FHomingCalibration.SetRetSidSpeedHome(v); }
    TReferenceAstro_Pos GetReferenceCal() const;
    // Makes the given place at the given counts the mount's reference (a
    // calibration from the window or a client, or the panel's re-reference on
    // the accelerometers' attitude); a German mount keeps its current pier
    // side unless ForceUpdatePier. Any thread.
    void SetReferenceAstro_Infos(const TReferenceAstro_Pos& Requested, bool ForceUpdatePier);

    // ---- Order operations (any thread; never wait, never fail) ----
    // The moving ones return the move's id in the record of move ends (an
    // order that cannot be posted gets an id already ended as refused).
    std::uint64_t MoveTo(double RA_app, double Dec_App);
    std::uint64_t ParkTo(double AH_Park, double Dec_Park);
    std::uint64_t ParkToAz(double AZ_Park, double ELV_Park);
    std::uint64_t DO_UnPark();
    void StopSideralMvt();
    void ReturnSideralMvt();
    void StopMountSafety();
    // The hand stopped an alt-azimuth mount short of the zenith: tracking
    // stops, and OnStopAtZenith tells the window, which offers no slew.
    void StopMountAtZenith();
    std::uint64_t PerformAbsoluteCalibration();
    std::uint64_t PerformFindHome();
    void DoDisconnectONError();
    // The pre-positioning is one move (reached once the mount waits at the
    // start); the wait and the pass another, begun then (SatellitePassMoveId):
    // reached at the last sample, stopped when cancelled or ended early by the
    // loop (the text says why), mount lost on a drive fault.
    std::uint64_t PrepareForSatelliteTrack();
    std::uint64_t SatellitePassMoveId() const { return FSatellitePass.MoveId(); }
    // Why the loop itself ended the pass early, in the interface language
    // (empty when it did not: the pass ran to its end, or was cancelled,
    // parked or stopped from outside).
    std::string SatellitePassEndShown() const { return FSatellitePass.EndShown(); }
    void AbortPrepareForSatelliteTrack();
    void CompletedSatelliteTrack();
    void AbortSatelliteTrack();
    std::uint64_t ForceFlipOntheOtherSide();
    void PerformAutoRestartMountAfterError();
    // ---- Satellite pass hand-over (runner_satellite_orders.cpp; the loop:
    // satellite_pass_loop.h) ----
    // Keeps a copy of the pass trajectory and its start-side options (no
    // order); the window calls it before PrepareForSatelliteTrack.
    void SetTrackingSatelliteData(const std::string& SatelliteName, const TASatelliteTrackingStruc& Data,
                                  bool ForceSidePierDepart, TGermanSide SidePierStartForce);
    // The axes' limits a pass handed over is weighed against, as the loop
    // will follow it: the connection's top speeds (or those a fast slew
    // forced) and the acceleration setting. The panel weighs a pass with them
    // while connected, whatever the axis settings became meanwhile.
    TSatelliteAxesReach SatellitePassLimits() const;
    // New gains of the satellite loop (the process-wide SatellitePID), taken
    // from its next sample.
    void UpdatePIDTrajSatellites(double P, double I, double D);
    // Copies of the pass log of the last pass (kept until the next one starts)
    // and of the trajectory handed over.
    TALogTracSatellite SatellitePassLog() const { return FSatellitePass.Log(); }
    TASatelliteTrackingStruc SatelliteTrackingData() const { return FSatellitePass.Trajectory(); }
    // Folder of the pass CSV logs, set before Start; empty: the documents
    // folder's "Zarvik_ASCOM/satellites_passes/".
    std::string SatellitePassesPath;
    // ---- end of the satellite pass hand-over ----
    // ---- Move ends (any thread) ----
    // What the clients read as slewing: the mount in a moving state, or a
    // move that a limit or a stop of tracking cut short still slowing down.
    bool MountMovingForClients() const;
    // That move as it stands (MoveId 0 when the id is unknown or forgotten).
    TMoveEnd MoveEndOf(std::uint64_t MoveId) const;
    // The last move begun.
    TMoveEnd LastMoveEnd() const { return FMoveEnds.Last(); }
    // The move whose drive commands went out last (0: none yet): a move of
    // this id was taken by the command thread and has set out.
    std::uint64_t AxesMoveId() const { return FAxesMoveId.load(); }
    // Waits for the end of that move, at most Timeout; the move as it stands
    // then (nullopt for an unknown id).
    std::optional<TMoveEnd> WaitMoveEnd(std::uint64_t MoveId, std::chrono::milliseconds Timeout) const {
        return FMoveEnds.WaitEnd(MoveId, Timeout);
    }
    // What waits in the order slot (for the window's and the tests' eyes).
    std::vector<TOrderExec> PendingOrders() const { return FOrders.Pending(); }

    // ---- Direct operations (caller's thread) ----
    // Stops slews and parks, wherever they are: one waiting in the order slot
    // or taken but not yet set out ends as stopped without moving (its start
    // looks at its end in the same locked step as its drive commands), and
    // the stop acts on the move it was to replace, whose state the mount is
    // still in; one under way is put back on tracking and ends through the
    // end-of-move watcher. A homing or a calibration stops at rest, a pass
    // or its pre-positioning goes back to tracking.
    void DoStopSlewing();
    // Runs Stop on a thread of its own, for a caller answered before the
    // drives have obeyed (a client's AbortSlew while a drive is silent): the
    // runner waits for every such thread before it goes, so none outlives it.
    void RunOnItsOwn(std::function<void()> Stop);
    void EmergencyErrorBreak();
    void GetDestinations(double& RA_app, double& Dec_App, double& AZ, double& ELV) const;
    void RetrieveInfosAXIS(TAxisInfosData& Infos1, TAxisInfosData& Infos2) const;
    void RetrieveInfos_ASTRO(Tinfos_Astro_Positionner& Infos) const;
    void RetrieveVarSpeed(TSpeedVariableInfos& Infos) const;
    bool IsAltAzMount() const;
    // The accelerometer box is enabled and the mount can use it: its
    // attitude is an equatorial one, so an alt-azimuth mount starts, tracks
    // and is checked as without a box.
    bool AccelerometerBoxUsed(const TGeneral_Parameters& General) const {
        return General.AbsAccelePosParams.Enabled && !IsAltAzMount();
    }
    bool IsGermanMount() const;
    bool MustUsePOM() const;
    // A speed for an axis brought within that axis's maximum (arcseconds per
    // second, sign kept); a value that is not finite gives 0. Callers clamp
    // before handing a speed to an axis, which would refuse it mid-move.
    double ClampToAxisSpeed(int AxisNumber, double ArcsecPerSec) const;
    // An alt-azimuth tracking rate held to the tracking bound as well: close
    // to the zenith a place's azimuth turns faster than any tracking rate, and
    // the mount lags there rather than run at slew speed while "tracking".
    double ClampToTrackingRate(int AxisNumber, double ArcsecPerSec);

    // ---- Slews, manual motion, homing (caller's thread) ----
    // Hand pad, direction buttons and MoveAxis: a signed offset in arcseconds
    // per second added to the tracking rate while DoRotateAxis is set; the
    // release puts back the state and speeds the mount had before. Raises
    // ExceptionASTRO (nothing sent) when the mount is neither tracking, stopped
    // nor already moved by hand, or the offset is not a finite speed within the
    // axis's maximum. Drive errors pass to the caller.
    void MoveAxis1_Speed(bool DoRotateAxis, double Speed_ArcSec) { FHandMotion.Move(1, DoRotateAxis, Speed_ArcSec); }
    void MoveAxis2_Speed(bool DoRotateAxis, double Speed_ArcSec) { FHandMotion.Move(2, DoRotateAxis, Speed_ArcSec); }
    // The state the mount goes back to once the hand lets it go (what it was
    // doing at the press that began the motion).
    TGlobalStatus HandMotionReturnsTo() const { return FHandMotion.StatusBefore(); }
    // Why a slew to that place would be refused by its planning now (a place
    // that is not a number, one below the elevation limit), or nothing: what
    // a caller can tell before it clears the way for the slew.
    std::optional<platform::TToldText> SlewDestinationRefusal(double RA, double Dec) const;
    // Side of the pier a German mount will be on after a slew to that place;
    // UnknowSideOfPier on other mounts.
    TGermanSide DestinationSideOfPier(double RA_app, double DEC_app) const;
    // Maximum speed of both axes for every later slew and park (degrees per
    // second); the settings are not changed. Not a positive finite number: ignored.
    void ForceSpeedTo(double MaxSpeedDegSec);
    // The forced slew speeds of both axes (0: the axis settings'), and their
    // return, e.g. at the end of a test that forced its own.
    std::pair<double, double> ForcedSpeeds() const;
    void RestoreForcedSpeeds(const std::pair<double, double>& Speeds);
    void GetFindHomeInfos(TAbsMark_FindHome& AxeAbsInfos) const { FHomingCalibration.GetFindHomeInfos(AxeAbsInfos); }

    // ---- Live tuning, rate selection (caller's thread) ----
    // Axis number 1 or 2; any other does nothing. Drive errors pass to the caller.
    void UpdateLivePIDs_TrajLoop(int AxisNumber, const TPositionLoopPID& Loop);
    void SavePIDs_Traj(int AxisNumber, const TPositionLoopPID& Loop);
    void UpdateLivePIDs_CurrLoop(int AxisNumber, const TCurrentLoopParam& Loop);
    void SavePIDs_Current(int AxisNumber, const TCurrentLoopParam& Loop);
    void UpdateLiveBiquadFilter(int AxisNumber, TLowPassFilter Filter);
    void UpdateLivePhaseCommut(int AxisNumber, double Angle_deg);
    void OnOffAxisLoop(int AxisNumber, bool Unused);
    // ObjectSysSolar is read only for AsterCom_Speed (and may be null otherwise).
    void SetSpeedType(const TObjectSysSolar* ObjectSysSolar, TSpeedvariable TypeSpeed, double RA_Speed_assec,
                      double Dec_Speed_assec);
    // False (outputs untouched) before the rate objects exist.
    bool GetSpeedType(TSpeedvariable& TypeSpeed, double& RA_Speed_assec, double& Dec_Speed_assec) const;
    // The minor-body computer held now (kept alive by the caller's copy).
    std::shared_ptr<TAsterComputer> AsterComputer() const;

    // ---- Tracking, alt-azimuth target, corrections (any thread) ----
    void RetrieveInfosAbsPos(TParamOutAcceleroAbsPos& OutAcceleroAbsPos);
    void DisableAnyFurtherAskForFlip() { FAskUserToFlip_Enabled = false; }
    void SetLockedRA_DEC(double RA_app, double DEC_app);
    void SetLockedRA_DEC2CurrentPos(double TimeSec);
    void SetPidAltaz(bool Enable);
    void SetspeedAZ_ASTRO(const Tinfos_Astro_Positionner& Infos_Astro_Positionner);
    void ReturnDate_ALTZPosit(TDateTime DateUTC, double Ra_app, double Dec_app, double& AZ, double& ELV) const;
    void ReturnDate_RADECPosit(TDateTime DateUTC, double AZ, double ELV, double& Ra_app, double& Dec_app) const;
    // The alt-azimuth correction's gains (the process-wide settings').
    void SetPID_Altaz(float P_Az, float I_Az, float D_Az, float P_ELV, float I_ELV, float D_ELV) {
        FAltazCorrection.SetGains(P_Az, I_Az, D_Az, P_ELV, I_ELV, D_ELV);
    }
    void GetPID_Altaz(float& P_Az, float& I_Az, float& D_Az, float& P_ELV, float& I_ELV, float& D_ELV) const {
        FAltazCorrection.Gains(P_Az, I_Az, D_Az, P_ELV, I_ELV, D_ELV);
    }
    const TAltazCorrection& AltazCorrection() const { return FAltazCorrection; }
    void SetRefracSpeed(bool Enable);
    void SetPOMSpeed(bool Enable);
    void SetPOMposition(bool Enable);
    double IsRevsMount() const;
    void GetRADECAppFlip(double& RAFlipApp, double& DECFlipApp);
    // Seconds between two rate updates of an equatorial mount (tests shorten it).
    std::atomic<double> RateUpdatePeriodSec{3.0};
    // The tracking bounds (tracking_bounds.h), under the runner's name.
    static constexpr double kMaxTrackingRateArcsecPerSec = zarvik::kMaxTrackingRateArcsecPerSec;
    static bool AtTrackingSpeed(double ProfileArcsecPerSec) { return zarvik::AtTrackingSpeed(ProfileArcsecPerSec); }
    static constexpr double kTrackingAccelArcsecPerSec2 = zarvik::kTrackingAccelArcsecPerSec2;
    // Period of the status and tracking timers in ms; 0: by the link (tests shorten it).
    int TimerPeriodOverrideMs = 0;
    // Every move has a time bound: the time its longest axis needs at its
    // speed and acceleration, plus a quarter, plus this margin in seconds
    // (a homing move: one whole turn at the homing speed, the same way).
    // Past it the move ends timed out, both axes stopped, with a message.
    std::atomic<double> MoveEndMarginSec{10.0};
    static constexpr double kMoveTimeFactor = 1.25;

    // ---- Start-up schemes, restart after a fault, pulse guiding
    // (runner_startup_schemes.cpp, runner_restart.cpp, pulse_guiding.h) ----
    // Main thread, on the user's Yes to WM_ACCELERO_DISAGREE: the reference is
    // taken again from the accelerometers. Never raises (a failure is shown and
    // the position left as it was).
    void ForceReSyncAccelerometers();
    // Tracking-and-safety timer: True when the accelerometers agree with the
    // encoders (same pier side on a German mount away from the pole, and within
    // 4 degrees); Distance in radians (left as it was on a side mismatch).
    bool CheckAccelerometerConsistency(TGermanSide MountSide, TGermanSide AcceleroSide, double RA, double RAAccelero,
                                       double Dec, double DecAccelero, double& Distance);
    // Why the last check above disagreed: the accelerometers' pier side when
    // the sides differed (no distance was measured then), UnknowSideOfPier
    // when the distance was beyond the limit. Any thread.
    TGermanSide AcceleroDisagreeingSide() const { return FAcceleroDisagreeingSide.load(); }
    // A guide pulse of |Msec| ms on one axis at its guide rate, the sign giving
    // the direction; returns at once (the pulse runs on a thread of its own):
    // false when the axis refused it (no axis, not tracking, a guide rate the
    // axis cannot follow).
    bool DO_PulseGuideAxe1(std::int32_t Msec) { return FPulseGuiding.Pulse(1, Msec); }
    bool DO_PulseGuideAxe2(std::int32_t Msec) { return FPulseGuiding.Pulse(2, Msec); }
    // An alt-azimuth mount's guide pulse on the sky: in declination (North
    // for a positive Msec) or right ascension (East), both axes together.
    bool DO_PulseGuideSky(bool Declination, std::int32_t Msec) { return FPulseGuiding.PulseOnSky(Declination, Msec); }
    // Both axes exist and a pulse runs on either.
    bool IsPulseGuiding() const { return FPulseGuiding.Guiding(); }
    // Order of the automatic phasing's trials (the generator is seeded from the
    // system otherwise).
    void SeedPhasing(std::uint32_t Seed) { FHomingCalibration.SeedPhasing(Seed); }
    // How long PerformAutoRestartMountAfterError waits for the restart.
    std::chrono::milliseconds AutoRestartWait{600000};
    // Link figures of the accelerometer box client the runner creates.
    TAcceleroLinkSettings AcceleroLinkSettings;

    // Moves the mount's state from From to To, unless another writer changed
    // it meanwhile (an emergency brake, a fault, a stop): then it stays and
    // the answer is false. Every change of state in the ordinary run goes
    // this way, so that a late writer never undoes a brake or a fault.
    // A change the table of changes (order_rules.h) does not list is refused
    // and logged, the state left as it is.
    bool ChangeState(TGlobalStatus From, TGlobalStatus To);
    // To from whatever state the mount is in (among the Within states, a
    // mask of state bits), when the table lists that change from it; else
    // the state stays and the answer is false.
    bool ChangeStateFromCurrent(TGlobalStatus To, std::uint32_t Within = ~std::uint32_t{0});
    // Emergency brakes so far: a long action that began before one stops.
    std::uint64_t BrakesSoFar() const { return FBrakes.load(); }

    // ---- Errors ----
    std::string ErrorMessage() const;
    // ErrorMessage as the operator reads it, in the interface language.
    std::string ErrorMessageShown() const;
    // An earlier, different text is kept in front of the new one. Without
    // Shown, Text is a marked constant (ShownText).
    void SetErrorMessage(const std::string& Text, const std::string& Shown = {});
    // On the main thread: the error box at once. Elsewhere: queued for the
    // window and WM_DISPLAY_ERROR_TEXT posted. Never raises.
    // A constant text marked in the translation context below is shown in
    // the interface language; a text built from a template comes already
    // translated (platform::uiFormat).
    void Global_ErrorDisp(const std::string& Text);
    // The texts a person reads from the command thread are marked in this
    // context; the logs keep them in French.
    static constexpr const char* kRunnerTexts = "zarvik::TAxisThreadRunner";
    // A text of the command thread (its lines each a marked French text) in
    // the interface language; unmarked lines stay as they are.
    static std::string ShownText(const std::string& French);
    // What a person reads of an error: its told text, else ShownText(what()).
    static std::string ShownError(const std::exception& E);
    // A marked template (kRunnerTexts) whose last place takes an error:
    // French with its what(), shown with its ShownError.
    static platform::TToldText ToldWithError(const char* FrenchTemplate, const std::exception& E);
    static platform::TToldText ToldWithError(const char* FrenchTemplate, const std::string& Where,
                                             const std::exception& E);
    // The French of the last refusal (the log's, the clients').
    std::string NonFatalMessage() const;

    // ---- Public fields ----
    TManualEvent EventOrder;
    TManualEvent OrderCompleted;
    // Owned by the window; may stay null.
    TManualEvent* EventDie = nullptr;
    TManualEvent* EventAllStarted = nullptr;
    std::atomic<std::uint8_t> AxisConError{0};
    std::atomic<TGlobalStatus> GlobalStatus{Gstat_OFFLINE};
    std::unique_ptr<TComputeAccelerometer> ComputeAbsPos;
    TTrackSatCamera TrackSatCamera;
    TInitparamConstant_RADECtranfos ParamRefract_Const;
    TInitparamVariables_RADECtranfos ParamRefract_Var;
    // Where posted window messages go; without one an error text is shown
    // through the user prompt.
    TMainFormPost PostToMainForm;
    // Makes the minor-body computer; without one no minor body can be followed.
    TAsterComputerFactory AsterComputerFactory;
    // Ticks of the end-of-move watcher so far.
    std::uint64_t EndOfMoveTicks() const { return FEndOfMoveTicks.load(); }
    // Pauses of the thread body (the loop check's 200 ms); tests shorten them.
    std::function<void(int Ms)> Sleep;

    // The events are TRunnerEvents' (runner_event_members.h).
    // The axis (1 or 2) and the text of the last drive fault: French for the
    // logs and the clients, shown in the interface language.
    int DriveFaultAxis() const { return FDriveFaultAxis.load(); }
    std::string DriveFaultText() const;
    std::string DriveFaultShown() const;
    // A drive fault was reported and no restart has cleared it yet.
    bool DriveFaultPending() const { return FDriveFaultPending.load(); }
    // The operator declined the restart after a drive fault (AxisNumber's):
    // the braked mount stays stopped until the next connection, and every
    // move asked of it meanwhile is refused at once naming the axis, also
    // once the drive answers again (nothing has set its axis up since).
    void KeepStoppedAfterFault(int AxisNumber);
    bool FaultKept() const { return FFaultKept.load(); }
    // Why a move is refused while the mount is so kept.
    platform::TToldText FaultKeptRefusal() const;

    // The axes while connected (null before; kept after the end of the body).
    TAxisSingle* Axis(int AxisNumber) const;
    // The axes (bit 0 axis 1, bit 1 axis 2) whose drive does not answer as
    // every exchange on its link sees it, whichever thread made it: one got
    // no answer since the last answered one, or one has waited longer than
    // Waited for its answer. Never waits (links being closed read answering).
    unsigned DrivesSilentNow(std::chrono::milliseconds Waited) const;

private:
    // Reaches one status computation directly (the status tick's benchmark).
    friend struct TRunnerBenchAccess;
    // The places where the tests watch or hold its threads (runner_test_hooks.h).
    friend TRunnerTestHooks& TestHooks(TAxisThreadRunner& Runner);
    const std::unique_ptr<TRunnerTestHooks> FTestHooks;

    // ---- What the guide pulses, the hand, the pass loop, the homings, the
    // hand's limit watch, the status read and the equatorial rate update
    // reach of the runner (TPulseGuidingHost, THandMotionHost,
    // TSatellitePassLoopHost, THomingCalibrationHost, THandLimitWatchHost,
    // TStatusReadHost, TEquatorialRateUpdateHost):
    // these, and the runner's own functions of the same names ----
    TGlobalStatus MountState() const override { return GlobalStatus.load(); }
    std::atomic<std::int32_t>& TrackingUpdatesUnderWay() override { return FSpinLockTimerPeriodic; }
    std::atomic<std::int32_t>& TrackingUpdatesHeld() override { return FTrackingUpdatesHeld; }
    void PulseStarting(int AxisNumber) override;
    bool SendForPulse(int AxisNumber, const std::string& AxisName, const std::function<bool()>& Send) override;
    // A pulse's send failed: logged and taken down the drive fault path.
    void PulseSendFailed(int AxisNumber, const std::string& AxisName, const std::exception& E);
    bool AltazAxisRatesOfSkyRates(double RARate, double DecRate, double& AzRate, double& ElvRate) const override;
    bool GuideAltazTarget(double dRA, double dDec) override;
    [[noreturn]] void RefuseHandMotion(const std::string& Refusal) const override;
    void RefuseMotionDuringDriveFault() const override;
    double HandSpeedWithinLimits(int AxisNumber, double Direct, double Before) override {
        return FHandLimits.SpeedWithinLimits(AxisNumber, Direct, Before);
    }
    bool SafetyFlipMountEnabled() const override { return FSafetyFlipMountEnabled.load(); }
    void WithConnectedAxis(int AxisNumber, const char* Operation,
                           const std::function<void(TAxisSingle* Axis)>& Use) override;
    void RunPress(const std::function<void()>& Between, const std::function<void()>& Press) override {
        FMoveStart.RunTryingUntilTaken(Between, Press);
    }
    // The rest in runner_satellite_orders.cpp.
    void StartPass(const std::function<void()>& Await, const std::function<bool()>& SetOut) override;
    void PassLooked(bool Begins) override;
    void PassDriveFailed(int AxisNumber, const std::exception& E) override;
    std::string SatellitePassesFolder() const override;
    void PassNotice(const platform::TToldText& Text) override;
    platform::TToldText DriveFaultTold() const override;
    // The homings' alone (runner_slew.cpp, runner_end_of_move.cpp).
    void ReadMountFromNow(TAxisInfosData& Infos1, TAxisInfosData& Infos2, Tinfos_Astro_Positionner& Astro) override;
    bool StartHoming(const char* EndedBefore, const std::function<bool()>& SetOut) override;
    void TakeAxesForCurrentMove(double Seconds) override;
    bool MoveEndsAtRest(TAxisSingle* const (&Axes)[2], std::uint64_t MoveId) override;
    void EndMoveReached(TGlobalStatus Moving, TGlobalStatus Ended, TOrderExec EndOrder, std::uint64_t MoveId) override;
    void EndMoveStoppedOnTheWay(TGlobalStatus Moving, TMoveEndReason Reason, const std::string& French,
                                const std::string& Shown) override;
    bool ModelCorrectionSide(TGermanSide Side, double RA, double Dec, double& RAOut, double& DecOut, double& dRA,
                             double& dDec) override;
    // The status read's alone (runner_tuning.cpp).
    TPointingModels PointingModels() const override;
    TRADECtranfos* RefractionSpeeds() const override { return RefractSpeed.get(); }

    // ---- Thread body (runner_execute.cpp) ----
    void Execute();
    void ConnectAxes(TResetType Policy);
    void ConnectAxis(int AxisNumber, TResetType Policy, TDriveHandle FirstAxisLink);
    void RunStartupScheme(bool& UnparkPerformed);
    void CompleteStartup(bool UnparkPerformed);
    void OrderLoop();
    void HandleOrder(const TPostedOrder& Order);
    // True when the order is not carried out: refused in the mount's state,
    // or the end of a move another has replaced.
    bool OrderSetAside(const TPostedOrder& Order);
    // The end event of a move that ended without being carried out (stopped
    // or replaced while it waited, dropped at a disconnection): the one a
    // stopped move raises (OnEndPark for an unpark: the mount stays parked),
    // OnStartSlewError for a refused one.
    void RaiseEndOfUntakenMove(const TPostedOrder& Order);
    // Those of the moves replaced in the order slot since the last look.
    void RaiseEndsOfReplacedMoves();
    // Ends a move from any thread (a brake, a fault) and has the command
    // thread raise its end event (once, whoever else ends it).
    void EndMoveAndTell(std::uint64_t MoveId, TMoveEndReason Reason, const std::string& Text);
    // The end event of a move ended that way: the one its kind raises.
    void RaiseEndOfEndedMove(const TPostedOrder& Order);
    std::deque<TPostedOrder> FEndsToTell;  // under FReplacedLock
    // A long action (the unpark, the restart) stops when a brake came since
    // it began or the mount left the state it runs in: the pauses of its
    // axes look at that after each wait.
    struct TActionInterrupted {};
    std::function<void(int Ms)> WatchfulSleep(TGlobalStatus Runs, std::uint64_t Brakes);
    bool ActionInterrupted(TGlobalStatus Runs, std::uint64_t Brakes) const {
        return FBrakes.load() != Brakes || (Runs != Gstat_Unknown && GlobalStatus.load() != Runs);
    }
    std::atomic<std::uint64_t> FBrakes{0};
    // The axes' pauses during such an action (command thread; empty: Sleep).
    std::function<void(int Ms)> FActionPause;
    platform::TRankedMutex FReplacedLock{platform::lock_rank::RunnerReplaced};
    std::deque<TPostedOrder> FReplacedMoves;
    std::atomic<int> FReplacedPending{0};
    // A move refused before it began: its end, the window told, the mount as it was.
    void RefuseMove(const TPostedOrder& Order, const ExceptionASTRO& Refusal);
    void StartSlewOrder(const TPostedOrder& Order);
    void PrepareSatellitePass(const TPostedOrder& Order);
    void BeginSatellitePass();
    void AbortSatelliteWait();
    // The stop of tracking: whatever moves (a move, a pass) stops with it.
    void StopTrackingOrder();
    void CompleteSatellitePass();
    // StopAxes: after a failure, every axis still reachable is stopped before
    // its link closes.
    void CloseDown(bool StopAxes = false);
    // Stops every axis under way that still answers; the first axis (1 or 2)
    // that did not answer, 0 when all did.
    int StopReachableAxes();
    // The one path of a failed drive exchange, whatever thread met it (status
    // tick, tracking-and-safety timer, satellite loop, end-of-move watcher,
    // pulse threads, order loop): every axis still reachable is stopped, the
    // move under way ends as mount lost, OnDriveFault is raised naming the axis
    // (AxisNumber, or 0 when the caller cannot tell: then the axis that does
    // not answer, else the one the text names), and the window's restart
    // budget takes it from there. Reported once until a restart succeeds;
    // later calls only log. Never raises.
    void TakeDriveFaultPath(int AxisNumber, const platform::TToldText& Text);
    void InitAXISes_Timers();
    void DestroyTimers();
    void Check_Axis_are_OK();
    bool PostOrder(TOrderExec Order, TOrderArgs Args = {}, std::uint64_t MoveId = 0);
    // The stop of tracking a move that ends on its own posts (past its time
    // bound, a homing without its marks): taken before a user's order posted
    // beside it, which stays to be taken after it.
    void PostOwnStopOfTracking();
    // Posts a moving order under a new move id; an order that cannot be
    // posted ends at once as refused.
    std::uint64_t PostMove(TOrderExec Order, TOrderArgs Args = {});

    // WM_ASK_FLIP, WM_ACCELERO_DISAGREE, WM_DISPLAY_ERROR_TEXT to the window (posted).
    void PostMainFormMessage(std::uint32_t Msg, std::uintptr_t WParam, std::intptr_t LParam);

    // ---- Events and questions (axis_thread_runner.cpp) ----
    void Raise(const TRunnerEvent& Event);
    void DoOnEndSlew();
    void AskContinueInitOnMarks();
    void AskContinueInitOnRecovery();
    // The refusal's notice, in the interface language: posted to the window,
    // never waited for.
    void ShowNonFatalError(const std::string& Shown);

    // ---- Start-up schemes (runner_startup.cpp) ----
    void StartResume();
    void StartUnpark(bool& UnparkPerformed);
    void StartMarksOrRecovery();
    void StartAutoPhasing();
    void StartFromAccelerometers(bool SetPhase);
    void StartFromAbsoluteEncoders();
    void LoadPointingModelForSide(TGermanSide Side);

    // ---- Start-up schemes, restart (runner_startup_schemes.cpp,
    // runner_restart.cpp) ----
    bool Perform_Newphasing(int& AxiSError);
    void StartAccelerometerSystem(float& Phase1, float& Phase2, TGermanSide& Side, double& RA, double& Dec);
    // Creates the box client when there is none; an address that does not
    // parse is an error naming it.
    void EnsureAccelerometerClient();
    // Takes the box's data into FRawAbsPosAcce and the attitude into
    // FComputedAcceAbs; raises the start-up texts when there are none or they
    // are not valid.
    void TakeAccelerometerAttitude();
    // The axes pause as the runner does (tests shorten both).
    void UseRunnerPauses();
    // The restart's steps, up to tracking again.
    // False when a brake came under way (nothing tracks then).
    bool RestartAxes();
    // Restarts ended (done or failed): what PerformAutoRestartMountAfterError waits for.
    std::atomic<std::uint32_t> FRestartsEnded{0};
    std::atomic<bool> FLastRestartDone{false};
    // Why the last restart failed (under FErrorLock).
    std::string FLastRestartError;

    // ---- Status and reference (runner_status.h, runner_reference.cpp) ----
    // A read of both axes begun after this call began: its own, or another
    // thread's that began meanwhile.
    void GetinfosAxesFromNow(bool Save) { FStatusRead.GetinfosAxesFromNow(Save); }

    // ---- Tracking update, alt-azimuth target (runner_tracking.cpp,
    // runner_periodic.cpp, runner_sync_reference.cpp) ----
    // The rates of both axes at that place; past the zenith the elevation
    // axis turns against the elevation.
    void ComputeAltazTrackingSpeeds(double RA, double Dec, double& AZspeed, double& ELVspeed,
                                    bool PastTheZenith) const;
    void ComputeSpecialCoorSpeedAZ(double& DatePreviousUTC, TDateTime DateUTC, double& Alpha_Apparent_target,
                                   double& Delta_Apparent_target) override;
    void PeriodicAltaz();
    void SafetyChecks(const Tinfos_Astro_Positionner& Copy);
    // A limit's change of state (Change: true once it set it) and its stop
    // commands (Stop) as one step through the move-start gate: the lock only
    // tried (TMoveStartGate::RunTriedOrNot), the change and the stop made
    // whether or not it was got; true if the state was set.
    bool StopAtLimit(const std::function<bool()>& Change, const std::function<void()>& Stop);
    // The hand's limit watch's: StopAtLimit from Gstat_PaddleActive to To.
    bool StopHandAtLimit(TGlobalStatus To, const std::function<void()>& Stop) override;
    // The pier limit met (the mount already in Gstat_LimitReached): stopped
    // (PierLimitStop, within StopAtLimit), then the configured action.
    void PierLimitStop(const Tinfos_Astro_Positionner& Copy, double West, double East);
    void PierLimitAction(const TGeneral_Parameters& General, const Tinfos_Astro_Positionner& Copy);
    // The threads RunOnItsOwn started, joined by the destructor.
    struct TOwnRun {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> Done;
    };
    platform::TRankedMutex FOwnRunsLock{platform::lock_rank::RunnerOwnRuns};
    std::vector<TOwnRun> FOwnRuns;
    std::atomic<bool> FDriveFaultPending{false};
    std::atomic<bool> FFaultKept{false};
    std::atomic<int> FDriveFaultAxis{0};
    std::string FDriveFaultText;   // under FErrorLock
    std::string FDriveFaultShown;  // under FErrorLock
    // The alt-azimuth target is taken again where the mount stands TimeSec
    // from now (after a hand-pad move or a guide pulse).
    void ReleaseAltazTarget(double TimeSec, TResetTypeAZ Why);
    mutable platform::TRankedMutex FAccelLock{platform::lock_rank::RunnerAccel};

    // ---- Live tuning, rates, models (runner_tuning.cpp) ----
    void CreateSpeedObjects();
    void LoadPointingModelEQ(TGermanSide Side);
    void LoadPointingModelAltaz();
    // The model of the mount's kind, for its current pier side.
    void LoadPointingModelNow();

    // ---- Slews, parks, tracking, homing, restart, satellite pre-positioning ----
    // False: the move was stopped before its drives were commanded.
    bool MoveToExe(bool FlipOtherSide, double RA, double Dec);
    bool ParkEquatorial(double AH, double Dec);
    bool ParkAltaz(double AZ, double ELV);
    // The one start of every kind of move: a slew, a park, a pre-positioning,
    // a homing, a calibration, an unpark and a restart on the command thread,
    // a pass's start on its loop's thread. In this order: the step Planned;
    // the kind's wait (Await); the step TickIdle; then one step through
    // the move-start gate against a stop, the brake and the watcher: the move
    // still wanted (EndedBefore), then the kind's state and drive commands
    // (SetOut); the step SetOut once they have gone out; then the replaced
    // move's end (EndReplacedMove), raised once this one has set out. A move
    // that has ended (stopped) before its locked step sends nothing and
    // leaves the mount as the stop left it.
    enum class TSetOut : std::uint8_t { Started, NotStarted, Replan };
    struct TMoveStart {
        // Logged (a warning) when the command thread's move has ended before
        // the locked step; none: the kind's SetOut looks for itself.
        const char* EndedBefore = nullptr;
        // Before the locked step; none: the tracking update under way ends
        // first (a tracking step it sends later finds the axes moving and
        // leaves them).
        std::function<void()> Await;
        // Through the move-start gate (Starting, which it may release once
        // its drive commands are out): the kind's checks, state and drive
        // commands.
        std::function<TSetOut(TMoveStartGate::THeld& Starting)> SetOut;
        // The lock is only tried (the pass's loop: held by a stop or a
        // move's start, its tick is looked at again next time).
        bool TryLock = false;
        // The move under way ends once this one has set out (not after an
        // unpark or a restart, which replace no move, nor at a pass's start,
        // whose pre-positioning took the axes).
        bool Replaces = true;
    };
    TSetOut StartOneMove(const TMoveStart& Move);
    // Starts both axes towards their destinations in the moving status
    // Moving. Plan gives the place and both destinations; it is called again
    // when the mount's reference changed between the planning and the start
    // (a homing's end, a sync), and a move whose reference keeps changing
    // ends as stopped with that reason. False: not started.
    struct TPlannedMove {
        double RA = 0.0, Dec = 0.0;
        std::int32_t Destination1 = 0, Destination2 = 0;
    };
    bool StartMove(TGlobalStatus Moving, const std::function<TPlannedMove()>& Plan);
    // A slew's, a park's or a pre-positioning's locked step of StartOneMove.
    TSetOut SetOutMove(TGlobalStatus Moving, const TPlannedMove& Planned, std::uint64_t Reference);
    // The move the command thread executes has ended already (stopped, refused...).
    bool CurrentMoveEnded() const;
    // Records the end of the move the command thread executes.
    void EndCurrentMove(TMoveEndReason Reason, const std::string& Text = {});
    void EndParkActions();
    // False when a brake stopped it under way (nothing tracks then).
    bool UnparkActions();
    // From -> Tracking, then the tracking rates, under the brake's lock;
    // false (nothing sent) when the mount left From meanwhile.
    bool StartTrackingFrom(TGlobalStatus From);
    void StartSiderealTracking();
    void StopSiderealTracking();
    // StopSiderealTracking's first step, before any drive command: the axes
    // leave tracking and rest is the rate they settle at.
    void TakeAxesOffTracking();
    void ResumeTrackingAxis1() { ResumeTrackingAxis1At(false); }
    void ResumeTrackingAxis2() { ResumeTrackingAxis2At(false); }
    // AtSlewTarget: the axis ended a slew on its target (an alt-azimuth
    // axis then takes the target's rate, else that of the place read).
    void ResumeTrackingAxis1At(bool AtSlewTarget);
    void ResumeTrackingAxis2At(bool AtSlewTarget);
    // The rate an alt-azimuth axis goes on at when it comes back to tracking.
    double AltazResumeRate(int AxisNumber, bool AtSlewTarget) const;
    // What an axis sent back to its tracking rate (Raw, the drive's word)
    // leaves for the tracking update, the watcher and the pulses.
    void NoteTrackingResumed(int AxisNumber, double Raw);
    void AutoRestartMount();
    bool SlewToSatelliteStart();
    void WaitPeriodicTimerIdle();
    void OnTimerGetStatus(THiResTimer&) { FStatusRead.OnTimerGetStatus(); }
    void OnTimerPeriodic(THiResTimer& Sender);
    void OnTimerSlewStatus(THiResTimer& Sender);
    void OnTimerSatellites(THiResTimer& Sender) { FSatellitePass.OnTimer(Sender); }

    // ---- Slews, parks, end of moves (runner_slew.cpp, runner_park.cpp,
    // runner_end_of_move.cpp; the hand's motion: hand_motion.h) ----
    void MoveToAxes(bool SkipModel, bool FlipOtherSide, double RA, double Dec, bool ImposeSide, TGermanSide Side,
                    std::int32_t& Destination1, std::int32_t& Destination2);
    TDateTime CheckSlewDestination(double RA, double Dec);
    double RadiansPerCount(int AxisNumber) const;
    void PlanAltazSlew(double RA, double Dec, TDateTime Now, bool ModelEnabled, std::int32_t& Destination1,
                       std::int32_t& Destination2);
    struct TEquatorialSlewTarget;
    TEquatorialSlewTarget EquatorialSlewTarget(double RA, double Dec, TDateTime Now, bool ModelWanted,
                                               TGermanSide Current, bool ImposeSide, TGermanSide Side,
                                               bool FlipOtherSide);
    // Returns the side of the pier of the reading the travel starts from.
    TGermanSide PlanEquatorialSlew(const TEquatorialSlewTarget& Target, TDateTime Now, TGermanSide Current,
                                   std::int32_t& Destination1, std::int32_t& Destination2);
    // A limit's action (its park, its flip) whose travel would take the tube
    // below the elevation limit, the check being on, is not made: the mount
    // stays stopped, its stop of tracking posted, and the refusal raised.
    void KeepLimitActionAboveElevationLimit(double HourAngle, double Dec, double dRA, double dDec);
    // Where a fork's hour-angle axis stands at a count of axis 1 read against
    // Reference, counted from the meridian above the pole without folding at
    // ±12 h (the caller holds the readings).
    double ForkAxisHourAngle(const TReferenceAstro_Pos& Reference, std::int32_t Count1) const;
    // Whole turns a fork's reference lies from the hour angle read at it: a
    // sync keeps the axis's turns where the previous reference had them
    // (with the readings held).
    int FForkRefTurns = 0;
    // How far the move after the arrival (a pass) takes a fork's hour angle
    // below and above the arrival's: its planning keeps the whole within the
    // cables (command thread; 0 and 0 outside a pre-positioning).
    double FForkSpanAfterArrival[2] = {0.0, 0.0};
    // The move a limit's action posted (0: none), and the thread posting it
    // meanwhile: PostMove marks the move it posts on that thread.
    std::atomic<std::uint64_t> FLimitActionMove{0};
    std::atomic<std::thread::id> FLimitActionPoster{};
    void DestinationPierSide(const Tinfos_Astro_Positionner& Astro, double RA, TFlipFashion& Flip,
                             TGermanSide& Side) const;
    // Marks both axes as moving, then the mount as Moving, then sends the
    // drive commands (under the stop's lock, taken by the caller).
    // False (nothing sent) when the mount left Gstat_AboutSlewingTo meanwhile.
    bool StartBothAxesTo(TGlobalStatus Moving, std::int32_t Destination1, std::int32_t Destination2);
    double SlewSpeedDegSec(int AxisNumber) const;
    void ComputeUnparkPosition(TReferenceAstro_Pos& Ref);
    // A move (the hand's, a slew) cut short outside the end-of-move watcher,
    // by a limit or a stop of tracking: the mount leaves its moving state at
    // once, but its axes slow down from the move's speed. The stop's number
    // until the watcher sees both axes within a tracking rate again (0: none),
    // so that the watcher's look at one stop never clears a later one. Noted
    // before the state changes: no client reads the mount at rest between.
    std::atomic<std::uint64_t> FStoppedMoveSlowing{0};
    std::atomic<std::uint64_t> FStoppedMoves{0};
    void NoteStoppedMoveSlowing() { FStoppedMoveSlowing = FStoppedMoves.fetch_add(1) + 1; }
    // Brakes whose drive commands are not all out yet: the state reads
    // braked from the brake's first step, the drives only once each has
    // taken its commands (on a loaded computer tens of milliseconds later),
    // and clients read the mount moving until then.
    std::atomic<int> FBrakesUnderWay{0};
    // Runs Action(1) and Action(2), one thread per axis, at once, and
    // returns once both have ended: a drive that does not answer holds only
    // its own axis's commands. The first failure (axis 1's first) is returned.
    static std::exception_ptr OnBothAxesAtOnce(const std::function<void(int AxisNumber)>& Action);
    // A stop's first step: the axes of a slew, a park or a homing under way
    // that answer are stopped at once, before the brake's lock.
    void StopMovingAxesAtOnce();
    // The watcher's one look while a drive fault is pending: a stopped move's
    // slowing down is forgotten once every axis that answers runs within a
    // tracking rate (the silent axis left out once the fault names it, never
    // read at rest while the fault is weighed).
    void ForgetSlowingOnceAnsweringAxesRest();
    // A stop taken in a pass's state From, under the brake's lock: the pass
    // loop holds, and a pre-positioning's or a pass's axes go to tracking
    // (Track) or to rest at once, before the command thread takes the order.
    void HoldSatellitePass(TGlobalStatus From, bool Track);
    // Tracking after a pass or its cancel: an alt-azimuth mount's target is
    // anchored where the pass left the mount.
    void AnchorAltazTargetAfterPass();
    void SettleFlip(const char* Text);
    // The end-of-move watcher's tick: one reading of the state under the
    // brake's lock (tried), then the branch of that state.
    void EndOfMoveTick();
    // A slew's, a park's or a pre-positioning's axes arrived; a stopped one
    // slowed down to tracking.
    void EndOfSlewTick(TGlobalStatus s, TAxisSingle* const (&axes)[2]);
    // A homing's or a calibration's move past its bound, else its own tick
    // (THomingCalibration::EndOfHomingTick).
    void EndOfHomingTick(TGlobalStatus s, TAxisSingle* const (&axes)[2]);
    // A released hand motion slowed down.
    void EndOfManualMotionTick();
    bool MovePastItsBound() const;
    // Both axes' profiles run within kSettledArcsecPerSec of rest or of a
    // rate tracking commands for them (read from the drives): a stopped move,
    // a released hand motion and a homing end there, not before.
    bool AxesAtTrackingSpeeds(TAxisSingle* const (&Axes)[2]);
    bool AxisSettled(int AxisNumber, TAxisSingle* Axis);
    // The limit's stop order's first argument when the limit is the zenith's.
    static constexpr double kStopAtZenith = 1.0;
    // Sets the time bound of the move starting now, from its longest duration.
    void SetMoveBound(double Seconds);
    // The move under way has passed its bound: ended as timed out, both axes
    // stopped, the user told (end-of-move watcher).
    void EndMoveTimedOut(TGlobalStatus Moving);

    std::string AxisRecordName(int AxisNumber) const override;
    // The same in the interface's language, for the texts a person reads.
    std::string AxisShownName(int AxisNumber) const override;
    // A text whose first argument is the axis's name: the French one for the
    // log, the shown one for the person (Second, when given, as it is).
    platform::TToldText ToldNamingAxis(const char* FrenchTemplate, int AxisNumber) const;
    platform::TToldText ToldNamingAxis(const char* FrenchTemplate, int AxisNumber,
                                       const std::string& Second) const override;
    // The failure of a command not sent to a drive whose link left its last
    // exchange unanswered.
    ExceptionASTRO SilentDriveRefusal(int AxisNumber) const;

    // ---- State ----
    const std::string FNameThread;
    // The settings of this connection, read as they stood when it was made
    // until the next one; the settings changed meanwhile are read from
    // CurrentSettings() where a change must be seen at once.
    const TSettings FSettings;
    const TDriveFactory FDriveFactory;
    const bool FHemSud;
    // The alt-azimuth tracking update's correction and what it remembers
    // (after FSettings: it takes the site from it).
    TAltazCorrection FAltazCorrection{FSettings->GenParam.Latitude_Rad, FSettings->GenParam.Longitude_Rad};
    // The satellite pass loop: the pass's trajectory, logs, loop memory and
    // end (after FSettings: it takes the mount's kind and the encoder's side
    // from it).
    TSatellitePassLoop FSatellitePass{*this, FMoveStart, FMoveEnds,
                                      {IsAltAzMount(), IsGermanMount(), FHemSud,
                                       FSettings->GenParam.GermanSetup.GermanSideDefineEncDir}};
    // The homings on the rings' marks, the calibration's record and the
    // phasing's random order (after FSettings: it keeps them).
    THomingCalibration FHomingCalibration{*this, FSettings};
    // The last known position's writer (after FSettings: it keeps the mount's kind).
    TPositionStore FPositionStore{FSettings->GenParam.MounType};

    std::thread FThread;
    // Tells a termination notice still queued for the main thread that the runner is gone.
    std::shared_ptr<std::atomic<bool>> FAlive = std::make_shared<std::atomic<bool>>(true);
    std::atomic<bool> FStarted{false}, FTerminated{false}, FFinished{false};

    TOrderSlot FOrders;
    TMoveEnds FMoveEnds;
    // The move the command thread is executing (0 when none), from its order.
    std::atomic<std::uint64_t> FCurrentMoveId{0};
    // While a new move is handled: the one under way it takes the axes from
    // (0: none). Ended, with its end event, once the new one sets out.
    std::atomic<std::uint64_t> FReplacedMoveId{0};
    // Ends the move under way that the one setting out replaces.
    void EndReplacedMove();
    // Throws the parked mount's refusal when a park has reached its place
    // since the order about to set out was taken.
    void RefuseOnParkedMount() const;
    // The move an end order (the watcher's) ends: its own id, else the
    // current move's.
    std::uint64_t EndedMoveId(const TPostedOrder& End) const;

    // What the mount was last read to be, and the reference it is read against.
    TMountReadings FReadings;
    std::atomic<std::int32_t> FSpinLockTimerPeriodic{0};
    // Moves' starts and guide pulses waiting for the tracking timer to be
    // idle: while one waits, a tick leaves its update out (see
    // WaitPeriodicTimerIdle).
    std::atomic<std::int32_t> FTrackingUpdatesHeld{0};
    // The guide pulses: their rates, and their wait for the end of a
    // tracking update (before the axes, whose pulse threads run its pulses).
    TPulseGuiding FPulseGuiding{*this, FSettings->HWParam_Axe2.Name, IsAltAzMount()};

    std::unique_ptr<TAxisSingle> FAxis1Owner, FAxis2Owner;
    // Held shared by operations that reach a drive from another thread, and
    // exclusively while the links close: no such operation runs on a link
    // being closed, and none reaches a closed one.
    mutable platform::TRankedSharedMutex FLinksLock{platform::lock_rank::RunnerLinks};
    // The brake's lock (in FMoveStart's gate): a move's start (the check that it is still wanted,
    // its state and its drive commands, one step), a stop, the brake, a stop
    // of tracking, a press of the hand, a limit's change of
    // state and its stop (StopAtLimit), the end-of-move watcher's and the pass
    // loop's look at the state and what they send. Nothing under it waits for
    // the main thread or sleeps.
    //
    // Order of acquisition of the command thread's locks: the ranks of
    // platform/lock_ranks.h, one table for these, the axes', the drive links',
    // the records' and the server's (a lock is taken only while every lock
    // the thread holds ranks below it; a lock only tried may be tried out of
    // order), checked as each is taken in the test and sanitizer builds.
    // The move-start lock (RunnerMoveStart), taken only through its gate.
    mutable TMoveStartGate FMoveStart;
    // Changes of the mount's reference so far (a sync, a homing's end): a
    // move planned on an earlier one is planned again before it sets out.
    std::atomic<std::uint64_t> FReferenceChanges{0};
    // The axis, connected, for a direct drive operation (under FLinksLock held
    // shared); null for an unknown number; raises when it is not connected.
    TAxisSingle* ConnectedAxisForDirectUse(int AxisNumber, const char* Operation) const;
    void CloseLinks();
    std::atomic<TAxisSingle*> Faxis_1{nullptr}, Faxis_2{nullptr};

    std::unique_ptr<THiResTimer> TimerGetStatus, TimerPeriodic, TimerSlew, TimerSatellites;
    int FTimerGetStatus_Interval = 0;
    std::uint32_t FastTimerCount = 0;

    mutable platform::TRankedMutex FDestLock{platform::lock_rank::RunnerDest};
    double F_RA_app_DEST = 0.0, F_DEC_app_DEST = 0.0;
    double F_AH_Park = 0.0, F_DEC_Park = 0.0;
    double F_AZ_Park = 0.0, F_ELV_Park = 0.0;
    // The place the park under way set out for (command thread only): its
    // end records that place, whatever the park settings hold by then.
    struct TParkPlace {
        bool AltAz = false;
        double A = 0.0, B = 0.0;  // hour angle and declination, or azimuth and elevation
    };
    std::optional<TParkPlace> FParkPlace;

    std::atomic<TFlipFashion> FDoFlipMount{NoFlip};
    // Counts of both axes when the move was planned (command thread), the axes
    // with nothing to travel (they never report an end of move), and the
    // bound of the move under way (steady-clock nanoseconds; 0: none).
    std::int32_t FMoveFrom[2] = {0, 0};
    std::atomic<bool> FNothingToTravel[2] = {false, false};
    std::atomic<std::int64_t> FMoveDeadlineNs{0};
    std::atomic<std::uint64_t> FEndOfMoveTicks{0};
    // The drive commands of the slew, park or pre-positioning under way have
    // gone out: until then the watcher leaves the move alone.
    std::atomic<bool> FMoveAxesStarted{false};
    // The move those drive commands belong to (set with them).
    std::atomic<std::uint64_t> FAxesMoveId{0};
    std::atomic<double> FMoveBoundSec{0.0};
    double FDestination_RA = 0.0, FDestination_AH = 0.0, FDestination_DEC = 0.0, FDestination_AZ = 0.0,
           FDestination_ELV = 0.0;

    mutable platform::TRankedMutex FErrorLock{platform::lock_rank::RunnerError};
    std::string FErrorMessage;
    std::string FErrorShown;
    std::string FError_NonFatalMessage;

    // Written by the window before Start, read by the thread afterwards.
    TParkInfos FParkInfos;
    TpointingModelSetup FPointingModelSetupEQ;
    TpointingModelSetupAltaz FPointingModelSetupALTAZ;
    std::unique_ptr<TPointingModelRunner> PointingModelRunnerEQ;
    std::unique_ptr<TPointingModelRunner_ALTAZ> PointingModelRunnerALTAZ;
    std::atomic<bool> FModelEQExists{false}, FModelAltazExists{false};

    std::unique_ptr<TRADECtranfos> RefractSpeed;
    // The tracking rates in use and what the window is shown of them.
    TRatesInUse FRates;

    bool FResetBothAxesOccured = false;
    TReferenceAstro_Pos FLast_valid_Pos;
    std::atomic<bool> FProceed_Init{false};
    double FRAFlipApp = 0.0, FDecFlipApp = 0.0, FAHFlip = 0.0;
    double FLastDateSafetiesCheck = 0.0;
    std::atomic<bool> FAskUserToFlip_Enabled{true};
    std::unique_ptr<TTalkerTCPAccelero> FAbsolutePosAccel;
    TDataSetPeriodicAbsPos FRawAbsPosAcce;
    TParamOutAcceleroAbsPos FComputedAcceAbs;
    std::int32_t FAskForDiscrepency = 0, FValidDiscrepency = 0;
    std::atomic<TGermanSide> FAcceleroDisagreeingSide{UnknowSideOfPier};
    std::atomic<bool> FSafetyFlipMountEnabled{true};

    // Slew speeds set by ForceSpeedTo (0: the axis settings').
    std::atomic<double> FForcedSpeedDegSec1{0.0}, FForcedSpeedDegSec2{0.0};
    // The mount moved by hand.
    THandMotion FHandMotion{*this, IsAltAzMount(), FHemSud};
    // The elevation, zenith and pier limits while the hand moves the mount.
    THandLimitWatch FHandLimits{*this, FHandMotion, IsAltAzMount(), IsGermanMount(), FHemSud};
    // The status read: the drives' checks and reads into the readings above
    // (after them, the pass loop, the position store and the test hooks).
    TStatusRead FStatusRead{*this,
                            FReadings.WriterView(),
                            FSatellitePass,
                            FPositionStore,
                            TrackSatCamera,
                            *FTestHooks,
                            FSettings,
                            {IsAltAzMount(), IsGermanMount(), FHemSud}};
    // An equatorial mount's rate update, on the rates in use above.
    TEquatorialRateUpdate FEquatorialRates{*this, FRates, FSettings, IsGermanMount(), FHemSud};
};

}  // namespace zarvik
